// The picture-map view's input: hand drag, wheel, drops of channels, and alarms.

#include <tinyxml.h>

#include <QDebug>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSlider>
#include <QTime>
#include <QWheelEvent>

#include "client/controller/devices/DeviceLookups.h"
#include "client/controller/devices/DeviceNodes.h"
#include "client/foundation/ItemModelDrag.h"
#include "client/foundation/WireText.h"
#include "embed/picturemaps/view/EMapView.h"
#include "embed/picturemaps/view/MapLabelItem.h"
#include "embed/picturemaps/view/MapScene.h"
#include "embed/picturemaps/view/Thumbnail.h"

namespace {

// Wheel delta of one notch, in eighths of a degree per step of 15 degrees.
constexpr int kWheelEighths = 8;
constexpr int kWheelDegreesPerStep = 15;
constexpr int kAlarmStart = 1;
constexpr int kAllAlarmsKind = -1;

void traceAlarm(const QString& id, int state, const char* outcome) {
    qDebug().noquote() << QTime::currentTime().toString(QStringLiteral("mm:ss")) << id << state
                       << outcome;
}

// The "IDEV" element of a dropped channel: its device, the channel and the channel's kind. The
// ids are written in the document's own encoding, GB18030, as every id of it is read back (the
// marker table and the refusal of a device already on the map compare them so).
TiXmlElement* droppedChannelElement(const CChannel* channel) {
    auto* element = new TiXmlElement("IDEV");
    element->SetAttribute("id", toGb18030(channel->deviceId).constData());
    element->SetAttribute("channel", toGb18030(channel->id).constData());
    element->SetAttribute("channelType", channel->kind);
    return element;
}

}  // namespace

QPoint CEMapView::scrollPosition() const {
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void CEMapView::mousePressEvent(QMouseEvent* event) {
    const bool leftPress = event->button() == Qt::LeftButton;
    if (leftPress) {
        m_pressPosition = event->pos();
        m_pressScroll = scrollPosition();
    }
    QGraphicsView::mousePressEvent(event);
    m_handDragPressed = leftPress;
}

// The stored centre follows a hand drag in viewport pixels, whatever the zoom: only a left
// drag that scrolled the picture moves it. A press a marker took, another button, or a drag
// that did not scroll leaves the picture where it was, and the centre with it.
void CEMapView::mouseReleaseEvent(QMouseEvent* event) {
    QGraphicsView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !m_handDragPressed) {
        return;
    }
    m_handDragPressed = false;
    if (scrollPosition() == m_pressScroll) {
        return;
    }
    m_center += m_pressPosition - event->pos();
    m_shownCenter += m_pressPosition - event->pos();
    m_centerOnPicture = false;
    m_thumbnail->translate(m_center);
}

void CEMapView::wheelEvent(QWheelEvent* event) {
    m_slider->setValue(m_zoom - event->angleDelta().y() / kWheelEighths / kWheelDegreesPerStep);
    event->accept();
}

void CEMapView::dragEnterEvent(QDragEnterEvent* event) {
    event->acceptProposedAction();
}

void CEMapView::dragMoveEvent(QDragMoveEvent* event) {
    event->acceptProposedAction();
}

void CEMapView::dropEvent(QDropEvent* event) {
    const QMimeData* mime = event->mimeData();
    if (mime == nullptr || !mime->hasFormat(QLatin1String(itemdrag::kMimeType))) {
        return;
    }
    const QPoint at = mapToScene(event->pos()).toPoint();
    for (const itemdrag::Record& record : itemdrag::decode(mime)) {
        const CChannel* channel = findChannel(record.nodeId());
        if (channel == nullptr) {
            continue;
        }
        TiXmlElement* element = droppedChannelElement(channel);
        if (!addMapItem(element, at.x(), at.y())) {
            delete element;
        }
    }
    // The drag source keeps its items.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}

bool CEMapView::addMapItem(TiXmlElement* element, int x, int y) {
    if (element == nullptr || element->Attribute("id") == nullptr || m_currentScene == nullptr) {
        return false;
    }
    if (!m_currentScene->addElementItem(element, x, y)) {
        return false;
    }
    emit mapChanged();
    return true;
}

// ---- alarms -----------------------------------------------------------------------------------

void CEMapView::AllAlarmMiss(QString) {}

CMapLabelItem* CEMapView::alarmMarker(const QString& id, int state, CMapScene** scene) {
    *scene = m_currentScene;
    CMapLabelItem* marker = m_currentScene ? m_currentScene->marker(id) : nullptr;
    if (state == kAlarmStart) {
        if (marker != nullptr || (m_currentScene && m_currentScene->alarmCount() >= 1)) {
            return marker;
        }
        for (CMapScene* other : qAsConst(m_scenes)) {
            if (CMapLabelItem* found = other->marker(id)) {
                switchMapScene(other, found->pos());
                *scene = other;
                return found;
            }
        }
        return nullptr;
    }
    // An end concerns the marker with a started alarm, on whichever map it is.
    if (marker != nullptr && m_currentScene->alarmsOf(marker) > 0) {
        return marker;
    }
    for (CMapScene* other : qAsConst(m_scenes)) {
        CMapLabelItem* found = other->marker(id);
        if (found != nullptr && other->alarmsOf(found) > 0) {
            *scene = other;
            return found;
        }
    }
    return marker;
}

int CEMapView::on_emapAlarm(QString id, int kind, int state) {
    if (kind == kAllAlarmsKind) {
        AllAlarmMiss(id);
        return 0;
    }
    CMapScene* scene = nullptr;
    CMapLabelItem* marker = alarmMarker(id, state, &scene);
    if (marker == nullptr) {
        traceAlarm(id, state, "Alarm miss");
        return state == kAlarmStart ? -1 : 0;
    }
    traceAlarm(id, state, "Alarm accept");
    if (state == kAlarmStart) {
        scene->startAlarm(marker);
        moveCenterTo(marker->pos().toPoint());
    } else {
        scene->endAlarm(marker);
    }
    return 0;
}
