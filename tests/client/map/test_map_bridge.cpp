// The map page bridge in a real web view, offscreen: first against a stub page that records the
// calls it receives (each slot's call and texts, hostile names arriving intact as one argument,
// the page's "qt" with and without an owner), then against the real map page (without a tile
// source, but for the source's way into the page), driven through the bridge and by mouse, with
// its state read back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <vector>

#include "client/foundation/InitLanguage.h"
#include "client/map/bridge/GoogleMapView.h"
#include "client/services/map/script/MapPageScript.h"
#include "client/services/map/script/OutlineWalk.h"
#include "tests/client/map/MapPageTestSupport.h"
#include "tests/support/QtWaitUntil.h"
#include "tests/support/TempFolder.h"

namespace {

using maptest::Evaluate;
using maptest::MapState;
using maptest::PageAnswers;
using sendral::test::QtWaitUntil;

// A page with every function of the contract, each recording its name and arguments.
const char* const kStubPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><script>
var calls = [];
function record(name) {
  return function () { calls.push([name].concat(Array.prototype.slice.call(arguments))); };
}
var names = ["setMarker", "moveMarker", "reSetMarker", "showMarker", "setCenterObj", "setCenter",
  "setCenterOnEnable", "setMarkerIcon", "pushPathPoint", "pushPathPoints", "resetPath",
  "getAddress", "getBoundary", "removePolygon", "getPath", "drawPolygon"];
for (var i = 0; i < names.length; ++i) window[names[i]] = record(names[i]);
</script></head><body>stub</body></html>)";

class MapBridgeStubTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString path = QString::fromStdString(folder.Path()) + "/stub.html";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kStubPage);
        file.close();
        url = QUrl::fromLocalFile(path);
    }
    void Load() {
        Evaluate(view, "calls = undefined");
        view.load(url);
        ASSERT_TRUE(QtWaitUntil([&] { return Evaluate(view, "typeof calls") == "object"; }));
    }
    QJsonArray Calls() {
        const QString json = Evaluate(view, "JSON.stringify(calls); ").toString();
        Evaluate(view, "calls = []");
        return QJsonDocument::fromJson(json.toUtf8()).array();
    }

    sendral::test::TempFolder folder;
    QUrl url;
    QGoogleMapView view;
};

struct SlotCase {
    const char* what;
    std::function<void(QGoogleMapView&)> act;
    QJsonArray call;  // name, then the texts the page received
};

