// The floating frame's collapse and spring-back as the mouse leaves and enters; CLine's line.

#include "client/widgets/FloatingFrame.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>

#include "client/foundation/Skin.h"

// Shrinks and restores a frame along one axis as the mouse leaves and enters, but only while it is
// floating. CLine is independent of it and paints a fading separator.
CFloatingFrame::CFloatingFrame(QWidget* parent, int side, const QSize& expandedSize)
    : QFrame(parent), m_side(side), m_expandedSize(expandedSize) {}

void CFloatingFrame::setFloating(bool floating) {
    m_floating = floating;
    // Changing a window's flags hides it, so it has to be shown again afterwards.
    if (floating)
        setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
}

void CFloatingFrame::setExpanded(bool expanded) {
    if (!m_floating)
        return;
    // With an expanded size of 300 x 200, side 1 switches the width between 300 and 1 and leaves
    // the height alone. The remaining pixel is what the mouse can enter to bring the frame back.
    if (m_side == 1 || m_side == 2)
        setFixedWidth(expanded ? m_expandedSize.width() : 1);
    else if (m_side == 3 || m_side == 4)
        setFixedHeight(expanded ? m_expandedSize.height() : 1);
}

void CFloatingFrame::enterEvent(QEvent* event) {
    setExpanded(true);
    QFrame::enterEvent(event);
}

void CFloatingFrame::leaveEvent(QEvent* event) {
    setExpanded(false);
    QFrame::leaveEvent(event);
}

void CFloatingFrame::keyPressEvent(QKeyEvent* event) {
    // The base handler would ignore the key and so pass it to the parent; without that call the
    // event stays accepted.
    emit sig_KeyPressEvent(event->key());
}

CLine::CLine(QWidget* parent) : QWidget(parent) {}

void CLine::paintEvent(QPaintEvent*) {
    const QRect r = rect();
    const QColor color = skinTextColor();
    QColor transparent = color;
    transparent.setAlpha(0);
    QLinearGradient gradient(r.topLeft(), r.bottomRight());
    gradient.setColorAt(0, color);
    gradient.setColorAt(0.4, color);
    gradient.setColorAt(1, transparent);
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    // Only the lower half is filled: a 100 x 4 widget gets a bar 99 wide and 2 high, starting at y
    // = 2.
    painter.drawRect(r.left(), r.height() / 2, r.right(), r.height() / 2);
}

#include "moc_FloatingFrame.cpp"
