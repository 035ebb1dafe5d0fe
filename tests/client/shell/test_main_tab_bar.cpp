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

class MainTabBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        initFoundationResources();
        window_ = std::make_unique<QWidget>();
        window_->resize(900, 120);
        bar_ = new CMainTabBar(window_.get());
        bar_->resize(900, 90);
        for (const char* key :
             {"ViewCtrl.RealPlay", "ViewCtrl.Playback", "ViewCtrl.EMap", "ViewCtrl.ControlPanel"}) {
            bar_->addTab(CInitLanguage::instance()->getString(QLatin1String(key)));
        }
        window_->show();
        ASSERT_TRUE(sendral::test::WaitExposed(window_.get()));
    }
    QToolButton* button(int id) const { return bar_->tab(id)->tabButton(); }
    static QImage imageOf(const QIcon& icon) { return icon.pixmap(24, 24).toImage(); }

    std::unique_ptr<QWidget> window_;
    CMainTabBar* bar_ = nullptr;
};

TEST_F(MainTabBarTest, TabsGetConsecutiveIdsAndAnExistingIdOnlySelects) {
    EXPECT_EQ(bar_->addTab(QStringLiteral("x")), 4);
    EXPECT_EQ(bar_->addTab(QStringLiteral("x")), 5);
    EXPECT_FALSE(bar_->tab(4)->isClosable());
    EXPECT_FALSE(bar_->tab(5)->isClosable());
    EXPECT_EQ(bar_->currentId(), -1);  // a new tab is not selected
    EXPECT_EQ(bar_->addTab(QStringLiteral("other"), true, 2), 2);
    EXPECT_EQ(bar_->currentId(), 2);
    EXPECT_FALSE(bar_->tab(2)->isClosable());
    EXPECT_EQ(bar_->tab(2)->tabButton()->text(),
              CInitLanguage::instance()->getString(QStringLiteral("ViewCtrl.EMap")));
    EXPECT_EQ(bar_->height(), 90);
    EXPECT_EQ(bar_->objectName(), QStringLiteral("MainTabBar"));
}

TEST_F(MainTabBarTest, ClicksAnnounceTheirTabAlsoWhenSelected) {
    QSignalSpy changed(bar_, &CMainTabBar::tabChanged);
    QTest::mouseClick(button(1), Qt::LeftButton);
    QTest::mouseClick(button(1), Qt::LeftButton);
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed[0][0].toInt(), 1);
    EXPECT_EQ(changed[1][0].toInt(), 1);
    EXPECT_EQ(bar_->currentId(), 1);
    QTest::mouseClick(button(0), Qt::LeftButton);
    EXPECT_EQ(bar_->currentId(), 0);
    EXPECT_FALSE(button(1)->isChecked());
}

TEST_F(MainTabBarTest, ClosingHidesAndReopeningShowsTheTabLast) {
    const int config = bar_->addTab(QStringLiteral("config"), true);
    const int other = bar_->addTab(QStringLiteral("other"), true);
    bar_->setCurrentIndex(config);
    QSignalSpy changed(bar_, &CMainTabBar::tabChanged);

    CMainTab* tab = bar_->tab(config);
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return tab->isVisible(); }));
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(tab, &enter);
    ASSERT_TRUE(tab->closeButton()->isVisible());
    EXPECT_EQ(tab->closeButton()->pos(), QPoint(tab->width() - 18, 1));
    QTest::mouseClick(tab->closeButton(), Qt::LeftButton);

    EXPECT_TRUE(tab->isHidden());
    EXPECT_EQ(bar_->currentId(), 3);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toInt(), 3);
    EXPECT_EQ(bar_->shownOrder(), (QList<int>{0, 1, 2, 3, other}));

    bar_->setCurrentIndex(config);
    EXPECT_FALSE(tab->isHidden());
    EXPECT_EQ(bar_->currentId(), config);
    EXPECT_EQ(bar_->shownOrder(), (QList<int>{0, 1, 2, 3, other, config}));
    EXPECT_EQ(changed.size(), 1);  // no signal
}

TEST_F(MainTabBarTest, TheCloseButtonShowsOnlyOverAClosableTab) {
    const int config = bar_->addTab(QStringLiteral("config"), true);
    const struct {
        int id;
        bool shows;
    } rows[] = {{config, true}, {0, false}};
    for (const auto& row : rows) {
        CMainTab* tab = bar_->tab(row.id);
        ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return tab->isVisible(); }));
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
        const int id = bar_->addTab(title, true);
        QToolButton* b = button(id);
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        EXPECT_EQ(b->iconSize(), QSize(64, 64));
        if (!row.icon) {
            EXPECT_TRUE(b->icon().isNull()) << row.key;
            continue;
        }
        const QIcon expected{QString::fromLatin1(row.icon)};
        ASSERT_FALSE(expected.isNull()) << row.icon;
        EXPECT_EQ(imageOf(b->icon()), imageOf(expected)) << row.key;
    }
}

TEST_F(MainTabBarTest, TheFreeAreaDragsTheWindow) {
    const QPoint start = window_->pos();
    const QPoint free(bar_->width() - 20, 40);  // right of the last tab
    QTest::mousePress(bar_, Qt::LeftButton, Qt::NoModifier, free);
    QTest::mouseMove(bar_, free + QPoint(30, 10));
    // Released where the pointer now is over the moved window.
    QTest::mouseRelease(bar_, Qt::LeftButton, Qt::NoModifier, free);
    EXPECT_EQ(window_->pos(), start + QPoint(30, 10));
}

}  // namespace
