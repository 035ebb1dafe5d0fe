// The navigator: its frame for each zoom, the point a click asks for, its dots, and a view
// without width.
#include "embed/picturemaps/view/Thumbnail.h"

#include <gtest/gtest.h>

#include <QGraphicsWidget>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <limits>
#include <memory>

#include "tests/embed/picturemaps/view/MapViewFixture.h"

namespace {

QPixmap picture(int width, int height) {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::gray);
    return pixmap;
}

struct FrameCase {
    const char* name;
    double ratio;
    QPoint centre;          // the scene point the frame is placed on
    QPoint expectedSize;    // frame corner 2
    QPoint expectedOffset;  // where it is drawn
};

TEST(Thumbnail, FrameFollowsRatioAndCentre) {
    const FrameCase cases[] = {
        {"WholePictureFits", 0.5, {1000, 750}, {200, 150}, {0, 0}},
        {"WholePictureFitsAnywhere", 0.99, {10, 1400}, {200, 150}, {0, 0}},
        {"TwiceTheView", 2, {1000, 750}, {100, 75}, {50, 38}},
        {"TwiceAtTheCorner", 2, {0, 0}, {100, 75}, {-50, -37}},
        {"FourTimes", 4, {2000, 1500}, {50, 38}, {175, 131}},
        // A view without width: the frame stays as the last ratio left it.
        {"NoViewWidth", std::numeric_limits<double>::infinity(), {1000, 750}, {200, 150}, {0, 0}},
    };
    for (const FrameCase& c : cases) {
        CThumbnail thumbnail;
        thumbnail.setPicture(picture(2000, 1500));
        thumbnail.scaled(c.ratio);
        thumbnail.translate(c.centre);
        EXPECT_EQ(thumbnail.frame()[2], c.expectedSize) << c.name;
        EXPECT_EQ(thumbnail.offset(), c.expectedOffset) << c.name;
    }
}

TEST(Thumbnail, WithoutAPictureTheFrameStaysWhole) {
    CThumbnail thumbnail;
    thumbnail.scaled(3);
    thumbnail.translate(500, 500);
    EXPECT_EQ(thumbnail.frame()[2], QPoint(200, 150));
    EXPECT_EQ(thumbnail.offset(), QPoint(0, 0));
    EXPECT_EQ(thumbnail.size(), QSize(15, 15));  // folded
}

TEST(Thumbnail, AClickAsksForTheScenePointUnderIt) {
    CThumbnail thumbnail;
    thumbnail.setPicture(picture(2000, 1500));
    thumbnail.show();
    QTest::mouseClick(thumbnail.toggleButton(), Qt::LeftButton);
    ASSERT_EQ(thumbnail.size(), QSize(201, 151));  // opened
    QSignalSpy asked(&thumbnail, &CThumbnail::translateto);
    QTest::mouseClick(&thumbnail, Qt::LeftButton, Qt::NoModifier, QPoint(100, 75));
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked[0][0].toPoint(), QPoint(1000, 750));
    QTest::mouseClick(thumbnail.toggleButton(), Qt::LeftButton);
    EXPECT_EQ(thumbnail.size(), QSize(15, 15));
}

TEST(Thumbnail, DotsForMarkersOnlyAndANullPictureResets) {
    CThumbnail thumbnail;
    thumbnail.setPicture(picture(2000, 1500));
    QGraphicsWidget marker;
    marker.setPos(1000.4, 749.6);
    QMap<QString, QGraphicsWidget*> items{{"a", nullptr}, {"b", &marker}};
    thumbnail.updateItems(items);
    EXPECT_EQ(thumbnail.dots(), (QList<QPoint>{QPoint(100, 75)}));
    thumbnail.setPicture(QPixmap());
    EXPECT_TRUE(thumbnail.dots().isEmpty());
    EXPECT_TRUE(thumbnail.picture().isNull());
    EXPECT_EQ(thumbnail.frame()[2], QPoint(200, 150));
}

