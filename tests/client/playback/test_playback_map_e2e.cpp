// The map window of the playback page, with the controller on the real SDK against the simulated
// platform: the bar's map button places it beside the page and toggles it, it follows the page's
// hiding and showing and a drag of the page's title bar, a track search draws the track in it, a
// closed playback takes the marker of the channel's device off the map, and the video box opened
// from the map goes with the map window.
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QScreen>
#include <QSignalSpy>
#include <QWebView>

#include <cstdint>
#include <string>
#include <vector>

#include "client/controller/calls/ServerCalls.h"
#include "client/controller/windows/PlayWndInfo.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/map/MapDisplayBox.h"
#include "client/map/MapView.h"
#include "client/map/bridge/GoogleMapView.h"
#include "client/services/map/GPSRMCParse.h"
#include "client/wall/VideoWnd.h"
#include "client/widgets/TitleBar.h"
#include "sdk/protocol/messages/CYQDmsMessages.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/client/controller/GpsTrackTestSupport.h"
#include "tests/client/map/MapPageTestSupport.h"
#include "tests/client/map/MapScriptRecorder.h"
#include "tests/client/playback/PlaybackPageFixture.h"

namespace {

using sendral::test::QtWaitUntil;

class PlaybackMapE2eTest : public PlaybackPageFixture {};

// The calls from the first "resetPath" on, as many as a track of two points makes.
// The calls of the last track drawn.
QStringList trackCalls(const QStringList& calls) {
    const int start = calls.lastIndexOf(QStringLiteral(R"(resetPath("0"))"));
    return start < 0 ? QStringList() : calls.mid(start, 5);
}

// The map window takes 300 pixels right of the page; where the screen has no room the page moves
// left, as far as partly off the screen.
TEST_F(PlaybackMapE2eTest, MapButtonPlacesTheMapBesideThePageAndToggles) {
    CPlayBackPanel* page = openPage();
    CMapView* map = page->mapView();
    EXPECT_TRUE(map->isHidden());
    EXPECT_TRUE(map->isWindow());
    EXPECT_TRUE(map->playbackMode());
    EXPECT_TRUE(map->accepts());
    EXPECT_FALSE(map->buttonShown());
    EXPECT_EQ(page->titleBar()->linkedTitleBar(), map->titleBar()) << "the map follows the page";
    EXPECT_EQ(map->windowTitle(), ui("Title.PlayBack") + "-" + ui("Title.Map"));
    EXPECT_TRUE(page->showMapButton()->isHidden());

    // The screen is narrower than page and map together: the page leaves the screen on the left.
    const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(a.topLeft(), QPoint(0, 0));
    const QRect wide(50, 20, a.width() - 100, 300);
    page->setGeometry(wide);
    ASSERT_EQ(page->geometry(), wide);
    QTest::mouseClick(bar()->mapButton(), Qt::LeftButton);
    ASSERT_TRUE(map->isVisible());
    EXPECT_EQ(page->geometry(), QRect(-300, 20, a.width() - 100, 300));
    EXPECT_EQ(map->geometry(), QRect(a.width() - 400, 20, 300, 300));
    // The same button closes it; both map buttons are unticked.
    QTest::mouseClick(bar()->mapButton(), Qt::LeftButton);
    EXPECT_FALSE(map->isVisible());
    EXPECT_FALSE(bar()->mapButton()->isChecked());
    EXPECT_FALSE(page->showMapButton()->isChecked());

    // Maximised by its title bar: the page moves 300 pixels left and the map takes the strip
    // freed at the right of the screen.
    QTest::mouseClick(page->titleBar()->maximumButton(), Qt::LeftButton);
    ASSERT_TRUE(page->titleBar()->isMaximized());
    ASSERT_TRUE(QtWaitUntil([&] { return page->geometry() == a; }));
    QTest::mouseClick(bar()->mapButton(), Qt::LeftButton);
    ASSERT_TRUE(map->isVisible());
    EXPECT_EQ(page->geometry(), a.translated(-300, 0));
    EXPECT_EQ(map->geometry(), QRect(a.right() - 299, a.top(), 300, a.height()));

    // Hiding the page takes the map window along; showing the page brings it back.
    page->hide();
    EXPECT_FALSE(map->isVisible());
    EXPECT_TRUE(bar()->mapButton()->isChecked()) << "hidden with the page, not closed";
    page->show();
    EXPECT_TRUE(map->isVisible());
}

// The map window's web page is made when the operator first opens the map, not with the page,
// and works from then on as before: it loads, reports and draws a searched track.
TEST_F(PlaybackMapE2eTest, TheMapsPageIsMadeWhenTheMapIsFirstOpened) {
    CPlayBackPanel* page = openPage();
    CMapView* map = page->mapView();
    EXPECT_EQ(map->findChild<QWebView*>(), nullptr) << "no page while the map is closed";
    map->setGpsPath(QString(), 1, 2);  // goes nowhere: there is no page yet
    QTest::mouseClick(bar()->mapButton(), Qt::LeftButton);
    ASSERT_TRUE(map->isVisible());
    auto* web = map->findChild<QGoogleMapView*>();
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web, map->webView());
    EXPECT_TRUE(web->isVisible());
    EXPECT_TRUE(QtWaitUntil([&] { return web->height() > map->height() / 2; }))
        << "the page fills the map window";
    ASSERT_TRUE(QtWaitUntil([&] { return map->isReady(); }));
    m_platform->Dms().SetConfig("car-1", 12, 0,
                                gpstrack::trackBlockOf(39, 116, {{900, 400}, {910, 410}}));
    QSignalSpy drawn(m_client, &CClient::playbackPath);
    tickChannel(longChannel());
    setSpan(kT0, kT0 + 600);
    QTest::mouseClick(form()->searchPathButton, Qt::LeftButton);
    ASSERT_TRUE(QtWaitUntil([&] { return drawn.count() == 1; }));
    const QJsonArray track =
        maptest::MapState(*web).value("tracks").toObject().value("0").toArray();
    ASSERT_EQ(track.size(), 2) << "the searched track only";
    EXPECT_DOUBLE_EQ(track.at(1).toArray().at(0).toDouble(), 39.91);
}

