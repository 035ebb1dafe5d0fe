// The markers as the operator meets them: a click inside the box but outside its ellipse
// misses, the same size on screen at every zoom, blinking yellow and back to white.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QGraphicsSceneMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <string>

#include "tests/embed/picturemaps/view/MapViewFixture.h"
#include "tests/support/QtWaitUntil.h"

namespace {

using mapviewtest::kCar;
using sendral::test::QtWaitUntil;

// The car on a map "m1" at (200, 150), or at another place.
std::string carDocument(const char* pos = "200:150") {
    return std::string(
               "<EMap><Images imgRoot=\"\"><Image id=\"m1\" name=\"Hall\" "
               "image=\"h.png\"/></Images><Maps><Map id=\"m1\"><Device id=\"") +
           kCar + "\" pos=\"" + pos + "\"/></Map></Maps></EMap>";
}

class MapMarkersTest : public mapviewtest::MapViewTest {
protected:
    void SetUp() override {
        MapViewTest::SetUp();
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        showCarMap(carDocument());
    }
    void showCarMap(const std::string& document) {
        load(document);
        givePicture("m1", QSize(800, 600));
        m_view->showMap(QStringLiteral("m1"));
        m_marker = marker("m1", kCar);
        ASSERT_NE(m_marker, nullptr);
    }
    // Where a point of the marker (item coordinates) is on the viewport.
    QPoint onScreen(QPointF itemPoint) const {
        return m_marker->deviceTransform(m_view->viewportTransform()).map(itemPoint).toPoint();
    }

    CMapLabelItem* m_marker = nullptr;
};

TEST_F(MapMarkersTest, AClickInTheBoxCornerMissesAndOneInsideHits) {
    QSignalSpy clicked(m_view.get(), qOverload<QString>(&CEMapView::itemClicked));
    const QRectF box = m_marker->boundingRect();
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      onScreen(box.topLeft() + QPointF(2, 2)));
    EXPECT_EQ(clicked.count(), 0);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, onScreen(box.center()));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][0].toString(), QLatin1String(kCar));
    EXPECT_FALSE(m_marker->shape().contains(box.topLeft() + QPointF(1, 1)));
    EXPECT_TRUE(m_marker->shape().contains(box.center()));
}

TEST_F(MapMarkersTest, TheBoxKeepsItsSizeOnScreenAtEveryZoom) {
    const QRectF box = m_marker->boundingRect();
    const auto screenSize = [&] {
        return m_marker->deviceTransform(m_view->viewportTransform()).mapRect(box).size();
    };
    const QSizeF atStart = screenSize();
    for (int zoom : {1, 100}) {
        m_view->on_zoomChanged(zoom);
        ASSERT_EQ(m_view->zoom(), zoom);
        EXPECT_EQ(screenSize(), atStart) << zoom;
    }
}

TEST_F(MapMarkersTest, BlinkingStartsYellowAndStopGivesWhite) {
    EXPECT_EQ(m_marker->textColor(), Qt::white);
    m_marker->stop();  // not blinking: stays white
    EXPECT_EQ(m_marker->textColor(), Qt::white);
    m_marker->start();
    m_marker->start();  // once is enough
    ASSERT_TRUE(QtWaitUntil([&] { return m_marker->textColor() != Qt::white; }));
    EXPECT_EQ(m_marker->textColor(), Qt::yellow);
    ASSERT_TRUE(QtWaitUntil([&] { return m_marker->textColor() == Qt::green; }));
    m_marker->stop();
    EXPECT_EQ(m_marker->textColor(), Qt::white);
    EXPECT_FALSE(m_marker->isBlinking());
}

// How a click reaches the marker, and which of the view's signals tells it.
struct ReplacingClickCase {
    const char* name;
    bool throughView;  // a person's click on the view, or the event handed to the marker itself
    QEvent::Type type;
    Qt::MouseButton button;
    void (CEMapView::*byId)(QString);
    void (CEMapView::*byMarker)(void*);
};

