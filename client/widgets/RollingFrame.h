#pragma once
// CRollingFrame: a frame whose text lines scroll upwards in a loop.

#include <QFontMetrics>
#include <QFrame>
#include <QStringList>

class QPropertyAnimation;

// Frame whose text lines scroll upwards one line every three seconds while it is shown; once
// the last line has left the top, the lines start again just below the bottom edge. Lines show
// in the band of as many whole lines as the frame's height holds, centred; between steps each
// shown line is whole, never cut at the band's edges. A line wider than the frame is cut short
// with "…" at its right edge and shows whole as the tip over it.
class CRollingFrame : public QFrame {
    Q_OBJECT
    Q_PROPERTY(qreal fader READ fader WRITE setFader)
public:
    static constexpr int kStepIntervalMs = 3000;
    static constexpr int kStepAnimationMs = 700;

    explicit CRollingFrame(QWidget* parent = nullptr);

    void addText(const QString& line);
    void removeText(const QString& line);
    QStringList lines() const { return m_lines; }
    qreal fader() const { return m_offset; }
    void setFader(qreal offset);
    int offset() const { return m_offset; }
    int totalHeight() const { return m_totalHeight; }
    bool isStepping() const { return m_timer != 0; }
    QPropertyAnimation* stepAnimation() const { return m_animation; }
    // One step of the scrolling, as the step timer runs it.
    void step();
    // The line as drawn: cut short with "…" when wider than the frame.
    QString shownText(const QString& line) const;
    // The distance from one line to the next: the font's line and a pixel above and below.
    int linePitch() const;
    // The band in which lines show: as many whole line pitches as the height holds, centred.
    QRect lineBand() const;
    // Where a line is at the present offset (the band's top at offset 0 for the first).
    QRect lineRect(int index) const;

signals:
    void clicked();

private slots:
    void onAnimationFinished();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_timer = 0;
    int m_offset = 0;  // the first line's top, from the band's top
    int m_totalHeight = 0;
    int m_x = 0;
    QStringList m_lines;
    QFontMetrics m_metrics;
    QPropertyAnimation* m_animation;
};
