// The side panels on a real X server: the PTZ panel with its docked preset and cruise panel, and
// the colour panel, as the operator sees them. The screenshots are kept as test artefacts.
#include <gtest/gtest.h>

#include "tests/client/wall/WallTestSupport.h"
#include "tests/support/QtSteps.h"
#include "tests/support/QtWaitUntil.h"
#include "tests/support/TextInk.h"
#include "tests/support/XTestPointer.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSet>
#include <QSlider>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <functional>

#include "client/foundation/InitLanguage.h"
#include "client/foundation/Skin.h"
#include "client/wall/ColorControlWidget.h"
#include "client/wall/CommandButton.h"
#include "client/wall/PTZExtendPanel.h"
#include "client/wall/PtzCtrlPanel.h"
#include "client/wall/SideBar.h"
#include "client/wall/SubWidget.h"
#include "client/wall/VideoWidget.h"
#include "client/wall/WallSideBar.h"
#include "client/widgets/TitleBar.h"

using sendral::test::QtSteps;
using sendral::test::QtWaitUntil;

namespace {

QImage grab(const QWidget* w, const QRect& globalRect) {
    return w->screen()
        ->grabWindow(0, globalRect.x(), globalRect.y(), globalRect.width(), globalRect.height())
        .toImage();
}

QRect onScreen(const QWidget* w) {
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

void keep(const QImage& shot, const QString& name) {
    const QString folder = qEnvironmentVariable("WALL_SHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/" + name)) << name.toStdString();
}

// Number of distinct colours: a drawn panel has many, an unpainted area one.
int Colours(const QImage& image) {
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            seen.insert(image.pixel(x, y));
        }
    }
    return seen.size();
}

// The default skin's style sheet on the application, as the program applies it; cleared again
// when the scope ends.
struct SkinSheet {
    SkinSheet() {
        QFile file(CInitLanguage::instance()->styleSheetPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QString sheet = QString::fromUtf8(file.readAll());
        applySkinVariables(sheet);
        qApp->setStyleSheet(sheet);
    }
    ~SkinSheet() { qApp->setStyleSheet(QString()); }
};

}  // namespace

// The operator's pointer through the X server: the bar hides by itself, the pointer over the
// video shows it again (folded), the pointer on the strip unfolds it, and a click in the middle
// of the unfolded PTZ item, far from the strip's 12 px, opens the PTZ panel.
TEST(SidePanelsOnScreen, ClickInTheMiddleOfTheUnfoldedBarOpensThePtzPanel) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
    sendral::test::XTestPointer pointer;
    ASSERT_TRUE(pointer.connected());
    walltest::LiveSideBarScope scope;
    auto wall = walltest::MakeWall(CVideoWnd::kLiveWindows, 16, false, 1, QSize(480, 360));
    auto* bar = static_cast<SideBar*>(wallSideBar());
    ASSERT_NE(bar, nullptr);
    QWidget* video = wall->GetWidget(wall->GetWndHandle(0))->surface();
    const QPoint centre = video->mapToGlobal(video->rect().center());
    QRect folded, unfolded;
    QtSteps steps({
        {"the bar hides by itself", [&] { return !bar->isShown(); },
         [&] { pointer.moveTo(centre.x(), centre.y()); }},
        {"shown, folded", [&] { return bar->isShown() && bar->isFolded() && bar->isVisible(); },
         [&] {
             folded = bar->geometry();
             pointer.moveTo(folded.left() + folded.width() / 2, folded.top() + 30);
         }},
        {"unfolded", [&] { return !bar->isFolded() && bar->width() == SideBar::kUnfoldedWidth; },
         [&] {
             unfolded = bar->geometry();
             pointer.moveTo(unfolded.left() + unfolded.width() / 2, unfolded.top() + 30);
         }},
        {"the pointer in the middle of the PTZ item", {}, [&] { pointer.click(); }},
    });
    ASSERT_TRUE(steps.finish()) << "stuck at: " << steps.stuck();
    EXPECT_TRUE(QtWaitUntil([&] { return bar->ptzControl()->isVisible(); }))
        << "a click " << unfolded.width() / 2 << " px into the " << unfolded.width()
        << " px bar opens the PTZ panel";
    EXPECT_TRUE(bar->items().at(0)->isChecked());
}