TEST(Thumbnail, TheAspectSetsTheAreaHeight) {
    CThumbnail thumbnail;
    thumbnail.setAspect(0.5);
    EXPECT_EQ(thumbnail.areaHeight(), 100);
    // Under one row (a view 200 times wider than high) or beyond a widget's size: the scales
    // to and from the picture would be zero and infinite, or the height would not fit.
    for (double bad :
         {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan(""), 0.004, 1e-9, 1e9}) {
        thumbnail.setAspect(bad);
        EXPECT_EQ(thumbnail.areaHeight(), 100) << bad;
    }
    thumbnail.setAspect(0.005);  // exactly one row
    EXPECT_EQ(thumbnail.areaHeight(), 1);
}

// A view 1000 pixels wide and 2 high: the navigator keeps a picture area it can map back from,
// and a click on it asks for a finite scene point.
TEST(Thumbnail, AFlatViewKeepsAClickMappable) {
    CThumbnail thumbnail;
    thumbnail.setAspect(2.0 / 1000);
    thumbnail.setPicture(picture(2000, 1500));
    thumbnail.showHide(true);
    QSignalSpy asked(&thumbnail, &CThumbnail::translateto);
    QTest::mouseClick(&thumbnail, Qt::LeftButton, Qt::NoModifier, QPoint(100, 75));
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.at(0).at(0).toPoint(), QPoint(1000, 750));
}

class ThumbnailInViewTest : public mapviewtest::MapViewTest {};

TEST_F(ThumbnailInViewTest, AViewOfWidthZeroLeavesTheFrameAsItWas) {
    load(
        "<EMap><Images imgRoot=\"\"><Image id=\"m1\" name=\"Hall\" image=\"h.png\"/></Images>"
        "<Maps><Map id=\"m1\"/></Maps></EMap>");
    givePicture("m1", QSize(2000, 1500));
    m_view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    m_view->showMap(QStringLiteral("m1"));
    waitForPicture("m1");
    m_view->on_zoomChanged(60);
    const QPoint frame = m_view->thumbnail()->frame()[2];
    const QPoint offset = m_view->thumbnail()->offset();
    const int height = m_view->thumbnail()->areaHeight();
    m_view->resize(0, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_view->thumbnail()->frame()[2], frame);
    EXPECT_EQ(m_view->thumbnail()->offset(), offset);
    EXPECT_EQ(m_view->thumbnail()->areaHeight(), height);
    // A real width again: the frame follows the view.
    m_view->resize(400, 300);
    QCoreApplication::processEvents();
    EXPECT_NE(m_view->thumbnail()->frame()[2], QPoint(200, 150));
}

// The navigator opened, then a map whose picture has not come shown: folded while there is no
// picture, open again when it arrives, and the toggle's next click folds it.
TEST_F(ThumbnailInViewTest, AnOpenNavigatorOpensAgainWhenThePictureArrives) {
    load(
        "<EMap><Images imgRoot=\"\"><Image id=\"m1\" name=\"Hall\" image=\"h.png\"/>"
        "<Image id=\"m2\" name=\"Yard\" image=\"y.png\"/></Images>"
        "<Maps><Map id=\"m1\"/><Map id=\"m2\"/></Maps></EMap>");
    givePicture("m1", QSize(2000, 1500));
    m_view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    m_view->showMap(QStringLiteral("m1"));
    CThumbnail* thumbnail = m_view->thumbnail();
    // Open: one more than the picture area each way (the area follows the view's aspect).
    const auto open = [&] {
        return QSize(thumbnail->areaWidth() + 1, thumbnail->areaHeight() + 1);
    };
    QTest::mouseClick(thumbnail->toggleButton(), Qt::LeftButton);
    ASSERT_EQ(thumbnail->size(), open());

    m_view->showMap(QStringLiteral("m2"));
    EXPECT_EQ(thumbnail->size(), QSize(15, 15)) << "no picture to show yet";
    EXPECT_TRUE(thumbnail->toggleButton()->isChecked());
    givePicture("m2", QSize(1000, 750));
    EXPECT_EQ(thumbnail->size(), open());
    QCoreApplication::processEvents();
    const QSize viewport = m_view->viewport()->size();
    EXPECT_EQ(thumbnail->pos(), QPoint(viewport.width() - thumbnail->width(),
                                       viewport.height() - thumbnail->height()))
        << "in the corner";

    QTest::mouseClick(thumbnail->toggleButton(), Qt::LeftButton);
    EXPECT_EQ(thumbnail->size(), QSize(15, 15));
    EXPECT_FALSE(thumbnail->toggleButton()->isChecked());
}

}  // namespace
