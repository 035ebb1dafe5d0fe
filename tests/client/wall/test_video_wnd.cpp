// The wall driven as its owners and a person drive it: scripted sequences with the invariant
// checker after every step, the order of the signals of clicks, the pool's reuse, pages and tabs.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <functional>

#include "client/wall/ParalleTabBar.h"
#include "client/wall/RenderFrame.h"
#include "client/wall/SubWidget.h"
#include "client/wall/VideoWindow.h"
#include "tests/client/wall/WallTestSupport.h"

using walltest::MakeWall;
using walltest::SignalLog;
using walltest::WallChecker;

namespace {

// One action of a script. The name goes into the failure message, so it should tell which state
// the wall was being driven to when the check failed.
struct Step {
    const char* name;
    std::function<void(CVideoWnd&)> run;
};

// Drives the wall through the steps and checks the invariants once before the first and again
// after each, so a failure points at the step that broke them. One checker serves the whole
// script, which lets it compare a state with earlier ones. It returns void because the ASSERT
// macros need that; a failed ASSERT leaves this function only, and the calling test runs on to its
// own expectations.
void RunScript(CVideoWnd& wall, const std::vector<Step>& steps) {
    WallChecker checker(wall);
    ASSERT_TRUE(checker.Check()) << "before the script";
    for (const Step& step : steps) {
        step.run(wall);
        ASSERT_TRUE(checker.Check()) << "after " << step.name;
    }
}

// In the widget's own coordinates, which is what the QTest mouse functions take; a position within
// the parent would miss.
QPoint centreOf(const QWidget* w) {
    return w->rect().center();
}

}  // namespace

TEST(VideoWnd, InitGivesOnePageWithOneActiveWindow) {
    CVideoWnd wall;
    // The log is attached before InitWnd because the signals of the initialisation itself are
    // checked below.
    SignalLog log(wall);
    wall.InitWnd(CVideoWnd::kLiveWindows, 256, true);
    EXPECT_EQ(wall.GetPageCount(), 1);
    EXPECT_EQ(wall.GetWndCount(), 1);
    EXPECT_EQ(wall.GetDefaultWndNum(), 1);
    EXPECT_EQ(wall.GetActiveWndIndex(), 0);
    // Activation from code reports sig_activeWnd before activeWnd. A mouse press gives the
    // opposite order, see ClickRightClickAndDoubleClickOrder.
    EXPECT_EQ(log.Items(), QStringList({"sig_activeWnd #0", "activeWnd 0"}));
    EXPECT_TRUE(wall.GetTabBar()->isHidden());
    // The hidden bar already holds a tab for page 0, so tab and page counts agree from the start.
    EXPECT_EQ(wall.GetTabBar()->count(), 1);
    EXPECT_TRUE(wall.IsMultiPage());
    CVideoWnd playback;
    playback.InitWnd(CVideoWnd::kPlaybackWindows, 4, true);
    EXPECT_FALSE(playback.IsMultiPage()) << "playback-type walls run without multi-page mode";
}

TEST(VideoWnd, CountsOutsideTheRangeAreIgnored) {
    auto wall = MakeWall(CVideoWnd::kLiveWindows, 256, true, 4);
    // 64 is the largest count the tests see accepted, so 65 and -1 lie just outside the two ends
    // of the range. Both must leave the 4 windows as they are.
    RunScript(*wall, {{"65 windows", [](CVideoWnd& w) { w.SetShowWndNum(65, 0); }},
                      {"-1 windows", [](CVideoWnd& w) { w.SetShowWndNum(-1, 0); }}});
    EXPECT_EQ(wall->GetWndCount(), 4);
    // An empty page is a valid state. The default count follows the request on page 0 and becomes
    // 0 as well.
    wall->SetShowWndNum(0, 0);
    EXPECT_EQ(wall->GetWndCount(), 0) << "0 is accepted";
    EXPECT_EQ(wall->GetDefaultWndNum(), 0);
}

