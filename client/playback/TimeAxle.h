#pragma once
// CTimeAxle: the time ruler that maps times to pixels on the playback page.

#include <QDateTime>
#include <QFrame>

class QWheelEvent;

// The time ruler over the playback page's time panel: twelve ticks across, at one of eight zoom
// levels from a day (two hours a tick) to twelve minutes (a minute a tick, about a second a
// pixel, so that a short record is wide enough to seek in), moved sideways by panning. It owns the
// mapping between times and pixels that the panel's rows share. Every tick step is a whole tick of
// seconds, so a time maps to the pixel where the ticks put it and back to within one pixel.
// Positions follow the clock's readings, as the tick labels do: on a day the clock changes, a time
// stands under its label, and a pixel in the skipped hour gives the first time after it. GUI
// thread.
class CTimeAxle : public QFrame {
    Q_OBJECT
public:
    // Seconds across the axis at the widest and the narrowest zoom.
    static constexpr double kWidestSpan = 86400;
    static constexpr double kNarrowestSpan = 720;
    static constexpr int kTickCount = 12;
    static constexpr int kZoomLevels = 8;
    // Baselines of the date over the ruler and of the tick labels.
    static constexpr int kDateBaseline = 10;
    static constexpr int kTickBaseline = 20;
    // Seconds across the axis at a zoom level (0 the widest); each a whole number of seconds
    // a tick.
    static double spanAt(int level);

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

    double span() const { return m_span; }
    double tickSeconds() const { return m_tickSeconds; }
    int tickStep() const { return m_tickStep; }
    double secondsPerPixel() const { return m_secondsPerPixel; }
    double labelHalfWidth() const { return m_labelHalf; }
    double axisWidth() const { return m_axisWidth; }
    double centre() const { return m_centre; }
    int offset() const { return m_offset; }
    QDateTime baseTime() const { return m_base; }
    QDateTime centreTime() const { return m_centreTime; }
    // The date and centre time written over the ruler ("yyyy-MM-dd hh:mm"), and the box it takes;
    // tick labels are left out there.
    QString dateText() const;
    QRect dateRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Seconds that whole tick steps in a pixel distance gain over the plain scale.
    double tickCorrection(double pixels) const;
    void measureLabels();
    void zoomAt(int x, bool out);

    double m_labelHalf = 0;
    double m_axisWidth = 1;
    double m_centre = 0;
    int m_tickStep = 1;
    double m_secondsPerPixel = 1;
    int m_level = 0;
    double m_span = kWidestSpan;
    double m_tickSeconds = kWidestSpan / kTickCount;
    QDateTime m_base;
    QDateTime m_centreTime;
    int m_offset = 0;
};
