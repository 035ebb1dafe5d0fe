// The tour editor's windows: window count and tabs, the all-windows view and the window tables,
// and the cameras added, removed and edited in them.

#include <QTabBar>
#include <QTreeWidgetItem>

#include "client/controller/Client.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemRoles.h"
#include "client/foundation/Trace.h"
#include "client/foundation/WireText.h"
#include "client/tour/TourPlanTable.h"
#include "client/tour/TourRules.h"
#include "client/tour/TourTaskList.h"
#include "client/tour/TourTaskManagePanel.h"
#include "common/xml/MonitorScheme.h"
#include "ui_CTourTaskManagePanel.h"

namespace {

// The entry at that 0-based position of the window, or null.
MonitorChannel* entryAt(MonitorWindow* window, int position) {
    if (!window || position < 0) {
        return nullptr;
    }
    // The window itself keeps the place of the walk, so one walk must end before another over the
    // same window begins. Position 2 takes two steps; a position past the end runs into null,
    // which is returned.
    MonitorChannel* entry = window->GetFirstChannel();
    for (int i = 0; entry && i < position; ++i) {
        entry = window->GetNextChannel();
    }
    return entry;
}

// Numbers the rows 1, 2, ... in column 0.
void renumber(const QList<QTreeWidgetItem*>& rows) {
    for (int i = 0; i < rows.size(); ++i) {
        rows.at(i)->setText(0, QString::number(i + 1));
    }
}

QList<QTreeWidgetItem*> childrenOf(QTreeWidgetItem* row) {
    QList<QTreeWidgetItem*> children;
    for (int i = 0; i < row->childCount(); ++i) {
        children << row->child(i);
    }
    return children;
}

QList<QTreeWidgetItem*> rowsOf(QTreeWidget* table) {
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < table->topLevelItemCount(); ++i) {
        rows << table->topLevelItem(i);
    }
    return rows;
}

QString windowTabTitle(int number) {
    return CInitLanguage::instance()->getString(QStringLiteral("Monitor.Window")) +
           QLatin1Char(' ') + QString::number(number);
}

}  // namespace

QTreeWidgetItem* CTourTaskManagePanel::windowRow(int index) const {
    return m_allWindows->topLevelItem(index);
}

// Tables and all-windows rows are made once and kept, while tabs are added and removed. Going from
// 9 windows to 4 removes the tabs of windows 5 to 9 and hides and empties their rows; going back
// to 9 uses the same tables and rows again.
void CTourTaskManagePanel::showWindows(int n) {
    // A table and its row are made in the same step, so m_planTables.at(i) and top-level row i
    // stand for the same window, an order the rest of the code indexes by.
    while (m_planTables.size() < n) {
        const int number = m_planTables.size() + 1;
        auto* table = new CTourPlanTable(m_ui->center);
        table->setObjectName(QStringLiteral("PlanTable%1").arg(number));
        table->setWindowNumber(number);
        table->setEditable(m_editable);
        table->hide();
        connect(table, &CTableTree::closed, this, &CTourTaskManagePanel::removeChannel);
        connect(table, &CTourPlanTable::tableShow, this, &CTourTaskManagePanel::tableWndShow);
        m_planTables << table;
        auto* row = new QTreeWidgetItem(m_allWindows, QStringList(windowTabTitle(number)));
        // The row has no children until it is expanded, and without this policy Qt would show no
        // arrow to expand it with.
        row->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        row->setFirstColumnSpanned(true);
    }
    // One tab is the all-windows tab, hence the minus one. For the same reason the count before
    // adding is the right number for the title: with 1 tab present, the next is window 1.
    while (m_tabBar->count() - 1 < n) {
        m_tabBar->addTab(windowTabTitle(m_tabBar->count()));
    }
    if (m_tabBar->count() - 1 > n) {
        // Tabs go from the end, which keeps tab k on window k. If the current tab goes, Qt makes
        // another one current and changeCurrentWnd swaps the view.
        while (m_tabBar->count() - 1 > n) {
            m_tabBar->removeTab(m_tabBar->count() - 1);
        }
        qCDebug(lcClient, "m_planlist row count = %d", m_allWindows->topLevelItemCount());
    }
    for (int i = 0; i < m_allWindows->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = windowRow(i);
        row->setHidden(i >= n);
        if (i >= n) {
            row->setExpanded(false);
            qDeleteAll(row->takeChildren());
        }
    }
}

void CTourTaskManagePanel::changeWndNum(const QString& text) {
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 1 || n > MonitorTask::kMaxWindows) {
        return;
    }
    m_wndCount = n;
    showWindows(n);
    if (m_isNewTask) {
        for (int i = 1; i < n; ++i) {
            windowRow(i)->setExpanded(false);
        }
    }
    // While setCurrentTask fills the form, the count comes from the task and is not written back;
    // a later choice by the operator goes into the copy at once.
    if (m_formLoaded && m_currentTask) {
        m_currentTask->SetWindowCount(n);
    }
}