// Another window of the program in front (the playback page over the live page) hides the bar
// and its open panel; back at the wall's window, the bar shows again. The bar's own panels keep
// it.
TEST(SidePanelsOnScreen, HiddenWhileAnotherWindowOfTheProgramIsInFront) {
    walltest::LiveSideBarScope scope;
    auto wall = walltest::MakeWall(CVideoWnd::kLiveWindows, 256, true, 1, QSize(640, 480));
    auto* bar = static_cast<SideBar*>(wallSideBar());
    ASSERT_NE(bar, nullptr);
    wall->activateWindow();
    ASSERT_TRUE(sendral::test::WaitActive(wall.get()));
    ASSERT_TRUE(QtWaitUntil([&] { return bar->isVisible(); }));
    bar->onPTZContral(true);
    bar->ptzControl()->activateWindow();
    ASSERT_TRUE(sendral::test::WaitActive(bar->ptzControl()));
    EXPECT_TRUE(bar->isVisible()) << "its own panel keeps it";

    QWidget playback;
    playback.setGeometry(wall->geometry());
    playback.show();
    playback.activateWindow();
    ASSERT_TRUE(sendral::test::WaitActive(&playback));
    EXPECT_TRUE(QtWaitUntil([&] { return !bar->isVisible(); })) << "not over the other window";
    EXPECT_FALSE(bar->ptzControl()->isVisible());

    // Back at the wall, the bar shows again with the pointer over the video.
    wall->activateWindow();
    ASSERT_TRUE(sendral::test::WaitActive(wall.get()));
    wall->GetWidget(wall->GetWndHandle(0))->surface()->setActive(true, true);
    EXPECT_TRUE(QtWaitUntil([&] { return bar->isVisible(); })) << "back over its wall";
}

// A wall in a window kept above the window that has the focus (the map's video box over the
// main window) is not covered by it: the bar shows over the wall's active video.
TEST(SidePanelsOnScreen, ShownOverAWallKeptAboveTheWindowInFront) {
    walltest::LiveSideBarScope scope;
    QWidget main;
    main.setGeometry(0, 0, 800, 600);
    main.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&main));
    auto wall = walltest::MakeWall(CVideoWnd::kLiveWindows, 16, false, 1, QSize(400, 300));
    wall->windowHandle()->setTransientParent(main.windowHandle());
    auto* bar = static_cast<SideBar*>(wallSideBar());
    ASSERT_NE(bar, nullptr);
    main.activateWindow();
    ASSERT_TRUE(sendral::test::WaitActive(&main));
    wall->GetWidget(wall->GetWndHandle(0))->surface()->setActive(true, true);
    EXPECT_TRUE(QtWaitUntil([&] { return bar->isVisible(); })) << "over the box's video";
}

