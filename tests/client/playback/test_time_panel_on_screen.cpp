// The time panel on a real X server: one record bar and one highlight on a row, found in the
// screenshot where the ruler places them. The screenshot is kept as a test artefact.
#include <gtest/gtest.h>

#include <QDir>
#include <QScreen>
#include <QTest>

#include "client/playback/TimeAxle.h"
#include "client/playback/TimePanel.h"
#include "tests/support/QtWaitUntil.h"

namespace {

using sendral::test::QtWaitUntil;

const QDate kDay(2026, 5, 4);

// The first and last x of the row where the pixel is of the colour.
std::pair<int, int> run(const QImage& image, int y, const std::function<bool(QColor)>& match) {
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (match(image.pixelColor(x, y))) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    return {first, last};
}

TEST(TimePanelOnScreen, RecordBarAndHighlightWhereTheRulerPutsThem) {
    CTimePanel panel;
    panel.setDate(kDay);
    panel.resize(900, 160);
    panel.move(40, 40);
    panel.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&panel));
    CTimePanelItem* strip = panel.rowStrip(1);
    strip->setStyleSheet(QStringLiteral("background:white;border:0px;"));
    panel.addTime(1, QDateTime(kDay, QTime(6, 0)), QDateTime(kDay, QTime(14, 0)));
    panel.addHighlight(1, QDateTime(kDay, QTime(9, 0)), QDateTime(kDay, QTime(10, 0)));
    panel.setCurrentTime(1, QDateTime(kDay, QTime(18, 0)));
    CTimeAxle* ruler = panel.ruler();
    const QPoint origin = strip->mapToGlobal(QPoint(0, 0));
    // Half-strength red on white, and the half-strength highlight over it.
    const auto yellowish = [](QColor c) {
        return c.red() > 240 && c.green() > 170 && c.green() < 195 && c.blue() > 130 &&
               c.blue() < 155;
    };
    QImage shot;
    const auto grab = [&] {
        shot = panel.screen()
                   ->grabWindow(0, origin.x(), origin.y(), strip->width(), strip->height())
                   .toImage();
        // Painted once the highlight is there.
        return run(shot, strip->height() / 2, yellowish).first >= 0;
    };
    ASSERT_TRUE(QtWaitUntil(grab));
    const QString folder = qEnvironmentVariable("WALL_SHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/time-panel.png")));

    const int y = strip->height() / 2;
    const auto reddish = [](QColor c) {
        return c.red() > 240 && c.green() > 100 && c.green() < 160 && c.blue() > 100 &&
               c.blue() < 160;
    };
    const auto highlight = run(shot, y, yellowish);
    const auto record = run(shot, y, reddish);
    const int x6 = ruler->timeToX(QDateTime(kDay, QTime(6, 0)));
    const int x9 = ruler->timeToX(QDateTime(kDay, QTime(9, 0)));
    const int x10 = ruler->timeToX(QDateTime(kDay, QTime(10, 0)));
    const int x14 = ruler->timeToX(QDateTime(kDay, QTime(14, 0)));
    EXPECT_NEAR(highlight.first, x9, 1);
    EXPECT_NEAR(highlight.second, x10, 1);
    EXPECT_NEAR(record.first, x6, 1);
    EXPECT_NEAR(record.second, x14, 1);
    // The record bar is red on both sides of the highlight, and nothing is drawn beyond it.
    EXPECT_TRUE(reddish(shot.pixelColor((x6 + x9) / 2, y)));
    EXPECT_TRUE(reddish(shot.pixelColor((x10 + x14) / 2, y)));
    EXPECT_EQ(shot.pixelColor(x14 + 20, y), QColor(Qt::white));
    // The current-time line, full red, from top to bottom.
    const int x18 = ruler->timeToX(QDateTime(kDay, QTime(18, 0)));
    EXPECT_EQ(shot.pixelColor(x18, 0), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(x18, strip->height() - 1), QColor(Qt::red));
}

}  // namespace
