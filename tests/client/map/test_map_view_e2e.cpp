// Vehicles on the real map page, end to end: upload texts pushed by the simulated device server
// through the real SDK reach the map view, are corrected through a generated grid that shifts
// every point by +0.01 degrees, and are read back from the page's own state.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QWebPage>
#include <QWebView>

#include <cmath>
#include <cstring>

#include "client/controller/devices/DeviceNodes.h"
#include "client/foundation/AppFolders.h"
#include "client/map/fix/CoordinateFix.h"
#include "client/services/map/GPSRMCParse.h"
#include "tests/client/map/MapViewFixture.h"
#include "tests/client/services/map/CoordinateFixTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using sendral::test::QtWaitUntil;

const double kMoved = 0.01 * (1 - std::pow(2.0, -10));

// The built resources (the page with its map library) with a correction file shifted by 0.01
// degrees, made once for the program: the correction reads its file at its first use, for the
// whole process.
const sendral::test::TempFolder& gridResources() {
    static const sendral::test::TempFolder folder("map-view-resources");
    static const bool filled = [] {
        const QString source = ::resourceFolder();
        const QString target = QString::fromStdString(folder.Path());
        for (const QString& entry :
             QDir(source).entryList(QDir::NoDotAndDotDot | QDir::AllEntries)) {
            QFile::link(source + "/" + entry, target + "/" + entry);
        }
        return sendral::test::WriteFile(folder.File(kCoordinateFixFile),
                                        coordinatefixtest::Text(coordinatefixtest::Shifted(0.01)));
    }();
    EXPECT_TRUE(filled);
    return folder;
}

class MapViewE2eTest : public MapViewFixture {
protected:
    QString resourceFolder() const override {
        return QString::fromStdString(gridResources().Path());
    }
    QJsonArray markers() { return state().value("markers").toArray(); }
    QJsonObject marker(int id) {
        for (const QJsonValue& m : markers()) {
            if (m.toObject().value("id").toInt() == id) {
                return m.toObject();
            }
        }
        return QJsonObject();
    }
    // The marker stands at the device's stored fix, shifted by the grid.
    void expectAtStoredFix(int id, const QString& deviceId) {
        const GpsPosition fix = storedFix(deviceId);
        const QJsonObject m = marker(id);
        EXPECT_NEAR(m.value("lat").toDouble(), fix.latitude + kMoved, 1e-9) << id;
        EXPECT_NEAR(m.value("lon").toDouble(), fix.longitude + kMoved, 1e-9) << id;
    }
    // A view on the real page, fully loaded and ready, with the three vehicles reported.
    CMapView* readyViewWithVehicles() {
        CMapView* view = makeView();
        EXPECT_TRUE(waitReady());
        EXPECT_TRUE(push("van-1", fixText(39.9, 116.4)));
        EXPECT_TRUE(push("car-1", fixText(39.91, 116.41, 0, 10)));
        EXPECT_TRUE(push("ipc-1", fixText(39.92, 116.42)));
        EXPECT_TRUE(QtWaitUntil([&] { return markers().size() == 3; }));
        return view;
    }

    // Passes the view's calls on to the real page where a case wants to watch them.
    maptest::ScriptRecorder m_page;
};

