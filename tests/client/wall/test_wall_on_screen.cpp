// The wall on a real X server (Xvfb) with live video from the simulated platform through the
// real libSendral: what a person sees, read back from the screen. Screenshots are kept as test
// artefacts and checked for structure: sizes, places, texts and known pixels.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "client/wall/ParalleTabBar.h"
#include "client/wall/RenderFrame.h"
#include "client/wall/SubWidget.h"
#include "client/wall/VideoWindow.h"
#include "client/wall/VideoWnd.h"
#include "tests/client/wall/LiveSimulatorTestSupport.h"
#include "tests/client/wall/WallTestSupport.h"
#include "tests/support/QtWaitUntil.h"

using sendral::test::QtWaitUntil;
using walltest::ShowsBars;

namespace {

walltest::LiveSimulator* g_platform = nullptr;

QRect onScreen(const QWidget* w) {
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// The screen's pixels under the wall.
QImage grabWall(const CVideoWnd& wall) {
    const QRect r = onScreen(&wall);
    return wall.screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

// A widget's rectangle in the wall's screenshot.
QRect inWall(const CVideoWnd& wall, const QWidget* w) {
    return QRect(w->mapTo(&wall, QPoint(0, 0)), w->size());
}

QRect frameIn(const CVideoWnd& wall, void* handle) {
    return inWall(wall, wall.GetWidget(handle)->renderFrame());
}

void keep(const QImage& shot, const QString& name) {
    const QString folder = qEnvironmentVariable("WALL_SHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/" + name)) << name.toStdString();
}

bool isRed(QRgb p) {
    return qRed(p) > 200 && qGreen(p) < 70 && qBlue(p) < 70;
}

class WallOnScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_platform = new walltest::LiveSimulator;
        if (!g_platform->Start()) {
            delete g_platform;
            g_platform = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete g_platform;
        g_platform = nullptr;
    }
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
        ASSERT_NE(g_platform, nullptr) << "the simulated platform did not start";
        wall = walltest::MakeWall(CVideoWnd::kLiveWindows, 256, true, 4, QSize(640, 480));
        wall->move(10, 10);
        ASSERT_TRUE(QtWaitUntil([&] { return wall->mapToGlobal(QPoint(0, 0)) != QPoint(); }));
    }
    void TearDown() override {
        for (void* handle : opened) {
            g_platform->Stop(handle);
        }
        wall.reset();
    }
    // Opens the camera in the window and waits until its picture is on the screen.
    void Play(const char* camera, void* handle) {
        const int id = g_platform->Open(camera, handle);
        ASSERT_GT(id, 0) << camera;
        opened.push_back(handle);
        ASSERT_TRUE(g_platform->WaitOpened(id)) << camera;
        ExpectBarsOnScreen(handle, camera);
    }
    void ExpectBarsOnScreen(void* handle, const char* what) {
        std::string why;
        const bool shown = QtWaitUntil([&] {
            const QImage shot = grabWall(*wall);
            return ShowsBars(shot, frameIn(*wall, handle), &why);
        });
        EXPECT_TRUE(shown) << what << ": " << why;
    }

    std::unique_ptr<CVideoWnd> wall;
    std::vector<void*> opened;
};

}  // namespace

// Live video from the simulator through P_Client_ConnectRealPlay on a wall window's handle
// appears in that window, and only there.
TEST_F(WallOnScreenTest, LiveVideoAppearsInItsWindow) {
    void* handle = wall->GetWndHandle(2);
    Play("a1-1-1", handle);
    const QImage shot = grabWall(*wall);
    const QRect other = frameIn(*wall, wall->GetWndHandle(1));
    EXPECT_EQ(shot.pixel(other.center()) & 0xffffff, 0u) << "a window without video is black";
    keep(shot, "wall_live.png");
}

