// The picture-map view as the operator uses it: zoom by slider, buttons and wheel, the arrows,
// dragging the picture, dropping channels from a device tree, switching maps, and alarms that
// make markers blink and bring their map into view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDataStream>
#include <QMimeData>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "client/foundation/ItemModelDrag.h"
#include "client/foundation/ItemRoles.h"
#include "embed/picturemaps/view/Thumbnail.h"
#include "tests/embed/picturemaps/view/MapViewFixture.h"

namespace {

using mapviewtest::kBus;
using mapviewtest::kCar;
using mapviewtest::kCarId;
using mapviewtest::MapViewTest;

const std::string kHallAndYard =
    "<Images imgRoot=\"http://127.0.0.1:1/maps/\"><Image id=\"m1\" name=\"Hall\" image=\"h.png\"/>"
    "<Image id=\"m2\" name=\"Yard\" image=\"y.png\"/></Images>";
// m1: the car and the bus; m2: the car's front camera and the bus.
const std::string kTwoMaps = "<EMap>" + kHallAndYard + "<Maps><Map id=\"m1\"><Device id=\"" +
                             kCarId + "\" pos=\"100:100\"/><Device id=\"" + kBus +
                             "\" pos=\"300:200\"/></Map><Map id=\"m2\"><Camera id=\"" + kCarId +
                             "-1\" pos=\"400:300\"/><Device id=\"" + kBus +
                             "\" pos=\"50:60\"/></Map></Maps></EMap>";

class EMapViewTest : public MapViewTest {
protected:
    void SetUp() override {
        MapViewTest::SetUp();
        load(kTwoMaps);
        givePicture("m1", QSize(800, 600));
        givePicture("m2", QSize(1000, 800));
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    }
    QSlider* slider() const { return m_view->panel()->findChild<QSlider*>("slider"); }
    QToolButton* button(const char* name) const {
        return m_view->panel()->findChild<QToolButton*>(QLatin1String(name));
    }
    void wheel(int delta) {
        const QPoint at = m_view->viewport()->rect().center();
        QWheelEvent event(at, m_view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_view->viewport(), &event);
    }
    // Drags the picture from a point with no marker by the offset, as a mouse does.
    void drag(QPoint offset) {
        QWidget* viewport = m_view->viewport();
        const QPoint from(20, 250);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, from + offset, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, from + offset);
    }
    // Drops device-tree rows of these node ids at a viewport point, in the item views' format.
    void drop(const QStringList& nodeIds, QPoint at) {
        QByteArray rows;
        QDataStream stream(&rows, QIODevice::WriteOnly);
        int row = 0;
        for (const QString& id : nodeIds) {
            stream << row++ << 0 << QMap<int, QVariant>{{itemrole::NodeId, id}};
        }
        QMimeData mime;
        mime.setData(QLatin1String(itemdrag::kMimeType), rows);
        // A drop goes to the widget that accepted the drag's entry.
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent event(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &event);
        EXPECT_EQ(event.dropAction(), Qt::IgnoreAction);  // the tree keeps its rows
    }
};

TEST_F(EMapViewTest, TheSliderScalesByOneEighthAStepAndOnlyWithAPicture) {
    m_view->showMap(QStringLiteral("m1"));
    QSignalSpy zoomed(m_view.get(), &CEMapView::zoomChanged);
    slider()->setValue(60);
    EXPECT_NEAR(m_view->transform().m11(), std::pow(1.125, 10), 1e-9);
    EXPECT_NEAR(m_view->transform().m22(), std::pow(1.125, 10), 1e-9);
    slider()->setValue(50);
    EXPECT_NEAR(m_view->transform().m11(), 1.0, 1e-9);
    EXPECT_EQ(zoomed.count(), 2);

    // A map whose picture never arrived: nothing changes, nothing is told.
    TiXmlElement bare("Map");
    bare.SetAttribute("id", "m2");
    m_view->setMapScene(&bare, false, false);
    m_view->switchMapScene(QStringLiteral("m2"), QPointF());
    slider()->setValue(60);
    EXPECT_NEAR(m_view->transform().m11(), 1.0, 1e-9);
    EXPECT_EQ(m_view->zoom(), 50);
    EXPECT_EQ(zoomed.count(), 2);
}