// 4 -> 64 -> 4 -> 64: the pool gives the same windows back; the shrink reports 60 closed
// windows in position order.
TEST(VideoWnd, GrowShrinkGrowReusesTheSameHandles) {
    auto wall = MakeWall(CVideoWnd::kLiveWindows, 256, true, 4);
    SignalLog log(*wall);
    WallChecker checker(*wall);
    ASSERT_TRUE(checker.Check());
    // The handles are kept to show that growing appends: windows already on the page keep their
    // positions and their native handles.
    const QList<void*> first4 = {wall->GetWndHandle(0), wall->GetWndHandle(1),
                                 wall->GetWndHandle(2), wall->GetWndHandle(3)};
    wall->SetShowWndNum(64, 0);
    ASSERT_TRUE(checker.Check());
    ASSERT_EQ(wall->GetWndCount(), 64);
    // The 4 existing windows count too, so growing to 64 creates 60 and no spare ones.
    EXPECT_EQ(wall->GetCreatedCount(), 64);
    QList<void*> grown;
    for (int i = 0; i < 64; ++i) {
        grown.append(wall->GetWndHandle(i));
    }
    EXPECT_EQ(grown.mid(0, 4), first4) << "new windows come after window 3";

    wall->SetShowWndNum(4, 0);
    ASSERT_TRUE(checker.Check());
    QStringList expected;
    // Positions 4 to 63 have left the page, so their windows can no longer be reached by index.
    // The handles saved in grown still find them, since GetWidget also knows the windows in the
    // pool.
    for (int i = 4; i < 64; ++i) {
        expected << QStringLiteral("wndClosed #%1").arg(wall->GetWidget(grown.at(i))->number());
    }
    // The whole log is compared, so this also shows that growing to 64 reported nothing. Take
    // empties the log, on which the zero count at the end of the test relies.
    EXPECT_EQ(log.Take(), expected);
    EXPECT_EQ(wall->GetFreeCount(), 60);

    wall->SetShowWndNum(64, 0);
    ASSERT_TRUE(checker.Check());
    EXPECT_EQ(wall->GetCreatedCount(), 64) << "no window created: the pool gave them back";
    // The order matters as well as the reuse: each window has to come back at the index it had
    // before the shrink, or an owner holding handles by position would find them shuffled.
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(wall->GetWndHandle(i), grown.at(i)) << "index " << i;
    }
    EXPECT_EQ(log.Count("wndClosed"), 0);
}

// On a playback wall a smaller count only hides windows. They do not go to the pool and no
// wndClosed is sent, so GetWndCount stays at 4 while the page's shownCount drops to 1. A live wall
// gives the surplus windows back instead.
TEST(VideoWnd, PlaybackWallShrinkingKeepsItsWindows) {
    auto wall = MakeWall(CVideoWnd::kPlaybackWindows, 4, true, 4);
    SignalLog log(*wall);
    RunScript(*wall, {{"4 -> 1", [](CVideoWnd& w) { w.SetShowWndNum(1, 0); }}});
    EXPECT_EQ(log.Count("wndClosed"), 0);
    EXPECT_EQ(wall->GetWndCount(), 4) << "the 3 windows stay in use, hidden";
    EXPECT_EQ(wall->GetPage(0)->shownCount(), 1);
    EXPECT_FALSE(wall->GetWidget(wall->GetWndHandle(1))->isVisible());
    EXPECT_TRUE(wall->GetWidget(wall->GetWndHandle(0))->isVisible());
}