// A track searched while the map window is closed opens the window, whose page is made then and
// still loading: the track is drawn on the page once it has loaded, as on a page made at start.
TEST_F(PlaybackMapE2eTest, ATrackSearchedWithTheMapClosedIsDrawnWhenItsPageHasLoaded) {
    CPlayBackPanel* page = openPage();
    CMapView* map = page->mapView();
    ASSERT_TRUE(map->isHidden());
    m_platform->Dms().SetConfig("car-1", 12, 0,
                                gpstrack::trackBlockOf(39, 116, {{900, 400}, {910, 410}}));
    QSignalSpy drawn(m_client, &CClient::playbackPath);
    tickChannel(longChannel());
    setSpan(kT0, kT0 + 600);
    QTest::mouseClick(form()->searchPathButton, Qt::LeftButton);
    ASSERT_TRUE(QtWaitUntil([&] { return drawn.count() == 1; }));
    ASSERT_TRUE(map->isVisible());
    auto* web = map->findChild<QGoogleMapView*>();
    ASSERT_NE(web, nullptr);
    ASSERT_TRUE(QtWaitUntil([&] { return map->isReady(); }));
    QJsonArray track;
    EXPECT_TRUE(QtWaitUntil([&] {
        track = maptest::MapState(*web).value("tracks").toObject().value("0").toArray();
        return track.size() == 2;
    })) << "points on the page: "
        << track.size();
    ASSERT_EQ(track.size(), 2);
    EXPECT_DOUBLE_EQ(track.at(1).toArray().at(0).toDouble(), 39.91);
}

// Dragging the page by its title bar, as the operator does with the mouse, takes the map window
// along: it moves by the same distance and stays at the page's right edge.
TEST_F(PlaybackMapE2eTest, DraggingThePageMovesTheMapWindowAlong) {
    CPlayBackPanel* page = openPage();
    CMapView* map = page->mapView();
    page->setGeometry(QRect(20, 20, 400, 300));
    QTest::mouseClick(bar()->mapButton(), Qt::LeftButton);
    ASSERT_TRUE(map->isVisible());
    const QPoint pageBefore = page->pos();
    const QPoint mapBefore = map->pos();
    CTitleBar* title = page->titleBar();
    const QPoint grip(title->width() / 3, title->height() / 2);
    const QPoint delta(37, 23);
    QTest::mousePress(title, Qt::LeftButton, {}, grip);
    QTest::mouseMove(title, grip + delta);
    QTest::mouseRelease(title, Qt::LeftButton, {}, grip);  // the bar has come along
    EXPECT_EQ(page->pos(), pageBefore + delta);
    EXPECT_EQ(map->pos(), mapBefore + delta);
    EXPECT_EQ(map->pos(), QPoint(page->geometry().right() + 1, page->geometry().top()));
}

