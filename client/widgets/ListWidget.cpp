// The list's hovered-row close icon, and its current-row, click and close reports.

#include "client/widgets/ListWidget.h"

#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemRoles.h"
#include "client/foundation/PlainToolTip.h"
#include "client/widgets/ElidedText.h"

void paintCloseIcon(QPainter* painter, const QStyleOptionViewItem& option) {
    const char* file = (option.state & QStyle::State_Selected) ? "/icon/closebutton.png"
                                                               : "/icon/darkclosebutton.png";
    const QIcon icon(CInitLanguage::instance()->skinPath() + QLatin1String(file));
    const QRect cell = option.rect;
    const QRect square(cell.right() - cell.height(), cell.top(), cell.height(), cell.height());
    icon.paint(painter, square, Qt::AlignRight | Qt::AlignVCenter, QIcon::Normal, QIcon::Off);
}

void sendHoverRefresh(QAbstractItemView* view) {
    QWidget* viewport = view->viewport();
    QMouseEvent move(QEvent::MouseMove, viewport->mapFromGlobal(QCursor::pos()), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

void CListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    const bool hovered = option.state & QStyle::State_MouseOver;
    if (hovered) {
        if (!(QApplication::mouseButtons() & Qt::LeftButton))
            m_pressedIndex = QPersistentModelIndex();
        const bool pressed = m_pressedIndex.isValid() && index == m_pressedIndex;
        painter->fillRect(option.rect,
                          pressed ? option.palette.dark() : option.palette.alternateBase());
    }
    QStyledItemDelegate::paint(painter, option, index);
    const bool fixedRow = index.sibling(index.row(), 0).data(itemrole::FixedRow).toInt() != 0;
    if (fixedRow || index.column() != m_closeColumn || !hovered)
        return;
    paintCloseIcon(painter, option);
}

void CListDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // A hint (a fixed row) reads in italics, in the list's own font and colour.
    if (index.sibling(index.row(), 0).data(itemrole::FixedRow).toInt() != 0) {
        option->font.setItalic(true);
        option->fontMetrics = QFontMetrics(option->font);
    }
}

QSize CListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(18);
    return size;
}

CListWidget::CListWidget(QWidget* parent) : QTreeWidget(parent), m_delegate(nullptr) {
    setColumnCount(2);
    viewport()->setAttribute(Qt::WA_Hover);
    m_delegate = new CListDelegate(this);
    setItemDelegate(m_delegate);
    setIndentation(0);
    setTextElideMode(elidedtext::kNameCut);
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    header()->hide();
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionResizeMode(1, QHeaderView::Fixed);
    header()->setMinimumSectionSize(qMin(header()->minimumSectionSize(), 16));
    header()->resizeSection(1, 16);
    setContextMenuPolicy(Qt::CustomContextMenu);
    installEventFilter(this);
    setUniformRowHeights(true);
    connect(this, &QAbstractItemView::clicked, this, &CListWidget::handleClicked);
    connect(this, &QAbstractItemView::pressed, this, &CListWidget::handlePressed);
    connect(this, &QAbstractItemView::doubleClicked, this, &CListWidget::handleDoubleClicked);
}

QTreeWidgetItem* CListWidget::addItem(const QString& text, const QVariant& data) {
    auto* item = new QTreeWidgetItem(this);
    item->setText(0, text);
    item->setData(0, itemrole::RowData, data);
    return item;
}

QTreeWidgetItem* CListWidget::addHintItem(const QString& hint) {
    QTreeWidgetItem* item = addItem(hint);
    item->setData(0, itemrole::FixedRow, 1);
    item->setToolTip(0, plainToolTip(hint));
    item->setTextAlignment(0, Qt::AlignCenter);
    item->setFirstColumnSpanned(true);
    return item;
}

int CListWidget::hintWidth(const QString& hint) const {
    QFont italic = font();
    italic.setItalic(true);
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return QFontMetrics(italic).horizontalAdvance(hint) + 2 * margin + 2 * frameWidth() + 2;
}

void CListWidget::removeItem(const QModelIndex& index) {
    const int row = index.row();
    if (row < 0 || row >= topLevelItemCount())
        return;
    delete takeTopLevelItem(row);
    const int count = topLevelItemCount();
    setCurrentRow(row < count ? row : count - 1);
}

void CListWidget::reportCurrent(const QModelIndex& current, const QModelIndex& previous) {
    emit currentRowChanged(current, previous);
    emit currentRowChanged(current.isValid() ? current.row() : -1,
                           previous.isValid() ? previous.row() : -1);
}

void CListWidget::setCurrentRow(int row) {
    if (QTreeWidgetItem* item = row >= 0 ? topLevelItem(row) : nullptr) {
        const QModelIndex previous = m_currentIndex;
        clearSelection();
        m_currentIndex = indexFromItem(item, 0);
        selectionModel()->select(m_currentIndex,
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(currentIndex(), QAbstractItemView::EnsureVisible);
        reportCurrent(m_currentIndex, previous);
    } else if (row == -1) {
        reportCurrent(QModelIndex(), QModelIndex());
    }
}

void CListWidget::setCurrentItemText(const QString& text) {
    if (QTreeWidgetItem* item = itemFromIndex(m_currentIndex))
        item->setText(0, text);
}

void CListWidget::activateIndex(const QModelIndex& index) {
    // A fixed row (a hint) is never selected: a press or Enter on it leaves the selection as is.
    if (index.sibling(index.row(), 0).data(itemrole::FixedRow).toInt() == 0) {
        selectionModel()->select(index,
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    emit activted(index);
}

void CListWidget::closeIndex(const QModelIndex& index) {
    emit closed(index);
}

void CListWidget::handlePressed(const QModelIndex& index) {
    if (index.column() == 0)
        activateIndex(index);
    else if (index.column() == m_delegate->closeColumn())
        m_delegate->setPressedIndex(index);
}

void CListWidget::handleClicked(const QModelIndex& index) {
    if (index.column() == m_delegate->closeColumn()) {
        closeIndex(index);
        sendHoverRefresh(this);
        return;
    }
    const QModelIndex row = index.sibling(index.row(), 0);
    if (row == QModelIndex(m_currentIndex) || row.data(itemrole::FixedRow).toInt() != 0)
        return;
    reportCurrent(row, m_currentIndex);
    m_currentIndex = row;
}

void CListWidget::handleDoubleClicked(const QModelIndex&) {}

bool CListWidget::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) {
        return QTreeWidget::viewportEvent(event);
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!index.isValid() || !index.data(Qt::ToolTipRole).isNull() || text.isEmpty()) {
        return QTreeWidget::viewportEvent(event);
    }
    // The room the style leaves the text: the cell less the item's text margins on both sides.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const QRect cell = visualRect(index);
    if (fontMetrics().horizontalAdvance(text) > cell.width() - 2 * margin) {
        QToolTip::showText(help->globalPos(), plainToolTip(text), viewport(), cell);
    } else {
        QToolTip::hideText();
    }
    return true;
}

bool CListWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != this || event->type() != QEvent::KeyPress || !currentIndex().isValid())
        return QTreeWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() != Qt::NoModifier)
        return false;
    switch (key->key()) {
        case Qt::Key_Enter:
        case Qt::Key_Return:
            activateIndex(currentIndex());
            return true;
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            closeIndex(currentIndex());
            return false;
        default:
            return false;
    }
}

#include "moc_ListWidget.cpp"
