// The map frame: construction, the page's load and replay, positions and markers, following,
// centre-on and the window it becomes on the playback page.
#include "client/map/MapView.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QTimeLine>
#include <QTimerEvent>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebFrame>
#include <QWebPage>
#include <QWindow>
#include <QtDebug>

#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "client/controller/Client.h"
#include "client/controller/devices/DeviceLookups.h"
#include "client/controller/devices/DeviceNodes.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/Skin.h"
#include "client/map/MapDisplayBox.h"
#include "client/map/MapOSDWidget.h"
#include "client/map/MapPageCalls.h"
#include "client/map/bridge/GoogleMapView.h"
#include "client/map/fix/CoordinateFix.h"
#include "client/services/map/GPSRMCParse.h"
#include "client/widgets/TitleBar.h"

namespace {

constexpr int kOsdHeight = 75;
constexpr int kTitleHeight = 15;
constexpr int kOfflineDirection = -1;
// Between the centre-on box and the open video box.
constexpr int kCentreOnGap = 8;
// The centre-on box lies over the map's tiles, light or dark, and the skin's text is light: it
// carries its own light backdrop and dark text whatever the skin.
constexpr const char kCentreOnSheet[] =
    "#MapCenterOn { color: #202020; background-color: rgba(255, 255, 255, 230);"
    " border: 1px solid rgba(0, 0, 0, 90); border-radius: 3px; padding: 1px 5px; }";

// The heading icon of a course: 0 north, then clockwise in steps of 45 degrees, each icon
// covering the 45 degrees around its heading. The course is brought into one turn before it
// becomes a whole number, so that any course sent gives an icon; one that is not a number
// shows north.
int markerOctant(double course) {
    if (!std::isfinite(course)) {
        return 0;
    }
    double turn = std::fmod(course, 360.0);
    if (turn < 0) {
        turn += 360.0;
    }
    return int(std::floor((turn + 22.5) / 45.0)) % 8;
}

// Where the page's calls go while there is no page: nowhere, as a blank document takes them.
class DroppedCalls final : public IMapScriptSink {
public:
    void setMarker(double, double, int, bool) override {}
    void moveMarker(double, double, int) override {}
    void reSetMarker(int) override {}
    void showMarker(int) override {}
    void setCenterObj(int) override {}
    void setCenter(double, double) override {}
    void setCenterOnEnable(int) override {}
    void setMarkerDirection(int, int) override {}
    void pushPathPoint(int, double, double) override {}
    void resetPath(int) override {}
    void getAddress(int, double, double) override {}
    void getBoundary(int, const QString&) override {}
    void removeBoundary(int, const QString&) override {}
    void getPath(int, const QString&) override {}
    void drawPolygon(int, int, const QByteArray&, const QByteArray&) override {}
};

GpsPosition storedPosition(const CDevice* device) {
    GpsPosition position{};
    static_assert(sizeof position <= sizeof device->gpsPosition, "the stored fix holds a position");
    std::memcpy(&position, device->gpsPosition, sizeof position);
    return position;
}

}  // namespace

// ---- Construction ----

CMapView::CMapView(QWidget* parent)
    : QFrame(parent),
      m_osd(new CMapOSDWidget(this)),
      m_title(new CDialogTitle(this)),
      m_centreOnBox(nullptr),
      m_centringDelay(std::make_unique<QTimeLine>(kCentringDelayMs)),
      m_balloon(CMapDisplayBox::shared()) {
    setObjectName(QStringLiteral("MapView"));
    buildWidgets();
    connect(m_balloon.box(), &CMapDisplayBox::closed, this, &CMapView::onDisPlayClosed);
    connect(m_balloon.box(), &CMapDisplayBox::claimed, this, [this](QObject* opener) {
        // Another view's balloon opened it: not ours to carry or close.
        if (m_balloon.claimedBy(opener, this)) {
            placeCentreOnBox();
        }
    });
    connect(m_centreOnBox, &QCheckBox::clicked, this, &CMapView::onCenterOn);
    setMinimumHeight(150);
    connect(m_centringDelay.get(), &QTimeLine::finished, this, &CMapView::onTime);
}

void CMapView::buildWidgets() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    m_title->setTitleColor(skinTitleColor());
    m_title->setSkinPath(CInitLanguage::instance()->skinPath());
    m_title->setFixedHeight(kTitleHeight);
    m_title->hide();
    m_title->installEventFilter(this);
    layout->addWidget(m_title);
    m_osd->setFixedHeight(kOsdHeight);
    m_centreOnBox = new QCheckBox(uiText("CenterOn"), this);
    m_centreOnBox->setObjectName(QStringLiteral("MapCenterOn"));
    m_centreOnBox->setStyleSheet(QLatin1String(kCentreOnSheet));
    m_centreOnBox->setVisible(m_btnShow && m_accept);
}

