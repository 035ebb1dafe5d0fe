// The picture-map view: building the scenes of a document, showing a map, moving and zooming.

#include "embed/picturemaps/view/EMapView.h"

#include <tinyxml.h>

#include <QCoreApplication>
#include <QIcon>
#include <QMetaObject>
#include <QPointer>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <cmath>
#include <cstring>

#include "client/foundation/InitLanguage.h"
#include "client/foundation/ModalBox.h"
#include "client/foundation/PictureDecoder.h"
#include "client/foundation/PictureQueue.h"
#include "embed/picturemaps/view/MapDocument.h"
#include "embed/picturemaps/view/MapLabelItem.h"
#include "embed/picturemaps/view/MapScene.h"
#include "embed/picturemaps/view/PictureMapResources.h"
#include "embed/picturemaps/view/Thumbnail.h"

namespace {

constexpr int kMinZoom = 1;
constexpr int kMaxZoom = 100;

const char kPanelStyle[] =
    "QToolButton{border:1px solid rgb(102, 136, 204);border-radius:4px;}\n"
    "QToolButton:pressed{border-style:inset;}";
const char kSliderStyle[] =
    "QSlider::groove:vertical\n{\n    width: 10px;\n    background-image:url(:/images/groove.png);"
    "\n\tmargin: 3px;\n}\n\nQSlider::handle:vertical\n{\n\tborder-image: url(:/images/block.png);"
    "\n    width: 20px;\n\theight:9px;\n    margin: 0px -3;\n}";

// One tool button of the navigation panel.
struct PanelButton {
    const char* name;
    QRect geometry;
    const char* icon;
    void (CEMapView::*slot)();
};

double zoomFactor(int steps) {
    return std::pow(CEMapView::kZoomBase, steps);
}

}  // namespace

CEMapView::CEMapView(bool editable, QWidget* parent)
    : QGraphicsView(parent), m_editable(editable), m_queue(std::make_shared<CPictureQueue>()) {
    ensurePictureMapResources();
    m_decoder = new CPictureDecoder(m_queue, this);
    connect(m_decoder, &CPictureDecoder::decoded, this, &CEMapView::onDecoded);
    setMouseTracking(true);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setAcceptDrops(true);
    setStyleSheet(QStringLiteral("QGraphicsView{border-top:1px solid rgb(176, 176, 176);}"));
    buildPanel();
    m_thumbnail = new CThumbnail(this);
    connect(m_thumbnail, &CThumbnail::translateto, this, &CEMapView::translateto);
}

CEMapView::~CEMapView() {
    setScene(nullptr);
    qDeleteAll(m_scenes);
    delete m_decoder;  // gives its decodes up before the queue goes
    m_decoder = nullptr;
}

void CEMapView::buildPanel() {
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("ContralPanel"));
    m_panel->setWindowTitle(QCoreApplication::translate("ContralPanel", "Form"));
    m_panel->resize(56, 218);
    m_panel->setStyleSheet(QLatin1String(kPanelStyle));
    const PanelButton buttons[] = {
        {"up", QRect(20, 0, 16, 16), ":/images/up.png", &CEMapView::on_moveCenterUp},
        {"down", QRect(20, 40, 16, 16), ":/images/down.png", &CEMapView::on_moveCenterDown},
        {"left", QRect(10, 20, 16, 16), ":/images/left.png", &CEMapView::on_moveCenterLeft},
        {"right", QRect(30, 20, 16, 16), ":/images/right.png", &CEMapView::on_moveCenterRight},
        {"larger", QRect(20, 59, 16, 16), ":/images/larger.png", &CEMapView::on_zoomLarger},
        {"smaller", QRect(20, 200, 16, 16), ":/images/smaller.png", &CEMapView::on_zoomSmaller},
    };
    for (const PanelButton& b : buttons) {
        auto* button = new QToolButton(m_panel);
        button->setObjectName(QLatin1String(b.name));
        button->setGeometry(b.geometry);
        button->setIcon(QIcon(QLatin1String(b.icon)));
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, b.slot);
    }
    m_slider = new QSlider(Qt::Vertical, m_panel);
    m_slider->setObjectName(QStringLiteral("slider"));
    m_slider->setGeometry(18, 72, 21, 131);
    m_slider->setRange(kMinZoom, kMaxZoom);
    m_slider->setValue(kInitialZoom);
    m_slider->setStyleSheet(QLatin1String(kSliderStyle));
    connect(m_slider, &QSlider::valueChanged, this, &CEMapView::on_zoomChanged);
    m_panel->move(10, 10);
}

