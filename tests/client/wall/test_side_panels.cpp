// The shared side panels as an operator uses them: the side bar over the active live window, the
// colour panel's sliders and buttons, and the PTZ panel's pad, lens buttons and speed slider.
#include <gtest/gtest.h>

#include "tests/client/wall/WallTestSupport.h"
#include "tests/support/QtWaitUntil.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardItemModel>
#include <QTest>

#include "client/wall/ColorControlWidget.h"
#include "client/wall/CommandButton.h"
#include "client/wall/PTZExtendPanel.h"
#include "client/wall/PtzCtrlPanel.h"
#include "client/wall/RenderFrame.h"
#include "client/wall/SideBar.h"
#include "client/wall/SubWidget.h"
#include "client/wall/VideoWidget.h"
#include "client/wall/WallSideBar.h"
#include "client/widgets/TitleBar.h"

using sendral::test::QtWaitUntil;

namespace {

// Operates the real side bar and its panels with simulated mouse and key input, and checks the
// signals, sizes and visibility that result. Args and Calls turn recorded signals into lists of
// integers, so a test can compare a whole press and release at once. The panel tests build their
// panel alone, while the side bar tests install the live kind through LiveSideBarScope before
// making a wall, since the wall's first surface creates the bar. Changes that depend on timers or
// window moves are polled with QtWaitUntil.
QList<int> Args(const QList<QVariant>& call) {
    QList<int> values;
    for (const QVariant& v : call) {
        values << v.toInt();
    }
    return values;
}

// Keeps the order of emission, one inner list per signal: a press and release of command 8 reads
// {{8, 1}, {8, 0}}.
QList<QList<int>> Calls(const QSignalSpy& spy) {
    QList<QList<int>> calls;
    for (const QList<QVariant>& call : spy) {
        calls << Args(call);
    }
    return calls;
}

// A plain mouse move over the widget, as the window system hands it to the render frame (a
// native window) on screen. Under the offscreen platform QTest's moves over the wall reach the
// wall's top level instead of the native frame below the cursor.
void HoverAt(QWidget* widget, const QPoint& at) {
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // sendEvent delivers before it returns, so a caller can check the effect on the next line
    // without running the event loop.
    QApplication::sendEvent(widget, &move);
}

SideBar* TheBar() {
    // The cast is unchecked and holds only while the live side bar kind is installed, so call this
    // inside a LiveSideBarScope. A null bar stays null.
    return static_cast<SideBar*>(wallSideBar());
}

}  // namespace

TEST(ColourPanel, OneSliderMoveEmitsAllFourValuesFromTheNeutralStart) {
    CColorControlWidget panel;
    for (QSlider* s : {panel.brightnessSlider(), panel.contrastSlider(), panel.saturationSlider(),
                       panel.hueSlider()}) {
        EXPECT_EQ(s->value(), 64);
        EXPECT_EQ(s->minimum(), 1);
        EXPECT_EQ(s->maximum(), 128);
    }
    EXPECT_EQ(panel.findChild<QLabel*>("m_brightness")->text(), "Color.Brightness")
        << "a missing text shows its key";
    QSignalSpy changes(&panel, &CColorControlWidget::colorChanged);
    panel.show();
    ASSERT_TRUE(walltest::WaitExposed(&panel));

    struct Case {
        QSlider* slider;
        QList<int> expected;  // brightness, contrast, saturation, hue
    };
    // The cases build on each other: each key press raises one slider from 64 to 65 and the
    // earlier ones stay raised, so the order of the rows matters.
    const Case cases[] = {
        {panel.brightnessSlider(), {65, 64, 64, 64}},
        {panel.contrastSlider(), {65, 65, 64, 64}},
        {panel.saturationSlider(), {65, 65, 65, 64}},
        {panel.hueSlider(), {65, 65, 65, 65}},
    };
    for (const Case& c : cases) {
        changes.clear();
        c.slider->setFocus();
        QTest::keyClick(c.slider, Qt::Key_Right);
        ASSERT_EQ(changes.count(), 1) << c.slider->objectName().toStdString();
        EXPECT_EQ(Args(changes.at(0)), c.expected);
    }
    EXPECT_EQ(panel.findChild<QLabel*>("m_chromaValue")->text(), "65");

    changes.clear();
    // Two values are out of range on purpose: with limits of 1 and 128, 300 becomes 128 and 0
    // becomes 1.
    panel.setColorValues(10, 20, 300, 0);
    EXPECT_EQ(changes.count(), 0) << "moved by the program, nothing is emitted";
    EXPECT_EQ(panel.findChild<QLabel*>("m_contrastValue")->text(), "20");
    EXPECT_EQ(panel.saturationSlider()->value(), 128) << "clamped";
    EXPECT_EQ(panel.hueSlider()->value(), 1) << "clamped";

    QSignalSpy stored(&panel, &CColorControlWidget::colorDefault);
    QSignalSpy restore(&panel, &CColorControlWidget::defaultColor);
    QTest::mouseClick(panel.setDefaultButton(), Qt::LeftButton);
    ASSERT_EQ(stored.count(), 1);
    // The button sends what the sliders hold now, so the clamped 128 and 1 appear and not the 300
    // and 0 that were passed in.
    EXPECT_EQ(Args(stored.at(0)), QList<int>({10, 20, 128, 1}));
    QTest::mouseClick(panel.defaultButton(), Qt::LeftButton);
    EXPECT_EQ(restore.count(), 1);
    // Counted since the clear before setColorValues: neither button moves a slider by itself, and
    // restoring is left to whoever receives defaultColor.
    EXPECT_EQ(changes.count(), 0);
}

