// The time panel and the control bar as an operator handles them (offscreen): the ruler's
// mapping at every zoom, zooming at the pointer, clicks that seek, drags that pan, the wheel's
// limits, the bars drawn; the control bar's commands and sound controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "client/playback/PlayBackBar.h"
#include "client/playback/TimeAxle.h"
#include "client/playback/TimePanel.h"
#include "tests/support/QtWaitUntil.h"
#include "tests/support/TextInk.h"

using sendral::test::QtWaitUntil;

namespace {

const QDate kDay(2026, 5, 4);

QDateTime at(int h, int m, int s = 0) {
    return QDateTime(kDay, QTime(h, m, s));
}

// A shown panel of the given size on kDay.
struct Panel {
    explicit Panel(int width = 900, int height = 160) {
        panel.resize(width, height);
        panel.setDate(kDay);
        panel.show();
        EXPECT_TRUE(sendral::test::WaitExposed(&panel));
        EXPECT_TRUE(QtWaitUntil([&] { return panel.rowStrip(0)->width() > 0; }));
    }
    CTimePanelItem* strip(int row) { return panel.rowStrip(row); }
    CTimeAxle* ruler() { return panel.ruler(); }
    CTimePanel panel;
};

void wheel(QWidget* w, int x, int delta) {
    const QPoint pos(x, 5);
    QWheelEvent event(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

TEST(TimeAxle, RoundTripWithinOnePixelAtEveryZoom) {
    Panel p;
    CTimeAxle* r = p.ruler();
    ASSERT_EQ(r->span(), CTimeAxle::kWidestSpan);
    for (int level = 0; level < CTimeAxle::kZoomLevels; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(r->span(), CTimeAxle::spanAt(level));
        EXPECT_EQ(r->tickSeconds(), r->span() / 12);
        EXPECT_EQ(r->tickSeconds(), std::floor(r->tickSeconds())) << "whole seconds a tick";
        for (int pan : {0, 37, -211}) {
            r->pan(pan);
            for (int s = 0; s < 86400; s += 613) {
                const QDateTime t = QDateTime(kDay, QTime(0, 0)).addSecs(s);
                const QDateTime back = r->xToTime(r->timeToX(t));
                EXPECT_LE(std::abs(back.secsTo(t)), std::ceil(r->secondsPerPixel()))
                    << t.toString().toStdString();
            }
        }
        r->zoomInAt(300);
    }
    EXPECT_EQ(r->span(), CTimeAxle::kNarrowestSpan);
}

TEST(TimeAxle, TicksAndZoomKeepTheirPlaces) {
    Panel p;
    CTimeAxle* r = p.ruler();
    // The origin tick stands for the base time, each further tick one tick of seconds on.
    const int origin = static_cast<int>(r->centre() + r->labelHalfWidth() - 1);
    EXPECT_EQ(r->xToTime(origin), r->baseTime());
    EXPECT_EQ(r->xToTime(origin + 3 * r->tickStep()), r->baseTime().addSecs(3 * 7200));
    EXPECT_EQ(r->timeToX(r->baseTime().addSecs(-2 * 7200)), origin - 2 * r->tickStep());
    // Zooming keeps the time under the pointer, in and out.
    for (int x : {40, 500, 777}) {
        const QDateTime before = r->xToTime(x);
        r->zoomInAt(x);
        EXPECT_NEAR(r->timeToX(before), x, 1);
        EXPECT_LE(std::abs(r->xToTime(x).secsTo(before)), std::ceil(r->secondsPerPixel()));
    }
    const QDateTime before = r->xToTime(123);
    r->zoomOutAt(123);
    EXPECT_LE(std::abs(r->xToTime(123).secsTo(before)), std::ceil(r->secondsPerPixel()));
}

TEST(TimeAxle, TheDateStandsClearOfTheTickLabels) {
    Panel p;
    CTimeAxle* r = p.ruler();
    const QImage image = r->grab().toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    // Ink: what differs from the ruler's commonest colour.
    QImage blank(image.size(), image.format());
    blank.fill(std::max_element(counts.begin(), counts.end()).key());
    const auto inkIn = [&](const QRect& area) {
        return sendral::test::changedPixels(image, blank, area);
    };
    const QRect date = r->dateRect();
    ASSERT_GT(r->timeToX(at(12, 0)), date.left());
    ASSERT_LT(r->timeToX(at(12, 0)), date.right());
    EXPECT_GT(inkIn(date), 10);
    // Under the date, down to the labels' baseline, no label is written ("12:00" was).
    const int labelTop = date.bottom() + 1;
    const int labelRows = CTimeAxle::kTickBaseline - labelTop + 1;
    EXPECT_EQ(inkIn(QRect(date.left(), labelTop, date.width(), labelRows)), 0);
    // Labels away from the date are written.
    EXPECT_GT(inkIn(QRect(0, labelTop, date.left() - 10, labelRows)), 10);
}

// Panned by every pixel of a tick step, the ruler writes each tick label whole or leaves it out
// (its tick line stays): no label is cut at the ruler's left edge (")0:00").
TEST(TimeAxle, TickLabelsAreWholeOrLeftOutAtTheEdges) {
    Panel p;
    CTimeAxle* r = p.ruler();
    const QFontMetrics metrics = r->fontMetrics();
    const int top = CTimeAxle::kTickBaseline - metrics.ascent();
    const int rows = metrics.ascent();  // above the baseline: the tick lines start below it
    for (int dx = 1; dx < r->tickStep(); ++dx) {
        r->pan(1);
        const QImage image = r->grab().toImage();
        const QRgb background = sendral::test::commonestColour(image, image.rect());
        // Whether a column holds a label's ink.
        const auto inkAt = [&](int x) {
            for (int y = top; y < top + rows; ++y) {
                if (sendral::test::contrastRatio(QColor(image.pixel(x, y)), QColor(background)) >=
                    1.5) {
                    return true;
                }
            }
            return false;
        };
        EXPECT_FALSE(inkAt(0)) << "a label cut at the left edge, panned by " << dx;
    }
}

TEST(TimeAxle, AnAxisOnePixelWidePaints) {
    CTimeAxle ruler;
    ruler.resize(1, 30);
    ruler.show();
    ASSERT_TRUE(QtWaitUntil([&] { return ruler.width() == 1; }));
    EXPECT_EQ(ruler.axisWidth(), 1);
    EXPECT_EQ(ruler.tickStep(), 1);
    EXPECT_TRUE(std::isfinite(ruler.secondsPerPixel()));
    QImage image(1, 30, QImage::Format_RGB32);
    ruler.render(&image);
    // Far away times saturate instead of overflowing.
    EXPECT_GT(ruler.timeToX(QDateTime(QDate(9000, 1, 1), QTime(0, 0))), 0);
    EXPECT_LT(ruler.timeToX(QDateTime(QDate(100, 1, 1), QTime(0, 0))), 0);
    ruler.pan(-1e12);
    ruler.render(&image);
    ruler.pan(2e12);
    ruler.render(&image);
}

TEST(TimePanel, RowsTitlesAndSlots) {
    Panel p;
    CTimePanel& panel = p.panel;
    ASSERT_EQ(panel.rowCount(), 4);
    EXPECT_EQ(panel.currentRow(), 0);
    EXPECT_EQ(panel.tree()->topLevelItem(2)->text(0), QStringLiteral("Window 3"));
    panel.setRowText(2, QStringLiteral("car"));
    EXPECT_EQ(panel.tree()->topLevelItem(2)->text(0), QStringLiteral("Window 3 car"));
    panel.setRowText(2, QString());
    EXPECT_EQ(panel.tree()->topLevelItem(2)->text(0), QStringLiteral("Window 3"));
    QSignalSpy rows(&panel, &CTimePanel::currentRowChanged);
    panel.setCurrentRow(3);
    panel.setCurrentRow(3);
    ASSERT_EQ(rows.count(), 1) << "the current row again emits nothing";
    EXPECT_EQ(rows[0][0].toInt(), 3);

    panel.addTime(1, at(10, 0), at(11, 0));
    panel.addTime(7, at(10, 0), at(11, 0));
    panel.addHighlight(1, at(10, 10), at(10, 20));
    panel.setCurrentTime(1, at(10, 15));
    EXPECT_EQ(p.strip(1)->recordRanges().size(), 1);
    panel.clearHighlight(-1);
    EXPECT_EQ(p.strip(1)->highlightRanges().size(), 1);
    panel.clear(7);
    EXPECT_TRUE(p.strip(1)->recordRanges().isEmpty()) << "an unknown row clears every row";
    EXPECT_FALSE(p.strip(1)->currentTime().isValid());
}

TEST(TimePanel, ClicksSeekDragsPanRightDragsDoNothing) {
    Panel p;
    QWidget* strip = p.strip(2);
    QSignalSpy seeks(&p.panel, &CTimePanel::currentTimeChanged);
    const int offset = p.ruler()->offset();

    // A click seeks the row to the time under the pointer.
    const QDateTime target = p.panel.timeAt(300);
    QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, QPoint(300, 10));
    ASSERT_EQ(seeks.count(), 1);
    EXPECT_EQ(seeks[0][0].toInt(), 2);
    EXPECT_EQ(seeks[0][1].toDateTime(), target);

    // Four pixels of left drag still seek; five pan and do not.
    struct Drag {
        Qt::MouseButton button;
        int dx;
        int seeks;
        int pans;
    };
    const Drag drags[] = {{Qt::LeftButton, 4, 1, 4},
                          {Qt::LeftButton, 5, 0, 5},
                          {Qt::LeftButton, -9, 0, -9},
                          {Qt::RightButton, 12, 0, 0},
                          {Qt::RightButton, 2, 1, 0}};
    int expectedOffset = offset;
    for (const Drag& d : drags) {
        seeks.clear();
        QTest::mousePress(strip, d.button, Qt::NoModifier, QPoint(400, 10));
        for (int step = 1; step <= std::abs(d.dx); ++step) {
            QTest::mouseMove(strip, QPoint(400 + (d.dx > 0 ? step : -step), 10));
        }
        QTest::mouseRelease(strip, d.button, Qt::NoModifier, QPoint(400 + d.dx, 10));
        expectedOffset += d.pans;
        EXPECT_EQ(seeks.count(), d.seeks) << d.button << " " << d.dx;
        EXPECT_EQ(p.ruler()->offset(), expectedOffset) << d.button << " " << d.dx;
    }
}

// The wheel turned forward zooms in, backward out, by one level a notch, between the limits; a
// notch of a fine wheel counts by its sign, a turn of none does nothing.
TEST(TimePanel, WheelZoomsBetweenItsLimits) {
    Panel p;
    CTimeAxle* r = p.ruler();
    wheel(p.strip(0), 300, 120);
    EXPECT_EQ(r->span(), CTimeAxle::spanAt(1)) << "forward zooms in";
    for (int i = 0; i < CTimeAxle::kZoomLevels; ++i) {
        wheel(p.strip(0), 300, 120);
    }
    EXPECT_EQ(r->span(), CTimeAxle::kNarrowestSpan);
    wheel(p.strip(0), 300, -120);
    EXPECT_EQ(r->span(), CTimeAxle::kNarrowestSpan * 2) << "backward zooms out";
    for (int i = 0; i < CTimeAxle::kZoomLevels; ++i) {
        wheel(r, 300, -120);
    }
    EXPECT_EQ(r->span(), CTimeAxle::kWidestSpan);
    wheel(r, 300, 7);
    EXPECT_EQ(r->span(), CTimeAxle::spanAt(1)) << "a fine wheel's notch zooms in";
    wheel(r, 300, -7);
    EXPECT_EQ(r->span(), CTimeAxle::kWidestSpan);
    wheel(r, 300, 0);
    EXPECT_EQ(r->span(), CTimeAxle::kWidestSpan);
}

// At the deepest zoom a record of twenty seconds is wide enough on the panel to click inside
// it, and a click there seeks to within a second or two of where it lands.
TEST(TimePanel, DeepestZoomSeeksInsideAShortRecord) {
    Panel p;
    const QDateTime begin(kDay, QTime(12, 0, 0)), end = begin.addSecs(20);
    p.panel.addTime(0, begin, end);
    CTimeAxle* r = p.ruler();
    for (int i = 0; i < CTimeAxle::kZoomLevels; ++i) {
        wheel(p.strip(0), r->timeToX(begin), 120);
    }
    ASSERT_EQ(r->span(), CTimeAxle::kNarrowestSpan);
    const int left = r->timeToX(begin), right = r->timeToX(end);
    ASSERT_GE(right - left, 10) << "the record is " << right - left << " pixels wide";
    QSignalSpy seeks(&p.panel, &CTimePanel::currentTimeChanged);
    const QDateTime target = begin.addSecs(13);
    QTest::mouseClick(p.strip(0), Qt::LeftButton, Qt::NoModifier, QPoint(r->timeToX(target), 10));
    ASSERT_EQ(seeks.count(), 1);
    const QDateTime sought = seeks.at(0).at(1).toDateTime();
    EXPECT_GE(sought, begin);
    EXPECT_LE(sought, end);
    EXPECT_LE(std::abs(sought.secsTo(target)), 2);
}

// The x range of pixels of the colour in the middle row of the strip's picture.
std::pair<int, int> columnsOf(const QImage& image, QRgb colour) {
    int first = -1;
    int last = -1;
    const int y = image.height() / 2;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, y) == colour) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    return {first, last};
}