TEST_F(EMapViewTest, ARefusedZoomLeavesTheSliderAtTheZoomInForce) {
    // No map shown: the button and the wheel change nothing, the slider included.
    QTest::mouseClick(button("larger"), Qt::LeftButton);
    wheel(-120);
    EXPECT_EQ(m_view->zoom(), 50);
    EXPECT_EQ(slider()->value(), 50);
    // With a map, the very next click zooms.
    m_view->showMap(QStringLiteral("m1"));
    QTest::mouseClick(button("larger"), Qt::LeftButton);
    EXPECT_EQ(m_view->zoom(), 51);
    EXPECT_EQ(slider()->value(), 51);
    // A zoom set by a call takes the slider with it, so the buttons go on from there.
    m_view->on_zoomChanged(50);
    EXPECT_EQ(slider()->value(), 50);
    QTest::mouseClick(button("larger"), Qt::LeftButton);
    EXPECT_EQ(m_view->zoom(), 51);
    EXPECT_NEAR(m_view->transform().m11(), 1.125, 1e-9);
    // Out of range by a call: refused, the slider unmoved.
    QSignalSpy zoomed(m_view.get(), &CEMapView::zoomChanged);
    m_view->on_zoomChanged(101);
    EXPECT_EQ(m_view->zoom(), 51);
    EXPECT_EQ(slider()->value(), 51);
    EXPECT_EQ(zoomed.count(), 0);
}

TEST_F(EMapViewTest, TheWheelAndTheButtonsZoomOneStep) {
    m_view->showMap(QStringLiteral("m1"));
    wheel(-120);  // one notch towards the operator
    EXPECT_EQ(m_view->zoom(), 51);
    wheel(240);
    EXPECT_EQ(m_view->zoom(), 49);
    QTest::mouseClick(button("larger"), Qt::LeftButton);
    EXPECT_EQ(m_view->zoom(), 50);
    QTest::mouseClick(button("smaller"), Qt::LeftButton);
    EXPECT_EQ(m_view->zoom(), 49);
    EXPECT_NEAR(m_view->transform().m11(), std::pow(1.125, -1), 1e-9);
}

TEST_F(EMapViewTest, TheArrowsMoveTheCentreFiftyUnits) {
    m_view->showMap(QStringLiteral("m1"));
    ASSERT_EQ(m_view->center(), QPoint(400, 300));
    const struct {
        const char* button;
        QPoint centre;
    } steps[] = {
        {"right", {350, 300}}, {"left", {400, 300}}, {"up", {400, 250}}, {"down", {400, 300}}};
    for (const auto& step : steps) {
        QTest::mouseClick(button(step.button), Qt::LeftButton);
        EXPECT_EQ(m_view->center(), step.centre) << step.button;
    }
}

// At zoom 30 the whole scene fits in the view: there is nothing to scroll, and the drag leaves
// the picture and the centre where they are.
TEST_F(EMapViewTest, ADragMovesTheCentreByThePixelsAtAnyZoom) {
    m_view->showMap(QStringLiteral("m1"));
    const struct {
        int zoom;
        bool scrolls;
    } cases[] = {{50, true}, {70, true}, {42, true}, {30, false}};
    for (const auto& c : cases) {
        slider()->setValue(c.zoom);
        const QPoint before = m_view->center();
        drag(QPoint(100, -30));
        EXPECT_EQ(m_view->center(), before + (c.scrolls ? QPoint(-100, 30) : QPoint())) << c.zoom;
    }
}

