#pragma once
// The map frame of the monitor and playback pages: the web map with a marker per reporting
// vehicle, the track, the followed vehicle's text strip, the "CenterOn" box and the floating
// video box opened from a marker's balloon.

#include <QFrame>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

#include "client/map/MapBalloon.h"
#include "client/map/MapFenceDrawings.h"
#include "client/map/MapFollow.h"
#include "client/map/bridge/MapScriptSink.h"
#include "client/services/map/CoordinateFixGrid.h"
#include "client/services/map/GPSRMCParse.h"

class CDialogTitle;
class CMapDisplayBox;
class CMapOSDWidget;
class CTitleBar;
class QCheckBox;
class QGoogleMapView;
class QTimeLine;

// The frame owns the page bridge, made when the frame is first shown (or its web view first
// asked for), so that a map nobody opens costs no web page; the calls made before it are dropped,
// as the blank document before a load drops them. The page's "qt" is a CMapPageCalls that hands
// the page's calls to it. Positions (corrected through the coordinate grid) become markers 0, 1, 2
// ... in the order devices first report, never reused; positions that arrive before the page
// reports a successful load are replayed from the devices' stored positions one replay interval
// after it. Every successful load after the first is a new, empty document: the view draws on it
// again every marker (at the devices' stored positions), the fences it shows and the track. The
// track goes to the page in chunks, each one evaluation, for a slice of time a turn of the event
// loop (kTrackSliceMs); any other call first sends what is left of it, so the page receives
// every call in order. The live page embeds one and takes its text strip into its own layout;
// the playback page shows one as a frameless window beside it and draws searched tracks in it. GUI
// thread only; the position pointers of setGpsLocation are read during the call only.
class CMapView : public QFrame {
    Q_OBJECT
public:
    // The system's replay interval and centring delay.
    static constexpr int kReplayIntervalMs = 1000;
    static constexpr int kCentringDelayMs = 200;
    // Track points a page evaluation carries: each chunk is corrected, sent and taken by the
    // page in well under a millisecond on a quiet machine.
    static constexpr int kTrackChunk = 256;
    // A turn of the event loop sends chunks until this long has passed since it began (one
    // chunk at least), then the event loop runs: on a loaded machine a turn sends fewer.
    static constexpr int kTrackSliceMs = 5;
    using TrackClock = std::function<std::chrono::steady_clock::time_point()>;
    // Positions reach the page together, at most this long after the first of them: a fleet
    // costs one evaluation a batch instead of one a position (the page draws at most ten
    // pictures a second anyway).
    static constexpr int kPositionBatchMs = 100;

    explicit CMapView(QWidget* parent = nullptr);
    ~CMapView() override;

    // Live mode: the controller's live positions, clears and device selection reach the view.
    void connectLiveGps();
    // Playback mode: the positions of played-back recordings reach the view.
    void connectPlaybackGps();
    // While the bar's window is dragged, this map window follows at its right edge (null: none).
    void linkTitleBar(CTitleBar* bar);

    // Where the page's calls go (the web view by default; not owned), the replay interval and
    // the centring delay; tests put a recorder in and shorten the times.
    void setScriptSink(IMapScriptSink* sink);
    void setReplayInterval(int ms) { m_replayIntervalMs = ms; }
    void setCentringDelay(int ms);
    // The clock the track's slices are timed by (steady_clock by default).
    void setTrackClock(TrackClock clock) { m_trackClock = std::move(clock); }

    bool accepts() const { return m_accept; }
    bool buttonShown() const { return m_btnShow; }
    bool playbackMode() const { return m_playback; }
    bool isReady() const { return m_ready; }
    // The page has reported a successful load: what it is told from now on is drawn.
    bool pageLoaded() const { return m_pageLoaded; }
    // The delay before the view is moved to the followed position is running.
    bool centringPending() const;
    // Track points not yet sent to the page.
    int trackPointsPending() const { return m_track.size() - m_trackSent; }
    CMapOSDWidget* osdWidget() const { return m_osd; }
    // The page bridge, made (and its page loaded) at the first call when the frame has not been
    // shown yet.
    QGoogleMapView* webView();
    CDialogTitle* titleBar() const { return m_title; }
    QCheckBox* centreOnBox() const { return m_centreOnBox; }
    // The floating video box (shared by every map view) and whether this view's preview left it
    // open.
    bool isVideoBoxOpen() const { return m_balloon.isOpen(); }
    QWidget* videoBox() const;
    // Hides the box this view's balloon opened and stops its videos; nothing when the box is
    // closed or another view carries it.
    void closeVideoBox();