// The page's calls, in order: the old track goes, the page follows nothing and centres on the
// first point, then every point is appended (no correction file: the points as found).
TEST_F(PlaybackMapE2eTest, TrackSearchDrawsTheTrackOnTheMap) {
    CPlayBackPanel* page = openPage();
    maptest::ScriptRecorder recorder;
    page->mapView()->setScriptSink(&recorder);
    m_platform->Dms().SetConfig("car-1", 12, 0,
                                gpstrack::trackBlockOf(39, 116, {{900, 400}, {910, 410}}));
    QSignalSpy drawn(m_client, &CClient::playbackPath);
    tickChannel(longChannel());
    setSpan(kT0, kT0 + 600);
    ASSERT_TRUE(form()->searchPathButton->isEnabled());
    QTest::mouseClick(form()->searchPathButton, Qt::LeftButton);
    ASSERT_TRUE(QtWaitUntil([&] { return drawn.count() == 1; }));
    EXPECT_TRUE(page->mapView()->isVisible());
    const QStringList track = {
        R"(resetPath("0"))",
        R"(setCenterObj("-1"))",
        R"(setCenter("39.9","116.4"))",
        R"(pushPathPoint("0","39.9","116.4"))",
        R"(pushPathPoint("0","39.91","116.41"))",
    };
    // The page may finish loading meanwhile and centre itself: the track's calls come together,
    // its points a turn of the event loop later (a track cleared before they went is not sent).
    EXPECT_TRUE(QtWaitUntil([&] { return trackCalls(recorder.calls) == track; }))
        << recorder.calls.join(' ').toStdString();
    // A second search replaces the track (the controller was told to go on).
    recorder.clear();
    QTest::mouseClick(form()->searchPathButton, Qt::LeftButton);
    ASSERT_TRUE(QtWaitUntil([&] { return drawn.count() == 2; }));
    EXPECT_TRUE(QtWaitUntil([&] { return trackCalls(recorder.calls) == track; }))
        << recorder.calls.join(' ').toStdString();
    page->mapView()->setScriptSink(nullptr);
}

// The spans the track questions to the device server asked for the device, in seconds, from the
// log's record `from` on.
std::vector<uint32_t> askedSpans(CSimServer& dms, size_t from, const char* device) {
    std::vector<uint32_t> spans;
    const std::vector<SimRecord> asked = dms.Log().OfOperation(CYQOP_cuQueryDevSetting);
    for (size_t i = from; i < asked.size(); ++i) {
        const auto* question = asked[i].As<CYQCUQueryDeviceSettingRequest>();
        if (question && std::string(question->devid) == device) {
            spans.push_back(question->endtime - question->begintime);
        }
    }
    return spans;
}