TEST_F(MapBridgeStubTest, EachSlotCallsThePageWithItsTexts) {
    Load();
    const std::vector<SlotCase> cases = {
        {"setMarker",
         [](QGoogleMapView& v) { v.setMarker(39.5, 116.25, 3, true); },
         {"setMarker", "39.500000000000000", "116.250000000000000", "3", "1"}},
        {"moveMarker",
         [](QGoogleMapView& v) { v.moveMarker(39.5, 116.25, 3); },
         {"moveMarker", "39.500000000000000", "116.250000000000000", "3"}},
        {"reSetMarker", [](QGoogleMapView& v) { v.reSetMarker(3); }, {"reSetMarker", "3"}},
        {"showMarker", [](QGoogleMapView& v) { v.showMarker(3); }, {"showMarker", "3"}},
        {"setCenterObj", [](QGoogleMapView& v) { v.setCenterObj(-1); }, {"setCenterObj", "-1"}},
        {"setCenter",
         [](QGoogleMapView& v) { v.setCenter(39.908722, 116.397128); },
         {"setCenter", "39.908722", "116.397128"}},
        {"setCenterOnEnable",
         [](QGoogleMapView& v) { v.setCenterOnEnable(0); },
         {"setCenterOnEnable", "0"}},
        {"direction east",
         [](QGoogleMapView& v) { v.setMarkerDirection(5, 2); },
         {"setMarkerIcon", "5", "e.png"}},
        {"direction degrees",
         [](QGoogleMapView& v) { v.setMarkerDirection(5, 90); },
         {"setMarkerIcon", "5", "90"}},
        {"direction offline",
         [](QGoogleMapView& v) { v.setMarkerDirection(5, -1); },
         {"setMarkerIcon", "5", "-1"}},
        {"setPath",
         [](QGoogleMapView& v) { v.setPath(0, 39.908722, 116.397128); },
         {"pushPathPoint", "0", "39.908722", "116.397128"}},
        {"a track point keeps its seven decimals",
         [](QGoogleMapView& v) { v.pushPathPoint(0, 39.9123456, 116.3987654); },
         {"pushPathPoint", "0", "39.9123456", "116.3987654"}},
        {"pushPathPoint",
         [](QGoogleMapView& v) { v.pushPathPoint(4, 40.0, 116.5); },
         {"pushPathPoint", "4", "40", "116.5"}},
        {"resetPath", [](QGoogleMapView& v) { v.resetPath(0); }, {"resetPath", "0"}},
        {"getAddress",
         [](QGoogleMapView& v) { v.getAddress(2, 39.5, 116.25); },
         {"getAddress", "2", "39.500000000000000", "116.250000000000000"}},
        {"getBoundary",
         [](QGoogleMapView& v) { v.getBoundary(7, QString::fromUtf8("示例区")); },
         {"getBoundary", "7", QString::fromUtf8("示例区")}},
        {"removeBoundary",
         [](QGoogleMapView& v) { v.removeBoundary(7, "x"); },
         {"removePolygon", "7"}},
        {"getPath",
         [](QGoogleMapView& v) { v.getPath(9, QString::fromUtf8("示例线")); },
         {"getPath", QString::fromUtf8("示例线")}},
        {"drawPolygon",
         [](QGoogleMapView& v) { v.drawPolygon(7, 0, "39.9", "116.1"); },
         {"drawPolygon", "7", "0", "39.9", "116.1"}},
    };
    for (const SlotCase& c : cases) {
        c.act(view);
        EXPECT_EQ(Calls(), QJsonArray({c.call})) << c.what;
    }
    // Many track points: one call with every point, in order.
    view.pushPathPoints(4, {{40.0, 116.5}, {39.9123456, 116.397128}});
    EXPECT_EQ(Calls(),
              QJsonArray({QJsonArray{"pushPathPoints", "4", "40 116.5 39.9123456 116.397128"}}));
}

TEST_F(MapBridgeStubTest, HostileNamesArriveIntactAsOneArgument) {
    Load();
    const QString names[] = {
        QString::fromUtf8("a \"quoted\" name"),
        QString::fromUtf8("back\\slash\\"),
        QString::fromUtf8("</script><script>window.injected = 1</script>"),
        QString::fromUtf8("line\nbreak\r"),
        QString::fromUtf8("sep\u2028arated\u2029"),
        QString::fromUtf8("x\"); window.injected = 1; (\""),
    };
    for (const QString& name : names) {
        view.getBoundary(7, name);
        view.getPath(1, name);
        view.drawPolygon(7, 1, name.toUtf8(), "116.1");
        EXPECT_EQ(Calls(),
                  QJsonArray({QJsonArray{"getBoundary", "7", name}, QJsonArray{"getPath", name},
                              QJsonArray{"drawPolygon", "7", "1", name, "116.1"}}))
            << name.toStdString();
    }
    EXPECT_EQ(Evaluate(view, "typeof injected"), "undefined");
}