    // Geofences. A new region's outline comes from the boundary cache or, once asked for, from
    // the page; a new route's from the page. Only the answer to a request still open is taken,
    // with the request's name and id (a new document in the view drops the open requests); the
    // fence is then created on the server (the result goes out as getBoundaryResponse) and drawn
    // under its new id.
    void getBoundary(int fenceId, const QString& name);
    void getPath(int fenceId, const QString& name);
    // The names a new fence of the type (0 region, 1 route) is found by, sorted: the page's
    // places of that type and, for regions, the names of the boundary cache.
    QStringList placeNames(int type);

public slots:
    void setTitle(const QString& title);
    void setShowMode(bool topLevel);
    void setAccept(bool accept);
    void setBtnShow(bool show) { m_btnShow = show; }
    void setShowPathEnable(bool on) { m_showPath = on; }

    // position: a GpsPosition, read during the call only.
    void setGpsLocation(QString deviceId, void* position);
    void setGpsLocation(QString deviceId, void* position, bool force);
    void cleanGpsLocation(QString deviceId);
    // Follows the device and shows it in the text strip.
    void setCenter(QString deviceId);
    // Follows nothing and centres the page on the point, as given.
    void setCenter(double latitude, double longitude);
    void setGpsPath(QString deviceId, double latitude, double longitude);
    void cleanGpsPath(QString deviceId);
    void getAddress(int marker, double latitude, double longitude);
    void removeBoundary(int fenceId, const QString& name);
    // A device's marker shows the offline icon once the device goes offline, and its heading
    // again once it comes back.
    void onDeviceStatus(QString deviceId, int state);
    // The organisation was read again: the markers of devices (or channels) it no longer holds
    // are taken off the map.
    void onOrganisationChanged();