// ---- building ---------------------------------------------------------------------------------

void CEMapView::clearMaps() {
    setScene(nullptr);
    for (CMapScene* scene : qAsConst(m_scenes)) {
        dropScene(scene);
    }
    m_scenes.clear();
    m_currentPicture = nullptr;
    m_currentScene = nullptr;
    m_thumbnail->setPicture(QPixmap());
}

void CEMapView::setMapData(TiXmlElement* maps, TiXmlElement* images) {
    const StartedAlarms alarms = startedAlarms();
    clearMaps();
    m_pictureFailures.clear();
    m_mapsLeftOut = 0;
    m_mapsBuilt = 0;
    m_markersLeftOut = 0;
    m_markersBuilt = 0;
    m_builtMaps.clear();
    m_builtMarkers.clear();
    m_maps = maps;
    m_images = images;
    if (maps == nullptr || images == nullptr) {
        return;
    }
    m_pictureBase = mapdocument::pictureBase(images->Attribute("imgRoot"));
    for (TiXmlElement* map = maps->FirstChildElement("Map"); map != nullptr;
         map = map->NextSiblingElement()) {
        setMapScene(map, false, false);
    }
    if (m_mapsLeftOut > 0 || m_markersLeftOut > 0) {
        queueReport();
    }
    if (m_currentPicture != nullptr) {
        m_thumbnail->setPicture(*m_currentPicture);
    }
    if (m_currentScene != nullptr) {
        m_thumbnail->setItems(m_currentScene->items());
    }
    restoreAlarms(alarms);
}

CEMapView::StartedAlarms CEMapView::startedAlarms() const {
    StartedAlarms alarms;
    for (const CMapScene* scene : m_scenes) {
        const QMap<QString, int> started = scene->startedAlarms();
        if (!started.isEmpty()) {
            alarms.insert(scene->id(), started);
        }
    }
    return alarms;
}

void CEMapView::restoreAlarms(const StartedAlarms& alarms) {
    for (auto map = alarms.cbegin(); map != alarms.cend(); ++map) {
        for (auto marker = map.value().cbegin(); marker != map.value().cend(); ++marker) {
            CMapScene* scene = m_scenes.value(map.key());
            CMapLabelItem* item = scene ? scene->marker(marker.key()) : nullptr;
            for (auto other = m_scenes.cbegin(); item == nullptr && other != m_scenes.cend();
                 ++other) {
                scene = other.value();
                item = scene->marker(marker.key());
            }
            for (int n = 0; item != nullptr && n < marker.value(); ++n) {
                scene->startAlarm(item);
            }
        }
    }
}

TiXmlElement* CEMapView::findImage(const QString& id) const {
    return mapdocument::findImage(m_images, id);
}

bool CEMapView::admitMarker(const TiXmlElement* marker) {
    if (m_markersBuilt >= kMaxMarkers) {
        ++m_markersLeftOut;
        return false;
    }
    ++m_markersBuilt;
    m_builtMarkers.insert(marker);
    return true;
}

bool CEMapView::built(const TiXmlElement* element) const {
    if (element == nullptr || std::strcmp(element->Value(), "Map") != 0) {
        return m_builtMarkers.contains(element);
    }
    // A link to a map without a picture entry has no scene to build: it is a marker alone.
    return m_builtMaps.contains(element) ||
           (m_builtMarkers.contains(element) &&
            findImage(mapdocument::attributeText(element, "id")) == nullptr);
}

