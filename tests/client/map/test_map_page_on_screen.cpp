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
#include <QUrlQuery>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/map/bridge/GoogleMapView.h"
#include "client/services/map/script/OutlineWalk.h"
#include "tests/client/map/MapPageTestSupport.h"
#include "tests/support/QtWaitUntil.h"
#include "tests/support/RefusingPort.h"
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
    void Load(const MapTileSource& tiles = MapTileSource()) { Load(maptest::MapPageUrl(tiles)); }
    void Load(const QUrl& url) {
        view.setOwner(&answers);
        view.load(url);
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
    // Where the tile's top left corner is drawn, in pixels of the view.
    QPoint TileCorner(int z, int x, int y) {
        const QString point =
            maptest::Evaluate(view, QStringLiteral("(function () { var p = "
                                                   "map.latLngToContainerPoint(map.unproject("
                                                   "L.point(%1, %2), %3)); return p.x + ',' + "
                                                   "p.y; })()")
                                        .arg(x * 256)
                                        .arg(y * 256)
                                        .arg(z))
                .toString();
        return QPoint(qRound(point.section(',', 0, 0).toDouble()),
                      qRound(point.section(',', 1, 1).toDouble()));
    }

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
    const sendral::test::RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    MapTileSource closed;  // nothing listens there
    closed.urlTemplate =
        QStringLiteral("http://127.0.0.1:%1/tiles/{z}/{x}/{y}.png").arg(refusing.port());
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

// A source that misses one tile in seven (the start view holds one of them): the tiles that come
// stay on screen, with the degree grid only in the hole; no failure notice shows at any time;
// and only the missing tile is asked again, each time after twice the wait before.
TEST_F(MapPageOnScreenTest, AMissingTileLeavesTheOthersShownAndIsAskedAgainAlone) {
    constexpr int kZoom = 12;
    const auto missing = [](int x, int y) { return (x + 3 * y) % 7 == 0; };
    CSimPictureServer server;
    server.SetPictureMaker([&](const std::string& path) {
        int z = 0, x = 0, y = 0;
        if (!SimMapTileCoordinates(path, &z, &x, &y) || missing(x, y)) {
            return std::string();
        }
        return SimMapTilePng(z, x, y);
    });
    ASSERT_TRUE(server.Start());
    MapTileSource tiles;
    tiles.urlTemplate = QString::fromStdString(server.Url(kSimTilePathTemplate));
    tiles.maxZoom = kSimTileMaxZoom;
    QUrl url = maptest::MapPageUrl(tiles);
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("tileRetryMs"), QStringLiteral("40"));
    url.setQuery(query);
    Load(url);

    // The start view's hole: (3373, 1552) at zoom 12, the only missing tile in it.
    const QString hole = QStringLiteral("3373:1552:12");
    ASSERT_TRUE(missing(3373, 1552));
    QStringList notices;
    ASSERT_TRUE(QtWaitUntil([&] {
        const QJsonObject base = Base();
        if (!base.value("notice").toString().isEmpty()) {
            notices << base.value("notice").toString();
        }
        return base.value("retries").toObject().value(hole).toObject().value("attempts").toInt() >=
               4;
    })) << "the missing tile is asked again";
    EXPECT_TRUE(notices.isEmpty()) << notices.join(" | ").toStdString();
    const QJsonObject base = Base();
    EXPECT_EQ(base.value("state").toString(), "ok");
    EXPECT_EQ(base.value("retries").toObject().keys(), QStringList{hole});
    const QJsonObject retry = base.value("retries").toObject().value(hole).toObject();
    EXPECT_EQ(retry.value("delayMs").toInt(), 40 << (retry.value("attempts").toInt() - 1));

    // Every other tile was asked once; the hole once and then again with each retry.
    std::map<std::string, int> asked;
    for (const SimPictureRequest& request : server.Requests()) {
        ++asked[request.path];
    }
    for (const auto& [path, count] : asked) {
        int z = 0, x = 0, y = 0;
        ASSERT_TRUE(SimMapTileCoordinates(path, &z, &x, &y)) << path;
        if (missing(x, y)) {
            EXPECT_GE(count, 3) << path;
        } else {
            EXPECT_EQ(count, 1) << path;
        }
    }

    // On screen: the town everywhere but in the hole, the grid only there.
    const QRect holeRect =
        QRect(TileCorner(kZoom, 3373, 1552), TileCorner(kZoom, 3374, 1553) - QPoint(1, 1))
            .intersected(view.rect());
    ASSERT_GT(holeRect.width() * holeRect.height(), 100 * 100);
    const QRect inside = holeRect.adjusted(2, 2, -2, -2);
    QImage shot;
    EXPECT_TRUE(QtWaitUntil([&] {
        shot = Grab();
        return CountIn(shot, inside, IsGridLine) > 100 &&
               CountIn(shot, shot.rect(), IsTownBlock) > 640 * 480 / 4;
    })) << "the town around a gridded hole";
    Keep(shot, "map_tiles_hole.png");
    EXPECT_EQ(CountIn(shot, inside, IsTownBlock), 0);
    int gridOutside = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (!holeRect.adjusted(-1, -1, 1, 1).contains(x, y) && IsGridLine(shot.pixel(x, y))) {
                ++gridOutside;
            }
        }
    }
    EXPECT_EQ(gridOutside, 0);
}

}  // namespace
