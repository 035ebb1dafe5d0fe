// The live monitor page as an operator uses it, with the real SDK against the simulated
// platform: the device tree (search, double clicks, context menus, the server link), the display
// box (opening channels, devices and departments into the wall, the split tool bar, the window
// menu, audio, tours, full screen), the map mode, and PTZ through the box to the simulated DMS.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QJsonArray>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>

#include <functional>

#include "client/alarm/LogInfoDlg.h"
#include "client/alarm/NoticeBar.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/live/CruiseCfgDlg.h"
#include "client/map/MapDisplayBox.h"
#include "client/map/MapOSDWidget.h"
#include "client/map/MapView.h"
#include "client/map/bridge/GoogleMapView.h"
#include "client/wall/PTZExtendPanel.h"
#include "client/wall/ParalleTabBar.h"
#include "client/wall/PtzCtrlPanel.h"
#include "client/wall/SideBar.h"
#include "client/wall/WallSideBar.h"
#include "client/widgets/FilterWidget.h"
#include "client/widgets/FloatingFrame.h"
#include "client/widgets/MyToolButton.h"
#include "client/widgets/RollingFrame.h"
#include "sdk/core/bus/Clock.h"
#include "sdk/protocol/messages/CYQDmsMessages.h"
#include "tests/client/live/CruiseDialogTestSupport.h"
#include "tests/client/live/LivePageFixture.h"
#include "tests/client/map/MapPageTestSupport.h"
#include "tests/support/QtWaitUntil.h"
#include "tools/platform-sim/app/SimVehicles.h"

