// Paints a category tree's top-level row as a header bar with its text centred and elided.

#include "client/widgets/SheetDelegate.h"

#include <QPainter>
#include <QTreeView>

#include "client/widgets/ElidedText.h"
#include "client/widgets/HeaderBar.h"

SheetDelegate::SheetDelegate(QTreeView* view, QWidget* parent)
    : QItemDelegate(parent), m_view(view) {}

void SheetDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    const QAbstractItemModel* model = index.model();
    // Only rows without a parent are headers; their children keep the usual item painting.
    if (!model || index.parent().isValid()) {
        QItemDelegate::paint(painter, option, index);
        return;
    }
    const QColor base = headerbar::baseColor(option.palette);
    const QRect r = option.rect;
    // When the header above is expanded, child rows may lie between the two, so this one needs its
    // own top edge. With its top at 40, the outline then goes on 40 and the highlight moves to 41;
    // otherwise the highlight is on 40 and the bottom outline of the bar above separates them.
    const QModelIndex above = index.row() > 0 ? model->index(index.row() - 1, 0) : QModelIndex();
    const bool aboveExpanded = above.isValid() && m_view->isExpanded(above);

    painter->save();
    headerbar::paintGradient(*painter, r, base);
    const int highlightY = r.top() + (aboveExpanded ? 1 : 0);
    painter->setPen(headerbar::highlight(base));
    painter->drawLine(r.left(), highlightY, r.right(), highlightY);
    painter->setPen(headerbar::outline(base));
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    if (aboveExpanded)
        painter->drawLine(r.topLeft(), r.topRight());

    const QRect textRect = headerbar::textRect(r);
    // The text is cut to the same rectangle it is centred in, so it cannot run past it.
    const QString text = elidedtext::name(
        option.fontMetrics, model->data(index, Qt::DisplayRole).toString(), textRect.width());
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(textRect, Qt::AlignCenter, text);
    painter->restore();
}

// The extra size goes to child rows too, not just to headers.
QSize SheetDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return QItemDelegate::sizeHint(option, index) + QSize(2, 4);
}

#include "moc_SheetDelegate.cpp"
