// The main window logged in to the simulated platform through the real SDK: its pages by tab,
// added pages, the control panel's pages and the password button, multi-screen mode with its
// keys, and its place on the screen.
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStackedLayout>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "client/alarm/AlarmLinkVideoDlg.h"
#include "client/alarm/config/AlarmConfigPanel.h"
#include "client/foundation/FoundationResources.h"
#include "client/map/MapView.h"
#include "client/playback/PlaybackOption.h"
#include "client/playback/page/PlayBackPanel.h"
#include "client/shell/MainTabBar.h"
#include "client/shell/MainTitleBar.h"
#include "client/shell/MainWindow.h"
#include "client/shell/pages/ContralPanel.h"
#include "client/shell/pages/ModifyPWDlg.h"
#include "client/shell/pages/ToolPanel.h"
#include "client/wall/MonitorToolBar.h"
#include "client/wall/VideoWnd.h"
#include "client/wall/WallSideBar.h"
#include "client/widgets/FloatingFrame.h"
#include "common/xml/AlarmGlobal.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/client/live/LivePageFixture.h"
#include "tests/support/QtWaitUntil.h"
#include "tests/support/ToolTipProbe.h"
#include "ui_CModifyPWDlg.h"

namespace {

class MainWindowTest : public LiveFixture {
protected:
    void SetUp() override {
        initFoundationResources();
        LiveFixture::SetUp();
        m_previousNotices = setNoticePresenter([this](const QString& t) { m_shown << t; });
    }
    void TearDown() override {
        m_window.reset();
        setNoticePresenter(m_previousNotices);
        LiveFixture::TearDown();
    }

    CMainWindow* openWindow() {
        m_client = loggedIn();
        m_window = std::make_unique<CMainWindow>();
        m_window->show();
        EXPECT_TRUE(sendral::test::WaitExposed(m_window.get()));
        return m_window.get();
    }
    void clickTab(int id) {
        QTest::mouseClick(m_window->tabBar()->tab(id)->tabButton(), Qt::LeftButton);
    }
    CContralPanel* panel() const { return qobject_cast<CContralPanel*>(m_window->controlPanel()); }
    void clickTile(int id) {
        clickTab(3);
        ASSERT_TRUE(panel()->isVisible());
        QTest::mouseClick(panel()->toolPanel()->item(id), Qt::LeftButton);
    }
    int tabCount() const {
        int n = 0;
        while (m_window->tabBar()->tab(n)) {
            ++n;
        }
        return n;
    }
    CDisplayBox* box() const { return m_window->monitorPanel()->displayBox(); }
    void setWindowCount(int count) {
        QAbstractButton* button = box()->toolBar()->countGroup()->button(count);
        ASSERT_NE(button, nullptr) << count;
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(m_window->monitorPanel()->getWndCount(), count);
    }

    CClient* m_client = nullptr;
    std::unique_ptr<CMainWindow> m_window;
    QStringList m_shown;
    NoticePresenter m_previousNotices;
};

TEST_F(MainWindowTest, OpensWithTheLivePageAndItsOrganisation) {
    CMainWindow* w = openWindow();
    EXPECT_EQ(findObject(QStringLiteral("MainWindow")), w);
    EXPECT_EQ(findObject(QStringLiteral("MainTabBar")), w->tabBar());
    EXPECT_EQ(w->size(), QSize(990, 700));
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w->windowTitle(), CInitLanguage::instance()->getString(QStringLiteral("Top.Client")));
    EXPECT_EQ(w->tabBar()->currentId(), 0);
    EXPECT_EQ(w->pageStack()->currentWidget(), w->monitorPanel());
    EXPECT_TRUE(w->monitorPanel()->isVisible());
    EXPECT_EQ(w->monitorPanel()->layoutMode(), CMonitorPanel::VideoMode);
    EXPECT_EQ(w->pageStack()->indexOf(w->controlPanel()), 1);
    EXPECT_FALSE(w->playBackPanel()->isVisible());
    EXPECT_FALSE(w->alarmVideoDialog()->isVisible());
    EXPECT_EQ(findObject(QStringLiteral("AlarmWnd")), w->alarmVideoDialog()->wall());
    EXPECT_EQ(w->titleBar()->height(), 25);
    EXPECT_EQ(w->passwordButton()->text(),
              CInitLanguage::instance()->getString(QStringLiteral("Tool.Modify Password")));
    EXPECT_EQ(w->emailButton()->text(),
              CInitLanguage::instance()->getString(QStringLiteral("Tool.Email Config")));
    // The organisation is in the live page's tree.
    EXPECT_TRUE(sendral::test::QtWaitUntil(
        [&] { return w->monitorPanel()->deviceTree()->treeView()->model()->rowCount() > 0; }));
}