namespace {

using sendral::test::QtWaitUntil;

// ---- Device tree ----

TEST_F(LivePageTest, TypingInTheSearchLineFiltersTheTree) {
    openPage();
    const int all = shownRows();
    ASSERT_TRUE(row(QStringLiteral("van-1")).isValid());
    QTest::keyClicks(tree()->searchBox()->editor(), QStringLiteral("CA"));
    EXPECT_TRUE(row(QStringLiteral("car-1")).isValid());
    EXPECT_FALSE(row(QStringLiteral("van-1")).isValid());
    EXPECT_FALSE(row(QStringLiteral("mp4-1")).isValid());
    EXPECT_TRUE(row(QStringLiteral("3")).isValid()) << "departments stay";
    EXPECT_LT(shownRows(), all);
    QTest::keyClick(tree()->searchBox()->editor(), Qt::Key_Backspace);
    QTest::keyClick(tree()->searchBox()->editor(), Qt::Key_Backspace);
    EXPECT_TRUE(QtWaitUntil([&] { return shownRows() == all; }));
}

// Node type, online state, maker and stream decide the entries.
TEST_F(LivePageTest, TreeContextMenuFollowsTheRow) {
    openPage();
    const QString major = ui("Monitor.Major"), sub = ui("Monitor.Accessory");
    const QString openAll = ui("Monitor.OpenAll"), closeAll = ui("Monitor.CloseAll");
    const QString talk = ui("Video.Talk");
    const QString openGroup = ui("Monitor.OpenGroup"), closeGroup = ui("Monitor.CloseGroup");
    // car-1-2 plays with the sub stream.
    wall()->SetActiveWnd(window(0), true);
    box()->onOpenVideo(QStringLiteral("car-1-2"), 2);
    ASSERT_TRUE(waitVideo(0));
    struct Case {
        const char* id;
        QStringList entries;
    };
    const Case cases[] = {
        {"1", {}},  // the top department
        {"2", {openGroup, closeGroup}},
        {"car-1", {openAll, closeAll, "-", talk, "-"}},
        {"off-1", {openAll + " off", closeAll + " off", "-", talk + " off", "-"}},
        {"mp4-1", {openAll, closeAll, "-"}},
        {"ipc-1", {talk, "-", major, sub}},
        {"car-1-1", {major, sub}},
        {"car-1-2", {major, sub + " ticked"}},
        {"off-1-1", {major + " off", sub + " off"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(treeMenu(QLatin1String(c.id)), c.entries) << c.id;
    }
    EXPECT_FALSE(row(QStringLiteral("van-1-2")).isValid()) << "no live right, no row";
}

// A click on a channel names its device; the map centres there.
TEST_F(LivePageTest, ClickingARowCentresTheMapOnItsDevice) {
    openPage();
    QSignalSpy devices(tree(), &CDeviceTree::currentDev);
    clickRow(QStringLiteral("van-1-1"));
    clickRow(QStringLiteral("ipc-1"));
    clickRow(QStringLiteral("3"));
    ASSERT_EQ(devices.count(), 2);
    EXPECT_EQ(devices.at(0).at(0).toString(), QStringLiteral("van-1"));
    EXPECT_EQ(m_page->mapView()->osdWidget()->name(), findDevice(QStringLiteral("ipc-1"))->name)
        << "the map's strip names the device";
}

// The CMS drops: every row goes; after the re-login the rows come back, expanded.
TEST_F(LivePageTest, CmsDropEmptiesTheTreeUntilTheRelogin) {
    openPage();
    QSignalSpy status(m_client, &CClient::cmsServerStatus);
    const int all = shownRows();
    ASSERT_GT(all, 0);
    // The rows shown right after each report (the re-login may follow within one wait).
    QList<int> rowsAfter;
    QObject receiver;  // the connection ends with the test
    QObject::connect(m_client, &CClient::cmsServerStatus, &receiver,
                     [&](int) { rowsAfter << shownRows(); });
    m_platform->Cms().DropConnections();
    ASSERT_TRUE(QtWaitUntil([&] { return status.count() >= 1; }));
    EXPECT_EQ(status.at(0).at(0).toInt(), 0);
    EXPECT_EQ(rowsAfter.value(0, -1), 0);
    ASSERT_TRUE(QtWaitUntil([&] { return status.count() >= 2; }));
    EXPECT_TRUE(QtWaitUntil([&] { return shownRows() == all; }));
    EXPECT_TRUE(view()->isExpanded(row(QStringLiteral("1"))));
}

// The rows the operator opened and closed stay so over a CMS drop and the re-login that
// refills the tree: devices and a department opened, the top department (which a filled tree
// opens) closed.
TEST_F(LivePageTest, ReloginKeepsTheRowsTheOperatorOpenedAndClosed) {
    openPage();
    const QString opened[] = {QStringLiteral("car-1"), QStringLiteral("van-1"),
                              QStringLiteral("2")};
    for (const QString& id : opened) {
        ASSERT_TRUE(row(id).isValid()) << id.toStdString();
        ASSERT_FALSE(view()->isExpanded(row(id))) << id.toStdString();
        view()->expand(row(id));
    }
    const QModelIndex top = row(QStringLiteral("1"));
    ASSERT_TRUE(top.isValid());
    ASSERT_TRUE(view()->isExpanded(top));
    view()->collapse(top);
    // Every row's state as the operator left it, by id.
    const std::function<void(const QModelIndex&, QStringList&)> states =
        [&](const QModelIndex& parent, QStringList& into) {
            for (int r = 0; r < view()->model()->rowCount(parent); ++r) {
                const QModelIndex index = view()->model()->index(r, 0, parent);
                if (view()->model()->hasChildren(index)) {
                    into << index.data(itemrole::NodeId).toString() +
                                (view()->isExpanded(index) ? " open" : " closed");
                }
                states(index, into);
            }
        };
    QStringList before;
    states(QModelIndex(), before);
    const int all = shownRows();
    QSignalSpy status(m_client, &CClient::cmsServerStatus);
    m_platform->Cms().DropConnections();
    ASSERT_TRUE(QtWaitUntil([&] { return status.count() >= 2 && shownRows() == all; }));
    QStringList after;
    states(QModelIndex(), after);
    EXPECT_EQ(after.join(QLatin1Char(',')), before.join(QLatin1Char(',')));
    EXPECT_TRUE(view()->isExpanded(row(QStringLiteral("car-1"))));
    EXPECT_FALSE(view()->isExpanded(row(QStringLiteral("1"))));
}

// ---- Opening channels ----

// A double click opens the channel in the active window, the mark moves on; opening it with the
// other stream reopens its other windows with that stream.
TEST_F(LivePageTest, DoubleClickOpensTheChannelInTheActiveWindow) {
    openPage();
    wall()->SetActiveWnd(window(0), true);
    doubleClickRow(QStringLiteral("car-1-1"));
    ASSERT_TRUE(waitVideo(0));
    EXPECT_EQ(recordAt(0)->channelId, QStringLiteral("car-1-1"));
    EXPECT_EQ(recordAt(0)->stream, 1);
    EXPECT_EQ(wall()->GetActiveWndIndex(), 1);
    EXPECT_TRUE(wall()->GetWidget(window(1))->isActive());
    doubleClickRow(QStringLiteral("car-1-1"));
    ASSERT_TRUE(waitVideo(1));
    EXPECT_EQ(wall()->GetActiveWndIndex(), 2);
    // A playing window made active selects its channel in the tree.
    view()->setCurrentIndex(row(QStringLiteral("van-1")));
    clickWindow(0);
    EXPECT_EQ(view()->currentIndex().data(itemrole::NodeId).toString(), QStringLiteral("car-1-1"));
    wall()->SetActiveWnd(window(2), true);
    // A device row opens nothing.
    doubleClickRow(QStringLiteral("van-1"));
    EXPECT_EQ(playing(3), (QStringList{"car-1-1", "car-1-1", ""}));

    // The sub stream in window 2 brings windows 0 and 1 to the sub stream.
    ASSERT_EQ(tree()->contextMenu(row(QStringLiteral("car-1-1"))) != nullptr, true);
    tree()->action(CDeviceTree::Accessory)->trigger();
    ASSERT_TRUE(QtWaitUntil([&] {
        return playing(3) == QStringList{"car-1-1", "car-1-1", "car-1-1"} &&
               recordAt(0)->stream == 2 && recordAt(1)->stream == 2 && recordAt(2)->stream == 2;
    }));
    for (int i = 0; i < 3; ++i) {
        const long seen = wall()->GetWidget(window(i))->renderFrame()->paintedPictures();
        EXPECT_TRUE(QtWaitUntil([&] { return showsVideo(i, seen); })) << i;
    }
}

// Double click with the sub-stream option: the sub stream, but the main one in a single view
// when SingleMulty is on.
TEST_F(LivePageTest, DoubleClickStreamFollowsTheOptions) {
    openPage();
    m_client->localSettings()->useAccessory = true;
    QSignalSpy plays(tree(), &CDeviceTree::playChannel);
    doubleClickRow(QStringLiteral("van-1-1"));
    m_client->localSettings()->singleMulty = true;
    QTest::mouseClick(countButton(1), Qt::LeftButton);
    doubleClickRow(QStringLiteral("van-1-1"));
    ASSERT_EQ(plays.count(), 2);
    EXPECT_EQ(plays.at(0).at(1).toInt(), 2);
    EXPECT_EQ(plays.at(1).at(1).toInt(), 1);
}

// Devices and departments fill free windows depth first, skipping offline devices and channels
// without the live right; closing them empties their windows.
TEST_F(LivePageTest, OpenAndCloseDeviceAndDepartment) {
    openPage();
    wall()->SetActiveWnd(window(0), true);
    box()->onOpenVideo(QStringLiteral("van-1-1"), 1);
    ASSERT_TRUE(waitVideo(0));

    ASSERT_NE(tree()->contextMenu(row(QStringLiteral("car-1"))), nullptr);
    tree()->action(CDeviceTree::OpenAll)->trigger();
    EXPECT_TRUE(waitPlaying({"van-1-1", "car-1-1", "car-1-2", ""}));
    ASSERT_NE(tree()->contextMenu(row(QStringLiteral("off-1"))), nullptr);
    box()->onPlayDevice(QStringLiteral("off-1"));
    EXPECT_EQ(playing(4), (QStringList{"van-1-1", "car-1-1", "car-1-2", ""}));
    ASSERT_NE(tree()->contextMenu(row(QStringLiteral("car-1"))), nullptr);
    tree()->action(CDeviceTree::CloseAll)->trigger();
    EXPECT_TRUE(waitPlaying({"van-1-1", "", "", ""}));

    ASSERT_NE(tree()->contextMenu(row(QStringLiteral("2"))), nullptr);
    m_page->onTreeCloseGroup(QStringLiteral("3"));
    EXPECT_TRUE(waitPlaying({"", "", "", ""}));
    box()->onPlayDepart(QStringLiteral("1"));
    const QStringList all{"car-1-1", "car-1-2", "ipc-1-1", "van-1-1", "mp4-1-1", "mp4-1-2", ""};
    EXPECT_TRUE(waitPlaying(all));
    EXPECT_EQ(wall()->GetPageCount(), 2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(waitVideo(i)) << i;
    }
    ASSERT_NE(tree()->contextMenu(row(QStringLiteral("2"))), nullptr);
    tree()->action(CDeviceTree::CloseGroup)->trigger();
    EXPECT_TRUE(waitPlaying({"", "", "", "van-1-1", "mp4-1-1", "mp4-1-2", ""}));
    box()->onCloseDepart(QStringLiteral("1"));
    EXPECT_TRUE(waitPlaying({"", "", "", "", "", "", ""}));
}

// An extra page goes, tab and all, with the last video the operator closes in it: closed from
// its window, or with its department from the tree. The first page always stays.
TEST_F(LivePageTest, AnExtraPageGoesWithTheLastVideoClosedInIt) {
    struct Row {
        const char* how;
        std::function<void(CDisplayBox*, HWND)> closeLast;
    } rows[] = {
        {"window", [](CDisplayBox* box, HWND last) { box->onCloseVideo(last); }},
        {"group", [](CDisplayBox* box, HWND) { box->onCloseDepart(QStringLiteral("1")); }},
    };
    openPage();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.how);
        wall()->SetShowWndNum(4, 0, true);
        wall()->SetShowWndNum(4, 1, true);
        ASSERT_EQ(wall()->GetPageCount(), 2);
        m_client->onOpenVideo(window(4), QStringLiteral("car-1-1"), 1, 1, QString());
        m_client->onOpenVideo(window(5), QStringLiteral("car-1-2"), 1, 1, QString());
        wall()->SetCurrentPage(1);
        ASSERT_TRUE(waitPlaying({"", "", "", "", "car-1-1", "car-1-2"}));
        box()->onCloseVideo(window(4));
        EXPECT_TRUE(waitPlaying({"", "", "", "", "", "car-1-2"}));
        EXPECT_EQ(wall()->GetPageCount(), 2) << "a video is left in it";
        r.closeLast(box(), window(5));
        EXPECT_EQ(wall()->GetPageCount(), 1);
        EXPECT_FALSE(wall()->GetTabBar()->isVisible());
        EXPECT_EQ(wall()->GetCurrentPage(), 0);
        box()->onCloseVideo(window(0));
        EXPECT_EQ(wall()->GetPageCount(), 1);
    }
}

// With every window of the wall taken, opening a device replaces no playing window.
TEST_F(LivePageTest, OpeningADeviceWithNoFreeWindowReplacesNothing) {
    openPage();
    CPlayWndManager* registry = CPlayWndManager::instance();
    // The last window plays; all before it are held (their records carry a handle).
    for (int i = 0; i < CDisplayBox::kMaxWindows; ++i) {
        ASSERT_NE(wall()->GetOrCreateWnd(i), nullptr) << i;
    }
    for (int i = 0; i + 1 < CDisplayBox::kMaxWindows; ++i) {
        registry->getWndInfo(window(i))->playHandle = 900000 + i;
    }
    const int last = CDisplayBox::kMaxWindows - 1;
    const int plays = rtspCount("PLAY");
    m_client->onOpenVideo(window(last), QStringLiteral("van-1-1"), 1, 1, QString());
    // The record is marked playing as the open is asked for; its session reaches the media
    // server later, on the SDK's threads. Counted before that, its own SETUP would land after
    // the baseline below.
    ASSERT_EQ(recordAt(last)->playing, 1);
    ASSERT_TRUE(QtWaitUntil([&] { return rtspCount("PLAY") > plays; }));
    const int handle = recordAt(last)->playHandle;
    const int rtsp = rtspCount("SETUP");
    box()->onPlayDevice(QStringLiteral("car-1"));
    EXPECT_EQ(recordAt(last)->channelId, QStringLiteral("van-1-1"));
    EXPECT_EQ(recordAt(last)->playHandle, handle);
    EXPECT_TRUE(findChannel(QStringLiteral("car-1-1"))->playHandles().isEmpty());
    EXPECT_EQ(rtspCount("SETUP"), rtsp);
    for (int i = 0; i + 1 < CDisplayBox::kMaxWindows; ++i) {
        registry->getWndInfo(window(i))->playHandle = 0;
    }
}

// A running tour blocks opens from the tree.
TEST_F(LivePageTest, RunningTourBlocksOpens) {
    openPage();
    CPlayWndManager::instance()->runningPlanState = 1;
    wall()->SetActiveWnd(window(0), true);
    doubleClickRow(QStringLiteral("car-1-1"));
    EXPECT_EQ(playing(1), QStringList{""});
    EXPECT_EQ(wall()->GetActiveWndIndex(), 0);
    CPlayWndManager::instance()->runningPlanState = 0;
    doubleClickRow(QStringLiteral("car-1-1"));
    EXPECT_TRUE(waitPlaying({"car-1-1"}));
}

// ---- Split tool bar ----

// The bar's buttons from the option: none below 1, at most the seven of the table.
TEST_F(LivePageTest, ToolBarButtonsFollowTheWindowCountOption) {
    struct Case {
        quint32 option;
        QList<int> counts;
    };
    const Case cases[] = {
        {7, {1, 4, 9, 16, 25, 36, 64}},
        {4, {1, 4, 9, 16}},
        {0, {}},
        {9, {1, 4, 9, 16, 25, 36, 64}},
    };
    CClient* client = CClient::instance();
    for (const Case& c : cases) {
        client->localSettings()->wndCountType = c.option;
        CMonitorToolBar bar(nullptr, CDisplayBox::splitButtonCount());
        QList<int> counts;
        for (QAbstractButton* button : bar.countGroup()->buttons()) {
            counts << bar.countGroup()->id(button);
        }
        EXPECT_EQ(counts, c.counts) << c.option;
        auto* grid = static_cast<QGridLayout*>(bar.layout());
        int row = -1, column = -1, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(bar.fullScreenButton()), &row, &column, &rows,
                              &columns);
        EXPECT_EQ(column, c.counts.size()) << c.option;
        EXPECT_EQ(bar.fullScreenButton()->toolTip(), ui("Desktop.SplitFull"));
    }
    client->localSettings()->wndCountType = 7;
    CMonitorToolBar bar;
    bar.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&bar));
    QSignalSpy counts(&bar, &CMonitorToolBar::changeScreenCount);
    QSignalSpy keys(&bar, &CMonitorToolBar::sig_KeyPressEvent);
    QTest::mouseClick(bar.countGroup()->button(16), Qt::LeftButton);
    QTest::mouseClick(bar.countGroup()->button(16), Qt::LeftButton);
    ASSERT_EQ(counts.count(), 2);
    EXPECT_EQ(counts.at(1).at(0).toInt(), 16);
    EXPECT_EQ(bar.countGroup()->button(16)->toolTip(), ui("Desktop.Split16"));
    bar.setMultiScreenMode(true);
    EXPECT_FALSE(bar.countGroup()->button(9)->isEnabled());
    EXPECT_FALSE(bar.countGroup()->button(25)->isEnabled());
    EXPECT_TRUE(bar.countGroup()->button(16)->isEnabled());
    bar.setMultiScreenMode(false);
    EXPECT_TRUE(bar.countGroup()->button(25)->isEnabled());
    QTest::keyClick(&bar, Qt::Key_D);
    ASSERT_EQ(keys.count(), 1);
    EXPECT_EQ(keys.at(0).at(0).toInt(), int(Qt::Key_D));
}