TEST(PtzPanel, PadSectorsByWhereTheClickLands) {
    CPtzCtrlPanel panel;
    panel.show();
    ASSERT_TRUE(walltest::WaitExposed(&panel));
    CPTZButtons* pad = panel.pad();
    // The click points below are fixed pixels for this size; a pad of another size needs new
    // points.
    EXPECT_EQ(pad->size(), QSize(94, 91));
    QSignalSpy spy(&panel, &CPtzCtrlPanel::ptzContral);
    struct Case {
        QPoint at;
        int command;  // -1: nothing
    };
    // The centre and the four corners must stay silent. The other points go clockwise from the
    // top: 0 at the top, 3 on the right, 1 at the bottom and 2 on the left, with 6, 7, 5 and 4 on
    // the diagonals between them.
    const Case cases[] = {
        {{46, 46}, -1}, {{1, 1}, -1},  {{92, 1}, -1}, {{1, 89}, -1}, {{92, 89}, -1},
        {{46, 13}, 0},  {{69, 23}, 6}, {{79, 46}, 3}, {{69, 69}, 7}, {{46, 79}, 1},
        {{23, 69}, 5},  {{13, 46}, 2}, {{23, 23}, 4},
    };
    for (const Case& c : cases) {
        spy.clear();
        QTest::mousePress(pad, Qt::LeftButton, {}, c.at);
        QTest::mouseRelease(pad, Qt::LeftButton, {}, c.at);
        // A hit gives two calls, value 1 on the press and 0 on the release: a click at (79, 46)
        // must read {{3, 1}, {3, 0}}. A miss gives an empty list, so a lone release would fail
        // too.
        const QList<QList<int>> expected =
            c.command < 0 ? QList<QList<int>>() : QList<QList<int>>{{c.command, 1}, {c.command, 0}};
        EXPECT_EQ(Calls(spy), expected) << "at " << c.at.x() << "," << c.at.y();
    }
}

TEST(PtzPanel, LensButtonsAndSpeedSignals) {
    CPtzCtrlPanel panel;
    EXPECT_EQ(panel.speedSlider()->value(), 5);
    EXPECT_EQ(panel.speedValue()->text(), "5");
    panel.show();
    ASSERT_TRUE(walltest::WaitExposed(&panel));
    QSignalSpy spy(&panel, &CPtzCtrlPanel::ptzContral);
    // Entry i belongs to lensButtons().at(i), so the table and the button order must change
    // together. The two commands of a pair lie three apart, as in 8 and 11.
    const int expected[] = {8, 11, 10, 13, 9, 12};  // zoom +/-, iris +/-, focus +/-
    ASSERT_EQ(panel.lensButtons().size(), 6);
    for (int i = 0; i < 6; ++i) {
        spy.clear();
        CCommandButton* button = panel.lensButtons().at(i);
        QTest::mousePress(button, Qt::LeftButton);
        QTest::mouseRelease(button, Qt::LeftButton);
        EXPECT_EQ(Calls(spy), (QList<QList<int>>{{expected[i], 1}, {expected[i], 0}})) << i;
    }
    spy.clear();
    panel.speedSlider()->setFocus();
    QTest::keyClick(panel.speedSlider(), Qt::Key_End);
    // For command 23 the second number is the speed itself and not a press or release flag, and
    // the jump from 5 to 8 gives one signal, not one per step.
    EXPECT_EQ(Calls(spy), (QList<QList<int>>{{23, 8}}));
    EXPECT_EQ(panel.speedValue()->text(), "8");
    QTest::keyClick(panel.speedSlider(), Qt::Key_Right);
    EXPECT_EQ(panel.speedSlider()->value(), 8) << "never above 8";

    // One call has to reach the pad, the slider and each lens button.
    panel.setControlsEnabled(false);
    EXPECT_FALSE(panel.pad()->isEnabled());
    EXPECT_FALSE(panel.speedSlider()->isEnabled());
    for (CCommandButton* button : panel.lensButtons()) {
        EXPECT_FALSE(button->isEnabled());
    }
}