TEST(TimePanel, BarsEndAtTheirDayAndTheLineStandsAtTheTime) {
    Panel p;
    CTimePanelItem* strip = p.strip(0);
    strip->setStyleSheet(QStringLiteral("background:white;border:0px;"));
    // A range from 10:00 to the midnight after it is drawn to 23:59:59 of its day.
    p.panel.addTime(0, at(10, 0), QDateTime(kDay.addDays(1), QTime(0, 0)));
    EXPECT_EQ(CTimePanelItem::drawnEnd(at(10, 0), QDateTime(kDay.addDays(1), QTime(0, 0))),
              at(23, 59, 59));
    EXPECT_EQ(CTimePanelItem::drawnEnd(at(0, 0), at(0, 0)), at(23, 59, 59));
    EXPECT_EQ(CTimePanelItem::drawnEnd(at(1, 0), at(2, 0)), at(2, 0));
    QImage image(strip->size(), QImage::Format_RGB32);
    strip->render(&image);
    // Red at half opacity over white.
    const auto bar = columnsOf(image, qRgb(255, 128, 128));
    EXPECT_NEAR(bar.first, p.ruler()->timeToX(at(10, 0)), 1);
    EXPECT_NEAR(bar.second, p.ruler()->timeToX(at(23, 59, 59)), 1);
    EXPECT_LT(bar.second, p.ruler()->timeToX(QDateTime(kDay.addDays(1), QTime(12, 0))));
    // Cleared: the line stands at 00:00:00 of the ruler's day.
    p.panel.clear();
    strip->render(&image);
    const auto line = columnsOf(image, qRgb(255, 0, 0));
    EXPECT_EQ(line.first, p.ruler()->timeToX(QDateTime(kDay, QTime(0, 0))));
    EXPECT_EQ(line.first, line.second);
}