TEST_F(MapBridgeStubTest, WithoutOwnerThePageSeesTheViewAndThenTheOwner) {
    // The map page runs without plug-ins, and the view switches none on for the process.
    EXPECT_FALSE(view.settings()->testAttribute(QWebSettings::PluginsEnabled));
    EXPECT_FALSE(QWebSettings::globalSettings()->testAttribute(QWebSettings::PluginsEnabled));
    Load();
    EXPECT_EQ(Evaluate(view, "typeof qt.setCenter"), "function");
    // The page calling the view's own slot comes back as a call into the page.
    Evaluate(view, "qt.setCenter(39.5, 116.25)");
    EXPECT_EQ(Calls(), QJsonArray({QJsonArray{"setCenter", "39.5", "116.25"}}));

    PageAnswers answers;
    view.setOwner(&answers);
    Load();
    EXPECT_EQ(Evaluate(view, "typeof qt.GetObjInfor"), "function");
    EXPECT_EQ(Evaluate(view, "typeof qt.setCenter"), "undefined");
    Evaluate(view, "qt.Preview(4)");
    EXPECT_TRUE(answers.received({"Preview", 4}));
}

// Records which objects an event passed through on its way.
class EventWatcher : public QObject {
public:
    QList<QObject*> watched;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::User) {
            watched.append(object);
        }
        return false;
    }
};

TEST(MapBridge, EventFiltersWatchTheViewItsPageAndItsFrame) {
    QGoogleMapView view;
    EventWatcher watcher;
    view.installEventFilters(&watcher);
    const QList<QObject*> targets = {&view, view.page(), view.page()->mainFrame()};
    for (QObject* target : targets) {
        QEvent event(QEvent::User);
        QApplication::sendEvent(target, &event);
    }
    EXPECT_EQ(watcher.watched, targets);
}

// A right click opens no menu (whose "Reload" would empty the map), and nothing can be dropped
// on the map.
TEST(MapBridge, OffersNoContextMenuAndTakesNoDrops) {
    QGoogleMapView view;
    view.resize(320, 240);
    view.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&view));
    // A menu would run its own event loop: the watch closes it and says so.
    bool menuOpened = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            menuOpened = true;
            popup->close();
        }
    });
    watch.start(10);
    QTest::mouseClick(&view, Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
    QApplication::processEvents();
    watch.stop();
    EXPECT_FALSE(menuOpened);
    EXPECT_EQ(view.contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_FALSE(view.acceptDrops());
}

// ---- The real page ----

class MapPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // WebKit keeps what an earlier page of the process read in its memory cache: cleared,
        // every file this page reads reaches the recorder.
        QWebSettings::clearMemoryCaches();
        recorder = new maptest::RequestRecorder(&view);
        view.page()->setNetworkAccessManager(recorder);
        view.resize(640, 480);
        view.show();
        ASSERT_TRUE(sendral::test::WaitExposed(&view));
        ASSERT_TRUE(maptest::LoadMapPage(view, answers));
    }
    QJsonObject Marker(int id) {
        for (const QJsonValue& m : MapState(view).value("markers").toArray()) {
            if (m.toObject().value("id").toInt() == id) {
                return m.toObject();
            }
        }
        return {};
    }
    // The marker's place in the view, by the page's projection.
    QPoint OnView(double latitude, double longitude) {
        return maptest::ScreenPoint(view, latitude, longitude);
    }
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    }

    QGoogleMapView view;
    PageAnswers answers;
    maptest::RequestRecorder* recorder = nullptr;
};

TEST_F(MapPageTest, ReportsReadyOnceAndAsksNothingBeyondItsFiles) {
    EXPECT_EQ(answers.calls, QList<QVariantList>({{"loadFailed", 0}}));
    view.setMarker(39.9, 116.4, 1, true);
    view.getBoundary(7, QString::fromUtf8("示例区"));
    ASSERT_FALSE(recorder->urls.isEmpty());
    bool placesRead = false;
    for (const QUrl& url : recorder->urls) {
        EXPECT_EQ(url.scheme(), "file") << url.toString().toStdString();
        placesRead = placesRead || url.fileName() == "places.js";
    }
    EXPECT_TRUE(placesRead);
}

