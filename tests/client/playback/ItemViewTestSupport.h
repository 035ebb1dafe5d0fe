#pragma once
// Where a person clicks in an item view.

#include <QAbstractItemView>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace itemclicks {

// The centre of the tick box of the item, in viewport coordinates.
inline QPoint checkBoxOf(QAbstractItemView* view, const QModelIndex& index) {
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.rect = view->visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    return view->style()
        ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view)
        .center();
}

}  // namespace itemclicks