// Local time of Berlin for the test's life (the days its clock changes).
class BerlinTime : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldZone = qgetenv("TZ");
        m_hadZone = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    void TearDown() override {
        if (m_hadZone) {
            qputenv("TZ", m_oldZone);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }
    QByteArray m_oldZone;
    bool m_hadZone = false;
};

// On both change days of 2024 the ruler's label, a record's bar, the hover time and a click
// agree: the tick labelled 00:00 (six ticks of two hours before the base time 12:00, across the
// clock change) stands where a bar from 00:00 begins, and a click there seeks to 00:00; the bar
// to 06:00 ends at the tick labelled so. A pixel in the skipped hour gives 03:00.
TEST_F(BerlinTime, RulerLabelsBarsAndClicksAgreeOnClockChangeDays) {
    struct Day {
        const char* name;
        QDate date;
        int offsetAtMidnight;  // seconds east of UTC at 00:00
    };
    const Day days[] = {{"spring", QDate(2024, 3, 31), 3600},
                        {"autumn", QDate(2024, 10, 27), 7200}};
    for (const Day& d : days) {
        SCOPED_TRACE(d.name);
        const QDateTime midnight(d.date, QTime(0, 0));
        const QDateTime six(d.date, QTime(6, 0));
        ASSERT_EQ(midnight.offsetFromUtc(), d.offsetAtMidnight) << "the zone's data";
        ASSERT_NE(midnight.offsetFromUtc(), six.offsetFromUtc());
        Panel p(1000);
        p.panel.setDate(d.date);
        CTimeAxle* r = p.ruler();
        ASSERT_EQ(r->tickSeconds(), 7200);
        ASSERT_EQ(r->baseTime(), QDateTime(d.date, QTime(12, 0)));
        p.panel.addTime(0, midnight, six);
        const int origin = static_cast<int>(r->centre() + r->labelHalfWidth() - 1);
        const int midnightTick = origin - 6 * r->tickStep();
        const int sixTick = origin - 3 * r->tickStep();
        ASSERT_GE(midnightTick, 0);
        EXPECT_EQ(r->timeToX(midnight), midnightTick);
        EXPECT_EQ(r->timeToX(six), sixTick);
        EXPECT_EQ(r->xToTime(midnightTick), midnight);
        EXPECT_EQ(p.panel.timeAt(midnightTick), midnight);

        CTimePanelItem* strip = p.strip(0);
        strip->setStyleSheet(QStringLiteral("background:white;border:0px;"));
        QImage image(strip->size(), QImage::Format_RGB32);
        strip->render(&image);
        const auto bar = columnsOf(image, qRgb(255, 128, 128));
        EXPECT_NEAR(bar.first, midnightTick, 1);
        EXPECT_NEAR(bar.second, sixTick, 1);

        QSignalSpy seeks(&p.panel, &CTimePanel::currentTimeChanged);
        QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, QPoint(midnightTick, 10));
        ASSERT_EQ(seeks.count(), 1);
        EXPECT_EQ(seeks[0][1].toDateTime(), midnight);
    }
    Panel p(1000);
    p.panel.setDate(QDate(2024, 3, 31));
    CTimeAxle* r = p.ruler();
    const int origin = static_cast<int>(r->centre() + r->labelHalfWidth() - 1);
    // A quarter of a tick after the tick of 02:00: about 02:30, a time the clock skips.
    const QDateTime inGap = r->xToTime(origin - 5 * r->tickStep() + r->tickStep() / 4);
    EXPECT_EQ(inGap, QDateTime(QDate(2024, 3, 31), QTime(3, 0))) << inGap.toString().toStdString();
}