// The window that holds the wall moves (the operator drags the main window; the map's video box
// goes along with it): moving a window moves none of its widgets, yet the bar and its open panel
// go along, the bar still against the video's right edge.
TEST(SidePanelsOnScreen, BarAndItsPanelGoAlongWhenTheirWindowMoves) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
    sendral::test::XTestPointer pointer;
    ASSERT_TRUE(pointer.connected());
    walltest::LiveSideBarScope scope;
    auto wall = walltest::MakeWall(CVideoWnd::kLiveWindows, 16, false, 1, QSize(480, 360));
    auto* bar = static_cast<SideBar*>(wallSideBar());
    ASSERT_NE(bar, nullptr);
    wall->activateWindow();
    ASSERT_TRUE(sendral::test::WaitActive(wall.get()));
    QWidget* video = wall->GetWidget(wall->GetWndHandle(0))->surface();
    ASSERT_TRUE(QtWaitUntil([&] { return bar->isVisible() && bar->target() == video; }));
    bar->items().at(0)->setChecked(true);
    CPtzCtrlPanel* ptz = bar->ptzControl();
    ASSERT_TRUE(QtWaitUntil([&] { return ptz->isVisible(); }));
    const auto edge = [&] { return video->mapToGlobal(QPoint(video->width(), 0)); };
    const QPoint barFromEdge = bar->pos() - edge();
    const QPoint panelFromBar = ptz->pos() - bar->pos();
    // The pointer away from the wall: no pointer entering a video places the bar.
    const QRect screen = wall->screen()->geometry();
    const QPoint away(screen.right() - 2, screen.bottom() - 2);
    pointer.moveTo(away.x(), away.y());
    ASSERT_TRUE(QtWaitUntil([&] { return QCursor::pos() == away; }));

    wall->move(wall->pos() + QPoint(70, 50));
    EXPECT_TRUE(QtWaitUntil([&] { return bar->pos() - edge() == barFromEdge; }))
        << "the bar is at " << bar->x() << "," << bar->y();
    EXPECT_EQ(ptz->pos() - bar->pos(), panelFromBar) << "the open panel goes along";
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(ptz->isVisible());
}

