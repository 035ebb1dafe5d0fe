// The flow layout's line wrapping, its spacing from the style, and its height for a width.

#include "client/widgets/FlowLayout.h"

#include <QWidget>

#include <algorithm>

// Arranges items in lines through one routine, doLayout, which either places them or only measures
// the height they need. heightForWidth uses the measuring run and setGeometry the placing one, so
// both wrap alike. Spacings come from the constructor or, when negative, from the parent's style
// or layout.
FlowLayout::FlowLayout(QWidget* parent, int margin, int hSpacing, int vSpacing)
    : QLayout(parent), m_hSpace(hSpacing), m_vSpace(vSpacing) {
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::FlowLayout(int margin, int hSpacing, int vSpacing)
    : m_hSpace(hSpacing), m_vSpace(vSpacing) {
    setContentsMargins(margin, margin, margin, margin);
}

// The layout owns its items and deletes them here; deleting a widget's item does not delete the
// widget.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

int FlowLayout::horizontalSpacing() const {
    return m_hSpace >= 0 ? m_hSpace : smartSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int FlowLayout::verticalSpacing() const {
    return m_vSpace >= 0 ? m_vSpace : smartSpacing(QStyle::PM_LayoutVerticalSpacing);
}

QLayoutItem* FlowLayout::takeAt(int index) {
    // Callers that empty a layout, like the destructor, loop until they get null.
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const {
    return doLayout(QRect(0, 0, width, 0), true);
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    // The minimum is the largest single item, not a sum: items of 40 x 20 and 60 x 10 give 60 x 20
    // plus margins.
    for (QLayoutItem* item : m_items) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int FlowLayout::itemSpacing(QLayoutItem* item, int ownSpacing, Qt::Orientation orientation) const {
    // A spacing of -1 means that neither the constructor nor the parent gave one, so the item's
    // own style is asked for the gap between two push buttons.
    if (ownSpacing != -1)
        return ownSpacing;
    QWidget* widget = item->widget();
    if (!widget)
        return ownSpacing;
    return widget->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                          orientation);
}

int FlowLayout::doLayout(const QRect& rect, bool testOnly) const {
    int left, top, right, bottom;
    getContentsMargins(&left, &top, &right, &bottom);
    const QRect area = rect.adjusted(left, top, -right, -bottom);
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem* item : m_items) {
        const int spaceX = itemSpacing(item, horizontalSpacing(), Qt::Horizontal);
        const int spaceY = itemSpacing(item, verticalSpacing(), Qt::Vertical);
        const QSize hint = item->sizeHint();
        int nextX = x + hint.width() + spaceX;
        // The gap after the item does not count towards its fit, and the first item of a line
        // stays there even if too wide, since lineHeight is still 0. In a width of 100 with no
        // margins and spacing 5, three 45 x 20 items go to x = 0 and 50, then to (0, 25), for a
        // height of 45.
        if (nextX - spaceX > area.right() && lineHeight > 0) {
            x = area.x();
            y = y + lineHeight + spaceY;
            nextX = x + hint.width() + spaceX;
            lineHeight = 0;
        }
        if (!testOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x = nextX;
        lineHeight = std::max(lineHeight, hint.height());
    }
    // y already includes the top margin, so only the bottom one is added.
    return y + lineHeight - rect.y() + bottom;
}

int FlowLayout::smartSpacing(QStyle::PixelMetric metric) const {
    QObject* parent = this->parent();
    if (!parent)
        return -1;
    if (parent->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(parent);
        return widget->style()->pixelMetric(metric, nullptr, widget);
    }
    // A layout's parent is either a widget or another layout, so the cast holds for a nested one.
    return static_cast<QLayout*>(parent)->spacing();
}
