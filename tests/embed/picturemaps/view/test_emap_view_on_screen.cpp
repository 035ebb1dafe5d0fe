// The picture-map view on a real X server (Xvfb): the screen is read back and checked for the
// map's picture, its markers at their places with their icons and labels, and the blinking
// marker's yellow label. The screenshot is kept as a test artefact.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>

#include "embed/picturemaps/view/Thumbnail.h"
#include "tests/embed/picturemaps/view/MapViewFixture.h"
#include "tests/support/QtWaitUntil.h"

namespace {

using mapviewtest::kBus;
using mapviewtest::kCar;
using sendral::test::QtWaitUntil;

const QColor kPicture(0, 96, 96);

// Pixels of a kind inside a rectangle of the shot.
int count(const QImage& shot, const QRect& area, bool (*kind)(QColor)) {
    int n = 0;
    const QRect inside = area.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            n += kind(shot.pixelColor(x, y)) ? 1 : 0;
        }
    }
    return n;
}

bool yellow(QColor c) {
    return c.red() > 180 && c.green() > 180 && c.blue() < 100;
}
bool white(QColor c) {
    return c.red() > 180 && c.green() > 180 && c.blue() > 180;
}
bool cameraBlue(QColor c) {
    return qAbs(c.red() - 0x3c) < 30 && qAbs(c.green() - 0x8d) < 30 && qAbs(c.blue() - 0xde) < 30;
}
bool picture(QColor c) {
    return c == kPicture;
}

class EMapViewOnScreenTest : public mapviewtest::MapViewTest {};

TEST_F(EMapViewOnScreenTest, TheMapItsMarkersAndTheBlinkingOneAsShown) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
    load(std::string("<EMap><Images imgRoot=\"\"><Image id=\"m1\" name=\"Hall\" "
                     "image=\"h.png\"/></Images><Maps><Map id=\"m1\"><Device id=\"") +
         kCar + "\" pos=\"300:250\"/><Device id=\"" + kBus +
         "\" pos=\"480:380\"/></Map></Maps></EMap>");
    givePicture("m1", QSize(800, 600), kPicture);
    m_view->setWindowFlags(Qt::FramelessWindowHint);
    m_view->setGeometry(0, 0, 480, 360);
    m_view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    m_view->showMap(QStringLiteral("m1"));
    ASSERT_EQ(m_view->on_emapAlarm(QLatin1String(kBus), 2, 1), 0);
    m_view->centerOnPos(400, 300);
    ASSERT_TRUE(QtWaitUntil([&] { return m_view->mapToGlobal(QPoint(0, 0)) == QPoint(); }));

    CMapLabelItem* car = marker("m1", kCar);
    CMapLabelItem* bus = marker("m1", kBus);
    const QPoint origin = m_view->viewport()->mapToGlobal(QPoint(0, 0));
    const auto onScreen = [&](CMapLabelItem* item, QRectF itemRect) {
        return item->deviceTransform(m_view->viewportTransform())
            .mapRect(itemRect)
            .toRect()
            .translated(origin);
    };
    QRect carLabel;
    QRect busLabel;
    QRect carIcon;
    QImage shot;
    // Read back until the view has settled and the blinking label has turned yellow.
    const bool drawn = QtWaitUntil([&] {
        carLabel = onScreen(car, car->textRect());
        busLabel = onScreen(bus, bus->textRect());
        carIcon = onScreen(car, QRectF(car->iconOffset(), QSizeF(16, 16)));
        shot = m_view->screen()->grabWindow(0, 0, 0, 480, 360).toImage();
        return count(shot, busLabel, yellow) > 10 && count(shot, carIcon, cameraBlue) > 40;
    });
    const QString folder = qEnvironmentVariable("WALL_SHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/picture_map.png"));
    ASSERT_TRUE(drawn);

    // The picture fills the view around the markers, outside the panel and the navigator.
    EXPECT_EQ(shot.pixelColor(origin + QPoint(300, 40)), kPicture);
    EXPECT_EQ(shot.pixelColor(origin + QPoint(200, 330)), kPicture);
    EXPECT_GT(count(shot, QRect(origin + QPoint(100, 20), QSize(300, 40)), picture), 11000);
    // Each marker where its "pos" puts it: the camera icon's blue and the label's text.
    EXPECT_EQ(carIcon.topLeft(),
              m_view->mapFromScene(QPointF(300, 250)) + origin + QPoint(-8, -18));
    EXPECT_GT(count(shot, carIcon, cameraBlue), 40);
    EXPECT_GT(count(shot, carLabel, white), 10);
    EXPECT_EQ(count(shot, carLabel, yellow), 0);
    EXPECT_EQ(count(shot, busLabel, white), 0);
    // The box behind each marker darkens the picture.
    EXPECT_LT(count(shot, carLabel, picture), carLabel.width() * carLabel.height() / 4);
    // The navigation panel at the top left, the folded navigator at the bottom right.
    EXPECT_EQ(m_view->panel()->geometry(), QRect(10, 10, 56, 218));
    const QSize viewport = m_view->viewport()->size();
    EXPECT_EQ(m_view->thumbnail()->geometry().bottomRight(),
              QPoint(viewport.width() - 1, viewport.height() - 1));
    QWidget* up = m_view->panel()->findChild<QWidget*>("up");
    ASSERT_NE(up, nullptr);
    EXPECT_LT(count(shot, QRect(up->mapToGlobal(QPoint(2, 2)), QSize(12, 12)), picture), 144);
}

}  // namespace