// SingleMulty: 4 -> 1 reopens window 0 with the main stream, 1 -> 4 with the sub stream; 0, 65
// and 81 change nothing.
TEST_F(LivePageTest, SplitChangeSwitchesTheStreamOfWindowZero) {
    openPage();
    m_client->localSettings()->singleMulty = true;
    wall()->SetActiveWnd(window(0), true);
    box()->onOpenVideo(QStringLiteral("car-1-1"), 2);
    ASSERT_TRUE(waitVideo(0));
    wall()->SetActiveWnd(window(3), true);
    struct Step {
        int count;
        int windows;
        int stream;
        int active;
    };
    const Step steps[] = {
        {1, 1, 1, 0}, {0, 1, 1, 0}, {65, 1, 1, 0}, {81, 1, 1, 0}, {4, 4, 2, 0}, {4, 4, 2, 0},
    };
    CPlayWndManager* registry = CPlayWndManager::instance();
    for (const Step& s : steps) {
        if (QAbstractButton* button = countButton(s.count)) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            box()->changePageNo(s.count);
        }
        EXPECT_EQ(wall()->GetPageWndNum(0), s.windows) << s.count;
        EXPECT_EQ(recordAt(0)->stream, s.stream) << s.count;
        EXPECT_EQ(wall()->GetActiveWndIndex(), s.active) << s.count;
        EXPECT_EQ(registry->planWindowCount, s.windows) << s.count;
        ASSERT_TRUE(QtWaitUntil([&] { return recordAt(0)->playing == 1; })) << s.count;
    }
    // Without the option nothing is reopened.
    m_client->localSettings()->singleMulty = false;
    const int handle = recordAt(0)->playHandle;
    QTest::mouseClick(countButton(1), Qt::LeftButton);
    EXPECT_EQ(recordAt(0)->playHandle, handle);
    EXPECT_EQ(recordAt(0)->stream, 2);
}