TEST_F(MapPageTest, MarkerMovesWithItsTrailHidesShowsAndGoesOffline) {
    view.setMarker(39.5, 116.25, 3, true);
    view.moveMarker(39.6, 116.3, 3);
    QJsonObject m = Marker(3);
    EXPECT_DOUBLE_EQ(m.value("lat").toDouble(), 39.6);
    EXPECT_DOUBLE_EQ(m.value("lon").toDouble(), 116.3);
    EXPECT_TRUE(m.value("visible").toBool());
    EXPECT_EQ(m.value("trail").toArray(),
              QJsonArray({QJsonArray{39.5, 116.25}, QJsonArray{39.6, 116.3}}));

    view.reSetMarker(3);
    EXPECT_FALSE(Marker(3).value("visible").toBool());
    view.showMarker(3);
    EXPECT_TRUE(Marker(3).value("visible").toBool());

    struct IconCase {
        int direction;
        const char* icon;
    };
    for (const IconCase& c :
         {IconCase{-1, "offline"}, IconCase{2, "e.png"}, IconCase{7, "nw.png"},
          IconCase{90, "e.png"}, IconCase{200, "s.png"}, IconCase{350, "n.png"}}) {
        view.setMarkerDirection(3, c.direction);
        EXPECT_EQ(Marker(3).value("icon").toString(), c.icon) << c.direction;
    }

    view.setMarker(39.0, 116.0, 4, false);
    view.moveMarker(39.1, 116.1, 4);
    EXPECT_EQ(Marker(4).value("trail").toArray(), QJsonArray());
}

// The moves of a group reach the page together and in their place among its other calls: a
// trail gets every point in order, a marker made in the group is there for the moves after it.
TEST_F(MapPageTest, MovesOfAGroupArriveInOrderAmongItsCalls) {
    view.setMarker(39.5, 116.25, 3, true);
    view.beginCalls();
    view.moveMarker(39.6, 116.3, 3);
    view.moveMarker(39.7, 116.3, 3);
    view.setMarker(38.0, 115.0, 5, false);
    view.moveMarker(38.1, 115.1, 5);
    view.reSetMarker(5);
    view.moveMarker(39.8, 116.4, 3);
    view.endCalls();
    EXPECT_EQ(Marker(3).value("trail").toArray(),
              QJsonArray({QJsonArray{39.5, 116.25}, QJsonArray{39.6, 116.3},
                          QJsonArray{39.7, 116.3}, QJsonArray{39.8, 116.4}}));
    EXPECT_DOUBLE_EQ(Marker(5).value("lat").toDouble(), 38.1);
    EXPECT_FALSE(Marker(5).value("visible").toBool());
}

TEST_F(MapPageTest, AnswersBoundaryRouteAndAddressThroughQt) {
    const QString region = QString::fromUtf8("示例区");
    const QString route = QString::fromUtf8("示例线");
    view.getBoundary(7, region);
    view.getBoundary(8, QString::fromUtf8("无此地"));
    view.getBoundary(9, "constructor");
    view.getPath(5, route);
    view.getPath(6, "nowhere");
    view.getAddress(2, 39.5, 116.25);
    EXPECT_EQ(
        answers.calls.mid(1),
        QList<QVariantList>({{"boundary", 7, region,
                              "{(116.1,39.9)(116.2,39.9)(116.2,40.0)}{(117.0,40.1)(117.1,40.2)}"},
                             {"boundary", 8, QString::fromUtf8("无此地"), ""},
                             {"boundary", 9, "constructor", ""},
                             {"path", 0, route, "{(116.30,39.90)(116.40,39.95)}"},
                             {"path", 0, "nowhere", ""},
                             {"setAddress", 2, ""}}));
}

