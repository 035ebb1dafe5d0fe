// The smaller widgets: flow layout, busy sign, slider, fancy button, bitmap button, alarm pop-up
// and the fading side strip.
#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimerEvent>

#include "client/widgets/AlarmInfoDialog.h"
#include "client/widgets/FancyButton.h"
#include "client/widgets/FancyTabBar.h"
#include "client/widgets/FlowLayout.h"
#include "client/widgets/MySlider.h"
#include "client/widgets/MyToolButton.h"
#include "client/widgets/ProgressIndicator.h"
#include "client/widgets/TitleBar.h"

namespace {

TEST(FlowLayout, PlacesItemsLeftToRightAndWraps) {
    QWidget box;
    // The numbers are the margin 5, the gap 4 between neighbours and the gap 3 between lines. So
    // the second item starts at 5 + 50 + 4 = 59 and the second line at 5 + 20 + 3 = 28.
    auto* flow = new FlowLayout(&box, 5, 4, 3);
    QList<QWidget*> items;
    for (int i = 0; i < 5; ++i) {
        auto* w = new QWidget;
        w->setFixedSize(50, 20);
        flow->addWidget(w);
        items << w;
    }
    // The width is 178. Three items and both margins take 168, and the 10 pixels left over are too
    // few for a fourth item, which needs 54.
    box.resize(5 + 50 + 4 + 50 + 4 + 50 + 5 + 10, 200);  // room for three a line
    box.show();
    EXPECT_EQ(items[0]->geometry(), QRect(5, 5, 50, 20));
    EXPECT_EQ(items[1]->geometry(), QRect(59, 5, 50, 20));
    EXPECT_EQ(items[2]->geometry(), QRect(113, 5, 50, 20));
    EXPECT_EQ(items[3]->geometry(), QRect(5, 28, 50, 20));
    EXPECT_EQ(items[4]->geometry(), QRect(59, 28, 50, 20));
    EXPECT_EQ(flow->heightForWidth(box.width()), 5 + 20 + 3 + 20 + 5);
    // The minimum is a single item with the margins around it: 50 + 10 by 20 + 10.
    EXPECT_EQ(flow->minimumSize(), QSize(60, 30));
    EXPECT_FALSE(flow->expandingDirections());
}

TEST(ProgressIndicator, TurnsThirtyDegreesATickAndHidesWhenStopped) {
    QProgressIndicator busy;
    busy.resize(20, 20);
    EXPECT_EQ(busy.animationDelay(), 40);
    EXPECT_EQ(busy.heightForWidth(33), 33);
    busy.startAnimation();
    ASSERT_TRUE(busy.isAnimated());
    // Thirteen ticks of 30 degrees make 390, which must wrap to 30. The ticks are sent by hand,
    // and no event loop runs in between to let the real timer add its own.
    for (int tick = 0; tick < 13; ++tick) {
        QTimerEvent event(0);
        QCoreApplication::sendEvent(&busy, &event);
    }
    EXPECT_EQ(busy.angle(), 30);
    // Starting again while the sign is already turning puts the angle back to 0, which the capsule
    // checks below rely on.
    busy.startAnimation();
    EXPECT_EQ(busy.angle(), 0);

    busy.setColor(Qt::red);
    // The top capsule (the one at the current angle) is fully opaque; nothing shows when stopped
    // unless asked to.
    const auto topCapsule = [&busy] {
        QImage image(busy.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // Empty render flags leave out the window background, so pixels the sign does not paint
        // stay transparent and alpha 0 means that nothing was drawn.
        busy.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image.pixelColor(9, 2);
    };
    EXPECT_GT(topCapsule().red(), 200);
    EXPECT_LT(topCapsule().green(), 50);
    busy.stopAnimation();
    EXPECT_EQ(topCapsule().alpha(), 0);
    busy.setDisplayedWhenStopped(true);
    EXPECT_GT(topCapsule().red(), 200);
}

TEST(MySlider, StepsAndReportsItsValue) {
    CMySlider slider;
    slider.setRange(0, 10);
    QSignalSpy values(&slider, &CMySlider::valueChanged);
    slider.setValue(4);
    slider.on_m_btnPlus_clicked();
    slider.on_m_btnPlus_clicked();
    slider.on_m_btnSub_clicked();
    EXPECT_EQ(slider.value(), 5);
    // One signal comes from setValue and one from each of the three steps: 4, 5, 6, 5. The slots
    // are called directly because both buttons are hidden.
    ASSERT_EQ(values.count(), 4);
    EXPECT_EQ(values.last().at(0).toInt(), 5);
    for (const char* name : {"m_btnPlus", "m_btnSub"})
        EXPECT_TRUE(slider.findChild<QWidget*>(name)->isHidden()) << name;
}

// The empty paint methods draw nothing, which is enough for tests of the size hint and the hover
// fade.
class PlainFancy : public CFancyButton {
protected:
    void paintBackground(QPainter*, const QRect&) override {}
    void paintContents(QPainter*, const QRect&) override {}
};

TEST(FancyButton, SizeHintGrowsWithTitleHeadingAndSubtitle) {
    PlainFancy button;
    button.setIconSize(QSize(16, 16));
    EXPECT_EQ(button.sizeHint(), QSize(64, 38));
    QFont bold = button.font();
    bold.setPointSize(10);
    bold.setBold(true);
    // A text line takes the height of the bold 10 point font plus 2. The heading adds 10 and one
    // line to the height, the subtitle one more line, and the width stays 64.
    const int line = QFontMetrics(bold).height() + 2;
    button.action()->setProperty("heading", "Live");
    EXPECT_EQ(button.sizeHint(), QSize(64, 38));  // only titled actions grow
    button.action()->setProperty("titledAction", true);
    EXPECT_EQ(button.sizeHint(), QSize(64, 38 + 10 + line));
    button.action()->setProperty("subtitle", "4 windows");
    EXPECT_EQ(button.sizeHint(), QSize(64, 38 + 10 + 2 * line));
    EXPECT_EQ(button.minimumSizeHint(), button.sizeHint());

    QSignalSpy entered(&button, &CFancyButton::mouseEntered);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_EQ(entered.count(), 1);
    // The fade is found as a child object of the button, so it must exist as soon as the enter
    // event has been handled.
    auto* fade = button.findChild<QPropertyAnimation*>();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration(), 125);
    EXPECT_EQ(fade->endValue().toReal(), 1.0);
}

TEST(BitmapButton, BindingANewPopupKeepsTheOldConnection) {
    QWidget window;
    auto* button = new CBitmapButton("x", &window);
    auto* first = new QWidget(&window);
    auto* second = new QWidget(&window);
    button->setCheckable(true);
    window.show();
    button->setPopupWidget(first);
    // Setting the second popup does not undo the link to the first, so after one click both must
    // be visible.
    button->setPopupWidget(second);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(button->autoRaise());
}

TEST(AlarmInfoDialog, SlidesInAtTheBottomRightAndIgnoresEscape) {
    Dialog popup;
    EXPECT_EQ(popup.titleBar()->title(), "Device alarm information");
    EXPECT_EQ(popup.titleBar()->height(), 20);
    popup.addText("car 7: video lost");
    popup.show();
    const QRect area = popup.screen()->availableGeometry();
    QPropertyAnimation* slide = popup.slideAnimation();
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->duration(), 2000);
    // QRect::right() and bottom() are the last pixels inside, so adding 1 gives the outer edge.
    // The pop-up starts right below the available area and ends 5 pixels above its lower edge.
    EXPECT_EQ(slide->startValue().toPoint(),
              QPoint(area.right() + 1 - popup.width(), area.bottom() + 1));
    EXPECT_EQ(slide->endValue().toPoint(),
              QPoint(area.right() + 1 - popup.width(), area.bottom() + 1 - 5 - popup.height()));
    // Jumping to the end applies the final position at once, without waiting for two seconds.
    slide->setCurrentTime(slide->duration());
    EXPECT_EQ(popup.pos(), slide->endValue().toPoint());