TEST(VideoWnd, PagesBeyondTheShownNeedForceInMultiPageMode) {
    auto wall = MakeWall(CVideoWnd::kLiveWindows, 256, true, 4);
    // The third argument of SetShowWndNum is the force flag. The steps mix forced and unforced
    // requests, a page number far past the end, and closing, so that the checker sees page and tab
    // counts change in both directions.
    RunScript(*wall, {{"page 1 without force", [](CVideoWnd& w) { w.SetShowWndNum(9, 1); }},
                      {"page 1 with force", [](CVideoWnd& w) { w.SetShowWndNum(9, 1, true); }},
                      {"page 5 with force", [](CVideoWnd& w) { w.SetShowWndNum(2, 5, true); }},
                      {"page 1 to 16", [](CVideoWnd& w) { w.SetShowWndNum(16, 1); }},
                      {"page 0 to 1", [](CVideoWnd& w) { w.SetShowWndNum(1, 0); }},
                      {"page 0 to 9", [](CVideoWnd& w) { w.SetShowWndNum(9, 0); }},
                      {"show page 2", [](CVideoWnd& w) { w.SetCurrentPage(2); }},
                      {"close page 2", [](CVideoWnd& w) { w.onCloseTab(); }},
                      {"page 1 to 0", [](CVideoWnd& w) { w.SetShowWndNum(0, 1); }}});
    // A page with no windows still counts as a page: page 1 ends at 0 windows and the wall has 2
    // pages. Page 0 keeps the 9 of its last request.
    EXPECT_EQ(wall->GetPageCount(), 2);
    EXPECT_EQ(wall->GetPageWndNum(0), 9);
    EXPECT_EQ(wall->GetPageWndNum(1), 0);
    EXPECT_EQ(wall->GetPageWndNum(2), 0) << "no such page";
}

TEST(VideoWnd, HandleLookupsAndTheirDefaults) {
    auto wall = MakeWall(CVideoWnd::kLiveWindows, 256, true, 4);
    // Page 1 gets 4 windows. After page 0 shrinks to 1 in the next call, 5 windows are in use:
    // index 0 on page 0 and indexes 1 to 4 on page 1.
    wall->SetShowWndNum(4, 1, true);
    wall->SetShowWndNum(1, 0);  // windows 1 to 3 go back to the pool
    void* pooled = wall->GetAllWidgets().isEmpty() ? nullptr : nullptr;
    // GetAllWidgets lists pooled windows along with those in use, and a pooled one is recognised
    // by having no index. The last one found is kept.
    for (CVideoWidget* w : wall->GetAllWidgets()) {
        if (wall->GetWndIndex(w->getHWND()) < 0) {
            pooled = w->getHWND();
        }
    }
    ASSERT_NE(pooled, nullptr);
    // A handle value that belongs to no window of this wall. It is passed as a key for lookups,
    // which must answer with their defaults.
    void* foreign = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(wall->GetWndHandle(wall->GetWndCount()), nullptr) << "even with a full pool";
    EXPECT_EQ(wall->GetWndHandle(-1), nullptr);
    EXPECT_EQ(wall->GetWndIndex(foreign), -1);
    EXPECT_EQ(wall->GetWndIndex(pooled), -1);
    // Both start at 0 so that the -1 results prove that GetWndPosition writes its outputs even
    // when it finds nothing.
    int page = 0, pos = 0;
    wall->GetWndPosition(foreign, &page, &pos);
    EXPECT_EQ(QPoint(page, pos), QPoint(-1, -1));
    // A pooled window is told apart from an unknown handle by the page value: it gives the number
    // of pages, here 2, where the unknown handle gives -1.
    wall->GetWndPosition(pooled, &page, &pos);
    EXPECT_EQ(QPoint(page, pos), QPoint(2, -1)) << "pages in the list, no position";
    // Indexes run on across pages. Page 0 holds index 0 alone, so index 3 is position 3 - 1 = 2 on
    // page 1.
    wall->GetWndPosition(wall->GetWndHandle(3), &page, &pos);
    EXPECT_EQ(QPoint(page, pos), QPoint(1, 2));
    EXPECT_EQ(wall->PlayPicture(foreign, "x.png"), -1);
    EXPECT_FALSE(wall->IsWndFloating(foreign));
    EXPECT_EQ(wall->GetPage(2), nullptr);
}