// The names the fence dialog offers: the sample's names in the operator's language, every name
// for a language the places file does not name; the view asks for the program's language, and an
// offered name finds its outline.
TEST_F(MapPageTest, OffersThePlaceNamesOfTheOperatorsLanguage) {
    struct Row {
        const char* language;
        QStringList regions;
        QStringList routes;
    };
    const Row rows[] = {
        {"English", {"Sample region"}, {"Sample route"}},
        {"Chinese", {QString::fromUtf8("示例区")}, {QString::fromUtf8("示例线")}},
        {"Deutsch",
         {QString::fromUtf8("示例区"), "Sample region"},
         {QString::fromUtf8("示例线"), "Sample route"}},
    };
    const auto names = [&](const char* kind, const char* language) {
        const std::string script = mappagescript::call("placeNames", {kind, language});
        return view.page()
            ->mainFrame()
            ->evaluateJavaScript(QString::fromStdString(script))
            .toStringList();
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.language);
        EXPECT_EQ(names("regions", row.language).join('|').toStdString(),
                  row.regions.join('|').toStdString());
        EXPECT_EQ(names("routes", row.language).join('|').toStdString(),
                  row.routes.join('|').toStdString());
    }
    const QByteArray language = CInitLanguage::instance()->currentLanguage().toUtf8();
    EXPECT_EQ(view.placeNames(0), names("regions", language.constData()));
    EXPECT_EQ(view.placeNames(1), names("routes", language.constData()));
    view.getBoundary(7, QStringLiteral("Sample region"));
    EXPECT_EQ(answers.calls.mid(1),
              QList<QVariantList>({{"boundary", 7, "Sample region",
                                    "{(116.1,39.9)(116.2,39.9)(116.2,40.0)}{(117.0,40.1)(117.1,"
                                    "40.2)}"}}));
}

TEST_F(MapPageTest, FencePolygonsAndRouteGoTogether) {
    const std::string outline = "{(116.1,39.9)(116.2,39.9)(116.2,40.0)}{(117.0,40.1)(117.1,40.2)}";
    for (const auto& p : outlinewalk::walk(outline)) {
        view.drawPolygon(7, p.polygon, QByteArray::fromStdString(p.second),
                         QByteArray::fromStdString(p.first));
    }
    view.pushPathPoint(7, 39.9, 116.3);
    view.pushPathPoint(7, 39.95, 116.4);
    view.setPath(0, 39.8, 116.0);
    QJsonObject state = MapState(view);
    EXPECT_EQ(state.value("polygons").toObject().value("7").toObject(),
              QJsonObject({{"0", QJsonArray{QJsonArray{39.9, 116.1}, QJsonArray{39.9, 116.2},
                                            QJsonArray{40.0, 116.2}}},
                           {"1", QJsonArray{QJsonArray{40.1, 117.0}, QJsonArray{40.2, 117.1}}}}));
    EXPECT_EQ(state.value("tracks").toObject().value("7").toArray().size(), 2);

    view.removeBoundary(7, "x");
    state = MapState(view);
    EXPECT_FALSE(state.value("polygons").toObject().contains("7"));
    EXPECT_FALSE(state.value("tracks").toObject().contains("7"));
    EXPECT_EQ(state.value("tracks").toObject().value("0").toArray(),
              QJsonArray({QJsonArray{39.8, 116.0}}));
    view.resetPath(0);
    EXPECT_FALSE(MapState(view).value("tracks").toObject().contains("0"));
}

// A track at the controller's cap of a million points (a fortnight at a point a second) is kept
// whole as the page's data, while each zoom draws only what it can show: no more segments than
// the view has pixels along the track, never the million (bench_map_view times the step).
TEST_F(MapPageTest, AMillionPointTrackIsKeptWholeAndEachZoomDrawsWhatItCanShow) {
    // A drive round the town, pushed through the page's call as the program makes it.
    Evaluate(view, QStringLiteral("for (var i = 0; i < 1000000; ++i) pushPathPoint('0', "
                                  "String(39.9 + 0.05 * Math.sin(i * 1e-4)), "
                                  "String(116.4 + 0.05 * Math.cos(i * 7e-5))); drawNow();"));
    ASSERT_EQ(Evaluate(view, "tracks[0].length").toInt(), 1000000);
    EXPECT_DOUBLE_EQ(Evaluate(view, "tracks[0].latAt(654321)").toDouble(),
                     39.9 + 0.05 * std::sin(654321 * 1e-4));
    for (int zoom : {11, 12, 14, 16, 18, 13, 10}) {
        Evaluate(view, QStringLiteral("map.setZoom(%1); drawNow();").arg(zoom));
        ASSERT_EQ(Evaluate(view, "map.getZoom()").toInt(), zoom);
        ASSERT_TRUE(
            QtWaitUntil([&] { return !Evaluate(view, "layers.tracks[0].drawing").toBool(); }));
        const int drawn = Evaluate(view, "layers.tracks[0].segmentsDrawn").toInt();
        EXPECT_GT(drawn, 100) << "zoom " << zoom;
        EXPECT_LT(drawn, 30000) << "zoom " << zoom;
    }
}

