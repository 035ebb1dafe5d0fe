// The control panel's map tile in the embedded build, with the main window inside a host widget
// and the real SDK against the simulated platform: the first choice creates the picture-map
// dialog centred over the main window and the document arrives; later choices show the same
// dialog again; its settings are in Config.ini once it is destroyed.
#include <QSpinBox>
#include <QTest>

#include "client/foundation/FoundationResources.h"
#include "client/foundation/IniSettings.h"
#include "client/shell/MainTabBar.h"
#include "client/shell/MainWindow.h"
#include "client/shell/pages/ContralPanel.h"
#include "client/shell/pages/ToolPanel.h"
#include "tests/embed/picturemaps/dialog/EMapDlgFixture.h"

namespace {

using sendral::test::QtWaitUntil;

class EMapTileTest : public emapdlgtest::EMapDlgTest {
protected:
    void SetUp() override {
        initFoundationResources();
        EMapDlgTest::SetUp();
        // What the embeddable library gives the control panel at start.
        CContralPanel::setMapDialogFactory([](QWidget* parent) { return new CEMapDlg(parent); });
    }
    void TearDown() override {
        delete m_window;
        m_window = nullptr;
        m_host.reset();
        CContralPanel::setMapDialogFactory(nullptr);
        EMapDlgTest::TearDown();
    }
    void openWindow() {
        m_platform->Cms().SetEmap(document());
        m_client = loggedIn();
        m_host = std::make_unique<QWidget>();
        m_host->resize(1200, 900);
        m_host->move(50, 40);
        m_window = new CMainWindow(m_host.get());
        m_window->move(100, 60);
        m_host->show();
        m_window->show();
        ASSERT_TRUE(sendral::test::WaitExposed(m_host.get()));
    }
    CContralPanel* panel() const { return qobject_cast<CContralPanel*>(m_window->controlPanel()); }
    void clickMapTile() {
        QTest::mouseClick(m_window->tabBar()->tab(controlPanelTabId())->tabButton(),
                          Qt::LeftButton);
        ASSERT_TRUE(panel()->isVisible());
        CToolPanelItem* tile = panel()->toolPanel()->item(CContralPanel::kMapTile);
        ASSERT_NE(tile, nullptr);
        QTest::mouseClick(tile, Qt::LeftButton);
    }

    std::unique_ptr<QWidget> m_host;
    CMainWindow* m_window = nullptr;
};

TEST_F(EMapTileTest, TheMapTileOpensTheDialogCentredOverTheMainWindow) {
    openWindow();
    CToolPanelItem* tile = panel()->toolPanel()->item(CContralPanel::kMapTile);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->titleLabel()->text(), uiText("Title.Map"));
    EXPECT_EQ(tile->commentLabel()->text(), uiText("Tip.EMapTip"));
    EXPECT_FALSE(tile->icon().isNull());

    clickMapTile();
    // The tile lies after the tour tile.
    EXPECT_GT(tile->mapTo(panel(), QPoint()).x(),
              panel()->toolPanel()->item(CContralPanel::kTourTile)->mapTo(panel(), QPoint()).x());
    EXPECT_LT(
        tile->mapTo(panel(), QPoint()).x(),
        panel()->toolPanel()->item(CContralPanel::kDecoderTile)->mapTo(panel(), QPoint()).x());
    auto* dlg = qobject_cast<CEMapDlg*>(panel()->page(CContralPanel::kMapTile));
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->parentWidget(), panel());
    EXPECT_TRUE(dlg->isWindow());
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->size(), QSize(900, 660));
    const QRect frame(m_host->mapToGlobal(m_window->pos()), m_window->size());
    EXPECT_EQ(dlg->pos(), QPoint(frame.left() + (frame.width() - 900) / 2,
                                 frame.top() + (frame.height() - 660) / 2));
    // No tab was added for it.
    EXPECT_EQ(m_window->tabBar()->currentId(), controlPanelTabId());
    ASSERT_TRUE(QtWaitUntil([&] { return dlg->treeModel()->rowCount() == 2; }));

    // Closed from its title bar it is only hidden; the next choice shows the same dialog where
    // the operator left it.
    dlg->move(dlg->pos() + QPoint(30, 20));
    const QPoint moved = dlg->pos();
    dlg->titleBar()->closeButton()->click();
    EXPECT_FALSE(dlg->isVisible());
    clickMapTile();
    EXPECT_EQ(panel()->page(CContralPanel::kMapTile), dlg);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->pos(), moved);

    // The settings go to Config.ini when the control panel, and the dialog with it, goes.
    dlg->wndCountBox()->setValue(4);
    delete m_window;
    m_window = nullptr;
    CIniSettings ini(m_appDir + QStringLiteral("/Config.ini"));
    EXPECT_EQ(ini.value(QStringLiteral("MapSet/WndCount")).toInt(), 4);
    EXPECT_TRUE(ini.contains(QStringLiteral("MapSet/ShowWnd")));
}

}  // namespace