// ---- Window menu, audio, full screen ----

TEST_F(LivePageTest, WindowMenuFollowsTheWindow) {
    openPage();
    const QString closeAll = ui("Video.CloseAllWindows"), close = ui("Video.CloseWindow");
    const QString audio = ui("Video.Audio"), talk = ui("Video.Talk");
    // The name shows over a new video: its entry starts ticked.
    const QString fluency = ">" + ui("Video.Fluency"), osd = ui("Video.OSD") + " ticked";
    const QString range = ui("Video.LocalRange"), capture = ui("Video.Capture");
    const QString recordText = ui("Video.Record"), floating = ui("Floating");
    const QString tour = ">" + ui("Video.Tour"), exitFull = ui("Video.ExitFullScreen");
    auto menuOf = [&](int index) {
        clickWindow(index);
        return describe(box()->windowMenu().get());
    };
    EXPECT_EQ(menuOf(3), (QStringList{floating, tour})) << "nothing open anywhere";
    wall()->SetActiveWnd(window(0), true);
    box()->onOpenVideo(QStringLiteral("car-1-1"), 1);
    box()->onOpenVideo(QStringLiteral("mp4-1-1"), 1);
    ASSERT_TRUE(waitVideo(0));
    ASSERT_TRUE(waitVideo(1));
    ASSERT_TRUE(QtWaitUntil([&] { return recordAt(1)->playing == 1; }));
    EXPECT_EQ(menuOf(3), (QStringList{closeAll, floating, tour})) << "empty window";
    EXPECT_EQ(menuOf(0), (QStringList{closeAll, close, audio, talk, fluency, osd, "-", range,
                                      capture, recordText, "-", floating, tour}))
        << "maker 0";
    EXPECT_EQ(menuOf(1), (QStringList{closeAll, close, fluency, osd, "-", capture, recordText, "-",
                                      floating, tour}))
        << "maker 2";
    QTest::mouseClick(box()->toolBar()->fullScreenButton(), Qt::LeftButton);
    ASSERT_TRUE(wall()->IsFullScreenMode());
    EXPECT_EQ(describe(box()->windowMenu().get()).mid(8),
              (QStringList{floating, tour, "-", exitFull}))
        << "full screen";
    // The entry ends the full screen.
    std::unique_ptr<QMenu> menu = box()->windowMenu();
    box()->onMenuTriggered(menu->actions().last());
    EXPECT_FALSE(wall()->IsFullScreenMode());
    EXPECT_FALSE(box()->toolBar()->fullScreenButton()->isChecked());
    // The close entry closes the active window only.
    clickWindow(0);
    menu = box()->windowMenu();
    box()->onMenuTriggered(menu->actions().at(1));
    EXPECT_TRUE(waitPlaying({"", "mp4-1-1"}));
}

