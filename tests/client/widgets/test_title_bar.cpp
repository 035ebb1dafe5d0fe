// Title bars drive their frameless windows: drag, maximise and restore, close.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "client/widgets/DialogFrame.h"
#include "client/widgets/TitleBar.h"
#include "tests/support/TextInk.h"
#include "tests/support/ToolTipProbe.h"

namespace {

// A frameless dialog window with its title bar across the top.
struct TitledWindow {
    // Members are built in declaration order, so the window must stand before the bar that takes
    // its address as parent. As the parent it also deletes the bar, so the bar needs no delete
    // here.
    QWidget window{nullptr, Qt::FramelessWindowHint};
    CDialogTitle* bar = new CDialogTitle(&window);

    explicit TitledWindow(const QRect& geometry) {
        bar->setSkinPath(QStringLiteral("skin"));
        window.setGeometry(geometry);
        // No layout holds the bar, so its geometry is set by hand: 30 pixels high over the full
        // width. A test that later resizes the window has to resize the bar as well.
        bar->setGeometry(0, 0, geometry.width(), 30);
        window.show();
    }
};

// Presses the left button at `from` on the bar, moves the cursor by `delta` and releases.
void drag(CTitleBar* bar, const QPoint& from, const QPoint& delta) {
    // The global press point is fixed before any event is sent. Handling the move shifts the
    // window and the bar with it, so mapping `from` again later would give a different screen
    // point.
    const QPoint pressGlobal = bar->mapToGlobal(from);
    QMouseEvent press(QEvent::MouseButtonPress, from, pressGlobal, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &press);
    const QPoint global = pressGlobal + delta;
    const QPoint local = bar->mapFromGlobal(global);
    QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &move);
    // The local point is mapped afresh because the window may have moved since. With `from` (40,
    // 10) and delta (25, -30) the move is sent at local (65, -20); once the window has followed,
    // the release is at (40, 10) again.
    QMouseEvent release(QEvent::MouseButtonRelease, bar->mapFromGlobal(global), global,
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &release);
}