// Nothing is drawn for a range of no length (at midnight too) or without a valid end.
TEST(TimePanel, EmptyAndInvalidRangesDrawNoBar) {
    Panel p;
    CTimePanelItem* strip = p.strip(0);
    strip->setStyleSheet(QStringLiteral("background:white;border:0px;"));
    p.panel.addTime(0, at(0, 0), at(0, 0));
    p.panel.addTime(0, at(10, 0), QDateTime());
    p.panel.addTime(0, at(12, 0), at(11, 0));
    QImage image(strip->size(), QImage::Format_RGB32);
    strip->render(&image);
    EXPECT_EQ(columnsOf(image, qRgb(255, 128, 128)).first, -1);
}

TEST(PlayBackBar, CommandCodesAndSound) {
    CPlayBackBar bar;
    bar.show();
    QSignalSpy codes(&bar, qOverload<int>(&CPlayBackBar::commanded));
    QSignalSpy sound(&bar, qOverload<int, int>(&CPlayBackBar::commanded));
    const std::pair<QToolButton*, int> buttons[] = {
        {bar.playButton(), 0},          {bar.stopButton(), 1}, {bar.pauseButton(), 2},
        {bar.fastButton(), 3},          {bar.slowButton(), 4}, {bar.nextFrameButton(), 5},
        {bar.previousFrameButton(), 6}, {bar.mapButton(), 7}};
    for (const auto& b : buttons) {
        QTest::mouseClick(b.first, Qt::LeftButton);
        ASSERT_FALSE(codes.isEmpty());
        EXPECT_EQ(codes.takeLast()[0].toInt(), b.second);
    }
    EXPECT_TRUE(sound.isEmpty());
    EXPECT_FALSE(bar.soundButton()->isEnabled());
    EXPECT_FALSE(bar.volumeSlider()->isEnabled());

    bar.setControlsEnabled(true);
    EXPECT_FALSE(bar.previousFrameButton()->isEnabled());
    EXPECT_TRUE(bar.playButton()->isEnabled());
    EXPECT_TRUE(bar.soundButton()->isEnabled());
    // Clicks on the sound button: on, off, on.
    for (int expected : {-1, -2, -1}) {
        QTest::mouseClick(bar.soundButton(), Qt::LeftButton);
        ASSERT_EQ(sound.count(), 1);
        EXPECT_EQ(sound.takeFirst(), (QList<QVariant>{8, expected}));
    }
    // Volume set from code goes out as a drag would; ticking from code sends nothing.
    bar.setVoiceState(true, 40);
    EXPECT_EQ(sound.takeFirst(), (QList<QVariant>{8, 40}));
    EXPECT_TRUE(sound.isEmpty());
    EXPECT_TRUE(bar.volumeSlider()->isEnabled());
    bar.setVoiceEnabled(false);
    ASSERT_EQ(sound.count(), 1);
    EXPECT_EQ(sound.takeFirst(), (QList<QVariant>{8, 0}));
    EXPECT_FALSE(bar.soundButton()->isEnabled());
    EXPECT_FALSE(bar.volumeSlider()->isEnabled());
    EXPECT_FALSE(bar.soundButton()->isChecked());

    bar.setSpeedTip(QStringLiteral("x2"));
    EXPECT_EQ(bar.fastButton()->toolTip(), QStringLiteral("x2"));
    EXPECT_EQ(bar.slowButton()->toolTip(), QStringLiteral("x2"));
    bar.setSpeedTip(QString());
    EXPECT_EQ(bar.fastButton()->toolTip(), QStringLiteral("Fast"));
    bar.setMapChecked(true);
    EXPECT_TRUE(bar.mapButton()->isChecked());
    EXPECT_TRUE(codes.isEmpty());
}