// Tab 3 gives the table at index 2 and m_currentWnd 2; tab 0, or a tab without a table, gives the
// all-windows view and m_currentWnd -1, by which addChannel and currentEntry decide where to look
// for the window.
void CTourTaskManagePanel::changeCurrentWnd(int tab) {
    QWidget* next = tab >= 1 && tab <= m_planTables.size()
                        ? static_cast<QWidget*>(m_planTables.at(tab - 1))
                        : static_cast<QWidget*>(m_allWindows);
    m_currentWnd = next == m_allWindows ? -1 : tab - 1;
    if (next == m_currentView) {
        return;
    }
    m_currentView->hide();
    m_ui->m_centerLayout->removeWidget(m_currentView);
    m_currentView = next;
    m_ui->m_centerLayout->addWidget(next);
    next->show();
}

void CTourTaskManagePanel::tableWndShow(CTourPlanTable* table) {
    table->loadTask(m_currentTask);
}

void CTourTaskManagePanel::loadWindowTables(int count) {
    for (int i = 0; i < count && i < m_planTables.size(); ++i) {
        m_planTables.at(i)->loadTask(m_currentTask);
    }
}

// Collapses and empties the window rows without reading the task; expanding one loads it again
// through onTableTreeExpanded. It runs on a change of task so that no camera row of the former one
// stays.
void CTourTaskManagePanel::checkPlanList() {
    for (int i = 0; i < m_allWindows->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = windowRow(i);
        row->setExpanded(false);
        qDeleteAll(row->takeChildren());
    }
}

void CTourTaskManagePanel::onTableTreeExpanded(const QModelIndex& index) {
    if (!index.parent().isValid()) {
        reloadWindowRow(m_allWindows->topLevelItem(index.row()));
    }
}

void CTourTaskManagePanel::reloadWindowRow(QTreeWidgetItem* row) {
    if (!row) {
        return;
    }
    // takeChildren hands the rows to the caller, who must delete them. New rows are then made in
    // the order of the entries, so row position and entry position agree, which the methods that
    // remove and edit cameras rely on.
    qDeleteAll(row->takeChildren());
    MonitorWindow* window =
        m_currentTask ? m_currentTask->GetWindow(m_allWindows->indexOfTopLevelItem(row)) : nullptr;
    if (!window) {
        return;
    }
    int position = 0;
    for (MonitorChannel* c = window->GetFirstChannel(); c; c = window->GetNextChannel()) {
        CTourPlanTable::fillChannelRow(new QTreeWidgetItem(row), ++position, *c);
    }
}

void CTourTaskManagePanel::refreshWindowRow(int index) {
    QTreeWidgetItem* row = windowRow(index);
    if (row && row->isExpanded()) {
        reloadWindowRow(row);
    }
}

void CTourTaskManagePanel::addChannel(const QModelIndex& index) {
    if (index.data(itemrole::NodeType).toInt() == nodetype::Channel) {
        addChannel(index.data(itemrole::NodeId).toString());
    }
}

void CTourTaskManagePanel::addChannel(const QString& channelId) {
    if (channelId.isEmpty() || CClient::instance()->getChannelName(channelId).isEmpty() ||
        !m_currentTask) {
        return;
    }
    int window = m_currentWnd;
    if (window < 0) {
        // With no window chosen in the all-windows view the camera goes to the first window, as
        // it would were that window's tab shown: a double click never goes unanswered.
        QTreeWidgetItem* target = m_allWindows->currentItem();
        // A camera row stands for its window: with a camera of window 3 current, the target
        // becomes its parent, at index 2.
        if (target && target->parent()) {
            target = target->parent();
        }
        window = target ? m_allWindows->indexOfTopLevelItem(target) : 0;
    }
    MonitorWindow* taskWindow = m_currentTask->GetWindow(window);
    if (!taskWindow) {
        return;
    }
    const int stay = tourrules::staySeconds(m_ui->hourSpin->value(), m_ui->minSpin->value(),
                                            m_ui->secSpin->value());
    // Cut to the field's size less one byte, which leaves room for the closing zero.
    const QByteArray id = toGb18030Field(channelId, sizeof(MonitorChannel::id) - 1);
    MonitorChannel* entry = taskWindow->AddChannel(
        id.constData(), m_ui->StreamTypeComboBox->currentIndex() + 1, stay, 0);
    if (m_currentWnd >= 0) {
        CTourPlanTable* table = m_planTables.at(window);
        CTourPlanTable::fillChannelRow(new QTreeWidgetItem(table), table->topLevelItemCount(),
                                       *entry);
    }
    QTreeWidgetItem* row = windowRow(window);
    // A row that is expanded already emits no signal when expanded again, so it is reloaded
    // directly.
    if (row->isExpanded()) {
        reloadWindowRow(row);
    } else {
        row->setExpanded(true);  // loads its rows
    }
}