// A long track is drawn over several frames, one block of points a frame when the slice is
// spent at once, until every segment of it is drawn; new data or a cleared page in the middle
// ends that drawing: nothing of the old track stays on the canvas, nor is drawn later.
TEST_F(MapPageTest, ALongTrackIsDrawnOverFramesAndNewDataEndsTheOldDrawing) {
    // Inked pixels of the tracks' canvas about a place (all of it without one).
    Evaluate(view, QStringLiteral(
                       "MapLayers.TrackLine.prototype.options.sliceMs = 0;"
                       "function inked(lat, lon) { var c = trackCanvas._container, r = "
                       "c.width / trackCanvas._bounds.getSize().x, x = 0, y = 0, w = c.width, h = "
                       "c.height; if (lat !== undefined) { var p = map.latLngToLayerPoint([lat, "
                       "lon]).subtract(trackCanvas._bounds.min); x = Math.round(p.x * r) - 4; y = "
                       "Math.round(p.y * r) - 4; w = h = 9; } var d = c.getContext('2d')"
                       ".getImageData(x, y, w, h).data, n = 0; for (var i = 3; i < d.length; i += "
                       "4) if (d[i]) ++n; return n; }"
                       "function drive(lat) { for (var i = 0; i < 20000; ++i) pushPathPoint('0', "
                       "String(lat + 0.01 * Math.sin(i * 1e-3)), String(116.33 + i * 7e-6)); "
                       "drawNow(); }"
                       "function frames(n) { window.framesLeft = n; (function next() { if "
                       "(--window.framesLeft > 0) L.Util.requestAnimFrame(next); })(); }"));
    const auto drawing = [&] { return Evaluate(view, "layers.tracks[0].drawing").toBool(); };
    const auto framesPassed = [&](int n) {
        Evaluate(view, QStringLiteral("frames(%1)").arg(n));
        return QtWaitUntil([&] { return Evaluate(view, "window.framesLeft").toInt() <= 0; });
    };
    // Inked pixels about the i-th point of the drive at a latitude.
    const auto inked = [&](double lat, int i) {
        return Evaluate(view, QStringLiteral("inked(%1, %2)")
                                  .arg(lat + 0.01 * std::sin(i * 1e-3), 0, 'f', 9)
                                  .arg(116.33 + i * 7e-6, 0, 'f', 9))
            .toInt();
    };
    // Every segment one drawing of the whole canvas draws at once.
    const auto segmentsAtOnce = [&] {
        return Evaluate(view, QStringLiteral(
                                  "(function () { var o = MapLayers.TrackLine.prototype.options, "
                                  "s = o.sliceMs; o.sliceMs = Infinity; trackCanvas._redraw(); "
                                  "o.sliceMs = s; return layers.tracks[0].segmentsDrawn; })()"))
            .toInt();
    };

    Evaluate(view, "drive(39.87)");
    EXPECT_TRUE(drawing());
    EXPECT_EQ(Evaluate(view, "layers.tracks[0].slices").toInt(), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return !drawing(); }));
    const int blocks = Evaluate(view, "tracks[0].blocks.length").toInt();
    EXPECT_EQ(Evaluate(view, "layers.tracks[0].slices").toInt(), blocks);
    const int slicedSegments = Evaluate(view, "layers.tracks[0].segmentsDrawn").toInt();
    EXPECT_GT(slicedSegments, 300);
    EXPECT_EQ(slicedSegments, segmentsAtOnce());
    EXPECT_GT(inked(39.87, 0), 0);
    EXPECT_GT(inked(39.87, 19999), 0);

    // A new track half drawn, then another in its place: only the last is on the canvas, whole.
    view.resetPath(0);
    Evaluate(view, "drive(39.93)");
    ASSERT_TRUE(framesPassed(3));
    ASSERT_TRUE(drawing());
    view.resetPath(0);
    Evaluate(view, "drive(39.89)");
    ASSERT_TRUE(QtWaitUntil([&] { return !drawing(); }));
    ASSERT_TRUE(framesPassed(3));
    for (int i : {0, 5000, 12000, 19999}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(inked(39.87, i), 0);
        EXPECT_EQ(inked(39.93, i), 0);
        EXPECT_GT(inked(39.89, i), 0);
    }
    EXPECT_EQ(Evaluate(view, "layers.tracks[0].segmentsDrawn").toInt(), segmentsAtOnce());

    // A page cleared half way through a drawing stays clear.
    view.resetPath(0);
    Evaluate(view, "drive(39.91)");
    ASSERT_TRUE(framesPassed(3));
    ASSERT_TRUE(drawing());
    view.resetPath(0);
    Evaluate(view, "drawNow()");
    ASSERT_TRUE(framesPassed(5));
    EXPECT_EQ(Evaluate(view, "inked()").toInt(), 0);
}

