#pragma once
// The map view against the real SDK and the simulated platform: the controller logged in, a
// four-camera bus beside the live fixture's recorders, positions pushed by the simulated device
// server as the recorders' upload texts, and a view with short replay and centring times.

#include <QJsonArray>
#include <QJsonObject>
#include <QWebFrame>
#include <QWebPage>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "client/controller/devices/DeviceManager.h"
#include "client/controller/devices/DeviceNodes.h"
#include "client/map/MapDisplayBox.h"
#include "client/map/MapOSDWidget.h"
#include "client/map/MapView.h"
#include "client/map/bridge/GoogleMapView.h"
#include "client/services/map/GPSRMCParse.h"
#include "tests/client/controller/LiveFixture.h"
#include "tests/client/map/MapPageTestSupport.h"
#include "tests/client/map/MapScriptRecorder.h"
#include "tools/platform-sim/app/SimVehicles.h"

class MapViewFixture : public LiveFixture {
public:
    // The page a map view serves: the live page's takes live positions, the playback page's
    // those of played recordings.
    enum class MapKind { Live, Playback };
    friend void PrintTo(MapKind kind, std::ostream* out) {
        *out << (kind == MapKind::Live ? "live" : "playback");
    }

protected:
    static constexpr const char* kBus = "bus-4";

    void SetUp() override {
        LiveFixture::SetUp();
        const QString resources = resourceFolder();
        if (!resources.isEmpty()) {
            const QString app = CInitLanguage::instance()->appPath();
            CInitLanguage::release();
            CInitLanguage::instance()->init(app, resources);
        }
        m_client = loggedIn();
        ASSERT_TRUE(sendral::test::QtWaitUntil([] { return getDeviceStatus(kBus) == 1; }));
    }
    void TearDown() override {
        if (CMapDisplayBox* box = CMapDisplayBox::existing()) {
            box->hide();
            box->onClosed();
            // The box lives as long as the process: each case starts with a new one, so no
            // window, picture or active window carries over from the case before.
            CMapDisplayBox::release();
        }
        m_view.reset();
        LiveFixture::TearDown();
    }

    void configureCms(SimCmsConfig& config) override {
        LiveFixture::configureCms(config);
        for (const char* camera : {"bus-4$0", "bus-4$1", "bus-4$2", "bus-4$3"}) {
            config.videoUrls[camera] = m_media.Url("/live/cam");
        }
    }

    // The live fixture's organisation with a four-camera bus in the North.
    std::string organisationText() const override {
        const std::string rights = "9001:1,2$9002:1,2$9007:1,2";
        return orgtext::organization(
            orgtext::department(
                1, "North",
                orgtext::device("car-1", "bus:7", 2, rights, {{1, "front/left"}, {2, "rear"}}) +
                    orgtext::device("ipc-1", "ipc", 1, "9001:1$9002:1", {{1, "lens"}}) +
                    orgtext::device(kBus, "bus 4", 4, "9001:1,2,3,4$9002:1,2,3,4$9007:1,2,3,4",
                                    {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}})) +
            orgtext::department(2, "South",
                                orgtext::device("van-1", "van", 2, rights, {{1, "x"}, {2, "y"}})));
    }

    // The resource folder the client reads (empty: the source tree's).
    virtual QString resourceFolder() const { return QString(); }

    // A map view with short times; with a recorder, the page's calls go there.
    CMapView* makeView(maptest::ScriptRecorder* recorder = nullptr, MapKind kind = MapKind::Live) {
        m_view = std::make_unique<CMapView>();
        m_view->setReplayInterval(30);
        m_view->setCentringDelay(10);
        if (kind == MapKind::Live) {
            m_view->connectLiveGps();
        } else {
            m_view->connectPlaybackGps();
        }
        if (recorder) {
            m_view->setScriptSink(recorder);
        }
        m_view->resize(640, 480);
        // The page is made and loads now, as when the view is first shown.
        m_view->webView();
        return m_view.get();
    }
    bool waitReady() {
        return sendral::test::QtWaitUntil([&] { return m_view->isReady(); });
    }

    // Pushes an upload text for the device and waits until the controller has its fix.
    bool push(const QString& deviceId, const std::string& text) {
        const int before = m_fixes;
        auto connection = QObject::connect(m_client, &CClient::setGPS, m_client,
                                           [this](QString, void*) { ++m_fixes; });
        const bool sent = m_platform->Dms().PushCarInfo(deviceId.toStdString(), 0, text) == 1;
        const bool arrived = sent && sendral::test::QtWaitUntil([&] { return m_fixes > before; });
        QObject::disconnect(connection);
        return arrived;
    }
    // An upload text of a fix at that point, course (degrees) and speed (knots).
    static std::string fixText(double latitude, double longitude, double course = 0,
                               double knots = 0) {
        SimRoutePoint point;
        point.latitude = latitude;
        point.longitude = longitude;
        point.courseDegrees = course;
        point.speedKmh = knots * 1.852;
        return SimVehicleUploadText(point, 1726215516);
    }

    // The device's last fix as the controller keeps it.
    static GpsPosition storedFix(const QString& deviceId) {
        GpsPosition position{};
        std::memcpy(&position, findDevice(deviceId)->gpsPosition, sizeof position);
        return position;
    }

    QJsonObject state() { return maptest::MapState(*m_view->webView()); }
    QVariant evaluate(const QString& script) {
        return maptest::Evaluate(*m_view->webView(), script);
    }

    CClient* m_client = nullptr;
    std::unique_ptr<CMapView> m_view;
    int m_fixes = 0;
};
