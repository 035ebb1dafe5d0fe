// The control panel's row of tiles, and a panel that has no main window to open pages in (the
// pages opened through the main window are tested with it).
#include <gtest/gtest.h>

#include <QLabel>
#include <QStackedLayout>
#include <QTest>

#include "client/alarm/config/AlarmConfigPanel.h"
#include "client/controller/Client.h"
#include "client/foundation/ObjectRegistry.h"
#include "client/shell/pages/ContralPanel.h"
#include "client/shell/pages/LocalConfigPanel.h"
#include "client/shell/pages/ToolPanel.h"
#include "client/tour/DecCofingPanel.h"
#include "client/tour/TourTaskManagePanel.h"
#include "tests/client/controller/ControllerFixture.h"
#include "tests/support/QtWaitUntil.h"

namespace {

// Checks the control panel's tiles by their ids: titles, tips, order and layout, and what a click
// does when there is no main window. Tests that need the ordinary panel share one built on first
// use, while the others build their own row or panel. Tear-down destroys the shared panel before
// it releases the client and the base fixture, since the member itself would outlive both.
class ControlPanelTest : public ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        clearObjects();
    }
    void TearDown() override {
        m_panel.reset();
        clearObjects();
        CClient::release();
        ControllerFixture::TearDown();
    }

    // Built on the first call, so a test that never asks for it shows no window. The wait uses
    // EXPECT because ASSERT returns without a value, which a function returning a reference cannot
    // do; a timeout is recorded and the test goes on.
    CContralPanel& panel() {
        if (!m_panel) {
            m_panel = std::make_unique<CContralPanel>(nullptr, nullptr);
            m_panel->resize(990, 600);
            m_panel->show();
            EXPECT_TRUE(sendral::test::WaitExposed(m_panel.get()));
        }
        return *m_panel;
    }

    std::unique_ptr<CContralPanel> m_panel;
};

TEST_F(ControlPanelTest, TilesInRowOrderWithTheirTitlesAndTips) {
    CContralPanel& p = panel();
    EXPECT_EQ(p.objectName(), "ContralPanel");
    struct Row {
        int id;
        const char* title;
        const char* tip;
    };
    const Row rows[] = {{1, "Title.AlarmSet", "Tip.AlarmSetTip"},
                        {2, "Title.Tour", "Tip.TourTip"},
                        {4, "Title.Decoder", "Tip.DecSetTip"},
                        {5, "Title.LocalConfig", "Tip.LocalConfigTip"}};
    // Starts below zero so that a first tile at x 0 still passes; after that each tile must lie
    // strictly right of the one before.
    int previousX = -1;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        CToolPanelItem* tile = p.toolPanel()->item(row.id);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->titleLabel()->text(), uiText(row.title));
        EXPECT_EQ(tile->titleLabel()->objectName(), "titleLB");
        EXPECT_EQ(tile->commentLabel()->text(), uiText(row.tip));
        // A missing text comes back as its key, so the comparison above would pass with an
        // untranslated tip; this rules that out.
        EXPECT_NE(uiText(row.tip), QLatin1String(row.tip));
        EXPECT_EQ(tile->property("subtitle").toString(), uiText(row.title));
        EXPECT_TRUE(tile->property("titledAction").toBool());
        EXPECT_EQ(tile->size(), QSize(200, 250));
        EXPECT_FALSE(tile->icon().isNull());
        EXPECT_GT(tile->mapTo(&p, QPoint()).x(), previousX);
        previousX = tile->mapTo(&p, QPoint()).x();
    }
    // Ids 3 and 6 have tip keys, yet the panel gives them no tile.
    EXPECT_EQ(p.toolPanel()->item(3), nullptr);
    EXPECT_EQ(p.toolPanel()->item(6), nullptr);
}

// Each tile's comment, and a longer one, wraps inside the tile under its icon, whole.
TEST_F(ControlPanelTest, CommentsWrapInsideTheirTilesUnderTheIcon) {
    CContralPanel& p = panel();
    CToolPanelItem* longer = p.toolPanel()->item(5);
    ASSERT_NE(longer, nullptr);
    longer->setComment(QStringLiteral("Language, start-up, live view, folders and pictures"));
    for (int id : {1, 2, 4, 5}) {
        SCOPED_TRACE(id);
        CToolPanelItem* tile = p.toolPanel()->item(id);
        ASSERT_NE(tile, nullptr);
        QLabel* label = tile->commentLabel();
        // The text's whole wrapped box lies in the label once the tile is laid out.
        const auto fits = [&] {
            // Read anew on each poll, as layout may still move the label. The bounding rectangle
            // grows past the box when the wrapped text needs more room, so cut-off text fails the
            // check.
            const QRect box = label->contentsRect();
            return label->isVisible() &&
                   box.contains(label->fontMetrics().boundingRect(
                       box, Qt::TextWordWrap | Qt::AlignHCenter, label->text()));
        };
        EXPECT_TRUE(sendral::test::QtWaitUntil(fits));
        EXPECT_TRUE(tile->rect().contains(label->geometry()));
        // Bottom edge of an icon centred in the tile's height: a 250 high tile with a 100 high
        // icon gives (250 + 100) / 2 = 175.
        const int iconBottom = (tile->height() + tile->iconSize().height()) / 2;
        EXPECT_GE(label->geometry().top(), iconBottom);
    }
}

TEST_F(ControlPanelTest, TipOfAnIdIsTheKeyItselfWithoutALanguageFile) {
    EXPECT_EQ(CToolPanel::tipKey(3), "Tip.EMapTip");
    EXPECT_EQ(CToolPanel::tipKey(6), "Tip.AnalogWallTip");
    EXPECT_EQ(CToolPanel::tipKey(7), QString());
    // The singleton is dropped and set up again on a folder without resources, so tip lookups fall
    // back to the key.
    CInitLanguage::release();
    CInitLanguage::instance()->init(m_appDir, m_temp.path() + QStringLiteral("/no-resources"));
    CToolPanel row(nullptr);
    row.addItem(QIcon(), QStringLiteral("x"), 4);
    // Id 9 has no tip key: the tile is still made and keeps its id, but its comment is empty and
    // its user data unset.
    row.addItem(QIcon(), QStringLiteral("y"), 9);
    EXPECT_EQ(row.item(4)->commentLabel()->text(), "Tip.DecSetTip");
    EXPECT_EQ(row.item(9)->commentLabel()->text(), QString());
    EXPECT_FALSE(row.item(9)->data(Qt::UserRole).isValid());
    EXPECT_EQ(row.item(9)->data(CToolPanel::kIdRole).toInt(), 9);
}

TEST_F(ControlPanelTest, WithoutAMainWindowATileCreatesNothing) {
    CContralPanel alone(nullptr, nullptr);
    alone.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&alone));
    for (int id : {1, 2, 4, 5}) {
        QTest::mouseClick(alone.toolPanel()->item(id), Qt::LeftButton);
        EXPECT_EQ(alone.page(id), nullptr);
    }
    // Emptied again while the panel lives, so the next click meets a registry cleared after
    // construction.
    clearObjects();
    QTest::mouseClick(alone.toolPanel()->item(5), Qt::LeftButton);
    EXPECT_EQ(alone.page(5), nullptr);
    // Shows that the list holds real windows, so the loop below cannot pass merely by being empty.
    // A page created without a parent would appear there as a top-level widget.
    EXPECT_TRUE(QApplication::topLevelWidgets().contains(&alone));
    for (QWidget* top : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(top->inherits("CLocalConfigPanel"));
    }
}

}  // namespace