TEST(PtzPanel, DocksTheExtensionBelowAndWidensTheNarrower) {
    CPtzCtrlPanel panel;
    // Created without a parent; setExtendPanel makes the panel its parent, and Qt then deletes it
    // together with the panel.
    auto* extension = new QWidget;
    // Made 40 pixels wider than the panel, so equal widths afterwards mean that the panel grew.
    extension->resize(panel.width() + 40, 80);
    panel.setExtendPanel(extension);
    EXPECT_EQ(extension->parentWidget(), &panel);
    EXPECT_EQ(panel.width(), extension->width());
    panel.show();
    ASSERT_TRUE(walltest::WaitExposed(&panel));
    // The test never shows the extension itself, so its visibility has to come from the panel, as
    // does its hiding below.
    EXPECT_TRUE(extension->isVisible());
    panel.move(panel.pos() + QPoint(30, 20));
    // The extension is placed in screen coordinates, like the panel's geometry. QRect's bottomLeft
    // is the last row inside the panel, one less than y plus height. The move may take effect
    // later, hence the wait.
    EXPECT_TRUE(QtWaitUntil([&] { return extension->pos() == panel.geometry().bottomLeft(); }));
    panel.hide();
    EXPECT_FALSE(extension->isVisible());
}

// Both side panels show each title their bar is given later, not only the first.
TEST(SidePanelTitles, ALaterTitleReachesTheLabel) {
    CPtzCtrlPanel ptz;
    CColorControlWidget colour;
    for (CDialogTitle* bar : {ptz.titleBar(), colour.titleBar()}) {
        const auto* label = bar->findChild<QLabel*>(QStringLiteral("SidePanelTitle"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), bar->title());
        bar->setTitle(QStringLiteral("car-1 front"));
        EXPECT_EQ(label->text(), QStringLiteral("car-1 front"));
        // An empty title has to clear the label and not leave the previous text standing.
        bar->setTitle(QString());
        EXPECT_EQ(label->text(), QString());
    }
}

TEST(SideBarPanels, FollowsTheActiveWindowAndShowsItsPanels) {
    // Has to come before the wall: the first surface creates the bar, and by then the live kind
    // and the short delays must be in place.
    walltest::LiveSideBarScope scope;
    auto wall = walltest::MakeWall(CVideoWnd::kLiveWindows, 256, true, 4, QSize(640, 480));
    SideBar* bar = TheBar();
    ASSERT_NE(bar, nullptr) << "the first surface creates it";
    CVideoWidget* second = wall->GetWidget(wall->GetWndHandle(1));
    QTest::mouseClick(second->renderFrame(), Qt::LeftButton);
    EXPECT_EQ(bar->target(), second->surface()) << "the clicked window takes it";
    EXPECT_TRUE(bar->isShown());
    EXPECT_TRUE(bar->isFolded());
    EXPECT_EQ(bar->size(), QSize(12, 120));

    // Nearing the right edge unfolds it; moving away fades and folds it, the delay hides it.
    CRenderFrame* frame = second->renderFrame();
    // Five pixels from the right edge is near enough to unfold the bar, which grows from 12 to 40
    // pixels wide at the same height.
    HoverAt(frame, QPoint(frame->width() - 5, frame->height() / 2));
    EXPECT_FALSE(bar->isFolded());
    EXPECT_EQ(bar->size(), QSize(40, 120));
    HoverAt(frame, QPoint(frame->width() / 2, frame->height() / 2));
    // Holds because the move was delivered directly and no event loop has run since, so the fade
    // cannot have finished yet.
    EXPECT_FALSE(bar->isFolded()) << "it fades first";
    EXPECT_TRUE(QtWaitUntil([&] { return bar->isFolded(); })) << "the fade folds it";
    // The fade value is back at full once the bar is folded, so the narrow bar is not left
    // transparent.
    EXPECT_EQ(bar->fader(), 1.0f);
    EXPECT_TRUE(QtWaitUntil([&] { return !bar->isShown(); })) << "the delay hides it";

    // The window that goes away leaves the bar without a target.
    CVideoWidget* fourth = wall->GetWidget(wall->GetWndHandle(3));
    // Gives the bar a live target again, so the null after the wall's destruction can only come
    // from the window going away.
    QTest::mouseClick(fourth->renderFrame(), Qt::LeftButton);
    EXPECT_EQ(bar->target(), fourth->surface());
    wall.reset();
    // The bar outlives the wall, which is why the pointer may still be used here; the scope
    // releases it at the end of the test.
    EXPECT_EQ(bar->target(), nullptr);
    bar->updatePosition();  // nothing to follow, nothing breaks
}

