// The rolling frame's timed upward steps while shown, its wrap-around, and its line painting.

#include "client/widgets/RollingFrame.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimerEvent>
#include <QToolTip>

#include "client/foundation/PlainToolTip.h"

CRollingFrame::CRollingFrame(QWidget* parent)
    : QFrame(parent), m_metrics(font()), m_animation(new QPropertyAnimation(this, "fader", this)) {
    m_animation->setDuration(kStepAnimationMs);
    connect(m_animation, &QPropertyAnimation::finished, this, &CRollingFrame::onAnimationFinished);
}

void CRollingFrame::addText(const QString& line) {
    m_lines.append(line);
    m_totalHeight = m_lines.size() * m_metrics.height();
}

void CRollingFrame::removeText(const QString& line) {
    m_lines.removeOne(line);
    m_totalHeight = m_lines.size() * m_metrics.height();
}

void CRollingFrame::setFader(qreal offset) {
    m_offset = int(offset);
    update();
}

void CRollingFrame::onAnimationFinished() {
    update();
}

void CRollingFrame::step() {
    const int next = m_offset - m_metrics.lineSpacing();
    if (next < -m_totalHeight) {
        m_offset = height() + m_metrics.height();
        update();
        return;
    }
    m_animation->stop();
    m_animation->setStartValue(qreal(m_offset));
    m_animation->setEndValue(qreal(next));
    m_animation->start();
}

QString CRollingFrame::shownText(const QString& line) const {
    return m_metrics.elidedText(line, Qt::ElideRight, qMax(0, width() - m_x));
}

bool CRollingFrame::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // The whole of a cut line, as the tip over it.
        const QPoint at = static_cast<QHelpEvent*>(event)->pos();
        int baseline = m_offset;
        for (const QString& line : qAsConst(m_lines)) {
            const QRect drawn(0, baseline - m_metrics.ascent(), width(), m_metrics.height());
            if (drawn.contains(at) && shownText(line) != line) {
                QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), plainToolTip(line),
                                   this);
                return true;
            }
            baseline += m_metrics.height();
        }
        QToolTip::hideText();
        return true;
    }
    const bool handled = QFrame::event(event);
    if (event->type() == QEvent::MouseButtonPress)
        emit clicked();
    return handled;
}

void CRollingFrame::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(255, 255, 255));
    const int fontHeight = m_metrics.height();
    int y = m_offset;
    for (const QString& line : qAsConst(m_lines)) {
        if (y >= -fontHeight) {
            if (y > height())
                break;
            painter.drawText(m_x, y, shownText(line));
        }
        y += fontHeight;
    }
}

void CRollingFrame::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    if (!m_timer)
        m_timer = startTimer(kStepIntervalMs);
}

void CRollingFrame::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    if (m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    }
}

void CRollingFrame::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer)
        step();
    else
        QFrame::timerEvent(event);
}

void CRollingFrame::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
}

#include "moc_RollingFrame.cpp"
