// The live page's wall as an operator meets it, with the real SDK against the simulated
// platform: windows that go back to the pool while active or floating (a tour plan, a split
// change), an enlargement ended by a rebuild, region mode, and the shared side bar.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>

#include "client/controller/documents/ClientDocuments.h"
#include "client/wall/ColorControlWidget.h"
#include "client/wall/PtzCtrlPanel.h"
#include "client/wall/RenderFrame.h"
#include "client/wall/SideBar.h"
#include "client/wall/SubWidget.h"
#include "client/wall/VideoWindow.h"
#include "client/wall/WallSideBar.h"
#include "tests/client/live/LivePageFixture.h"
#include "tests/support/QtWaitUntil.h"

namespace {

using sendral::test::QtWaitUntil;

// One tour plan of a single window.
const char kOneWindowPlan[] =
    "<MonitorScheme><Tasks idCreator=\"1\"><Task id=\"1\" name=\"one\" windows=\"1\" />"
    "</Tasks></MonitorScheme>";

// A tour of four windows, the first with a camera of its own.
const char kFourWindowPlan[] =
    "<MonitorScheme><Tasks idCreator=\"1\"><Task id=\"1\" name=\"four\" windows=\"4\">"
    "<Window wndNO=\"1\"><Channel id=\"mp4-1-1\" subStream=\"1\" timeSpan=\"600\" "
    "presetPos=\"0\" /></Window></Task></Tasks></MonitorScheme>";

// ---- A tour from the menu ----

// Opens the window's menu with a right click as a person does and runs the entry at the end of
// the path of entry texts (through its submenus); false when an entry of the path is missing.
bool chooseFromWindowMenu(QWidget* frame, const QStringList& path) {
    int step = 0;
    bool missing = false;
    QMenu* last = nullptr;
    QTimer inspect;
    inspect.setInterval(5);
    QObject::connect(&inspect, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || menu == last) {
            return;
        }
        last = menu;
        QAction* entry = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == path.value(step)) {
                entry = action;
            }
        }
        if (!entry) {
            missing = true;
            menu->close();
            return;
        }
        menu->setActiveAction(entry);
        QTest::keyClick(menu, ++step < path.size() ? Qt::Key_Right : Qt::Key_Return);
    });
    inspect.start();
    QTest::mouseClick(frame, Qt::RightButton, Qt::NoModifier, frame->rect().center());
    return !missing && step == path.size();
}

// Nine windows playing six cameras; a four-window tour started from the menu takes the wall
// and its windows; stopped from the menu, the nine windows and the six cameras come back. From
// the window's menu too, with a camera that waited for its device when the tour started (the
// device back meanwhile): it comes back as well.
TEST_F(LivePageTest, TourStoppedFromTheMenuGivesBackTheSplitAndItsChannels) {
    struct Case {
        const char* how;
        bool fromWindowMenu;  // else the tour's own action
        bool deviceAway;      // van-1's camera waits for its device as the tour starts
    };
    const Case cases[] = {{"the tour's action", false, false},
                          {"the window's menu, a camera waiting for its device", true, true}};
    m_platform->Cms().SetUserData(kFourWindowPlan);
    openPage();
    m_client->reloadMonitorScheme();
    ASSERT_EQ(m_client->documents()->monitorPlanActions().size(), 1);
    QAction* plan = m_client->documents()->monitorPlanActions().at(0);
    const auto startOrStop = [&](const Case& c) {
        if (!c.fromWindowMenu) {
            plan->trigger();
            return true;
        }
        return chooseFromWindowMenu(wall()->GetWidget(window(0))->renderFrame(),
                                    {ui("Video.Tour"), plan->text()});
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        QTest::mouseClick(countButton(9), Qt::LeftButton);
        ASSERT_EQ(wall()->GetWndCount(), 9);
        const QStringList rows = {"car-1-1", "car-1-2", "ipc-1", "van-1-1", "mp4-1-1", "mp4-1-2"};
        clickWindow(0);
        for (const QString& row : rows) {
            doubleClickRow(row);  // opens in the active window, the mark moves on
        }
        ASSERT_TRUE(QtWaitUntil([&] { return playing(9).count(QString()) == 3; }))
            << playing(9).join(',').toStdString();
        const QStringList before = playing(9);
        ASSERT_EQ(before.mid(6), (QStringList{"", "", ""}));
        if (c.deviceAway) {
            ASSERT_EQ(m_platform->Dms().PushDeviceStatus("van-1", 0), 1);
            ASSERT_TRUE(
                QtWaitUntil([&] { return recordAt(3)->state == CPlayWndInfo::OfflineWait; }));
        }

        ASSERT_TRUE(startOrStop(c));  // started
        ASSERT_EQ(wall()->GetWndCount(), 4);
        ASSERT_TRUE(waitPlaying({"mp4-1-1", "", "", ""})) << playing(4).join(',').toStdString();
        if (c.deviceAway) {
            ASSERT_EQ(m_platform->Dms().PushDeviceStatus("van-1", 1), 1);
            ASSERT_TRUE(QtWaitUntil([] { return getDeviceStatus("van-1") == 1; }));
        }
        ASSERT_TRUE(startOrStop(c));  // stopped
        ASSERT_EQ(CPlayWndManager::instance()->runningPlanState, 0);

        EXPECT_EQ(wall()->GetWndCount(), 9);
        EXPECT_TRUE(waitPlaying(before)) << playing(9).join(',').toStdString();
        box()->onCloseAll();
        ASSERT_TRUE(QtWaitUntil([&] { return playing(9).count(QString()) == 9; }));
    }
}