void CMapView::createWebView() {
    if (m_view) {
        return;
    }
    // The correction grid is read while the page loads, off the GUI thread.
    PreloadCorrection();
    m_view = new QGoogleMapView(this);
    m_view->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The page reaches only its own calls, never the widget's slots and properties.
    m_view->setOwner(new CMapPageCalls(this));
    m_view->installEventFilters(this);
    // Under the title and under the centre-on box, and before the box in the focus chain, as if
    // it had been made with them.
    layout()->addWidget(m_view);
    m_view->stackUnder(m_centreOnBox);
    QWidget::setTabOrder(m_view, m_centreOnBox);
    m_view->load(mapPageAddress(
        CInitLanguage::instance()->resourcePath() + QStringLiteral("/map/googleMap.html"),
        readMapTileSource(localsettings::configFile(CInitLanguage::instance()->appPath()))));
    connect(m_view, &QWebView::loadFinished, this, &CMapView::finishLoading);
    // A new document cannot answer what the one before it was asked: its requests are dropped.
    connect(m_view->page()->mainFrame(), &QWebFrame::javaScriptWindowObjectCleared, this, [this] {
        m_fences.dropRequests();
        m_sentDirections.clear();
        m_sentPoints.clear();
    });
    if (isVisible()) {
        m_view->show();
    }
}

QGoogleMapView* CMapView::webView() {
    createWebView();
    return m_view;
}

IMapScriptSink* CMapView::target() {
    static DroppedCalls dropped;
    if (m_sink) {
        return m_sink;
    }
    if (m_view) {
        return m_view;
    }
    return &dropped;
}

IMapScriptSink* CMapView::sink() {
    sendTrack(trackPointsPending());
    return target();
}

void CMapView::showEvent(QShowEvent* event) {
    createWebView();
    QFrame::showEvent(event);
}

CMapView::~CMapView() {
    // The web view goes with this frame's children, once this frame is only a QFrame: a load
    // report it sends while it goes must not reach the frame's slots.
    if (m_view) {
        disconnect(m_view, nullptr, this, nullptr);
    }
    m_centringDelay->stop();
    if (m_replayTimer) {
        killTimer(m_replayTimer);
    }
    // What a batch held goes with the page.
    if (m_batchTimer) {
        killTimer(m_batchTimer);
    }
    // The box this view opened goes with it, on either page: hidden, its videos stopped.
    closeVideoBox();
    QWindow* own = window()->windowHandle();
    CMapDisplayBox* box = m_balloon.box();
    if (box && own && box->windowHandle() && box->windowHandle()->transientParent() == own) {
        box->windowHandle()->setTransientParent(nullptr);
    }
    // The live map goes with its session: the next live map follows whatever device is chosen
    // first.
    if (!m_playback) {
        CPlayWndManager::instance()->centredDevice.clear();
    }
}

void CMapView::connectLiveGps() {
    m_playback = false;
    CClient* client = CClient::instance();
    // The position pointer is valid only while the signal is delivered.
    connect(client, &CClient::setGPS, this,
            QOverload<QString, void*>::of(&CMapView::setGpsLocation), Qt::DirectConnection);
    connect(client, &CClient::cleanGps, this, &CMapView::cleanGpsLocation);
    connect(client, &CClient::setCenter, this, QOverload<QString>::of(&CMapView::setCenter));
    connect(client, &CClient::deviceStatusChanged, this, &CMapView::onDeviceStatus);
    connect(client, &CClient::expand, this, &CMapView::onOrganisationChanged);
}

void CMapView::connectPlaybackGps() {
    m_playback = true;
    CClient* client = CClient::instance();
    connect(client, &CClient::setPlayBackGps, this,
            QOverload<QString, void*>::of(&CMapView::setGpsLocation), Qt::DirectConnection);
    connect(client, &CClient::cleanPlayBackGps, this, &CMapView::cleanGpsLocation);
    connect(client, &CClient::expand, this, &CMapView::onOrganisationChanged);
}

void CMapView::linkTitleBar(CTitleBar* bar) {
    if (bar) {
        bar->setLinkedTitleBar(m_title);
    }
}

void CMapView::setScriptSink(IMapScriptSink* sink) {
    m_sink = sink;
    m_sentDirections.clear();
    m_sentPoints.clear();
}

void CMapView::setCentringDelay(int ms) {
    m_centringDelay->setDuration(ms);
}

QWidget* CMapView::videoBox() const {
    return m_balloon.box();
}

void CMapView::closeVideoBox() {
    if (m_balloon.carries()) {
        m_balloon.box()->hide();
        m_balloon.box()->onClosed();
    }
}