// As the program starts: the login, then the window, with no rebuild of the device model in
// between. The playback page is made before the live page's tree builds the model from the
// organisation printed after the login; its own tree then shows that organisation, its
// departments open on their devices, once the operator turns to it.
TEST_F(MainWindowTest, ThePlaybackTreeMadeBeforeTheFirstBuildShowsTheOrganisation) {
    m_client = CClient::instance();
    m_client->init();
    ASSERT_EQ(
        m_client->login(QStringLiteral("127.0.0.1"), QString::number(m_platform->Cms().Port()),
                        QStringLiteral("admin"), QStringLiteral("admin")),
        0);
    m_window = std::make_unique<CMainWindow>();
    m_window->show();
    ASSERT_TRUE(sendral::test::WaitExposed(m_window.get()));
    clickTab(CMainWindow::PlaybackTab);
    ASSERT_TRUE(m_window->playBackPanel()->isVisible());
    QTreeView* tree = m_window->playBackPanel()->searchForm()->deviceTree;
    ASSERT_TRUE(tree->isVisible());
    const QAbstractItemModel* model = tree->model();
    // Its top rows are the departments, each open on its devices.
    QStringList top;
    QStringList shown;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex department = model->index(row, 0);
        top << department.data().toString();
        EXPECT_TRUE(tree->isExpanded(department)) << top.last().toStdString();
        for (int child = 0; child < model->rowCount(department); ++child) {
            const QModelIndex device = model->index(child, 0, department);
            if (!tree->visualRect(device).isEmpty()) {
                shown << device.data().toString();
            }
        }
    }
    EXPECT_TRUE(top.contains(QStringLiteral("North"))) << top.join(' ').toStdString();
    EXPECT_TRUE(top.contains(QStringLiteral("South"))) << top.join(' ').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("ipc"))) << shown.join(' ').toStdString();
}

// The start makes one web page: the small map the live page shows under the tree. The playback
// page's map window stays without one until it is first opened.
TEST_F(MainWindowTest, TheStartMakesOnlyTheLiveMapsWebPage) {
    CMainWindow* w = openWindow();
    QList<QWidget*> pages;
    for (QWidget* widget : w->findChildren<QWidget*>()) {
        if (widget->inherits("QWebView")) {
            pages << widget;
        }
    }
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages.first()->parentWidget(), w->monitorPanel()->mapView());
    EXPECT_TRUE(pages.first()->isVisible());
}

TEST_F(MainWindowTest, TabsShowTheirPages) {
    CMainWindow* w = openWindow();
    auto* added = new QFrame;
    ASSERT_EQ(w->addPanel(QStringLiteral("Added"), added), 4);
    const struct {
        int tab;
        QWidget* page;  // shown in the page stack
        CMonitorPanel::LayoutMode mode;
        int currentTab;
        bool playback;
    } rows[] = {
        {3, w->controlPanel(), CMonitorPanel::VideoMode, 3, false},
        {2, w->monitorPanel(), CMonitorPanel::MapMode, 2, false},
        {0, w->monitorPanel(), CMonitorPanel::VideoMode, 0, false},
        {4, added, CMonitorPanel::VideoMode, 4, false},
        {1, added, CMonitorPanel::VideoMode, 4, true},
        {0, w->monitorPanel(), CMonitorPanel::VideoMode, 0, true},
    };
    for (const auto& row : rows) {
        clickTab(row.tab);
        EXPECT_EQ(w->pageStack()->currentWidget(), row.page) << row.tab;
        EXPECT_EQ(w->monitorPanel()->layoutMode(), row.mode) << row.tab;
        EXPECT_EQ(w->currentTab(), row.currentTab) << row.tab;
        EXPECT_EQ(w->tabBar()->currentId(), row.currentTab) << row.tab;
        EXPECT_EQ(w->playBackPanel()->isVisible(), row.playback) << row.tab;
    }
    // The playback window covers the main window's area.
    EXPECT_EQ(w->playBackPanel()->geometry(), w->geometry());
    // A second click on the shown tab changes nothing.
    clickTab(0);
    EXPECT_EQ(w->currentTab(), 0);
}