TEST(SideBarPanels, ItemsShowAndHideTheirPanels) {
    walltest::LiveSideBarScope scope;
    auto wall = walltest::MakeWall(CVideoWnd::kLiveWindows, 256, true, 1, QSize(640, 480));
    SideBar* bar = TheBar();
    ASSERT_NE(bar, nullptr);
    bar->show();
    ASSERT_TRUE(walltest::WaitExposed(bar));
    bar->setFolded(false, false);
    ASSERT_EQ(bar->items().size(), 2);
    EXPECT_EQ(bar->items().at(0)->text(), "PTZ");  // the English text of "Title.PTZ"
    // Two items of 60 pixels are centred in the bar's height. At a height of 120 the first starts
    // at 0, so the click points lie in the middle of the items, at 30 and 90.
    const int top = bar->height() / 2 - 60;
    const QPoint ptzItem(20, top + 30);
    const QPoint colourItem(20, top + 90);
    CPtzCtrlPanel* ptz = bar->ptzControl();
    CColorControlWidget* colour = bar->colorControl();

    QTest::mouseClick(bar, Qt::LeftButton, {}, ptzItem);
    EXPECT_TRUE(bar->items().at(0)->isChecked());
    EXPECT_TRUE(ptz->isVisible());
    QTest::mouseClick(bar, Qt::LeftButton, {}, colourItem);
    EXPECT_TRUE(colour->isVisible()) << "both can be open";
    // The panels are offset by 60 pixels, the same distance as between the two items.
    EXPECT_EQ(colour->y(), ptz->y() + 60);
    // QRect's right is the last column inside, so adding 1 means the panel ends exactly where the
    // bar begins: a panel at x 100 with width 200 has right 299 and needs the bar at 300.
    EXPECT_EQ(ptz->geometry().right() + 1, bar->x());
    // The panels' titles have no maximise button: a double click keeps each panel's size.
    for (QWidget* panel : {static_cast<QWidget*>(ptz), static_cast<QWidget*>(colour)}) {
        const QRect before = panel->geometry();
        CDialogTitle* title = panel == ptz ? ptz->titleBar() : colour->titleBar();
        QTest::mouseDClick(title, Qt::LeftButton, {}, QPoint(10, title->height() / 2));
        EXPECT_EQ(panel->geometry(), before);
        EXPECT_FALSE(title->isMaximized());
    }

    QTest::mouseClick(bar, Qt::LeftButton, {}, ptzItem);
    EXPECT_FALSE(ptz->isVisible()) << "the second press hides it";
    EXPECT_FALSE(bar->items().at(0)->isChecked());

    QTest::mouseClick(colour->titleBar()->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(colour->isVisible());
    EXPECT_FALSE(bar->items().at(1)->isChecked()) << "hiding the panel unticks its item";

    // Opened again so that the release below meets a visible panel. The bar and panel pointers
    // must not be used after that release.
    QTest::mouseClick(bar, Qt::LeftButton, {}, ptzItem);
    ASSERT_TRUE(ptz->isVisible());
    releaseWallSideBar();  // an open panel goes with the bar
    EXPECT_FALSE(wallSideBarExists());
}

// The items' labels fit the unfolded bar, in a smaller size where needed ("Colour" is wider than
// the bar in the label's size), cut with an ellipsis where even the smallest is too wide: no
// label ink at the bar's edges, ink inside.
TEST(SideBarPanels, ItemLabelsFitTheUnfoldedBar) {
    walltest::LiveSideBarScope scope;
    auto wall = walltest::MakeWall(CVideoWnd::kLiveWindows, 256, true, 1, QSize(640, 480));
    SideBar* bar = TheBar();
    ASSERT_NE(bar, nullptr);
    bar->show();
    ASSERT_TRUE(walltest::WaitExposed(bar));
    bar->setShown(true);
    bar->setFolded(false, false);
    ASSERT_EQ(bar->width(), SideBar::kUnfoldedWidth);
    // Set only after the bar is unfolded, and chosen so that one label is far too long and the
    // other slightly too wide at the normal size.
    bar->items().at(0)->setText(QStringLiteral("Preset and cruise"));
    bar->items().at(1)->setText(QStringLiteral("Colour"));
    const QImage shot = bar->grab().toImage();
    // A pixel brighter than 170 counts as label ink. Widget coordinates are used on the image
    // directly, which needs a grab at one image pixel per widget pixel.
    const auto light = [&](int x, int y) { return qGray(shot.pixel(x, y)) > 170; };
    const int top = bar->height() / 2 - bar->items().size() * SideBar::kItemHeight / 2;
    for (int i = 0; i < bar->items().size(); ++i) {
        SCOPED_TRACE(bar->items().at(i)->text().toStdString());
        int inside = 0;
        // Looks at 15 rows of each item, 40 to 54 below its top, where the label is expected. With
        // items of 60 pixels starting at 0, the second item's rows are 100 to 114.
        for (int y = top + i * SideBar::kItemHeight + 40; y < top + i * SideBar::kItemHeight + 55;
             ++y) {
            for (int x : {0, 1, shot.width() - 2, shot.width() - 1}) {
                EXPECT_FALSE(light(x, y)) << x << "," << y;
            }
            for (int x = 2; x < shot.width() - 2; ++x) {
                inside += light(x, y) ? 1 : 0;
            }
        }
        // Without a minimum of ink, a label that is not drawn at all would pass the edge checks.
        EXPECT_GT(inside, 5) << "the label is drawn";
    }
}

TEST(ExtensionPanel, PresetCruiseAndAutoPanSignals) {
    CPTZExtendPanel panel;
    QStandardItemModel presets;
    for (int n = 1; n <= 254; ++n) {
        presets.appendRow(new QStandardItem(QString::number(n)));
    }
    QStandardItemModel cruises;
    panel.setModels(&presets, &cruises);
    panel.show();
    ASSERT_TRUE(walltest::WaitExposed(&panel));
    QSignalSpy spy(&panel, &CPTZExtendPanel::ptzContral);
    const QList<CCommandButton*> buttons = panel.commandButtons();
    ASSERT_EQ(buttons.size(), 7);

    // An empty cruise list sends nothing.
    QTest::mouseClick(buttons.at(3), Qt::LeftButton);
    QTest::mouseClick(buttons.at(4), Qt::LeftButton);
    // Buttons 3 and 4 depend on a chosen cruise, so neither may emit while the list has no rows.
    EXPECT_TRUE(spy.isEmpty());

    for (int id : {0, 1}) {
        auto* row = new QStandardItem(QString::number(id + 1));
        // The id is kept in its own role, apart from the visible text: the row that reads "2" has
        // id 1.
        row->setData(id, CPTZExtendPanel::kCruiseIdRole);
        // The rows are added after setModels, so the panel's list has to follow the model and not
        // a copy taken at the start.
        cruises.appendRow(row);
    }
    panel.cruiseList()->setCurrentIndex(1);
    struct Case {
        int button;
        QList<QList<int>> emitted;
    };
    // Buttons 0 to 2 send two calls for one click and the rest send one. Buttons 5 and 6 share
    // command 22 and differ only in the value, 1 or 0.
    const Case cases[] = {
        {0, {{14, 1}, {14, 0}}}, {1, {{15, 1}, {15, 0}}}, {2, {{16, 1}, {16, 0}}}, {3, {{17, 1}}},
        {4, {{18, 1}}},          {5, {{22, 1}}},          {6, {{22, 0}}},
    };
    for (const Case& c : cases) {
        spy.clear();
        QTest::mouseClick(buttons.at(c.button), Qt::LeftButton);
        EXPECT_EQ(Calls(spy), c.emitted) << "button " << c.button;
    }

    int runs = 0;
    // The panel runs this function in place of any dialog of its own, so the count shows that one
    // click leads to one run.
    panel.setCruiseConfigRunner([&] { ++runs; });
    QTest::mouseClick(panel.configButton(), Qt::LeftButton);
    EXPECT_EQ(runs, 1);

    panel.setControlsEnabled(false);
    // Each negated state adds 1 when the control is disabled: two lists and the configuration
    // button make 3, and the seven command buttons bring the total to 10.
    int disabled = !panel.presetList()->isEnabled() + !panel.cruiseList()->isEnabled() +
                   !panel.configButton()->isEnabled();
    for (CCommandButton* button : buttons) {
        disabled += !button->isEnabled();
    }
    EXPECT_EQ(disabled, 10);
    EXPECT_EQ(panel.cruiseList()->count(), 2) << "the lists keep their content";
    EXPECT_EQ(panel.presetList()->count(), 254);
}
