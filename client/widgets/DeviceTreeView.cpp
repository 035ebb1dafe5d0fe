// The filtered device tree's expanding, pattern and scrolling, and the tour tree's device menu.

#include "client/widgets/DeviceTreeView.h"

#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <functional>

#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemRoles.h"
#include "client/foundation/PlainToolTip.h"
#include "client/widgets/DeviceFilterModels.h"
#include "client/widgets/ElidedText.h"

// Shows a device model through a filter proxy that the view owns, so the view's own indexes belong
// to the proxy and source indexes must be mapped first. A search sets the pattern, which filters
// the rows, and then expands what is left; the column is fitted after that. Work asked for while
// the view is hidden is noted in flags and done in showEvent(). Open states are taken by node id
// before rows vanish and given back when they return. The tour tree adds a menu on top of the
// right-click signal.
CMyFilterTreeView::CMyFilterTreeView(QWidget* parent)
    : QTreeView(parent), m_proxy(new CMyFilterProxyModel(this)) {
    header()->hide();
    // The view does not scroll by itself when the current row changes; setCurrentSourceIndex()
    // does its own scrolling.
    setAutoScroll(false);
    setItemDelegate(new CShownRowDelegate(this));
    setTextElideMode(elidedtext::kNameCut);
    // The qualified call matters: this class's setModel() would make the proxy its own source.
    QTreeView::setModel(m_proxy);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont viewFont = font();
    viewFont.setPointSize(10);
    setFont(viewFont);
    connect(this, &QTreeView::collapsed, this, &CMyFilterTreeView::onexpand_collapse);
    connect(this, &QTreeView::expanded, this, &CMyFilterTreeView::onexpand_collapse);
    // A reset model (the organisation read again at a login) comes back with its rows closed.
    connect(m_proxy, &QAbstractItemModel::modelAboutToBeReset, this,
            &CMyFilterTreeView::keepOpenRows);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &CMyFilterTreeView::reopenKeptRows);
}

CMyFilterTreeView::~CMyFilterTreeView() {
    // The view lets go of the proxy before it is deleted. Deleting it here also takes it off the
    // view's child list, so it is not deleted a second time.
    QTreeView::setModel(nullptr);
    delete m_proxy;
}

void CMyFilterTreeView::setModel(QAbstractItemModel* model) {
    m_proxy->setSourceModel(model);
}

QSize CMyFilterTreeView::sizeHint() const {
    QSize size = QTreeView::sizeHint();
    size.setWidth(200);
    return size;
}

void CMyFilterTreeView::mousePressEvent(QMouseEvent* event) {
    // The base class goes first because it is what moves the current index to a pressed row.
    QTreeView::mousePressEvent(event);
    if (event->button() == Qt::RightButton && currentIndex().isValid())
        emit rightClicked(currentIndex());
}

void CMyFilterTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeView::mouseDoubleClickEvent(event);
}

void CMyFilterTreeView::expand() {
    if (!isVisible()) {
        m_expandWhenShown = true;
        return;
    }
    m_expandWhenShown = false;
    bool expanded = false;
    // While this is set, onexpand_collapse() ignores the signals from the rows opened below, and a
    // single fit follows the loop.
    m_expanding = true;
    const bool searching = !m_proxy->filterRegularExpression().pattern().isEmpty();
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        const QModelIndex top = m_proxy->index(row, 0);
        // A top row the operator closed before a reload stays closed.
        if (searching || m_keptOpen.value(top.data(itemrole::NodeId).toString(), true)) {
            // The call stands before the "or" so that it still runs once an earlier row has set
            // the flag.
            expanded = expandRow(top, searching) || expanded;
        }
    }
    m_expanding = false;
    if (expanded)
        fitColumn();
}

