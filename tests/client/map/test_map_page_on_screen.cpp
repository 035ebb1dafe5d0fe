// The map page on a real X server (Xvfb), as a person sees it: three vehicle markers, a track and
// a fence of two polygons drawn through the bridge, read back from the screen; the base map from
// the simulator's tile server, and the degree grid with its notice when the tile source is unset
// or cannot be reached. The screenshots are kept as test artefacts and checked for pixels.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonObject>
#include <QScreen>

#include <functional>
#include <vector>

#include "client/map/bridge/GoogleMapView.h"
#include "client/services/map/script/OutlineWalk.h"
#include "tests/client/map/MapPageTestSupport.h"
#include "tests/support/QtWaitUntil.h"
#include "tools/platform-sim/app/SimMapTiles.h"
#include "tools/platform-sim/pictures/SimPictureServer.h"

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

bool Is(QRgb p, int r, int g, int b) {
    return std::abs(qRed(p) - r) <= 3 && std::abs(qGreen(p) - g) <= 3 &&
           std::abs(qBlue(p) - b) <= 3;
}
// The degree grid's lines, and the border of its notice.
bool IsGridLine(QRgb p) {
    return Is(p, 0xc8, 0xd2, 0xd8);
}
bool IsNoticeBorder(QRgb p) {
    return Is(p, 0xb0, 0x8a, 0x40);
}
// The simulator's town: its blocks and its main roads.
bool IsTownBlock(QRgb p) {
    return Is(p, 232, 224, 208);
}
bool IsMainRoad(QRgb p) {
    return Is(p, 244, 192, 76);
}

int CountIn(const QImage& shot, const QRect& area, const std::function<bool(QRgb)>& is) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (shot.rect().contains(x, y) && is(shot.pixel(x, y))) {
                ++count;
            }
        }
    }
    return count;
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
    }
    void Load(const MapTileSource& tiles = MapTileSource()) {
        view.setOwner(&answers);
        view.load(maptest::MapPageUrl(tiles));
        ASSERT_TRUE(QtWaitUntil([&] { return answers.received({"loadFailed", 0}); }));
    }
    QImage Grab() {
        const QPoint origin = view.mapToGlobal(QPoint(0, 0));
        return view.screen()
            ->grabWindow(0, origin.x(), origin.y(), view.width(), view.height())
            .toImage();
    }
    void Keep(const QImage& shot, const QString& name) {
        const QString folder = qEnvironmentVariable("MAP_SHOT_DIR", QDir::currentPath());
        QDir().mkpath(folder);
        EXPECT_TRUE(shot.save(folder + "/" + name));
    }
    QJsonObject Base() { return maptest::MapState(view).value("base").toObject(); }
    QPoint OnView(const Place& p) { return maptest::ScreenPoint(view, p.latitude, p.longitude); }

    QGoogleMapView view;
    maptest::PageAnswers answers;
};

TEST_F(MapPageOnScreenTest, MarkersTrackAndFenceShowWhereTheyWereDrawn) {
    Load();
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

    Keep(shot, "map_page.png");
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

// With no tile source set, or one that cannot be reached, the page shows the degree grid and
// says so in its bottom left corner.
TEST_F(MapPageOnScreenTest, TheDegreeGridAndItsNoticeStandInForMissingTiles) {
    struct Row {
        const char* name;
        MapTileSource tiles;
        const char* state;
    };
    MapTileSource closed;
    closed.urlTemplate = "http://127.0.0.1:1/tiles/{z}/{x}/{y}.png";  // nothing listens there
    for (const Row& row :
         {Row{"unset", MapTileSource(), "none"}, Row{"unreachable", closed, "failed"}}) {
        SCOPED_TRACE(row.name);
        answers.calls.clear();
        Load(row.tiles);
        ASSERT_TRUE(QtWaitUntil([&] { return Base().value("state").toString() == row.state; }));
        EXPECT_TRUE(Base().value("grid").toBool());
        EXPECT_FALSE(Base().value("notice").toString().isEmpty());
        const QRect corner(0, view.height() - 60, 360, 60);
        QImage shot;
        EXPECT_TRUE(QtWaitUntil([&] {
            shot = Grab();
            return CountIn(shot, corner, IsNoticeBorder) > 100 &&
                   CountIn(shot, shot.rect(), IsGridLine) > 500;
        })) << "the notice and the grid on screen";
        Keep(shot, QStringLiteral("map_grid_%1.png").arg(row.name));
        EXPECT_EQ(CountIn(shot, shot.rect(), IsTownBlock), 0);
    }
}

// The simulator's tiles are asked for and drawn: the town's blocks and main roads fill the view,
// and neither the grid nor its notice shows.
TEST_F(MapPageOnScreenTest, TilesFromTheSimulatorAreDrawn) {
    CSimPictureServer server;
    server.SetPictureMaker([](const std::string& path) {
        int z = 0, x = 0, y = 0;
        return SimMapTileCoordinates(path, &z, &x, &y) ? SimMapTilePng(z, x, y) : std::string();
    });
    ASSERT_TRUE(server.Start());
    MapTileSource tiles;
    tiles.urlTemplate = QString::fromStdString(server.Url(kSimTilePathTemplate));
    tiles.attribution = "Simulated town";
    tiles.maxZoom = kSimTileMaxZoom;
    Load(tiles);
    QImage shot;
    ASSERT_TRUE(QtWaitUntil([&] {
        shot = Grab();
        return CountIn(shot, shot.rect(), IsTownBlock) > 640 * 480 / 3 &&
               CountIn(shot, shot.rect(), IsMainRoad) > 1000 &&
               CountIn(shot, shot.rect(), IsGridLine) == 0;
    })) << "the town on screen";
    Keep(shot, "map_tiles.png");
    EXPECT_EQ(Base().value("state").toString(), "ok");
    EXPECT_TRUE(Base().value("notice").toString().isEmpty());
    EXPECT_EQ(CountIn(shot, QRect(0, view.height() - 60, 360, 60), IsNoticeBorder), 0);
    // Every request was a tile of the start view's zoom.
    const std::vector<SimPictureRequest> requests = server.Requests();
    ASSERT_GE(requests.size(), 4u);
    for (const SimPictureRequest& request : requests) {
        EXPECT_EQ(request.path.rfind("/tiles/12/", 0), 0u) << request.path;
    }
}

}  // namespace
