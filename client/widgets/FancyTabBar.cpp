// The edge strip: its two sizes at the target's right edge, its fade-out, and its arrow.

#include "client/widgets/FancyTabBar.h"

#include <QPainter>
#include <QPropertyAnimation>

#include "client/widgets/WidgetResources.h"

namespace {
// Keeps a strip at the target's right edge in one of two sizes. A mouse move expands it at full
// opacity, leaving it starts a fade to 0, and the end of that fade collapses it and restores the
// opacity for the arrow.
const QSize kExpanded(80, 200);
const QSize kCollapsed(12, 200);
}  // namespace

CFancyTabBar::CFancyTabBar(QWidget* target)
    : QFrame(target), m_target(target), m_animation(new QPropertyAnimation(this, "fader", this)) {
    ensureWidgetResources();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // Without tracking, moves would arrive only while a button is held, and hovering would not
    // expand the strip.
    setMouseTracking(true);
    m_animation->setDuration(kFadeMs);
    connect(m_animation, &QPropertyAnimation::finished, this, &CFancyTabBar::onAnimationFinished);
    setExpanded(true);
}

void CFancyTabBar::setFader(qreal fader) {
    m_fader = fader;
    update();
}

void CFancyTabBar::setExpanded(bool expanded) {
    m_expanded = expanded;
    const QSize size = expanded ? kExpanded : kCollapsed;
    resize(size);
    // In an 800 x 600 target the expanded strip sits at (720, 200) and the collapsed one at (788,
    // 200). The place is worked out only here, from the target's size at that moment.
    if (m_target)
        move(m_target->width() - size.width(), (m_target->height() - size.height()) / 2);
}

void CFancyTabBar::onAnimationFinished() {
    setExpanded(false);
    m_fader = 1.0;
    show();
    update();
}

void CFancyTabBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(m_fader);
    if (m_expanded) {
        painter.fillRect(rect(), QColor(100, 100, 100, int(m_fader * 80)));
    } else {
        painter.drawPixmap(1, height() / 2,
                           QPixmap(QStringLiteral(":/resources/images/arrow_left.png")));
    }
}

void CFancyTabBar::mouseMoveEvent(QMouseEvent* event) {
    // Stopping a fade midway does not emit finished, so the strip is not collapsed under the
    // mouse.
    m_animation->stop();
    m_fader = 1.0;
    setExpanded(true);
    update();
    emit mouseEnter();
    QFrame::mouseMoveEvent(event);
}

void CFancyTabBar::leaveEvent(QEvent* event) {
    m_animation->stop();
    m_animation->setStartValue(m_fader);
    m_animation->setEndValue(0.0);
    m_animation->start();
    QFrame::leaveEvent(event);
}

#include "moc_FancyTabBar.cpp"