// The window with its audio on gets it back each time it becomes active.
TEST_F(LivePageTest, AudioFollowsTheActiveWindow) {
    openPage();
    CPlayWndManager* registry = CPlayWndManager::instance();
    wall()->SetActiveWnd(window(0), true);
    box()->onOpenVideo(QStringLiteral("car-1-1"), 1);
    box()->onOpenVideo(QStringLiteral("van-1-1"), 1);
    ASSERT_TRUE(
        QtWaitUntil([&] { return recordAt(0)->playing == 1 && recordAt(1)->playing == 1; }));
    clickWindow(0);
    std::unique_ptr<QMenu> menu = box()->windowMenu();
    QAction* audio = nullptr;
    for (QAction* a : menu->actions()) {
        audio = a->data().toInt() == CDisplayBox::Audio ? a : audio;
    }
    ASSERT_NE(audio, nullptr);
    audio->setChecked(true);
    box()->onMenuTriggered(audio);
    EXPECT_EQ(registry->liveSoundWindow, window(0));
    clickWindow(1);
    EXPECT_EQ(registry->liveSoundWindow, nullptr);
    clickWindow(2);
    EXPECT_EQ(registry->liveSoundWindow, nullptr);
    clickWindow(0);
    EXPECT_EQ(registry->liveSoundWindow, window(0));
}

// "Audio" chosen for a window whose play the SDK has already ended: the refusal is shown, and the
// entry stays unticked with no sound window.
TEST_F(LivePageTest, AudioRefusedStaysUnticked) {
    openPage();
    CPlayWndManager* registry = CPlayWndManager::instance();
    wall()->SetActiveWnd(window(0), true);
    box()->onOpenVideo(QStringLiteral("car-1-1"), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return recordAt(0)->playing == 1; }));
    clickWindow(0);
    std::unique_ptr<QMenu> menu = box()->windowMenu();
    QAction* audio = nullptr;
    for (QAction* a : menu->actions()) {
        audio = a->data().toInt() == CDisplayBox::Audio ? a : audio;
    }
    ASSERT_NE(audio, nullptr);
    ASSERT_FALSE(audio->isChecked());
    // The play ends in the SDK before the page hears of it.
    ASSERT_GE(P_Client_StopRealPlay(window(0), false), 0);
    m_boxes.clear();
    audio->setChecked(true);
    box()->onMenuTriggered(audio);
    EXPECT_EQ(m_boxes.size(), 1) << "the refusal is shown";
    EXPECT_EQ(registry->liveSoundWindow, nullptr);
    ASSERT_NE(recordAt(0), nullptr);
    EXPECT_EQ(recordAt(0)->sound, 0);
}

// Any key on the full-screen wall leaves full screen; the windows stay.
TEST_F(LivePageTest, AnyKeyLeavesFullScreen) {
    openPage();
    HWND first = window(0);
    QTest::mouseClick(box()->toolBar()->fullScreenButton(), Qt::LeftButton);
    ASSERT_TRUE(wall()->IsFullScreenMode());
    EXPECT_TRUE(wall()->isWindow());
    QSignalSpy keys(box(), &CDisplayBox::sig_KeyPressEvent);
    QTest::keyClick(wall(), Qt::Key_A);
    EXPECT_FALSE(wall()->IsFullScreenMode());
    EXPECT_FALSE(wall()->isWindow());
    EXPECT_FALSE(box()->toolBar()->fullScreenButton()->isChecked());
    EXPECT_EQ(window(0), first);
    EXPECT_EQ(keys.count(), 1);
}

// Full screen takes the screen of the window that holds the box (here the page alone).
TEST_F(LivePageTest, FullScreenFallsBackToTheBoxScreen) {
    openPage();
    box()->showFullScreen(true);
    EXPECT_TRUE(wall()->isWindow());
    EXPECT_EQ(wall()->geometry(), box()->window()->screen()->geometry());
    QTest::keyClick(wall(), Qt::Key_Escape);
    EXPECT_FALSE(wall()->IsFullScreenMode());
}

// A double click on a playing window fills the page with it in the main stream; a second one
// brings back the sub stream in the windows it saved (SingleMulty).
TEST_F(LivePageTest, EnlargedWindowTakesTheMainStreamAndGivesItBack) {
    ASSERT_TRUE(playSubStreamInTwoWindows());
    doubleClickWindow(0);
    ASSERT_TRUE(QtWaitUntil([&] { return recordAt(0)->stream == 1 && recordAt(0)->playing == 1; }));
    EXPECT_FALSE(wall()->GetWidget(window(1))->isVisible());
    EXPECT_EQ(box()->savedWindows(window(0)).size(), 2);
    // The other window of the channel on the same page is not reopened while hidden.
    EXPECT_EQ(playing(2), (QStringList{"car-1-1", ""}));
    doubleClickWindow(0);
    EXPECT_TRUE(QtWaitUntil([&] {
        return playing(2) == QStringList{"car-1-1", "car-1-1"} && recordAt(0)->stream == 2 &&
               recordAt(1)->stream == 2;
    }));
    EXPECT_TRUE(box()->savedWindows(window(0)).isEmpty());
    EXPECT_TRUE(waitVideo(1));
}