TEST_F(MainWindowTest, AddedPagesGetIdsFromFourAndStackIndexesFromTwo) {
    CMainWindow* w = openWindow();
    QFrame* pages[] = {new QFrame, new QFrame, new QFrame};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(w->addPanel(QStringLiteral("page %1").arg(i), pages[i]), 4 + i);
        EXPECT_EQ(w->pageStack()->indexOf(pages[i]), 2 + i);
        EXPECT_TRUE(w->tabBar()->tab(4 + i)->isClosable());
    }
    EXPECT_EQ(w->currentTab(), 0);  // added, not shown
    w->setCurrentPanel(pages[2]);
    EXPECT_EQ(w->tabBar()->currentId(), 6);
    EXPECT_EQ(w->currentTab(), 6);
    EXPECT_EQ(w->pageStack()->currentWidget(), pages[2]);

    QFrame orphan;
    EXPECT_EQ(w->addPanel(QString(), &orphan), -1);
    EXPECT_EQ(w->addPanel(QStringLiteral("t"), nullptr), -1);
    EXPECT_EQ(w->pageStack()->count(), 5);
    w->setCurrentPanel(nullptr);
    EXPECT_EQ(w->currentTab(), 6);

    // Closing the tab shows the control panel; showing the page again brings its tab back.
    CMainTab* tab = w->tabBar()->tab(6);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(tab, &enter);
    QTest::mouseClick(tab->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(tab->isHidden());
    EXPECT_EQ(w->pageStack()->currentWidget(), w->controlPanel());
    w->setCurrentPanel(pages[2]);
    EXPECT_FALSE(tab->isHidden());
    EXPECT_EQ(w->pageStack()->currentWidget(), pages[2]);
}

// Multi-screen is refused while page 0 shows 9 or 25 windows, with the mode's message, and the
// window stays; the refusal looks at page 0's split alone: windows of another page neither
// cause nor lift it.
TEST_F(MainWindowTest, MultiScreenIsRefusedAtNineAndTwentyFiveWindowsOfPageZero) {
    struct Row {
        int mainPage;    // the split chosen with the tool bar
        int secondPage;  // windows of a second page (0: none)
        bool refused;
    };
    const Row kRows[] = {{9, 0, true}, {25, 0, true},  {4, 5, false},
                         {9, 4, true}, {16, 9, false}, {25, 16, true}};
    CMainWindow* w = openWindow();
    for (const Row& row : kRows) {
        SCOPED_TRACE(testing::Message() << row.mainPage << "+" << row.secondPage);
        m_shown.clear();
        if (row.secondPage == 0) {
            setWindowCount(row.mainPage);
        } else {
            QTest::mouseClick(box()->toolBar()->countGroup()->button(row.mainPage), Qt::LeftButton);
            ASSERT_TRUE(box()->wall()->SetShowWndNum(row.secondPage, 1, true));
            ASSERT_EQ(w->monitorPanel()->getWndCount(), row.mainPage + row.secondPage);
        }
        QTest::mouseClick(w->titleBar()->convertButton(), Qt::LeftButton);
        EXPECT_EQ(w->isMultiScreen(), !row.refused);
        if (row.secondPage == 0) {
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(m_shown, QStringList{CInitLanguage::instance()->getString(QStringLiteral(
                                   "current window mode can't change to multi screen"))});
        }
        if (w->isMultiScreen()) {
            w->slot_KeyPressEvent(Qt::Key_Escape);  // Esc, as relayed from the wall
            ASSERT_FALSE(w->isMultiScreen());
        }
    }
}

