// The main tab bar by itself: ids, closing and reopening, clicks and the icons by title.
#include <gtest/gtest.h>

#include <QIcon>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "client/foundation/FoundationResources.h"
#include "client/foundation/InitLanguage.h"
#include "client/shell/MainTabBar.h"
#include "tests/support/QtWaitUntil.h"

namespace {

// Runs a tab bar in a shown plain window and checks its state after mouse clicks, sent events and
// direct calls. Every test starts from a new window whose bar already holds four tabs with ids 0
// to 3, so tabs a test adds itself count on from 4. Signals are caught by a spy made just before
// the step under test, and icons are compared by their pixels.
class MainTabBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        initFoundationResources();
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 120);
        m_bar = new CMainTabBar(m_window.get());
        m_bar->resize(900, 90);
        // The order of the keys fixes the ids the tests rely on: live view 0, playback 1, map 2,
        // control panel 3.
        for (const char* key :
             {"ViewCtrl.RealPlay", "ViewCtrl.Playback", "ViewCtrl.EMap", "ViewCtrl.ControlPanel"}) {
            m_bar->addTab(CInitLanguage::instance()->getString(QLatin1String(key)));
        }
        m_window->show();
        // A failed assertion here makes gtest skip the test body; the visibility checks need a
        // window that is really shown.
        ASSERT_TRUE(sendral::test::WaitExposed(m_window.get()));
    }
    // The id must belong to an existing tab, as the result is used without a null check.
    QToolButton* button(int id) const { return m_bar->tab(id)->tabButton(); }
    // QIcon has no equality operator, so icons are rendered at one fixed size and compared as
    // images.
    static QImage imageOf(const QIcon& icon) { return icon.pixmap(24, 24).toImage(); }

    std::unique_ptr<QWidget> m_window;
    // Owned by m_window as its child, so it is never deleted here.
    CMainTabBar* m_bar = nullptr;
};

TEST_F(MainTabBarTest, TabsGetConsecutiveIdsAndAnExistingIdOnlySelects) {
    EXPECT_EQ(m_bar->addTab(QStringLiteral("x")), 4);
    // The same title makes a second tab, because tabs are told apart by id and not by title.
    EXPECT_EQ(m_bar->addTab(QStringLiteral("x")), 5);
    EXPECT_FALSE(m_bar->tab(4)->isClosable());
    EXPECT_FALSE(m_bar->tab(5)->isClosable());
    EXPECT_EQ(m_bar->currentId(), -1);  // a new tab is not selected
    // Id 2 is taken, so the call selects that tab and ignores both the new title and the closable
    // flag.
    EXPECT_EQ(m_bar->addTab(QStringLiteral("other"), true, 2), 2);
    EXPECT_EQ(m_bar->currentId(), 2);
    EXPECT_FALSE(m_bar->tab(2)->isClosable());
    EXPECT_EQ(m_bar->tab(2)->tabButton()->text(),
              CInitLanguage::instance()->getString(QStringLiteral("ViewCtrl.EMap")));
    EXPECT_EQ(m_bar->height(), 90);
    EXPECT_EQ(m_bar->objectName(), QStringLiteral("MainTabBar"));
}

TEST_F(MainTabBarTest, ClicksAnnounceTheirTabAlsoWhenSelected) {
    QSignalSpy changed(m_bar, &CMainTabBar::tabChanged);
    QTest::mouseClick(button(1), Qt::LeftButton);
    // The tab is already selected, yet this click must emit as well, which gives two signals.
    QTest::mouseClick(button(1), Qt::LeftButton);
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed[0][0].toInt(), 1);
    EXPECT_EQ(changed[1][0].toInt(), 1);
    EXPECT_EQ(m_bar->currentId(), 1);
    QTest::mouseClick(button(0), Qt::LeftButton);
    EXPECT_EQ(m_bar->currentId(), 0);
    EXPECT_FALSE(button(1)->isChecked());
}