// Expands the row; while searching also the departments below it, and a device whose name
// alone does not match (it passed by a channel's name or an id): every match is in view.
bool CMyFilterTreeView::expandRow(const QModelIndex& index, bool searching) {
    bool expanded = false;
    if (!isExpanded(index)) {
        QTreeView::expand(index);
        expanded = true;
    }
    if (!searching) {
        return expanded;
    }
    const QRegularExpression pattern = m_proxy->filterRegularExpression();
    for (int row = 0; row < m_proxy->rowCount(index); ++row) {
        const QModelIndex child = m_proxy->index(row, 0, index);
        const int type = child.data(itemrole::NodeType).toInt();
        // Departments nest, so they are followed down to any depth. A device is opened only when
        // its own name does not explain the match; one found by name stays as it is.
        if (type == nodetype::Department) {
            expanded = expandRow(child, true) || expanded;
        } else if ((type == nodetype::Device || type == nodetype::SingleNodeDevice) &&
                   !child.data(Qt::DisplayRole).toString().contains(pattern) &&
                   m_proxy->rowCount(child) > 0 && !isExpanded(child)) {
            QTreeView::expand(child);
            expanded = true;
        }
    }
    return expanded;
}

void CMyFilterTreeView::expand(const QModelIndex& index) {
    if (index.isValid() && !isExpanded(index))
        QTreeView::expand(index);
}

void CMyFilterTreeView::onexpand_collapse() {
    // The view sends these signals from inside its own layout pass too (expandAll and its kin);
    // measuring the column there lays the rows out again under the pass that is walking them.
    // The fit therefore follows in a later turn of the event loop, once for any number of rows.
    if (m_expanding || m_fitQueued)
        return;
    m_fitQueued = true;
    // The view is the context object, so the queued call is dropped if the view is destroyed
    // first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the fit, so that a row opened later can queue a new one.
            m_fitQueued = false;
            fitColumn();
        },
        Qt::QueuedConnection);
}

void CMyFilterTreeView::fitColumn() {
    if (!isVisible()) {
        m_fitWhenShown = true;
        return;
    }
    m_fitWhenShown = false;
    resizeColumnToContents(0);
}

void CMyFilterTreeView::showEvent(QShowEvent* event) {
    QTreeView::showEvent(event);
    // Expanding comes first because the fit it makes clears m_fitWhenShown, which saves measuring
    // the column twice.
    if (m_expandWhenShown)
        expand();
    if (m_fitWhenShown)
        fitColumn();
}

bool CMyFilterTreeView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) {
        return QTreeView::viewportEvent(event);
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString text = index.data(Qt::DisplayRole).toString();
    // Empty space, rows with a tip of their own and rows without text are left to the standard
    // handling.
    if (!index.isValid() || !index.data(Qt::ToolTipRole).isNull() || text.isEmpty()) {
        return QTreeView::viewportEvent(event);
    }
    if (textCut(index, text)) {
        // The tip is tied to the visible part of the row and goes away when the mouse leaves it.
        const QRect shown = visualRect(index).intersected(viewport()->rect());
        QToolTip::showText(help->globalPos(), plainToolTip(text), viewport(), shown);
    } else {
        // Takes down a tip still showing from another row.
        QToolTip::hideText();
    }
    return true;
}

namespace {

// Gives the view the option a styled delegate paints a row with: check box, icon and text.
class RowOption : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::initStyleOption;
};

}  // namespace

bool CMyFilterTreeView::textCut(const QModelIndex& index, const QString& text) const {
    // The room the style leaves the text (the cell less its check box and icon) up to the view's
    // edge, less the item's text margins.
    QStyleOptionViewItem option = viewOptions();
    option.rect = visualRect(index);
    const RowOption row;
    row.initStyleOption(&option, index);
    const QRect area = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // With text from 20 to 119, a viewport ending at 99 and a margin of 3, the right edge is 99
    // and the room is 99 - 20 + 1 - 6 = 74 pixels.
    const int right = qMin(area.right(), viewport()->rect().right());
    const int room = right - area.left() + 1 - 2 * margin;
    return fontMetrics().horizontalAdvance(text) > room;
}

void CMyFilterTreeView::patternChanged(const QString& text) {
    QString pattern = text;
    // Dots are made literal, since they are common in addresses: "10.0" becomes "10\.0" and no
    // longer matches "10x0". The rest of the text is used as a regular expression.
    pattern.replace(QLatin1String("."), QLatin1String("\\."));
    m_proxy->setFilterRegularExpression(
        QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption));
}

void CMyFilterTreeView::searchActived(const QString& text) {
    // The rows must be filtered first, because expand() walks the proxy's rows and reads its
    // pattern.
    patternChanged(text);
    expand();
}

