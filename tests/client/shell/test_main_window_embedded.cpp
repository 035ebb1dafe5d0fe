// The main window of the embedded build inside a host widget, logged in to the simulated
// platform through the real SDK: a plain child frame with three tabs and a locked title bar, its
// tab ids without the map tab, the playback page over it on the screen, and the live layout
// saved as it goes and restored each time it shows.
#include <QApplication>
#include <QFile>
#include <QStackedLayout>
#include <QToolButton>

#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/FoundationResources.h"
#include "client/live/DisplayBox.h"
#include "client/live/PreviewLayout.h"
#include "client/playback/page/PlayBackPanel.h"
#include "client/shell/MainTabBar.h"
#include "client/shell/MainTitleBar.h"
#include "client/shell/MainWindow.h"
#include "client/shell/pages/ContralPanel.h"
#include "client/shell/pages/ToolPanel.h"
#include "client/wall/MonitorToolBar.h"
#include "client/wall/VideoWnd.h"
#include "tests/client/EmbeddedBuildScope.h"
#include "tests/client/live/LivePageFixture.h"
#include "tests/support/QtWaitUntil.h"

namespace {

class EmbeddedMainWindowTest : public LiveFixture {
protected:
    void SetUp() override {
        initFoundationResources();
        LiveFixture::SetUp();
        m_client = loggedIn();
        QFile::remove(CPreviewLayout::defaultPath());
    }
    void TearDown() override {
        closeWindow();
        m_host.reset();
        LiveFixture::TearDown();
    }

    // The host stands for the embedding window: the main window is its child, placed by it.
    CMainWindow* openWindow(QPoint at = QPoint(0, 0)) {
        if (!m_host) {
            m_host = std::make_unique<QWidget>();
            m_host->resize(1200, 900);
            m_host->move(50, 40);
        }
        m_window = new CMainWindow(m_host.get());
        m_window->move(at);
        m_host->show();
        m_window->show();
        EXPECT_TRUE(sendral::test::WaitExposed(m_host.get()));
        return m_window;
    }
    void closeWindow() {
        delete m_window;
        m_window = nullptr;
    }
    void clickTab(int id) {
        QTest::mouseClick(m_window->tabBar()->tab(id)->tabButton(), Qt::LeftButton);
    }
    int tabCount() const {
        int n = 0;
        while (m_window->tabBar()->tab(n)) {
            ++n;
        }
        return n;
    }
    CContralPanel* panel() const { return qobject_cast<CContralPanel*>(m_window->controlPanel()); }
    CDisplayBox* box() const { return m_window->monitorPanel()->displayBox(); }

