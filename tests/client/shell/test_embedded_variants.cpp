// The pages of the desktop program and of the embedded build side by side: one table of what
// differs, run with the embedded-build flag clear and set, through the real SDK against the
// simulated platform. The flag is set for one test at a time and cleared again.
#include <QLabel>
#include <QSignalSpy>
#include <QTabBar>
#include <QToolButton>

#include "client/foundation/FoundationResources.h"
#include "client/map/MapView.h"
#include "client/playback/PlayBackBar.h"
#include "client/playback/PlaybackOption.h"
#include "client/playback/page/PlayBackPanel.h"
#include "client/shell/MainTabBar.h"
#include "client/shell/MainTitleBar.h"
#include "client/shell/MainWindow.h"
#include "client/shell/pages/LocalConfigPanel.h"
#include "client/wall/PTZExtendPanel.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/client/EmbeddedBuildScope.h"
#include "tests/client/live/LivePageFixture.h"
#include "tests/support/QtWaitUntil.h"
#include "ui_CLocalConfigPanel.h"

namespace {

using sendral::test::QtWaitUntil;

struct Variant {
    const char* name;
    bool embedded;
    QStringList tabKeys;    // the main window's fixed tabs
    bool convertButton;     // the title bar's multi-screen switch
    bool osdEntry;          // "Video.OSD" in a playing window's menu
    bool searchPathButton;  // in the playback search form
    bool mapButton;         // in the playback control bar
    int bandUnderTree;      // height of the empty label under the live tree, 0: none
    bool maps;              // map views in the live and playback pages
    bool treeTabShown;      // the live page's tab above the tree
};

const Variant kVariants[] = {
    {"Desktop",
     false,
     {"ViewCtrl.RealPlay", "ViewCtrl.Playback", "ViewCtrl.EMap", "ViewCtrl.ControlPanel"},
     true,
     true,
     true,
     true,
     0,
     true,
     false},
    {"Embedded",
     true,
     {"ViewCtrl.RealPlay", "ViewCtrl.Playback", "ViewCtrl.ControlPanel"},
     false,
     false,
     false,
     false,
     80,
     false,
     true},
};

class VariantTest : public LivePageTest, public ::testing::WithParamInterface<Variant> {
protected:
    void SetUp() override {
        m_scope = std::make_unique<EmbeddedBuildScope>(GetParam().embedded);
        initFoundationResources();
        LivePageTest::SetUp();
    }
    void TearDown() override {
        m_config.reset();
        m_window.reset();
        m_host.reset();
        LivePageTest::TearDown();
        m_scope.reset();
    }

    // The main window as each build shows it: on its own, or inside the embedding window.
    CMainWindow* openWindow() {
        m_client = loggedIn();
        if (GetParam().embedded) {
            m_host = std::make_unique<QWidget>();
            m_host->resize(1000, 750);
            m_window.reset(new CMainWindow(m_host.get()));
            m_host->show();
            EXPECT_TRUE(sendral::test::WaitExposed(m_host.get()));
        } else {
            m_window = std::make_unique<CMainWindow>();
            m_window->show();
            EXPECT_TRUE(sendral::test::WaitExposed(m_window.get()));
        }
        return m_window.get();
    }
    static QString text(const char* key) { return uiText(key); }

