#pragma once
// SheetDelegate: paints a category tree's top-level rows as header bars.

#include <QItemDelegate>

class QTreeView;

// Delegate for a tree of categories: top-level rows are painted as raised header bars with
// their text centred; child rows are painted as usual.
class SheetDelegate : public QItemDelegate {
    Q_OBJECT
public:
    SheetDelegate(QTreeView* view, QWidget* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QTreeView* m_view;
};
