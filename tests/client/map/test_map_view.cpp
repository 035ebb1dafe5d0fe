// The map view's rules with its page calls recorded (and no correction file, so positions are
// drawn as reported), against the real SDK and the simulated platform: centre-on by mode, presses
// while the map takes no input, following and the text strip, the balloon's HTML, and the
// floating video box with its colours and stream switch.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebView>
#include <QWindow>

#include <cmath>
#include <limits>
#include <string>

#include "client/controller/ClientCodes.h"
#include "client/controller/devices/DeviceNodes.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/foundation/Notice.h"
#include "client/foundation/Skin.h"
#include "client/map/MapOSDWidget.h"
#include "client/services/map/GPSRMCParse.h"
#include "client/wall/RenderFrame.h"
#include "client/wall/StreamSwitch.h"
#include "client/wall/VideoWnd.h"
#include "tests/client/map/MapViewFixture.h"
#include "tests/support/TextInk.h"
#include "tests/support/ToolTipProbe.h"

namespace {

using sendral::test::QtWaitUntil;

class MapViewTest : public MapViewFixture {
protected:
    QString last(const QString& prefix) const {
        const QStringList calls = m_recorder.callsOf(prefix);
        return calls.isEmpty() ? QString() : calls.last();
    }
    bool called(const QString& call) const { return m_recorder.calls.contains(call); }
    bool waitCall(const QString& call) {
        return QtWaitUntil([&] { return called(call); });
    }
    // Ready, with the centring that follows the page's load done, and nothing recorded yet.
    bool readyAndSettled() {
        const bool settled = waitReady() && QtWaitUntil([&] { return !m_view->centringPending(); });
        m_recorder.clear();
        return settled;
    }