void CMapView::setTitle(const QString& title) {
    m_title->setTitle(title);
    setWindowTitle(title);
}

// ---- Page load and replay ----

void CMapView::finishLoading(bool) {}

void CMapView::loadFailed(int code) {
    m_loadFailed = code != 0;
    m_pageLoaded = !m_loadFailed;
    if (m_loadFailed) {
        // Nothing is drawn on a page that failed: no replay is left waiting for it.
        m_pending.clear();
        if (m_replayTimer) {
            killTimer(m_replayTimer);
            m_replayTimer = 0;
        }
    } else {
        // A load after the first brought a new document: it is told everything again.
        if (m_loads++ > 0) {
            redrawPage();
        }
        // What the view said while the page loaded went to the blank document before it: the
        // page learns whether to keep the followed vehicle in the middle now.
        sink()->setCenterOnEnable(centresOnFollowed() ? 1 : 0);
        startCentring();
        m_replayTicks = 0;
        if (m_pending.isEmpty()) {
            markReady();
        } else if (!m_replayTimer) {
            m_replayTimer = startTimer(m_replayIntervalMs);
        }
    }
    emit loadFinished(!m_loadFailed);
}

void CMapView::markReady() {
    m_ready = true;
}

void CMapView::holdPositionCalls() {
    if (m_batchTimer) {
        return;
    }
    m_batchSink = sink();
    m_batchSink->beginCalls();
    m_batchTimer = startTimer(kPositionBatchMs);
}

void CMapView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_batchTimer) {
        killTimer(m_batchTimer);
        m_batchTimer = 0;
        m_batchSink->endCalls();
        return;
    }
    if (event->timerId() != m_replayTimer) {
        QFrame::timerEvent(event);
        return;
    }
    // The first tick draws the devices that reported while the page loaded; the second draws
    // those that reported since and makes the view ready. No first position is left undrawn.
    if (m_replayTicks >= 1) {
        killTimer(m_replayTimer);
        m_replayTimer = 0;
        markReady();
    }
    ++m_replayTicks;
    const QStringList pending = m_pending;
    m_pending.clear();
    for (const QString& deviceId : pending) {
        if (CDevice* device = findDevice(deviceId)) {
            GpsPosition position = storedPosition(device);
            setGpsLocation(deviceId, &position, true);
        }
    }
}

// ---- Positions ----

void CMapView::setGpsLocation(QString deviceId, void* position) {
    setGpsLocation(deviceId, position, false);
}

void CMapView::setGpsLocation(QString deviceId, void* position, bool force) {
    if (deviceId.isEmpty() || !position || m_loadFailed) {
        return;
    }
    const GpsPosition fix = *static_cast<const GpsPosition*>(position);
    // A position without a fix has nothing to draw (it would put the marker at 0, 0).
    if (noFix(fix)) {
        return;
    }
    if (!m_ready && !force) {
        if (!m_pending.contains(deviceId)) {
            m_pending.append(deviceId);
        }
        return;
    }
    m_drawnFixes[deviceId] = fix;
    const CoordinatePair corrected = Correct(fix.latitude, fix.longitude);
    holdPositionCalls();
    drawPosition(deviceId, corrected, fix.course);
    followPosition(deviceId, fix, corrected);
}

void CMapView::drawPosition(const QString& deviceId, const CoordinatePair& point, double course) {
    int marker = m_markers.value(deviceId, -1);
    if (marker >= 0) {
        if (!m_shown.value(deviceId)) {
            sink()->showMarker(marker);
            m_shown[deviceId] = true;
        }
        // A vehicle that has not moved (parked, or the same fix again) costs the page nothing.
        const auto sent = m_sentPoints.constFind(marker);
        if (sent == m_sentPoints.cend() || sent->latitude != point.latitude ||
            sent->longitude != point.longitude) {
            sink()->moveMarker(point.latitude, point.longitude, marker);
        }
    } else {
        marker = ++m_lastMarker;
        m_markerPaths[marker] = m_showPath || marker == 0;
        sink()->setMarker(point.latitude, point.longitude, marker, m_markerPaths[marker]);
        m_markers[deviceId] = marker;
        m_shown[deviceId] = true;
    }
    m_sentPoints[marker] = point;
    sendDirection(deviceId, marker, course);
}

void CMapView::sendDirection(const QString& deviceId, int marker, double course) {
    if (CClient::instance()->getDeviceStatus(deviceId) == 0) {
        setDirection(marker, kOfflineDirection);
    } else {
        setDirection(marker, markerOctant(course));
    }
}

// The page keeps a marker's icon until told another: the same icon is not sent again.
void CMapView::setDirection(int marker, int direction) {
    const auto sent = m_sentDirections.constFind(marker);
    if (sent != m_sentDirections.cend() && *sent == direction) {
        return;
    }
    m_sentDirections[marker] = direction;
    sink()->setMarkerDirection(marker, direction);
}