// ---- Signs on a window ----

// A window shows the REC sign while it records, and loses it when the recording stops.
TEST_F(LivePageTest, ARecordingWindowShowsItsSignWhileItRecords) {
    openPage();
    m_client->localSettings()->recordPath = m_temp.path() + QStringLiteral("/rec");
    clickWindow(0);
    doubleClickRow(QStringLiteral("car-1-1"));
    ASSERT_TRUE(waitVideo(0));
    CSurfaceOverlay* overlay = wall()->GetWidget(window(0))->renderFrame()->overlay();
    EXPECT_FALSE(overlay->recordingSign());
    m_client->onStartLocalRecord(window(0));
    ASSERT_TRUE(QtWaitUntil([&] { return recordAt(0)->recording == 1; }));
    EXPECT_TRUE(QtWaitUntil([&] { return overlay->recordingSign() && overlay->isVisible(); }));
    m_client->onStopLocalRecord(window(0));
    EXPECT_TRUE(QtWaitUntil([&] { return !overlay->recordingSign() && overlay->isHidden(); }));
}

// ---- The active window is never a pooled one ----

// A one-window tour plan started and stopped from window 3's menu gives windows 1 to 3 back to
// the pool: window 0 becomes active, and the next channel plays there, on the wall.
TEST_F(LivePageTest, TourPlanFromAnOuterWindowLeavesAWindowOnTheWallActive) {
    m_platform->Cms().SetUserData(kOneWindowPlan);
    openPage();
    m_client->reloadMonitorScheme();
    ASSERT_EQ(m_client->documents()->monitorPlanActions().size(), 1);
    clickWindow(3);
    ASSERT_EQ(CPlayWndManager::instance()->activeWindow, window(3));
    const HWND outer = window(3);
    QAction* plan = m_client->documents()->monitorPlanActions().at(0);
    plan->trigger();  // started
    ASSERT_EQ(wall()->GetWndCount(), 1);
    plan->trigger();  // stopped
    ASSERT_EQ(CPlayWndManager::instance()->runningPlanState, 0);

    EXPECT_EQ(wall()->GetActiveWnd(), window(0));
    EXPECT_EQ(CPlayWndManager::instance()->activeWindow, window(0));
    EXPECT_TRUE(wall()->GetWidget(window(0))->isActive());
    EXPECT_FALSE(wall()->GetWidget(outer)->isActive());
    doubleClickRow(QStringLiteral("car-1-1"));
    EXPECT_TRUE(waitVideo(0));
    EXPECT_EQ(playing(1), QStringList{"car-1-1"});
    EXPECT_EQ(CPlayWndManager::instance()->liveWindows().value(outer, nullptr) &&
                  CPlayWndManager::instance()->liveWindows().value(outer)->playHandle != 0,
              false)
        << "nothing plays in a pooled window";
}