// The windows an enlargement saved end with it: after the enlarged video was closed and the
// operator filled the windows anew, the next enlargement and return give back only its own.
TEST_F(LivePageTest, EnlargementGivesBackOnlyTheWindowsItSaved) {
    ASSERT_TRUE(playSubStreamInTwoWindows());
    doubleClickWindow(0);
    ASSERT_TRUE(QtWaitUntil([&] { return recordAt(0)->stream == 1 && recordAt(0)->playing == 1; }));
    box()->onCloseVideo(window(0));
    ASSERT_TRUE(waitPlaying({"", ""}));
    doubleClickWindow(0);
    EXPECT_TRUE(box()->savedWindows(window(0)).isEmpty());
    clickWindow(1);
    box()->onOpenVideo(QStringLiteral("ipc-1-1"), 1);
    clickWindow(0);
    box()->onOpenVideo(QStringLiteral("van-1-1"), 2);
    ASSERT_TRUE(waitPlaying({"van-1-1", "ipc-1-1"}));
    doubleClickWindow(0);
    ASSERT_TRUE(QtWaitUntil([&] { return recordAt(0)->stream == 1 && recordAt(0)->playing == 1; }));
    doubleClickWindow(0);
    EXPECT_EQ(playing(2), (QStringList{"van-1-1", "ipc-1-1"}));
    EXPECT_EQ(recordAt(0)->stream, 2);
    EXPECT_EQ(recordAt(1)->stream, 1);
    EXPECT_TRUE(waitVideo(1));
    EXPECT_TRUE(QtWaitUntil([&] { return recordAt(0)->playing == 1; }));
}

// The notice strip under the wall: a system message scrolls in it, a press on the strip opens
// the log window, and a click on the message's row there takes exactly its line out again.
TEST_F(LivePageTest, NoticeStripOpensTheLogWhoseRowTakesTheLineOut) {
    openPage();
    CNoticeBar* bar = box()->noticeBar();
    CLogInfoDlg* log = box()->logWindow();
    ASSERT_FALSE(log->isVisible());
    QSignalSpy system(m_client, &CClient::sysLog);
    ASSERT_EQ(m_platform->Dms().PushDeviceStatus("van-1", 0), 1);
    int id = 0;
    ASSERT_TRUE(QtWaitUntil([&] {
        for (const QVariantList& args : system) {
            if (args.at(1).toString() == QLatin1String("Device van is offline.")) {
                id = args.at(0).toInt();
            }
        }
        return id != 0;
    }));
    const QString line = bar->noticeOf(id);
    ASSERT_TRUE(line.startsWith(QLatin1String("[System] ")) &&
                line.endsWith(QLatin1String(" Device van is offline.")))
        << line.toStdString();
    const QStringList before = bar->rollingFrame()->lines();
    ASSERT_TRUE(before.contains(line));

    QTest::mouseClick(bar->rollingFrame(), Qt::LeftButton);
    ASSERT_TRUE(log->isVisible());
    QTest::mouseClick(log->pageButton(4), Qt::LeftButton);
    QTableWidget* table = log->table();
    int row = -1;
    for (int r = 0; r < table->rowCount(); ++r) {
        if (table->item(r, 0)->data(CLogInfoDlg::kIdRole).toLongLong() == id) {
            row = r;
        }
    }
    ASSERT_GE(row, 0);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualItemRect(table->item(row, 2)).center());
    QStringList expected = before;
    expected.removeOne(line);
    EXPECT_EQ(bar->rollingFrame()->lines(), expected);
    EXPECT_EQ(table->item(row, 2)->foreground().color(), QColor(Qt::black));
}

// The multi-screen mode takes the wall and the tree out and puts them back; the windows play on.
TEST_F(LivePageTest, MultiScreenUndockAndDock) {
    openPage();
    wall()->SetActiveWnd(window(0), true);
    box()->onOpenVideo(QStringLiteral("van-1-1"), 1);
    ASSERT_TRUE(waitVideo(0));
    HWND first = window(0);
    const int handle = recordAt(0)->playHandle;
    m_page->undockForMultiScreen();
    EXPECT_EQ(wall()->parentWidget(), nullptr);
    EXPECT_TRUE(wall()->isVisible());
    EXPECT_EQ(wall()->geometry().topLeft(), QPoint(0, 0));
    EXPECT_FALSE(box()->toolBar()->isVisible());
    EXPECT_FALSE(box()->noticeBar()->isVisible());
    EXPECT_FALSE(countButton(9)->isEnabled());
    EXPECT_EQ(m_page->leftFrame()->parentWidget(), nullptr);
    EXPECT_FALSE(m_page->leftFrame()->isVisible());
    m_page->toggleFloatingDeviceTree();
    EXPECT_TRUE(m_page->leftFrame()->isVisible());
    EXPECT_EQ(m_page->leftFrame()->x(), 0);
    m_page->dockAfterMultiScreen();
    EXPECT_EQ(wall()->parentWidget(), box());
    EXPECT_FALSE(wall()->isWindow());
    EXPECT_TRUE(box()->toolBar()->isVisible());
    EXPECT_TRUE(box()->toolBar()->fullScreenButton()->isVisible());
    EXPECT_TRUE(countButton(9)->isEnabled());
    EXPECT_EQ(m_page->leftFrame()->parentWidget(), m_page.get());
    EXPECT_FALSE(m_page->leftFrame()->isFloating());
    EXPECT_GE(m_page->leftFrame()->minimumWidth(), 200);
    EXPECT_TRUE(m_page->leftFrame()->isVisible());
    EXPECT_EQ(window(0), first);
    EXPECT_EQ(recordAt(0)->playHandle, handle);
    const long seen = wall()->GetWidget(first)->renderFrame()->paintedPictures();
    EXPECT_TRUE(QtWaitUntil([&] { return showsVideo(0, seen); }));
    EXPECT_EQ(m_page->getWndCount(), 4);
}