// Only a left drag that scrolled moves the stored centre: a drag that starts on a marker or
// uses another button leaves the picture where it was, and the next zoom and arrow start
// from the point shown.
TEST_F(EMapViewTest, DragsThatDoNotScrollLeaveTheCentre) {
    m_view->showMap(QStringLiteral("m1"));
    QWidget* viewport = m_view->viewport();
    CMapLabelItem* car = marker("m1", kCar);
    ASSERT_NE(car, nullptr);
    const QPoint onMarker = m_view->mapFromScene(car->pos()) + QPoint(15, -8);
    ASSERT_EQ(m_view->itemAt(onMarker), car);
    const struct {
        const char* name;
        Qt::MouseButton button;
        QPoint from;
    } cases[] = {
        {"LeftOnAMarker", Qt::LeftButton, onMarker},
        {"Right", Qt::RightButton, QPoint(20, 250)},
        {"Middle", Qt::MiddleButton, QPoint(20, 250)},
    };
    for (const auto& c : cases) {
        m_view->showMap(QStringLiteral("m2"));
        m_view->showMap(QStringLiteral("m1"));
        const QPoint centre = m_view->center();
        const QPointF shown = m_view->mapToScene(viewport->rect().center());
        const QPoint to = c.from + QPoint(100, -30);
        QTest::mousePress(viewport, c.button, Qt::NoModifier, c.from);
        QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, c.button, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, c.button, Qt::NoModifier, to);
        EXPECT_EQ(m_view->center(), centre) << c.name;
        EXPECT_EQ(m_view->mapToScene(viewport->rect().center()), shown) << c.name;
        slider()->setValue(slider()->value() + 1);
        const QPointF zoomed = m_view->mapToScene(viewport->rect().center());
        EXPECT_NEAR(zoomed.x(), centre.x(), 3) << c.name;
        EXPECT_NEAR(zoomed.y(), centre.y(), 3) << c.name;
        QTest::mouseClick(button("right"), Qt::LeftButton);
        EXPECT_EQ(m_view->center(), centre - QPoint(50, 0)) << c.name;
        const QPointF after = m_view->mapToScene(viewport->rect().center());
        EXPECT_NEAR(after.x(), centre.x() - 50, 3) << c.name;
        EXPECT_NEAR(after.y(), centre.y(), 3) << c.name;
    }
}

TEST_F(EMapViewTest, DroppedChannelsGiveOneMarkerPerDevice) {
    QSignalSpy changed(m_view.get(), &CEMapView::mapChanged);
    // No map shown: nothing is added.
    drop({QString::fromStdString(kCarId + "-1")}, QPoint(50, 50));
    EXPECT_EQ(changed.count(), 0);
    m_view->showMap(QStringLiteral("m2"));
    const QString front = QString::fromStdString(kCarId + "-1");
    const QString rear = QString::fromStdString(kCarId + "-2");
    const QPoint at(60, 70);
    drop({front}, at);
    drop({front, rear, QStringLiteral("no-such-channel")}, QPoint(90, 90));
    EXPECT_EQ(changed.count(), 1);
    CMapLabelItem* dropped = marker("m2", kCar);
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(dropped->pos().toPoint(), m_view->mapToScene(at).toPoint());
    EXPECT_EQ(dropped->kind(), CMapLabelItem::CameraKind);
    EXPECT_EQ(dropped->label(), QStringLiteral("new item"));
    // The bus is on m2 already: its channel adds nothing.
    drop({QString::fromStdString(std::string(kBus) + "-1")}, at);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(m_view->currentScene()->items().size(), 3);
}

TEST_F(EMapViewTest, ADroppedAlarmInputShowsTheAlarmIcon) {
    m_view->showMap(QStringLiteral("m1"));
    load("<EMap>" + kHallAndYard + "<Maps><Map id=\"m1\"/></Maps></EMap>");
    m_view->switchMapScene(QStringLiteral("m1"), QPointF());
    drop({QString::fromStdString(kCarId + "A0")}, QPoint(40, 40));
    ASSERT_NE(marker("m1", kCar), nullptr);
    EXPECT_EQ(marker("m1", kCar)->kind(), CMapLabelItem::AlarmInputKind);
}