// Split "1" with window 3 active: a PTZ press goes to window 0's camera.
TEST_F(LivePagePtzTest, SplitUnderTheActiveWindowMovesPtzToWindowZero) {
    openPage();
    wall()->SetActiveWnd(window(0), true);
    box()->onOpenVideo(QStringLiteral("car-1-2"), 1);
    wall()->SetActiveWnd(window(3), true);
    box()->onOpenVideo(QStringLiteral("van-1-1"), 1);
    ASSERT_TRUE(waitPlaying({"car-1-2", "", "", "van-1-1"}));
    clickWindow(3);
    QTest::mouseClick(countButton(1), Qt::LeftButton);
    ASSERT_EQ(wall()->GetWndCount(), 1);
    EXPECT_EQ(CPlayWndManager::instance()->activeWindow, window(0));

    auto* bar = dynamic_cast<SideBar*>(wallSideBar());
    ASSERT_NE(bar, nullptr);
    const QString up = QStringLiteral("1/%1/1@car-1").arg(CPlayWndManager::instance()->ptzSpeed);
    emit bar->ptzControl()->ptzContral(PtzCommand::kUp, 1);
    EXPECT_TRUE(waitSent(up, 1)) << ptzSent().join(' ').toStdString();
    emit bar->ptzControl()->ptzContral(PtzCommand::kUp, 0);
    for (const QString& sent : ptzSent()) {
        EXPECT_TRUE(sent.endsWith(QStringLiteral("@car-1"))) << sent.toStdString();
    }
}

// A window of page 1 active, then split "1" of page 0: the window keeps the activation on the
// wall, in the registry (which PTZ, colour and sound follow) and for the next double click.
TEST_F(LivePageTest, SplitOfPageZeroLeavesTheActiveWindowOfAnotherPage) {
    openPage();
    CPlayWndManager* registry = CPlayWndManager::instance();
    ASSERT_TRUE(wall()->SetShowWndNum(4, 1, true));
    wall()->SetCurrentPage(1);
    const HWND onPageOne = window(5);
    clickWindow(5);
    ASSERT_EQ(registry->activeWindow, onPageOne);
    QTest::mouseClick(countButton(1), Qt::LeftButton);
    ASSERT_EQ(wall()->GetPageWndNum(0), 1);
    EXPECT_EQ(wall()->GetActiveWnd(), onPageOne);
    EXPECT_EQ(registry->activeWindow, onPageOne);
    EXPECT_TRUE(wall()->GetWidget(onPageOne)->isActive());
    EXPECT_FALSE(wall()->GetWidget(window(0))->isActive());
    doubleClickRow(QStringLiteral("car-1-1"));
    EXPECT_TRUE(QtWaitUntil([&] {
        const CPlayWndInfo* record = registry->liveWindows().value(onPageOne, nullptr);
        return record && record->playHandle != 0 && record->channelId == "car-1-1";
    }));
    EXPECT_EQ(playing(1), QStringList{""});
}

// A floating window whose slot goes back to the pool is docked and hidden: nothing of the pool
// stays on the desktop to be clicked.
TEST_F(LivePageTest, PooledFloatingWindowLeavesTheDesktop) {
    openPage();
    const HWND outer = window(3);
    wall()->setWndFloating(outer, true);
    QSubWidget* surface = wall()->GetWidget(outer)->surface();
    ASSERT_TRUE(wall()->IsWndFloating(outer));
    ASSERT_TRUE(surface->isWindow());
    QTest::mouseClick(countButton(1), Qt::LeftButton);
    ASSERT_EQ(wall()->GetWndCount(), 1);
    EXPECT_FALSE(wall()->IsWndFloating(outer));
    EXPECT_FALSE(surface->isWindow());
    EXPECT_FALSE(surface->isVisible());
    // Used again by the next split, it comes back docked in the grid.
    QTest::mouseClick(countButton(4), Qt::LeftButton);
    ASSERT_EQ(window(3), outer);
    EXPECT_FALSE(surface->isWindow());
    EXPECT_TRUE(QtWaitUntil([&] { return surface->isVisible(); }));
    clickWindow(3);
    EXPECT_EQ(CPlayWndManager::instance()->activeWindow, outer);
}

// ---- An enlargement ended by a rebuild ----

