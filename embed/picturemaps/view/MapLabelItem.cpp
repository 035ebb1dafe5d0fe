// The picture map's markers: geometry, painting, mouse signals and blinking.

#include "embed/picturemaps/view/MapLabelItem.h"

#include <tinyxml.h>

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyleOptionGraphicsItem>
#include <QTimerEvent>

#include <cstring>

#include "client/controller/devices/DeviceLookups.h"
#include "client/foundation/InitLanguage.h"
#include "embed/picturemaps/view/MapDocument.h"

namespace {

// A dropped channel's kind that shows the alarm-input icon.
constexpr int kAlarmInputChannelType = 2;

// The path is built once, on the first call, and the reference stays valid because the string is
// static.
const QString& cameraIcon() {
    static const QString path = QStringLiteral(":/images/map_camera.png");
    return path;
}

const QString& alarmIcon() {
    static const QString path = QStringLiteral(":/images/map_Alarm.png");
    return path;
}

}  // namespace

// The label starts as "new item" and is replaced only when the element's tag has a name to look
// up. The call to updateFromElement is made during construction, so it runs this class's version
// even when a derived class overrides it.
CMapLabelItem::CMapLabelItem(TiXmlElement* element, bool editable, QGraphicsItem* parent)
    : QGraphicsWidget(parent),
      m_element(element),
      m_metrics(font()),
      m_label(QStringLiteral("new item")),
      m_editable(editable) {
    setUp();
    updateFromElement();
}

CMapLabelItem::CMapLabelItem(const QString& label, bool editable, QGraphicsItem* parent)
    : QGraphicsWidget(parent), m_metrics(font()), m_label(label), m_editable(editable) {
    setUp();
}

// updateFromElement is not called here, so the given label stands and the kind keeps its default,
// CameraKind.
CMapLabelItem::CMapLabelItem(TiXmlElement* element, const QString& label, bool editable,
                             QGraphicsItem* parent)
    : QGraphicsWidget(parent),
      m_element(element),
      m_metrics(font()),
      m_label(label),
      m_editable(editable) {
    setUp();
}

CMapLabelItem::~CMapLabelItem() = default;

// Hover events give paint its State_MouseOver. With the device cache, a change of colour or state
// shows only after update(). Because the item ignores the view's transformations, the offsets and
// sizes below are in pixels at every zoom.
void CMapLabelItem::setUp() {
    setAcceptHoverEvents(true);
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    setFlags(QGraphicsItem::ItemIgnoresTransformations);
}

// The tag decides the kind and where the label comes from; an unknown tag leaves both as they
// were. The "id" attribute serves only the name lookup here: m_id, which the signals carry, is set
// through setId alone.
void CMapLabelItem::updateFromElement() {
    if (m_element == nullptr) {
        return;
    }
    const char* tag = m_element->Value();
    const QString id = mapdocument::attributeText(m_element, "id");
    if (std::strcmp(tag, "AlarmDev") == 0) {
        m_kind = AlarmInputKind;
        m_label = getDeviceChannelName(id);
    } else if (std::strcmp(tag, "Camera") == 0) {
        m_kind = CameraKind;
        m_label = getDeviceChannelName(id);
    } else if (std::strcmp(tag, "Device") == 0) {
        m_kind = CameraKind;
        m_label = getDeviceName(id);
    } else if (std::strcmp(tag, "IDEV") == 0) {
        // A dropped channel keeps its label; its icon follows the channel's kind.
        int channelType = 0;
        // A missing or non-numeric attribute leaves channelType at 0, which gives the camera icon.
        m_element->QueryIntAttribute("channelType", &channelType);
        m_kind = channelType == kAlarmInputChannelType ? AlarmInputKind : CameraKind;
    }
    prepareGeometryChange();
    update();
}

QPoint CMapLabelItem::iconOffset() const {
    return QPoint(-8, -18);
}

int CMapLabelItem::labelWidth() const {
    return m_metrics.horizontalAdvance(m_label);
}

// Starts right of the icon and is as high as the box that paint draws: both run from y -20 to 1.
QRect CMapLabelItem::textRect() const {
    return QRect(12, -20, labelWidth(), 21);
}

QRect CMapLabelItem::closeRect() const {
    return QRect(0, 0, 0, 0);
}

void CMapLabelItem::paintIcon(QPainter* painter) {
    painter->drawPixmap(iconOffset(),
                        QPixmap(m_kind != AlarmInputKind ? cameraIcon() : alarmIcon()));
}

// Follows the label's width: a label 50 wide gives x from -10 to 80 and y from -21 to 5.
QRectF CMapLabelItem::boundingRect() const {
    return QRectF(-10, -21, labelWidth() + 40, 26);
}

// Hit tests use this ellipse, so the corners of the drawn box do not react to the mouse.
QPainterPath CMapLabelItem::shape() const {
    QPainterPath path;
    path.addEllipse(boundingRect());
    return path;
}

void CMapLabelItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) {
    const bool sunken = option->state & QStyle::State_Sunken;
    const bool hovered = option->state & QStyle::State_MouseOver;
    // For a label 50 wide the box runs from x -9 to 76 and y -20 to 1. The 4 pixels left free at
    // the right and bottom hold the shift by 2 of a pressed marker.
    const QRectF box = boundingRect().adjusted(1, 1, -4, -4);
    painter->setPen(Qt::black);
    painter->setBrush(QBrush(Qt::black));
    painter->setOpacity(0.6);
    if (sunken) {
        painter->translate(2, 2);
    } else if (hovered) {
        painter->translate(-2, -2);
    }
    painter->drawRoundedRect(box, 3, 3);
    // Only the box is translucent; the icon and the label are drawn opaque.
    painter->setOpacity(1);
    paintIcon(painter);
    painter->setPen(QColor(m_textColor));
    painter->drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter, m_label);
}

// The QPointer turns null when the marker is destroyed, so it is checked after each signal, before
// this is used again. The last check reads only the local pointer. Callers must not touch the
// marker after a false result.
bool CMapLabelItem::emitMouseSignal(void (CMapLabelItem::*plain)(),
                                    void (CMapLabelItem::*withId)(QString),
                                    void (CMapLabelItem::*withMarker)(void*)) {
    // A receiver may open a nested event loop in which a new document deletes the marker.
    const QPointer<CMapLabelItem> alive(this);
    emit(this->*plain)();
    if (alive.isNull()) {
        return false;
    }
    emit(this->*withId)(m_id);
    if (alive.isNull()) {
        return false;
    }
    emit(this->*withMarker)(static_cast<void*>(this));
    return !alive.isNull();
}

// Accepting the press also brings the matching release here. Nothing follows the signals, since
// the marker may be gone by then; other buttons are accepted without a signal.
void CMapLabelItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    event->accept();  // the press stays with the marker: no hand drag of the view
    if (event->button() == Qt::LeftButton) {
        emitMouseSignal(qOverload<>(&CMapLabelItem::Clicked),
                        qOverload<QString>(&CMapLabelItem::Clicked),
                        qOverload<void*>(&CMapLabelItem::Clicked));
    } else if (event->button() == Qt::RightButton) {
        emitMouseSignal(qOverload<>(&CMapLabelItem::RClicked),
                        qOverload<QString>(&CMapLabelItem::RClicked),
                        qOverload<void*>(&CMapLabelItem::RClicked));
    }
}

void CMapLabelItem::mouseMoveEvent(QGraphicsSceneMouseEvent*) {}

// Repaints the marker without its pressed shift.
void CMapLabelItem::mouseReleaseEvent(QGraphicsSceneMouseEvent*) {
    update();
}

// The base handler would treat the double click as another press; it is not called, so Clicked is
// not emitted a second time. The signals come before update() in the condition, so a deleted
// marker is not repainted.
void CMapLabelItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() == Qt::LeftButton &&
        emitMouseSignal(qOverload<>(&CMapLabelItem::DoubleClicked),
                        qOverload<QString>(&CMapLabelItem::DoubleClicked),
                        qOverload<void*>(&CMapLabelItem::DoubleClicked))) {
        update();
    }
}

void CMapLabelItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
    update();
    QGraphicsWidget::hoverLeaveEvent(event);
}

// A second start keeps the running timer; starting another would lose the first one's id, and stop
// could no longer kill it. The label stays white until the first tick.
void CMapLabelItem::start() {
    if (m_blinkTimer == 0) {
        m_blinkTimer = startTimer(kBlinkIntervalMs);
    }
}

void CMapLabelItem::start(int) {
    start();
}

// Also valid when idle. The id must return to 0, as start and isBlinking take any other value for
// a running timer.
void CMapLabelItem::stop() {
    if (m_blinkTimer != 0) {
        killTimer(m_blinkTimer);
    }
    m_blinkTimer = 0;
    m_textColor = Qt::white;
    update();
}

void CMapLabelItem::stop(int) {
    stop();
}

// The first tick turns white into yellow, then green and yellow alternate, so a full cycle takes
// 800 ms. Timers other than the blink timer go to the base class.
void CMapLabelItem::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_blinkTimer) {
        QGraphicsWidget::timerEvent(event);
        return;
    }
    m_textColor = m_textColor == Qt::yellow ? Qt::green : Qt::yellow;
    update();
}

// Both texts are put in by one arg call, so a map name that itself contains "%1" is shown
// unchanged.
CMapImageItem::CMapImageItem(TiXmlElement* element, const QString& name, bool editable,
                             QGraphicsItem* parent)
    : CMapLabelItem(element, QStringLiteral("%1:%2").arg(uiText("Map"), name), editable, parent) {}

CMapImageItem::~CMapImageItem() = default;

// Draws the camera icon without looking at the kind.
void CMapImageItem::paintIcon(QPainter* painter) {
    painter->drawPixmap(iconOffset(), QPixmap(cameraIcon()));
}

#include "moc_MapLabelItem.cpp"