void CMyFilterTreeView::setAllHidden(bool hidden) {
    // The open states have to be read before the filter removes the rows.
    if (hidden) {
        keepOpenRows();
    }
    // The flag alone changes nothing on screen; the pattern set next makes the proxy filter again,
    // so the flag must already be in place.
    m_proxy->setAllHidden(hidden);
    patternChanged(QString());
    if (!hidden) {
        reopenKeptRows();
    }
    // After a refill this opens top rows with no remembered state. After hiding there are no rows
    // to walk.
    expand();
}

void CMyFilterTreeView::keepOpenRows() {
    // An empty tree (hidden, or reset already) keeps what was taken while it showed rows.
    if (m_proxy->rowCount() == 0) {
        return;
    }
    m_keptOpen.clear();
    const std::function<void(const QModelIndex&)> take = [&](const QModelIndex& parent) {
        for (int row = 0; row < m_proxy->rowCount(parent); ++row) {
            const QModelIndex index = m_proxy->index(row, 0, parent);
            // Rows without children have no open state worth keeping.
            if (m_proxy->hasChildren(index)) {
                m_keptOpen.insert(index.data(itemrole::NodeId).toString(), isExpanded(index));
                // Closed rows are walked too, because the view remembers which rows are open
                // beneath them. If two rows share an id, the one read last wins.
                take(index);
            }
        }
    };
    take(QModelIndex());
}

void CMyFilterTreeView::reopenKeptRows() {
    if (m_keptOpen.isEmpty() || m_proxy->rowCount() == 0) {
        return;
    }
    // Keeps the restored rows from queuing a fit; one is made at the end.
    m_expanding = true;
    const std::function<void(const QModelIndex&)> give = [&](const QModelIndex& parent) {
        for (int row = 0; row < m_proxy->rowCount(parent); ++row) {
            const QModelIndex index = m_proxy->index(row, 0, parent);
            if (!m_proxy->hasChildren(index)) {
                continue;
            }
            const auto kept = m_keptOpen.constFind(index.data(itemrole::NodeId).toString());
            // A row whose id was not seen before is left as the view has it.
            if (kept != m_keptOpen.constEnd()) {
                setExpanded(index, kept.value());
            }
            give(index);
        }
    };
    give(QModelIndex());
    m_expanding = false;
    fitColumn();
}

void CMyFilterTreeView::setCurrentSourceIndex(const QModelIndex& sourceIndex) {
    // A row that the filter rejects has no proxy index, and the call then changes nothing.
    const QModelIndex index = m_proxy->mapFromSource(sourceIndex);
    if (!index.isValid())
        return;
    expandParent(index);
    setCurrentIndex(index);
    scrollToIndex(index, PositionAtTop);
}

void CMyFilterTreeView::expandParent(const QModelIndex& index) {
    // Only the direct parent is opened here; scrollToIndex() opens the ancestors above it.
    const QModelIndex parent = index.parent();
    if (parent.isValid())
        QTreeView::expand(parent);
}

namespace {
// The rows of the view that are shown, top to bottom (each ancestor expanded).
QModelIndexList visibleRows(const QTreeView* view) {
    QModelIndexList rows;
    const QAbstractItemModel* model = view->model();
    // An empty model gives an invalid first index and so an empty list. The position in the list
    // is the row's number on screen, which scrollVerticallyTo() uses as a scroll value.
    for (QModelIndex i = model->index(0, 0, view->rootIndex()); i.isValid();
         i = view->indexBelow(i))
        rows.append(i);
    return rows;
}

int depthOf(const QModelIndex& index) {
    int depth = 0;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) ++depth;
    return depth;
}
}  // namespace

void CMyFilterTreeView::scrollToIndex(const QModelIndex& index, ScrollHint hint) {
    if (index.row() < 0 || index.column() < 0 || index.model() != model())
        return;
    // Pending layout work is done now, so that the positions and scroll ranges read below match
    // the current rows.
    executeDelayedItemsLayout();
    updateGeometries();
    if (state() == NoState && itemsExpandable()) {
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) {
            if (!isExpanded(p))
                QTreeView::expand(p);
        }
        // Opening ancestors moved rows, so the layout has to be brought up to date again.
        executeDelayedItemsLayout();
        updateGeometries();
    }
    const QModelIndex row = index.sibling(index.row(), 0);
    // Past this check the row is known to be laid out. scrollVerticallyTo() relies on that: for a
    // row not shown its indexOf() would give -1, which rows.at() cannot take.
    if (!visibleRows(this).contains(row))
        return;
    scrollVerticallyTo(index, hint);
    // With an indentation of 20, a row two levels down in column 0 scrolls to 40. The scroll bar
    // limits the value to its own range.
    horizontalScrollBar()->setValue(header()->sectionPosition(index.column()) +
                                    indentation() * depthOf(index));
}