// SingleMulty: window 0 enlarged takes the main stream; split "9" rebuilds the grid, which
// ends the enlargement as a double click would: both windows play the sub stream again.
TEST_F(LivePageTest, SplitChangeEndsTheEnlargementAndGivesTheStreamsBack) {
    ASSERT_TRUE(playSubStreamInTwoWindows());
    doubleClickWindow(0);
    ASSERT_TRUE(QtWaitUntil([&] { return recordAt(0)->stream == 1 && recordAt(0)->playing == 1; }));
    ASSERT_EQ(box()->savedWindows(window(0)).size(), 2);
    QTest::mouseClick(countButton(9), Qt::LeftButton);
    ASSERT_EQ(wall()->GetPageWndNum(0), 9);
    EXPECT_EQ(wall()->GetPage(0)->showMode(), CVideoWindow::kModeGrid);
    EXPECT_TRUE(box()->savedWindows(window(0)).isEmpty());
    EXPECT_TRUE(QtWaitUntil([&] {
        return playing(2) == QStringList{"car-1-1", "car-1-1"} && recordAt(0)->stream == 2 &&
               recordAt(1)->stream == 2 && recordAt(0)->playing == 1 && recordAt(1)->playing == 1;
    })) << recordAt(0)->stream
        << recordAt(1)->stream;
    EXPECT_TRUE(wall()->GetWidget(window(1))->isVisible());
    // A double click now enlarges again (the page left mode 2 with the rebuild).
    doubleClickWindow(1);
    EXPECT_EQ(wall()->GetPage(0)->showMode(), CVideoWindow::kModeEnlarged);
    EXPECT_FALSE(wall()->GetWidget(window(0))->isVisible());
}

// Nothing plays in the window (it went to the pool with its video).
bool playsNothing(HWND window) {
    const CPlayWndInfo* record = CPlayWndManager::instance()->liveWindows().value(window, nullptr);
    return !record || record->playHandle == 0;
}

// SingleMulty: window 1 enlarged takes the main stream, and window 0 gives up the channel; split
// "1" sends the enlarged window to the pool: window 0 gets the channel back, on the wall.
TEST_F(LivePageTest, SplitThatPoolsTheEnlargedWindowGivesTheChannelBack) {
    ASSERT_TRUE(playSubStreamInTwoWindows());
    const HWND enlarged = window(1);
    doubleClickWindow(1);
    ASSERT_TRUE(QtWaitUntil([&] {
        return recordAt(1)->stream == 1 && recordAt(1)->playing == 1 &&
               playing(2) == QStringList{"", "car-1-1"};
    }));
    QTest::mouseClick(countButton(1), Qt::LeftButton);
    ASSERT_EQ(wall()->GetWndCount(), 1);
    EXPECT_TRUE(box()->savedWindows(enlarged).isEmpty());
    EXPECT_TRUE(QtWaitUntil(
        [&] { return playing(1) == QStringList{"car-1-1"} && recordAt(0)->playing == 1; }));
    EXPECT_TRUE(waitVideo(0));
    EXPECT_TRUE(playsNothing(enlarged));
}

// SingleMulty: car-1-1 in window 0 (page 0) and window 4 (page 1) on the sub stream; window 4
// enlarged takes the main stream, and so does window 0 on the other page; page 1 closed under
// the enlargement: window 0 gets its sub stream back.
TEST_F(LivePageTest, PageClosedUnderTheEnlargedWindowGivesTheStreamsBack) {
    ASSERT_TRUE(playSubStreamOnTwoPages());
    wall()->SetCurrentPage(1);
    const HWND enlarged = window(4);
    doubleClickWindow(4);
    ASSERT_TRUE(QtWaitUntil([&] {
        return recordAt(4)->stream == 1 && recordAt(4)->playing == 1 && recordAt(0)->stream == 1 &&
               recordAt(0)->playing == 1;
    }));
    wall()->onCloseTab();
    ASSERT_EQ(wall()->GetPageCount(), 1);
    EXPECT_TRUE(box()->savedWindows(enlarged).isEmpty());
    EXPECT_TRUE(QtWaitUntil([&] {
        return playing(1) == QStringList{"car-1-1"} && recordAt(0)->stream == 2 &&
               recordAt(0)->playing == 1;
    })) << recordAt(0)->stream;
    EXPECT_TRUE(playsNothing(enlarged));
}

