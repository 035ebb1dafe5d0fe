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

}  // namespace

CTimeAxle::CTimeAxle(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("TimeAxle"));
    setMouseTracking(true);
    base_ = QDateTime(QDate::currentDate(), QTime(12, 0, 0));
    centreTime_ = base_;
    measureLabels();
    axisWidth_ = std::max(1.0, width() - 2 * labelHalf_);
    updateScale(false);
}

void CTimeAxle::measureLabels() {
    labelHalf_ = fontMetrics().horizontalAdvance(QStringLiteral("00:00")) / 2;
}

double CTimeAxle::tickCorrection(double pixels) const {
    if (pixels == 0 || tickStep_ == 0) {
        return 0;
    }
    const double k = std::floor(pixels / tickStep_);
    return tickSeconds_ * k - secondsPerPixel_ * k * tickStep_;
}

void CTimeAxle::updateScale(bool repaint) {
    axisWidth_ = std::max(1.0, axisWidth_);
    centre_ = std::floor(axisWidth_ / 2 + 0.5);
    tickStep_ = std::max(1, static_cast<int>(axisWidth_ / kTickCount + 0.5));
    secondsPerPixel_ = span_ / axisWidth_;
    if (repaint) {
        update();
    }
}

int CTimeAxle::timeToX(QDateTime t) const {
    if (!t.isValid()) {
        t = QDateTime(centreTime_.date(), QTime(0, 0));
    }
    // Whole ticks from the base time take whole tick steps; the rest is at the plain scale.
    const double seconds = static_cast<double>(base_.secsTo(t));
    const double ticks = std::floor(seconds / tickSeconds_);
    const double v = ticks * tickStep_ + (seconds - ticks * tickSeconds_) / secondsPerPixel_;
    return saturatedPixel(v + centre_ + offset_ + labelHalf_ - 1);
}

QDateTime CTimeAxle::xToTime(int x) const {
    const double v = x - centre_ - offset_ - labelHalf_ + 1;
    return base_.addSecs(saturatedSeconds(v * secondsPerPixel_ + tickCorrection(v)));
}

void CTimeAxle::pan(double dx) {
    offset_ = saturatedPixel(offset_ + dx);
    centreTime_ =
        base_.addSecs(saturatedSeconds(-(secondsPerPixel_ * offset_) - tickCorrection(offset_)));
    update();
}

void CTimeAxle::setDate(const QDate& date) {
    base_.setDate(date);
    centreTime_.setDate(date);
    update();
}

void CTimeAxle::zoomIn(QWheelEvent* event) {
    zoomInAt(event ? saturatedPixel(event->position().x()) : saturatedPixel(centre_));
}

void CTimeAxle::zoomOut(QWheelEvent* event) {
    zoomOutAt(event ? saturatedPixel(event->position().x()) : saturatedPixel(centre_));
}

void CTimeAxle::zoomInAt(int x) {
    zoomAt(x, false);
}

void CTimeAxle::zoomOutAt(int x) {
    zoomAt(x, true);
}

void CTimeAxle::zoomAt(int x, bool out) {
    if ((out && span_ >= kWidestSpan) || (!out && span_ <= kNarrowestSpan)) {
        return;
    }
    const QDateTime t = xToTime(x);
    if (out) {
        span_ *= 2;
        tickSeconds_ *= 2;
        updateScale(true);
        offset_ = offset_ / 2;
    } else {
        span_ /= 2;
        tickSeconds_ /= 2;
        updateScale(true);
        offset_ = saturatedPixel(offset_ * 2.0);
    }
    pan(x - timeToX(t));
}

void CTimeAxle::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    axisWidth_ = std::max(1.0, width() - 2 * labelHalf_);
    updateScale(false);
}

void CTimeAxle::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        measureLabels();
        axisWidth_ = std::max(1.0, width() - 2 * labelHalf_);
        updateScale(true);
    }
}

void CTimeAxle::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::gray);
    const QDateTime title(base_.date(), centreTime_.time());
    painter.drawText(saturatedPixel(centre_ - 30), 10,
                     title.toString(QStringLiteral("yyyy-MM-dd hh:mm")));

    const QTime day(0, 0);
    const int origin = saturatedPixel(offset_ + centre_);
    const double baseSeconds = day.secsTo(base_.time());
    const auto lineOf = [this](qint64 x) {
        return static_cast<qint64>(std::trunc(x + labelHalf_ - 1));
    };
    const auto drawTick = [&](qint64 k) {
        const qint64 x = origin + k * tickStep_;
        const qint64 seconds = saturatedSeconds(baseSeconds + k * tickSeconds_);
        const QTime label = day.addSecs(static_cast<int>(((seconds % 86400) + 86400) % 86400));
        painter.drawText(static_cast<int>(x), 20, label.toString(QStringLiteral("hh:mm")));
        const int line = static_cast<int>(lineOf(x));
        painter.drawLine(line, 21, line, 30);
    };
    // Ticks that lie off the widget are skipped by arithmetic, so a far pan paints at once.
    const qint64 firstOrigin = lineOf(origin);
    qint64 k = firstOrigin < 0 ? (-firstOrigin + tickStep_ - 1) / tickStep_ : 0;
    qint64 line = 0;
    do {
        drawTick(k);
        line = lineOf(origin + k * tickStep_);
        ++k;
    } while (line < width());
    k = firstOrigin >= width() ? -((firstOrigin - width()) / tickStep_) : 0;
    for (line = lineOf(origin + k * tickStep_); line >= 0; line = lineOf(origin + k * tickStep_)) {
        drawTick(k);
        --k;
    }
}