// A page closed in the multi-screen mode takes its wall, tool bar and tree along: nothing of it
// stays on the desktop.
TEST_F(LivePageTest, PageClosedWhileUndockedLeavesNoWindowBehind) {
    openPage();
    wall()->SetActiveWnd(window(0), true);
    box()->onOpenVideo(QStringLiteral("van-1-1"), 1);
    ASSERT_TRUE(waitVideo(0));
    m_page->undockForMultiScreen();
    m_page->toggleFloatingDeviceTree();
    box()->toggleFloatingToolBar();
    QPointer<QWidget> wallLeft = wall();
    QPointer<QWidget> barLeft = box()->toolBar();
    QPointer<QWidget> treeLeft = m_page->leftFrame();
    m_page.reset();
    EXPECT_TRUE(wallLeft.isNull());
    EXPECT_TRUE(barLeft.isNull());
    EXPECT_TRUE(treeLeft.isNull());
    EXPECT_TRUE(QtWaitUntil([] { return CPlayWndManager::instance()->liveHandles().isEmpty(); }));
}

// ---- Map mode ----

// A press on the small map switches to map mode; the windows keep playing.
TEST_F(LivePageTest, MapPressSwitchesToMapModeAndTheWindowsPlayOn) {
    openPage();
    wall()->SetActiveWnd(window(0), true);
    box()->onOpenVideo(QStringLiteral("car-1-1"), 1);
    ASSERT_TRUE(waitVideo(0));
    clickWindow(0);
    EXPECT_EQ(m_page->mapView()->osdWidget()->name(), findDevice(QStringLiteral("car-1"))->name)
        << "the active window's device";
    QSignalSpy mapMode(m_page.get(), &CMonitorPanel::mapMode);
    QObject::connect(m_page.get(), &CMonitorPanel::mapMode, m_page.get(),
                     [this] { m_page->setupLayouts(CMonitorPanel::MapMode); });
    const int teardowns = rtspCount("TEARDOWN");
    QTest::mouseClick(m_page->mapView()->webView(), Qt::LeftButton);
    ASSERT_EQ(mapMode.count(), 1);
    EXPECT_EQ(m_page->layoutMode(), CMonitorPanel::MapMode);
    EXPECT_FALSE(box()->isVisible());
    EXPECT_TRUE(m_page->mapView()->accepts());
    EXPECT_EQ(m_page->centreColumn()->indexOf(m_page->mapView()), 1);
    QTest::mouseClick(m_page->mapView()->webView(), Qt::LeftButton);
    EXPECT_EQ(mapMode.count(), 1) << "map mode: the press does nothing";
    const long seen = wall()->GetWidget(window(0))->renderFrame()->paintedPictures();
    EXPECT_EQ(recordAt(0)->playing, 1);
    EXPECT_EQ(rtspCount("TEARDOWN"), teardowns);
    m_page->setupLayouts(CMonitorPanel::VideoMode);
    EXPECT_TRUE(box()->isVisible());
    EXPECT_FALSE(m_page->mapView()->accepts());
    EXPECT_EQ(m_page->leftColumn()->indexOf(m_page->mapView()), 3);
    EXPECT_TRUE(QtWaitUntil([&] { return showsVideo(0, seen); }));
    EXPECT_EQ(rtspCount("TEARDOWN"), teardowns);
}

// The box the live map's balloon opened is a window of its own: it goes with the page, hidden
// as video mode hides it (its videos play on) when the main window turns to another page, and
// back when the page comes back in map mode; in video mode it stays hidden.
TEST_F(LivePageTest, MapVideoBoxGoesWithThePage) {
    openPage();
    m_page->setupLayouts(CMonitorPanel::MapMode);
    CMapView* map = m_page->mapView();
    ASSERT_TRUE(QtWaitUntil([&] { return map->isReady(); }));
    SimRoutePoint point;
    point.latitude = 39.9;
    point.longitude = 116.4;
    ASSERT_EQ(m_platform->Dms().PushCarInfo("car-1", 0, SimVehicleUploadText(point, 1726215516)),
              1);
    ASSERT_TRUE(QtWaitUntil(
        [&] { return !maptest::MapState(*map->webView()).value("markers").toArray().isEmpty(); }));
    maptest::Evaluate(*map->webView(), QStringLiteral("openBalloon(0); onPreview();"));
    ASSERT_TRUE(map->isVideoBoxOpen());
    QWidget* videoBox = map->videoBox();
    ASSERT_TRUE(videoBox && videoBox->isVisible());
    CVideoWnd* boxWall = CMapDisplayBox::shared()->wall();
    const HWND first = HWND(boxWall->GetWndHandle(0));
    ASSERT_TRUE(QtWaitUntil([&] {
        CPlayWndInfo* record = CPlayWndManager::instance()->liveWindows().value(first);
        return record && record->playing == 1;
    }));
    const int teardowns = rtspCount("TEARDOWN");

    m_page->hide();
    EXPECT_FALSE(videoBox->isVisible()) << "the box left on screen without its page";
    EXPECT_TRUE(map->isVideoBoxOpen());
    m_page->show();
    EXPECT_TRUE(videoBox->isVisible()) << "back with the page in map mode";
    m_page->setupLayouts(CMonitorPanel::VideoMode);
    EXPECT_FALSE(videoBox->isVisible());
    m_page->hide();
    m_page->show();
    EXPECT_FALSE(videoBox->isVisible()) << "video mode keeps it hidden";
    m_page->setupLayouts(CMonitorPanel::MapMode);
    EXPECT_TRUE(videoBox->isVisible());
    EXPECT_EQ(rtspCount("TEARDOWN"), teardowns) << "hidden as video mode hides it: played on";
}