TEST(TitleBar, DragMovesTheWindowAndItsLinkedNeighbour) {
    TitledWindow main(QRect(100, 80, 300, 200));
    TitledWindow side(QRect(500, 500, 120, 90));
    main.bar->setLinkedTitleBar(side.bar);

    drag(main.bar, QPoint(40, 10), QPoint(25, -30));
    EXPECT_EQ(main.window.pos(), QPoint(125, 50));
    const QRect g = main.window.geometry();
    // QRect::right() is left + width - 1, here 125 + 300 - 1 = 424, so the neighbour starts at x =
    // 425, directly beside the main window and level with its top. Its old place at (500, 500)
    // does not matter; only its size is kept.
    EXPECT_EQ(side.window.pos(), QPoint(g.right() + 1, g.top()));
    EXPECT_EQ(side.window.size(), QSize(120, 90));

    // Only the left button drags.
    QTest::mousePress(main.bar, Qt::RightButton, {}, QPoint(40, 10));
    // The event is built by hand with the right button held. It lies (50, 50) from the press, so a
    // bar that ignored which button is down would move the window to (175, 100).
    QMouseEvent move(QEvent::MouseMove, QPoint(90, 60), main.bar->mapToGlobal(QPoint(90, 60)),
                     Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(main.bar, &move);
    EXPECT_EQ(main.window.pos(), QPoint(125, 50));
}

TEST(TitleBar, NullOrDestroyedLinkUnlinks) {
    TitledWindow main(QRect(100, 80, 300, 200));
    TitledWindow side(QRect(500, 500, 120, 90));
    main.bar->setLinkedTitleBar(side.bar);
    main.bar->setLinkedTitleBar(nullptr);
    EXPECT_EQ(main.bar->linkedTitleBar(), nullptr);
    drag(main.bar, QPoint(40, 10), QPoint(10, 10));
    EXPECT_EQ(side.window.pos(), QPoint(500, 500));  // no longer follows

    // The linked window goes away first; a drag afterwards touches nothing of it (the
    // sanitized build sees any access to the freed bar).
    auto* gone = new TitledWindow(QRect(500, 500, 120, 90));
    main.bar->setLinkedTitleBar(gone->bar);
    ASSERT_EQ(main.bar->linkedTitleBar(), gone->bar);
    delete gone;
    // Nothing has called setLinkedTitleBar since the delete: destroying the linked bar must clear
    // the link by itself.
    EXPECT_EQ(main.bar->linkedTitleBar(), nullptr);
    drag(main.bar, QPoint(40, 10), QPoint(5, 5));
    EXPECT_EQ(main.window.pos(), QPoint(115, 95));
}

TEST(TitleBar, DoubleClickMaximisesToTheAvailableAreaAndRestores) {
    TitledWindow dialog(QRect(60, 70, 320, 240));
    // The expected area is asked of the window's own screen, so the test holds for any screen
    // size. It leaves out what the desktop reserves, such as a task bar.
    const QRect available = dialog.window.screen()->availableGeometry();
    QToolButton* max = dialog.bar->maximumButton();

    // x = 50 is clear of the buttons, whose places begin at 320 - 69 = 251, so the bar itself gets
    // the double click.
    QTest::mouseDClick(dialog.bar, Qt::LeftButton, {}, QPoint(50, 12));
    EXPECT_TRUE(dialog.bar->isMaximized());
    EXPECT_EQ(dialog.window.geometry(), available);
    EXPECT_TRUE(max->isChecked());

    QTest::mouseDClick(dialog.bar, Qt::LeftButton, {}, QPoint(50, 12));
    EXPECT_FALSE(dialog.bar->isMaximized());
    EXPECT_EQ(dialog.window.geometry(), QRect(60, 70, 320, 240));
    EXPECT_FALSE(max->isChecked());

    // The maximise button does the same.
    QTest::mouseClick(max, Qt::LeftButton);
    EXPECT_EQ(dialog.window.geometry(), available);
    EXPECT_TRUE(max->isChecked());
    QTest::mouseClick(max, Qt::LeftButton);
    EXPECT_EQ(dialog.window.geometry(), QRect(60, 70, 320, 240));
    EXPECT_FALSE(max->isChecked());
}

TEST(TitleBar, DraggingAMaximisedWindowRestoresItFirst) {
    TitledWindow dialog(QRect(60, 70, 320, 240));
    QTest::mouseDClick(dialog.bar, Qt::LeftButton, {}, QPoint(50, 12));
    ASSERT_TRUE(dialog.bar->isMaximized());
    // Taken while maximised, since the drag is counted from here and not from the old place. With
    // the available area at (0, 0) the window ends at (30, 40), not at (60 + 30, 70 + 40) = (90,
    // 110).
    const QPoint maximisedPos = dialog.window.pos();

    drag(dialog.bar, QPoint(50, 12), QPoint(30, 40));
    EXPECT_FALSE(dialog.bar->isMaximized());
    EXPECT_EQ(dialog.window.size(), QSize(320, 240));
    EXPECT_EQ(dialog.window.pos(), maximisedPos + QPoint(30, 40));
}

TEST(TitleBar, CloseButtonHidesTheWindowAndReportsIt) {
    TitledWindow dialog(QRect(60, 70, 320, 240));
    // QPointer turns null when its object is destroyed. The window is a member of a local struct,
    // so closing may only hide it; deletion on close would destroy an object that is not on the
    // heap.
    QPointer<QWidget> alive(&dialog.window);
    QSignalSpy closed(dialog.bar, &CDialogTitle::closed);
    QTest::mouseClick(dialog.bar->closeButton(), Qt::LeftButton);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(dialog.window.isVisible());
    EXPECT_FALSE(alive.isNull());
}

TEST(TitleBar, LockedBarNeitherDragsNorMaximises) {
    TitledWindow dialog(QRect(60, 70, 320, 240));
    dialog.bar->setLocked(true);
    EXPECT_FALSE(dialog.bar->minimumButton()->isVisible());
    drag(dialog.bar, QPoint(50, 12), QPoint(30, 40));
    QTest::mouseDClick(dialog.bar, Qt::LeftButton, {}, QPoint(50, 12));
    // One check covers both actions: an obeyed drag would have moved the window to (90, 110), and
    // an obeyed double click would have given it the size of the available area.
    EXPECT_EQ(dialog.window.geometry(), QRect(60, 70, 320, 240));
    EXPECT_FALSE(dialog.bar->isMaximized());
}

// A bar whose maximise button is hidden (the side panels, fixed dialogs) keeps its window's
// size on a double click, also before the window is first shown.
TEST(TitleBar, WithoutAMaximiseButtonADoubleClickKeepsTheSize) {
    TitledWindow dialog(QRect(60, 70, 320, 240));
    dialog.bar->maximumButton()->hide();
    QTest::mouseDClick(dialog.bar, Qt::LeftButton, {}, QPoint(50, 12));
    EXPECT_FALSE(dialog.bar->isMaximized());
    EXPECT_EQ(dialog.window.geometry(), QRect(60, 70, 320, 240));

    QWidget hidden(nullptr, Qt::FramelessWindowHint);
    auto* bar = new CDialogTitle(&hidden);
    // Hidden before the first show, when no child is visible yet. An explicit hide() outlasts the
    // parent's show(), so the button stays hidden when the window appears.
    bar->maximumButton()->hide();
    hidden.setGeometry(60, 70, 320, 240);
    bar->setGeometry(0, 0, 320, 30);
    hidden.show();
    QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(50, 12));
    EXPECT_FALSE(bar->isMaximized());
    EXPECT_EQ(hidden.geometry(), QRect(60, 70, 320, 240));
}

