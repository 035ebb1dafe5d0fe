// The markers as the operator meets them: a click inside the box but outside its ellipse
// misses, the same size on screen at every zoom, blinking yellow and back to white.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "client/foundation/InitLanguage.h"
#include "tests/embed/picturemaps/view/MapViewFixture.h"
#include "tests/support/QtWaitUntil.h"

namespace {

using mapviewtest::kCar;
using sendral::test::QtWaitUntil;

class MapMarkersTest : public mapviewtest::MapViewTest {
protected:
    void SetUp() override {
        MapViewTest::SetUp();
        load(std::string("<EMap><Images imgRoot=\"\"><Image id=\"m1\" name=\"Hall\" "
                         "image=\"h.png\"/></Images><Maps><Map id=\"m1\"><Device id=\"") +
             kCar + "\" pos=\"200:150\"/></Map></Maps></EMap>");
        givePicture("m1", QSize(800, 600));
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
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

TEST_F(MapMarkersTest, AMapLinkShowsTheMapTextAndTheName) {
    CMapImageItem link(QStringLiteral("Floor 2"), false);
    EXPECT_EQ(link.label(), uiText("Map") + QStringLiteral(":Floor 2"));
    EXPECT_EQ(link.kind(), CMapLabelItem::CameraKind);
    EXPECT_EQ(link.element(), nullptr);
}

}  // namespace