// ---- PTZ through the box ----

// The sectors pressed and let go, the speed, a preset and an idle active window, through the box.
TEST_F(LivePagePtzTest, CommandsReachTheDmsForTheActiveWindow) {
    openPage();
    CPTZExtendPanel* extend = CDisplayBox::extendPanel();
    ASSERT_NE(extend, nullptr);
    EXPECT_FALSE(extend->presetList()->isEnabled()) << "nothing plays";
    wall()->SetActiveWnd(window(0), true);
    box()->onOpenVideo(QStringLiteral("car-1-2"), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return recordAt(0)->playing == 1; }));
    clickWindow(0);
    EXPECT_TRUE(extend->presetList()->isEnabled());
    auto* bar = dynamic_cast<SideBar*>(wallSideBar());
    ASSERT_NE(bar, nullptr);
    CPtzCtrlPanel* ptz = bar->ptzControl();
    const int speed = CPlayWndManager::instance()->ptzSpeed;

    // The up sector held repeats the move at the speed until it is let go.
    const QString up = QStringLiteral("1/%1/1@car-1").arg(speed);
    emit ptz->ptzContral(PtzCommand::kUp, 1);
    ASSERT_TRUE(waitSent(up, 2)) << ptzSent().join(' ').toStdString();
    emit ptz->ptzContral(PtzCommand::kUp, 0);

    // Speed 8: the next pan runs at 8.
    emit ptz->ptzContral(PtzCommand::kSpeed, 8);
    EXPECT_EQ(CPlayWndManager::instance()->ptzSpeed, 8);
    emit ptz->ptzContral(PtzCommand::kLeft, 1);
    ASSERT_TRUE(waitSent(QStringLiteral("3/8/1@car-1"), 1)) << ptzSent().join(' ').toStdString();
    emit ptz->ptzContral(PtzCommand::kLeft, 0);
    // The requests reach the DMS in order over one connection: every up sent before the stop
    // has arrived ahead of the pan. None may follow (checked once more steps have passed).
    const int ups = ptzSent().count(up);

    // A preset "go": one command on release, with the preset chosen in the extension panel.
    CSimRequestLog& log = m_platform->Dms().Log();
    const size_t points = log.Count(CYQOP_cuPrePoint);
    extend->presetList()->setCurrentIndex(4);
    box()->onPTZCommand(PtzCommand::kGotoPreset, 1);
    box()->onPTZCommand(PtzCommand::kGotoPreset, 0);
    ASSERT_TRUE(log.WaitForOperation(CYQOP_cuPrePoint, points + 1, sendral::test::WaitLimitMs()));
    const std::vector<SimRecord> presets = log.OfOperation(CYQOP_cuPrePoint);
    ASSERT_EQ(presets.size(), points + 1);
    EXPECT_EQ(presets.back().As<CYQCUPointRequest>()->point, 5);
    EXPECT_STREQ(presets.back().As<CYQCUPointRequest>()->devid, "car-1");

    // An active window that plays nothing: the panel goes off and no command leaves for it.
    clickWindow(2);
    EXPECT_FALSE(extend->presetList()->isEnabled());
    emit ptz->ptzContral(PtzCommand::kUp, 1);
    emit ptz->ptzContral(PtzCommand::kUp, 0);
    clickWindow(0);
    emit ptz->ptzContral(PtzCommand::kDown, 1);
    ASSERT_TRUE(waitSent(QStringLiteral("2/8/1@car-1"), 1));
    emit ptz->ptzContral(PtzCommand::kDown, 0);
    EXPECT_EQ(ptzSent().count(up), ups) << "no move after the stop";

    // The page goes: its extension panel leaves the shared PTZ panel with it.
    QPointer<CPTZExtendPanel> panel = extend;
    m_page.reset();
    EXPECT_TRUE(panel.isNull());
    EXPECT_EQ(bar->ptzControl()->extendPanel(), nullptr);
}

// The extension panel's cruise button runs the dialog for the active window; once it closes,
// the panel's list is what the SDK holds: a cruise deleted in the dialog is gone from it.
TEST_F(LivePagePtzTest, CruiseListReadBackAfterTheDialog) {
    m_platform->Cms().SetCruises(
        "car-1$1",
        "<CruiseConfig><Cruise id=\"1\" name=\"yard\" pointId=\"1\"><PrePoint id=\"1\" code=\"3\" "
        "stay=\"10\"/></Cruise><Cruise id=\"4\" name=\"gate\" pointId=\"1\"><PrePoint id=\"1\" "
        "code=\"7\" stay=\"20\"/></Cruise></CruiseConfig>");
    openPage();
    CPTZExtendPanel* extend = CDisplayBox::extendPanel();
    ASSERT_NE(extend, nullptr);
    wall()->SetActiveWnd(window(0), true);
    box()->onOpenVideo(QStringLiteral("car-1-2"), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return recordAt(0)->playing == 1; }));
    ASSERT_TRUE(QtWaitUntil([&] {
        clickWindow(0);
        return extend->cruiseList()->count() == 2;
    }));

    bool deleted = false;
    QTimer::singleShot(0, [&] {
        CCruiseCfgDlg* dialog = cruisedriver::modalDialog();
        ASSERT_NE(dialog, nullptr);
        cruisedriver::clickCruise(*dialog, 1);
        ASSERT_EQ(dialog->currentCruiseId(), 4);
        QTest::keyClick(dialog->cruiseList(), Qt::Key_Delete);
        deleted = QtWaitUntil([&] {
            return cruisedriver::describe(m_platform->Cms().Cruises("car-1$1")) ==
                   QStringLiteral("1: 3/10; ");
        });
        ASSERT_TRUE(cruisedriver::answered(*dialog));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    extend->onCruiseConfig();
    ASSERT_TRUE(deleted);
    ASSERT_EQ(extend->cruiseList()->count(), 1);
    EXPECT_EQ(extend->cruiseList()->itemText(0), QStringLiteral("2"));
}

}  // namespace