// The live page's side bar leaves with the page: the control panel's tab hides it, the live
// tab brings it back.
TEST_F(MainWindowTest, TheSideBarIsHiddenWithTheLivePage) {
    openWindow();
    QWidget* bar = wallSideBar()->widget();
    EXPECT_TRUE(sendral::test::QtWaitUntil([&] { return bar->isVisible(); }));
    clickTab(CMainWindow::ControlPanelTab);
    EXPECT_FALSE(bar->isVisible());
    clickTab(CMainWindow::RealPlayTab);
    EXPECT_TRUE(bar->isVisible());
}

// A later start of the program in the multi-screen mode brings the wall to the front; the main
// window, whose top bar went with the mode, stays hidden until Esc ends the mode.
TEST_F(MainWindowTest, ASecondStartInTheMultiScreenModeRaisesTheWall) {
    CMainWindow* w = openWindow();
    setWindowCount(4);
    QTest::mouseClick(w->titleBar()->convertButton(), Qt::LeftButton);
    ASSERT_TRUE(w->isMultiScreen());
    CVideoWnd* wall = box()->wall();
    wall->showMinimized();
    w->showNormaled();  // what the single-instance handshake calls
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->isMultiScreen());
    EXPECT_TRUE(wall->isVisible());
    EXPECT_FALSE(wall->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(sendral::test::QtWaitUntil([&] { return wall->isActiveWindow(); }));
    w->slot_KeyPressEvent(Qt::Key_Escape);  // Esc, as relayed from the wall
    EXPECT_FALSE(w->isMultiScreen());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->topBar()->parentWidget(), w);
    w->showNormaled();
    EXPECT_TRUE(w->isVisible());
}

TEST_F(MainWindowTest, MultiScreenKeys) {
    CMainWindow* w = openWindow();
    setWindowCount(4);
    // Keys do nothing outside multi-screen mode.
    QTest::keyClick(box()->wall(), Qt::Key_T);
    EXPECT_FALSE(w->topBar()->isWindow());

    QTest::mouseClick(w->titleBar()->convertButton(), Qt::LeftButton);
    ASSERT_TRUE(w->isMultiScreen());
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->tabBar()->isEnabled());
    EXPECT_FALSE(w->emailButton()->isEnabled());
    EXPECT_FALSE(w->passwordButton()->isEnabled());
    EXPECT_FALSE(w->titleBar()->minimumButton()->isEnabled());
    EXPECT_FALSE(w->titleBar()->maximumButton()->isEnabled());
    EXPECT_TRUE(w->titleBar()->convertButton()->isEnabled());
    EXPECT_TRUE(w->titleBar()->closeButton()->isEnabled());

    // C, D and T are pressed on the undocked live wall, Esc on the floating top bar.
    CVideoWnd* wall = box()->wall();
    QTest::keyClick(wall, Qt::Key_C);
    EXPECT_TRUE(box()->toolBar()->isWindow());
    EXPECT_TRUE(box()->toolBar()->isVisible());
    QTest::keyClick(wall, Qt::Key_D);
    QWidget* tree = w->monitorPanel()->deviceTree()->window();
    EXPECT_NE(tree, w);
    EXPECT_TRUE(tree->isVisible());
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(wall, Qt::Key_T);
        CFloatingFrame* top = w->topBar();
        ASSERT_TRUE(top->isWindow());
        EXPECT_TRUE(top->isVisible());
        const QRect screen = QGuiApplication::screens().first()->availableGeometry();
        EXPECT_EQ(top->pos(), QPoint((screen.width() - top->width()) / 2, 0));
    }

    QTest::keyClick(w->topBar(), Qt::Key_Escape);
    EXPECT_FALSE(w->isMultiScreen());
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->topBar()->isWindow());
    EXPECT_EQ(w->topBar()->parentWidget(), w);
    auto* layout = qobject_cast<QVBoxLayout*>(w->layout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->indexOf(w->topBar()), 0);
    EXPECT_TRUE(w->tabBar()->isEnabled());
    EXPECT_TRUE(w->emailButton()->isEnabled());
    EXPECT_TRUE(w->titleBar()->maximumButton()->isEnabled());
    EXPECT_TRUE(w->titleBar()->minimumButton()->isEnabled());
}

