// The grid-lined table's delegates, rows, close column and drops, and the table model's helpers.

#include "client/widgets/TableTree.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>

#include "client/foundation/ItemRoles.h"
#include "client/widgets/ElidedText.h"
#include "client/widgets/ListWidget.h"

namespace {
// The flag is kept in column 0, so every cell of a row gives the same answer; a row without the
// flag reads as 0 and is not closable.
bool isClosableRow(const QModelIndex& index) {
    return index.sibling(index.row(), 0).data(itemrole::Closable).toInt() != 0;
}

// Only the pen's colour is replaced, its width and style stay, and the restore hands the painter
// back as it came.
void drawGreyLine(QPainter* painter, const QPoint& from, const QPoint& to) {
    painter->save();
    QPen pen = painter->pen();
    pen.setColor(Qt::gray);
    painter->setPen(pen);
    painter->drawLine(from, to);
    painter->restore();
}
}  // namespace

void CTableTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const bool hovered = option.state & QStyle::State_MouseOver;
    if (isClosableRow(index)) {
        // The order matters: the background goes under the cell's own painting, the close icon
        // over it.
        if (hovered)
            painter->fillRect(option.rect, option.palette.alternateBase());
        QStyledItemDelegate::paint(painter, option, index);
        // closeColumn() can be overridden, but CTableTree::handleClicked tests kCloseColumn. A
        // delegate that moves the icon needs the click test moved with it.
        if (index.column() == closeColumn() && hovered)
            paintCloseIcon(painter, option);
    } else {
        QStyledItemDelegate::paint(painter, option, index);
    }
    drawGreyLine(painter, option.rect.topRight(), option.rect.bottomRight());
}

QSize CTableTreeDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Each row is 18 pixels high whatever its font or icon asks for, which fits the uniform row
    // heights CTableTree turns on.
    size.setHeight(18);
    return size;
}

CTableTree::CTableTree(QWidget* parent) : QTreeWidget(parent) {
    QFont tableFont = font();
    tableFont.setPointSize(9);
    setFont(tableFont);
    header()->setFont(tableFont);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Makes Qt repaint the viewport when the mouse enters or leaves, which the hover background
    // and close icon depend on.
    viewport()->setAttribute(Qt::WA_Hover);
    setTextElideMode(elidedtext::kNameCut);
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    header()->setStretchLastSection(false);
    header()->setDefaultAlignment(Qt::AlignCenter);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setUniformRowHeights(true);
    // The view does not take ownership of a delegate; the parent given here deletes it.
    setItemDelegate(new CTableTreeDelegate(this));
    connect(this, &QAbstractItemView::clicked, this, &CTableTree::handleClicked);
}

// Six labels with stretch column 1 let section 1 take the spare width and fix section 5 at 16
// pixels. A stretch column of -1 sets only the labels. If the stretch column is also the last one,
// the fixed mode wins, as it is set second.
void CTableTree::setHeaderLabels(const QStringList& labels, int stretchColumn) {
    QTreeWidget::setHeaderLabels(labels);
    const int last = labels.size() - 1;
    if (stretchColumn < 0 || stretchColumn > last)
        return;
    header()->setSectionResizeMode(stretchColumn, QHeaderView::Stretch);
    header()->setSectionResizeMode(last, QHeaderView::Fixed);
    // Qt 5 clamps sections to the minimum section size, which the style makes wider than 16.
    header()->setMinimumSectionSize(qMin(header()->minimumSectionSize(), 16));
    header()->resizeSection(last, 16);
}

QTreeWidgetItem* CTableTree::addRow(const QStringList& texts, const QVariant& data) {
    // Building the item with the tree as parent already appends it as a top-level row, and the
    // tree owns it.
    auto* item = new QTreeWidgetItem(this, texts);
    item->setData(0, itemrole::RowData, data);
    return item;
}

// Removes the row and hands back its value from column 0 under `role`. The value is read before
// the item is deleted, since taking an item out passes its ownership to this method. A row out of
// range removes nothing and gives an invalid variant.
QVariant CTableTree::takeRowData(int row, int role) {
    if (row < 0 || row >= topLevelItemCount())
        return QVariant();
    QTreeWidgetItem* item = takeTopLevelItem(row);
    const QVariant data = item->data(0, role);
    delete item;
    return data;
}

QVariant CTableTree::rowData(int row) const {
    const QTreeWidgetItem* item = row >= 0 ? topLevelItem(row) : nullptr;
    return item ? item->data(0, itemrole::RowData) : QVariant();
}

void CTableTree::setRowVisible(int row, bool visible) {
    if (QTreeWidgetItem* item = row >= 0 ? topLevelItem(row) : nullptr)
        item->setHidden(!visible);
}

void CTableTree::setAllExpanded(bool expanded) {
    for (int row = 0; row < topLevelItemCount(); ++row) topLevelItem(row)->setExpanded(expanded);
}

void CTableTree::removeAllRows() {
    while (topLevelItemCount() > 0) delete takeTopLevelItem(0);
}

bool CTableTree::remove(QTreeWidgetItem*) {
    return true;
}

void CTableTree::handleClicked(const QModelIndex& index) {
    if (index.column() != kCloseColumn)
        return;
    // A receiver may delete the row during the signal, so neither the index nor the item is used
    // after it.
    if (isClosableRow(index))
        emit closed(itemFromIndex(index));
    sendHoverRefresh(this);
}

// Entering and moving are accepted whatever is dragged; the data's format is tested only at the
// drop.
void CTableTree::dragEnterEvent(QDragEnterEvent* event) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void CTableTree::dragMoveEvent(QDragMoveEvent* event) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void CTableTree::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    const QStringList types = mimeTypes();
    // A drop must carry the first of the tree's own mime types. The base class's drop handling is
    // not called, so no row is inserted here.
    if (!data || types.isEmpty() || !data->hasFormat(types.first())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void CTableTree::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    QTreeWidget::drawRow(painter, option, index);
    // The style hint returns the colour as a plain int, so it is read back as an ARGB value. The
    // line is drawn after the cells and so lies over them, across the whole row.
    const QColor grid =
        QColor::fromRgba(uint(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    painter->save();
    painter->setPen(grid);
    painter->drawLine(option.rect.left(), option.rect.bottom(), option.rect.right(),
                      option.rect.bottom());
    painter->restore();
}

// Puts a new item in the cell, so whatever the old one held under other roles is lost; the model
// grows when the cell lies outside it.
bool TableModel::setCellText(int row, int column, const QString& text) {
    setItem(row, column, new QStandardItem(text));
    return true;
}

bool TableModel::removeRowAt(int row) {
    removeRow(row);
    return true;
}

// Unlike clear(), this keeps the columns and their header labels.
void TableModel::removeAllRows() {
    const int count = rowCount();
    if (count != 0)
        removeRows(0, count);
}

void CTreeGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const QRect r = option.rect;
    // The lines come before the cell here, so a background the cell paints covers them, whereas
    // CTableTreeDelegate draws its line last.
    drawGreyLine(painter, r.topRight(), r.bottomRight());
    drawGreyLine(painter, r.bottomLeft(), r.bottomRight());
    QStyledItemDelegate::paint(painter, option, index);
}

QSize CTreeGridDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    return QStyledItemDelegate::sizeHint(option, index) + QSize(2, 6);
}

#include "moc_TableTree.cpp"