// Texts that arrive while the page loads are drawn by the first replay tick after the page's
// report, before the view counts as ready, as markers in reporting order at each device's latest
// position. The page's calls pass through a recorder to the real page, which is read the moment
// the third marker has its icon.
TEST_F(MapViewE2eTest, VehiclesReportedBeforeThePageIsReadyAreReplayedInOrder) {
    maptest::ScriptRecorder& page = m_page;
    CMapView* view = makeView(&page);
    view->webView()->stop();  // the page is slow to come
    ASSERT_TRUE(push("van-1", fixText(39.9, 116.4)));
    ASSERT_TRUE(push("car-1", fixText(39.91, 116.41)));
    ASSERT_TRUE(push("van-1", fixText(39.905, 116.405)));
    ASSERT_TRUE(push("ipc-1", fixText(39.92, 116.42)));
    ASSERT_FALSE(view->isReady());
    QSignalSpy reports(view, &CMapView::loadFinished);
    bool drawnBeforeReport = false;
    bool readyWhenDrawn = true;
    QJsonArray drawn;
    const auto unwatch = qScopeGuard([&] { page.onCall = nullptr; });
    page.onCall = [&](const QString& script) {
        evaluate(script);
        if (script.startsWith(QLatin1String(R"(setMarkerIcon("2")")) && drawn.isEmpty()) {
            drawnBeforeReport = reports.isEmpty();
            readyWhenDrawn = view->isReady();
            drawn = markers();
        }
    };
    view->webView()->load(maptest::MapPageUrl());
    ASSERT_TRUE(waitReady());
    ASSERT_EQ(drawn.size(), 3) << "drawn by a replay";
    EXPECT_FALSE(drawnBeforeReport);
    EXPECT_FALSE(readyWhenDrawn) << "drawn by the second tick, not the first";
    const QString devices[] = {"van-1", "car-1", "ipc-1"};
    for (int id = 0; id < 3; ++id) {
        SCOPED_TRACE(id);
        const QJsonObject m = drawn.at(id).toObject();
        const GpsPosition fix = storedFix(devices[id]);
        EXPECT_EQ(m.value("id").toInt(), id);
        EXPECT_NEAR(m.value("lat").toDouble(), fix.latitude + kMoved, 1e-9);
        EXPECT_NEAR(m.value("lon").toDouble(), fix.longitude + kMoved, 1e-9);
    }
    EXPECT_NEAR(drawn.at(0).toObject().value("lat").toDouble(), 39.905 + kMoved, 1e-5)
        << "the latest";
    // Nothing changed on the page once the view was ready.
    EXPECT_EQ(markers(), drawn);
}

