// The wall's one door to the shared side bar: without a side bar kind nothing happens; with one,
// the first surface creates it, the active live window takes it, a playback-type window never
// does, and the wall relays the shared panels' signals.
#include <gtest/gtest.h>

#include "tests/client/wall/WallTestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include "client/wall/ColorControlWidget.h"
#include "client/wall/PtzCtrlPanel.h"
#include "client/wall/RenderFrame.h"
#include "client/wall/SubWidget.h"
#include "client/wall/VideoWnd.h"
#include "client/wall/WallSideBar.h"

namespace {

struct FakeSideBar : CWallSideBar {
    static FakeSideBar* made;
    FakeSideBar() { made = this; }
    ~FakeSideBar() override { made = nullptr; }
    QWidget* widget() override { return &bar; }
    void setTarget(QWidget* t) override { target = t; }
    void setFolded(bool fold, bool) override { folded = fold; }
    void setShown(bool s) override { shown = s; }
    bool isShown() const override { return shown; }
    void updatePosition() override { ++positions; }
    CColorControlWidget* colorPanel() override { return &colour; }
    CPtzCtrlPanel* ptzPanel() override { return &ptz; }
    void setColorValues(int b, int c, int s, int h) override { values = {b, c, s, h}; }
    void setPtzExtendPanel(QWidget* panel) override { extension = panel; }

    QWidget bar;
    CColorControlWidget colour;
    CPtzCtrlPanel ptz;
    QWidget* target = nullptr;
    QWidget* extension = nullptr;
    bool folded = true;
    bool shown = false;
    int positions = 0;
    QList<int> values;
};
FakeSideBar* FakeSideBar::made = nullptr;

struct SideBarScope {
    SideBarScope() {
        // A bar left from earlier would be kept in place of a fake one, so it is released before
        // the factory is set.
        releaseWallSideBar();
        setWallSideBarFactory([]() -> CWallSideBar* { return new FakeSideBar; });
    }
    ~SideBarScope() {
        // Releasing deletes the fake, whose destructor resets the static pointer, so the next test
        // does not find a stale one.
        releaseWallSideBar();
        setWallSideBarFactory(nullptr);
    }
};

}  // namespace

TEST(SideBarHook, NoneUntilASideBarKindIsInstalled) {
    releaseWallSideBar();
    setWallSideBarFactory(nullptr);
    EXPECT_EQ(wallSideBar(), nullptr);
    CVideoWnd wall;
    wall.InitWnd(CVideoWnd::kLiveWindows, 256, true);
    wall.SetColorValue(1, 2, 3, 4);  // nothing to move, nothing breaks
    // Neither initialising a live wall nor setting colours may bring a bar into being when there
    // is no factory.
    EXPECT_FALSE(wallSideBarExists());
}

TEST(SideBarHook, TheActiveLiveWindowTakesTheSideBar) {
    SideBarScope scope;
    CVideoWnd wall;
    wall.InitWnd(CVideoWnd::kLiveWindows, 256, true);
    wall.SetShowWndNum(4, 0);
    wall.resize(640, 480);
    wall.show();
    ASSERT_TRUE(walltest::WaitExposed(&wall));
    ASSERT_NE(FakeSideBar::made, nullptr) << "the first surface creates it";
    FakeSideBar& bar = *FakeSideBar::made;
    EXPECT_TRUE(bar.bar.isVisible()) << "the wall shows it";

    // Index 1 is the second window. The click goes to its render frame, but the bar's target is
    // the surface, so the two must not be mixed up in the checks.
    CVideoWidget* second = wall.GetWidget(wall.GetWndHandle(1));
    QTest::mouseClick(second->renderFrame(), Qt::LeftButton);
    EXPECT_EQ(bar.target, second->surface());
    EXPECT_TRUE(bar.shown) << "a clicked window shows it";
    wall.SetActiveWnd(2);
    EXPECT_FALSE(bar.shown) << "a window activated by the program does not";

    QSignalSpy colours(&wall, &CVideoWnd::colorChanged);
    QSignalSpy ptz(&wall, &CVideoWnd::ptzContral);
    // The signals are emitted straight from the fake's panels, so a count of one on the wall shows
    // that it relays each exactly once. Argument 3 is the last of the four colour values, 40.
    emit bar.colour.colorChanged(10, 20, 30, 40);
    emit bar.ptz.ptzContral(4, 1);
    ASSERT_EQ(colours.count(), 1);
    EXPECT_EQ(colours.at(0).at(3).toInt(), 40);
    ASSERT_EQ(ptz.count(), 1);
    // Now the other direction: what the wall is told has to arrive at the bar unchanged.
    wall.SetColorValue(64, 64, 64, 64);
    EXPECT_EQ(bar.values, QList<int>({64, 64, 64, 64}));
    QWidget extension;
    wall.SetPtzExtendPanel(&extension);
    EXPECT_EQ(bar.extension, &extension);

    // The live wall stays open, so both walls compete for the same bar.
    CVideoWnd playback;
    playback.InitWnd(CVideoWnd::kPlaybackWindows, 4, true);
    playback.SetShowWndNum(4, 0);
    playback.resize(640, 480);
    playback.show();
    ASSERT_TRUE(walltest::WaitExposed(&playback));
    CVideoWidget* other = playback.GetWidget(playback.GetWndHandle(2));
    QTest::mouseClick(other->renderFrame(), Qt::LeftButton);
    // Proves that the click did activate the window; without it, the check on the target could
    // pass because nothing happened.
    EXPECT_EQ(playback.GetActiveWndIndex(), 2);
    EXPECT_NE(bar.target, other->surface()) << "a playback-type window never takes it";
}