// A second track search while the first still waits for its device's answer replaces it: the
// map shows the second's track, asked over the second's span, and the first's late answer draws
// nothing, prompts nothing and asks nothing more.
TEST_F(PlaybackMapE2eTest, ASecondTrackSearchReplacesOneStillReading) {
    CPlayBackPanel* page = openPage();
    maptest::ScriptRecorder recorder;
    page->mapView()->setScriptSink(&recorder);
    m_platform->Dms().SetConfig("car-1", 12, 0,
                                gpstrack::trackBlockOf(39, 116, {{900, 400}, {910, 410}}));
    m_platform->Dms().SetConfig("van-1", 12, 0,
                                gpstrack::trackBlockOf(31, 121, {{200, 500}, {210, 510}}));
    QSignalSpy drawn(m_client, &CClient::playbackPath);
    const size_t asked = m_platform->Dms().Log().Count(CYQOP_cuQueryDevSetting);
    m_platform->Dms().DelayAnswers(CYQOP_cuQueryDevSetting, CSimServer::kHoldForever, 1);
    tickChannel(longChannel());
    setSpan(kT0, kT0 + 600);
    QTest::mouseClick(form()->searchPathButton, Qt::LeftButton);
    ASSERT_TRUE(QtWaitUntil(
        [&] { return m_platform->Dms().Log().Count(CYQOP_cuQueryDevSetting) >= asked + 1; }));

    tickChannel(QStringLiteral("van-1-1"));  // one channel at a time: car-1's goes
    setSpan(kT0 + 1200, kT0 + 3000);
    QTest::mouseClick(form()->searchPathButton, Qt::LeftButton);
    ASSERT_TRUE(QtWaitUntil([&] { return drawn.count() == 1; }));
    const QStringList track = {
        R"(resetPath("0"))",
        R"(setCenterObj("-1"))",
        R"(setCenter("31.2","121.5"))",
        R"(pushPathPoint("0","31.2","121.5"))",
        R"(pushPathPoint("0","31.21","121.51"))",
    };
    EXPECT_TRUE(QtWaitUntil([&] { return trackCalls(recorder.calls) == track; }))
        << recorder.calls.join(' ').toStdString();

    // The first search's device answers now.
    m_platform->Dms().ReleaseAnswers(CYQOP_cuQueryDevSetting);
    ASSERT_TRUE(QtWaitUntil([] { return CServerCalls::runningCount() == 0; }));
    EXPECT_EQ(drawn.count(), 1);
    // The map's page may finish loading meanwhile and draw the shown track again.
    EXPECT_TRUE(QtWaitUntil([&] { return trackCalls(recorder.calls) == track; }))
        << recorder.calls.join(' ').toStdString();
    EXPECT_TRUE(recorder.calls.filter(QStringLiteral("39.9")).isEmpty())
        << recorder.calls.join(' ').toStdString();
    EXPECT_TRUE(m_boxes.isEmpty());
    EXPECT_EQ(askedSpans(m_platform->Dms(), asked, "car-1"), (std::vector<uint32_t>{600}));
    const std::vector<uint32_t> vanSpans = askedSpans(m_platform->Dms(), asked, "van-1");
    EXPECT_EQ(vanSpans, (std::vector<uint32_t>(vanSpans.size(), 1800)));
    EXPECT_EQ(vanSpans.size(), 2u) << "its points counted, then read";
    page->mapView()->setScriptSink(nullptr);
}

