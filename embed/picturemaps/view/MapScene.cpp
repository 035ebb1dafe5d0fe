// A picture map's scene: its picture download, its markers from the document, its alarms.

#include "embed/picturemaps/view/MapScene.h"

#include <tinyxml.h>

#include <QGraphicsPixmapItem>
#include <QGraphicsSceneDragDropEvent>
#include <QPointer>

#include <cstring>

#include "client/controller/devices/DeviceLookups.h"
#include "client/controller/devices/DeviceTreeModel.h"
#include "client/foundation/PictureDisposal.h"
#include "client/foundation/WireText.h"
#include "embed/picturemaps/PicFileDownload.h"
#include "embed/picturemaps/view/EMapView.h"
#include "embed/picturemaps/view/MapDocument.h"
#include "embed/picturemaps/view/MapLabelItem.h"

namespace {

// Whether a "Device", "Camera" or "AlarmDev" child names something the device model knows.
bool knownToDeviceModel(const char* tag, const QString& id) {
    bool found = false;
    if (std::strcmp(tag, "Device") == 0) {
        getDeviceName(id, &found);
    } else if (std::strcmp(tag, "Camera") == 0 || std::strcmp(tag, "AlarmDev") == 0) {
        getDeviceChannelName(id, &found);
    }
    return found;
}

}  // namespace

CMapScene::CMapScene(CEMapView* view, bool editable, std::shared_ptr<CPictureQueue> queue)
    : QGraphicsScene(view),
      m_view(view),
      m_editable(editable),
      m_download(new CPicFileDownload(std::move(queue), view->pictureOptions().waitMs,
                                      view->pictureOptions().mapsFolder)) {
    // Both connections are queued, so the scene's receivers run from the event loop and not inside
    // the downloader's own emission; retire() can then delete the downloader from one of them.
    connect(m_download, &CPicFileDownload::finished, this, &CMapScene::done, Qt::QueuedConnection);
    connect(
        m_download, &CPicFileDownload::failed, this,
        [this](int result) {
            emit pictureFailed(result);
            emit downloadEnded();
        },
        Qt::QueuedConnection);
}

CMapScene::~CMapScene() {
    delete m_download;  // gives its download up: no signal after this
    dropPicture();      // before the scene's items go: the picture is freed off this thread
}

// With downloads switched off this returns before start(), so neither done() nor pictureFailed()
// follows.
int CMapScene::loadPicture(const QByteArray& fileName) {
    if (!m_view->pictureOptions().download) {
        return kPicDownloaded;
    }
    // The name's bytes outside the unreserved set are escaped in the request line; the local
    // file keeps the name itself.
    const QByteArray url = m_view->pictureBase() + fileName.toPercentEncoding();
    const QByteArray localName = CPicFileDownload::localPictureName(fromGb18030(fileName));
    return m_download->start(url.constData(), localName.constData());
}

void CMapScene::promoteDownload() {
    if (m_download != nullptr) {
        m_download->promote();
    }
}

// Children without an "id" are passed over. A null map builds nothing and leaves m_element null,
// which makes addElementItem refuse every element.
void CMapScene::loadElement(TiXmlElement* map) {
    for (TiXmlElement* child = map ? map->FirstChildElement() : nullptr; child != nullptr;
         child = child->NextSiblingElement()) {
        if (child->Attribute("id") == nullptr) {
            continue;
        }
        const QString id = mapdocument::attributeText(child, "id");
        const char* tag = child->Value();
        // Only the link marker depends on admitMarker; the nested map is handed to the view either
        // way.
        if (std::strcmp(tag, "Map") == 0) {
            // The link is a marker of the bound; the nested map counts towards the maps'.
            if (m_view->admitMarker(child)) {
                const QString name = mapdocument::attributeText(m_view->findImage(id), "name");
                addMarker(new CMapImageItem(child, name, m_editable), id,
                          mapdocument::parsePos(child->Attribute("linkPos")));
            }
            m_view->setMapScene(child, false, false);
        } else if (knownToDeviceModel(tag, id) && m_view->admitMarker(child)) {
            addMarker(new CMapLabelItem(child, m_editable), id,
                      mapdocument::parsePos(child->Attribute("pos")));
        }
    }
    m_element = map;
}

void CMapScene::addMarker(CMapLabelItem* item, const QString& id, const QPoint& pos) {
    item->setPos(pos);
    addItem(item);
    connectItem(item);
    // A later marker of the same id takes the table entry; both stay drawn.
    m_items.insert(id, item);
    item->setId(id);
}

// The signals are overloaded by argument, so each form needs its own qOverload pair. The unique
// connection type makes a second call for the same marker add nothing; without it each click would
// be relayed twice.
void CMapScene::connectItem(CMapLabelItem* item) {
    using Marker = CMapLabelItem;
    using Scene = CMapScene;
    const auto unique = Qt::UniqueConnection;
    connect(item, qOverload<>(&Marker::Clicked), this, qOverload<>(&Scene::itemClicked), unique);
    connect(item, qOverload<QString>(&Marker::Clicked), this,
            qOverload<QString>(&Scene::itemClicked), unique);
    connect(item, qOverload<void*>(&Marker::Clicked), this, qOverload<void*>(&Scene::itemClicked),
            unique);
    connect(item, qOverload<>(&Marker::DoubleClicked), this, qOverload<>(&Scene::itemDoubleClicked),
            unique);
    connect(item, qOverload<QString>(&Marker::DoubleClicked), this,
            qOverload<QString>(&Scene::itemDoubleClicked), unique);
    connect(item, qOverload<void*>(&Marker::DoubleClicked), this,
            qOverload<void*>(&Scene::itemDoubleClicked), unique);
    connect(item, qOverload<>(&Marker::RClicked), this, qOverload<>(&Scene::itemRClicked), unique);
    connect(item, qOverload<QString>(&Marker::RClicked), this,
            qOverload<QString>(&Scene::itemRClicked), unique);
    connect(item, qOverload<void*>(&Marker::RClicked), this, qOverload<void*>(&Scene::itemRClicked),
            unique);
}

