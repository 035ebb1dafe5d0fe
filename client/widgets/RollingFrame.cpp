// The rolling frame's timed upward steps while shown, its wrap-around, and its line painting.

#include "client/widgets/RollingFrame.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimerEvent>
#include <QToolTip>

#include "client/foundation/PlainToolTip.h"

// The animation drives the "fader" property, so each of its frames arrives through setFader, which
// cuts the value to whole pixels and repaints.
CRollingFrame::CRollingFrame(QWidget* parent)
    : QFrame(parent), m_metrics(font()), m_animation(new QPropertyAnimation(this, "fader", this)) {
    m_animation->setDuration(kStepAnimationMs);
    connect(m_animation, &QPropertyAnimation::finished, this, &CRollingFrame::onAnimationFinished);
}

void CRollingFrame::addText(const QString& line) {
    m_lines.append(line);
    m_totalHeight = m_lines.size() * linePitch();
}

// Of several equal lines only the first goes; an unknown line changes nothing.
void CRollingFrame::removeText(const QString& line) {
    m_lines.removeOne(line);
    m_totalHeight = m_lines.size() * linePitch();
}

int CRollingFrame::linePitch() const {
    // A pixel above and below the font's line: an underscore reaches below its descent.
    return m_metrics.lineSpacing() + 2;
}

// With a height of 50 and a pitch of 16, three rows fit and the 48-pixel band starts at 1. A frame
// lower than one pitch still gets one row, so the band then reaches past its edges.
QRect CRollingFrame::lineBand() const {
    const int pitch = linePitch();
    const int rows = qMax(1, height() / pitch);
    return QRect(0, (height() - rows * pitch) / 2, width(), rows * pitch);
}

QRect CRollingFrame::lineRect(int index) const {
    const int pitch = linePitch();
    return QRect(0, lineBand().top() + m_offset + index * pitch, width(), pitch);
}

void CRollingFrame::setFader(qreal offset) {
    m_offset = int(offset);
    update();
}

void CRollingFrame::onAnimationFinished() {
    update();
}

// Three lines of pitch 16 make a total of 48: the offset goes 0, -16, -32, -48, where the last
// line has just left. The next step would be -64, so the offset jumps without animation to the
// band's height, and the following step rolls the first line in.
void CRollingFrame::step() {
    const int next = m_offset - linePitch();
    if (next < -m_totalHeight) {
        m_offset = lineBand().height();  // the first line just under the band, a step away
        update();
        return;
    }
    // A step called during a running one starts from the offset reached so far.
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
        for (int i = 0; i < m_lines.size(); ++i) {
            const QString& line = m_lines.at(i);
            // Only the part of a line inside the band counts, so a line scrolled out gives no tip.
            if (lineRect(i).intersected(lineBand()).contains(at) && shownText(line) != line) {
                QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), plainToolTip(line),
                                   this);
                return true;
            }
        }
        QToolTip::hideText();
        return true;
    }
    const bool handled = QFrame::event(event);
    // The signal comes on the press of whichever button, after the frame's own handling.
    if (event->type() == QEvent::MouseButtonPress)
        emit clicked();
    return handled;
}

void CRollingFrame::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(255, 255, 255));
    // Only the band of whole lines shows: a line at rest is never cut through its letters.
    const QRect band = lineBand();
    painter.setClipRect(band);
    for (int i = 0; i < m_lines.size(); ++i) {
        const QRect r = lineRect(i);
        if (r.bottom() < band.top()) {
            continue;
        }
        if (r.top() > band.bottom()) {
            // Lines run downwards in order, so none after this one can show either.
            break;
        }
        painter.drawText(m_x, r.top() + 1 + m_metrics.ascent(), shownText(m_lines.at(i)));
    }
}

void CRollingFrame::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    // Zero means no timer; the check keeps a repeated show event from starting a second one.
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
