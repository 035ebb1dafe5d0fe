// The controller's GPS part against the real SDK and the simulated platform: upload texts to
// device positions and setGPS, the upload switch, track queries over several devices, and the
// fence cache with the server's answers and refusals.
#include <QSignalSpy>

#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "client/controller/Client.h"
#include "client/controller/calls/ServerCalls.h"
#include "client/controller/devices/DeviceManager.h"
#include "client/controller/gps/FenceReads.h"
#include "client/controller/gps/GpsTracks.h"
#include "client/controller/windows/PlayWndInfo.h"
#include "client/services/map/GPSRMCParse.h"
#include "sdk/core/bus/Clock.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/client/controller/ClientE2eFixture.h"
#include "tests/client/controller/GpsTrackTestSupport.h"
#include "tests/support/QtWaitUntil.h"
#include "tests/support/WaitUntil.h"
#include "tools/platform-sim/app/SimVehicles.h"

namespace {

using cliente2e::ClientE2eTest;
using sendral::test::QtWaitUntil;

// Every setGPS or setPlayBackGps as its receiver sees it: the fix is copied during delivery.
struct FixLog {
    struct Entry {
        QString id;
        GpsPosition position;
    };
    std::vector<Entry> entries;

    void watch(CClient* client, void (CClient::*signal)(QString, void*)) {
        QObject::connect(client, signal, client, [this](QString id, void* fix) {
            entries.push_back({id, *static_cast<const GpsPosition*>(fix)});
        });
    }
};

GpsPosition storedFix(const QString& deviceId) {
    GpsPosition position{};
    std::memcpy(&position, findDevice(deviceId)->gpsPosition, sizeof position);
    return position;
}

// The client gives the fence calls the time-out the SDK takes a tenth of (half a second): a
// list of hundreds of fences may take longer than that on a loaded or sanitized machine, so the
// fence calls here wait as long as every other wait of the tests.
// Whether the SDK knows the device server of each device. Every device is granted on its own, and
// the devices may show online before the last grant has come back.
bool devicesServed(std::initializer_list<const char*> ids) {
    for (const char* id : ids) {
        P_Client_GpsTrackQuery query{};
        unsigned int length = 0;
        // A count of track points (block 12) asks the device server for nothing but that.
        if (P_Client_GetDeviceConfig(12, id, 0, &query, sizeof query, &length) ==
            P_CLIENT_ERR_NO_DEVICE_SERVER) {
            return false;
        }
    }
    return true;
}

class GpsClientTest : public ClientE2eTest {
protected:
    void SetUp() override {
        ClientE2eTest::SetUp();
        m_savedFenceWaitMs = Timeouts().fenceWaitMs;
        Timeouts().fenceWaitMs = sendral::test::WaitLimitMs();
    }
    void TearDown() override {
        Timeouts().fenceWaitMs = m_savedFenceWaitMs;
        ClientE2eTest::TearDown();
    }
    // Refreshes the fence cache off the GUI thread and waits for its end: the refresh's result.
    static int refreshFences(CClient* client) {
        QSignalSpy refreshed(client->gps(), &CGpsTracks::fencesRefreshed);
        client->gps()->refreshFences();
        EXPECT_TRUE(QtWaitUntil([&] { return !refreshed.isEmpty(); }));
        return refreshed.isEmpty() ? INT_MIN : refreshed.first().at(0).toInt();
    }
    // Creates (id 0) or deletes (id set) a fence and waits for the answer: the SDK's result and
    // the fence's id.
    static std::pair<int, unsigned> changeFence(CClient* client, unsigned id,
                                                const QString& name = QString(),
                                                const QString& geometry = QString(), int type = 0) {
        std::pair<int, unsigned> answer{INT_MIN, 0};
        const auto done = [&answer](int result, unsigned fence) { answer = {result, fence}; };
        if (id == 0) {
            client->gps()->createFence(name, geometry, type, client, done);
        } else {
            client->gps()->deleteFence(id, client, done);
        }
        EXPECT_TRUE(QtWaitUntil([&] { return answer.first != INT_MIN; }));
        return answer;
    }
    int m_savedFenceWaitMs = 0;
};

// Pushed upload texts reach setGPS with signed degrees, km/h and the device's stored fix; a
// void fix still reaches it, zeroed.
TEST_F(GpsClientTest, UploadPushReachesSetGpsAndTheDevice) {
    CClient* client = loggedIn();
    FixLog fixes;
    fixes.watch(client, &CClient::setGPS);
    struct Row {
        const char* what;
        const char* deviceId;
        std::string text;
        double latitude, longitude;
        float speed;
    } rows[] = {
        {"north-east", "car-1",
         "GPS:$GPRMC,081836,A,3751.65,N,14507.36,E,010.0,360.0,130924,011.3,E;STATUS:01100000;"
         "INFO:lane 2;",
         37.860833, 145.122667, 18.52f},
        {"south-west", "van-1",
         "GPS:$GPRMC,081836,A,3751.65,S,14507.36,W,000.0,360.0,130924,011.3,E;", -37.860833,
         -145.122667, 0.0f},
        {"void fix", "ipc-1", "GPS:$GPRMC,081836,V,3751.65,S,14507.36,W,0,0,130924;", 0.0, 0.0,
         0.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const size_t before = fixes.entries.size();
        ASSERT_EQ(m_platform->Dms().PushCarInfo(r.deviceId, 0, r.text), 1);
        ASSERT_TRUE(QtWaitUntil([&] { return fixes.entries.size() > before; }));
        const FixLog::Entry& e = fixes.entries.back();
        EXPECT_EQ(e.id, QString(r.deviceId));
        EXPECT_NEAR(e.position.latitude, r.latitude, 1e-6);
        EXPECT_NEAR(e.position.longitude, r.longitude, 1e-6);
        EXPECT_FLOAT_EQ(e.position.speed, r.speed);
        EXPECT_EQ(std::memcmp(&e.position, findDevice(r.deviceId)->gpsPosition, sizeof e.position),
                  0);
    }
    CDevice* car = findDevice("car-1");
    EXPECT_STREQ(car->gpsInfo, "lane 2");
    GpsStatus status{};
    std::memcpy(&status, car->gpsStatus, sizeof status);
    EXPECT_EQ(std::vector<int>(status.place, status.place + 8),
              (std::vector<int>{0, 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(storedFix("car-1").year, 2024);
}

// The slot itself: a length beyond the text parses the text; a channel id finds its device;
// kind 1 goes to the channel's playback record and setPlayBackGps, not to the device; unknown ids
// and refused texts do nothing.
TEST_F(GpsClientTest, ParseSlotTakesOnlyTheTextThatIsThere) {
    CClient* client = loggedIn();
    FixLog fixes;
    FixLog playback;
    fixes.watch(client, &CClient::setGPS);
    playback.watch(client, &CClient::setPlayBackGps);
    const QByteArray text("GPS:$GPRMC,081836,A,3751.65,N,14507.36,E,0,0,130924;");

    client->onParseGPS(QStringLiteral("car-1"), text, 100000);
    ASSERT_EQ(fixes.entries.size(), 1u);
    EXPECT_NEAR(fixes.entries[0].position.latitude, 37.860833, 1e-6);

    client->onParseGPS(QStringLiteral("van-1-2"), text, text.size(), 0);
    ASSERT_EQ(fixes.entries.size(), 2u);
    EXPECT_EQ(fixes.entries[1].id, QStringLiteral("van-1-2"));
    EXPECT_NEAR(storedFix("van-1").longitude, 145.122667, 1e-6);

    // Kind 1: the played channel's playback record keeps the fix; the device does not.
    PlaybackFileList played;
    findChannel(QStringLiteral("ipc-1-1"))->setPlaybackState(&played);
    client->onParseGPS(QStringLiteral("ipc-1-1"),
                       QByteArray("GPS:$GPRMC,081836,A,3751.65,S,14507.36,W,10.0,0,130924;"), 60,
                       1);
    findChannel(QStringLiteral("ipc-1-1"))->setPlaybackState(nullptr);
    ASSERT_EQ(playback.entries.size(), 1u);
    EXPECT_EQ(playback.entries[0].id, QStringLiteral("ipc-1-1"));
    EXPECT_NEAR(playback.entries[0].position.longitude, -145.122667, 1e-6);
    EXPECT_NEAR(played.latitude, -37.860833, 1e-6);
    EXPECT_NEAR(played.longitude, -145.122667, 1e-6);
    EXPECT_FLOAT_EQ(played.speedKmh, 18.52f);
    EXPECT_EQ(storedFix("ipc-1").latitude, 0.0);

    client->onParseGPS(QStringLiteral("nobody"), text, text.size(), 0);
    client->onParseGPS(QStringLiteral("car-1"), text, -1, 0);
    // A negative length whose low 32 bits name the whole text is still negative.
    client->onParseGPS(QStringLiteral("car-1"), text, long(text.size()) - 0x100000000L, 0);
    client->onParseGPS(QStringLiteral("car-1"), QByteArray("GPS:no end"), 10, 0);
    client->onParseGPS(QStringLiteral("car-1"), QByteArray(300, ';'), 300, 0);
    EXPECT_EQ(fixes.entries.size(), 2u);
    EXPECT_EQ(playback.entries.size(), 1u);
}

// The simulator's first two recorders (car-1, then ipc-1) drive their routes, one point every
// 100 ms instead of every second.
class MovingVehicleClientTest : public ClientE2eTest {
protected:
    void configurePlatform(SimPlatformOptions& options) override {
        options.vehicles = 2;
        options.vehicleIntervalMs = 100;
    }
};

// The step of a vehicle's route that a fix lies on; -1 when it lies on none.
int routeStep(int vehicle, const GpsPosition& fix) {
    for (int step = 0; step < kSimRouteSteps; ++step) {
        const SimRoutePoint point = SimVehicleRoutePoint(vehicle, step);
        if (std::fabs(point.latitude - fix.latitude) < 1e-5 &&
            std::fabs(point.longitude - fix.longitude) < 1e-5) {
            return step;
        }
    }
    return -1;
}

// The upload texts of a driving vehicle reach setGPS through the SDK as points of its route,
// each further along it than the one before (the texts of one tick reach the GUI thread as
// the last of them, so steps may be passed over); the second vehicle drives its own route.
TEST_F(MovingVehicleClientTest, UploadsOfAVehicleFollowItsRoute) {
    ASSERT_EQ(m_platform->VehicleIds(), (std::vector<std::string>{"car-1", "ipc-1"}));
    CClient* client = loggedIn();
    std::vector<GpsPosition> car;
    std::vector<GpsPosition> camera;
    QObject receiver;  // disconnects before the vectors go
    QObject::connect(client, &CClient::setGPS, &receiver, [&](QString id, void* fix) {
        const GpsPosition& position = *static_cast<const GpsPosition*>(fix);
        if (id == QStringLiteral("car-1")) {
            car.push_back(position);
        } else if (id == QStringLiteral("ipc-1")) {
            camera.push_back(position);
        } else {
            ADD_FAILURE() << "setGPS of " << id.toStdString();
        }
    });
    ASSERT_TRUE(QtWaitUntil([&] { return car.size() >= 3 && !camera.empty(); }));
    int previous = -1;
    for (size_t i = 0; i < 3; ++i) {
        const int step = routeStep(0, car[i]);
        ASSERT_GE(step, 0) << i << ": " << car[i].latitude << ", " << car[i].longitude;
        EXPECT_NEAR(car[i].speed, SimVehicleRoutePoint(0, step).speedKmh, 0.1) << i;
        if (previous >= 0) {
            // Forward along the route, past its end to its start at most half a round.
            const int ahead = (step - previous + kSimRouteSteps) % kSimRouteSteps;
            EXPECT_GE(ahead, 1) << i;
            EXPECT_LT(ahead, kSimRouteSteps / 2) << i;
        }
        previous = step;
    }
    EXPECT_GE(routeStep(1, camera[0]), 0);
    EXPECT_EQ(routeStep(0, camera[0]), -1);
}

TEST_F(GpsClientTest, UploadSwitchOffCleansTheMarker) {
    CClient* client = loggedIn();
    // The switch goes to the device's server, known once the device's grant is back.
    ASSERT_TRUE(QtWaitUntil([] { return devicesServed({"car-1"}); }));
    QSignalSpy cleaned(client, &CClient::cleanGps);
    EXPECT_GE(client->setDeviceUploadData(QStringLiteral("car-1"), 1), 0);
    EXPECT_EQ(m_platform->Dms().UploadSwitch("car-1"), 1);
    EXPECT_EQ(cleaned.count(), 0);
    EXPECT_GE(client->setDeviceUploadData(QStringLiteral("car-1"), 0), 0);
    EXPECT_EQ(m_platform->Dms().UploadSwitch("car-1"), 0);
    ASSERT_EQ(cleaned.count(), 1);
    EXPECT_EQ(cleaned.at(0).at(0).toString(), QStringLiteral("car-1"));
    EXPECT_LT(client->setDeviceUploadData(QStringLiteral("nobody"), 0), 0);
    EXPECT_EQ(cleaned.count(), 1);
}

std::vector<double> latitudes(const QList<P_Client_GpsPoint>& points) {
    std::vector<double> out;
    for (const P_Client_GpsPoint& p : points) {
        out.push_back(p.latitude);
    }
    return out;
}

// Two devices with tracks and one without: the first track is drawn, a query while busy asks
// the SDK nothing, and queryPath moves on past the device without a track (with its prompt).
// The queries run off the GUI thread: each answer comes later.
TEST_F(GpsClientTest, TrackQueryWalksTheDevices) {
    CClient* client = loggedIn();
    m_platform->Dms().SetConfig("car-1", 12, 0, gpstrack::trackBlock(22, {500, 10}));
    m_platform->Dms().SetConfig("van-1", 12, 0, gpstrack::trackBlock(23, {250}));
    QSignalSpy drawn(client, &CClient::playbackPath);
    client->setPathTime(QDateTime(QDate(2026, 12, 1), QTime(8, 0)),
                        QDateTime(QDate(2026, 12, 1), QTime(9, 30)));
    client->addPathDevice(QStringLiteral("car-1"));
    client->addPathDevice(QStringLiteral("ipc-1"));
    client->addPathDevice(QStringLiteral("van-1"));
    ASSERT_TRUE(QtWaitUntil([] { return devicesServed({"car-1", "ipc-1", "van-1"}); }));

    ASSERT_EQ(client->queryNextPath(), 0);
    EXPECT_EQ(client->queryNextPath(), -2);  // asked while the answer has not come
    ASSERT_TRUE(QtWaitUntil([&] { return drawn.count() == 1; }));
    EXPECT_EQ(latitudes(client->getPathPoints()), (std::vector<double>{22.5, 22.01}));
    const size_t asked = m_platform->Dms().Log().Count(CYQOP_cuQueryDevSetting);
    EXPECT_EQ(client->queryNextPath(), -2);  // the track is drawn until queryPath
    EXPECT_EQ(m_platform->Dms().Log().Count(CYQOP_cuQueryDevSetting), asked);
    EXPECT_TRUE(m_boxes.isEmpty());

    client->queryPath();
    ASSERT_TRUE(QtWaitUntil([&] { return drawn.count() == 2; }));
    EXPECT_EQ(latitudes(client->getPathPoints()), (std::vector<double>{23.25}));
    ASSERT_TRUE(QtWaitUntil([&] { return m_boxes.size() == 1; }));
    EXPECT_EQ(m_boxes[0].kind, ModalBoxKind::Warning);
    EXPECT_EQ(m_boxes[0].title, QStringLiteral("Prompt"));
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("No track was recorded in this period!"));

    // Nothing left: the map's next move-on asks nothing and shows nothing.
    client->queryPath();
    EXPECT_EQ(client->queryNextPath(), -1);
    EXPECT_TRUE(QtWaitUntil([] { return CServerCalls::runningCount() == 0; }));
    EXPECT_EQ(drawn.count(), 2);
    EXPECT_EQ(m_boxes.size(), 1);
}

// A device server that answers late holds no GUI thread: the query returns at once and the
// track comes with the answer.
TEST_F(GpsClientTest, ATrackAnsweredLateComesWithoutHoldingTheGuiThread) {
    CClient* client = loggedIn();
    m_platform->Dms().SetConfig("car-1", 12, 0, gpstrack::trackBlock(22, {500, 10}));
    ASSERT_TRUE(QtWaitUntil([] { return devicesServed({"car-1"}); }));
    QSignalSpy drawn(client, &CClient::playbackPath);
    client->setPathTime(QDateTime(QDate(2026, 12, 1), QTime(8, 0)),
                        QDateTime(QDate(2026, 12, 1), QTime(9, 30)));
    client->addPathDevice(QStringLiteral("car-1"));
    // The look for the device's server above asked once already: the query's question is the
    // next one, which may come before the first look for it.
    const size_t asked = m_platform->Dms().Log().Count(CYQOP_cuQueryDevSetting);
    m_platform->Dms().DelayAnswers(CYQOP_cuQueryDevSetting, CSimServer::kHoldForever, -1);
    ASSERT_EQ(client->queryNextPath(), 0);
    ASSERT_TRUE(QtWaitUntil(
        [&] { return m_platform->Dms().Log().Count(CYQOP_cuQueryDevSetting) == asked + 1; }));
    EXPECT_EQ(drawn.count(), 0);
    m_platform->Dms().ReleaseAnswers(CYQOP_cuQueryDevSetting);
    ASSERT_TRUE(QtWaitUntil([&] { return drawn.count() == 1; }));
    EXPECT_EQ(latitudes(client->getPathPoints()), (std::vector<double>{22.5, 22.01}));
    EXPECT_TRUE(m_boxes.isEmpty());
}

// The controller cleared up while a track walk waits for its first device: the walk asks no
// further device, so the clear-up waits for the one question, not one for every device.
TEST_F(GpsClientTest, AClearUpDuringATrackWalkWaitsForOneDeviceOnly) {
    CClient* client = loggedIn();
    ASSERT_TRUE(QtWaitUntil([] { return devicesServed({"car-1", "ipc-1", "van-1"}); }));
    client->setPathTime(QDateTime(QDate(2026, 12, 1), QTime(8, 0)),
                        QDateTime(QDate(2026, 12, 1), QTime(9, 30)));
    for (const char* id : {"car-1", "ipc-1", "van-1"}) {
        client->addPathDevice(QLatin1String(id));
    }
    const size_t asked = m_platform->Dms().Log().Count(CYQOP_cuQueryDevSetting);
    m_platform->Dms().DelayAnswers(CYQOP_cuQueryDevSetting, CSimServer::kHoldForever, -1);
    client->queryPath();
    ASSERT_TRUE(QtWaitUntil(
        [&] { return m_platform->Dms().Log().Count(CYQOP_cuQueryDevSetting) == asked + 1; }));
    // The first device answers once the clear-up waits; the rest would be asked at once.
    std::thread release([&] {
        ASSERT_TRUE(sendral::test::WaitUntil([] { return CServerCalls::ending(); }));
        m_platform->Dms().ReleaseAnswers(CYQOP_cuQueryDevSetting);
    });
    CServerCalls::endAll();
    release.join();
    EXPECT_FALSE(CServerCalls::ending());
    EXPECT_EQ(m_platform->Dms().Log().Count(CYQOP_cuQueryDevSetting), asked + 1);
}

// A device listed twice in one search is asked once: after its track the walk moves on to the
// next device, not to the same one again.
TEST_F(GpsClientTest, ADeviceListedTwiceIsAskedOnce) {
    CClient* client = loggedIn();
    m_platform->Dms().SetConfig("car-1", 12, 0, gpstrack::trackBlock(22, {500}));
    m_platform->Dms().SetConfig("van-1", 12, 0, gpstrack::trackBlock(23, {250}));
    ASSERT_TRUE(QtWaitUntil([] { return devicesServed({"car-1", "van-1"}); }));
    QSignalSpy drawn(client, &CClient::playbackPath);
    client->setPathTime(QDateTime(QDate(2026, 12, 1), QTime(8, 0)),
                        QDateTime(QDate(2026, 12, 1), QTime(9, 30)));
    for (const char* id : {"car-1", "car-1", "van-1", "car-1"}) {
        client->addPathDevice(QLatin1String(id));
    }
    ASSERT_EQ(client->queryNextPath(), 0);
    ASSERT_TRUE(QtWaitUntil([&] { return drawn.count() == 1; }));
    EXPECT_EQ(latitudes(client->getPathPoints()), (std::vector<double>{22.5}));
    client->queryPath();
    ASSERT_TRUE(QtWaitUntil([&] { return drawn.count() == 2; }));
    EXPECT_EQ(latitudes(client->getPathPoints()), (std::vector<double>{23.25}));
    client->queryPath();
    EXPECT_TRUE(QtWaitUntil([] { return CServerCalls::runningCount() == 0; }));
    EXPECT_EQ(client->queryNextPath(), -1);
    EXPECT_EQ(drawn.count(), 2);
}

// The session ends with a track drawn and a device still to walk: nothing of that search is
// left behind, neither its points, nor its devices, nor its busy state.
TEST_F(GpsClientTest, AClearUpLeavesNoTrackSearchBehind) {
    CClient* client = loggedIn();
    m_platform->Dms().SetConfig("car-1", 12, 0, gpstrack::trackBlock(22, {500}));
    ASSERT_TRUE(QtWaitUntil([] { return devicesServed({"car-1", "van-1"}); }));
    QSignalSpy drawn(client, &CClient::playbackPath);
    client->setPathTime(QDateTime(QDate(2026, 12, 1), QTime(8, 0)),
                        QDateTime(QDate(2026, 12, 1), QTime(9, 30)));
    client->addPathDevice(QStringLiteral("car-1"));
    client->addPathDevice(QStringLiteral("van-1"));
    ASSERT_EQ(client->queryNextPath(), 0);
    ASSERT_TRUE(QtWaitUntil([&] { return drawn.count() == 1; }));
    client->clearUp();
    EXPECT_TRUE(client->getPathPoints().isEmpty());
    EXPECT_EQ(client->queryNextPath(), -1) << "no device left, and not busy";
    EXPECT_EQ(drawn.count(), 1);
}

TEST_F(GpsClientTest, FenceListAndRecordsAreCappedAndDecoded) {
    CClient* client = loggedIn();
    SimFence wide;
    wide.name = "\xb3\xb5\xb6\xd3";  // GB18030
    wide.type = 1;
    for (int i = 1; i <= 250; ++i) {
        wide.devices.push_back("d" + std::to_string(i));
    }
    const uint32_t first = m_platform->Cms().AddFence(wide);
    for (int i = 1; i < 600; ++i) {
        m_platform->Cms().AddFence(SimFence{});
    }
    ASSERT_EQ(refreshFences(client), 0);
    FenceInfo info;
    ASSERT_EQ(client->getFenceInfo(first, info), 0);
    EXPECT_EQ(info.id, first);
    EXPECT_EQ(info.type, 1);
    EXPECT_EQ(info.name, QString::fromUtf8("车队"));
    ASSERT_EQ(info.devices.size(), 200);
    EXPECT_EQ(info.devices.last(), QStringLiteral("d200"));
    client->getFenceInfo(first + 511, info);
    EXPECT_EQ(info.id, first + 511);
    client->getFenceInfo(first + 512, info);
    EXPECT_EQ(info.id, 0u);

    EXPECT_TRUE(info.refreshed);

    // A refused list keeps the cache, every fence marked not refreshed, and tells the SDK's code.
    m_platform->Cms().RefuseNext(CYQOP_cuGetAllFences, 500);
    EXPECT_LT(refreshFences(client), 0);
    client->getFenceInfo(first, info);
    EXPECT_EQ(info.id, first);
    EXPECT_FALSE(info.refreshed);
}

TEST_F(GpsClientTest, FenceChangesReachTheCacheOnlyWhenAccepted) {
    CClient* client = loggedIn();
    const auto [created, id] =
        changeFence(client, 0, QString::fromUtf8("车队"), QStringLiteral("(1,2)(3,4)"), 1);
    ASSERT_EQ(created, 0);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(m_platform->Cms().Fences()[id].name, "\xb3\xb5\xb6\xd3");
    EXPECT_EQ(m_platform->Cms().Fences()[id].data, "(1,2)(3,4)");
    FenceInfo info;
    client->getFenceInfo(id, info);
    EXPECT_EQ(info.id, id);
    EXPECT_EQ(info.type, 1);
    EXPECT_EQ(info.name, QString::fromUtf8("车队"));
    EXPECT_EQ(info.geometry, QStringLiteral("(1,2)(3,4)"));
    // A refresh reads the outline of the server's fence with its record.
    ASSERT_EQ(refreshFences(client), 0);
    client->getFenceInfo(id, info);
    EXPECT_EQ(info.geometry, QStringLiteral("(1,2)(3,4)"));
    EXPECT_EQ(info.name, QString::fromUtf8("车队"));

    FenceInfo assigned = info;
    assigned.devices = QStringList{QStringLiteral("car-1"), QStringLiteral("van-1")};
    m_platform->Cms().RefuseNext(CYQOP_cuSetFenceInfo, 500);
    EXPECT_LT(client->setFenceInfo(id, assigned), 0);
    client->getFenceInfo(id, info);
    EXPECT_TRUE(info.devices.isEmpty());
    EXPECT_TRUE(m_platform->Cms().Fences()[id].devices.empty());
    EXPECT_GE(client->setFenceInfo(id, assigned), 0);
    client->getFenceInfo(id, info);
    EXPECT_EQ(info.devices, assigned.devices);
    EXPECT_EQ(m_platform->Cms().Fences()[id].devices, (std::vector<std::string>{"car-1", "van-1"}));

    m_platform->Cms().RefuseNext(CYQOP_cuModifyFence, 500);
    EXPECT_LT(changeFence(client, id).first, 0);
    client->getFenceInfo(id, info);
    EXPECT_EQ(info.id, id);
    EXPECT_EQ(m_platform->Cms().Fences().count(id), 1u);
    EXPECT_GE(changeFence(client, id).first, 0);
    client->getFenceInfo(id, info);
    EXPECT_EQ(info.id, 0u);
    EXPECT_TRUE(m_platform->Cms().Fences().empty());
}

// A refresh that began before this client's own change would take the change back when it
// ends: it reads again instead, and its one answer holds the change.
TEST_F(GpsClientTest, ARefreshReadBeforeAChangeReadsAgain) {
    CClient* client = loggedIn();
    m_platform->Cms().DelayAnswers(CYQOP_cuGetAllFences, CSimServer::kHoldForever, 1);
    QSignalSpy refreshed(client->gps(), &CGpsTracks::fencesRefreshed);
    client->gps()->refreshFences();
    ASSERT_TRUE(
        QtWaitUntil([&] { return m_platform->Cms().Log().Count(CYQOP_cuGetAllFences) == 1; }));
    client->gps()->refreshFences();  // joins the running one
    EXPECT_TRUE(client->gps()->refreshingFences());
    const unsigned id =
        changeFence(client, 0, QStringLiteral("Ring"), QStringLiteral("(1,2)")).second;
    ASSERT_NE(id, 0u);
    m_platform->Cms().ReleaseAnswers(CYQOP_cuGetAllFences);
    ASSERT_TRUE(QtWaitUntil([&] { return !refreshed.isEmpty(); }));
    EXPECT_EQ(m_platform->Cms().Log().Count(CYQOP_cuGetAllFences), 2u);
    EXPECT_EQ(refreshed.size(), 1);
    FenceInfo info;
    client->getFenceInfo(id, info);
    EXPECT_EQ(info.id, id);
    EXPECT_TRUE(info.refreshed);
}

// The cache a refresh leaves: what it read replaces, what it could not read stays marked, and
// only what the server's whole list no longer names (or refused) goes.
// A record read afresh (as the assignment dialog does) while a refresh is reading is not taken
// back by the refresh's older answer.
TEST_F(GpsClientTest, ARecordReadDuringARefreshIsNotTakenBackByIt) {
    CClient* client = loggedIn();
    const uint32_t id = m_platform->Cms().AddFence(SimFence{"Alpha", 1, "(1,2)(3,4)", {}});
    ASSERT_EQ(refreshFences(client), 0);
    QSignalSpy refreshed(client->gps(), &CGpsTracks::fencesRefreshed);
    const size_t asked = m_platform->Cms().Log().Count(CYQOP_cuGetFenceInfo);
    m_platform->Cms().DelayAnswers(CYQOP_cuGetFenceInfo, CSimServer::kHoldForever);
    client->gps()->refreshFences();
    ASSERT_TRUE(
        QtWaitUntil([&] { return m_platform->Cms().Log().Count(CYQOP_cuGetFenceInfo) > asked; }));
    ASSERT_TRUE(m_platform->Cms().SetFenceDevices(id, {"car-1"}));
    FenceInfo info;
    ASSERT_EQ(client->gps()->readFenceInfo(id, info), 0);
    EXPECT_EQ(info.devices, QStringList{QStringLiteral("car-1")});
    m_platform->Cms().ReleaseAnswers(CYQOP_cuGetFenceInfo);
    ASSERT_TRUE(QtWaitUntil([&] { return !refreshed.isEmpty(); }));
    client->getFenceInfo(id, info);
    EXPECT_EQ(info.devices, QStringList{QStringLiteral("car-1")});
}

TEST(FenceReadMerge, KeepsWhatItCouldNotReadAndDropsOnlyWhatTheListNoLongerNames) {
    const auto fence = [](unsigned id, const char* name) {
        FenceInfo info;
        info.id = id;
        info.name = QString::fromLatin1(name);
        return info;
    };
    QMap<unsigned, FenceInfo> cached;
    for (unsigned id : {1u, 2u, 3u, 4u}) {
        cached.insert(id, fence(id, "old"));
    }
    struct Row {
        const char* what;
        bool listed;
        QList<unsigned> ids;
        QList<unsigned> read;
        QMap<unsigned, bool> expected;  // id -> refreshed
    } rows[] = {
        {"no list: all kept, none refreshed",
         false,
         {},
         {},
         {{1, false}, {2, false}, {3, false}, {4, false}}},
        {"whole read", true, {1, 2, 5}, {1, 2, 5}, {{1, true}, {2, true}, {5, true}}},
        {"time-out after the first", true, {1, 2, 3, 5}, {1}, {{1, true}, {2, false}, {3, false}}},
        // The SDK tells no deleted fence from an error: only the list removes one.
        {"error, not deleted", true, {1, 2}, {1}, {{1, true}, {2, false}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fenceread::FenceRead read;
        read.listed = row.listed;
        read.ids = row.ids;
        for (unsigned id : row.read) {
            read.read.insert(id, fence(id, "new"));
        }
        const QMap<unsigned, FenceInfo> merged = fenceread::merge(cached, read);
        EXPECT_EQ(merged.keys(), row.expected.keys());
        for (auto it = row.expected.constBegin(); it != row.expected.constEnd(); ++it) {
            EXPECT_EQ(merged.value(it.key()).refreshed, it.value()) << it.key();
            EXPECT_EQ(merged.value(it.key()).name, QLatin1String(it.value() ? "new" : "old"));
        }
    }
}

}  // namespace