// The live page's small map (some 180 pixels high) keeps its buttons and its notice small and at
// its edges: they cover a small share of it; a larger map has the usual ones again.
TEST_F(MapPageTest, TheSmallMapKeepsItsControlsCompact) {
    const QString covered = QStringLiteral(
        "(function () { var area = 0; ['.leaflet-control-zoom', '.show-all', '#base-notice']"
        ".forEach(function (s) { var e = document.querySelector(s); if (e) { var r = "
        "e.getBoundingClientRect(); area += r.width * r.height; } }); var size = map.getSize();"
        " return area / (size.x * size.y); })()");
    const auto compact = [&] {
        return Evaluate(view, "map.getContainer().className").toString().contains("compact");
    };
    EXPECT_FALSE(compact());
    view.resize(250, 180);
    ASSERT_TRUE(QtWaitUntil([&] { return Evaluate(view, "map.getSize().y").toInt() == 180; }));
    EXPECT_TRUE(compact());
    EXPECT_LT(Evaluate(view, covered).toDouble(), 0.07);
    // The notice still says why there is only a grid, on one line.
    const QString notice = QStringLiteral("document.getElementById('base-notice')");
    EXPECT_FALSE(MapState(view).value("base").toObject().value("notice").toString().isEmpty());
    EXPECT_LE(Evaluate(view, notice + ".getBoundingClientRect().height").toDouble(), 16);
    view.resize(640, 480);
    ASSERT_TRUE(QtWaitUntil([&] { return Evaluate(view, "map.getSize().y").toInt() == 480; }));
    EXPECT_FALSE(compact());
}

TEST_F(MapPageTest, FollowedMarkerStaysCentred) {
    view.setCenter(39.0, 116.0);
    view.setMarker(39.5, 116.25, 3, true);
    view.setCenterObj(3);
    view.setCenterOnEnable(1);
    view.moveMarker(39.6, 116.3, 3);
    QJsonObject v = MapState(view).value("view").toObject();
    EXPECT_DOUBLE_EQ(v.value("lat").toDouble(), 39.6);
    EXPECT_DOUBLE_EQ(v.value("lon").toDouble(), 116.3);

    view.setCenterOnEnable(0);
    view.moveMarker(39.7, 116.4, 3);
    v = MapState(view).value("view").toObject();
    EXPECT_DOUBLE_EQ(v.value("lat").toDouble(), 39.6);
}

