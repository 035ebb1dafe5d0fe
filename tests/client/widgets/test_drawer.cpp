// Drawer box, its header buttons, the tool button's popup binding and the rolling text.
#include <gtest/gtest.h>

#include <QPointer>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>

#include "client/widgets/DrawerBox.h"
#include "client/widgets/MyToolButton.h"
#include "client/widgets/RollingFrame.h"

#include "tests/support/ToolTipProbe.h"

namespace {

struct Drawer {
    CDrawerBox box;
    QList<QWidget*> pages;
    QList<CDrawerBoxItem*> items;

    explicit Drawer(int count) {
        for (int i = 0; i < count; ++i) {
            pages << new QWidget;
            items << box.addItem(QStringLiteral("Item %1").arg(i), pages.last());
        }
        box.resize(200, 400);
        box.show();
    }
    void press(int i) { QTest::mouseClick(items.at(i), Qt::LeftButton); }
    QList<bool> open() const {
        QList<bool> shown;
        for (QWidget* page : pages) shown << page->isVisible();
        return shown;
    }
};

TEST(DrawerBox, ExclusiveModeOpensOneItemAtATime) {
    Drawer d(3);
    EXPECT_EQ(d.open(), QList<bool>({false, false, false}));
    d.press(0);
    EXPECT_EQ(d.open(), QList<bool>({true, false, false}));

    QList<QString> order;
    QObject::connect(&d.box, qOverload<CDrawerBoxItem*>(&CDrawerBox::currentItemChanging),
                     [&](CDrawerBoxItem* i) { order << "changing " + (i ? i->text() : "none"); });
    QObject::connect(&d.box, qOverload<int>(&CDrawerBox::currentItemChanging),
                     [&](int i) { order << QString("changing %1").arg(i); });
    QObject::connect(&d.box, qOverload<CDrawerBoxItem*>(&CDrawerBox::currentItemChanged),
                     [&](CDrawerBoxItem* i) { order << "changed " + i->text(); });
    QObject::connect(&d.box, qOverload<int>(&CDrawerBox::currentItemChanged),
                     [&](int i) { order << QString("changed %1").arg(i); });
    d.press(1);
    EXPECT_EQ(order,
              QList<QString>({"changing Item 0", "changing 0", "changed Item 1", "changed 1"}));
    EXPECT_EQ(d.open(), QList<bool>({false, true, false}));
    EXPECT_FALSE(d.items[0]->isChecked());
    EXPECT_TRUE(d.items[1]->isChecked());

    // Pressing the open item keeps it open (and reports again).
    order.clear();
    d.press(1);
    EXPECT_EQ(d.open(), QList<bool>({false, true, false}));
    EXPECT_EQ(order.size(), 4);

    // A negative index closes the open item silently.
    order.clear();
    d.box.setCurrentItem(-1);
    EXPECT_EQ(d.open(), QList<bool>({false, false, false}));
    EXPECT_TRUE(order.isEmpty());
    // An index past the end is ignored.
    d.box.setCurrentItem(7);
    EXPECT_EQ(d.open(), QList<bool>({false, false, false}));
}

TEST(DrawerBox, RemovingAnItemKeepsTheOthersOpeningTheirOwnPages) {
    Drawer d(3);
    d.press(0);
    d.box.removeItem(d.items[0]);
    EXPECT_EQ(d.box.items().size(), 2);
    EXPECT_EQ(d.box.currentItem(), nullptr);
    EXPECT_EQ(d.pages[0]->parent(), &d.box);  // the page is left to its owner
    d.pages[0]->hide();
    d.press(2);
    EXPECT_EQ(d.open(), QList<bool>({false, false, true}));
    EXPECT_EQ(d.box.currentIndex(), 1);
    delete d.pages[0];
    d.pages.removeFirst();
}

TEST(DrawerBox, ItemRemovedFromItsOwnPressGoesAwayWithItsPage) {
    Drawer d(3);
    d.press(1);
    ASSERT_TRUE(d.pages[1]->isVisible());
    QPointer<CDrawerBoxItem> removed = d.items[1];
    // A page's owner removes the item from a slot of the item's own press (the sanitized build
    // sees any access to a freed item).
    QObject::connect(d.items[1], &CDrawerBoxItem::pressed, &d.box,
                     [&](CDrawerBoxItem* item) { d.box.removeItem(item); });
    d.press(1);
    EXPECT_EQ(d.box.items().size(), 2);
    EXPECT_EQ(d.box.currentItem(), nullptr);
    EXPECT_FALSE(d.pages[1]->isVisible());  // not left floating over the box
    EXPECT_EQ(d.pages[1]->parent(), &d.box);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(removed.isNull());

    d.press(2);
    EXPECT_EQ(d.open(), QList<bool>({false, false, true}));
    EXPECT_EQ(d.box.currentIndex(), 1);
    delete d.pages[1];
    d.pages.removeAt(1);
    d.items.removeAt(1);
}

TEST(DrawerBox, MultiOpenModeTogglesItemsIndependently) {
    Drawer d(3);
    d.box.setMultiOpen(true);
    QSignalSpy changed(&d.box, qOverload<int>(&CDrawerBox::currentItemChanged));
    d.press(0);
    d.press(2);
    EXPECT_EQ(d.open(), QList<bool>({true, false, true}));
    d.press(0);
    EXPECT_EQ(d.open(), QList<bool>({false, false, true}));
    d.box.setCurrentItem(-1);
    EXPECT_EQ(d.open(), QList<bool>({false, false, true}));
    EXPECT_EQ(changed.count(), 0);
}

TEST(MyToolButton, PopupFollowsTheCheckedStateOfTheBoundButtonOnly) {
    QWidget window;
    auto* button = new CMyToolButton("4", &window);
    auto* first = new QWidget(&window);
    auto* second = new QWidget(&window);
    button->setCheckable(true);
    window.show();
    first->hide();
    second->hide();

    button->setPopupWidget(first);
    button->setChecked(true);
    EXPECT_TRUE(first->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(first->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(first->isVisible());

    button->setPopupWidget(second);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(first->isVisible());  // no longer follows
    EXPECT_FALSE(second->isVisible());

    button->setPopupWidget(nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(second->isVisible());
    EXPECT_TRUE(first->isVisible());

    EXPECT_FALSE(button->data(9).isValid());
    button->setData(9, 16);
    button->setData(9, 25);
    EXPECT_EQ(button->data(9).toInt(), 25);
    button->setPixmaps("/no/such/picture.png", "", "", "", QRect(0, 0, 10, 10));
    EXPECT_FALSE(button->isPictureMode());
}

TEST(MyToolButton, PictureModePaintsTheStatePictures) {
    CMyToolButton button;
    button.setCheckable(true);
    button.setPixmaps(":/test/blue.png", ":/test/red.png", "", "", QRect(0, 0, 4, 4));
    ASSERT_TRUE(button.isPictureMode());
    button.resize(4, 4);
    EXPECT_EQ(button.grab().toImage().pixel(1, 1) & 0xffffff, 0x0000ffu);
    button.setChecked(true);
    EXPECT_EQ(button.grab().toImage().pixel(1, 1) & 0xffffff, 0xff0000u);
    button.setChecked(false);
    EXPECT_EQ(button.grab().toImage().pixel(1, 1) & 0xffffff, 0x0000ffu);
}

// A line wider than the rolling frame is drawn cut short at its right edge; a short one whole.
TEST(RollingFrame, LongLineIsCutAtTheRightEdge) {
    CRollingFrame frame;
    frame.resize(160, 30);
    const QString longLine = QStringLiteral("[Motion] 12:00:01 Device[Bus 101_Front door camera]");
    frame.addText(longLine);
    const QString shown = frame.shownText(longLine);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(QFontMetrics(frame.font()).horizontalAdvance(shown), frame.width());
    EXPECT_EQ(frame.shownText(QStringLiteral("Alarm one")), QStringLiteral("Alarm one"));
}

// The rolling frame's lines scroll up one line per step and come back in from below, a step
// under the band of whole lines, so that every step ends with whole lines in the band.
TEST(RollingFrame, StepsUpAndStartsAgainFromBelow) {
    CRollingFrame frame;
    frame.resize(200, 60);
    for (const char* line : {"Alarm one", "Alarm two", "Alarm three"}) frame.addText(line);
    const int spacing = frame.linePitch();
    EXPECT_GE(spacing, QFontMetrics(frame.font()).lineSpacing() + 2);
    EXPECT_EQ(frame.totalHeight(), 3 * spacing);
    EXPECT_EQ(frame.lineBand().height(), 60 / spacing * spacing);
    EXPECT_FALSE(frame.isStepping());
    frame.show();
    EXPECT_TRUE(frame.isStepping());

    QPropertyAnimation* animation = frame.stepAnimation();
    EXPECT_EQ(animation->duration(), 700);
    int expected = 0;
    int steps = 0;
    while (expected - spacing >= -3 * spacing) {
        frame.step();
        expected -= spacing;
        EXPECT_EQ(animation->endValue().toInt(), expected);
        animation->setCurrentTime(animation->duration());
        EXPECT_EQ(frame.offset(), expected);
        ++steps;
    }
    EXPECT_GE(steps, 2);
    frame.step();
    const int below = frame.lineBand().height();
    EXPECT_EQ(frame.offset(), below);
    EXPECT_EQ(frame.lineRect(0).top(), frame.lineBand().bottom() + 1);

    // One line fewer: the pass ends one line earlier.
    frame.removeText("Alarm two");
    EXPECT_EQ(frame.totalHeight(), 2 * spacing);

    QSignalSpy clicked(&frame, &CRollingFrame::clicked);
    QTest::mouseClick(&frame, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);

    frame.hide();
    EXPECT_FALSE(frame.isStepping());
    frame.show();
    EXPECT_TRUE(frame.isStepping());
    EXPECT_EQ(frame.offset(), below);
}

// A cut notice line holding markup (a device named on the server) shows as its text in its tip.
TEST(RollingFrame, CutLineShowsANameAsItsTextInTheTip) {
    CRollingFrame frame;
    frame.resize(160, 30);
    const QString line = QString::fromUtf8(sendral::test::kImageTagName) +
                         QStringLiteral(" [Motion] 12:00:01 Device[Bus 101_Front door camera]");
    frame.addText(line);
    frame.setFader(0);  // the first line at the band's top
    const QString tip = sendral::test::HoverTip(&frame, QPoint(10, frame.lineRect(0).center().y()));
    EXPECT_EQ(sendral::test::TipReadsAs(tip), line);
    QToolTip::hideText();
}

}  // namespace
