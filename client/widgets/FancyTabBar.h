#pragma once
// CFancyTabBar: the strip at a widget's right edge that fades out to a small arrow.

#include <QFrame>
#include <QPointer>

class QPropertyAnimation;

// Narrow strip at a target widget's right edge, vertically centred: 80 x 200 while the mouse is
// over it, fading out and collapsing to 12 x 200 (a small arrow) when the mouse leaves.
class CFancyTabBar : public QFrame {
    Q_OBJECT
    Q_PROPERTY(qreal fader READ fader WRITE setFader)
public:
    static constexpr int kFadeMs = 1000;

    explicit CFancyTabBar(QWidget* target);

    qreal fader() const { return m_fader; }
    void setFader(qreal fader);
    bool isExpanded() const { return m_expanded; }
    QPropertyAnimation* fadeAnimation() const { return m_animation; }

signals:
    void mouseEnter();

public slots:
    void onAnimationFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setExpanded(bool expanded);

    QPointer<QWidget> m_target;
    qreal m_fader = 1.0;
    bool m_expanded = true;
    QPropertyAnimation* m_animation;
};