TEST_F(EMapViewTest, SwitchingMapsShowsTheSceneAndFeedsTheThumbnail) {
    EXPECT_TRUE(m_view->switchMapScene(QStringLiteral("m2"), QPointF(120.4, 80.6)));
    EXPECT_EQ(m_view->currentMapId(), QStringLiteral("m2"));
    EXPECT_EQ(m_view->QGraphicsView::scene(), m_view->mapScene(QStringLiteral("m2")));
    EXPECT_EQ(m_view->center(), QPoint(120, 81));
    EXPECT_EQ(m_view->thumbnail()->dots().size(), 2);
    waitForPicture("m2");
    EXPECT_FALSE(m_view->thumbnail()->picture().isNull());
    EXPECT_FALSE(m_view->switchMapScene(QStringLiteral("m9"), QPointF()));
    EXPECT_EQ(m_view->currentMapId(), QStringLiteral("m2"));
    // showMap centres on the picture, and leaves the map shown alone.
    m_view->showMap(QStringLiteral("m1"));
    EXPECT_EQ(m_view->center(), QPoint(400, 300));
    m_view->on_moveCenterRight();
    m_view->showMap(QStringLiteral("m1"));
    EXPECT_EQ(m_view->center(), QPoint(350, 300));
}

// One alarm as the picture-map dialog hands it on, and the answer it gets.
struct AlarmStep {
    std::string id;
    int state;
    int expectedResult;
    int kind = 2;
};

struct AlarmCase {
    const char* name;
    std::vector<AlarmStep> steps;
    const char* expectedMap;
    int expectedM1Count;
    int expectedM2Count;
    std::vector<std::pair<const char*, std::string>> blinking;  // (map, marker) still blinking
};

AlarmStep start(const std::string& id, int result = 0) {
    return AlarmStep{id, 1, result};
}
AlarmStep end(const std::string& id) {
    return AlarmStep{id, 0, 0};
}

TEST_F(EMapViewTest, AlarmsMakeMarkersBlinkAndBringTheirMapIntoView) {
    const std::string camera = kCarId + "-1";  // on m2 only
    const AlarmCase cases[] = {
        {"OnTheCurrentMap", {start(kCarId)}, "m1", 1, 0, {{"m1", kCarId}}},
        {"OnAnotherMapSwitches", {start(camera)}, "m2", 0, 1, {{"m2", camera}}},
        {"OnAnotherMapWhileOneBlinks",
         {start(kCarId), start(camera, -1)},
         "m1",
         1,
         0,
         {{"m1", kCarId}}},
        // A marker blinks until its last alarm ends, and its map counts as blinking as long.
        {"TwoStarts", {start(kCarId), start(kCarId)}, "m1", 2, 0, {{"m1", kCarId}}},
        {"TwoStartsOneEnd",
         {start(kCarId), start(kCarId), end(kCarId)},
         "m1",
         1,
         0,
         {{"m1", kCarId}}},
        {"TwoStartsOneEndKeepsTheMap",
         {start(kCarId), start(kCarId), end(kCarId), start(camera, -1)},
         "m1",
         1,
         0,
         {{"m1", kCarId}}},
        {"TwoStartsTwoEnds",
         {start(kCarId), start(kCarId), end(kCarId), end(kCarId)},
         "m1",
         0,
         0,
         {}},
        {"TwoStartsTwoEndsFreeTheMap",
         {start(kCarId), start(kCarId), end(kCarId), end(kCarId), start(camera)},
         "m2",
         0,
         1,
         {{"m2", camera}}},
        {"TwoMarkersOneEnds",
         {start(kCarId), start(kBus), end(kCarId), start(camera, -1)},
         "m1",
         1,
         0,
         {{"m1", kBus}}},
        {"EndOnAnotherMap", {start(camera), AlarmStep{"", -2, 0}, end(camera)}, "m1", 0, 0, {}},
        {"EndWithoutStart", {end(kCarId), end(camera)}, "m1", 0, 0, {}},
        {"NoMarkerAnywhere", {start("nowhere", -1), end("nowhere")}, "m1", 0, 0, {}},
        {"AllAlarmsKind", {AlarmStep{kCarId, 1, 0, -1}}, "m1", 0, 0, {}},
    };
    for (const AlarmCase& c : cases) {
        makeView();
        load(kTwoMaps);
        givePicture("m1", QSize(800, 600));
        givePicture("m2", QSize(1000, 800));
        m_view->showMap(QStringLiteral("m1"));
        for (const AlarmStep& step : c.steps) {
            if (step.state == -2) {  // the operator goes back to m1
                m_view->showMap(QStringLiteral("m1"));
                continue;
            }
            EXPECT_EQ(m_view->on_emapAlarm(QString::fromStdString(step.id), step.kind, step.state),
                      step.expectedResult)
                << c.name << " " << step.id << " " << step.state;
        }
        EXPECT_EQ(m_view->currentMapId(), QLatin1String(c.expectedMap)) << c.name;
        EXPECT_EQ(m_view->mapScene(QStringLiteral("m1"))->alarmCount(), c.expectedM1Count)
            << c.name;
        EXPECT_EQ(m_view->mapScene(QStringLiteral("m2"))->alarmCount(), c.expectedM2Count)
            << c.name;
        int blinking = 0;
        for (CMapScene* scene : m_view->scenes()) {
            for (QGraphicsWidget* item : scene->items()) {
                blinking += qobject_cast<CMapLabelItem*>(item)->isBlinking() ? 1 : 0;
            }
        }
        EXPECT_EQ(blinking, static_cast<int>(c.blinking.size())) << c.name;
        for (const auto& expected : c.blinking) {
            ASSERT_NE(marker(expected.first, expected.second.c_str()), nullptr) << c.name;
            EXPECT_TRUE(marker(expected.first, expected.second.c_str())->isBlinking()) << c.name;
        }
    }
}