// A 2 x 2 wall with video in every window: the active window's border, a status text over a
// playing window, a region outline and a still picture above the video.
TEST_F(WallOnScreenTest, TwoByTwoWallScreenshot) {
    const char* cameras[] = {"a1-1-1", "a1-1-2", "a1-1-3", "a1-1-4"};
    for (int i = 0; i < 4; ++i) {
        Play(cameras[i], wall->GetWndHandle(i));
    }
    wall->SetActiveWnd(1);
    wall->ShowWndMessage(wall->GetWndHandle(2), "Reconnecting");
    wall->ShowRegionOutline(wall->GetWndHandle(3), QPoint(20, 12), QPoint(120, 90));
    QTemporaryDir dir;
    QImage still(32, 24, QImage::Format_RGB32);
    still.fill(QColor(10, 120, 250));
    ASSERT_TRUE(still.save(dir.filePath("still.png")));
    ASSERT_EQ(wall->PlayPicture(wall->GetWndHandle(0), dir.filePath("still.png")), 0);

    const QRect active = inWall(*wall, wall->GetWidget(wall->GetWndHandle(1)));
    const QRect status = frameIn(*wall, wall->GetWndHandle(2));
    const QRect outlined = frameIn(*wall, wall->GetWndHandle(3));
    const QRect pictured = inWall(*wall, wall->GetWidget(wall->GetWndHandle(0))->surface());
    auto countRedIn = [](const QImage& shot, const QRect& band) {
        int red = 0;
        for (int y = band.top(); y <= band.bottom(); ++y) {
            for (int x = band.left(); x <= band.right(); ++x) {
                red += isRed(shot.pixel(x, y)) ? 1 : 0;
            }
        }
        return red;
    };
    // The text's band over the green bar (bar 3), where the video itself has no red.
    const QRect textBand(status.left() + status.width() * 3 / 7 + 2, status.center().y() - 6,
                         status.width() / 7 - 4, 12);
    const QColor activeBorder = CVideoWidget::activeBorderColor();
    QImage shot;
    const bool drawn = QtWaitUntil([&] {
        shot = grabWall(*wall);
        return shot.pixelColor(active.left(), active.center().y()) == activeBorder &&
               countRedIn(shot, textBand) > 10 &&
               isRed(shot.pixel(outlined.left() + 60, outlined.top() + 12)) &&
               shot.pixelColor(pictured.center()) == QColor(10, 120, 250);
    });
    keep(shot, "wall_2x2.png");
    ASSERT_TRUE(drawn);

    // Structure: four windows in two rows of two, each half the wall.
    EXPECT_EQ(shot.size(), QSize(640, 480));
    EXPECT_TRUE(wall->GetTabBar()->isHidden());
    for (int i = 0; i < 4; ++i) {
        const QRect r = inWall(*wall, wall->GetWidget(wall->GetWndHandle(i)));
        EXPECT_NEAR(r.x(), (i % 2) * 320, 2) << i;
        EXPECT_NEAR(r.y(), (i / 2) * 240, 2) << i;
        EXPECT_NEAR(r.width(), 318, 2) << i;
        EXPECT_NEAR(r.height(), 238, 2) << i;
    }
    // Video where nothing covers it; the border only on the active window.
    std::string why;
    EXPECT_TRUE(ShowsBars(shot, frameIn(*wall, wall->GetWndHandle(1)), &why)) << why;
    EXPECT_EQ(shot.pixelColor(active.left(), active.center().y()), activeBorder);
    const QRect inactive = inWall(*wall, wall->GetWidget(wall->GetWndHandle(2)));
    EXPECT_NE(shot.pixelColor(inactive.left(), inactive.center().y()), activeBorder);
    // The text over the video, the outline above it, the picture in place of it.
    EXPECT_EQ(wall->GetWidget(wall->GetWndHandle(2))->surface()->message(), "Reconnecting");
    EXPECT_GT(countRedIn(shot, textBand), 10);
    EXPECT_TRUE(isRed(shot.pixel(outlined.left() + 20, outlined.top() + 50))) << "left edge";
    EXPECT_FALSE(isRed(shot.pixel(outlined.left() + 60, outlined.top() + 50))) << "inside";
    EXPECT_EQ(shot.pixelColor(pictured.center()), QColor(10, 120, 250));
}