// What the view tells the page while it loads goes to the blank document before it. Once the
// page has loaded it keeps the followed vehicle in the middle as the view's mode said then: in
// video mode (no input taken, as the live page starts), and in map mode only with centre-on.
TEST_F(MapViewE2eTest, ThePageFollowsAsTheModeChosenWhileItLoadedSays) {
    const struct Row {
        const char* name;
        bool accept;
        bool centreOn;
        bool following;
    } rows[] = {{"video mode", false, false, true},
                {"map mode with centre-on", true, true, true},
                {"map mode without centre-on", true, false, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CMapView* view = makeView();
        ASSERT_FALSE(view->isReady()) << "still loading";
        view->setAccept(row.accept);
        if (row.centreOn) {
            view->centreOnBox()->click();
        }
        ASSERT_TRUE(waitReady());
        EXPECT_EQ(state().value("centerOn").toBool(), row.following);
    }
}

// A second position moves the marker; switching the upload off hides it, and the next position
// shows it again where it is.
TEST_F(MapViewE2eTest, PositionsMoveTheMarkerAndUploadOffHidesIt) {
    readyViewWithVehicles();
    ASSERT_TRUE(push("van-1", fixText(39.95, 116.45)));
    expectAtStoredFix(0, "van-1");
    // The upload switch reaches the car's device server once the grant is there.
    ASSERT_TRUE(QtWaitUntil([&] { return m_client->setDeviceUploadData("van-1", 0) == 0; }));
    ASSERT_TRUE(QtWaitUntil([&] { return !marker(0).value("visible").toBool(); }));
    ASSERT_TRUE(push("van-1", fixText(39.96, 116.46)));
    EXPECT_TRUE(marker(0).value("visible").toBool());
    expectAtStoredFix(0, "van-1");
}

// Courses become the nearest of the eight headings; an offline device shows the offline icon;
// a void fix adds nothing.
TEST_F(MapViewE2eTest, CoursesGiveHeadingIconsAndOfflineDevicesTheOfflineIcon) {
    readyViewWithVehicles();
    const struct Row {
        double course;
        const char* icon;
    } rows[] = {
        {90, "e.png"},  {359, "n.png"},  {200, "s.png"}, {2, "n.png"},
        {23, "ne.png"}, {1e11, "ne.png"}};  // read as 99999997952: 32 degrees past whole turns
    for (const Row& r : rows) {
        SCOPED_TRACE(r.course);
        ASSERT_TRUE(push("car-1", fixText(39.91, 116.41, r.course)));
        EXPECT_EQ(marker(1).value("icon").toString(), QLatin1String(r.icon));
    }
    ASSERT_EQ(m_platform->Dms().PushDeviceStatus("ipc-1", 0), 1);
    ASSERT_TRUE(QtWaitUntil([] { return getDeviceStatus("ipc-1") == 0; }));
    ASSERT_TRUE(push("ipc-1", fixText(39.93, 116.43, 90)));
    EXPECT_EQ(marker(2).value("icon").toString(), QStringLiteral("offline"));
    // A void fix moves no marker and gives a device that has none no marker at 0, 0.
    const QJsonObject car = marker(1);
    const char* const voidFix = "GPS:$GPRMC,081836,V,,,,,,,130924;";
    ASSERT_TRUE(push("car-1", voidFix));
    ASSERT_TRUE(push(kBus, voidFix));
    EXPECT_EQ(markers().size(), 3);
    EXPECT_EQ(marker(1).value("lat"), car.value("lat"));
    EXPECT_EQ(marker(1).value("lon"), car.value("lon"));
    expectAtStoredFix(2, "ipc-1");
}

// A vehicle that goes offline shows the offline icon at once, without a new position, and its
// heading again once it is back.
TEST_F(MapViewE2eTest, AStatusChangeToOfflineChangesTheIcon) {
    readyViewWithVehicles();
    ASSERT_TRUE(push("car-1", fixText(39.91, 116.41, 90)));
    ASSERT_EQ(marker(1).value("icon").toString(), QStringLiteral("e.png"));
    ASSERT_EQ(m_platform->Dms().PushDeviceStatus("car-1", 0), 1);
    EXPECT_TRUE(QtWaitUntil([&] { return marker(1).value("icon") == "offline"; }))
        << marker(1).value("icon").toString().toStdString();
    EXPECT_EQ(marker(0).value("icon").toString(), QStringLiteral("n.png")) << "only its marker";
    ASSERT_EQ(m_platform->Dms().PushDeviceStatus("car-1", 1), 1);
    EXPECT_TRUE(QtWaitUntil([&] { return marker(1).value("icon") == "e.png"; }));
}

// A device the organisation no longer holds loses its marker (and the strip, when it was the
// chosen one) as soon as the organisation is read again; the others stay.
TEST_F(MapViewE2eTest, ADeviceRemovedFromTheOrganisationLosesItsMarker) {
    CMapView* view = readyViewWithVehicles();
    view->setCenter(QStringLiteral("ipc-1"));
    ASSERT_FALSE(view->osdWidget()->name().isEmpty());
    const std::string rights = "9001:1,2$9002:1,2$9007:1,2";
    m_platform->Cms().SetOrganisation(
        1, orgtext::organization(orgtext::department(
               1, "North",
               orgtext::device("car-1", "bus:7", 2, rights, {{1, "front/left"}, {2, "rear"}}) +
                   orgtext::device("van-1", "van", 2, rights, {{1, "x"}, {2, "y"}}))));
    QSignalSpy updated(m_client, &CClient::expand);
    ASSERT_EQ(m_platform->Cms().PushFunMessage(1, 0), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return updated.count() >= 1; }));
    ASSERT_EQ(findDevice("ipc-1"), nullptr);
    EXPECT_FALSE(marker(2).value("visible").toBool());
    EXPECT_TRUE(marker(0).value("visible").toBool());
    EXPECT_TRUE(marker(1).value("visible").toBool());
    EXPECT_TRUE(view->osdWidget()->name().isEmpty());
    EXPECT_TRUE(view->osdWidget()->detailText().isEmpty());
    // A position the removed device still sends is not drawn.
    ASSERT_EQ(m_platform->Dms().PushCarInfo("ipc-1", 0, fixText(39.93, 116.43)), 1);
    ASSERT_TRUE(push("van-1", fixText(39.95, 116.45)));
    EXPECT_FALSE(marker(2).value("visible").toBool());
    EXPECT_EQ(markers().size(), 3);
}

