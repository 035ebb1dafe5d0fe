#pragma once
// The raised header-bar look that drawer headers and category rows paint with.

#include <QColor>
#include <QPalette>
#include <QRect>

class QPainter;

// The raised header-bar look shared by drawer headers and category rows: a light vertical
// gradient of the palette's button colour between a highlight line and an outline.
namespace headerbar {

// The palette's button colour, or (230, 230, 230) when the button brush is a gradient or texture.
QColor baseColor(const QPalette& palette);
// Fills `rect` with the gradient from base lighter(102) down to base darker(106).
void paintGradient(QPainter& painter, const QRect& rect, const QColor& base);
inline QColor highlight(const QColor& base) {
    return base.lighter(130);
}
inline QColor outline(const QColor& base) {
    return base.darker(150);
}
// Where the header text goes: from 18 pixels right of the left edge, 22 pixels narrower.
inline QRect textRect(const QRect& rect) {
    return QRect(rect.left() + 18, rect.top(), rect.width() - 22, rect.height());
}

}  // namespace headerbar
