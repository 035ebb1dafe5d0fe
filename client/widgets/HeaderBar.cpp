// The header bar's base colour taken from the palette, and its vertical gradient fill.

#include "client/widgets/HeaderBar.h"

#include <QLinearGradient>
#include <QPainter>

namespace headerbar {

QColor baseColor(const QPalette& palette) {
    const QBrush button = palette.brush(QPalette::Button);
    if (button.gradient() || !button.texture().isNull())
        return QColor(230, 230, 230);
    return button.color();
}

void paintGradient(QPainter& painter, const QRect& rect, const QColor& base) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, base.lighter(102));
    gradient.setColorAt(1, base.darker(106));
    painter.fillRect(rect, gradient);
}

}  // namespace headerbar
