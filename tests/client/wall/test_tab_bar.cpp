// The page tab bar and the command buttons, clicked as a person clicks them.
#include <gtest/gtest.h>

#include "tests/client/wall/WallTestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include "client/wall/CommandButton.h"
#include "client/wall/ParalleTabBar.h"

namespace {

struct BarRig {
    explicit BarRig(int width) {
        bar.resize(width, CWndTabBar::kHeight);
        bar.show();
        EXPECT_TRUE(walltest::WaitExposed(&bar));
        for (const char* title : {"Main", "1", "2"}) {
            bar.addTab(title);
        }
    }
    CWndTabBar bar;
};

int expectedWidth(const CParalleButton* tab) {
    const QFontMetrics m(tab->font());
    return m.horizontalAdvance(tab->text()) + (CWndTabBar::kHeight - m.height()) + 25;
}

}  // namespace

TEST(TabBar, TabsAreSlantedAndOverlap) {
    BarRig rig(600);
    ASSERT_EQ(rig.bar.count(), 3);
    EXPECT_EQ(rig.bar.height(), 22);
    int x = 0;
    for (int i = 0; i < 3; ++i) {
        const CParalleButton* tab = rig.bar.tab(i);
        EXPECT_EQ(tab->width(), expectedWidth(tab)) << i;
        EXPECT_EQ(tab->height(), 22);
        EXPECT_EQ(tab->x(), x) << "each starts 12 px before the previous one ends";
        x += tab->width() - CParalleButton::kSlant;
        EXPECT_FALSE(tab->mask().contains(QPoint(1, 1))) << "the slant is cut off";
        EXPECT_TRUE(tab->mask().contains(QPoint(tab->width() / 2, 11)));
    }
    EXPECT_TRUE(rig.bar.previousButton()->isHidden());
}

TEST(TabBar, CurrentIndexAndClicks) {
    BarRig rig(600);
    EXPECT_TRUE(rig.bar.setCurrentIndex(0));
    EXPECT_TRUE(rig.bar.closeButton()->isHidden());
    EXPECT_TRUE(rig.bar.setCurrentIndex(1));
    EXPECT_FALSE(rig.bar.closeButton()->isHidden());
    EXPECT_FALSE(rig.bar.setCurrentIndex(5));
    EXPECT_TRUE(rig.bar.tab(1)->isChecked());

    QSignalSpy clicked(&rig.bar, &CParalleTabBar::clicked);
    QSignalSpy right(&rig.bar, &CParalleTabBar::RClicked);
    QSignalSpy closed(&rig.bar, &CParalleTabBar::closedClicked);
    const QPoint middle(rig.bar.tab(2)->width() / 2, 11);
    QTest::mouseClick(rig.bar.tab(2), Qt::RightButton, {}, middle);
    EXPECT_EQ(clicked.count(), 0);
    ASSERT_EQ(right.count(), 1);
    EXPECT_EQ(right.at(0).at(0).toInt(), 2);
    QTest::mouseClick(rig.bar.tab(2), Qt::LeftButton, {}, middle);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 2);
    QTest::mouseClick(rig.bar.closeButton(), Qt::LeftButton);
    EXPECT_EQ(closed.count(), 1);
}

TEST(TabBar, ArrowsScrollWhenTheTabsDoNotFit) {
    BarRig rig(600);
    for (int i = 3; i < 12; ++i) {
        rig.bar.addTab(QString::number(i));
    }
    rig.bar.resize(rig.bar.totalWidth() + CParalleTabBar::kButtonRoom - 20, 22);
    EXPECT_FALSE(rig.bar.nextButton()->isHidden());
    EXPECT_FALSE(rig.bar.previousButton()->isHidden());
    rig.bar.onPreOne();
    EXPECT_EQ(rig.bar.firstShown(), 0) << "nothing before the first tab";
    QTest::mouseClick(rig.bar.nextButton(), Qt::LeftButton);
    EXPECT_EQ(rig.bar.firstShown(), 1);
    EXPECT_TRUE(rig.bar.tab(0)->isHidden());
    EXPECT_EQ(rig.bar.tab(1)->x(), 0);
    // Removing the last tabs until the rest fit scrolls back to the first tab and hides both
    // arrows.
    rig.bar.removeTab(rig.bar.count() - 1);
    EXPECT_EQ(rig.bar.firstShown(), 0);
    EXPECT_FALSE(rig.bar.tab(0)->isHidden());
    EXPECT_TRUE(rig.bar.nextButton()->isHidden());
    EXPECT_TRUE(rig.bar.previousButton()->isHidden());
    rig.bar.removeTab(40);
    EXPECT_EQ(rig.bar.count(), 11);
}