TEST(VideoWnd, GetOrCreateWndAddsAFilledPage) {
    auto wall = MakeWall(CVideoWnd::kLiveWindows, 256, true, 4);
    WallChecker checker(*wall);
    // Only the index directly after the last window may add a page. With 4 in use, 5 would leave a
    // gap and is refused, while 4 adds a page.
    EXPECT_EQ(wall->GetOrCreateWnd(wall->GetWndCount() + 1), nullptr);
    void* added = wall->GetOrCreateWnd(wall->GetWndCount());
    ASSERT_TRUE(checker.Check());
    EXPECT_EQ(wall->GetPageCount(), 2);
    // The new page takes the wall's count per page, 4, and is filled at once, not just with the
    // one window asked for. The handle returned is that of its first window.
    EXPECT_EQ(wall->GetPageWndNum(1), 4);
    EXPECT_EQ(added, wall->GetPage(1)->GetWndHandle(0));
    EXPECT_EQ(wall->GetCurrentPage(), 0) << "the page is not made current";
    EXPECT_EQ(wall->GetOrCreateWnd(256), nullptr);
}

// A wall of 256 with 9 windows a page: the page added at 252 gets the 4 windows left.
TEST(VideoWnd, GetOrCreateWndNeverPassesTheMaximum) {
    auto wall = MakeWall(CVideoWnd::kLiveWindows, 256, true, 9);
    WallChecker checker(*wall);
    // Each index equals the current window count, which is what makes the call add a page. The
    // last pass, at 243, brings the wall to 252 windows.
    for (int index = 9; index < 252; index += 9) {
        ASSERT_NE(wall->GetOrCreateWnd(index), nullptr) << index;
    }
    ASSERT_EQ(wall->GetWndCount(), 252);
    // A full page would reach 252 + 9 = 261, so the page is cut to 256 - 252 = 4 windows rather
    // than refused.
    EXPECT_NE(wall->GetOrCreateWnd(252), nullptr);
    ASSERT_TRUE(checker.Check());
    EXPECT_EQ(wall->GetWndCount(), 256);
    EXPECT_EQ(wall->GetPageWndNum(wall->GetPageCount() - 1), 4);
    EXPECT_EQ(wall->GetCreatedCount(), 256);
    // The index equals the window count again, but the wall is at its maximum, so no page is
    // added.
    EXPECT_EQ(wall->GetOrCreateWnd(256), nullptr);
}

TEST(VideoWnd, ActiveNextWithAndWithoutTheMultiPageOption) {
    for (bool option : {false, true}) {
        SCOPED_TRACE(option ? "option on" : "option off");
        auto wall = MakeWall(CVideoWnd::kLiveWindows, 256, true, 4);
        // The wall asks for the option through a callback. It captures the loop variable by value,
        // so each wall keeps the answer of its own pass.
        wall->SetMultiPageOption([option] { return option; });
        WallChecker checker(*wall);
        SignalLog log(*wall);
        // Window 3 is the last of the page, so the next one has to come from a new page or from
        // the start. The call with one argument sends no signals: the logs below hold those of
        // ActiveNext only.
        wall->SetActiveWnd(3);
        wall->ActiveNext();
        ASSERT_TRUE(checker.Check());
        if (option) {
            EXPECT_EQ(wall->GetPageCount(), 2);
            EXPECT_EQ(wall->GetActiveWndIndex(), 4);
            EXPECT_EQ(wall->GetCurrentPage(), 1) << "the page just added is shown";
            EXPECT_EQ(wall->GetPageWndNum(1), 4);
            EXPECT_EQ(log.Take(), QStringList({"sig_activeWnd #4", "activeWnd 4"}));
        } else {
            EXPECT_EQ(wall->GetPageCount(), 1);
            EXPECT_EQ(wall->GetActiveWndIndex(), 0);
            EXPECT_EQ(log.Take(), QStringList({"sig_activeWnd #0", "activeWnd 0"}));
        }
    }
    // Without multi-page mode the wall wraps to window 0 and stays on its page.
    auto playback = MakeWall(CVideoWnd::kPlaybackWindows, 4, true, 4);
    playback->SetMultiPageOption([] { return true; });
    playback->SetActiveWnd(3);
    // Neither the option nor the argument adds a page here, because the playback type rules out
    // multi-page mode.
    playback->ActiveNext(true);
    EXPECT_EQ(playback->GetActiveWndIndex(), 0);
    EXPECT_EQ(playback->GetPageCount(), 1);
}