// The whole unfolded bar keeps taking clicks whatever came before: folds and unfolds in a row,
// its page hidden and shown again, its wall turned into a window on top of every other (as an
// undocked wall is). Each time a real click in the middle of the PTZ item opens the panel.
TEST(SidePanelsOnScreen, TheWholeUnfoldedBarTakesClicksAfterWhatCameBefore) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
    sendral::test::XTestPointer pointer;
    ASSERT_TRUE(pointer.connected());
    walltest::LiveSideBarScope scope;
    auto wall = walltest::MakeWall(CVideoWnd::kLiveWindows, 16, false, 1, QSize(480, 360));
    auto* bar = static_cast<SideBar*>(wallSideBar());
    ASSERT_NE(bar, nullptr);
    QWidget* video = wall->GetWidget(wall->GetWndHandle(0))->surface();
    // The pointer moving over the video (which shows the bar, folded).
    int step = 0;
    const auto overVideo = [&] {
        const QPoint centre = video->mapToGlobal(video->rect().center());
        pointer.moveTo(centre.x() + (++step % 2) * 4, centre.y());
    };
    // The pointer from the video onto the folded strip, until the bar unfolds.
    const auto unfold = [&] {
        if (!QtWaitUntil([&] {
                overVideo();
                return bar->isVisible() && bar->isShown() && bar->isFolded();
            })) {
            return false;
        }
        const QRect strip = bar->geometry();
        pointer.moveTo(strip.left() + strip.width() / 2, strip.top() + 30);
        return QtWaitUntil([&] { return !bar->isFolded() && bar->isVisible(); });
    };
    const struct {
        const char* before;
        std::function<void()> act;
        int folds;
    } cases[] = {
        {"the first time", [] {}, 0},
        {"three folds and unfolds", [] {}, 3},
        {"its page hidden and shown again",
         [&] {
             wall->hide();
             wall->show();
             ASSERT_TRUE(sendral::test::WaitExposed(wall.get()));
         },
         0},
        {"its wall on top of every window",
         [&] {
             wall->setWindowFlag(Qt::WindowStaysOnTopHint, true);
             wall->show();
             ASSERT_TRUE(sendral::test::WaitExposed(wall.get()));
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        c.act();
        for (int n = 0; n < c.folds; ++n) {
            ASSERT_TRUE(unfold());
        }
        ASSERT_TRUE(unfold());
        const QRect unfolded = bar->geometry();
        ASSERT_EQ(unfolded.width(), SideBar::kUnfoldedWidth);
        pointer.moveTo(unfolded.left() + unfolded.width() / 2, unfolded.top() + 30);
        pointer.click();
        EXPECT_TRUE(QtWaitUntil([&] { return bar->ptzControl()->isVisible(); }))
            << "a click in the middle of the unfolded bar";
        EXPECT_TRUE(bar->items().at(0)->isChecked());
        bar->items().at(0)->setChecked(false);
        ASSERT_TRUE(QtWaitUntil([&] { return !bar->ptzControl()->isVisible(); }));
    }
}

TEST(SidePanelsOnScreen, PtzPanelWithItsExtension) {
    CPtzCtrlPanel panel;
    auto* extension = new CPTZExtendPanel;
    QStandardItemModel presets;
    for (int n = 1; n <= 254; ++n) {
        presets.appendRow(new QStandardItem(QString::number(n)));
    }
    QStandardItemModel cruises;
    extension->setModels(&presets, &cruises);
    panel.setExtendPanel(extension);
    panel.move(100, 100);
    panel.show();
    ASSERT_TRUE(walltest::WaitExposed(&panel));
    ASSERT_TRUE(walltest::WaitExposed(extension));
    ASSERT_TRUE(QtWaitUntil([&] { return extension->pos() == panel.geometry().bottomLeft(); }));

    EXPECT_EQ(extension->width(), panel.width()) << "docked at the same width";
    EXPECT_EQ(panel.titleBar()->title(), "Title.PTZ");
    EXPECT_EQ(panel.pad()->size(), QSize(94, 91));
    EXPECT_EQ(panel.speedValue()->text(), "5");
    EXPECT_EQ(extension->presetList()->currentText(), "1");

    const QRect both = onScreen(&panel).united(onScreen(extension));
    QImage shot;
    ASSERT_TRUE(QtWaitUntil([&] {
        shot = grab(&panel, both);
        return Colours(shot.copy(QRect(QPoint(0, 0), panel.size()))) > 8 &&
               Colours(shot.copy(QRect(QPoint(0, panel.height()), extension->size()))) > 8;
    })) << "both panels are drawn";
    EXPECT_EQ(shot.size(), QSize(panel.width(), panel.height() + extension->height() - 1));
    keep(shot, "ptz_panel.png");
}

TEST(SidePanelsOnScreen, ColourPanelSlidersAtTheNeutralValue) {
    CColorControlWidget panel;
    panel.move(100, 100);
    panel.show();
    ASSERT_TRUE(walltest::WaitExposed(&panel));
    EXPECT_EQ(panel.titleBar()->title(), "Title.ColorTitle");
    for (const char* name :
         {"m_chromaValue", "m_hueValue", "m_contrastValue", "m_saturationValue"}) {
        EXPECT_EQ(panel.findChild<QLabel*>(name)->text(), "64") << name;
    }
    QSlider* slider = panel.brightnessSlider();
    const QRect sliderRect = onScreen(slider);
    QImage atNeutral;
    ASSERT_TRUE(QtWaitUntil([&] {
        atNeutral = grab(&panel, sliderRect);
        return Colours(atNeutral) > 2;
    }));
    keep(grab(&panel, onScreen(&panel)), "colour_panel.png");

    // The handle sits in the middle of the groove at 64, and moves to the right end at 128.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = Qt::Horizontal;
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = option.sliderValue = slider->value();
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                         QStyle::SC_SliderHandle, slider);
    EXPECT_NEAR(handle.center().x(), slider->width() / 2, handle.width() / 2 + 1);
    panel.setColorValues(128, 64, 64, 64);
    QImage atTop;
    ASSERT_TRUE(QtWaitUntil([&] {
        atTop = grab(&panel, sliderRect);
        return atTop.copy(handle) != atNeutral.copy(handle);
    })) << "the handle leaves the middle";
}

