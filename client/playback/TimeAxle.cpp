// The time ruler: mapping times and pixels at eight zoom levels, panning, and painting ticks.

#include "client/playback/TimeAxle.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Pixel and second values are kept far inside int and qint64 ranges.
constexpr double kPixelLimit = 1e9;
constexpr double kSecondLimit = 1e13;

int saturatedPixel(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<int>(std::trunc(std::clamp(value, -kPixelLimit, kPixelLimit)));
}

qint64 saturatedSeconds(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<qint64>(std::trunc(std::clamp(value, -kSecondLimit, kSecondLimit)));
}

// Seconds across the axis at each zoom level, from two hours a tick down to a minute a tick;
// every tick a whole number of seconds.
constexpr double kSpans[CTimeAxle::kZoomLevels] = {86400, 43200, 21600, 10800,
                                                   5400,  2700,  1440,  CTimeAxle::kNarrowestSpan};
static_assert(kSpans[0] == CTimeAxle::kWidestSpan, "the widest zoom shows a day");

// Longest stretch of local times that a clock change skips.
constexpr int kLongestGapSeconds = 86400;
constexpr int kGapStepSeconds = 60;

// A local time as a reading of the clock: the same date and time of day on a clock without
// changes, so that distances are what the clock face shows (an hour less across a spring
// change day, an hour more across an autumn one).
QDateTime clockReading(const QDateTime& t) {
    return QDateTime(t.date(), t.time(), Qt::UTC);
}

// The local time of a clock reading; a reading that a clock change skips gives the first local
// time after the gap.
QDateTime localTimeOf(const QDateTime& reading) {
    QDateTime local(reading.date(), reading.time(), Qt::LocalTime);
    for (int step = 0; !local.isValid() && step < kLongestGapSeconds; step += kGapStepSeconds) {
        const QDateTime later = reading.addSecs(step + kGapStepSeconds);
        local = QDateTime(later.date(), QTime(later.time().hour(), later.time().minute()),
                          Qt::LocalTime);
    }
    return local;
}

}  // namespace

CTimeAxle::CTimeAxle(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("TimeAxle"));
    setMouseTracking(true);
    m_base = QDateTime(QDate::currentDate(), QTime(12, 0, 0));
    m_centreTime = m_base;
    measureLabels();
    m_axisWidth = std::max(1.0, width() - 2 * m_labelHalf);
    updateScale(false);
}

void CTimeAxle::measureLabels() {
    m_labelHalf = fontMetrics().horizontalAdvance(QStringLiteral("00:00")) / 2;
}

double CTimeAxle::tickCorrection(double pixels) const {
    if (pixels == 0 || m_tickStep == 0) {
        return 0;
    }
    const double k = std::floor(pixels / m_tickStep);
    return m_tickSeconds * k - m_secondsPerPixel * k * m_tickStep;
}

void CTimeAxle::updateScale(bool repaint) {
    m_axisWidth = std::max(1.0, m_axisWidth);
    m_centre = std::floor(m_axisWidth / 2 + 0.5);
    m_tickStep = std::max(1, static_cast<int>(m_axisWidth / kTickCount + 0.5));
    m_secondsPerPixel = m_span / m_axisWidth;
    if (repaint) {
        update();
    }
}

int CTimeAxle::timeToX(QDateTime t) const {
    if (!t.isValid()) {
        t = QDateTime(m_centreTime.date(), QTime(0, 0));
    }
    // Whole ticks from the base time take whole tick steps; the rest is at the plain scale.
    // Distances are clock readings, as the tick labels are.
    const double seconds = static_cast<double>(clockReading(m_base).secsTo(clockReading(t)));
    const double ticks = std::floor(seconds / m_tickSeconds);
    const double v = ticks * m_tickStep + (seconds - ticks * m_tickSeconds) / m_secondsPerPixel;
    return saturatedPixel(v + m_centre + m_offset + m_labelHalf - 1);
}

QDateTime CTimeAxle::xToTime(int x) const {
    const double v = x - m_centre - m_offset - m_labelHalf + 1;
    return localTimeOf(
        clockReading(m_base).addSecs(saturatedSeconds(v * m_secondsPerPixel + tickCorrection(v))));
}

void CTimeAxle::pan(double dx) {
    m_offset = saturatedPixel(m_offset + dx);
    m_centreTime = localTimeOf(clockReading(m_base).addSecs(
        saturatedSeconds(-(m_secondsPerPixel * m_offset) - tickCorrection(m_offset))));
    update();
}