int CEMapView::setMapScene(TiXmlElement* map, bool addToDocument, bool makeCurrent) {
    if (map == nullptr) {
        return 0;
    }
    if (map->Attribute("id") == nullptr) {
        return -1;
    }
    // The document takes only an element of nobody: one linked elsewhere would be linked twice
    // (and deleted twice), and without a document the caller's element would be left unowned.
    if (addToDocument && (m_maps == nullptr || map->Parent() != nullptr)) {
        return -1;
    }
    const QString id = mapdocument::attributeText(map, "id");
    TiXmlElement* picture = findImage(id);
    if (picture == nullptr) {
        return -1;
    }
    // Every map element counts, also one whose id came before: a scene replaced by a later one
    // of its id was built all the same, and so was its download.
    if (m_mapsBuilt >= kMaxMaps) {
        ++m_mapsLeftOut;
        return -1;
    }
    ++m_mapsBuilt;
    m_builtMaps.insert(map);
    auto* scene = new CMapScene(this, m_editable, m_queue);
    scene->setId(id);
    scene->setBuildNumber(++m_scenesBuilt);
    const char* fileName = picture->Attribute("image");
    relaySceneSignals(scene);
    const int result = scene->loadPicture(QByteArray(fileName ? fileName : ""));
    if (result != kPicDownloaded) {
        notePictureFailure(scene, result);
    } else if (m_pictureOptions.download) {
        m_downloading.insert(scene);
    }
    m_currentPicture = nullptr;
    scene->loadElement(map);
    if (makeCurrent) {
        if (m_currentScene != nullptr) {
            m_currentScene->dropPicture();
        }
        setScene(scene);
        m_currentScene = scene;
        m_centerOnPicture = true;  // its picture is on its way
        scene->promoteDownload();
    }
    enterScene(scene);
    if (addToDocument) {
        m_maps->LinkEndChild(map);
    }
    return 0;
}

void CEMapView::enterScene(CMapScene* scene) {
    CMapScene* earlier = m_scenes.value(scene->id());
    m_scenes.insert(scene->id(), scene);
    if (earlier == nullptr || earlier == scene) {
        return;
    }
    // The earlier scene of the id would otherwise live on unseen, downloading, with pointers
    // into its document: it goes, and the new one takes its place on screen.
    if (earlier == m_currentScene) {
        const bool onPicture = m_centerOnPicture;
        showScene(scene, m_center);
        m_centerOnPicture = onPicture && scene->pictureSize().isEmpty();
    }
    dropScene(earlier);
}

void CEMapView::dropScene(CMapScene* scene) {
    m_downloading.remove(scene);
    if (!scene->isDelivering()) {
        delete scene;
        return;
    }
    // A marker of the scene is telling a click whose receiver replaced the document: the scene
    // is cut off from the view now and goes once the click has returned.
    disconnect(scene, nullptr, this, nullptr);
    disconnect(scene, nullptr, m_thumbnail, nullptr);
    scene->retire();
}

void CEMapView::relaySceneSignals(CMapScene* scene) {
    using S = CMapScene;
    using V = CEMapView;
    connect(scene, qOverload<QString>(&S::itemClicked), this, qOverload<QString>(&V::itemClicked));
    connect(scene, qOverload<QString>(&S::itemDoubleClicked), this,
            qOverload<QString>(&V::itemDoubleClicked));
    connect(scene, qOverload<QString>(&S::itemRClicked), this,
            qOverload<QString>(&V::itemRClicked));
    connect(scene, qOverload<void*>(&S::itemClicked), this, qOverload<void*>(&V::itemClicked));
    connect(scene, qOverload<void*>(&S::itemDoubleClicked), this,
            qOverload<void*>(&V::itemDoubleClicked));
    connect(scene, qOverload<void*>(&S::itemRClicked), this, qOverload<void*>(&V::itemRClicked));
    connect(scene, &S::itemChanged, this, &V::mapChanged);
    connect(scene, &S::updateItems, m_thumbnail, &CThumbnail::updateItems);
    connect(scene, &S::pictureSized, this, [this, scene] { onSceneSized(scene); });
    connect(scene, &S::pictureArrived, this, [this, scene] { onScenePicture(scene); });
    connect(scene, &S::pictureFailed, this,
            [this, scene](int result) { notePictureFailure(scene, result); });
    connect(scene, &S::downloadEnded, this, [this, scene] { onDownloadEnded(scene); });
}

void CEMapView::onDownloadEnded(CMapScene* scene) {
    if (m_downloading.remove(scene) && m_downloading.isEmpty() &&
        (!m_pictureFailures.isEmpty() || m_mapsLeftOut > 0 || m_markersLeftOut > 0)) {
        queueReport();
    }
}

void CEMapView::notePictureFailure(const CMapScene* scene, int result) {
    // In the order the scenes were built, whenever their downloads end.
    QString name = mapdocument::attributeText(findImage(scene->id()), "name");
    if (name.isEmpty()) {
        name = scene->id();
    }
    m_pictureFailures.insert(scene->buildNumber(),
                             PictureFailure{name, mapdocument::downloadFailureKey(result)});
    queueReport();
}

// Told from the event loop: a box's nested event loop must not run while scenes are built.
void CEMapView::queueReport() {
    if (!m_reportQueued) {
        m_reportQueued = true;
        QMetaObject::invokeMethod(this, &CEMapView::reportPictureFailures, Qt::QueuedConnection);
    }
}

