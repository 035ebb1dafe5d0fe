// A screenshot of the widget gallery on a real X server (Xvfb) with the default skin: its size,
// its texts and a few pixels of known colour. The picture is kept as a test artefact.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "client/foundation/Skin.h"
#include "client/widgets/DeviceTreeView.h"
#include "client/widgets/DrawerBox.h"
#include "client/widgets/FilterWidget.h"
#include "client/widgets/FloatingFrame.h"
#include "client/widgets/ListWidget.h"
#include "client/widgets/MyTabWidget.h"
#include "client/widgets/TableTree.h"
#include "client/widgets/TitleBar.h"
#include "tests/client/widgets/DeviceModelFixture.h"
#include "tests/client/widgets/WidgetGalleryTestSupport.h"
#include "tests/support/QtWaitUntil.h"

namespace {

QRgb rgb(QRgb pixel) {
    return pixel & 0xffffff;
}

// The colour of a skin variable of skin.xml, such as "#Panel".
QRgb skinValue(const char* name) {
    QColor color;
    parseSkinColor(skinVariables().value(QLatin1String(name)), color);
    return color.rgb() & 0xffffff;
}

// Where a child widget's rectangle lies in the window.
QRect inWindow(const QWidget* window, const QWidget* child) {
    return QRect(child->mapTo(window, QPoint(0, 0)), child->size());
}

TEST(WidgetGallery, ScreenshotWithTheDefaultSkin) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
    applyDefaultSkinStyleSheet();
    WidgetGallery gallery;
    gallery.move(20, 20);
    gallery.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&gallery));

    QScreen* screen = gallery.screen();
    const QRect titleBar = inWindow(&gallery, gallery.title);
    // Above the title's text, which the bar draws at its left, centred in its height.
    const QPoint titleProbe = titleBar.topLeft() + QPoint(10, 1);
    QImage shot;
    // The X server shows the window once it has been painted.
    const bool painted = sendral::test::QtWaitUntil([&] {
        shot = screen->grabWindow(gallery.winId()).toImage();
        return shot.size() == gallery.size() && rgb(shot.pixel(titleProbe)) == skinValue("#Panel");
    });

    const QString artefact =
        qEnvironmentVariable("WIDGET_GALLERY_SHOT", QDir::currentPath() + "/widget_gallery.png");
    QDir().mkpath(QFileInfo(artefact).absolutePath());
    EXPECT_TRUE(shot.save(artefact)) << artefact.toStdString();
    ASSERT_TRUE(painted) << "title bar pixel " << std::hex << rgb(shot.pixel(titleProbe));

    // Structure: sizes and places.
    EXPECT_EQ(shot.size(), QSize(WidgetGallery::kWidth, WidgetGallery::kHeight));
    EXPECT_EQ(titleBar, QRect(0, 0, WidgetGallery::kWidth, WidgetGallery::kTitleHeight));
    EXPECT_EQ(inWindow(&gallery, gallery.title->closeButton()),
              QRect(WidgetGallery::kWidth - 23, 3, 23, 23));
    EXPECT_EQ(gallery.tree->width(), 208);

    // Texts.
    EXPECT_EQ(gallery.windowTitle(), "Widget gallery");
    EXPECT_EQ(gallery.search->editor()->placeholderText(), "Filter");
    EXPECT_EQ(gallery.tabs->buttonGroup()->button(0)->text(), "Tours");
    EXPECT_EQ(gallery.tabs->buttonGroup()->button(1)->text(), "Windows");
    ASSERT_EQ(gallery.drawer->items().size(), 3);
    EXPECT_EQ(gallery.drawer->items().at(1)->text(), "Tuesday");
    EXPECT_EQ(gallery.drawer->currentIndex(), 0);
    EXPECT_TRUE(gallery.drawer->items().at(0)->popupWidget()->isVisible());
    EXPECT_FALSE(gallery.drawer->items().at(1)->popupWidget()->isVisible());
    EXPECT_EQ(gallery.list->currentRowIndex().data().toString(), "Depot gates");
    EXPECT_EQ(gallery.table->headerItem()->text(1), "Channel");
    EXPECT_TRUE(findByName(gallery.tree->model(), "car 7").isValid());

    // Pixels of known colour: the checked and the unchecked tab button, the separator line in
    // the skin's text colour, the window background.
    const QRect checkedTab = inWindow(&gallery, gallery.tabs->buttonGroup()->button(0));
    const QRect otherTab = inWindow(&gallery, gallery.tabs->buttonGroup()->button(1));
    EXPECT_EQ(rgb(shot.pixel(checkedTab.topLeft() + QPoint(6, 6))), 0xe45440u);
    EXPECT_EQ(rgb(shot.pixel(otherTab.topLeft() + QPoint(6, 6))), 0x3187c2u);
    const QRect line = inWindow(&gallery, gallery.line);
    EXPECT_EQ(rgb(shot.pixel(line.left() + 1, line.bottom())), skinValue("#Text"));
    EXPECT_EQ(rgb(shot.pixel(line.left() + 1, line.top())), skinValue("#Window"));
    EXPECT_EQ(rgb(shot.pixel(WidgetGallery::kWidth - 2, WidgetGallery::kHeight - 2)),
              skinValue("#Window"));
    // The drawer header's raised bar: its top line in the panel colour made lighter.
    const QRect header = inWindow(&gallery, gallery.drawer->items().at(2));
    EXPECT_EQ(rgb(shot.pixel(header.left() + 5, header.top())),
              QColor(skinValue("#Panel")).lighter(130).rgb() & 0xffffff);
    EXPECT_EQ(rgb(shot.pixel(header.left() + 5, header.bottom())),
              QColor(skinValue("#Panel")).darker(150).rgb() & 0xffffff);

    // Typing into the search box filters the tree on screen too.
    QTest::keyClicks(gallery.search->editor(), "bus");
    EXPECT_FALSE(findByName(gallery.tree->model(), "car 7").isValid());
    EXPECT_TRUE(findByName(gallery.tree->model(), "bus 12").isValid());
}

}  // namespace