// SingleMulty: window 0 enlarged, car-1-1 also in window 4 on page 1; page 1 closed (window 4
// to the pool) and a page added again, which takes window 4 from the pool: the enlargement's
// return gives window 0 its sub stream and leaves the new page's window empty.
TEST_F(LivePageTest, EnlargementReturnLeavesAPooledWindowEmptyWhenAPageTakesItAgain) {
    ASSERT_TRUE(playSubStreamOnTwoPages());
    const HWND outer = window(4);
    doubleClickWindow(0);
    ASSERT_TRUE(QtWaitUntil([&] {
        return recordAt(0)->stream == 1 && recordAt(0)->playing == 1 && recordAt(4)->stream == 1 &&
               recordAt(4)->playing == 1;
    }));
    wall()->SetCurrentPage(1);
    wall()->onCloseTab();
    ASSERT_EQ(wall()->GetPageCount(), 1);
    ASSERT_TRUE(wall()->SetShowWndNum(4, 1, true));
    ASSERT_EQ(window(4), outer);
    wall()->SetCurrentPage(0);
    doubleClickWindow(0);
    ASSERT_EQ(wall()->GetPage(0)->showMode(), CVideoWindow::kModeGrid);
    EXPECT_TRUE(QtWaitUntil([&] { return recordAt(0)->stream == 2 && recordAt(0)->playing == 1; }))
        << recordAt(0)->stream;
    EXPECT_TRUE(playsNothing(outer));
    EXPECT_TRUE(recordAt(4)->channelId.isEmpty());
}

// ---- Region mode ----

// Region mode on a playing window, an outline drawn, then the video closed: the surface is back
// to normal without an outline, and after a reopen the menu's entry is unticked and a drag
// moves no region.
TEST_F(LivePageTest, ClosingTheVideoEndsRegionMode) {
    openPage();
    wall()->SetActiveWnd(window(0), true);
    box()->onOpenVideo(QStringLiteral("car-1-1"), 1);
    ASSERT_TRUE(waitVideo(0));
    clickWindow(0);
    QSubWidget* surface = wall()->GetWidget(window(0))->surface();
    box()->onLocalRange(window(0), true);
    ASSERT_TRUE(surface->isRegionMode());
    box()->onRectanglePoint(window(0), QPoint(10, 10), QPoint(60, 40));
    ASSERT_FALSE(surface->renderFrame()->overlay()->outline().isNull());

    box()->onCloseVideo(window(0));
    EXPECT_TRUE(QtWaitUntil([&] {
        return !surface->isRegionMode() && surface->renderFrame()->overlay()->outline().isNull();
    }));
    ASSERT_TRUE(waitPlaying({""}));
    wall()->SetActiveWnd(window(0), true);
    box()->onOpenVideo(QStringLiteral("car-1-1"), 1);
    ASSERT_TRUE(waitVideo(0));
    clickWindow(0);
    const QStringList menu = describe(box()->windowMenu().get());
    EXPECT_TRUE(menu.contains(ui("Video.LocalRange"))) << menu.join('|').toStdString();
    EXPECT_FALSE(surface->isRegionMode());
}

// ---- The side bar follows its page ----

