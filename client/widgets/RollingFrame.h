#pragma once
// CRollingFrame: a frame whose text lines scroll upwards in a loop.

#include <QFontMetrics>
#include <QFrame>
#include <QStringList>

class QPropertyAnimation;

// Frame whose text lines scroll upwards one line every three seconds while it is shown; once
// the last line has left the top, the lines start again just below the bottom edge. A line wider
// than the frame is cut short with "…" at its right edge and shows whole as the tip over it.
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
    int m_offset = 0;
    int m_totalHeight = 0;
    int m_x = 0;
    QStringList m_lines;
    QFontMetrics m_metrics;
    QPropertyAnimation* m_animation;
};