void CTourTaskManagePanel::removeChannel(QTreeWidgetItem* item) {
    // Window rows are made without a node id, so closing one does nothing.
    if (!item || item->data(0, itemrole::NodeId).toString().isEmpty()) {
        return;
    }
    if (item->treeWidget() == m_allWindows) {
        removeFromAllWindows(item);
    } else if (auto* table = qobject_cast<CTourPlanTable*>(item->treeWidget())) {
        removeFromTable(table, item);
    }
}

void CTourTaskManagePanel::removeFromAllWindows(QTreeWidgetItem* item) {
    QTreeWidgetItem* parent = item->parent();
    if (!parent) {
        return;
    }
    const int window = m_allWindows->indexOfTopLevelItem(parent);
    const int position = parent->indexOfChild(item);
    delete item;
    renumber(childrenOf(parent));
    // The entry at the row's position: the same camera may stand in the window twice.
    if (MonitorWindow* taskWindow = m_currentTask ? m_currentTask->GetWindow(window) : nullptr) {
        taskWindow->RemoveChannelAt(position);
    }
}

void CTourTaskManagePanel::removeFromTable(CTourPlanTable* table, QTreeWidgetItem* item) {
    const int position = table->indexOfTopLevelItem(item);
    // The tour may have been started (or stopped) since the task was chosen.
    followRunningTour(m_currentTask);
    // Read after followRunningTour has brought the flag up to date. remove is called in both cases
    // so that a refusal gets its message; the task's entry goes only when the table was editable,
    // or rows and entries would no longer match.
    const bool removable = table->isEditable();
    table->remove(item);  // refused with its message while the tour runs
    if (!removable) {
        return;
    }
    renumber(rowsOf(table));
    const int window = table->windowNumber() - 1;
    if (MonitorWindow* taskWindow = m_currentTask ? m_currentTask->GetWindow(window) : nullptr) {
        taskWindow->RemoveChannelAt(position);
    }
    refreshWindowRow(window);
}

// Finds the entry that the form's controls edit, by the row's position within its window. A window
// row, or no current row, gives null; callers use `row` and `window` only when an entry is
// returned.
MonitorChannel* CTourTaskManagePanel::currentEntry(QTreeWidgetItem** row, int* window) const {
    if (!m_currentTask) {
        return nullptr;
    }
    int position = -1;
    QTreeWidgetItem* item = nullptr;
    if (m_currentWnd < 0) {
        item = m_allWindows->currentItem();
        if (!item || !item->parent()) {
            return nullptr;
        }
        *window = m_allWindows->indexOfTopLevelItem(item->parent());
        position = item->parent()->indexOfChild(item);
    } else {
        CTourPlanTable* table = m_planTables.at(m_currentWnd);
        item = table->currentItem();
        if (!item || item->parent()) {
            return nullptr;
        }
        *window = m_currentWnd;
        position = table->indexOfTopLevelItem(item);
    }
    *row = item;
    return entryAt(m_currentTask->GetWindow(*window), position);
}

void CTourTaskManagePanel::onStreamTypeChanged(int index) {
    QTreeWidgetItem* row = nullptr;
    int window = -1;
    if (MonitorChannel* entry = currentEntry(&row, &window)) {
        entry->subStream = index + 1;
        row->setText(4, CTourPlanTable::streamTypeText(entry->subStream));
        // A camera edited in a window's table may also show under its expanded all-windows row. In
        // the all-windows view the row itself has just been updated, and a reload would delete it
        // and lose the current row.
        if (m_currentWnd >= 0) {
            refreshWindowRow(window);
        }
    }
}

void CTourTaskManagePanel::onHourMinSpanEdited() {
    const int hours = m_ui->hourSpin->value();
    const int minutes = m_ui->minSpin->value();
    {
        // Raising the minimum can push the value up and emit valueChanged, which would enter this
        // slot again before it is done.
        const QSignalBlocker quiet(m_ui->secSpin);
        m_ui->secSpin->setMinimum(tourrules::secondsMinimum(hours, minutes));
    }
    // Read after the new minimum applies, so the stored time uses the value that the box now
    // shows.
    const int seconds = m_ui->secSpin->value();
    QTreeWidgetItem* row = nullptr;
    int window = -1;
    if (MonitorChannel* entry = currentEntry(&row, &window)) {
        entry->timeSpan = tourrules::staySeconds(hours, minutes, seconds);
        row->setText(3, tourrules::stayText(entry->timeSpan));
        if (m_currentWnd >= 0) {
            refreshWindowRow(window);
        }
    }
}