    QTest::keyClick(&popup, Qt::Key_Escape);
    EXPECT_TRUE(popup.isVisible());

    popup.closeAnimation();
    // The slide is fetched again, because the pointer from the opening must not be taken for the
    // closing one.
    slide = popup.slideAnimation();
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->endValue().toPoint().y(), area.bottom() + 1);
    slide->setCurrentTime(slide->duration());
    // When the closing slide has ended the pop-up no longer hands it out, so `slide` should not be
    // used past this point.
    EXPECT_EQ(popup.slideAnimation(), nullptr);
}

TEST(FancyTabBar, FadesAndCollapsesWhenTheMouseLeaves) {
    QWidget target;
    target.resize(400, 300);
    auto* strip = new CFancyTabBar(&target);
    target.show();
    // The strip sits at the right edge, 320 + 80 = 400, and is centred in the height: (300 - 200)
    // / 2 = 50.
    EXPECT_EQ(strip->geometry(), QRect(320, 50, 80, 200));

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(strip, &leave);
    QPropertyAnimation* fade = strip->fadeAnimation();
    EXPECT_EQ(fade->duration(), 1000);
    EXPECT_EQ(fade->endValue().toReal(), 0.0);
    fade->setCurrentTime(fade->duration());
    EXPECT_FALSE(strip->isExpanded());
    // Collapsing keeps the right edge in place, 388 + 12 = 400, and changes only the width and the
    // left side.
    EXPECT_EQ(strip->geometry(), QRect(388, 50, 12, 200));
    // The fade ended at 0.0, but the fader is back at 1.0 for the narrow strip that remains.
    EXPECT_EQ(strip->fader(), 1.0);

    QSignalSpy entered(strip, &CFancyTabBar::mouseEnter);
    // The point x = 5 lies within the 12 pixels of the collapsed strip; a move there expands it
    // again.
    QMouseEvent move(QEvent::MouseMove, QPoint(5, 100), strip->mapToGlobal(QPoint(5, 100)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(strip, &move);
    EXPECT_EQ(entered.count(), 1);
    EXPECT_TRUE(strip->isExpanded());
    EXPECT_EQ(strip->geometry(), QRect(320, 50, 80, 200));
}

}  // namespace
