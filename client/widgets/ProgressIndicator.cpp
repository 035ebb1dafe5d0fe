// The busy sign's timer-driven turn and its twelve fading capsules.

#include "client/widgets/ProgressIndicator.h"

#include <QPainter>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

// The fixed policy holds the sign at its sizeHint of 20 by 20 in a layout.
QProgressIndicator::QProgressIndicator(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

// Starting again while running only turns the sign back to angle 0; the check for -1 keeps a
// second timer from being started.
void QProgressIndicator::startAnimation() {
    m_angle = 0;
    if (m_timerId == -1)
        m_timerId = startTimer(m_delay);
}

void QProgressIndicator::stopAnimation() {
    if (m_timerId != -1)
        killTimer(m_timerId);
    m_timerId = -1;
    update();
}

void QProgressIndicator::setAnimationDelay(int delay) {
    // The old id stays in m_timerId after the kill, so the check below still tells that the sign
    // was running; a stopped sign only keeps the new delay.
    if (m_timerId != -1)
        killTimer(m_timerId);
    m_delay = delay;
    if (m_timerId != -1)
        m_timerId = startTimer(m_delay);
}

void QProgressIndicator::setDisplayedWhenStopped(bool state) {
    m_displayedWhenStopped = state;
    update();
}

void QProgressIndicator::setColor(const QColor& color) {
    m_color = color;
    update();
}

void QProgressIndicator::timerEvent(QTimerEvent*) {
    m_angle = (m_angle + 30) % 360;
    update();
}

void QProgressIndicator::paintEvent(QPaintEvent*) {
    if (!m_displayedWhenStopped && !isAnimated())
        return;
    // Side 20 gives outer 10, inner 4, capsules 6 high and 2.1 wide; above 32 pixels they get
    // relatively slimmer.
    const int side = std::min(width(), height());
    const int outer = int(std::lround((side - 1) * 0.5));
    const int inner = int(std::lround(outer * 0.38));
    const int capsuleHeight = outer - inner;
    const qreal capsuleWidth = capsuleHeight * (side > 32 ? 0.23 : 0.35);
    const qreal radius = capsuleWidth / 2;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 12; ++i) {
        QColor color = m_color;
        // Capsule 0 is opaque and leads; each later one lies 30 degrees further back and is a
        // twelfth fainter, down to 1/12.
        color.setAlphaF(1.0 - i / 12.0);
        painter.setBrush(color);
        painter.save();
        painter.translate(rect().center());
        painter.rotate(m_angle - i * 30.0);
        painter.drawRoundedRect(
            QRectF(-capsuleWidth / 2, -(inner + capsuleHeight), capsuleWidth, capsuleHeight),
            radius, radius);
        painter.restore();
    }
}

#include "moc_ProgressIndicator.cpp"