// Choosing a vehicle fills the strip with its name, position and speed (10 knots: 18.52 km/h)
// and the page follows its marker; its next positions keep the strip current, corrected.
TEST_F(MapViewE2eTest, SelectingAVehicleFillsTheStripAndThePageFollowsIt) {
    CMapView* view = readyViewWithVehicles();
    view->setCenter(QStringLiteral("car-1"));
    const GpsPosition fix = storedFix("car-1");
    CMapOSDWidget* osd = view->osdWidget();
    EXPECT_EQ(osd->name(), findDevice("car-1")->name);
    EXPECT_TRUE(osd->message().isEmpty());
    EXPECT_DOUBLE_EQ(osd->latitude(), fix.latitude);
    EXPECT_NEAR(osd->speed(), 18.52, 1e-4);
    EXPECT_EQ(state().value("followed").toInt(), 1);
    // The centring asks the page for the address; the page has none to give, so the strip shows
    // the one position, as the vehicle reported it (as the balloon does), and keeps it current.
    ASSERT_TRUE(QtWaitUntil([&] { return !view->centringPending(); }));
    view->webView()->flushCalls();  // the page has answered the address asked for
    EXPECT_EQ(osd->detailText(), QStringLiteral("(116.41 39.91)\n18.52km/h"));
    ASSERT_TRUE(push("car-1", fixText(39.915, 116.415, 0, 20)));
    view->webView()->flushCalls();
    EXPECT_EQ(osd->detailText(), QStringLiteral("(116.415 39.915)\n37.04km/h"));
    EXPECT_DOUBLE_EQ(osd->latitude(), storedFix("car-1").latitude);
}

// A vehicle chosen before it has a position is followed in the strip from its first one on.
TEST_F(MapViewE2eTest, AVehicleChosenBeforeItsFirstPositionIsFollowedFromIt) {
    CMapView* view = makeView();
    ASSERT_TRUE(waitReady());
    ASSERT_TRUE(push("car-1", fixText(39.91, 116.41)));
    view->setCenter(QStringLiteral("van-1"));
    CMapOSDWidget* osd = view->osdWidget();
    ASSERT_EQ(osd->message(), ui("There's nothing gps info"));
    ASSERT_TRUE(push("van-1", fixText(39.92, 116.42, 0, 10)));
    EXPECT_TRUE(osd->message().isEmpty());
    EXPECT_EQ(osd->detailText(), QStringLiteral("(116.42 39.92)\n18.52km/h"));
    ASSERT_TRUE(push("van-1", fixText(39.93, 116.43, 0, 10)));
    EXPECT_EQ(osd->detailText(), QStringLiteral("(116.43 39.93)\n18.52km/h"));
}

// The page's view holds the point.
bool InView(const QJsonObject& view, double latitude, double longitude) {
    return latitude >= view.value("south").toDouble() &&
           latitude <= view.value("north").toDouble() &&
           longitude >= view.value("west").toDouble() && longitude <= view.value("east").toDouble();
}