// A track search still reading when the operator leaves the map, by closing the map window or
// hiding the page, ends with it: its late answer opens no map and draws no track.
TEST_F(PlaybackMapE2eTest, LeavingTheMapEndsItsTrackSearch) {
    const struct Row {
        const char* name;
        bool hidePage;  // else the map button closes the map
    } rows[] = {{"map closed", false}, {"page hidden", true}};
    CPlayBackPanel* page = openPage();
    CMapView* map = page->mapView();
    maptest::ScriptRecorder recorder;
    map->setScriptSink(&recorder);
    m_platform->Dms().SetConfig("car-1", 12, 0,
                                gpstrack::trackBlockOf(39, 116, {{900, 400}, {910, 410}}));
    QSignalSpy drawn(m_client, &CClient::playbackPath);
    tickChannel(longChannel());
    setSpan(kT0, kT0 + 600);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (map->isHidden()) {
            QTest::mouseClick(bar()->mapButton(), Qt::LeftButton);
        }
        ASSERT_TRUE(map->isVisible());
        recorder.clear();
        const size_t asked = m_platform->Dms().Log().Count(CYQOP_cuQueryDevSetting);
        m_platform->Dms().DelayAnswers(CYQOP_cuQueryDevSetting, CSimServer::kHoldForever, 1);
        QTest::mouseClick(form()->searchPathButton, Qt::LeftButton);
        ASSERT_TRUE(QtWaitUntil(
            [&] { return m_platform->Dms().Log().Count(CYQOP_cuQueryDevSetting) >= asked + 1; }));
        if (row.hidePage) {
            page->hide();
        } else {
            QTest::mouseClick(bar()->mapButton(), Qt::LeftButton);
        }
        ASSERT_FALSE(map->isVisible());
        m_platform->Dms().ReleaseAnswers(CYQOP_cuQueryDevSetting);
        ASSERT_TRUE(QtWaitUntil([] { return CServerCalls::runningCount() == 0; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(drawn.count(), 0);
        EXPECT_FALSE(map->isVisible());
        EXPECT_TRUE(recorder.callsOf("pushPathPoint(").isEmpty())
            << recorder.calls.join(' ').toStdString();
        EXPECT_TRUE(m_boxes.isEmpty());
        EXPECT_EQ(m_platform->Dms().Log().Count(CYQOP_cuQueryDevSetting), asked + 1)
            << "the points are not asked for";
        if (row.hidePage) {
            page->show();
        }
    }
    // The next search draws again.
    QTest::mouseClick(form()->searchPathButton, Qt::LeftButton);
    ASSERT_TRUE(QtWaitUntil([&] { return drawn.count() == 1; }));
    EXPECT_TRUE(map->isVisible());
    map->setScriptSink(nullptr);
}

// Markers are the devices': a closed playback removes the marker of the channel's device.
TEST_F(PlaybackMapE2eTest, ClosingAPlaybackRemovesTheMarkerOfTheChannelsDevice) {
    CPlayBackPanel* page = openPage();
    CMapView* map = page->mapView();
    maptest::ScriptRecorder recorder;
    map->setScriptSink(&recorder);
    map->loadFailed(0);  // nothing waits: ready at once
    GpsPosition fix{};
    fix.latitude = 39.9;
    fix.longitude = 116.4;
    map->setGpsLocation(QStringLiteral("car-1"), &fix, true);
    ASSERT_EQ(recorder.callsOf("setMarker(").size(), 1);
    playRows(longChannel(), {0});
    ASSERT_TRUE(waitPlaying(0));
    EXPECT_TRUE(recorder.callsOf("reSetMarker(").isEmpty());
    clickWindow(0);
    QTest::mouseClick(bar()->stopButton(), Qt::LeftButton);
    ASSERT_TRUE(QtWaitUntil([&] { return recordAt(0)->playHandle == 0; }));
    ASSERT_TRUE(QtWaitUntil([&] { return !recorder.callsOf("reSetMarker(").isEmpty(); }));
    EXPECT_EQ(recorder.callsOf("reSetMarker("), QStringList{R"(reSetMarker("0"))"});
    map->setScriptSink(nullptr);
}

// The video box the playback map opened from a balloon goes with the map window, whether the
// page is hidden (taking the map along) or the operator closes the map with its button: the box
// is hidden and its videos stop.
TEST_F(PlaybackMapE2eTest, HidingThePageOrClosingTheMapClosesItsVideoBox) {
    const struct Row {
        const char* name;
        bool hidePage;  // else the map button closes the map
    } rows[] = {{"page hidden", true}, {"map closed", false}};
    CPlayBackPanel* page = openPage();
    CMapView* map = page->mapView();
    maptest::ScriptRecorder recorder;
    map->setScriptSink(&recorder);
    map->loadFailed(0);  // nothing waits: ready at once
    GpsPosition fix{};
    fix.latitude = 39.9;
    fix.longitude = 116.4;
    map->setGpsLocation(QStringLiteral("car-1"), &fix, true);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (map->isHidden()) {
            QTest::mouseClick(bar()->mapButton(), Qt::LeftButton);
        }
        ASSERT_TRUE(map->isVisible());
        map->Preview(0);  // the balloon's button
        ASSERT_TRUE(map->isVideoBoxOpen());
        auto* box = qobject_cast<CMapDisplayBox*>(map->videoBox());
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isVisible());
        const HWND first = HWND(box->wall()->GetWndHandle(0));
        const CPlayWndInfo* record = CPlayWndManager::instance()->findWndInfo(first);
        ASSERT_TRUE(record && record->playHandle != 0);
        if (row.hidePage) {
            page->hide();
        } else {
            QTest::mouseClick(bar()->mapButton(), Qt::LeftButton);
        }
        EXPECT_FALSE(map->isVisible());
        EXPECT_FALSE(box->isVisible());
        EXPECT_FALSE(map->isVideoBoxOpen());
        for (int i = 0; i < CMapDisplayBox::kWindows; ++i) {
            const CPlayWndInfo* r =
                CPlayWndManager::instance()->findWndInfo(HWND(box->wall()->GetWndHandle(i)));
            EXPECT_TRUE(!r || r->playHandle == 0) << i;
        }
        if (row.hidePage) {
            page->show();
            EXPECT_TRUE(map->isVisible()) << "the map comes back with the page";
            EXPECT_FALSE(box->isVisible()) << "the box was closed, not hidden";
        }
    }
    map->setScriptSink(nullptr);
}

}  // namespace