TEST_F(MainTabBarTest, ClosingHidesAndReopeningShowsTheTabLast) {
    const int config = m_bar->addTab(QStringLiteral("config"), true);
    const int other = m_bar->addTab(QStringLiteral("other"), true);
    m_bar->setCurrentIndex(config);
    QSignalSpy changed(m_bar, &CMainTabBar::tabChanged);

    CMainTab* tab = m_bar->tab(config);
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return tab->isVisible(); }));
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(tab, &enter);
    ASSERT_TRUE(tab->closeButton()->isVisible());
    EXPECT_EQ(tab->closeButton()->pos(), QPoint(tab->width() - 18, 1));
    QTest::mouseClick(tab->closeButton(), Qt::LeftButton);

    EXPECT_TRUE(tab->isHidden());
    // Closing the current tab selects the control panel's tab, and unlike setCurrentIndex() below
    // it emits tabChanged.
    EXPECT_EQ(m_bar->currentId(), 3);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toInt(), 3);
    EXPECT_EQ(m_bar->shownOrder(), (QList<int>{0, 1, 2, 3, other}));

    m_bar->setCurrentIndex(config);
    EXPECT_FALSE(tab->isHidden());
    EXPECT_EQ(m_bar->currentId(), config);
    // With config 4 and other 5, the order goes from 0, 1, 2, 3, 5 after closing to 0, 1, 2, 3, 5,
    // 4: the id stays, the place does not.
    EXPECT_EQ(m_bar->shownOrder(), (QList<int>{0, 1, 2, 3, other, config}));
    EXPECT_EQ(changed.size(), 1);  // no signal
}

TEST_F(MainTabBarTest, TheCloseButtonShowsOnlyOverAClosableTab) {
    const int config = m_bar->addTab(QStringLiteral("config"), true);
    const struct {
        int id;
        bool shows;
    } rows[] = {{config, true}, {0, false}};
    for (const auto& row : rows) {
        CMainTab* tab = m_bar->tab(row.id);
        ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return tab->isVisible(); }));
        // The event is sent directly, so the result doesn't hang on where the real pointer is.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(tab, &enter);
        EXPECT_EQ(tab->closeButton()->isVisible(), row.shows) << row.id;
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(tab, &leave);
        EXPECT_FALSE(tab->closeButton()->isVisible()) << row.id;
    }
}

TEST_F(MainTabBarTest, IconsFollowTheTitle) {
    const struct {
        const char* key;  // a UI text key, or a plain title
        const char* icon;
    } rows[] = {
        {"ViewCtrl.RealPlay", ":/release/skin/Rovana/icon/realplay.png"},
        {"ViewCtrl.Playback", ":/release/skin/Rovana/icon/playback.png"},
        {"ViewCtrl.EMap", ":/release/skin/Rovana/icon/emap.png"},
        {"ViewCtrl.ControlPanel", ":/release/skin/Rovana/icon/controlpanel.png"},
        {"Title.LocalConfig", ":/release/skin/Rovana/icon/localconfig.png"},
        {"Title.Decoder", ":/release/skin/Rovana/icon/decorder.png"},
        {"Title.Tour", ":/release/skin/Rovana/icon/tour.png"},
        {"Title.AlarmSet", ":/release/skin/Rovana/icon/alarm.png"},
        {"Some page", nullptr},
    };
    for (const auto& row : rows) {
        const QString title = CInitLanguage::instance()->getString(QLatin1String(row.key));
        // The nine rows get new tabs 4 to 12, even where a title repeats one of the first four.
        const int id = m_bar->addTab(title, true);
        QToolButton* b = button(id);
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        EXPECT_EQ(b->iconSize(), QSize(64, 64));
        if (!row.icon) {
            EXPECT_TRUE(b->icon().isNull()) << row.key;
            continue;
        }
        const QIcon expected{QString::fromLatin1(row.icon)};
        // Two empty images would compare equal, so a missing resource has to fail before the
        // comparison.
        ASSERT_FALSE(expected.isNull()) << row.icon;
        EXPECT_EQ(imageOf(b->icon()), imageOf(expected)) << row.key;
    }
}

TEST_F(MainTabBarTest, TheFreeAreaDragsTheWindow) {
    const QPoint start = m_window->pos();
    const QPoint free(m_bar->width() - 20, 40);  // right of the last tab
    QTest::mousePress(m_bar, Qt::LeftButton, Qt::NoModifier, free);
    // The pointer goes from (880, 40) to (910, 50); once the window has followed by (30, 10), it
    // is over (880, 40) of the bar again.
    QTest::mouseMove(m_bar, free + QPoint(30, 10));
    // Released where the pointer now is over the moved window.
    QTest::mouseRelease(m_bar, Qt::LeftButton, Qt::NoModifier, free);
    EXPECT_EQ(m_window->pos(), start + QPoint(30, 10));
}

}  // namespace