TEST(TitleBar, ButtonsSitFlushAtTheRightEnd) {
    TitledWindow dialog(QRect(60, 70, 320, 240));
    const int w = dialog.bar->width();
    ASSERT_EQ(dialog.bar->height(), 30);
    // With w = 320 the three places start at x = 297, 274 and 251, each 23 wide and without gaps.
    // y = 3 is (30 - 23) / 2 in whole numbers, which is why the height is asserted first.
    EXPECT_EQ(dialog.bar->closeButton()->geometry(), QRect(w - 23, 3, 23, 23));
    EXPECT_EQ(dialog.bar->maximumButton()->geometry(), QRect(w - 46, 3, 23, 23));
    // The hidden minimise button keeps its place.
    EXPECT_EQ(dialog.bar->minimumButton()->geometry(), QRect(w - 69, 3, 23, 23));
    EXPECT_FALSE(dialog.bar->minimumButton()->isVisible());
    for (const char* name : {"SysMin", "SysMax", "SysClose"})
        EXPECT_NE(dialog.bar->findChild<QToolButton*>(name), nullptr) << name;
    EXPECT_EQ(dialog.bar->objectName(), "DlgTitleBar");
}

TEST(TitleBar, TitleBecomesTheWindowTitle) {
    TitledWindow dialog(QRect(60, 70, 320, 240));
    EXPECT_EQ(dialog.bar->title(), "test title");
    dialog.bar->setTitle("Decoder scheme");
    EXPECT_EQ(dialog.window.windowTitle(), "Decoder scheme");
}