// The paused state shows as the pause button held down; setting it sends nothing, a click on
// pause still only sends the pause command, and a disabled bar shows no paused state.
TEST(PlayBackBar, PausedStateShowsOnThePauseButton) {
    CPlayBackBar bar;
    bar.show();
    bar.setControlsEnabled(true);
    QSignalSpy codes(&bar, qOverload<int>(&CPlayBackBar::commanded));
    EXPECT_FALSE(bar.isPaused());
    bar.setPaused(true);
    EXPECT_TRUE(bar.pauseButton()->isChecked());
    EXPECT_TRUE(bar.isPaused());
    EXPECT_TRUE(codes.isEmpty());
    bar.setPaused(false);
    EXPECT_FALSE(bar.pauseButton()->isChecked());
    QTest::mouseClick(bar.pauseButton(), Qt::LeftButton);
    ASSERT_EQ(codes.count(), 1);
    EXPECT_EQ(codes[0][0].toInt(), CPlayBackBar::Pause);
    bar.setPaused(true);
    bar.setControlsEnabled(false);
    EXPECT_FALSE(bar.isPaused());
}

TEST(PlayBackBar, SpeedTipShowsOnlyWhileFastIsEnabled) {
    CPlayBackBar bar;
    bar.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&bar));
    bar.setSpeedTip(QStringLiteral("1/4"));
    bar.fastButton()->setEnabled(false);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(bar.slowButton(), &enter);
    EXPECT_FALSE(QToolTip::isVisible());
    bar.fastButton()->setEnabled(true);
    QApplication::sendEvent(bar.slowButton(), &enter);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("1/4"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(bar.slowButton(), &leave);
    EXPECT_TRUE(QtWaitUntil([] { return !QToolTip::isVisible(); }));
}

}  // namespace