void CEMapView::onSceneSized(CMapScene* scene) {
    if (scene != m_currentScene) {
        return;
    }
    // The scene has grown from its markers to the picture: the centre asked for, clamped to the
    // markers until now, goes to the middle.
    if (m_centerOnPicture) {
        m_centerOnPicture = false;
        m_center = QPoint(scene->pictureSize().width() / 2, scene->pictureSize().height() / 2);
        m_shownCenter = m_center;
    }
    showCenter(m_shownCenter);
    wantPicture(scene);
}

void CEMapView::onScenePicture(CMapScene* scene) {
    if (scene != m_currentScene) {
        return;
    }
    m_currentPicture = &scene->picture();
    m_thumbnail->setPicture(*m_currentPicture);
    m_thumbnail->setItems(scene->items());
    if (width() > 0) {
        m_thumbnail->scaled(thumbnailRatio(width()));
    }
    showCenter(m_shownCenter);
}

void CEMapView::wantPicture(CMapScene* scene) {
    const QByteArray key = scene->pictureDigest();
    if (key.isEmpty()) {
        scene->promoteDownload();  // the picture is still on its way
        return;
    }
    m_decoder->keepOnly(key);
    const QPixmap kept = m_pictures.find(key);
    if (!kept.isNull()) {
        scene->setPicture(kept);
    } else if (!m_undecodable.contains(key) && !m_decoder->decode(key, scene->picturePath())) {
        notePictureFailure(scene, kPicNoThread);
    }
}

// The pixels come converted for a pixmap: taking them here copies nothing.
void CEMapView::onDecoded(const QByteArray& key, const QImage& image, int result) {
    CMapScene* shown = m_currentScene;
    const QByteArray shownKey = shown != nullptr ? shown->pictureDigest() : QByteArray();
    if (result == kPicDownloaded) {
        const QPixmap picture = QPixmap::fromImage(image);
        m_pictures.insert(key, picture, shownKey);
        if (shownKey == key) {
            shown->setPicture(picture);
        }
        return;
    }
    if (result == kPicNotPicture || result == kPicTooLarge) {
        m_undecodable.insert(key);
    }
    if (shownKey == key && result != kPicGivenUp) {
        notePictureFailure(shown, result);
    }
}

void CEMapView::reportPictureFailures() {
    m_reportQueued = false;
    // Told in one box once every download of the document has ended.
    if (m_reportBoxOpen || !m_downloading.isEmpty()) {
        return;  // told in one box once the open one has closed
    }
    // One line a failure text, with the maps it concerns, in the order they were built, after
    // the maps left out.
    QStringList texts;
    QList<QStringList> maps;
    for (const PictureFailure& failure : qAsConst(m_pictureFailures)) {
        const QString text = uiText(failure.key);
        int line = texts.indexOf(text);
        if (line < 0) {
            line = texts.size();
            texts.append(text);
            maps.append(QStringList());
        }
        maps[line].append(failure.mapName);
    }
    m_pictureFailures.clear();
    for (int line = 0; line < texts.size(); ++line) {
        texts[line] =
            uiText("Map.Picture failed").arg(maps[line].join(QStringLiteral(", ")), texts[line]);
    }
    if (m_markersLeftOut > 0) {
        texts.prepend(
            uiText("Map.Too many markers").arg(kMaxMarkers + m_markersLeftOut).arg(kMaxMarkers));
        m_markersLeftOut = 0;
    }
    if (m_mapsLeftOut > 0) {
        texts.prepend(uiText("Map.Too many maps").arg(kMaxMaps + m_mapsLeftOut).arg(kMaxMaps));
        m_mapsLeftOut = 0;
    }
    if (texts.isEmpty()) {
        return;
    }
    // The box's nested event loop may build another document whose failures come meanwhile:
    // they wait for this box to close and are then told together, never in a box over it.
    const QPointer<CEMapView> alive(this);
    m_reportBoxOpen = true;
    showModalBox(ModalBoxKind::Critical, uiText("System.LoadWedServer"),
                 texts.join(QLatin1Char('\n')));
    if (alive.isNull()) {
        return;
    }
    m_reportBoxOpen = false;
    if (!m_pictureFailures.isEmpty()) {
        reportPictureFailures();
    }
}

// ---- showing ----------------------------------------------------------------------------------

QString CEMapView::currentMapId() const {
    return m_currentScene ? m_currentScene->id() : QString();
}