TEST(VideoWnd, ActiveNextAtTheMaximumGoesBackToWindowZero) {
    auto wall = MakeWall(CVideoWnd::kLiveWindows, 8, true, 4);
    wall->SetMultiPageOption([] { return true; });
    WallChecker checker(*wall);
    wall->SetActiveWnd(3);
    wall->ActiveNext();  // a page of 4 more: 8 in use
    ASSERT_TRUE(checker.Check());
    ASSERT_EQ(wall->GetPageCount(), 2);
    // Window 7 is the last one on page 1, so the step to window 0 must also switch the page shown
    // back to page 0.
    wall->SetActiveWnd(7);
    wall->ActiveNext();
    ASSERT_TRUE(checker.Check());
    EXPECT_EQ(wall->GetPageCount(), 2) << "4 more would pass the maximum of 8";
    EXPECT_EQ(wall->GetActiveWndIndex(), 0);
    EXPECT_EQ(wall->GetCurrentPage(), 0);
}

// Pages 0, 1 and 2 shown, page 1 current: closing it reports its windows, removes the last
// tab, and the former page 2 becomes page 1 and is shown.
TEST(VideoWnd, ClosingAMiddlePage) {
    auto wall = MakeWall(CVideoWnd::kLiveWindows, 256, true, 4);
    wall->SetShowWndNum(4, 1, true);
    wall->SetShowWndNum(9, 2, true);
    CVideoWindow* formerPage2 = wall->GetPage(2);
    // The list is copied before the close, because afterwards the windows are no longer reachable
    // through the page.
    const QList<CVideoWidget*> page1Windows = wall->GetPage(1)->windows();
    wall->SetCurrentPage(1);
    // Index 5 is the second window of page 1. The active window has to be on the page that is
    // closed, otherwise no other window would need to take over.
    wall->SetActiveWnd(5, true);
    SignalLog log(*wall);
    WallChecker checker(*wall);
    ASSERT_TRUE(checker.Check());
    QTest::mouseClick(wall->GetTabBar()->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(checker.Check());
    QStringList expected;
    for (CVideoWidget* w : page1Windows) {
        expected << QStringLiteral("wndClosed #%1").arg(w->number());
    }
    // The active window went with the page: the first window of the page shown takes over.
    expected << QStringLiteral("sig_activeWnd #%1").arg(formerPage2->windows().first()->number())
             << QStringLiteral("activeWnd %1").arg(formerPage2->windows().first()->number());
    // The order is part of the contract: first the closed windows by position, then the new active
    // window. Both activation entries use the window's number, not its index, which the close
    // moved from 4 + 4 = 8 to 4.
    EXPECT_EQ(log.Take(), expected);
    EXPECT_EQ(wall->GetPageCount(), 2);
    EXPECT_EQ(wall->GetTabBar()->count(), 2);
    EXPECT_EQ(wall->GetTabBar()->tab(1)->text(), "1");
    EXPECT_EQ(wall->GetPage(1), formerPage2);
    EXPECT_EQ(wall->GetCurrentPage(), 1);
    EXPECT_TRUE(formerPage2->isVisible());
    EXPECT_EQ(wall->GetActiveWnd(), formerPage2->GetWndHandle(0));

    // The former page 2 is now page 1 and current, so the same button closes it too and leaves
    // page 0 alone, which hides the bar.
    QTest::mouseClick(wall->GetTabBar()->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(checker.Check());
    EXPECT_EQ(wall->GetPageCount(), 1);
    EXPECT_EQ(wall->GetCurrentPage(), 0);
    EXPECT_TRUE(wall->GetTabBar()->isHidden());
    wall->onCloseTab();
    EXPECT_EQ(wall->GetPageCount(), 1) << "page 0 is never closed";
    // A closed page is kept and comes back for the next page.
    wall->SetShowWndNum(4, 1, true);
    // Two pages have been closed by now, and either may be the one reused. What must hold is that
    // the former page 2 still exists, in use or among the hidden pages.
    EXPECT_TRUE(wall->GetPage(1) == formerPage2 || wall->GetHiddenPages().contains(formerPage2));
    ASSERT_TRUE(checker.Check());
}

// A person's clicks: press activates the window (border, signals), a second press on the active
// window only repeats sig_activeWnd; a right click activates before it reports; a double click
// enlarges the window and a second one brings the grid back.
TEST(VideoWnd, ClickRightClickAndDoubleClickOrder) {
    auto wall = MakeWall(CVideoWnd::kLiveWindows, 256, true, 4);
    SignalLog log(*wall);
    // Despite their names, second and third are the windows at index 2 and 3.
    CVideoWidget* second = wall->GetWidget(wall->GetWndHandle(2));
    // The clicks go to the render frame, the child of the window that receives the mouse in use.
    QWidget* frame = second->renderFrame();
    QTest::mouseClick(frame, Qt::LeftButton, {}, centreOf(frame));
    // The press reports activeWnd before sig_activeWnd, the reverse of activation from code.
    EXPECT_EQ(log.Take(), QStringList({"activeWnd 2", "sig_activeWnd #2"}));
    EXPECT_TRUE(second->isActive());
    EXPECT_FALSE(wall->GetWidget(wall->GetWndHandle(0))->isActive());
    QTest::mouseClick(frame, Qt::LeftButton, {}, centreOf(frame));
    EXPECT_EQ(log.Take(), QStringList({"sig_activeWnd #2"}));

    CVideoWidget* third = wall->GetWidget(wall->GetWndHandle(3));
    QTest::mouseClick(third->renderFrame(), Qt::RightButton, {}, centreOf(third->renderFrame()));
    EXPECT_EQ(log.Take(),
              QStringList({"activeWnd 3", "sig_activeWnd #3", "sig_OnRightMouseClick #3"}));

    // Two presses, the second of which the platform reports as a double click; the double
    // click's default handling is a press again.
    QTest::mouseDClick(frame, Qt::LeftButton, {}, centreOf(frame));
    // Window 3 was active, so the first press activates window 2 and gives two entries. The double
    // click then reports mode 2, enlarged within a grid, and its default handling repeats
    // sig_activeWnd.
    EXPECT_EQ(log.Take(), QStringList({"activeWnd 2", "sig_activeWnd #2", "wndShowModeChanged #2 2",
                                       "sig_activeWnd #2"}));
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(third->isVisible());
    QTest::mouseDClick(frame, Qt::LeftButton, {}, centreOf(frame));
    // Mode 0 is the return to the grid. Only this entry is looked for, as the presses around it
    // add their own.
    EXPECT_TRUE(log.Take().contains("wndShowModeChanged #2 0"));
    EXPECT_TRUE(third->isVisible());

    // With a single window there is no grid to enlarge from, and the double click reports mode 1
    // instead of 2.
    wall->SetShowWndNum(1, 0);
    CVideoWidget* only = wall->GetWidget(wall->GetWndHandle(0));
    QTest::mouseDClick(only->renderFrame(), Qt::LeftButton, {}, centreOf(only->renderFrame()));
    EXPECT_TRUE(log.Take().contains("wndShowModeChanged #0 1")) << "a single-window page";
}

TEST(VideoWnd, KeysAreReportedAndKeptFromTheParent) {
    auto wall = MakeWall(CVideoWnd::kLiveWindows, 256, true, 4);
    QSignalSpy keys(wall.get(), &CVideoWnd::sig_KeyPressEvent);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    // The event is delivered directly to the wall, so the test does not depend on keyboard focus.
    // sendEvent is synchronous and does not take ownership, which allows an event on the stack.
    QApplication::sendEvent(wall.get(), &press);
    // QWidget's default key handling ignores the event and so passes it on to the parent; staying
    // accepted shows that the wall keeps the key.
    EXPECT_TRUE(press.isAccepted());
    ASSERT_EQ(keys.count(), 1);
    EXPECT_EQ(keys.at(0).at(0).toInt(), int(Qt::Key_F5));
}

// Page moves, hide and show, float and dock: every window keeps its native handle.
TEST(VideoWnd, HandlesSurvivePageMovesHidingAndFloating) {
    auto wall = MakeWall(CVideoWnd::kLiveWindows, 256, true, 4);
    // Needed by the ActiveNext step below: with the option off it would wrap to window 0 and add
    // no page while a window floats.
    wall->SetMultiPageOption([] { return true; });
    // The counts force mixed sources: page 0 returns 16 - 4 = 12 windows, and the 16 of page 2
    // then take those 12 and 4 new ones. The checker runs after each step.
    RunScript(*wall,
              {{"16 windows", [](CVideoWnd& w) { w.SetShowWndNum(16, 0); }},
               {"page 1 with 9", [](CVideoWnd& w) { w.SetShowWndNum(9, 1, true); }},
               {"page 0 back to 4 (12 to the pool)", [](CVideoWnd& w) { w.SetShowWndNum(4, 0); }},
               {"page 2 from the pool", [](CVideoWnd& w) { w.SetShowWndNum(16, 2, true); }},
               {"show page 2", [](CVideoWnd& w) { w.SetCurrentPage(2); }},
               {"close page 2", [](CVideoWnd& w) { w.onCloseTab(); }},
               {"page 1 to 64", [](CVideoWnd& w) { w.SetShowWndNum(64, 1); }},
               {"hide the wall", [](CVideoWnd& w) { w.hide(); }},
               {"show the wall",
                [](CVideoWnd& w) {
                    w.show();
                    EXPECT_TRUE(walltest::WaitExposed(&w));
                }},
               {"float window 1", [](CVideoWnd& w) { w.setWndFloating(w.GetWndHandle(1), true); }},
               {"next page while floating",
                [](CVideoWnd& w) {
                    // Making the last window active forces ActiveNext past the end, so a page is
                    // added while the surface of window 1 is a window of its own.
                    w.SetActiveWnd(w.GetWndCount() - 1);
                    w.ActiveNext();
                }},
               {"dock window 1 by its close",
                [](CVideoWnd& w) { w.GetWidget(w.GetWndHandle(1))->surface()->close(); }},
               {"page 0 to 1", [](CVideoWnd& w) { w.SetShowWndNum(1, 0); }},
               {"page 0 to 64", [](CVideoWnd& w) { w.SetShowWndNum(64, 0); }}});
    // The last two steps sent window 1 through the pool and back, so it must also come out of
    // there docked.
    EXPECT_FALSE(wall->IsWndFloating(wall->GetWndHandle(1)));
}

// Closing a floating surface docks it: the close is ignored and floatingChanged(false) follows.
TEST(VideoWnd, ClosingAFloatingSurfaceDocksIt) {
    auto wall = MakeWall(CVideoWnd::kLiveWindows, 256, true, 4);
    CVideoWidget* w = wall->GetWidget(wall->GetWndHandle(0));
    QSignalSpy floating(w, &CVideoWidget::floatingChanged);
    wall->setWndFloating(w->getHWND(), true);
    EXPECT_TRUE(wall->IsWndFloating(w->getHWND()));
    // While floating, the surface is a top-level window; once docked it is a child widget again.
    EXPECT_TRUE(w->surface()->isWindow());
    EXPECT_FALSE(w->surface()->close()) << "the close is refused";
    EXPECT_FALSE(wall->IsWndFloating(w->getHWND()));
    EXPECT_FALSE(w->surface()->isWindow());
    // One signal for floating and one for docking. Each carries the handle first and the new state
    // second.
    ASSERT_EQ(floating.count(), 2);
    EXPECT_EQ(floating.at(1).at(1).toBool(), false);
    EXPECT_EQ(floating.at(0).at(0).value<void*>(), w->getHWND());
    // Hiding and showing the docked window must not detach the surface or leave it above the top
    // edge of its parent.
    w->hide();
    w->show();
    EXPECT_EQ(w->surface()->parentWidget(), w);
    EXPECT_GE(w->surface()->y(), 0);
}
