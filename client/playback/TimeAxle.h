#pragma once

#include <QDateTime>
#include <QFrame>

class QWheelEvent;

// The time ruler over the playback page's time panel: a day shown across about twelve ticks
// at one of five zoom levels, moved sideways by panning. It owns the mapping between times and
// pixels that the panel's rows share. Every tick step is a whole tick of seconds, so a time
// maps to the pixel where the ticks put it and back to within one pixel. GUI thread.
class CTimeAxle : public QFrame {
    Q_OBJECT
public:
    // Seconds across the axis at the widest and the narrowest zoom.
    static constexpr double kWidestSpan = 86400;
    static constexpr double kNarrowestSpan = 5400;
    static constexpr int kTickCount = 12;

    explicit CTimeAxle(QWidget* parent = nullptr);

    // The pixel of a time (an invalid time is 00:00:00 of the centre time's day). Saturates far
    // outside the axis instead of overflowing.
    int timeToX(QDateTime t) const;
    // The time at a pixel; the inverse of timeToX to within one pixel.
    QDateTime xToTime(int x) const;
    // Moves the ruler dx pixels to the right.
    void pan(double dx);
    // Moves base and centre time to the day, keeping their times of day.
    void setDate(const QDate& date);
    // One zoom step at the wheel event's pointer, keeping the time under it in place.
    void zoomIn(QWheelEvent* event);
    void zoomOut(QWheelEvent* event);
    // The same steps at a pixel.
    void zoomInAt(int x);
    void zoomOutAt(int x);
    // Recomputes centre, tick step and seconds per pixel from the axis width and the span.
    void updateScale(bool repaint);

    double span() const { return span_; }
    double tickSeconds() const { return tickSeconds_; }
    int tickStep() const { return tickStep_; }
    double secondsPerPixel() const { return secondsPerPixel_; }
    double labelHalfWidth() const { return labelHalf_; }
    double axisWidth() const { return axisWidth_; }
    double centre() const { return centre_; }
    int offset() const { return offset_; }
    QDateTime baseTime() const { return base_; }
    QDateTime centreTime() const { return centreTime_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Seconds that whole tick steps in a pixel distance gain over the plain scale.
    double tickCorrection(double pixels) const;
    void measureLabels();
    void zoomAt(int x, bool out);

    double labelHalf_ = 0;
    double axisWidth_ = 1;
    double centre_ = 0;
    int tickStep_ = 1;
    double secondsPerPixel_ = 1;
    double span_ = kWidestSpan;
    double tickSeconds_ = kWidestSpan / kTickCount;
    QDateTime base_;
    QDateTime centreTime_;
    int offset_ = 0;
};