void CEMapView::showScene(CMapScene* scene, const QPoint& center) {
    if (m_currentScene != nullptr && m_currentScene != scene) {
        m_currentScene->dropPicture();  // only the shown map's picture is held
    }
    setScene(scene);
    m_currentScene = scene;
    m_currentPicture = &scene->picture();
    m_center = center;
    moveCenterTo(m_center);
    m_thumbnail->setPicture(*m_currentPicture);
    m_thumbnail->setItems(scene->items());
    wantPicture(scene);
}

void CEMapView::showSceneOnPicture(CMapScene* scene) {
    const QSize size = scene->pictureSize();
    showScene(scene, QPoint(size.width() / 2, size.height() / 2));
    m_centerOnPicture = size.isEmpty();
}

void CEMapView::showMap(const QString& mapId) {
    CMapScene* scene = m_scenes.value(mapId);
    if (scene == nullptr || scene == m_currentScene) {
        return;
    }
    showSceneOnPicture(scene);
}

bool CEMapView::switchMapScene(CMapScene* scene, QPointF center) {
    if (scene == nullptr) {
        return false;
    }
    if (center.isNull()) {
        showSceneOnPicture(scene);
    } else {
        showScene(scene, center.toPoint());
    }
    return true;
}

bool CEMapView::switchMapScene(QString mapId, QPointF center) {
    return switchMapScene(m_scenes.value(mapId), center);
}

void CEMapView::moveCenterTo(const QPoint& point) {
    m_centerOnPicture = false;
    showCenter(point);
}

void CEMapView::showCenter(const QPoint& point) {
    m_shownCenter = point;
    centerOn(point);
    m_thumbnail->translate(point.x(), point.y());
}

void CEMapView::centerOnPos(double x, double y) {
    moveCenterTo(QPointF(x, y).toPoint());
}

void CEMapView::on_moveCenterUp() {
    m_center.ry() -= kMoveStep;
    moveCenterTo(m_center);
}

void CEMapView::on_moveCenterDown() {
    m_center.ry() += kMoveStep;
    moveCenterTo(m_center);
}

// The right arrow shows what lies to the left: the centre goes towards smaller x.
void CEMapView::on_moveCenterRight() {
    m_center.rx() -= kMoveStep;
    moveCenterTo(m_center);
}

void CEMapView::on_moveCenterLeft() {
    m_center.rx() += kMoveStep;
    moveCenterTo(m_center);
}

void CEMapView::translateto(QPoint point) {
    m_center = point;
    moveCenterTo(point);
}

// ---- zoom -------------------------------------------------------------------------------------

void CEMapView::on_zoomLarger() {
    m_slider->setValue(m_zoom + 1);
}

void CEMapView::on_zoomSmaller() {
    m_slider->setValue(m_zoom - 1);
}

QSize CEMapView::currentPictureSize() const {
    return m_currentPicture != nullptr && m_currentScene != nullptr ? m_currentScene->pictureSize()
                                                                    : QSize();
}

double CEMapView::thumbnailRatio(int viewWidth) const {
    const int pictureWidth = currentPictureSize().width();
    return zoomFactor(m_zoom - kInitialZoom) * pictureWidth / viewWidth;
}

void CEMapView::on_zoomChanged(int value) {
    const bool refused =
        value == m_zoom || value < kMinZoom || value > kMaxZoom || currentPictureSize().isEmpty();
    if (!refused) {
        const double factor = zoomFactor(value - m_zoom);
        scale(factor, factor);
        m_zoom = value;
        if (width() > 0) {
            m_thumbnail->scaled(thumbnailRatio(width()));
        }
        m_thumbnail->translate(m_center);
    }
    // The slider shows the zoom in force: a refused step goes back, so that the next button or
    // notch starts from the zoom and is not lost as a value the slider already holds.
    if (m_slider->value() != m_zoom) {
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(m_zoom);
    }
    if (!refused) {
        emit zoomChanged(m_zoom);
    }
}

void CEMapView::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    const QSize size = event->size();
    if (size.width() > 0) {
        m_thumbnail->setAspect(double(size.height()) / size.width());
    }
    m_thumbnail->move(size.width() - m_thumbnail->width(), size.height() - m_thumbnail->height());
    showCenter(m_center);
    if (!currentPictureSize().isEmpty() && size.width() > 0) {
        m_thumbnail->scaled(thumbnailRatio(size.width()));
        m_thumbnail->translate(m_center);
    }
}

#include "moc_EMapView.cpp"
