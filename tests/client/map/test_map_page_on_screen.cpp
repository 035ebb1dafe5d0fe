// The offline map page on a real X server (Xvfb), as a person sees it: three vehicle markers, a
// track and a fence of two polygons drawn through the bridge, read back from the screen. The
// screenshot is kept as a test artefact and checked for marker, track and polygon pixels at
// their places and for marker pixels nowhere else.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonObject>
#include <QScreen>

#include <functional>
#include <vector>

#include "client/map/bridge/GoogleMapView.h"
#include "client/services/map/OutlineWalk.h"
#include "tests/client/map/MapPageTestSupport.h"
#include "tests/support/QtWaitUntil.h"

namespace {

using sendral::test::QtWaitUntil;

struct Place {
    double latitude;
    double longitude;
};

bool IsMarkerRed(QRgb p) {
    return qRed(p) > 170 && qGreen(p) < 90 && qBlue(p) < 90;
}
bool IsTrackBlue(QRgb p) {
    return qBlue(p) > 150 && qRed(p) < 90 && qGreen(p) < 140;
}
// The fence fill over the map's background, or its outline.
bool IsFenceOrange(QRgb p) {
    return qRed(p) > 200 && qRed(p) - qBlue(p) > 40 && qGreen(p) > 90 && qGreen(p) < 225;
}

int CountNear(const QImage& shot, QPoint at, int radius, const std::function<bool(QRgb)>& is) {
    int count = 0;
    for (int y = at.y() - radius; y <= at.y() + radius; ++y) {
        for (int x = at.x() - radius; x <= at.x() + radius; ++x) {
            if (shot.rect().contains(x, y) && is(shot.pixel(x, y))) {
                ++count;
            }
        }
    }
    return count;
}

class MapPageOnScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
        view.resize(640, 480);
        view.move(10, 10);
        view.show();
        ASSERT_TRUE(sendral::test::WaitExposed(&view));
        ASSERT_TRUE(maptest::LoadMapPage(view, answers));
    }
    QImage Grab() {
        const QPoint origin = view.mapToGlobal(QPoint(0, 0));
        return view.screen()
            ->grabWindow(0, origin.x(), origin.y(), view.width(), view.height())
            .toImage();
    }
    QPoint OnView(const Place& p) {
        const QJsonObject v = maptest::MapState(view).value("view").toObject();
        const double scale = v.value("scale").toDouble();
        return QPoint(
            qRound(view.width() / 2.0 + (p.longitude - v.value("lon").toDouble()) * scale),
            qRound(view.height() / 2.0 - (p.latitude - v.value("lat").toDouble()) * scale));
    }

    QGoogleMapView view;
    maptest::PageAnswers answers;
};

TEST_F(MapPageOnScreenTest, MarkersTrackAndFenceShowWhereTheyWereDrawn) {
    view.setCenter(39.9, 116.4);
    const std::vector<Place> markers = {{39.96, 116.32}, {39.96, 116.48}, {39.84, 116.40}};
    for (int id = 0; id < 3; ++id) {
        view.setMarker(markers[id].latitude, markers[id].longitude, id, false);
        view.setMarkerDirection(id, id * 2);
    }
    view.setPath(0, 39.87, 116.26);
    view.setPath(0, 39.87, 116.54);
    const char* outline =
        "{(116.30,39.88)(116.36,39.88)(116.33,39.92)}{(116.44,39.88)(116.50,39.88)(116.47,39.92)}";
    for (const auto& p : outlinewalk::walk(outline)) {
        view.drawPolygon(9, p.polygon, QByteArray::fromStdString(p.second),
                         QByteArray::fromStdString(p.first));
    }

    std::vector<QPoint> expected;
    for (const Place& m : markers) {
        expected.push_back(OnView(m));
    }
    QImage shot;
    ASSERT_TRUE(QtWaitUntil([&] {
        shot = Grab();
        for (const QPoint& at : expected) {
            if (CountNear(shot, at, 6, IsMarkerRed) < 20) {
                return false;
            }
        }
        return true;
    })) << "no marker pixels at their places";

    const QString folder = qEnvironmentVariable("MAP_SHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/map_page.png"));
    ASSERT_EQ(shot.size(), QSize(640, 480));

    // Marker pixels only around the three markers.
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (!IsMarkerRed(shot.pixel(x, y))) {
                continue;
            }
            bool nearOne = false;
            for (const QPoint& at : expected) {
                nearOne = nearOne || (std::abs(at.x() - x) <= 14 && std::abs(at.y() - y) <= 14);
            }
            ASSERT_TRUE(nearOne) << "a marker pixel at " << x << "," << y;
        }
    }
    // The track between its two points, and both polygons of the fence around their middles.
    EXPECT_GT(CountNear(shot, OnView({39.87, 116.36}), 3, IsTrackBlue), 5);
    EXPECT_GT(CountNear(shot, OnView({39.895, 116.33}), 4, IsFenceOrange), 40);
    EXPECT_GT(CountNear(shot, OnView({39.895, 116.47}), 4, IsFenceOrange), 40);
    // Between the polygons the map's background shows.
    EXPECT_EQ(CountNear(shot, OnView({39.895, 116.40}), 4, IsFenceOrange), 0);
}

}  // namespace