// The scroll-back of removeTab ends at the first tab even when the width sums have drifted
// (tabs narrower than when they were counted: the room never runs out).
TEST(TabBar, RemoveTabEndsWhenTheSumsDrift) {
    BarRig rig(120);
    for (int i = 3; i < 8; ++i) {
        rig.bar.addTab(QString::number(i));
    }
    rig.bar.onNxtOne();
    rig.bar.onNxtOne();
    ASSERT_GT(rig.bar.firstShown(), 0);
    for (int i = 0; i < rig.bar.count(); ++i) {
        rig.bar.tab(i)->resize(13, 22);  // widths no longer match the counted sums
    }
    // Room for the visible tabs by the counted sums, but not for all of them.
    rig.bar.resize(rig.bar.nextX() + CParalleTabBar::kButtonRoom + 10, 22);
    ASSERT_GE(rig.bar.availableWidth(), rig.bar.nextX());
    ASSERT_LT(rig.bar.availableWidth(), rig.bar.totalWidth());
    rig.bar.removeTab(rig.bar.count() - 1);
    EXPECT_EQ(rig.bar.firstShown(), 0);
}

// A bar so narrow that the arrows scroll every tab out of sight: closing the last page then
// removes a hidden tab, which took no room among the visible ones; the scroll-back brings the
// tabs before it into view again.
TEST(TabBar, RemovingAScrolledOutTab) {
    BarRig rig(CParalleTabBar::kButtonRoom + 5);
    ASSERT_FALSE(rig.bar.nextButton()->isHidden());
    while (rig.bar.firstShown() < rig.bar.count()) {
        const int before = rig.bar.firstShown();
        QTest::mouseClick(rig.bar.nextButton(), Qt::LeftButton);
        ASSERT_EQ(rig.bar.firstShown(), before + 1) << "every tab scrolls out on this bar";
    }
    ASSERT_EQ(rig.bar.nextX(), 0);
    rig.bar.removeTab(rig.bar.count() - 1);
    ASSERT_EQ(rig.bar.count(), 2);
    ASSERT_LT(rig.bar.firstShown(), rig.bar.count()) << "a tab is in view again";
    int visibleRoom = 0;
    for (int i = 0; i < rig.bar.count(); ++i) {
        EXPECT_EQ(rig.bar.tab(i)->isHidden(), i < rig.bar.firstShown()) << i;
        if (i >= rig.bar.firstShown()) {
            visibleRoom += rig.bar.tab(i)->width() - CParalleButton::kSlant;
        }
    }
    EXPECT_EQ(rig.bar.nextX(), visibleRoom) << "next x counts the visible tabs only";
    EXPECT_EQ(rig.bar.tab(rig.bar.firstShown())->x(), 0);
}

TEST(CommandButton, PressReleaseTable) {
    struct Case {
        const char* what;
        Qt::MouseButton button;
        bool checkable;
        QList<int> parameters;
    } cases[] = {
        {"left", Qt::LeftButton, false, {1, 0}},
        {"left, checkable (turns on)", Qt::LeftButton, true, {1, 1}},
        {"right", Qt::RightButton, false, {}},
        {"right, checkable", Qt::RightButton, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCommandButton button;
        button.setCommand(9);
        button.setCheckable(c.checkable);
        button.resize(30, 30);
        button.show();
        QSignalSpy clicks(&button, SIGNAL(clicked(int, int)));
        QTest::mouseClick(&button, c.button);
        QList<int> parameters;
        for (const QList<QVariant>& args : clicks) {
            EXPECT_EQ(args.at(0).toInt(), 9);
            parameters.append(args.at(1).toInt());
        }
        EXPECT_EQ(parameters, c.parameters);
    }
    CCommandButton toggle;
    toggle.setCheckable(true);
    toggle.setChecked(true);
    toggle.show();
    QSignalSpy clicks(&toggle, SIGNAL(clicked(int, int)));
    QTest::mouseClick(&toggle, Qt::LeftButton);
    ASSERT_EQ(clicks.count(), 2);
    EXPECT_EQ(clicks.at(1).at(1).toInt(), 0) << "checked off reports 0";
}