void CMyFilterTreeView::scrollVerticallyTo(const QModelIndex& index, ScrollHint hint) {
    QScrollBar* bar = verticalScrollBar();
    const QRect area = viewport()->rect();
    // In this mode the scroll bar counts rows, not pixels.
    if (verticalScrollMode() == ScrollPerItem) {
        const QModelIndexList rows = visibleRows(this);
        int item = rows.indexOf(index.sibling(index.row(), 0));
        const int top = bar->value();
        const int bottom = top + bar->pageStep();
        // With the top at 10 and a page of 5, rows 10 to 14 are already in view.
        if (hint == EnsureVisible && item >= top && item < bottom)
            return;
        if (hint == PositionAtTop || (hint == EnsureVisible && item < top)) {
            bar->setValue(item);
            return;
        }
        const int itemHeight = rowHeight(rows.at(item));
        // The loop walks up from the target, taking row heights off y, to find the row that must
        // be at the top. With rows of 20 in an area of 100 and target 12, bottom starts at 100 and
        // stops at row 8, so rows 8 to 12 show. Centre starts at 69 and stops at row 10, which
        // puts 12 in the middle.
        int y = hint == PositionAtCenter ? area.height() / 2 + itemHeight - 1 : area.height();
        if (y > itemHeight) {
            while (item >= 0) {
                y -= rowHeight(rows.at(item));
                if (y < 0) {
                    ++item;
                    break;
                }
                --item;
            }
        }
        // The walk ends at -1 when it runs past the first row.
        bar->setValue(qMax(item, 0));
        return;
    }
    // The cell is in viewport coordinates, so its top is the distance still to scroll in pixel
    // mode.
    const QRect cell(columnViewportPosition(index.column()), visualRect(index).top(),
                     columnWidth(index.column()), rowHeight(index));
    if (cell.isEmpty())
        return;
    if (hint == EnsureVisible && area.contains(cell)) {
        viewport()->update(cell);
        return;
    }
    // A cell taller than the viewport counts as above, so that its top edge is the part shown.
    const bool above =
        hint == EnsureVisible && (cell.top() < area.top() || area.height() < cell.height());
    const bool below =
        hint == EnsureVisible && cell.bottom() > area.bottom() && cell.height() < area.height();
    // For centring, with a value of 300 and a cell of height 20 at 140 in an area of 100, 140 - 80
    // / 2 adds 100; at 400 the cell sits at 40.
    int value = bar->value();
    if (hint == PositionAtTop || above)
        value += cell.top();
    else if (hint == PositionAtBottom || below)
        value += cell.bottom() - area.height();
    else if (hint == PositionAtCenter)
        value += cell.top() - (area.height() - cell.height()) / 2;
    bar->setValue(value);
}

CTourDeviceTree::CTourDeviceTree(QWidget* parent) : CMyFilterTreeView(parent) {
    connect(this, &CMyFilterTreeView::rightClicked, this, &CTourDeviceTree::onRightClicked);
}

void CTourDeviceTree::onRightClicked(const QModelIndex& index) {
    // Other node types, single-node devices among them, get no menu.
    if (index.data(itemrole::NodeType).toInt() != nodetype::Device)
        return;
    // Stored before the menu opens, because onMenuTriggered() receives only the action and takes
    // the device from here.
    m_deviceId = index.data(itemrole::NodeId).toString();
    QMenu menu(this);
    QAction* add =
        menu.addAction(CInitLanguage::instance()->getString(QStringLiteral("Tour.AddDevice")));
    add->setData(kAddDeviceAction);
    connect(&menu, &QMenu::triggered, this, &CTourDeviceTree::onMenuTriggered);
    // exec() returns only after the menu has closed, so the menu can live on the stack.
    menu.exec(QCursor::pos());
}

void CTourDeviceTree::onMenuTriggered(QAction* action) {
    if (action && action->data().toInt() == kAddDeviceAction)
        emit addDevice(m_deviceId);
}

#include "moc_DeviceTreeView.cpp"