// Vehicles far from where the page opens are brought into view as they first report; once the
// operator has moved the map himself, the page's "show all" button brings every vehicle back.
TEST_F(MapViewE2eTest, PositionsFarFromTheStartViewBringTheViewToThem) {
    CMapView* view = makeView();
    view->setAccept(true);  // map mode: the map takes the mouse
    view->show();
    ASSERT_TRUE(sendral::test::WaitExposed(view));
    ASSERT_TRUE(waitReady());
    ASSERT_FALSE(InView(state().value("view").toObject(), -33.86, 151.21)) << "starts elsewhere";
    ASSERT_TRUE(push("van-1", fixText(-33.86, 151.21)));
    ASSERT_TRUE(push("car-1", fixText(-33.95, 151.10)));
    ASSERT_TRUE(QtWaitUntil([&] { return markers().size() == 2; }));
    QJsonObject seen = state().value("view").toObject();
    EXPECT_TRUE(InView(seen, -33.86 + kMoved, 151.21 + kMoved));
    EXPECT_TRUE(InView(seen, -33.95 + kMoved, 151.10 + kMoved));

    // The operator drags the map away; a vehicle that reports elsewhere now leaves it there.
    QWebView* web = view->webView();
    QTest::mousePress(web, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    QTest::mouseMove(web, QPoint(320, 320));
    QTest::mouseMove(web, QPoint(500, 400));
    QTest::mouseRelease(web, Qt::LeftButton, Qt::NoModifier, QPoint(500, 400));
    ASSERT_TRUE(push("ipc-1", fixText(51.50, -0.12)));
    ASSERT_TRUE(QtWaitUntil([&] { return markers().size() == 3; }));
    EXPECT_FALSE(InView(state().value("view").toObject(), 51.50 + kMoved, -0.12 + kMoved));

    const QVariantList box =
        evaluate(
            "var r = document.getElementById('show-all').getBoundingClientRect();"
            "[r.left, r.top, r.width, r.height]")
            .toList();
    ASSERT_EQ(box.size(), 4);
    QTest::mouseClick(web, Qt::LeftButton, Qt::NoModifier,
                      QPoint(qRound(box[0].toDouble() + box[2].toDouble() / 2),
                             qRound(box[1].toDouble() + box[3].toDouble() / 2)));
    EXPECT_TRUE(QtWaitUntil([&] {
        const QJsonObject all = state().value("view").toObject();
        return InView(all, 51.50 + kMoved, -0.12 + kMoved) &&
               InView(all, -33.86 + kMoved, 151.21 + kMoved);
    }));
}

// A reload of the page (as its standard menu offered) loses nothing: the new document shows every
// marker where the device stands, hidden ones hidden, every fence and the whole track.
TEST_F(MapViewE2eTest, AReloadKeepsEveryMarkerFenceAndTrack) {
    CMapView* view = readyViewWithVehicles();
    view->cleanGpsLocation(QStringLiteral("ipc-1"));
    QSignalSpy answers(view, &CMapView::getBoundaryResponse);
    view->getBoundary(0, QString::fromUtf8("示例区"));
    ASSERT_TRUE(QtWaitUntil([&] { return !answers.isEmpty(); }));
    ASSERT_EQ(answers.first().at(1).toInt(), 0) << "the fence was made";
    constexpr int kTrackPoints = 10000;
    view->cleanGpsPath(QString());
    for (int i = 0; i < kTrackPoints; ++i) {
        view->setGpsPath(QString(), 39.9 + i * 1e-5, 116.4 + i * 2e-5);
    }
    const auto track = [&] { return state().value("tracks").toObject().value("0").toArray(); };
    ASSERT_TRUE(QtWaitUntil([&] { return track().size() == kTrackPoints; }));
    const auto withoutTrails = [](QJsonArray list) {
        for (int i = 0; i < list.size(); ++i) {
            QJsonObject m = list.at(i).toObject();
            m.remove("trail");
            list[i] = m;
        }
        return list;
    };
    const QJsonObject before = state();
    ASSERT_EQ(before.value("polygons").toObject().size(), 1);
    ASSERT_FALSE(marker(2).value("visible").toBool());

    QSignalSpy loads(view, &CMapView::loadFinished);
    view->webView()->triggerPageAction(QWebPage::Reload);
    ASSERT_TRUE(QtWaitUntil([&] { return loads.size() == 1 && track().size() == kTrackPoints; }));
    EXPECT_TRUE(loads.first().at(0).toBool());
    const QJsonObject after = state();
    EXPECT_EQ(withoutTrails(after.value("markers").toArray()),
              withoutTrails(before.value("markers").toArray()));
    EXPECT_EQ(after.value("polygons"), before.value("polygons"));
    EXPECT_EQ(after.value("tracks"), before.value("tracks"));
    // Positions go on moving the markers of the new document.
    ASSERT_TRUE(push("van-1", fixText(39.95, 116.45)));
    expectAtStoredFix(0, "van-1");
}

}  // namespace