TEST_F(EMapViewTest, AnAlarmCentresOnItsMarkerWithoutMovingTheStoredCentre) {
    m_view->showMap(QStringLiteral("m1"));
    m_view->on_emapAlarm(QString::fromStdString(kBus), 2, 1);
    const QPointF shown = m_view->mapToScene(m_view->viewport()->rect().center());
    EXPECT_NEAR(shown.x(), 300, 2);
    EXPECT_NEAR(shown.y(), 200, 2);
    EXPECT_EQ(m_view->center(), QPoint(400, 300));
}

// A map shown before its picture has arrived spans only its markers, and a centre asked for
// then is clamped to them: when the picture comes, the point asked for goes to the middle.
TEST_F(EMapViewTest, ACentreAskedForBeforeThePictureHoldsWhenItArrives) {
    const struct {
        const char* name;
        std::function<void(CEMapView*)> ask;
        QPoint shown;   // in the middle once the picture is there
        QPoint stored;  // the view's centre then
    } cases[] = {
        {"AMarkerOfTheMap",
         [](CEMapView* v) { v->switchMapScene(QStringLiteral("m2"), QPointF(700, 500)); },
         {700, 500},
         {700, 500}},
        {"TheMapItself",
         [](CEMapView* v) { v->showMap(QStringLiteral("m2")); },
         {500, 400},
         {500, 400}},
        {"AMarkerThenAResize",
         [](CEMapView* v) {
             v->switchMapScene(QStringLiteral("m2"), QPointF(700, 500));
             v->resize(500, 350);
         },
         {700, 500},
         {700, 500}},
        {"AnAlarm",
         [](CEMapView* v) {
             v->switchMapScene(QStringLiteral("m2"), QPointF(600, 500));
             v->on_emapAlarm(QString::fromStdString(kCarId + "-1"), 2, 1);
         },
         {400, 300},
         {600, 500}},
    };
    for (const auto& c : cases) {
        makeView();
        load(kTwoMaps);
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get())) << c.name;
        c.ask(m_view.get());
        ASSERT_EQ(m_view->currentMapId(), QStringLiteral("m2")) << c.name;
        givePicture("m2", QSize(1000, 800), Qt::darkCyan, Decoded::NotAwaited);
        const QPointF shown = m_view->mapToScene(m_view->viewport()->rect().center());
        EXPECT_NEAR(shown.x(), c.shown.x(), 2) << c.name;
        EXPECT_NEAR(shown.y(), c.shown.y(), 2) << c.name;
        EXPECT_EQ(m_view->center(), c.stored) << c.name;
    }
}

}  // namespace