void CTimeAxle::setDate(const QDate& date) {
    m_base = localTimeOf(QDateTime(date, m_base.time(), Qt::UTC));
    m_centreTime = localTimeOf(QDateTime(date, m_centreTime.time(), Qt::UTC));
    update();
}

void CTimeAxle::zoomIn(QWheelEvent* event) {
    zoomInAt(event ? saturatedPixel(event->position().x()) : saturatedPixel(m_centre));
}

void CTimeAxle::zoomOut(QWheelEvent* event) {
    zoomOutAt(event ? saturatedPixel(event->position().x()) : saturatedPixel(m_centre));
}

void CTimeAxle::zoomInAt(int x) {
    zoomAt(x, false);
}

void CTimeAxle::zoomOutAt(int x) {
    zoomAt(x, true);
}

double CTimeAxle::spanAt(int level) {
    return kSpans[std::clamp(level, 0, kZoomLevels - 1)];
}

void CTimeAxle::zoomAt(int x, bool out) {
    const int level = m_level + (out ? -1 : 1);
    if (level < 0 || level >= kZoomLevels) {
        return;
    }
    const QDateTime t = xToTime(x);
    const double factor = m_span / spanAt(level);
    m_level = level;
    m_span = spanAt(level);
    m_tickSeconds = m_span / kTickCount;
    updateScale(true);
    // The offset scales with the zoom; the pan then puts the time back under the pointer.
    m_offset = saturatedPixel(m_offset * factor);
    pan(x - timeToX(t));
}

void CTimeAxle::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    m_axisWidth = std::max(1.0, width() - 2 * m_labelHalf);
    updateScale(false);
}

void CTimeAxle::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        measureLabels();
        m_axisWidth = std::max(1.0, width() - 2 * m_labelHalf);
        updateScale(true);
    }
}

QString CTimeAxle::dateText() const {
    return QDateTime(m_base.date(), m_centreTime.time())
        .toString(QStringLiteral("yyyy-MM-dd hh:mm"));
}

QRect CTimeAxle::dateRect() const {
    const QFontMetrics metrics = fontMetrics();
    return QRect(saturatedPixel(m_centre - 30), kDateBaseline - metrics.ascent(),
                 metrics.horizontalAdvance(dateText()), metrics.height());
}

void CTimeAxle::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::gray);
    const QRect date = dateRect();
    painter.drawText(date.left(), kDateBaseline, dateText());
    // A tick label that the date would cover, or that the ruler's edge would cut, is left out;
    // its tick line stays.
    const QFontMetrics metrics = fontMetrics();
    const auto coversDate = [&](int x, const QString& text) {
        return QRect(x, kTickBaseline - metrics.ascent(), metrics.horizontalAdvance(text),
                     metrics.height())
            .intersects(date);
    };

    const QTime day(0, 0);
    const int origin = saturatedPixel(m_offset + m_centre);
    const double baseSeconds = day.secsTo(m_base.time());
    const auto lineOf = [this](qint64 x) {
        return static_cast<qint64>(std::trunc(x + m_labelHalf - 1));
    };
    const auto drawTick = [&](qint64 k) {
        const qint64 x = origin + k * m_tickStep;
        const qint64 seconds = saturatedSeconds(baseSeconds + k * m_tickSeconds);
        const QTime label = day.addSecs(static_cast<int>(((seconds % 86400) + 86400) % 86400));
        const QString text = label.toString(QStringLiteral("hh:mm"));
        // A label that would run over the ruler's edge is left out rather than cut.
        const bool inside = x >= 0 && x + metrics.horizontalAdvance(text) <= width();
        if (inside && !coversDate(static_cast<int>(x), text)) {
            painter.drawText(static_cast<int>(x), kTickBaseline, text);
        }
        const int line = static_cast<int>(lineOf(x));
        painter.drawLine(line, 21, line, 30);
    };
    // Ticks that lie off the widget are skipped by arithmetic, so a far pan paints at once.
    const qint64 firstOrigin = lineOf(origin);
    qint64 k = firstOrigin < 0 ? (-firstOrigin + m_tickStep - 1) / m_tickStep : 0;
    qint64 line = 0;
    do {
        drawTick(k);
        line = lineOf(origin + k * m_tickStep);
        ++k;
    } while (line < width());
    k = firstOrigin >= width() ? -((firstOrigin - width()) / m_tickStep) : 0;
    for (line = lineOf(origin + k * m_tickStep); line >= 0;
         line = lineOf(origin + k * m_tickStep)) {
        drawTick(k);
        --k;
    }
}