    // Called by the page.
    void loadFailed(int code);
    void setAddress(int marker, QString address);
    // The HTML of the marker's balloon; every text from the platform is HTML-escaped.
    QString GetObjInfor(int marker);
    void Preview(int marker);
    void boundCreated(double first, double second, double third, double fourth);
    // The page's answers to getBoundary and getPath (an empty text: none of that name).
    void boundary(int fenceId, QString name, QString text);
    void path(int fenceId, QString name, QString text);
    // Draws (true) or removes every fence of the controller's cache (drawFences, and the hiding
    // of every fence).
    void onShowFence(bool show);
    // Draws the fences of the controller's cache as the last load left it: each replaces what
    // the page showed of it, and a fence drawn before that the cache no longer holds leaves the
    // map; a fence the last refresh could not read stays as it was drawn. A region's outline
    // comes from the boundary cache when it has one, else from the fence cache (no server call).
    void drawFences();

signals:
    void mousePressed();
    void getBoundaryResponse(int fenceId, int result);
    void loadFinished(bool ok);

private slots:
    void finishLoading(bool ok);
    void onMoved();
    void onDisPlayClosed();
    void onCenterOn(bool on);
    void onTime();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildWidgets();
    // Makes the page bridge and starts loading the page, once.
    void createWebView();
    // Where the page's calls go: the sink set, else the web view, else nowhere; what is left of
    // the track goes first.
    IMapScriptSink* sink();
    IMapScriptSink* target();
    // Sends at most maxPoints of the track not sent yet; the rest follows a turn of the event
    // loop later.
    void sendTrack(int maxPoints);
    // Sends chunks for one slice (kTrackSliceMs), then asks for the next turn.
    void sendTrackSoon();
    // The whole picture again, on a new document.
    void redrawPage();
    void sendDirection(const QString& deviceId, int marker, double course);
    void setDirection(int marker, int direction);
    // The device (or channel) id whose marker that is; empty when none.
    QString idOfMarker(int marker) const;
    void drawPosition(const QString& deviceId, const CoordinatePair& point, double course);
    // The device's (or played channel's) fix as the platform last gave it with a position: its
    // stored fix, or the last one drawn when it has lost its fix since; all zero when none.
    GpsPosition knownFix(const QString& id) const;
    // A position drawn for the device: the centre target and the strip follow it when theirs.
    void followPosition(const QString& deviceId, const GpsPosition& fix,
                        const CoordinatePair& point);
    // All zero: the device has no fix (a void fix arrives zeroed).
    static bool noFix(const GpsPosition& position);
    void startCentring();
    // The page keeps the followed vehicle in the middle: while the map takes no input, or with
    // centre-on set.
    bool centresOnFollowed() const { return m_follow.centresOnFollowed(m_accept); }
    // The centre-on box at the map's top right, left of the open video box when this view
    // carries it.
    void placeCentreOnBox();
    void forgetMarker(const QString& id);
    void markReady();
    // Holds the page's calls from now until the batch ends (kPositionBatchMs), in order with
    // every other call made meanwhile.
    void holdPositionCalls();
    // Creates the fence when save is set (drawing nothing unless the server took it), then draws
    // the outline or route under the fence's id. Never reachable from the page.
    void boundary(int fenceId, const QString& name, const QString& text, bool save);
    void path(int fenceId, const QString& name, const QString& text, bool save);
    // Creates the fence on the server off the GUI thread; when the answer comes the result goes
    // out (getBoundaryResponse), then a fence the server made is drawn under its new id.
    void createFence(int fenceId, const QString& name, const QString& text, int type);
    // Draws the outline or route text under the fence's id, in place of what the page showed
    // of that fence.
    void drawOutline(int fenceId, const QString& text);
    void drawRoute(int fenceId, const QString& text);
    // Takes the fences off the page: the drawn ones that the cache no longer holds, or with
    // every set, all drawn and all cached ones, in ascending id order.
    void removeFences(bool every);

    CMapOSDWidget* m_osd;
    QGoogleMapView* m_view = nullptr;
    CDialogTitle* m_title;
    QCheckBox* m_centreOnBox;
    QMap<QString, int> m_markers;
    QMap<QString, bool> m_shown;
    // The show-path flag each marker was made with.
    QMap<int, bool> m_markerPaths;
    // The icon the page last had for each marker (setMarkerDirection's direction).
    QHash<int, int> m_sentDirections;
    // Where the page last had each marker (corrected): the same point is not sent again.
    QHash<int, CoordinatePair> m_sentPoints;
    // The playback track as given (uncorrected: each point is corrected as it is sent, so that
    // taking a day's track costs the caller next to nothing), and how much the page was sent.
    QVector<MapPathPoint> m_track;
    int m_trackSent = 0;
    bool m_trackQueued = false;
    TrackClock m_trackClock = [] { return std::chrono::steady_clock::now(); };
    // Successful loads of the page so far.
    int m_loads = 0;
    // The last fix drawn of each id, uncorrected.
    QMap<QString, GpsPosition> m_drawnFixes;
    int m_lastMarker = -1;
    // The vehicle followed: chosen, centred, followed by the strip, the centring's target.
    MapFollow m_follow;
    bool m_showPath = true;
    bool m_accept = false;
    bool m_btnShow = true;
    bool m_playback = false;
    std::unique_ptr<QTimeLine> m_centringDelay;
    // The shared video box and whether this view's balloon opened it.
    MapBalloonBox m_balloon;
    bool m_loadFailed = false;
    bool m_pageLoaded = false;
    bool m_ready = false;
    int m_replayTicks = 0;
    QStringList m_pending;
    int m_replayTimer = 0;
    int m_replayIntervalMs = kReplayIntervalMs;
    // The open batch of positions: its timer and the sink it was opened on.
    int m_batchTimer = 0;
    IMapScriptSink* m_batchSink = nullptr;
    // The sink a test set (null: the web view).
    IMapScriptSink* m_sink = nullptr;
    // The open outline and route requests, and the fences this view has drawn.
    MapFenceDrawings m_fences;
};
