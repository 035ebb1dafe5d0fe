// The live page in map mode on a real X server (Xvfb), through the real SDK against the simulated
// platform: two vehicles report positions, one is followed and its balloon opens its four cameras
// in the floating box. The screen is read back and checked for structure: the vehicles' markers
// where the page says they are, the strip's text in the map's orange, and the box on the map's
// top-right corner with video in its four windows; the strip's name and speed are compared with
// the text they should show. The screenshot is kept as a test artefact.
#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QScreen>

#include "client/map/MapDisplayBox.h"
#include "client/map/MapOSDWidget.h"
#include "client/map/MapView.h"
#include "client/map/bridge/GoogleMapView.h"
#include "client/wall/RenderFrame.h"
#include "tests/client/live/LivePageFixture.h"
#include "tests/client/map/MapPageTestSupport.h"
#include "tools/platform-sim/app/SimVehicles.h"

namespace {

using sendral::test::QtWaitUntil;

QRect onScreen(const QWidget* w) {
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

int distance(const QColor& a, const QColor& b) {
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

// Points of a 4 x 4 grid over the frame's top two thirds that show the frame's last picture.
int matchingPoints(const QImage& shot, const QRect& frame, const QImage& picture) {
    if (picture.isNull() || frame.isEmpty()) {
        return 0;
    }
    const QImage scaled = picture.scaled(frame.size());
    int matches = 0;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            const QPoint at(frame.width() * (2 * i + 1) / 8, frame.height() * 2 * (2 * j + 1) / 24);
            matches += distance(scaled.pixelColor(at), shot.pixelColor(frame.topLeft() + at)) < 90;
        }
    }
    return matches;
}

// The strip's text as the test expects it: painted, without background, by a twin of the strip
// beside it (so with its font and style) on a transparent image.
QImage stripText(CMapOSDWidget* osd, const QString& name, double speed) {
    CMapOSDWidget twin(osd->parentWidget());
    twin.resize(osd->size());
    twin.setName(name);
    twin.setAddress(osd->address());
    twin.setPosition(osd->latitude(), osd->longitude(), speed);
    QImage image(osd->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    twin.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Of the strip's pixels that the expected text covers and another text does not, or the other
// way round, the share where the screen shows what the expected text makes it show: text (nearer
// the text's colour than the strip's background) where it covers the pixel, background where not.
double screenAgrees(const QImage& shot, const QRect& strip, const QImage& expected,
                    const QImage& other) {
    QHash<QRgb, int> colours;
    for (int y = strip.top(); y <= strip.bottom(); ++y) {
        for (int x = strip.left(); x <= strip.right(); ++x) {
            ++colours[shot.pixel(x, y)];
        }
    }
    QRgb background = 0;
    for (auto it = colours.constBegin(); it != colours.constEnd(); ++it) {
        if (it.value() > colours.value(background)) {
            background = it.key();
        }
    }
    const QColor text(251, 145, 1);
    int differing = 0;
    int agreeing = 0;
    for (int y = 0; y < strip.height(); ++y) {
        for (int x = 0; x < strip.width(); ++x) {
            const bool covered = expected.pixelColor(x, y).alpha() > 128;
            if (covered == (other.pixelColor(x, y).alpha() > 128)) {
                continue;
            }
            ++differing;
            const QColor seen = shot.pixelColor(strip.topLeft() + QPoint(x, y));
            agreeing += covered == (distance(seen, text) < distance(seen, QColor(background)));
        }
    }
    return differing == 0 ? 0 : double(agreeing) / differing;
}

class MapModeOnScreenTest : public LivePageTest {
protected:
    void configureCms(SimCmsConfig& config) override {
        LivePageTest::configureCms(config);
        for (const char* camera : {"bus-4$0", "bus-4$1", "bus-4$2", "bus-4$3"}) {
            config.videoUrls[camera] = m_media.Url("/live/cam");
        }
    }
    std::string organisationText() const override {
        const std::string rights = "9001:1,2$9002:1,2$9007:1,2";
        return orgtext::organization(orgtext::department(
            1, "All",
            orgtext::device("car-1", "car", 2, rights, {{1, "front"}, {2, "rear"}}) +
                orgtext::device("ipc-1", "ipc", 1, rights, {{1, "lens"}}) +
                orgtext::device("van-1", "van", 2, rights, {{1, "x"}, {2, "y"}}) +
                orgtext::device("bus-4", "bus 4", 4, "9001:1,2,3,4$9002:1,2,3,4$9007:1,2,3,4",
                                {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}})));
    }
    bool report(const char* deviceId, double latitude, double longitude) {
        SimRoutePoint point;
        point.latitude = latitude;
        point.longitude = longitude;
        point.speedKmh = 18.52;
        const std::string text = SimVehicleUploadText(point, 1726215516);
        const int before = markerCount();
        return m_platform->Dms().PushCarInfo(deviceId, 0, text) == 1 &&
               QtWaitUntil([&] { return markerCount() > before; });
    }
    int markerCount() { return state().value("markers").toArray().size(); }
    QJsonObject state() { return maptest::MapState(*m_page->mapView()->webView()); }
};

TEST_F(MapModeOnScreenTest, MarkersStripAndTheOpenBox) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
    openPage(QSize(1000, 700));
    m_page->move(0, 0);
    ASSERT_TRUE(QtWaitUntil([&] { return m_page->mapToGlobal(QPoint(0, 0)) == QPoint(); }));
    ASSERT_TRUE(QtWaitUntil([&] { return getDeviceStatus("bus-4") == 1; }));
    m_page->setupLayouts(CMonitorPanel::MapMode);
    CMapView* map = m_page->mapView();
    ASSERT_TRUE(QtWaitUntil([&] { return map->isReady(); }));
    ASSERT_TRUE(report("bus-4", 39.9, 116.4));
    ASSERT_TRUE(report("car-1", 39.88, 116.33));
    map->setCenter(QStringLiteral("bus-4"));
    // The centring asks the page for the address; the page has none to give, so the strip shows
    // the bus's one position above its speed once the page has answered.
    ASSERT_TRUE(QtWaitUntil([&] { return !map->centringPending(); }));
    map->webView()->flushCalls();
    maptest::Evaluate(*map->webView(), "openBalloon(0); onPreview();");
    ASSERT_TRUE(map->isVideoBoxOpen());
    CMapDisplayBox* box = CMapDisplayBox::shared();
    CVideoWnd* boxWall = box->wall();

    QImage shot;
    const bool drawn = QtWaitUntil([&] {
        shot = m_page->screen()->grabWindow(0).toImage();
        for (int i = 0; i < CMapDisplayBox::kWindows; ++i) {
            const CRenderFrame* frame = boxWall->GetWidget(boxWall->GetWndHandle(i))->renderFrame();
            if (matchingPoints(shot, onScreen(frame), frame->currentPicture()) < 14) {
                return false;
            }
        }
        return true;
    });
    const QString folder = qEnvironmentVariable("WALL_SHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/live_map_mode.png"));
    ASSERT_TRUE(drawn) << "four windows of video in the box";