TEST_F(MainWindowTest, TheFloatingTopBarGoesWithTheWindow) {
    CMainWindow* w = openWindow();
    setWindowCount(4);
    QTest::mouseClick(w->titleBar()->convertButton(), Qt::LeftButton);
    ASSERT_TRUE(w->isMultiScreen());
    QTest::keyClick(box()->wall(), Qt::Key_T);
    ASSERT_TRUE(w->topBar()->isWindow());
    const QPointer<QWidget> top = w->topBar();
    const QPointer<QWidget> tabs = w->tabBar();
    const QPointer<QWidget> title = w->titleBar();
    m_window.reset();
    EXPECT_TRUE(top.isNull());
    EXPECT_TRUE(tabs.isNull());
    EXPECT_TRUE(title.isNull());
}

TEST_F(MainWindowTest, TheWindowOpensCentredAndNeverAboveOrLeftOfTheScreen) {
    const struct {
        QRect available;
        QSize size;
        QPoint at;
    } rows[] = {
        {QRect(0, 0, 1024, 768), QSize(990, 700), QPoint(17, 34)},
        {QRect(0, 30, 1024, 738), QSize(990, 700), QPoint(17, 49)},
        {QRect(0, 0, 800, 600), QSize(990, 700), QPoint(0, 0)},
        {QRect(1920, 0, 1280, 1024), QSize(990, 700), QPoint(2065, 162)},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(CMainWindow::centredPosition(row.available, row.size), row.at)
            << row.available.x() << "," << row.available.y();
    }
    // Where the window is placed before the window system has shown (and framed) it.
    m_client = loggedIn();
    m_window = std::make_unique<CMainWindow>();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(m_window->pos(), CMainWindow::centredPosition(available, QSize(990, 700)));
}