TEST(TitleBar, LogoTitlePlacesLogoAndCaption) {
    QWidget window(nullptr, Qt::FramelessWindowHint);
    auto* bar = new CLogoTitle(&window);
    bar->setSkinPath("skin");
    bar->setLogoText("Operator");
    bar->setGeometry(0, 0, 600, 70);
    window.resize(600, 400);
    window.show();
    EXPECT_EQ(bar->logoLabel()->geometry(), QRect(2, 7, 175, 56));
    // The caption starts 10 pixels right of the logo, at x = 2 + 175 + 10 = 187, and half the
    // logo's height below its top, at y = 7 + 28 = 35.
    EXPECT_EQ(bar->captionLabel()->pos(), QPoint(2 + 175 + 10, 7 + 28));
    EXPECT_EQ(bar->captionLabel()->text(), "Operator");
    EXPECT_FALSE(bar->logoLabel()->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(bar->closeButton()->geometry(), QRect(600 - 23, 23, 23, 23));
}

// A logo caption shows whole when the bar has room for it, and is cut short with the whole
// caption as its tip when it has not; it never runs under the buttons.
TEST(TitleBar, LogoCaptionFitsOrIsCutWithATip) {
    struct Case {
        const char* caption;
        int barWidth;
        bool whole;
    };
    const Case cases[] = {{"Client - Playback", 600, true},
                          {"Client - Playback of a long named fleet", 600, true},
                          {"Client - Playback of a long named fleet", 380, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        QWidget window(nullptr, Qt::FramelessWindowHint);
        auto* bar = new CLogoTitle(&window);
        bar->setSkinPath("skin");
        bar->setLogoText(QString::fromLatin1(c.caption));
        bar->setGeometry(0, 0, c.barWidth, 70);
        window.resize(c.barWidth, 400);
        window.show();
        QLabel* caption = bar->captionLabel();
        // Measures the text the label holds now, which may be the cut one, in the label's own
        // font, so the check follows whatever font the platform picks.
        const int textWidth = caption->fontMetrics().horizontalAdvance(caption->text());
        EXPECT_LE(textWidth, caption->contentsRect().width());
        EXPECT_LE(caption->geometry().right(), bar->titleRect().right());
        // Comparing the two truth values checks both directions: a caption cut although it fits
        // fails just like one left whole although it should be cut.
        EXPECT_EQ(caption->text() == QLatin1String(c.caption), c.whole);
        EXPECT_EQ(caption->toolTip(), c.whole ? QString() : QString::fromLatin1(c.caption));
    }
}

// A dialog's bar draws its title in its title colour left of its buttons; a title longer than
// the room there is cut short with the whole title as the bar's tip.
TEST(TitleBar, DialogTitleDrawsItsTitleAndTipsWhenCut) {
    TitledWindow dialog(QRect(60, 70, 320, 240));
    dialog.bar->setTitleColor(Qt::black);
    dialog.bar->setTitle(QStringLiteral("Cruise"));
    EXPECT_TRUE(sendral::test::drawsItsTitle(dialog.bar));
    EXPECT_LT(dialog.bar->titleRect().right(), dialog.bar->maximumButton()->x());
    const QImage shot = dialog.bar->grab().toImage();
    EXPECT_GE(sendral::test::inkContrast(shot, dialog.bar->titleRect()), 4.5);
    EXPECT_EQ(dialog.bar->toolTip(), QString());

    const QString longTitle = QStringLiteral("A title far longer than the bar has room for it");
    dialog.bar->setTitle(longTitle);
    EXPECT_EQ(dialog.bar->toolTip(), longTitle);
    // The window and the bar are widened separately because no layout ties them. The tip must go
    // on the resize alone, without another setTitle.
    dialog.window.resize(900, 240);
    dialog.bar->resize(900, 30);
    EXPECT_EQ(dialog.bar->toolTip(), QString()) << "it fits once the bar is wide enough";

    dialog.bar->setTitleDrawn(false);
    EXPECT_FALSE(sendral::test::drawsItsTitle(dialog.bar));
}

// The frame helper: window flags, the dressed bar atop the column, the body under it.
TEST(TitleBar, FrameDialogPutsADressedBarAtopTheColumn) {
    QWidget window;
    DialogFrameStyle style;
    style.titleHeight = 25;
    style.maximiseButton = false;
    style.margin = 1;
    const DialogFrame frame = frameDialog(&window, QStringLiteral("E-mail"), style);
    auto* body = new QLabel(QStringLiteral("body"), &window);
    frame.column->addWidget(body);
    window.resize(300, 200);
    window.show();
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(frame.column->itemAt(0)->widget(), frame.title);
    EXPECT_EQ(frame.title->height(), 25);
    EXPECT_EQ(frame.title->geometry().topLeft(), QPoint(1, 1));
    // Asked after show(), because before it no child counts as visible and the check would pass
    // for a bar that kept its button.
    EXPECT_FALSE(frame.title->maximumButton()->isVisible());
    EXPECT_EQ(frame.title->title(), QStringLiteral("E-mail"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("E-mail"));
    EXPECT_EQ(frame.title->objectName(), QStringLiteral("DlgTitleBar"));
    // QRect::bottom() is top + height - 1 = 1 + 25 - 1 = 25, so the body must start at y = 26 or
    // more.
    EXPECT_GT(body->y(), frame.title->geometry().bottom());
    EXPECT_TRUE(sendral::test::drawsItsTitle(frame.title));
}

// A logo title shows its caption and draws no title over the logo.
TEST(TitleBar, LogoTitleDrawsNoTitle) {
    QWidget window(nullptr, Qt::FramelessWindowHint);
    auto* bar = new CLogoTitle(&window);
    bar->setTitle(QStringLiteral("Playback"));
    bar->setGeometry(0, 0, 600, 70);
    window.resize(600, 400);
    window.show();
    EXPECT_FALSE(sendral::test::drawsItsTitle(bar));
}

// A cut title holding markup (a name from the server) shows in the bar's tip as the text it is.
TEST(TitleBar, CutTitleShowsANameAsItsTextInTheTip) {
    TitledWindow dialog(QRect(60, 70, 320, 240));
    const QString title = QString::fromUtf8(sendral::test::kImageTagName) +
                          QStringLiteral(" with a title far longer than the bar has room for");
    dialog.bar->setTitle(title);
    ASSERT_FALSE(dialog.bar->toolTip().isEmpty());
    const QString tip = sendral::test::HoverTip(dialog.bar, dialog.bar->titleRect().center());
    EXPECT_EQ(sendral::test::TipReadsAs(tip), title);
    // The tip is a popup shared by the whole application; hiding it keeps it out of the tests that
    // follow.
    QToolTip::hideText();
}

}  // namespace