// The bar is over the shown page's active window only: map mode and a hidden page take it and
// an open panel away, the page shown again brings the bar back. While it is not shown it lets
// input through; in the multi-screen mode it and its panels stay on top with the wall.
TEST_F(LivePageTest, SideBarGoesWithItsPageAndStaysOnTopWithTheWall) {
    openPage();
    auto* bar = dynamic_cast<SideBar*>(wallSideBar());
    ASSERT_NE(bar, nullptr);
    clickWindow(1);
    ASSERT_EQ(bar->target(), wall()->GetWidget(window(1))->surface());
    EXPECT_TRUE(bar->isVisible());
    bar->items().at(0)->setChecked(true);  // the PTZ panel open
    ASSERT_TRUE(bar->ptzControl()->isVisible());

    m_page->setupLayouts(CMonitorPanel::MapMode);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(bar->ptzControl()->isVisible());
    EXPECT_FALSE(bar->items().at(0)->isChecked());
    m_page->setupLayouts(CMonitorPanel::VideoMode);
    EXPECT_TRUE(bar->isVisible());
    m_page->hide();
    EXPECT_FALSE(bar->isVisible());
    m_page->show();
    EXPECT_TRUE(bar->isVisible());

    // Not shown (painted), the bar lets clicks through to the window below it.
    const auto through = [bar] {
        return bar->windowHandle() &&
               bar->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput);
    };
    bar->setShown(false);
    EXPECT_TRUE(through());
    QWidget* frame = wall()->GetWidget(window(1))->renderFrame();
    QMouseEvent move(QEvent::MouseMove, frame->rect().center(),
                     frame->mapToGlobal(frame->rect().center()), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(frame, &move);  // a move over the active window shows it
    EXPECT_TRUE(bar->isShown());
    EXPECT_FALSE(through());
    EXPECT_TRUE(bar->isVisible()) << "the flag changes without hiding the bar";

    const auto onTop = [](QWidget* w) {
        return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    };
    m_page->undockForMultiScreen();
    ASSERT_TRUE(onTop(wall()));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(onTop(bar));
    EXPECT_TRUE(onTop(bar->ptzControl()));
    EXPECT_TRUE(onTop(bar->colorControl()));
    bar->items().at(1)->setChecked(true);  // the colour panel opened over the wall
    EXPECT_TRUE(bar->colorControl()->isVisible());
    m_page->dockAfterMultiScreen();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(onTop(bar));
    EXPECT_FALSE(onTop(bar->ptzControl()));
    EXPECT_FALSE(onTop(bar->colorControl()));
}

// ---- Splits the wall refuses ----

// Split "64" when page 0's new windows would pass the 256 of the wall: the wall keeps 4, and so
// do the registry's count and the tool bar's mark; a split that fits is taken.
TEST_F(LivePageTest, SplitRefusedAtTheWindowLimitKeepsTheShownSplit) {
    openPage();
    QTest::mouseClick(countButton(4), Qt::LeftButton);
    for (int page = 1; page <= 3; ++page) {
        ASSERT_TRUE(wall()->SetShowWndNum(64, page, true));
    }
    ASSERT_TRUE(wall()->SetShowWndNum(16, 4, true));
    ASSERT_EQ(wall()->GetWndCount(), 4 + 3 * 64 + 16);

    QTest::mouseClick(countButton(64), Qt::LeftButton);
    EXPECT_EQ(wall()->GetPageWndNum(0), 4);
    EXPECT_EQ(CPlayWndManager::instance()->planWindowCount, 4);
    EXPECT_TRUE(countButton(4)->isChecked());
    EXPECT_FALSE(countButton(64)->isChecked());

    QTest::mouseClick(countButton(36), Qt::LeftButton);
    EXPECT_EQ(wall()->GetPageWndNum(0), 36);
    EXPECT_EQ(CPlayWndManager::instance()->planWindowCount, 36);
    EXPECT_TRUE(countButton(36)->isChecked());
    EXPECT_EQ(wall()->GetWndCount(), 36 + 3 * 64 + 16);
}

// ---- The box going ----

// The page closed while a window counts down to its reopen: the close of that window's video is
// reported while the box is being destroyed, and reaches nothing of it.
TEST_F(LivePageTest, PageClosedWhileAWindowCountsDownToItsReopen) {
    openPage();
    CPlayWndManager* registry = CPlayWndManager::instance();
    registry->intervals.reconnectTickMs = 60000;  // the countdown holds while the page goes
    m_media.RefuseSetups(1);
    wall()->SetActiveWnd(window(0), true);
    box()->onOpenVideo(QStringLiteral("car-1-1"), 1);
    const HWND first = window(0);
    ASSERT_TRUE(QtWaitUntil([&] {
        const CPlayWndInfo* record = registry->findWndInfo(first);
        return record && record->state == CPlayWndInfo::ReconnectCountdown;
    }));
    QSignalSpy closed(m_client, &CClient::videoClosed);
    m_page.reset();
    EXPECT_EQ(closed.count(), 1) << "the window's close is reported as the page goes";
    EXPECT_EQ(registry->findWndInfo(first), nullptr);
    EXPECT_TRUE(registry->liveHandles().isEmpty());
    EXPECT_TRUE(registry->getReconnectQueue().isEmpty());
}

}  // namespace