    std::unique_ptr<EmbeddedBuildScope> m_scope;
    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<CMainWindow> m_window;
    std::unique_ptr<CLocalConfigPanel> m_config;
};

TEST_P(VariantTest, MainWindowAndItsPages) {
    const Variant& v = GetParam();
    CMainWindow* w = openWindow();
    QStringList tabs;
    for (int id = 0; w->tabBar()->tab(id); ++id) {
        tabs << w->tabBar()->tab(id)->tabButton()->text();
    }
    QStringList expected;
    for (const QString& key : v.tabKeys) {
        expected << uiText(key.toLatin1().constData());
    }
    EXPECT_EQ(tabs, expected);
    EXPECT_EQ(w->titleBar()->convertButton()->isVisible(), v.convertButton);

    // The live page: the tree with its tab, and under it the empty band.
    CMonitorPanel* live = w->monitorPanel();
    CDeviceTree* tree = live->deviceTree();
    EXPECT_EQ(live->tabBar()->isVisible(), v.treeTabShown);
    auto* band = tree->findChild<QLabel*>(QStringLiteral("DeviceTreeBottomBand"));
    EXPECT_EQ(band ? band->height() : 0, v.bandUnderTree);
    if (band) {
        EXPECT_TRUE(band->isVisible());
        EXPECT_TRUE(band->text().isEmpty());
        EXPECT_GE(band->geometry().top(), tree->treeView()->geometry().bottom());
    }

    // The playback page: the search form and the control bar.
    QTest::mouseClick(w->tabBar()->tab(CMainWindow::PlaybackTab)->tabButton(), Qt::LeftButton);
    CPlayBackPanel* playback = w->playBackPanel();
    ASSERT_TRUE(playback->isVisible());
    auto* searchPath =
        playback->searchForm()->findChild<QToolButton*>(QStringLiteral("searchPathButton"));
    EXPECT_EQ(searchPath != nullptr && searchPath->isVisibleTo(playback->searchForm()),
              v.searchPathButton);
    QToolButton* map = playback->controlBar()->mapButton();
    EXPECT_EQ(map != nullptr && map->isVisible(), v.mapButton);
    QSignalSpy commands(playback->controlBar(), qOverload<int>(&CPlayBackBar::commanded));
    playback->controlBar()->onEmap();
    EXPECT_EQ(commands.count(), v.mapButton ? 1 : 0);

    // Maps: none anywhere in the embedded build, so nothing corrects a coordinate there.
    const int maps = w->findChildren<CMapView*>().size();
    EXPECT_EQ(maps > 0, v.maps) << maps;
    EXPECT_EQ(live->mapView() != nullptr, v.maps);
    EXPECT_EQ(playback->mapView() != nullptr, v.maps);
    EXPECT_EQ(playback->showMapButton() != nullptr, v.maps);
    playback->onShowMapView(true);
    playback->onPlaybackPath();
    EXPECT_EQ(playback->mapView() && playback->mapView()->isVisible(), v.maps);
}

// A playing window's menu, and the auto pan of the PTZ extension panel, which reaches the
// simulated recorder's server in both builds.
TEST_P(VariantTest, WindowMenuAndAutoPan) {
    const Variant& v = GetParam();
    openPage();
    wall()->SetActiveWnd(window(0), true);
    box()->onOpenVideo(QStringLiteral("car-1-1"), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return recordAt(0)->playing == 1; }));
    clickWindow(0);
    // Where offered, the entry starts ticked: the name shows over the new video.
    EXPECT_EQ(describe(box()->windowMenu().get()).contains(text("Video.OSD") + " ticked"),
              v.osdEntry);

    // On the wire the recorder's server gets 21 to start its pan and 22 to stop it.
    CSimRequestLog& log = m_platform->Dms().Log();
    const auto panOrder = [](int direct) {
        return [direct](const SimRecord& r) {
            const auto* ptz = r.As<CYQCUPtzRequest>();
            return ptz && ptz->direct == direct && QByteArray(ptz->id) == "car-1";
        };
    };
    CPTZExtendPanel* panel = CDisplayBox::extendPanel();
    ASSERT_NE(panel, nullptr);
    auto* start = panel->findChild<QAbstractButton*>(QStringLiteral("m_btnLine"));
    auto* stop = panel->findChild<QAbstractButton*>(QStringLiteral("m_btnLineStop"));
    ASSERT_TRUE(start && stop);
    start->click();
    EXPECT_TRUE(log.WaitFor(panOrder(21), 1, sendral::test::WaitLimitMs()));
    stop->click();
    EXPECT_TRUE(log.WaitFor(panOrder(22), 1, sendral::test::WaitLimitMs()));
}

// A new language is saved and said to apply at the next start, with OK only: no restart is
// offered in either build.
TEST_P(VariantTest, ALanguageChangeOffersNoRestart) {
    m_client = loggedIn();
    m_config = std::make_unique<CLocalConfigPanel>(nullptr);
    m_config->show();
    ASSERT_TRUE(sendral::test::WaitExposed(m_config.get()));
    const int other = m_config->m_cmblanguage->currentIndex() == 0 ? 1 : 0;
    m_config->m_cmblanguage->setCurrentIndex(other);
    m_boxes.clear();
    QTest::mouseClick(m_config->m_btnApply, Qt::LeftButton);
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return !m_config->saving(); }));
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].title, text("System.Prompt"));
    EXPECT_EQ(m_boxes[0].text,
              QStringLiteral("%1\n%2").arg(
                  text("Tip.Save success!"),
                  text("Tip.Language&some changed will be in effect after the restart!")));
    EXPECT_EQ(m_boxes[0].buttons, ModalBoxButtons(ModalBoxButton::Ok));
    EXPECT_TRUE(m_config->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Builds, VariantTest, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<Variant>& info) {
                             return info.param.name;
                         });

}  // namespace