TEST_F(MapPageTest, BalloonButtonPreviewsTheOpenMarker) {
    view.setCenter(39.5, 116.25);
    view.setMarker(39.5, 116.25, 3, true);
    view.setMarker(39.51, 116.27, 4, true);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, OnView(39.51, 116.27));
    ASSERT_TRUE(QtWaitUntil([&] { return answers.received({"GetObjInfor", 4}); }));
    EXPECT_EQ(MapState(view).value("balloon").toInt(), 4);

    const QVariantList box =
        Evaluate(view,
                 "var r = document.querySelector('#balloon button')"
                 ".getBoundingClientRect(); [r.left, r.top, r.width, r.height]")
            .toList();
    ASSERT_EQ(box.size(), 4);
    ASSERT_GT(box[2].toDouble(), 0);
    const QPoint button(qRound(box[0].toDouble() + box[2].toDouble() / 2),
                        qRound(box[1].toDouble() + box[3].toDouble() / 2));
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, button);
    ASSERT_TRUE(QtWaitUntil([&] { return answers.received({"Preview", 4}); }));
    EXPECT_FALSE(answers.received({"Preview", 3}));

    // A click on the empty map closes the balloon.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(320, 450));
    EXPECT_TRUE(QtWaitUntil([&] { return MapState(view).value("balloon").toInt() == -1; }));
}

TEST_F(MapPageTest, DragPansAndWheelZooms) {
    view.setCenter(40.0, 116.0);
    ASSERT_EQ(OnView(40.0, 116.0), QPoint(320, 240));
    Mouse(QEvent::MouseButtonPress, QPoint(300, 200), Qt::LeftButton);
    Mouse(QEvent::MouseMove, QPoint(304, 200), Qt::LeftButton);
    Mouse(QEvent::MouseMove, QPoint(400, 250), Qt::LeftButton);
    // The map follows the mouse from where the drag began (its first move of 4 pixels), a frame
    // later: what was in the middle is 96 right and 50 down.
    const QPoint moved(416, 290);
    EXPECT_TRUE(QtWaitUntil([&] { return OnView(40.0, 116.0) == moved; }))
        << OnView(40.0, 116.0).x() << "," << OnView(40.0, 116.0).y();
    Mouse(QEvent::MouseButtonRelease, QPoint(400, 250), Qt::NoButton);
    EXPECT_EQ(OnView(40.0, 116.0), moved);

    const int zoom = MapState(view).value("view").toObject().value("zoom").toInt();
    const QPoint at(320, 240);
    QWheelEvent wheel(QPointF(at), QPointF(view.mapToGlobal(at)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
    EXPECT_TRUE(QtWaitUntil(
        [&] { return MapState(view).value("view").toObject().value("zoom").toInt() > zoom; }));
}

// A tile source goes to the page in its address: characters that mean something in an address
// ("&", "+", "%", "#", "=") reach the page as they were written, and the attribution shows as
// plain text.
TEST_F(MapPageTest, ATileSourceReachesThePageAsWritten) {
    MapTileSource tiles;
    tiles.urlTemplate =
        QStringLiteral("http://127.0.0.1:1/t/{z}/{x}/{y}.png?key=a+b%2F&style=c d&n=1#e");
    tiles.attribution = QStringLiteral("A & B <b>x</b> 50%25 + 1");
    answers.calls.clear();
    view.load(maptest::MapPageUrl(tiles));
    ASSERT_TRUE(QtWaitUntil([&] { return answers.received({"loadFailed", 0}); }));
    EXPECT_EQ(MapState(view).value("base").toObject().value("source").toString(),
              tiles.urlTemplate);
    EXPECT_EQ(maptest::Evaluate(view, QStringLiteral("document.querySelector("
                                                     "'.leaflet-control-attribution').textContent"))
                  .toString(),
              tiles.attribution);
}

}  // namespace