// A receiver of a marker's click opens a nested event loop, in which a new document replaces
// every scene. The click ends without touching what the document took away: the marker's later
// signals are left out, and the old scene goes once the click has returned.
TEST_F(MapMarkersTest, AReceiverThatReplacesTheDocumentEndsTheClickSafely) {
    using V = CEMapView;
    const auto press = QEvent::GraphicsSceneMousePress;
    const auto dbl = QEvent::GraphicsSceneMouseDoubleClick;
    const ReplacingClickCase cases[] = {
        {"LeftOnView", true, press, Qt::LeftButton, qOverload<QString>(&V::itemClicked),
         qOverload<void*>(&V::itemClicked)},
        {"RightOnView", true, press, Qt::RightButton, qOverload<QString>(&V::itemRClicked),
         qOverload<void*>(&V::itemRClicked)},
        {"DoubleOnView", true, dbl, Qt::LeftButton, qOverload<QString>(&V::itemDoubleClicked),
         qOverload<void*>(&V::itemDoubleClicked)},
        {"LeftOnMarker", false, press, Qt::LeftButton, qOverload<QString>(&V::itemClicked),
         qOverload<void*>(&V::itemClicked)},
        {"RightOnMarker", false, press, Qt::RightButton, qOverload<QString>(&V::itemRClicked),
         qOverload<void*>(&V::itemRClicked)},
        {"DoubleOnMarker", false, dbl, Qt::LeftButton, qOverload<QString>(&V::itemDoubleClicked),
         qOverload<void*>(&V::itemDoubleClicked)},
    };
    for (const ReplacingClickCase& c : cases) {
        showCarMap(carDocument());
        const QPointer<CMapScene> oldScene = m_view->mapScene(QStringLiteral("m1"));
        int replaced = 0;
        const QMetaObject::Connection replacing = QObject::connect(m_view.get(), c.byId, [&] {
            QEventLoop nested;  // as a message box's
            QTimer::singleShot(0, &nested, [&] {
                load(carDocument("40:30"));
                ++replaced;
                nested.quit();
            });
            nested.exec();
        });
        QSignalSpy byMarker(m_view.get(), c.byMarker);
        if (c.throughView) {
            const QPoint at = onScreen(m_marker->boundingRect().center());
            if (c.type == dbl) {
                QTest::mouseDClick(m_view->viewport(), c.button, Qt::NoModifier, at);
            } else {
                QTest::mouseClick(m_view->viewport(), c.button, Qt::NoModifier, at);
            }
        } else {
            QGraphicsSceneMouseEvent event(c.type);
            event.setButton(c.button);
            event.setButtons(c.button);
            oldScene->sendEvent(m_marker, &event);
        }
        QObject::disconnect(replacing);
        EXPECT_EQ(replaced, 1) << c.name;
        // Nothing of the replaced map reached the view after the new document.
        EXPECT_EQ(byMarker.count(), 0) << c.name;
        EXPECT_TRUE(QtWaitUntil([&] { return oldScene.isNull(); })) << c.name;
        // The new document's map is there, and its marker is told as usual.
        CMapLabelItem* moved = marker("m1", kCar);
        ASSERT_NE(moved, nullptr) << c.name;
        EXPECT_EQ(moved->pos().toPoint(), QPoint(40, 30)) << c.name;
        EXPECT_EQ(m_view->findChildren<CMapScene*>().size(), 1) << c.name;
    }
}

TEST_F(MapMarkersTest, AMapLinkShowsTheMapTextAndTheName) {
    TiXmlElement map("Map");
    map.SetAttribute("id", "m2");
    CMapImageItem link(&map, QStringLiteral("Floor 2"), false);
    EXPECT_EQ(link.label(), QStringLiteral("Map:Floor 2"));
    EXPECT_EQ(link.kind(), CMapLabelItem::CameraKind);
    EXPECT_EQ(link.element(), &map);
}

}  // namespace