void CMapView::onDeviceStatus(QString deviceId, int state) {
    const int marker = m_markers.value(deviceId, -1);
    if (marker < 0) {
        return;
    }
    if (state == 0) {
        setDirection(marker, kOfflineDirection);
    } else if (m_drawnFixes.contains(deviceId)) {
        setDirection(marker, markerOctant(m_drawnFixes.value(deviceId).course));
    }
}

bool CMapView::noFix(const GpsPosition& position) {
    return position.latitude == 0 && position.longitude == 0;
}

GpsPosition CMapView::knownFix(const QString& id) const {
    if (const CDevice* device = findDevice(id)) {
        const GpsPosition stored = storedPosition(device);
        if (!noFix(stored)) {
            return stored;
        }
    }
    return m_drawnFixes.value(id, GpsPosition{});
}

void CMapView::cleanGpsLocation(QString deviceId) {
    // Cleared before the page was ready: its stored position is not replayed either.
    m_pending.removeAll(deviceId);
    // A marker is hidden even before the view counts as ready: the first replay tick draws
    // markers a second before that, and no position would come to hide this one later.
    if (m_markers.contains(deviceId)) {
        sink()->reSetMarker(m_markers.value(deviceId));
        m_shown[deviceId] = false;
    }
}

// ---- Centre-on and input ----

void CMapView::setAccept(bool accept) {
    m_accept = accept;
    m_centreOnBox->setVisible(m_btnShow && m_accept);
    if (centresOnFollowed()) {
        sink()->setCenterOnEnable(1);
        startCentring();
    } else {
        sink()->setCenterOnEnable(0);
    }
}

void CMapView::onCenterOn(bool on) {
    m_follow.setCentreOn(on);
    if (m_accept && on) {
        sink()->setCenterOnEnable(1);
        startCentring();
    } else {
        sink()->setCenterOnEnable(0);
    }
}

bool CMapView::eventFilter(QObject* watched, QEvent* event) {
    const bool ours =
        watched == m_title || (m_view && (watched == m_view || watched == m_view->page() ||
                                          watched == m_view->page()->mainFrame()));
    if (ours && !m_accept && event->type() == QEvent::MouseButtonPress) {
        emit mousePressed();
        return true;
    }
    if (event->type() == QEvent::Move && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isAncestorOf(this)) {
        onMoved();  // the window or a frame around the view moved: the box goes along
    }
    return QFrame::eventFilter(watched, event);
}

// ---- Window and layout ----

void CMapView::setShowMode(bool topLevel) {
    const bool hidden = isHidden();
    setWindowFlags(topLevel ? Qt::Window | Qt::FramelessWindowHint : Qt::Widget);
    m_title->setVisible(topLevel);
    setVisible(!hidden);
}

void CMapView::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    const QRect r = rect().adjusted(0, 25, -70, 0);
    if (m_playback) {
        m_osd->setGeometry(r.x(), r.y(), r.width(), kOsdHeight);
    }
    onMoved();  // the box keeps to the top-right corner
    placeCentreOnBox();
}

void CMapView::placeCentreOnBox() {
    int x = width() - 70 - 190;
    if (m_balloon.carries()) {
        // The box covers the map's top-right corner, its own width wide.
        x = qMin(x, width() - m_balloon.box()->frameGeometry().width() - m_centreOnBox->width() -
                        kCentreOnGap);
    }
    m_centreOnBox->move(qMax(0, x), 3);
}

void CMapView::moveEvent(QMoveEvent* event) {
    QFrame::moveEvent(event);
    onMoved();
}

void CMapView::onMoved() {
    // Only the view whose balloon opened the box carries it along.
    if (m_balloon.carries()) {
        CMapDisplayBox* box = m_balloon.box();
        const QPoint topRight = mapToGlobal(QPoint(width(), 0));
        // move() places the box's frame, decorations included.
        box->move(topRight.x() - box->frameGeometry().width(), topRight.y());
    }
}

void CMapView::onDisPlayClosed() {
    m_balloon.closed();
    placeCentreOnBox();
}

// ---- Tracks and geofences ----

void CMapView::setCenter(double latitude, double longitude) {
    m_follow.stopPageFollowing();
    sink()->setCenterObj(-1);
    sink()->setCenter(latitude, longitude);
}

void CMapView::getAddress(int marker, double latitude, double longitude) {
    const CoordinatePair point = Correct(latitude, longitude);
    sink()->getAddress(marker, point.latitude, point.longitude);
}

void CMapView::boundCreated(double, double, double, double) {
    // A boundary the page drew itself: nothing to keep, and nothing said on the console.
}