// On success the map element takes ownership of the element through LinkEndChild. On false the
// element has not been linked or changed, and it stays with the caller.
bool CMapScene::addElementItem(TiXmlElement* element, int x, int y) {
    if (element == nullptr || element->Attribute("id") == nullptr) {
        return false;
    }
    const QString id = mapdocument::attributeText(element, "id");
    // Before loadElement has finished there is no map element to append to, so the drop is
    // refused.
    if (m_items.contains(id) || m_element == nullptr) {
        return false;
    }
    element->SetAttribute("posx", x);
    element->SetAttribute("posy", y);
    auto* item = new CMapLabelItem(element, m_editable);
    item->setPos(x, y);
    addItem(item);
    connectItem(item);
    m_element->LinkEndChild(element);
    m_items.insert(id, item);
    item->setId(id);
    emit updateItems(m_items);
    return true;
}

// Null when the id is not in the table, since the default value is a null pointer and the cast
// passes it on.
CMapLabelItem* CMapScene::marker(const QString& id) const {
    return qobject_cast<CMapLabelItem*>(m_items.value(id));
}

void CMapScene::startAlarm(CMapLabelItem* marker) {
    marker->start();
    ++m_markerAlarms[marker];
    ++m_alarmCount;
}

// With two alarms started on a marker, the first end takes its count from 2 to 1 and it blinks on;
// the second takes it to 0 and stops it; a third finds no entry and returns false.
bool CMapScene::endAlarm(CMapLabelItem* marker) {
    auto started = m_markerAlarms.find(marker);
    if (started == m_markerAlarms.end()) {
        return false;
    }
    --m_alarmCount;
    // The marker blinks on while another of its alarms has not ended: the scene counts as
    // blinking exactly while one of its markers does.
    if (--started.value() == 0) {
        // Entries at zero are removed, so the mere presence of a marker in the table means that it
        // has a started alarm.
        m_markerAlarms.erase(started);
        marker->stop();
    }
    return true;
}

QMap<QString, int> CMapScene::startedAlarms() const {
    QMap<QString, int> started;
    for (auto at = m_markerAlarms.cbegin(); at != m_markerAlarms.cend(); ++at) {
        // Summed, not assigned, because two markers may carry the same id: with 2 alarms on one
        // and 1 on the other, the id gets 3.
        started[at.key()->id()] += at.value();
    }
    return started;
}

void CMapScene::done(const QString& path, QSize size, const QByteArray& digest) {
    m_picturePath = path;
    m_pictureSize = size;
    m_pictureDigest = digest;
    // A margin of 500 on every side: an 800 x 600 picture gives a scene from (-500, -500) to
    // (1300, 1100), 1800 x 1600 in all. The fields are set before the signals, so that receivers
    // can read them.
    setSceneRect(-500, -500, size.width() + 1000, size.height() + 1000);
    emit pictureSized();
    emit downloadEnded();
}

void CMapScene::setPicture(const QPixmap& picture) {
    // The same picture is skipped only while its background item exists; after dropPicture the
    // item has to be built again.
    if (picture.cacheKey() == m_picture.cacheKey() && m_background != nullptr) {
        return;
    }
    const QPixmap next = picture;  // picture may be the one held now
    // The item shares the pixmap's data, so it goes before dispose; otherwise it would still be
    // holding the picture being let go.
    delete m_background;
    picturefile::dispose(m_picture);
    m_picture = next;
    m_background = addPixmap(m_picture);
    m_background->setPos(0, 0);
    // Below items at the default z value of 0, so the picture does not cover them.
    m_background->setZValue(-1);
    emit pictureArrived();
}

void CMapScene::dropPicture() {
    delete m_background;
    // setPicture tests this pointer and deletes through it, so it must not keep the address of the
    // deleted item.
    m_background = nullptr;
    picturefile::dispose(m_picture);
}

// Counts deliveries so that retire() can tell whether scene code is still on the stack. With one
// event nested in another the count goes 1, 2, 1, 0, and a scene retired meanwhile is scheduled
// for deletion only at 0.
bool CMapScene::event(QEvent* event) {
    const QPointer<CMapScene> alive(this);  // the last event of a retired scene deletes it
    ++m_delivering;
    const bool handled = QGraphicsScene::event(event);
    // Once the scene is gone its members must not be touched, so the count is left alone.
    if (alive.isNull()) {
        return handled;
    }
    if (--m_delivering == 0 && m_retired) {
        deleteLater();
    }
    return handled;
}

void CMapScene::retire() {
    m_retired = true;
    delete m_download;  // no picture for a scene out of use
    // The destructor deletes this pointer again, and promoteDownload tests it; null makes both do
    // nothing.
    m_download = nullptr;
    // With no delivery under way, no event() call is left to schedule the deletion, so it is done
    // here.
    if (m_delivering == 0) {
        deleteLater();
    }
}

void CMapScene::dragEnterEvent(QGraphicsSceneDragDropEvent* event) {
    event->accept();
}

// The base class refuses a move where no item under the cursor takes drops; accepting here keeps a
// drop possible over the bare picture.
void CMapScene::dragMoveEvent(QGraphicsSceneDragDropEvent* event) {
    event->accept();
}

#include "moc_MapScene.cpp"