TEST_F(MainWindowTest, MaximiseTogglesThroughTheTitleBar) {
    CMainWindow* w = openWindow();
    const QRect normal = w->geometry();
    QTest::mouseClick(w->titleBar()->maximumButton(), Qt::LeftButton);
    EXPECT_TRUE(w->titleBar()->isMaximized());
    EXPECT_EQ(w->geometry(), QGuiApplication::primaryScreen()->availableGeometry());
    EXPECT_TRUE(w->titleBar()->maximumButton()->isChecked());
    // The window manager's maximise reaches the same toggle.
    w->setWindowState(Qt::WindowMaximized);
    EXPECT_FALSE(w->titleBar()->isMaximized());
    EXPECT_EQ(w->geometry(), normal);
    EXPECT_FALSE(w->windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(w->titleBar()->maximumButton()->isChecked());
}

TEST_F(MainWindowTest, ASystemMaximiseWhileMinimisedRestoresTheWindow) {
    CMainWindow* w = openWindow();
    const bool maximised = w->titleBar()->isMaximized();
    w->showMinimized();
    w->setWindowState(Qt::WindowMinimized | Qt::WindowMaximized);
    EXPECT_FALSE(w->windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(w->windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(w->isVisible());
    EXPECT_NE(w->titleBar()->isMaximized(), maximised);
}

TEST_F(MainWindowTest, TheTitleBarsCloseEndsTheLoopWithZero) {
    CMainWindow* w = openWindow();
    QTimer::singleShot(0, w,
                       [w] { QTest::mouseClick(w->titleBar()->closeButton(), Qt::LeftButton); });
    EXPECT_EQ(sendral::test::ExecWithinLimit(), 0);
    EXPECT_FALSE(w->isVisible());
}

// Clicking a tile twice makes one page and one tab; closing the tab and clicking again brings
// the same page and tab back.
TEST_F(MainWindowTest, EachTileOpensOnePageAsAClosableTab) {
    CMainWindow* w = openWindow();
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(w->pageStack()->indexOf(panel()), 1);
    struct Tile {
        int id;
        const char* pageClass;
    };
    const Tile tiles[] = {{1, "CAlarmConfigPanel"},
                          {2, "CTourTaskManagePanel"},
                          {4, "CDecCofingPanel"},
                          {5, "CLocalConfigPanel"}};
    int tabs = tabCount();
    ASSERT_EQ(tabs, 4);
    for (const Tile& tile : tiles) {
        SCOPED_TRACE(tile.pageClass);
        clickTile(tile.id);
        QWidget* page = panel()->page(tile.id);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->inherits(tile.pageClass));
        const int id = tabs;
        EXPECT_EQ(tabCount(), ++tabs);
        EXPECT_EQ(w->pageStack()->currentWidget(), page);
        EXPECT_EQ(w->tabBar()->currentId(), id);
        EXPECT_TRUE(w->tabBar()->tab(id)->isClosable());
        EXPECT_TRUE(page->isVisible());

        clickTile(tile.id);
        EXPECT_EQ(panel()->page(tile.id), page);
        EXPECT_EQ(tabCount(), tabs);
        EXPECT_EQ(w->pageStack()->currentWidget(), page);
        EXPECT_EQ(w->tabBar()->currentId(), id);

        QTest::mouseClick(w->tabBar()->tab(id)->closeButton(), Qt::LeftButton);
        EXPECT_FALSE(w->tabBar()->tab(id)->isVisible());
        EXPECT_FALSE(page->isVisible());
        EXPECT_EQ(w->pageStack()->currentWidget(), panel());
        QTest::mouseClick(panel()->toolPanel()->item(tile.id), Qt::LeftButton);
        EXPECT_EQ(panel()->page(tile.id), page);
        EXPECT_EQ(tabCount(), tabs);
        EXPECT_TRUE(w->tabBar()->tab(id)->isVisible());
        EXPECT_EQ(w->tabBar()->currentId(), id);
        EXPECT_EQ(w->pageStack()->currentWidget(), page);
        EXPECT_TRUE(page->isVisible());
    }
}

// The alarm settings page through the main window's tabs: a time edited, the live tab shown and
// the settings tab again, then Apply uploads the edited time; showing the page again clears no
// mark.
TEST_F(MainWindowTest, AnAlarmSettingEditedBeforeAnotherTabIsAppliedLater) {
    CMainWindow* w = openWindow();
    clickTile(1);
    auto* page = qobject_cast<CAlarmConfigPanel*>(panel()->page(1));
    ASSERT_NE(page, nullptr);
    const int alarmTab = w->tabBar()->currentId();
    ASSERT_TRUE(page->isVisible());
    ASSERT_TRUE(
        sendral::test::QtWaitUntil([&] { return !page->working(); }));  // the first show's read
    const QTime before = page->dayEndEdit()->time();
    page->dayEndEdit()->setFocus();
    QTest::keyClick(page->dayEndEdit(), Qt::Key_Up);  // one hour later
    const QTime edited = page->dayEndEdit()->time();
    ASSERT_EQ(edited, before.addSecs(3600));

    clickTab(CMainWindow::RealPlayTab);
    EXPECT_FALSE(page->isVisible());
    clickTab(alarmTab);
    ASSERT_TRUE(page->isVisible());
    EXPECT_EQ(page->dayEndEdit()->time(), edited);
    EXPECT_TRUE(page->globalChanged());

    const size_t saves = m_platform->Cms().Log().OfOperation(CYQOP_cuSaveData).size();
    QTest::mouseClick(page->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return !page->working(); }));
    const auto records = m_platform->Cms().Log().OfOperation(CYQOP_cuSaveData);
    ASSERT_EQ(records.size(), saves + 1);
    EXPECT_NE(records.back().body.find("global.xml"), std::string::npos);
    XMLAlarmGlobalParser stored;
    ASSERT_EQ(stored.Parse(m_platform->Cms().DataBlock("1-global.xml").c_str()), 0);
    ASSERT_NE(stored.GetPeriod(0), nullptr);
    EXPECT_EQ(stored.GetPeriod(0)->endHour, edited.hour());
    EXPECT_FALSE(page->globalChanged());
}

// The password button runs the dialog modally; a successful change closes it.
TEST_F(MainWindowTest, PasswordButtonChangesThePasswordOnThePlatform) {
    CMainWindow* w = openWindow();
    bool sawDialog = false;
    QTimer::singleShot(0, w, [&] {
        auto* dialog = qobject_cast<CModifyPWDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        sawDialog = true;
        QTest::keyClicks(dialog->form()->m_leOldPsw, "admin");
        QTest::keyClicks(dialog->form()->m_leNewPsw, "n3w");
        QTest::keyClicks(dialog->form()->m_leConfirmPsw, "n3w");
        QTest::mouseClick(dialog->form()->m_btnOk, Qt::LeftButton);
        if (dialog->isVisible()) {
            dialog->reject();
        }
    });
    m_boxes.clear();
    QTest::mouseClick(w->passwordButton(), Qt::LeftButton);
    EXPECT_TRUE(sawDialog);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].text, ui("Tip.Success to modify password!"));
    EXPECT_EQ(m_platform->Cms().Password("admin"), "n3w");
}