    // The box sits on the map's top-right corner, over the map.
    const QRect mapArea = onScreen(map);
    EXPECT_EQ(box->frameGeometry().topRight(), mapArea.topRight());
    // Each marker is drawn in the page's marker red where the page's projection puts it: both
    // vehicles' markers lie on the map beside the box, so both are looked at.
    const QRect web = onScreen(map->webView());
    const QJsonArray markers = state().value("markers").toArray();
    ASSERT_EQ(markers.size(), 2);
    int checked = 0;
    for (const QJsonValue& value : markers) {
        const QJsonObject m = value.toObject();
        const QPoint at =
            web.topLeft() + maptest::ScreenPoint(*map->webView(), m.value("lat").toDouble(),
                                                 m.value("lon").toDouble());
        if (box->frameGeometry().contains(at) || !web.contains(at)) {
            continue;  // under the box, or off the map
        }
        int red = 0;
        for (int dy = -8; dy <= 6; ++dy) {
            red += distance(shot.pixelColor(at + QPoint(0, dy)), QColor(0xd0, 0x18, 0x18)) < 60;
        }
        EXPECT_GE(red, 4) << "marker " << m.value("id").toInt() << " at " << at.x() << ","
                          << at.y();
        ++checked;
    }
    // The page fits both vehicles into view: one of them may lie under the box.
    EXPECT_GE(checked, 1) << "markers under the box or off the map were not looked at";
    // The strip names the followed bus in the map's orange, left of the map.
    CMapOSDWidget* osd = map->osdWidget();
    EXPECT_EQ(osd->name(), QStringLiteral("bus 4"));
    const QRect strip = onScreen(osd);
    ASSERT_FALSE(strip.isEmpty());
    int orange = 0;
    for (int y = strip.top(); y <= strip.bottom(); ++y) {
        for (int x = strip.left(); x <= strip.right(); ++x) {
            orange += distance(shot.pixelColor(x, y), QColor(251, 145, 1)) < 60;
        }
    }
    EXPECT_GT(orange, 30) << "the strip's text is drawn";
    // The text on the screen is the bus's name and its speed, 10 knots as 18.52 km/h: where a
    // strip with another name or speed would differ, the screen shows this one.
    EXPECT_TRUE(osd->detailText().endsWith(QStringLiteral("\n18.52km/h")))
        << osd->detailText().toStdString();
    const QString name = QStringLiteral("bus 4");
    const QImage expected = stripText(osd, name, 18.52);
    const QImage otherName = stripText(osd, QStringLiteral("bus 8"), 18.52);
    const QImage otherSpeed = stripText(osd, name, 18.53);
    EXPECT_GE(screenAgrees(shot, strip, expected, otherName), 0.9) << "the name";
    EXPECT_GE(screenAgrees(shot, strip, expected, otherSpeed), 0.9) << "the speed";
}

}  // namespace