    EmbeddedBuildScope m_embedded;
    CClient* m_client = nullptr;
    std::unique_ptr<QWidget> m_host;
    CMainWindow* m_window = nullptr;
};

TEST_F(EmbeddedMainWindowTest, APlainChildFrameWithThreeTabsAndALockedTitleBar) {
    CMainWindow* w = openWindow();
    EXPECT_FALSE(w->isWindow());
    EXPECT_EQ(w->parentWidget(), m_host.get());
    EXPECT_EQ(w->geometry(), QRect(0, 0, 990, 700));  // resized, not moved to a screen centre
    ASSERT_EQ(tabCount(), 3);
    const char* keys[] = {"ViewCtrl.RealPlay", "ViewCtrl.Playback", "ViewCtrl.ControlPanel"};
    for (int id = 0; id < 3; ++id) {
        EXPECT_EQ(w->tabBar()->tab(id)->tabButton()->text(), uiText(keys[id])) << id;
    }
    EXPECT_TRUE(w->titleBar()->isLocked());
    EXPECT_FALSE(w->titleBar()->minimumButton()->isVisible());
    EXPECT_FALSE(w->titleBar()->convertButton()->isVisible());
    EXPECT_TRUE(w->titleBar()->closeButton()->isVisible());
    // Dragging the title bar moves neither the window nor the host.
    const QPoint hostAt = m_host->pos();
    QTest::mousePress(w->titleBar(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
    QTest::mouseMove(w->titleBar(), QPoint(140, 60));
    QTest::mouseRelease(w->titleBar(), Qt::LeftButton, Qt::NoModifier, QPoint(140, 60));
    EXPECT_EQ(w->pos(), QPoint(0, 0));
    EXPECT_EQ(m_host->pos(), hostAt);
    // The embedding window may make it as small as 700 x 500.
    w->setGeometry(0, 0, 700, 500);
    EXPECT_EQ(w->geometry(), QRect(0, 0, 700, 500));
    // The map request of the live page has no tab to go to.
    w->onMapMode();
    EXPECT_EQ(w->currentTab(), CMainWindow::RealPlayTab);
    EXPECT_EQ(w->monitorPanel()->layoutMode(), CMonitorPanel::VideoMode);
}

TEST_F(EmbeddedMainWindowTest, TabIdsWithoutTheMapTab) {
    CMainWindow* w = openWindow();
    clickTab(2);
    EXPECT_EQ(w->currentTab(), 2);
    EXPECT_EQ(w->pageStack()->currentWidget(), w->controlPanel());
    EXPECT_TRUE(w->controlPanel()->isVisible());

    // A tile's page gets tab 3 at stack index 2; closing its tab shows the control panel's tab.
    QTest::mouseClick(panel()->toolPanel()->item(5), Qt::LeftButton);
    QWidget* page = panel()->page(5);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(tabCount(), 4);
    EXPECT_EQ(w->pageStack()->indexOf(page), 2);
    EXPECT_EQ(w->tabBar()->currentId(), 3);
    EXPECT_EQ(w->currentTab(), 3);
    EXPECT_EQ(w->pageStack()->currentWidget(), page);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(w->tabBar()->tab(3), &enter);
    QTest::mouseClick(w->tabBar()->tab(3)->closeButton(), Qt::LeftButton);
    EXPECT_EQ(w->tabBar()->currentId(), 2);
    EXPECT_EQ(w->currentTab(), 2);
    EXPECT_EQ(w->pageStack()->currentWidget(), w->controlPanel());

    // An added page: tab index + 1.
    auto* added = new QFrame;
    EXPECT_EQ(w->addPanel(QStringLiteral("added"), added), 4);
    w->setCurrentPanel(added);
    EXPECT_EQ(w->pageStack()->indexOf(added), 3);
    EXPECT_EQ(w->tabBar()->currentId(), 4);
    EXPECT_EQ(w->currentTab(), 4);
    clickTab(0);
    EXPECT_EQ(w->pageStack()->currentWidget(), w->monitorPanel());
    EXPECT_EQ(w->monitorPanel()->layoutMode(), CMonitorPanel::VideoMode);
}

// The playback page is a window of its own: it covers the main window where that sits on the
// screen, inside the host.
TEST_F(EmbeddedMainWindowTest, ThePlaybackPageCoversTheWindowOnTheScreen) {
    CMainWindow* w = openWindow(QPoint(30, 20));
    clickTab(CMainWindow::PlaybackTab);
    CPlayBackPanel* playback = w->playBackPanel();
    ASSERT_TRUE(playback->isVisible());
    EXPECT_TRUE(playback->isWindow());
    EXPECT_EQ(playback->geometry(), QRect(m_host->mapToGlobal(QPoint(30, 20)), QSize(990, 700)));
    EXPECT_EQ(w->tabBar()->currentId(), CMainWindow::RealPlayTab);
    EXPECT_EQ(w->currentTab(), CMainWindow::RealPlayTab);
}

// There is no program end to save the live layout at: the window saves it when it goes and
// reads it each time it shows.
TEST_F(EmbeddedMainWindowTest, TheLiveLayoutIsSavedOnTheWayOutAndReadAtEveryShow) {
    openWindow();
    const QString file = m_window->previewPath();
    QTest::mouseClick(box()->toolBar()->countGroup()->button(9), Qt::LeftButton);
    ASSERT_EQ(m_window->monitorPanel()->getWndCount(), 9);
    ASSERT_FALSE(QFile::exists(file));
    closeWindow();
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(CPreviewLayout::defaultPath()));

    CMainWindow* w = openWindow();
    EXPECT_EQ(w->previewPath(), file);
    EXPECT_EQ(w->monitorPanel()->getWndCount(), 9);
    QTest::mouseClick(box()->toolBar()->countGroup()->button(4), Qt::LeftButton);
    ASSERT_EQ(w->monitorPanel()->getWndCount(), 4);
    w->hide();
    w->show();
    EXPECT_EQ(w->monitorPanel()->getWndCount(), 9);
    QFile::remove(file);
}

// Two embedding windows in one process: each keeps its own layout file with its own wall's
// windows, and a hide and show brings back its own layout, not the one saved last.
TEST_F(EmbeddedMainWindowTest, TwoEmbeddingWindowsKeepTheirOwnLayouts) {
    CMainWindow* first = openWindow();
    QTest::mouseClick(box()->toolBar()->countGroup()->button(9), Qt::LeftButton);
    ASSERT_EQ(first->monitorPanel()->getWndCount(), 9);
    HWND playing = static_cast<HWND>(box()->wall()->GetWndHandle(0));
    m_client->onOpenVideo(playing, QStringLiteral("car-1-1"), 1, 1, QString());
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] {
        const CPlayWndInfo* r = CPlayWndManager::instance()->liveWindows().value(playing);
        return r && r->playHandle;
    }));

    QWidget otherHost;
    otherHost.resize(1200, 900);
    auto* second = new CMainWindow(&otherHost);
    otherHost.show();
    second->show();
    ASSERT_TRUE(sendral::test::WaitExposed(&otherHost));
    CDisplayBox* secondBox = second->monitorPanel()->displayBox();
    QTest::mouseClick(secondBox->toolBar()->countGroup()->button(4), Qt::LeftButton);
    ASSERT_EQ(second->monitorPanel()->getWndCount(), 4);

    first->SavePreview();
    second->SavePreview();
    const QString firstFile = first->previewPath();
    const QString secondFile = second->previewPath();
    EXPECT_NE(firstFile, secondFile);
    QFile saved(secondFile);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_FALSE(saved.readAll().contains("car-1-1"));

    for (CMainWindow* w : {first, second}) {
        w->hide();
        w->show();
    }
    EXPECT_EQ(first->monitorPanel()->getWndCount(), 9);
    EXPECT_EQ(second->monitorPanel()->getWndCount(), 4);
    delete second;
    QFile::remove(firstFile);
    QFile::remove(secondFile);
}

}  // namespace