// Closing the main window as the window manager does (a close request to this window alone)
// ends the loop with zero like the title bar's close, and takes the program's other top-level
// windows with it: the playback page the operator opened (the wall's side bar gave way to it).
TEST_F(MainWindowTest, TheWindowManagersCloseEndsTheLoopAndLeavesNoWindowShown) {
    CMainWindow* w = openWindow();
    clickTab(CMainWindow::PlaybackTab);
    ASSERT_TRUE(w->playBackPanel()->isVisible());
    const auto shownWindows = [w] {
        QStringList shown;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top != w && top->isVisible()) {
                shown << QString::fromLatin1(top->metaObject()->className());
            }
        }
        return shown;
    };
    EXPECT_FALSE(shownWindows().contains(QStringLiteral("SideBar")))
        << "the side bar gives way to the playback page: "
        << shownWindows().join(' ').toStdString();
    QTimer::singleShot(0, w, [w] {
        QCloseEvent close;  // what the window manager's close request becomes
        QApplication::sendEvent(w->windowHandle(), &close);
    });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(shownWindows(), QStringList());
}

// The split button of the wall's window count is marked from the start and follows the count,
// whichever way it changes.
TEST_F(MainWindowTest, TheSplitButtonOfTheWindowCountIsMarked) {
    CMainWindow* w = openWindow();
    QButtonGroup* group = box()->toolBar()->countGroup();
    const int count = w->monitorPanel()->getWndCount();
    ASSERT_NE(group->checkedButton(), nullptr) << "a button marked at start";
    EXPECT_EQ(group->checkedId(), count);
    setWindowCount(9);
    EXPECT_EQ(group->checkedId(), 9);
    box()->wall()->SetShowWndNum(1, 0, false);
    EXPECT_EQ(group->checkedId(), 1) << "a count set by the wall itself";
}

// From the live view to the map and back: the tree and the small map get back the heights they
// had, and the map leaves the centre.
TEST_F(MainWindowTest, BackFromTheMapTheTreeGetsItsHeight) {
    CMainWindow* w = openWindow();
    QWidget* tree = w->monitorPanel()->deviceTree();
    QWidget* map = w->monitorPanel()->mapView();
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return tree->height() > 0; }));
    const QRect treeAtStart = tree->geometry();
    const QRect mapAtStart = map->geometry();
    clickTab(CMainWindow::EMapTab);
    ASSERT_EQ(w->monitorPanel()->layoutMode(), CMonitorPanel::MapMode);
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return map->height() > mapAtStart.height(); }));
    clickTab(CMainWindow::RealPlayTab);
    ASSERT_EQ(w->monitorPanel()->layoutMode(), CMonitorPanel::VideoMode);
    EXPECT_TRUE(sendral::test::QtWaitUntil([&] {
        return tree->geometry() == treeAtStart && map->geometry() == mapAtStart;
    })) << "tree "
        << tree->height() << " of " << treeAtStart.height() << ", map " << map->height() << " of "
        << mapAtStart.height();
}