    maptest::ScriptRecorder m_recorder;
};

// In video mode the page keeps the followed vehicle in the middle; in map mode the operator
// decides with the box, which shows only there.
TEST_F(MapViewTest, CentreOnFollowsTheModeAndTheBox) {
    CMapView* view = makeView(&m_recorder);
    view->show();
    EXPECT_FALSE(view->centreOnBox()->isVisible()) << "a new map takes no input";
    view->setAccept(true);
    EXPECT_EQ(last("setCenterOnEnable("), R"(setCenterOnEnable("0"))");
    EXPECT_TRUE(view->centreOnBox()->isVisible());
    QTest::mouseClick(view->centreOnBox(), Qt::LeftButton);
    EXPECT_EQ(last("setCenterOnEnable("), R"(setCenterOnEnable("1"))");
    QTest::mouseClick(view->centreOnBox(), Qt::LeftButton);
    EXPECT_EQ(last("setCenterOnEnable("), R"(setCenterOnEnable("0"))");
    view->setAccept(false);
    EXPECT_EQ(last("setCenterOnEnable("), R"(setCenterOnEnable("1"))");
    EXPECT_FALSE(view->centreOnBox()->isVisible());
    view->setBtnShow(false);
    view->setAccept(true);
    EXPECT_FALSE(view->centreOnBox()->isVisible()) << "the playback map has no box";
}

// The "Follow" box reads over any map under it, with the skin's light text applied as the
// program applies it: over the light degree grid and over a dark map alike.
TEST_F(MapViewTest, TheCentreOnLabelReadsOverLightAndDarkMaps) {
    const QString appSheet = qApp->styleSheet();
    qApp->setStyleSheet(skinStyleSheet());
    ASSERT_FALSE(qApp->styleSheet().isEmpty());
    CMapView* view = makeView();
    view->show();
    ASSERT_TRUE(waitReady());
    view->setAccept(true);
    QCheckBox* box = view->centreOnBox();
    ASSERT_TRUE(box->isVisible());
    // The text, right of the box's indicator.
    const QRect text = box->geometry().adjusted(24, 0, 0, 0);
    for (const char* background : {"#eef2f4", "#101418"}) {
        SCOPED_TRACE(background);
        evaluate(QStringLiteral("map.eachLayer(function (l) { if (l instanceof L.GridLayer) "
                                "map.removeLayer(l); }); document.getElementById('map')"
                                ".style.background = '%1';")
                     .arg(QLatin1String(background)));
        double contrast = 0;
        EXPECT_TRUE(QtWaitUntil([&] {
            contrast = sendral::test::inkContrast(view->grab().toImage(), text);
            return contrast >= 4.5;
        })) << contrast;
    }
    qApp->setStyleSheet(appSheet);
}

// The centring that follows the page's load finds no vehicle yet: the view stays where it is
// rather than moving to 0, 0, where the vehicles reported next would be off the map. Once the
// followed vehicle has reported, a centring moves the view to it.
TEST_F(MapViewTest, CentringBeforeAnyPositionLeavesTheView) {
    CMapView* view = makeView(&m_recorder);
    ASSERT_TRUE(waitReady());
    ASSERT_TRUE(QtWaitUntil([&] { return !view->centringPending(); }));
    EXPECT_TRUE(m_recorder.callsOf("setCenter(").isEmpty())
        << m_recorder.calls.join(' ').toStdString();
    EXPECT_TRUE(m_recorder.callsOf("getAddress(").isEmpty());

    ASSERT_TRUE(push("car-1", fixText(39.9, 116.4)));
    view->setAccept(false);
    ASSERT_TRUE(waitCall(R"(setCenter("39.9","116.4"))"))
        << m_recorder.calls.join(' ').toStdString();
}

// While the map takes no input a press is reported once and never reaches the page (which would
// start a drag); once it takes input the page has it.
TEST_F(MapViewTest, PressWhileNotAcceptingIsReportedOnceAndConsumed) {
    CMapView* view = makeView(&m_recorder);
    view->show();
    ASSERT_TRUE(waitReady());
    QSignalSpy pressed(view, &CMapView::mousePressed);
    QWidget* web = view->webView();
    const QPoint centre = web->rect().center();
    QTest::mousePress(web, Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_FALSE(evaluate("!!L.Draggable._dragging").toBool()) << "no drag began";
    QTest::mouseRelease(web, Qt::LeftButton, Qt::NoModifier, centre);
    view->setAccept(true);
    QTest::mousePress(web, Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_TRUE(evaluate("!!L.Draggable._dragging").toBool()) << "a drag began";
    QTest::mouseRelease(web, Qt::LeftButton, Qt::NoModifier, centre);
}

// Marker 0 is the centred marker from the start: choosing its device only follows it. Another
// device's marker is handed to the page to follow, and the centring asks for its address.
TEST_F(MapViewTest, SelectingMarkerZeroRightAfterStartOnlyFollowsIt) {
    CMapView* view = makeView(&m_recorder);
    ASSERT_TRUE(readyAndSettled());
    ASSERT_TRUE(push("car-1", fixText(39.9, 116.4, 0, 10)));
    ASSERT_TRUE(push("van-1", fixText(39.95, 116.45)));
    ASSERT_EQ(m_recorder.callsOf("setMarker(").size(), 2);
    m_recorder.clear();
    view->setCenter(QStringLiteral("car-1"));
    EXPECT_TRUE(m_recorder.callsOf("setCenterObj(").isEmpty())
        << m_recorder.calls.join(' ').toStdString();
    EXPECT_EQ(view->osdWidget()->name(), findDevice("car-1")->name);
    EXPECT_NEAR(view->osdWidget()->speed(), 18.52, 1e-4);
    // Its next position fills the strip: it is the followed marker now.
    ASSERT_TRUE(push("car-1", fixText(39.91, 116.41, 0, 20)));
    EXPECT_NEAR(view->osdWidget()->latitude(), 39.91, 1e-6);
    EXPECT_NEAR(view->osdWidget()->speed(), 37.04, 1e-4);

    view->setCenter(QStringLiteral("van-1"));
    EXPECT_EQ(m_recorder.callsOf("setCenterObj("), QStringList{R"(setCenterObj("1"))"});
    ASSERT_TRUE(waitCall(R"(setCenter("39.95","116.45"))"))
        << m_recorder.calls.join(' ').toStdString();
    EXPECT_TRUE(m_recorder.callsOf("getAddress(\"1\"").size() == 1)
        << m_recorder.calls.join(' ').toStdString();
    EXPECT_EQ(CPlayWndManager::instance()->centredDevice, QStringLiteral("van-1"));
    // The same device again changes nothing.
    m_recorder.clear();
    view->setCenter(QStringLiteral("van-1"));
    EXPECT_TRUE(m_recorder.calls.isEmpty());
    // The map's follow state goes with the live map.
    m_view.reset();
    EXPECT_TRUE(CPlayWndManager::instance()->centredDevice.isEmpty());
}

// The strip shows no address lines until a vehicle with a position is chosen (an address the
// page gives before that shows nothing either). Choosing the vehicle of marker 0, which the view
// centres on from the start, asks the page for its address at once: the centring that the page's
// load started may have ended before the vehicle's first position came, and no other follows.
TEST_F(MapViewTest, TheStripIsEmptyUntilAChoiceAndChoosingMarkerZeroAsksItsAddress) {
    CMapView* view = makeView(&m_recorder);
    ASSERT_TRUE(readyAndSettled());
    CMapOSDWidget* osd = view->osdWidget();
    EXPECT_TRUE(osd->detailText().isEmpty()) << osd->detailText().toStdString();
    ASSERT_TRUE(push("car-1", fixText(39.9, 116.4, 0, 10)));
    view->setAddress(-1, QStringLiteral("Harbour Road"));
    EXPECT_TRUE(osd->detailText().isEmpty()) << osd->detailText().toStdString();
    EXPECT_TRUE(m_recorder.callsOf("getAddress(").isEmpty());

    view->setCenter(QStringLiteral("car-1"));
    const GpsPosition fix = storedFix("car-1");
    EXPECT_EQ(m_recorder.callsOf("getAddress("),
              QStringList{QString::fromStdString(
                  mappagescript::getAddress(0, fix.latitude, fix.longitude))});
    view->setAddress(0, QStringLiteral("Main Street"));
    EXPECT_EQ(osd->detailText(), QStringLiteral("Main Street(116.4 39.9)\n18.52km/h"));

    // The address was the old position's: a move leaves it out and asks the page for the new
    // position's, which then shows beside it.
    m_recorder.clear();
    ASSERT_TRUE(push("car-1", fixText(39.91, 116.41, 0, 10)));
    EXPECT_EQ(osd->detailText(), QStringLiteral("(116.41 39.91)\n18.52km/h"));
    const GpsPosition moved = storedFix("car-1");
    EXPECT_EQ(m_recorder.callsOf("getAddress("),
              QStringList{QString::fromStdString(
                  mappagescript::getAddress(0, moved.latitude, moved.longitude))});
    view->setAddress(0, QStringLiteral("Harbour Road"));
    EXPECT_EQ(osd->detailText(), QStringLiteral("Harbour Road(116.41 39.91)\n18.52km/h"));
}

// Choosing a device without a position in between does not lose the followed one: choosing it
// again brings its name and position back into the strip, and its next position follows there.
TEST_F(MapViewTest, ChoosingTheFollowedDeviceAgainAfterOneWithoutAFixShowsItAgain) {
    CMapView* view = makeView(&m_recorder);
    ASSERT_TRUE(readyAndSettled());
    ASSERT_TRUE(push("car-1", fixText(39.9, 116.4)));
    ASSERT_TRUE(push("van-1", fixText(39.95, 116.45, 0, 10)));
    view->setCenter(QStringLiteral("van-1"));
    ASSERT_EQ(view->osdWidget()->name(), findDevice("van-1")->name);
    view->setCenter(QStringLiteral("ipc-1"));
    ASSERT_EQ(view->osdWidget()->message(), ui("There's nothing gps info"));
    m_recorder.clear();
    view->setCenter(QStringLiteral("van-1"));
    EXPECT_EQ(view->osdWidget()->name(), findDevice("van-1")->name);
    EXPECT_TRUE(view->osdWidget()->message().isEmpty());
    EXPECT_NEAR(view->osdWidget()->latitude(), 39.95, 1e-6);
    EXPECT_TRUE(m_recorder.callsOf("setCenterObj(").isEmpty()) << "the page follows it already";
    ASSERT_TRUE(push("van-1", fixText(39.96, 116.46, 0, 20)));
    EXPECT_NEAR(view->osdWidget()->latitude(), 39.96, 1e-6);
    EXPECT_NEAR(view->osdWidget()->speed(), 37.04, 1e-4);
}

// Every course gives one of the eight heading icons, however large: courses far beyond one
// turn are brought into it first, and one that is not a number shows north. (The upload text
// carries no sign and no infinity; the playback positions and other callers may.)
TEST_F(MapViewTest, AnyCourseGivesOneOfTheEightHeadings) {
    CMapView* view = makeView(&m_recorder);
    ASSERT_TRUE(readyAndSettled());
    const float inf = std::numeric_limits<float>::infinity();
    const struct Row {
        float course;
        const char* icon;
    } rows[] = {
        {137438953472.0f, "w.png"},  // 2^37: 272 degrees past whole turns
        {-137438953472.0f, "e.png"},
        {-90, "w.png"},
        {337.4f, "nw.png"},
        {337.5f, "n.png"},
        {719, "n.png"},
        {std::nanf(""), "n.png"},
        {inf, "n.png"},
        {-inf, "n.png"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.course);
        GpsPosition position{};
        position.latitude = 39.9;
        position.longitude = 116.4;
        position.course = r.course;
        view->setGpsLocation(QString::fromLatin1(kBus), &position);
        EXPECT_EQ(last("setMarkerIcon("),
                  QStringLiteral("setMarkerIcon(\"0\",\"%1\")").arg(r.icon));
    }
}

// A page that reports a failed load leaves no replay behind: a later success finds nothing
// waiting and the view is ready at once.
TEST_F(MapViewTest, FailedLoadLeavesNoReplayBehind) {
    CMapView* view = makeView(&m_recorder);
    view->webView()->stop();  // the page's own report stays out
    ASSERT_TRUE(push("car-1", fixText(39.9, 116.4)));
    ASSERT_FALSE(view->isReady());
    QSignalSpy finished(view, &CMapView::loadFinished);
    view->loadFailed(1);
    view->loadFailed(0);
    EXPECT_TRUE(view->isReady());
    ASSERT_EQ(finished.count(), 2);
    EXPECT_EQ(finished.at(0).at(0).toBool(), false);
    EXPECT_EQ(finished.at(1).at(0).toBool(), true);
    EXPECT_TRUE(m_recorder.callsOf("setMarker(").isEmpty());
    // The next position is drawn as it comes.
    ASSERT_TRUE(push("car-1", fixText(39.91, 116.41)));
    EXPECT_EQ(m_recorder.callsOf("setMarker(").size(), 1);
}

// A new document while track points still wait to be sent gets the whole track once, in order.
TEST_F(MapViewTest, ANewDocumentWhileTheTrackIsSentGetsTheWholeTrackOnce) {
    CMapView* view = makeView(&m_recorder);
    ASSERT_TRUE(readyAndSettled());
    constexpr int kPoints = 10;
    for (int i = 0; i < kPoints; ++i) {
        view->setGpsPath(QString(), 39.5 + i, 116.25);
    }
    ASSERT_EQ(view->trackPointsPending(), kPoints);
    view->loadFailed(0);  // the page's report of a reloaded document
    ASSERT_TRUE(QtWaitUntil([&] { return view->trackPointsPending() == 0; }));
    const QStringList sent = m_recorder.callsOf("pushPathPoint(");
    ASSERT_EQ(sent.size(), kPoints) << sent.join(' ').toStdString();
    EXPECT_EQ(sent.first(), "pushPathPoint(\"0\",\"39.5\",\"116.25\")");
    EXPECT_EQ(sent.last(), "pushPathPoint(\"0\",\"48.5\",\"116.25\")");
}

// A vehicle that reports the same point again (parked) is not moved on the page; one that
// moved is, and a new heading alone changes only its icon.
TEST_F(MapViewTest, OnlyAVehicleThatMovedIsMovedOnThePage) {
    CMapView* view = makeView(&m_recorder);
    ASSERT_TRUE(readyAndSettled());
    const auto report = [view](double latitude, float course) {
        GpsPosition position{};
        position.latitude = latitude;
        position.longitude = 116.4;
        position.course = course;
        view->setGpsLocation(QStringLiteral("bus"), &position);
    };
    report(39.9, 0);
    report(39.9, 0);
    report(39.9, 90);
    EXPECT_EQ(m_recorder.callsOf("setMarker(").size(), 1);
    EXPECT_EQ(last("setMarkerIcon("), QStringLiteral("setMarkerIcon(\"0\",\"e.png\")"));
    EXPECT_TRUE(m_recorder.callsOf("moveMarker(").isEmpty())
        << m_recorder.callsOf("moveMarker(").join(' ').toStdString();
    report(39.91, 90);
    report(39.91, 90);
    EXPECT_EQ(m_recorder.callsOf("moveMarker(").size(), 1);
}

// The track goes to the page in slices of the event loop timed by the view's clock, not in a
// fixed count: a turn sends chunks until the slice's time has passed, and at least one.
TEST_F(MapViewTest, TheTrackGoesInSlicesOfTime) {
    struct Row {
        int msPerReading;  // how far the clock moves between two readings
        int pointsPerTurn;
    };
    constexpr int kChunk = CMapView::kTrackChunk;
    static_assert(CMapView::kTrackSliceMs == 5, "the rows read a 5-ms slice");
    const Row rows[] = {
        {0, 10 * kChunk},  // a clock that stands still: the whole track in one turn
        {2, 3 * kChunk},   // 2, 4 and 6 ms after the turn began
        {5, kChunk},       // the slice is over after the first chunk
        {50, kChunk},      // a chunk is sent whatever the clock says
    };
    auto now = std::chrono::steady_clock::time_point();
    for (const Row& row : rows) {
        CMapView* view = makeView(&m_recorder);
        ASSERT_TRUE(readyAndSettled());
        view->setTrackClock([&now, row] {
            const auto reading = now;
            now += std::chrono::milliseconds(row.msPerReading);
            return reading;
        });
        for (int i = 0; i < 10 * kChunk; ++i) {
            view->setGpsPath(QString(), 39.5 + i * 1e-4, 116.25);
        }
        // One turn of the event loop for the view.
        QCoreApplication::sendPostedEvents(view, QEvent::MetaCall);
        EXPECT_EQ(10 * kChunk - view->trackPointsPending(), row.pointsPerTurn)
            << row.msPerReading << " ms a reading";
        ASSERT_TRUE(QtWaitUntil([&] { return view->trackPointsPending() == 0; }));
    }
}

// A device whose upload is switched off while the page still loads is not drawn by the replay
// from its stored position; its next position draws it.
TEST_F(MapViewTest, DeviceClearedWhileThePageLoadsIsNotReplayed) {
    CMapView* view = makeView(&m_recorder);
    view->webView()->stop();  // the page's own report stays out
    ASSERT_TRUE(push("car-1", fixText(39.9, 116.4)));
    ASSERT_TRUE(push("van-1", fixText(39.95, 116.45)));
    view->cleanGpsLocation(QStringLiteral("car-1"));
    view->loadFailed(0);
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(m_recorder.callsOf("setMarker(").size(), 1)
        << m_recorder.callsOf("setMarker(").join(' ').toStdString();
    EXPECT_EQ(view->GetObjInfor(1), ui("No GpsInfo!")) << "only van-1 has a marker";
    ASSERT_TRUE(push("car-1", fixText(39.91, 116.41)));
    EXPECT_EQ(m_recorder.callsOf("setMarker(").size(), 2);
}

// The first replay tick draws the markers a second before the view counts as ready: an upload
// switched off in that second hides the device's marker all the same, since no position comes
// to hide it later (here it is switched off as soon as the tick has drawn both markers).
TEST_F(MapViewTest, DeviceClearedBeforeTheViewIsReadyButAfterItsMarkerIsDrawnIsHidden) {
    CMapView* view = makeView(&m_recorder);
    view->webView()->stop();  // the page's own report stays out
    ASSERT_TRUE(push("car-1", fixText(39.9, 116.4)));
    ASSERT_TRUE(push("van-1", fixText(39.95, 116.45)));
    bool clearedBeforeReady = false;
    const auto unwatch = qScopeGuard([&] { m_recorder.onCall = nullptr; });
    m_recorder.onCall = [&](const QString& call) {
        if (call.startsWith(QLatin1String(R"(setMarkerIcon("1")")) && !clearedBeforeReady) {
            clearedBeforeReady = !view->isReady();
            view->cleanGpsLocation(QStringLiteral("car-1"));
        }
    };
    view->loadFailed(0);
    ASSERT_TRUE(waitReady());
    ASSERT_TRUE(clearedBeforeReady);
    EXPECT_EQ(m_recorder.callsOf("reSetMarker("), QStringList{R"(reSetMarker("0"))"})
        << m_recorder.calls.join(' ').toStdString();
    // Its next position shows it again.
    ASSERT_TRUE(push("car-1", fixText(39.91, 116.41)));
    EXPECT_EQ(m_recorder.callsOf("showMarker("), QStringList{R"(showMarker("0"))"});
}

// A device without a fix says so in the strip; a void fix puts no marker at 0, 0.
TEST_F(MapViewTest, DeviceWithoutAFixShowsTheMessageAndGetsNoMarker) {
    CMapView* view = makeView(&m_recorder);
    ASSERT_TRUE(readyAndSettled());
    ASSERT_TRUE(push("ipc-1", "GPS:$GPRMC,081836,V,3751.65,S,14507.36,W,0,0,130924;"));
    EXPECT_TRUE(m_recorder.calls.isEmpty()) << m_recorder.calls.join(' ').toStdString();
    view->setCenter(QStringLiteral("ipc-1"));
    EXPECT_EQ(view->osdWidget()->message(), ui("There's nothing gps info"));
    EXPECT_EQ(view->osdWidget()->detailText(), ui("There's nothing gps info"));
}

// A device that loses its fix keeps its marker where it was last drawn: following it centres
// the page there, and the strip and the balloon give that position, not 0, 0.
TEST_F(MapViewTest, DeviceThatLosesItsFixIsShownWhereItWasLastDrawn) {
    CMapView* view = makeView(&m_recorder);
    ASSERT_TRUE(readyAndSettled());
    ASSERT_TRUE(push("car-1", fixText(39.9, 116.4)));
    ASSERT_TRUE(push("van-1", fixText(39.95, 116.45, 0, 10)));
    ASSERT_TRUE(push("van-1", "GPS:$GPRMC,081836,V,,,,,,,130924;"));
    ASSERT_EQ(storedFix("van-1").latitude, 0) << "the controller keeps a lost fix as zeros";
    m_recorder.clear();
    view->setCenter(QStringLiteral("van-1"));
    EXPECT_EQ(m_recorder.callsOf("setCenterObj("), QStringList{R"(setCenterObj("1"))"});
    ASSERT_TRUE(waitCall(R"(setCenter("39.95","116.45"))"))
        << m_recorder.calls.join(' ').toStdString();
    EXPECT_EQ(m_recorder.callsOf("setCenter(").size(), 1)
        << m_recorder.calls.join(' ').toStdString();
    EXPECT_TRUE(view->osdWidget()->message().isEmpty());
    EXPECT_NEAR(view->osdWidget()->latitude(), 39.95, 1e-9);
    EXPECT_NEAR(view->osdWidget()->longitude(), 116.45, 1e-9);
    EXPECT_NEAR(view->osdWidget()->speed(), 18.52, 1e-4);
    const QString balloon = view->GetObjInfor(1);
    EXPECT_TRUE(balloon.contains("E116.45, N39.95")) << balloon.toStdString();
    EXPECT_TRUE(balloon.contains("<div>18.52km/h</div>")) << balloon.toStdString();
}

// The balloon names the hemispheres with positive numbers, and every name from the platform
// arrives as text: in the real page no element comes out of it.
TEST_F(MapViewTest, BalloonEscapesPlatformNamesAndNamesTheHemispheres) {
    CMapView* view = makeView();
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(view->GetObjInfor(0), ui("No GpsInfo!"));
    ASSERT_TRUE(
        push("car-1", "GPS:$GPRMC,081836,A,3751.65,S,14507.36,W,010.0,360.0,130924,011.3,E;"));
    const struct Row {
        const char* name;
        const char* shown;
    } rows[] = {
        {"<b>x</b>", "&lt;b&gt;x&lt;/b&gt;"},
        {"<b>&", "&lt;b&gt;&amp;"},
        {"\"><img src=x onerror=qt.Preview(0)>",
         "&quot;&gt;&lt;img src=x onerror=qt.Preview(0)&gt;"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        findDevice("car-1")->name = QString::fromUtf8(r.name);
        const QString html = view->GetObjInfor(0);
        EXPECT_TRUE(html.contains(QStringLiteral("<div>%1</div>").arg(r.shown)))
            << html.toStdString();
        EXPECT_TRUE(html.contains("W145.123, S37.8608")) << html.toStdString();
        EXPECT_TRUE(html.contains("<div>18.52km/h</div>")) << html.toStdString();
        EXPECT_TRUE(html.contains(ui("preview")));
        evaluate("openBalloon(0)");
        EXPECT_EQ(evaluate("balloon.getElementsByTagName('b').length + "
                           "balloon.getElementsByTagName('img').length")
                      .toInt(),
                  0);
        EXPECT_EQ(evaluate("balloon.getElementsByTagName('button').length").toInt(), 1);
        EXPECT_TRUE(evaluate("balloon.textContent").toString().contains(QString::fromUtf8(r.name)));
        evaluate("closeBalloon()");
    }
    EXPECT_EQ(view->GetObjInfor(5), ui("No GpsInfo!"));
}

// A view closed while its page still loads hears no more of the page: the web view's last load
// report comes while the frame's children go, when the frame is no longer a map view (the
// sanitized build stops at a call into it).
TEST_F(MapViewTest, ViewClosedWhileItsPageLoadsHearsNoMoreOfIt) {
    for (const MapKind kind : {MapKind::Live, MapKind::Playback}) {
        SCOPED_TRACE(kind == MapKind::Live ? "live" : "playback");
        CMapView* view = makeView(nullptr, kind);
        view->show();
        ASSERT_FALSE(view->isReady());
        int reports = 0;
        QObject::connect(view->webView(), &QWebView::loadFinished, [&reports] { ++reports; });
        m_view.reset();
        EXPECT_EQ(reports, 1) << "the page reported while the view went";
    }
}

// A boundary the operator draws on the page is reported through the bridge and says nothing on
// the console.
TEST_F(MapViewTest, ABoundaryDrawnOnThePageSaysNothingOnTheConsole) {
    CMapView* view = makeView(&m_recorder);
    view->show();
    ASSERT_TRUE(readyAndSettled());
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { messages << text; });
    const QVariant called =
        evaluate(QStringLiteral("qt.boundCreated(31.25, 121.5, 31.5, 121.75); 'called';"));
    qInstallMessageHandler(previous);
    EXPECT_EQ(called.toString(), QStringLiteral("called"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// The page reaches only the calls it makes: the widget's slots, signals and properties are not
// there, and a deletion asked from script leaves the view and its calls in place.
TEST_F(MapViewTest, ThePageReachesOnlyItsOwnCalls) {
    CMapView* view = makeView(&m_recorder);
    view->show();
    ASSERT_TRUE(readyAndSettled());
    const auto typeOf = [this](const char* name) {
        return evaluate(QStringLiteral("typeof qt.%1").arg(QLatin1String(name))).toString();
    };
    for (const char* name :
         {"loadFailed", "setAddress", "boundary", "path", "GetObjInfor", "Preview", "boundCreated",
          "onShowFence", "setShowPathEnable", "getAddress"}) {
        EXPECT_EQ(typeOf(name), QStringLiteral("function")) << name;
    }
    for (const char* name : {"close", "hide", "setStyleSheet", "setAccept", "setCenter",
                             "removeBoundary", "getBoundaryResponse", "mousePressed", "visible"}) {
        EXPECT_EQ(typeOf(name), QStringLiteral("undefined")) << name;
    }
    QPointer<CMapView> alive(view);
    evaluate(QStringLiteral("qt.deleteLater(); 'asked'"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(alive);
    EXPECT_EQ(typeOf("GetObjInfor"), QStringLiteral("function"));
}

// ---- The floating video box ----

class MapVideoBoxTest : public MapViewTest {
protected:
    CVideoWnd* boxWall() const { return CMapDisplayBox::shared()->wall(); }
    HWND boxWindow(int i) const { return HWND(boxWall()->GetWndHandle(i)); }
    CPlayWndInfo* boxRecord(int i) const {
        return CPlayWndManager::instance()->liveWindows().value(boxWindow(i));
    }
    // The window shows a picture now (the box, and with it its windows, outlives every case).
    bool boxShowsVideo(int i) const {
        CVideoWidget* widget = boxWall()->GetWidget(boxWindow(i));
        return widget && !widget->renderFrame()->currentPicture().isNull();
    }
    // From now on, the windows whose stops the controller reports.
    void recordStops() {
        QObject::connect(m_client, &CClient::videoClosed, m_client,
                         [this](const QString&, HWND window) { m_stopped.insert(window); });
    }
    // The stop of the window's video is done: no picture of it is under way any more.
    bool waitStopped(int i) {
        return QtWaitUntil([&] { return m_stopped.contains(boxWindow(i)); });
    }
    // The bus reports a position and its balloon's button is pressed in the page.
    void previewBus(CMapView* view) {
        ASSERT_TRUE(waitReady());
        ASSERT_TRUE(push(kBus, fixText(39.9, 116.4)));
        evaluate(QStringLiteral("openBalloon(0); onPreview();"));
        ASSERT_TRUE(view->isVideoBoxOpen());
    }

    QSet<HWND> m_stopped;
};

// Preview opens the bus's four cameras on the sub stream when accessory streams are chosen, each
// with pictures; the box sits on the map's top-right corner; closing it stops all four.
TEST_F(MapVideoBoxTest, PreviewOpensFourCamerasAndClosingStopsThem) {
    m_client->localSettings()->useAccessory = true;
    CMapView* view = makeView();
    view->show();
    previewBus(view);
    CMapDisplayBox* box = CMapDisplayBox::shared();
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->titleBar()->title(), findDevice(kBus)->name);
    EXPECT_TRUE(sendral::test::drawsItsTitle(box->titleBar()));
    EXPECT_EQ(box->frameGeometry().topRight(), view->mapToGlobal(QPoint(view->width() - 1, 0)));
    ASSERT_NE(box->windowHandle(), nullptr);
    EXPECT_EQ(box->windowHandle()->transientParent(), view->windowHandle())
        << "the box stays above the map's window";
    for (int i = 0; i < CMapDisplayBox::kWindows; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(boxRecord(i), nullptr);
        EXPECT_EQ(boxRecord(i)->channelId, findDevice(kBus)->videoChannels.value(i)->id);
        EXPECT_EQ(boxRecord(i)->stream, 2);
        EXPECT_TRUE(QtWaitUntil([&] { return boxShowsVideo(i); }));
    }
    const int teardowns = rtspCount("TEARDOWN");
    recordStops();
    QTest::mouseClick(box->titleBar()->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(view->isVideoBoxOpen());
    EXPECT_TRUE(QtWaitUntil([&] { return rtspCount("TEARDOWN") == teardowns + 4; }))
        << rtspCount("TEARDOWN") - teardowns;
    for (int i = 0; i < CMapDisplayBox::kWindows; ++i) {
        EXPECT_EQ(boxRecord(i) ? boxRecord(i)->playHandle : 0, 0);
        ASSERT_TRUE(waitStopped(i)) << i;
        EXPECT_FALSE(boxShowsVideo(i)) << i << ": the bus's last picture stays in the box";
    }
}

// The centre-on box moves left of the open video box, which covers the map's top-right corner,
// and back once the box is closed.
TEST_F(MapVideoBoxTest, TheCentreOnBoxStaysClearOfTheOpenVideoBox) {
    CMapView* view = makeView();
    view->resize(900, 600);
    view->show();
    view->setAccept(true);
    QCheckBox* centreOn = view->centreOnBox();
    ASSERT_TRUE(centreOn->isVisible());
    const QPoint before = centreOn->pos();
    previewBus(view);
    CMapDisplayBox* box = CMapDisplayBox::shared();
    ASSERT_TRUE(box->isVisible());
    const QRect onScreen(centreOn->mapToGlobal(QPoint(0, 0)), centreOn->size());
    EXPECT_FALSE(onScreen.intersects(box->frameGeometry()))
        << onScreen.x() << "+" << onScreen.width() << " against " << box->frameGeometry().x();
    EXPECT_TRUE(view->rect().contains(centreOn->geometry()));
    QTest::mouseClick(box->titleBar()->closeButton(), Qt::LeftButton);
    EXPECT_EQ(centreOn->pos(), before);
}

// The map's window moves, or grows wider: the box goes along, still on the map's top-right
// corner (moving a window moves none of its widgets: the box, a window of its own, stayed where
// it was, off the page).
TEST_F(MapVideoBoxTest, TheBoxGoesAlongWithTheMapsWindow) {
    CMapView* view = makeView();
    struct Framed {  // the view inside a main window, as on the map page
        explicit Framed(CMapView* v) : view(v) {
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(30, 20, 10, 10);
            layout->addWidget(v);
        }
        ~Framed() { view->setParent(nullptr); }  // the fixture deletes the view
        QWidget window;
        CMapView* view;
    } framed(view);
    framed.window.resize(800, 600);
    framed.window.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&framed.window));
    previewBus(view);
    CMapDisplayBox* box = CMapDisplayBox::shared();
    ASSERT_TRUE(box->isVisible());
    const auto onTheCorner = [&] {
        return box->frameGeometry().topRight() == view->mapToGlobal(QPoint(view->width() - 1, 0));
    };
    EXPECT_TRUE(onTheCorner());
    framed.window.move(framed.window.pos() + QPoint(80, 40));
    EXPECT_TRUE(QtWaitUntil(onTheCorner)) << "the window moved";
    framed.window.resize(900, 600);
    EXPECT_TRUE(QtWaitUntil(onTheCorner)) << "the window grew wider";
}

// The view whose balloon opened the box takes the box's videos with it, on either page: the box
// is hidden and its four cameras stop.
class MapVideoBoxOnEitherPageTest : public MapVideoBoxTest,
                                    public ::testing::WithParamInterface<MapViewFixture::MapKind> {
};

TEST_P(MapVideoBoxOnEitherPageTest, ClosingTheViewThatOpenedTheBoxStopsItsVideos) {
    CMapView* view = makeView(nullptr, GetParam());
    view->show();
    ASSERT_TRUE(waitReady());
    ASSERT_TRUE(push(kBus, fixText(39.9, 116.4)));
    if (GetParam() == MapKind::Playback) {
        // The playback map hears no live positions: the bus is placed as a played one is.
        GpsPosition fix = storedFix(kBus);
        view->setGpsLocation(QString::fromLatin1(kBus), &fix);
    }
    const int plays = rtspCount("PLAY");
    evaluate(QStringLiteral("openBalloon(0); onPreview();"));
    ASSERT_TRUE(view->isVideoBoxOpen());
    ASSERT_TRUE(QtWaitUntil([&] { return rtspCount("PLAY") == plays + 4; }));
    for (int i = 0; i < CMapDisplayBox::kWindows; ++i) {
        ASSERT_TRUE(QtWaitUntil([&] { return boxShowsVideo(i); })) << i;
    }
    const int teardowns = rtspCount("TEARDOWN");
    m_view.reset();
    EXPECT_FALSE(CMapDisplayBox::shared()->isVisible());
    EXPECT_TRUE(QtWaitUntil([&] { return rtspCount("TEARDOWN") == teardowns + 4; }))
        << rtspCount("TEARDOWN") - teardowns;
    for (int i = 0; i < CMapDisplayBox::kWindows; ++i) {
        EXPECT_EQ(boxRecord(i) ? boxRecord(i)->playHandle : 0, 0) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, MapVideoBoxOnEitherPageTest,
                         ::testing::Values(MapViewFixture::MapKind::Live,
                                           MapViewFixture::MapKind::Playback),
                         [](const auto& info) {
                             return std::string(
                                 info.param == MapViewFixture::MapKind::Live ? "Live" : "Playback");
                         });

// The box is carried by the view whose balloon opened it last: the live map that opened it
// before neither stops nor hides the playback map's videos when it goes.
TEST_F(MapVideoBoxTest, ClosingAViewWhoseBoxAnotherViewTookLeavesItsVideos) {
    const int plays = rtspCount("PLAY");
    const int teardowns = rtspCount("TEARDOWN");
    CMapView* live = makeView();
    live->show();
    previewBus(live);
    ASSERT_TRUE(QtWaitUntil([&] { return rtspCount("PLAY") == plays + 4; }));
    std::unique_ptr<CMapView> first = std::move(m_view);
    CMapView* playback = makeView(nullptr, MapKind::Playback);
    playback->show();
    ASSERT_TRUE(waitReady());
    GpsPosition fix = storedFix(kBus);
    playback->setGpsLocation(QString::fromLatin1(kBus), &fix);
    evaluate(QStringLiteral("openBalloon(0); onPreview();"));
    ASSERT_TRUE(playback->isVideoBoxOpen());
    EXPECT_FALSE(live->isVideoBoxOpen()) << "the playback map carries the box now";
    // Opening a window that plays ends its session first: the four cameras the live map opened
    // are ended at the media server and played again.
    ASSERT_TRUE(QtWaitUntil([&] {
        return rtspCount("PLAY") == plays + 8 && rtspCount("TEARDOWN") == teardowns + 4;
    })) << rtspCount("PLAY") - plays
        << " PLAYs, " << rtspCount("TEARDOWN") - teardowns << " TEARDOWNs";
    QList<int> handles;
    for (int i = 0; i < CMapDisplayBox::kWindows; ++i) {
        ASSERT_TRUE(QtWaitUntil([&] { return boxShowsVideo(i); })) << i;
        handles.append(boxRecord(i)->playHandle);
    }
    first.reset();
    EXPECT_TRUE(CMapDisplayBox::shared()->isVisible());
    for (int i = 0; i < CMapDisplayBox::kWindows; ++i) {
        EXPECT_EQ(boxRecord(i) ? boxRecord(i)->playHandle : 0, handles.value(i)) << i;
    }
    // The playback map closes its own box: its four sessions end, and only they.
    m_view.reset();
    EXPECT_FALSE(CMapDisplayBox::shared()->isVisible());
    EXPECT_TRUE(QtWaitUntil([&] { return rtspCount("TEARDOWN") == teardowns + 8; }))
        << rtspCount("TEARDOWN") - teardowns;
}

// A two-camera device fills windows 0 and 1 and leaves the others empty.
TEST_F(MapVideoBoxTest, TwoCameraDeviceFillsTwoWindows) {
    CMapDisplayBox* box = CMapDisplayBox::shared();
    box->show();
    box->showDevice(QStringLiteral("car-1"));
    ASSERT_TRUE(QtWaitUntil([&] { return boxShowsVideo(0) && boxShowsVideo(1); }));
    EXPECT_EQ(boxRecord(0)->stream, 1) << "main stream without accessory streams";
    for (int i = 2; i < CMapDisplayBox::kWindows; ++i) {
        EXPECT_TRUE(!boxRecord(i) || boxRecord(i)->playHandle == 0);
    }
}

// Preview of another vehicle while the box is still open: the box shows that vehicle only. The
// windows it has no camera for stop the cameras of the vehicle shown before.
TEST_F(MapVideoBoxTest, AnotherVehicleInTheOpenBoxLeavesNoneOfTheFirstOnesVideos) {
    CMapDisplayBox* box = CMapDisplayBox::shared();
    box->show();
    const int plays = rtspCount("PLAY");
    box->showDevice(QString::fromLatin1(kBus));
    ASSERT_TRUE(QtWaitUntil([&] { return rtspCount("PLAY") == plays + 4; }));
    for (int i = 0; i < CMapDisplayBox::kWindows; ++i) {
        ASSERT_TRUE(QtWaitUntil([&] { return boxShowsVideo(i); })) << i;
    }
    const int teardowns = rtspCount("TEARDOWN");
    recordStops();
    box->showDevice(QStringLiteral("car-1"));
    EXPECT_EQ(box->titleBar()->title(), findDevice("car-1")->name);
    ASSERT_TRUE(QtWaitUntil([&] { return boxShowsVideo(0) && boxShowsVideo(1); }));
    for (int i = 0; i < CMapDisplayBox::kWindows; ++i) {
        SCOPED_TRACE(i);
        if (i < 2) {
            EXPECT_EQ(boxRecord(i)->channelId, findDevice("car-1")->videoChannels.value(i)->id);
        } else {
            EXPECT_TRUE(!boxRecord(i) || boxRecord(i)->playHandle == 0)
                << "still plays " << boxRecord(i)->channelId.toStdString();
            ASSERT_TRUE(waitStopped(i));
            EXPECT_FALSE(boxShowsVideo(i)) << "the bus's last picture stays under the car's title";
        }
    }
    EXPECT_TRUE(QtWaitUntil([&] { return rtspCount("TEARDOWN") == teardowns + 4; }))
        << rtspCount("TEARDOWN") - teardowns;
}

// The colour sliders act on the box's active window only while the box shows.
TEST_F(MapVideoBoxTest, ColourChangesWhileTheBoxIsHiddenReachNoWindow) {
    CMapDisplayBox* box = CMapDisplayBox::shared();
    box->show();
    box->showDevice(QString::fromLatin1(kBus));
    ASSERT_TRUE(QtWaitUntil([&] { return boxRecord(0) && boxRecord(0)->playHandle != 0; }));
    boxWall()->SetActiveWnd(boxWindow(0), true);
    CChannel* channel = findDevice(kBus)->videoChannels.value(0);
    emit boxWall()->colorChanged(10, 20, 30, 40);
    EXPECT_EQ(channel->videoParams().brightness, 10);
    box->hide();
    emit boxWall()->colorChanged(50, 60, 70, 80);
    emit boxWall()->colorDefault(50, 60, 70, 80);
    EXPECT_EQ(channel->videoParams().brightness, 10);
    EXPECT_EQ(boxRecord(0)->brightness, 64);
}

// An open's refusal shows its message in a loop of its own, in which the box may be deleted (the
// embeddable library ends an interface so). Here the open limit while a main stream plays
// refuses, at the first window the box opens: nothing of the deleted box is used afterwards, no
// further window is opened and no further refusal shown.
TEST_F(MapVideoBoxTest, BoxDeletedWhileItsOpenIsRefusedIsLeftAlone) {
    const struct Row {
        const char* name;
        const char* device;
    } rows[] = {{"the bus again", kBus}, {"another vehicle", "car-1"}};
    CPlayWndManager* registry = CPlayWndManager::instance();
    constexpr int kLimit = 32;  // sessions while any of them shows a main stream
    constexpr int kMainHandle = 990001;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CMapDisplayBox* box = CMapDisplayBox::shared();
        box->show();
        box->showDevice(QString::fromLatin1(kBus));
        for (int i = 0; i < CMapDisplayBox::kWindows; ++i) {
            ASSERT_TRUE(QtWaitUntil([&] { return boxShowsVideo(i); })) << i;
        }
        // The limit is reached whatever the box stops first.
        registry->addMainStreamHandle(kMainHandle);
        for (int i = 0; i < kLimit; ++i) {
            registry->incOpenCount();
        }
        QStringList notices;
        const NoticePresenter previous = setNoticePresenter([&](const QString& text) {
            notices << text;
            CMapDisplayBox::release();
        });
        const int plays = rtspCount("PLAY");
        box->showDevice(QString::fromLatin1(row.device));
        setNoticePresenter(previous);
        registry->removeMainStreamHandle(kMainHandle);
        for (int i = 0; i < kLimit; ++i) {
            registry->decOpenCount();
        }
        EXPECT_EQ(CMapDisplayBox::existing(), nullptr);
        EXPECT_EQ(notices.size(), 1) << notices.join('|').toStdString();
        // The box's windows went with it and ended their videos; none was opened.
        for (const CPlayWndInfo* record : registry->liveWindows()) {
            EXPECT_EQ(record->playHandle, 0) << record->channelId.toStdString();
        }
        EXPECT_EQ(rtspCount("PLAY"), plays);
    }
}

// With the single/multi switch, maximising a window reopens its camera on the main stream, and
// restoring it gives the remembered windows back their sub stream.
TEST_F(MapVideoBoxTest, MaximisingSwitchesToTheMainStreamAndBack) {
    m_client->localSettings()->useAccessory = true;
    m_client->localSettings()->singleMulty = true;
    CMapDisplayBox* box = CMapDisplayBox::shared();
    box->show();
    box->showDevice(QString::fromLatin1(kBus));
    ASSERT_TRUE(QtWaitUntil([&] { return boxShowsVideo(0); }));
    ASSERT_EQ(boxRecord(0)->stream, 2);
    QWidget* frame = boxWall()->GetWidget(boxWindow(0))->renderFrame();
    QTest::mouseDClick(frame, Qt::LeftButton, Qt::NoModifier, frame->rect().center());
    ASSERT_TRUE(
        QtWaitUntil([&] { return boxRecord(0)->playHandle != 0 && boxRecord(0)->stream == 1; }));
    QTest::mouseDClick(frame, Qt::LeftButton, Qt::NoModifier, frame->rect().center());
    ASSERT_TRUE(
        QtWaitUntil([&] { return boxRecord(0)->playHandle != 0 && boxRecord(0)->stream == 2; }));
    EXPECT_EQ(boxRecord(0)->channelId, findDevice(kBus)->videoChannels.value(0)->id);
}

// With the single/multi switch and all four cameras of the bus playing on the sub stream,
// maximising one reopens only that camera on the main stream; restoring gives it back its sub
// stream and leaves nothing saved. The other three keep their sessions throughout.
class MapVideoBoxSwitchTest : public MapVideoBoxTest {
protected:
    void SetUp() override {
        MapVideoBoxTest::SetUp();
        m_client->localSettings()->useAccessory = true;
        m_client->localSettings()->singleMulty = true;
        CMapDisplayBox* box = CMapDisplayBox::shared();
        box->show();
        const int plays = rtspCount("PLAY");
        box->showDevice(QString::fromLatin1(kBus));
        ASSERT_TRUE(QtWaitUntil([&] { return rtspCount("PLAY") == plays + 4; }));
        for (int i = 0; i < CMapDisplayBox::kWindows; ++i) {
            ASSERT_TRUE(QtWaitUntil([&] { return boxShowsVideo(i); })) << i;
            ASSERT_EQ(boxRecord(i)->stream, 2) << i;
            m_handles.append(boxRecord(i)->playHandle);
        }
        m_plays = rtspCount("PLAY");
        m_teardowns = rtspCount("TEARDOWN");
    }
    // Window 0 plays that stream once it was reopened that many times since the set-up: each
    // reopening ended one session at the media server and played another.
    bool waitWindowZero(int stream, int reopened) {
        return QtWaitUntil([&] {
            return boxRecord(0)->playHandle != 0 && boxRecord(0)->stream == stream &&
                   rtspCount("PLAY") == m_plays + reopened &&
                   rtspCount("TEARDOWN") == m_teardowns + reopened;
        });
    }
    std::string sessionChanges() const {
        return std::to_string(rtspCount("PLAY") - m_plays) + " PLAYs, " +
               std::to_string(rtspCount("TEARDOWN") - m_teardowns) + " TEARDOWNs";
    }
    // A double click on the window's picture maximises it, or restores it when maximised.
    void toggleMaximised(int i) {
        QWidget* frame = boxWall()->GetWidget(boxWindow(i))->renderFrame();
        QTest::mouseDClick(frame, Qt::LeftButton, Qt::NoModifier, frame->rect().center());
    }
    bool nothingSaved() const {
        for (int i = 0; i < CMapDisplayBox::kWindows; ++i) {
            if (!CMapDisplayBox::shared()->savedWindows(boxWindow(i)).isEmpty()) {
                return false;
            }
        }
        return true;
    }
    // Windows 1 to 3 still play the sessions they opened with, on the sub stream.
    void expectOthersUntouched() const {
        for (int i = 1; i < CMapDisplayBox::kWindows; ++i) {
            EXPECT_EQ(boxRecord(i)->playHandle, m_handles.value(i)) << i;
            EXPECT_EQ(boxRecord(i)->stream, 2) << i;
        }
    }
    QString channel(int i) const { return findDevice(kBus)->videoChannels.value(i)->id; }

    QList<int> m_handles;
    int m_plays = 0;
    int m_teardowns = 0;
};

TEST_F(MapVideoBoxSwitchTest, MaximisingOneOfFourSwitchesOnlyItAndRestoringGivesItBack) {
    toggleMaximised(0);
    ASSERT_TRUE(waitWindowZero(1, 1)) << sessionChanges();
    const QList<streamswitch::SavedWindow> saved =
        CMapDisplayBox::shared()->savedWindows(boxWindow(0));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].window, boxWindow(0));
    EXPECT_EQ(saved[0].stream, 2);
    EXPECT_EQ(saved[0].channelId, channel(0));
    expectOthersUntouched();

    toggleMaximised(0);
    ASSERT_TRUE(waitWindowZero(2, 2)) << sessionChanges();
    EXPECT_EQ(boxRecord(0)->channelId, channel(0));
    EXPECT_TRUE(QtWaitUntil([&] { return boxShowsVideo(0); }));
    EXPECT_TRUE(nothingSaved());
    expectOthersUntouched();
    EXPECT_EQ(rtspCount("PLAY"), m_plays + 2) << "only the maximised camera was reopened";
}

// Restoring ends what the maximised window saved whatever has become of it meanwhile: switched
// off, the window gets its sub stream back; closed, it stays closed. Nothing is left saved to
// be given back at some later restore.
TEST_F(MapVideoBoxSwitchTest, RestoringEndsTheSavedWindowsWhateverTheWindowPlaysThen) {
    const struct Row {
        const char* name;
        bool switchOff;      // SingleMulty is turned off while the window is maximised
        bool closeWindow;    // the maximised window's video is closed meanwhile
        int restoredStream;  // the stream window 0 plays after the restore (0: none)
        int playsOnRestore;  // the RTSP PLAYs the restore sends
    } rows[] = {
        {"switched off meanwhile", true, false, 2, 1},
        {"closed meanwhile", false, true, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_client->localSettings()->singleMulty = true;
        if (!boxRecord(0) || boxRecord(0)->playHandle == 0) {
            CMapDisplayBox::shared()->showDevice(QString::fromLatin1(kBus));
            ASSERT_TRUE(QtWaitUntil([&] { return boxShowsVideo(0) && boxRecord(0)->stream == 2; }));
        }
        const int playsBefore = rtspCount("PLAY");
        const int teardownsBefore = rtspCount("TEARDOWN");
        toggleMaximised(0);
        // The switch has reached the media server, not only the window: a PLAY of it arriving
        // later would be counted as the restore's.
        ASSERT_TRUE(QtWaitUntil([&] {
            return boxRecord(0)->playHandle != 0 && boxRecord(0)->stream == 1 &&
                   rtspCount("PLAY") == playsBefore + 1 &&
                   rtspCount("TEARDOWN") == teardownsBefore + 1;
        })) << sessionChanges();
        ASSERT_FALSE(nothingSaved());
        if (row.switchOff) {
            m_client->localSettings()->singleMulty = false;
        }
        if (row.closeWindow) {
            m_client->onCloseVideo(boxWindow(0));
            ASSERT_EQ(boxRecord(0)->playHandle, 0);
        }
        const int plays = rtspCount("PLAY");
        toggleMaximised(0);
        EXPECT_TRUE(nothingSaved());
        if (row.restoredStream != 0) {
            EXPECT_TRUE(QtWaitUntil([&] {
                return boxRecord(0)->playHandle != 0 && boxRecord(0)->stream == row.restoredStream;
            }));
            EXPECT_TRUE(QtWaitUntil([&] { return boxShowsVideo(0); }));
        } else {
            EXPECT_EQ(boxRecord(0)->playHandle, 0);
        }
        EXPECT_TRUE(QtWaitUntil([&] { return rtspCount("PLAY") == plays + row.playsOnRestore; }));
        EXPECT_EQ(rtspCount("PLAY"), plays + row.playsOnRestore);
        expectOthersUntouched();
    }
}

// Closing the box while a window of it is maximised: the live wall's window of that camera gave
// it up for the main stream in the box and gets it back on its sub stream; the active window,
// which was in the box, goes back to the live wall, whose panels follow it again.
TEST_F(MapVideoBoxSwitchTest, ClosingWhileMaximisedGivesTheLiveWallItsWindowBack) {
    CVideoWnd live;
    live.InitWnd(CVideoWnd::kLiveWindows, 4, false);
    live.SetShowWndNum(4, 0, false);
    CMapDisplayBox::setLiveWall(&live);
    const HWND liveWindow = HWND(live.GetWndHandle(2));
    live.SetActiveWnd(liveWindow);
    CPlayWndManager* registry = CPlayWndManager::instance();
    m_client->onOpenVideo(liveWindow, channel(0), 2, codeOf(LiveOpenKind::LivePage), QString());
    const auto livePlays = [&](int stream) {
        const CPlayWndInfo* record = registry->findWndInfo(liveWindow);
        return record && record->playHandle != 0 && record->stream == stream &&
               record->channelId == channel(0);
    };
    ASSERT_TRUE(QtWaitUntil([&] { return livePlays(2); }));
    boxWall()->SetActiveWnd(boxWindow(1), true);
    ASSERT_EQ(registry->activeWindow, boxWindow(1));

    toggleMaximised(0);
    ASSERT_TRUE(QtWaitUntil([&] {
        return boxRecord(0)->playHandle != 0 && boxRecord(0)->stream == 1 &&
               registry->findWndInfo(liveWindow)->playHandle == 0;
    })) << "the main stream in the box ends the camera's other windows";
    QSignalSpy followed(&live, &CVideoWnd::sig_activeWnd);
    QTest::mouseClick(CMapDisplayBox::shared()->titleBar()->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(nothingSaved());
    for (int i = 0; i < CMapDisplayBox::kWindows; ++i) {
        EXPECT_EQ(boxRecord(i)->playHandle, 0) << i;
    }
    EXPECT_TRUE(QtWaitUntil([&] { return livePlays(2); })) << "the live window stays closed";
    EXPECT_EQ(registry->activeWindow, liveWindow);
    ASSERT_EQ(followed.count(), 1);
    EXPECT_EQ(followed.at(0).at(0).value<void*>(), static_cast<void*>(liveWindow));
    m_client->onCloseVideo(liveWindow);
}

// Without a live wall, a box closed with its active window leaves no window active.
TEST_F(MapVideoBoxSwitchTest, ClosingWithItsActiveWindowLeavesNoneActive) {
    boxWall()->SetActiveWnd(boxWindow(3), true);
    ASSERT_EQ(CPlayWndManager::instance()->activeWindow, boxWindow(3));
    QTest::mouseClick(CMapDisplayBox::shared()->titleBar()->closeButton(), Qt::LeftButton);
    EXPECT_EQ(CPlayWndManager::instance()->activeWindow, nullptr);
}

// However narrow the strip, the address and position keep to their one line (cut short, whole in
// the tip) and the speed line under it is drawn whole inside the strip.
TEST(MapOsdStrip, AddressLinesKeepToOneLineEachAndTheSpeedLineIsWhole) {
    CMapOSDWidget osd;
    osd.setName(QStringLiteral("Bus 101"));
    osd.setAddress(QStringLiteral("Harbour Road, by the old customs house, east gate"));
    osd.setPosition(39.908722, 116.397128, 37.04);
    osd.resize(200, 75);
    const QRect speedLine = osd.detailLineRect(1);
    EXPECT_TRUE(osd.rect().contains(speedLine));
    EXPECT_EQ(speedLine.top(), osd.detailLineRect(0).bottom() + 1);
    EXPECT_FALSE(osd.detailFits()) << "the long address is cut; the tip shows it";
    const QImage shot = osd.grab().toImage();
    EXPECT_GT(sendral::test::inkContrast(shot, speedLine), 1.5) << "the speed line is drawn";
    // Nothing is drawn under the speed line: no wrapped line pushed it down.
    const QRect below(0, speedLine.bottom() + 1, osd.width(), osd.height() - speedLine.bottom());
    EXPECT_LT(sendral::test::inkContrast(shot, below), 1.1);
    osd.resize(400, 75);
    osd.setAddress(QString());
    EXPECT_TRUE(osd.detailFits());
}

// The strip's message wraps inside its edges: the whole of it is drawn on the lines under the
// name; what a strip too small cannot hold shows whole in its tip.
TEST(MapOsdStrip, MessageWrapsInsideTheStripOrTipsItWhole) {
    CMapOSDWidget osd;
    osd.setName(QStringLiteral("Bus 101"));
    osd.setMessage(QStringLiteral("There is no position for this vehicle."));
    osd.resize(300, 75);
    EXPECT_TRUE(osd.detailFits());
    EXPECT_LE(osd.detailArea().right(), osd.width() - 5);
    const QImage shot = osd.grab().toImage();
    EXPECT_GT(sendral::test::inkContrast(shot, osd.detailArea()), 1.5) << "the message is drawn";
    osd.resize(60, 40);
    EXPECT_FALSE(osd.detailFits());
}

// A vehicle named with markup on the server shows its name as the text it is in the strip's tip.
TEST(MapOsdStrip, TipShowsANameAsItsText) {
    CMapOSDWidget osd;
    const QString name = QString::fromUtf8(sendral::test::kImageTagName);
    osd.setName(name);
    osd.setMessage(QStringLiteral("There is no position for this vehicle."));
    osd.resize(60, 40);
    ASSERT_FALSE(osd.detailFits());
    const QString shown = sendral::test::TipReadsAs(sendral::test::HoverTip(&osd, QPoint(5, 5)));
    EXPECT_TRUE(shown.startsWith(name + QLatin1Char('\n'))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("There is no position for this vehicle.")))
        << shown.toStdString();
    QToolTip::hideText();
}

}  // namespace