// A 13-split page: the large window in the centre two by two cells, the rest around it; the
// windows that played go on playing in their places.
TEST_F(WallOnScreenTest, ThirteenSplitPage) {
    Play("a1-1-1", wall->GetWndHandle(0));
    Play("a1-1-2", wall->GetWndHandle(1));
    wall->resize(800, 600);
    wall->SetShowWndNum(13, 0);
    ASSERT_EQ(wall->GetWndCount(), 13);
    QImage shot;
    std::string why;
    const bool drawn = QtWaitUntil([&] {
        shot = grabWall(*wall);
        return shot.size() == QSize(800, 600) &&
               ShowsBars(shot, frameIn(*wall, wall->GetWndHandle(0)), &why) &&
               ShowsBars(shot, frameIn(*wall, wall->GetWndHandle(1)), &why);
    });
    keep(shot, "wall_13.png");
    ASSERT_TRUE(drawn) << why;
    const QRect large = inWall(*wall, wall->GetWidget(wall->GetWndHandle(0)));
    EXPECT_NEAR(large.x(), 200, 3);
    EXPECT_NEAR(large.y(), 150, 3);
    EXPECT_NEAR(large.width(), 400, 4);
    EXPECT_NEAR(large.height(), 300, 4);
    for (int i = 1; i <= 4; ++i) {
        const QRect top = inWall(*wall, wall->GetWidget(wall->GetWndHandle(i)));
        EXPECT_NEAR(top.x(), (i - 1) * 200, 3) << i;
        EXPECT_NEAR(top.y(), 0, 2) << i;
        EXPECT_NEAR(top.width(), 200, 4) << i;
    }
    for (int i = 2; i < 13; ++i) {
        const QRect frame = frameIn(*wall, wall->GetWndHandle(i));
        EXPECT_EQ(shot.pixel(frame.center()) & 0xffffff, 0u) << "window " << i << " is black";
    }
}

// Under X: page moves, hiding, floating and docking keep every native handle, and the SDK's
// pictures keep reaching the windows that play.
TEST_F(WallOnScreenTest, HandlesSurviveMovesAndFloating) {
    wall->SetMultiPageOption([] { return true; });
    walltest::WallChecker checker(*wall);
    ASSERT_TRUE(checker.Check());
    void* playing = wall->GetWndHandle(3);
    Play("a1-1-3", playing);

    wall->setWndFloating(playing, true);
    ASSERT_TRUE(checker.Check());
    CVideoWidget* w = wall->GetWidget(playing);
    ASSERT_TRUE(walltest::WaitExposed(w->surface()));
    const bool floatingShows = QtWaitUntil([&] {
        const QImage shot = w->screen()
                                ->grabWindow(0, w->surface()->x(), w->surface()->y(),
                                             w->surface()->width(), w->surface()->height())
                                .toImage();
        return ShowsBars(shot, QRect(QPoint(0, 0), w->surface()->size()));
    });
    EXPECT_TRUE(floatingShows) << "the floating surface shows the video";
    w->surface()->close();
    ASSERT_TRUE(checker.Check());
    EXPECT_FALSE(wall->IsWndFloating(playing));
    ExpectBarsOnScreen(playing, "docked again");

    wall->SetShowWndNum(1, 0);  // the playing window goes to the pool ...
    ASSERT_TRUE(checker.Check());
    wall->SetShowWndNum(4, 1, true);  // ... and comes back on page 1
    wall->SetCurrentPage(1);
    ASSERT_TRUE(checker.Check());
    EXPECT_EQ(wall->GetPage(1)->GetWndHandle(2), playing);
    wall->hide();
    wall->show();
    ASSERT_TRUE(walltest::WaitExposed(wall.get()));
    ASSERT_TRUE(checker.Check());
    ExpectBarsOnScreen(playing, "on page 1");
    keep(grabWall(*wall), "wall_page1.png");
}