// Tabs never widen the window. With the control panel's pages and more open, the window keeps
// the operator's width and its least width stays within it; the tabs narrow to their icons (a
// title cut so ends in "…" and shows whole as its tip) and the row scrolls by the bar's arrows,
// so that every tab can be brought in and clicked. A narrower width the operator chooses is kept
// as well, also when tabs close.
TEST_F(MainWindowTest, TabsNeverWidenTheWindowAndEveryTabCanBeReached) {
    CMainWindow* w = openWindow();
    const int width = w->width();
    const int topBarHeight = w->topBar()->height();
    for (int tile : {1, 2, 4, 5}) {
        clickTile(tile);
    }
    const QStringList longTitles = {QStringLiteral("Vehicle fences of the northern depot"),
                                    QStringLiteral("Alarm linkage of the night shift"),
                                    QStringLiteral("Decoder outputs of the control room")};
    QList<int> longTabs;
    for (const QString& title : longTitles) {
        auto* page = new QWidget;  // the window's once added
        longTabs << w->addPanel(title, page);
        ASSERT_GE(longTabs.last(), CMainWindow::kFirstAddedTab);
        w->setCurrentPanel(page);
    }
    CMainTabBar* bar = w->tabBar();
    const QList<int> order = bar->shownOrder();
    ASSERT_EQ(order.size(), 11);
    // Whether the tab shows whole in the bar.
    const auto whole = [bar](int id) {
        const CMainTab* tab = bar->tab(id);
        return bar->tabArea().contains(QRect(tab->mapTo(bar, QPoint(0, 0)), tab->size()));
    };

    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return bar->forwardButton()->isVisible(); }))
        << "the row is wider than the bar";
    w->layout()->activate();  // as the pending layout request would, now
    EXPECT_EQ(w->width(), width);
    EXPECT_LE(w->minimumSizeHint().width(), width);
    EXPECT_LE(w->minimumWidth(), width);
    EXPECT_EQ(w->topBar()->height(), topBarHeight);
    EXPECT_TRUE(whole(longTabs.last())) << "the page shown last";

    CMainTabButton* map = bar->tab(CMainWindow::EMapTab)->tabButton();
    EXPECT_EQ(map->shownText(), map->text()) << "a title that fits the icon's width";
    EXPECT_EQ(sendral::test::HoverTip(map, map->rect().center()), QString());
    for (int i = 0; i < longTabs.size(); ++i) {
        CMainTabButton* button = bar->tab(longTabs[i])->tabButton();
        const QString& title = longTitles[i];
        ASSERT_EQ(button->text(), title);
        EXPECT_TRUE(button->shownText().endsWith(QChar(0x2026)))
            << button->shownText().toStdString();
        EXPECT_EQ(sendral::test::HoverTip(button, button->rect().center()), title);
    }

    const int narrow = width - 250;
    w->resize(narrow, w->height());
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return w->width() == narrow; }));
    // Brings the tab in by the arrow on its side, a click at a time.
    const auto bringIn = [&](int id) {
        const bool before = bar->tab(id)->mapTo(bar, QPoint(0, 0)).x() < bar->tabArea().left();
        QToolButton* arrow = before ? bar->backButton() : bar->forwardButton();
        for (int clicks = 0; clicks < order.size() && !whole(id) && arrow->isEnabled(); ++clicks) {
            QTest::mouseClick(arrow, Qt::LeftButton);
        }
        return whole(id);
    };
    ASSERT_TRUE(bringIn(order.first()));
    EXPECT_FALSE(bar->backButton()->isEnabled()) << "at the row's start";
    for (int id : order) {
        ASSERT_TRUE(bringIn(id)) << id;
        if (id == CMainWindow::PlaybackTab) {
            continue;  // a window of its own
        }
        QTest::mouseClick(bar->tab(id)->tabButton(), Qt::LeftButton);
        EXPECT_EQ(w->currentTab(), id);
        EXPECT_TRUE(whole(id)) << id;
        w->layout()->activate();
        EXPECT_EQ(w->width(), narrow) << "the page of tab " << id << " fits the operator's width";
    }
    EXPECT_FALSE(bar->forwardButton()->isEnabled()) << "at the row's end";

    for (int id : order.mid(order.indexOf(CMainWindow::ControlPanelTab) + 1)) {  // the pages
        CMainTab* tab = bar->tab(id);
        ASSERT_TRUE(bringIn(id)) << id;
        QTest::mouseMove(tab->tabButton());  // the close button shows under the pointer
        ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return tab->closeButton()->isVisible(); }))
            << id;
        QTest::mouseClick(tab->closeButton(), Qt::LeftButton);
        ASSERT_TRUE(tab->isHidden()) << id;
        w->layout()->activate();
        EXPECT_EQ(w->width(), narrow) << id;
    }
    EXPECT_TRUE(sendral::test::QtWaitUntil([&] { return !bar->forwardButton()->isVisible(); }))
        << "the fixed tabs fit";
}

}  // namespace