// The pad's look comes from the skin: its picture shows an arrow in each sector, a pressed
// sector lights up alone, and the disabled pad shows the muted picture.
TEST(SidePanelsOnScreen, PadLooksFromTheSkin) {
    SkinSheet skin;
    CPtzCtrlPanel panel;
    panel.move(100, 100);
    panel.show();
    ASSERT_TRUE(walltest::WaitExposed(&panel));
    CPTZButtons* pad = panel.pad();
    const QRect padRect = onScreen(pad);
    const QPoint upArrow(46, 12), upRing(46, 24), downRing(46, 68);
    auto lightness = [](const QImage& shot, QPoint p) { return QColor(shot.pixel(p)).lightness(); };
    QImage idle;
    ASSERT_TRUE(QtWaitUntil([&] {
        idle = grab(&panel, padRect);
        return lightness(idle, upArrow) > 180;
    })) << "the up sector's arrow in the skin's ink, over a ring of "
        << lightness(idle, upRing);
    EXPECT_LT(lightness(idle, upRing), 100);
    keep(idle, "ptz_pad.png");

    CCommandButton* up = pad->buttons().at(0);
    QTest::mousePress(up, Qt::LeftButton, Qt::NoModifier, upRing);
    QImage pressed;
    EXPECT_TRUE(QtWaitUntil([&] {
        pressed = grab(&panel, padRect);
        return pressed.pixel(upRing) != idle.pixel(upRing);
    })) << "the pressed sector lights up";
    EXPECT_EQ(pressed.pixel(downRing), idle.pixel(downRing)) << "the others stay";
    QTest::mouseRelease(up, Qt::LeftButton, Qt::NoModifier, upRing);

    panel.setControlsEnabled(false);
    QImage off;
    EXPECT_TRUE(QtWaitUntil([&] {
        off = grab(&panel, padRect);
        return lightness(off, upArrow) < lightness(idle, upArrow) - 40;
    })) << "the disabled pad's arrows are muted";
}

// The unfolded bar over a window of a 9-split wall: each item's label, its font made smaller to
// fit, keeps clear of the bar's sides.
TEST(SidePanelsOnScreen, LabelsKeepClearOfTheBarsSidesInANineSplit) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
    sendral::test::XTestPointer pointer;
    ASSERT_TRUE(pointer.connected());
    walltest::LiveSideBarScope scope;
    SkinSheet skin;
    auto wall = walltest::MakeWall(CVideoWnd::kLiveWindows, 16, false, 9, QSize(480, 360));
    auto* bar = static_cast<SideBar*>(wallSideBar());
    ASSERT_NE(bar, nullptr);
    QWidget* video = wall->GetWidget(wall->GetWndHandle(0))->surface();
    const QPoint centre = video->mapToGlobal(video->rect().center());
    QtSteps steps({
        {"the bar hides by itself", [&] { return !bar->isShown(); },
         [&] { pointer.moveTo(centre.x(), centre.y()); }},
        {"shown, folded", [&] { return bar->isShown() && bar->isFolded() && bar->isVisible(); },
         [&] {
             const QRect folded = bar->geometry();
             pointer.moveTo(folded.left() + folded.width() / 2, folded.top() + 30);
         }},
    });
    ASSERT_TRUE(steps.finish()) << "stuck at: " << steps.stuck();
    ASSERT_TRUE(QtWaitUntil([&] {
        return !bar->isFolded() && bar->width() == SideBar::kUnfoldedWidth;
    })) << "unfolded";
    QImage shot;
    QList<QRect> inks;
    const int top = bar->height() / 2 - bar->items().size() * SideBar::kItemHeight / 2;
    const bool drawn = QtWaitUntil([&] {
        shot = grab(bar, onScreen(bar));
        inks.clear();
        if (bar->fader() < 1.0f) {
            return false;  // still fading in
        }
        for (int i = 0; i < bar->items().size(); ++i) {
            const QRect label(0, top + i * SideBar::kItemHeight + 40, shot.width(), 15);
            // Between the band's edge lines, which run the bar's width.
            inks << sendral::test::inkBounds(shot, label.intersected(shot.rect()), 2.0);
            if (inks.last().isEmpty()) {
                return false;
            }
        }
        return true;
    });
    keep(shot, QStringLiteral("side_bar_nine_split.png"));
    ASSERT_TRUE(drawn) << "the labels are drawn; faded in to " << bar->fader();
    for (int i = 0; i < inks.size(); ++i) {
        SCOPED_TRACE(bar->items().at(i)->text().toStdString());
        EXPECT_GE(inks[i].left(), 3) << "on the bar's left side";
        EXPECT_LE(inks[i].right(), shot.width() - 4) << "on the bar's right side";
    }
}
