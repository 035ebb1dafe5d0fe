// The side panels on a real X server: the PTZ panel with its docked preset and cruise panel, and
// the colour panel, as the operator sees them. The screenshots are kept as test artefacts.
#include <gtest/gtest.h>

#include "tests/client/live/WallChecks.h"
#include "tests/support/QtWaitUntil.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QSet>
#include <QSlider>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionSlider>

#include "client/live/ColorControlWidget.h"
#include "client/live/PTZExtendPanel.h"
#include "client/live/PtzCtrlPanel.h"
#include "client/widgets/TitleBar.h"

using sendral::test::QtWaitUntil;

namespace {

// Window id 0 stands for the whole desktop, so the shot holds what the X server shows at that
// place, whichever window drew it. The widget only picks the screen, which lets one shot cover two
// top-level windows.
QImage grab(const QWidget* w, const QRect& globalRect) {
    return w->screen()
        ->grabWindow(0, globalRect.x(), globalRect.y(), globalRect.width(), globalRect.height())
        .toImage();
}

// The rectangle leaves out any window frame, since the widget's own origin is mapped to the
// screen.
QRect onScreen(const QWidget* w) {
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

void keep(const QImage& shot, const QString& name) {
    // The current directory serves only when WALL_SHOT_DIR is unset; a failed save fails the test
    // but lets it run on.
    const QString folder = qEnvironmentVariable("WALL_SHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/" + name)) << name.toStdString();
}

// Number of distinct colours: a drawn panel has many, an unpainted area one.
int Colours(const QImage& image) {
    QSet<QRgb> seen;
    // Every second pixel of every second row is enough and keeps the polling cheap: a 94 by 91
    // image costs 47 * 46 = 2162 reads. An empty image gives 0.
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            seen.insert(image.pixel(x, y));
        }
    }
    return seen.size();
}

}  // namespace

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
    // QRect's bottom is top + height - 1, so the extension starts on the panel's last row: with a
    // panel 200 high at y 100, at y 299.
    ASSERT_TRUE(QtWaitUntil([&] { return extension->pos() == panel.geometry().bottomLeft(); }));

    EXPECT_EQ(extension->width(), panel.width()) << "docked at the same width";
    EXPECT_EQ(panel.titleBar()->title(), "Title.PTZ");
    EXPECT_EQ(panel.pad()->size(), QSize(94, 91));
    EXPECT_EQ(panel.speedValue()->text(), "5");
    EXPECT_EQ(extension->presetList()->currentText(), "1");

    const QRect both = onScreen(&panel).united(onScreen(extension));
    QImage shot;
    // An exposed window may not have painted yet, so the shot is taken anew until each half has
    // enough colours.
    ASSERT_TRUE(QtWaitUntil([&] {
        shot = grab(&panel, both);
        return Colours(shot.copy(QRect(QPoint(0, 0), panel.size()))) > 8 &&
               Colours(shot.copy(QRect(QPoint(0, panel.height()), extension->size()))) > 8;
    })) << "both panels are drawn";
    // The shared row counts once: heights 200 and 150 give a shot 349 high.
    EXPECT_EQ(shot.size(), QSize(panel.width(), panel.height() + extension->height() - 1));
    keep(shot, "ptz_panel.png");
}

TEST(SidePanelsOnScreen, ColourPanelSlidersAtTheNeutralValue) {
    CColorControlWidget panel;
    panel.move(100, 100);
    panel.show();
    ASSERT_TRUE(walltest::WaitExposed(&panel));
    EXPECT_EQ(panel.titleBar()->title(), "Title.ColorTitle");
    // The labels are looked up by object name, so these strings must match the names set in the
    // panel.
    for (const char* name :
         {"m_chromaValue", "m_hueValue", "m_contrastValue", "m_saturationValue"}) {
        EXPECT_EQ(panel.findChild<QLabel*>(name)->text(), "64") << name;
    }
    QSlider* slider = panel.brightnessSlider();
    // Both slider shots use this one rectangle, so the panel must stay in place for them to be
    // comparable.
    const QRect sliderRect = onScreen(slider);
    QImage atNeutral;
    ASSERT_TRUE(QtWaitUntil([&] {
        atNeutral = grab(&panel, sliderRect);
        return Colours(atNeutral) > 2;
    }));
    keep(grab(&panel, onScreen(&panel)), "colour_panel.png");

    // The handle sits in the middle of the groove at 64, and moves to the right end at 128.
    QStyleOptionSlider option;
    // The option is filled by hand because QSlider's own initStyleOption is protected; range and
    // position must be the slider's for the style to place the handle correctly.
    option.initFrom(slider);
    option.orientation = Qt::Horizontal;
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = option.sliderValue = slider->value();
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                         QStyle::SC_SliderHandle, slider);
    // The tolerance is half a handle plus one pixel: a handle 10 wide may be 6 off the middle.
    EXPECT_NEAR(handle.center().x(), slider->width() / 2, handle.width() / 2 + 1);
    panel.setColorValues(128, 64, 64, 64);
    QImage atTop;
    ASSERT_TRUE(QtWaitUntil([&] {
        atTop = grab(&panel, sliderRect);
        // The handle's rectangle is in slider coordinates, as are both shots, and still marks the
        // old position, so a difference there means the slider was redrawn.
        return atTop.copy(handle) != atNeutral.copy(handle);
    })) << "the handle leaves the middle";
}
