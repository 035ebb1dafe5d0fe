// The list of tours: rows with task copies, new tasks, checked renaming, deletion and saving.

#include "client/tour/TourTaskList.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSet>
#include <QShowEvent>

#include "client/controller/Client.h"
#include "client/controller/documents/ClientDocuments.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemRoles.h"
#include "client/foundation/ModalBox.h"
#include "client/foundation/Notice.h"
#include "client/foundation/WireText.h"
#include "client/tour/TourRules.h"
#include "common/xml/MonitorScheme.h"

namespace {

QString taskName(const MonitorTask& task) {
    return fromGb18030(task.GetName(), MonitorTask::kNameSize);
}

}  // namespace

// True means the scheme was reloaded, and the caller then has to rebuild whatever it copied from
// it. A failure that followSave reports as NotMine leaves the switch and gets the general failure
// box.
bool showTourSaveOutcome(QWidget* parent, bool saved) {
    if (saved) {
        showPromptBox(parent, QStringLiteral("Tip.Upload successfully!"),
                      ModalBoxKind::Information);
        return false;
    }
    switch (CClient::instance()->documents()->followSave(parent, kMonitorSchemeBlock)) {
        case CClientDocuments::Followed::Reloaded:
            return true;
        case CClientDocuments::Followed::Told:
            return false;
        case CClientDocuments::Followed::NotMine:
            break;
    }
    showPromptBox(parent, QStringLiteral("Tip.Upload Failed!"), ModalBoxKind::Critical);
    return false;
}

QWidget* CTourTasListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const {
    QWidget* editor = CListDelegate::createEditor(parent, option, index);
    auto* line = qobject_cast<QLineEdit*>(editor);
    // The mark is read from column 0, whichever column is edited. An editor of a fixed row is not
    // announced, so the list never takes its text for a tour's name.
    if (line && index.sibling(index.row(), 0).data(itemrole::FixedRow).toInt() == 0) {
        // This limits characters only; the byte limit is checked when the editor closes, in
        // refusal().
        line->setMaxLength(tourrules::kMaxNameCharacters);
        emit editorCreated(line);
    }
    return editor;
}

CTourTaskList::CTourTaskList(QWidget* parent) : CListWidget(parent) {
    auto* delegate = new CTourTasListDelegate(this);
    setItemDelegate(delegate);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    connect(delegate, &CTourTasListDelegate::editorCreated, this, &CTourTaskList::setTempEditor);
    // Every double click arrives here; newTask() itself ignores those outside the last row.
    connect(this, &QAbstractItemView::doubleClicked, this, &CTourTaskList::newTask);
    QTreeWidgetItem* add = addHintItem(uiText("Tour.Double clicked to add a new plan"));
    // Not a tour: never selected, also not while the tour it adds is named.
    add->setFlags(add->flags() & ~(Qt::ItemIsEditable | Qt::ItemIsSelectable));
    CClientDocuments* documents = CClient::instance()->documents();
    connect(documents, &CClientDocuments::monitorSchemeWorking, this, &CTourTaskList::showWorking);
    connect(documents, &CClientDocuments::monitorSchemeSaved, this, &CTourTaskList::onSchemeSaved);
    // A call may have begun before the connections above existed, so its state is asked for once.
    showWorking(documents->monitorSchemeCallRunning());
}

CTourTaskList::~CTourTaskList() {
    for (int row = 0; row < topLevelItemCount(); ++row) {
        // The rows carry the copies as plain pointers, which Qt does not delete with the items.
        // This runs while the items still exist, before the base class clears them.
        delete taskOf(topLevelItem(row));
    }
}

MonitorTask* CTourTaskList::taskOf(const QTreeWidgetItem* row) const {
    // A row without this data gives null, which the other methods read as "not a tour".
    return row ? static_cast<MonitorTask*>(row->data(0, itemrole::RowData).value<void*>())
               : nullptr;
}

MonitorTask* CTourTaskList::taskAt(const QModelIndex& index) const {
    return index.isValid() ? taskOf(topLevelItem(index.row())) : nullptr;
}

QTreeWidgetItem* CTourTaskList::newPlanRow() const {
    // Relies on addTaskRow() inserting in front of this row and on reloadTasks() leaving one row
    // behind.
    return topLevelItem(topLevelItemCount() - 1);
}

void CTourTaskList::showEvent(QShowEvent* event) {
    if (m_firstShow) {
        m_firstShow = false;
        CClientDocuments* documents = CClient::instance()->documents();
        m_scheme = documents->monitorScheme();
        // The rows follow once the server's scheme came (or a call running already ended: it
        // brings the scheme as the server holds it then).
        documents->startMonitorSchemeReload();
        m_loadPending = true;
        // If no call runs at this point, this loads the rows at once; otherwise the list stays
        // disabled and the rows come with the report that the call ended.
        showWorking(documents->monitorSchemeCallRunning());
    }
    CListWidget::showEvent(event);
}

void CTourTaskList::showWorking(bool working) {
    // A task deleted here leaves the scheme at once: no edit while the scheme is read or saved.
    setEnabled(!working);
    if (working) {
        setCursor(Qt::BusyCursor);
        return;
    }
    unsetCursor();
    if (m_loadPending) {
        // Cleared before loading, so that later reports of finished calls do not append the tours
        // a second time.
        m_loadPending = false;
        loadTasks();
    }
}

void CTourTaskList::onSchemeSaved(bool saved) {
    if (!m_awaitingSave) {
        return;  // the editor's own save of the current task
    }
    // Reset before the box opens: events are handled while it is up, and another save's report
    // must not be taken for this one.
    m_awaitingSave = false;
    // The list may go while the outcome's box is up (the page closed).
    const QPointer<CTourTaskList> self(this);
    if (showTourSaveOutcome(this, saved) && self) {
        reloadTasks();
    }
}

void CTourTaskList::loadTasks() {
    if (!m_scheme) {
        return;
    }
    for (MonitorTask* t = m_scheme->GetFirstTask(); t; t = m_scheme->GetNextTask()) {
        // The rows work on copies, so a renaming stays out of the scheme until saveTasks() writes
        // it back.
        auto* copy = new MonitorTask(-1, "", 0);
        copy->CopyFrom(t);
        addTaskRow(taskName(*copy), copy);
    }
}

void CTourTaskList::reloadTasks() {
    // The editor lets go of the current task first: its copy is deleted with its row.
    setCurrentItem(newPlanRow());
    // Takes the first row until one is left, which is the new-plan row. Tours not saved yet go as
    // well.
    while (topLevelItemCount() > 1) {
        QTreeWidgetItem* row = topLevelItem(0);
        MonitorTask* task = taskOf(row);
        // Taking the row out can report a new current row; with the pointer cleared, a receiver
        // finds no task instead of one about to be deleted.
        row->setData(0, itemrole::RowData, QVariant());
        delete takeTopLevelItem(0);
        delete task;
    }
    // The set holds addresses of copies just deleted. A new copy could get the same address and
    // would then pass for an unsaved tour.
    m_unsaved.clear();
    loadTasks();
}

QTreeWidgetItem* CTourTaskList::addTaskRow(const QString& text, MonitorTask* task) {
    auto* row = new QTreeWidgetItem;
    row->setText(0, text);
    row->setData(0, itemrole::RowData, QVariant::fromValue<void*>(task));
    row->setTextAlignment(0, Qt::AlignCenter);
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    // In front of the new-plan row, which stays last.
    insertTopLevelItem(topLevelItemCount() - 1, row);
    return row;
}

void CTourTaskList::newTask(const QModelIndex& index) {
    // Without a scheme there is nothing a new tour could be saved into.
    if (!m_scheme || !index.isValid() || topLevelItem(index.row()) != newPlanRow()) {
        return;
    }
    // Unique from the start: Escape closes the editor leaving the name as it is.
    const QString name = tourrules::uniqueName(
        uiText("New Task"), [this](const QString& n) { return shownByAnotherRow(n, nullptr); });
    auto* task = new MonitorTask(-1, toGb18030Field(name, tourrules::kMaxNameBytes).constData(), 1);
    task->SetWindowCount(1);
    // Noted before any signal goes out: until a save gives the copy its id in place of -1,
    // deletion and saving must not look for it in the scheme.
    m_unsaved.insert(task);
    QTreeWidgetItem* row = addTaskRow(name, task);
    emit itemCreated();
    // Made current before the editor opens, because closeEditor() reports the new name only for
    // the current row.
    setCurrentRow(indexOfTopLevelItem(row));
    editItem(row, 0);
}

void CTourTaskList::setTempEditor(QLineEdit* editor) {
    m_editor = editor;
}

bool CTourTaskList::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    const bool opened = CListWidget::edit(index, trigger, event);
    if (opened) {
        // The close report brings the editor widget but no row, so the row is remembered here. The
        // delegate has announced the editor during the base call; closeEditor() needs both.
        m_editedRow = index.sibling(index.row(), 0);
    }
    return opened;
}

// Returns the key of the text to show, or null when the name is accepted. The name to use is then
// in `unique`, which is left untouched if the typed name fails the first check. A name of 31
// two-byte characters takes 62 bytes and fits, but made unique with " 1" it takes 64 and is
// refused.
const char* CTourTaskList::refusal(const QString& typed, const QTreeWidgetItem* row,
                                   QString* unique) const {
    switch (tourrules::checkName(typed)) {
        case tourrules::NameFault::Empty:
            return "task name can't empty";
        case tourrules::NameFault::IllegalCharacter:
            return "Illegal character";
        case tourrules::NameFault::None:
            break;
    }
    *unique = tourrules::uniqueName(
        typed, [this, row](const QString& name) { return shownByAnotherRow(name, row); });
    // The suffix may push a name of many multi-byte characters past the name field.
    return tourrules::fitsNameField(*unique) ? nullptr
                                             : "Tip.Task name is empty or longer than 64!";
}

void CTourTaskList::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    auto* line = qobject_cast<QLineEdit*>(editor);
    QTreeWidgetItem* row = m_editedRow.isValid() ? itemFromIndex(m_editedRow) : nullptr;
    MonitorTask* task = taskOf(row);
    // Editors that do not belong to a tour's name take the base class's way unchecked.
    if (!line || line != m_editor || !task) {
        CListWidget::closeEditor(editor, hint);
        return;
    }
    if (hint == QAbstractItemDelegate::RevertModelCache) {  // Escape: the name stays as it was
        m_editor = nullptr;
        CListWidget::closeEditor(editor, hint);
        return;
    }
    QString name;
    // The row itself is left out of the comparison, so closing the editor with the name unchanged
    // adds no counter.
    if (const char* key = refusal(line->text(), row, &name)) {
        showNotice(uiText(key));
        line->setFocus();
        // m_editor stays set too, so the next attempt to close passes through the same checks.
        return;  // the editor stays open
    }
    // Task and row text change together: the name comparisons read the row, while saving and the
    // check for a running tour read the task.
    task->SetName(toGb18030Field(name, tourrules::kMaxNameBytes).constData());
    row->setText(0, name);
    // Keys may have taken the edit to a row other than the current task's: the editor's name
    // box shows the current task only.
    if (row == itemFromIndex(currentRowIndex())) {
        emit newTaskName(name);
    }
    // Forgotten before the base call, so a second close report for the same editor goes straight
    // to the base class.
    m_editor = nullptr;
    CListWidget::closeEditor(editor, hint);
}

void CTourTaskList::closeIndex(const QModelIndex& index) {
    if (!index.isValid() || topLevelItem(index.row()) == newPlanRow()) {
        return;
    }
    // removeItem() returns nothing, so the row count tells whether the row went.
    const int rows = topLevelItemCount();
    removeItem(index);
    if (topLevelItemCount() < rows) {  // not when the deletion was refused
        CListWidget::closeIndex(index);
    }
}

void CTourTaskList::removeItem(const QModelIndex& index) {
    QTreeWidgetItem* row = index.isValid() ? topLevelItem(index.row()) : nullptr;
    MonitorTask* task = taskOf(row);
    if (!task) {
        return;
    }
    // A tour not saved yet is unknown to the scheme, so it skips both the check for a running tour
    // and the removal there.
    if (m_scheme && !isUnsaved(task)) {
        const CPlayWndManager* registry = CPlayWndManager::instance();
        // The running plan is known by its name, which is compared with the name in the copy, not
        // with the scheme's.
        if (registry->runningPlanState == 1 && registry->runningPlanName == taskName(*task)) {
            showPromptBox(this, QStringLiteral("Tip.This task is now running!Can't be deleted!"));
            return;
        }
        m_scheme->RemoveTask(task->getId());
        CClient::instance()->updateMonitorPlanMenu();  // the live page's tour menu
    }
    // The row goes before its copy: the current-row report may read the row's task.
    row->setData(0, itemrole::RowData, QVariant());
    CListWidget::removeItem(index);
    // Taken out of the set while the pointer is still valid, for the reason given in
    // reloadTasks().
    m_unsaved.remove(task);
    delete task;
}

bool CTourTaskList::namesUnique() const {
    QSet<QString> seen;
    for (int r = 0; r < topLevelItemCount(); ++r) {
        const QTreeWidgetItem* row = topLevelItem(r);
        if (!taskOf(row)) {
            continue;
        }
        // Compares the texts as shown, so names differing only in case count as different.
        if (seen.contains(row->text(0))) {
            return false;
        }
        seen.insert(row->text(0));
    }
    return true;
}

CClientDocuments::SchemeSave CTourTaskList::saveTasks() {
    CClientDocuments* documents = CClient::instance()->documents();
    if (!m_scheme) {
        return CClientDocuments::SchemeSave::NotSent;
    }
    // Asked before the loop, so that no edit is written into the scheme while a call works with
    // it.
    if (documents->monitorSchemeCallRunning()) {
        return CClientDocuments::SchemeSave::Busy;
    }
    for (int r = 0; r < topLevelItemCount(); ++r) {
        MonitorTask* copy = taskOf(topLevelItem(r));
        if (!copy) {
            continue;
        }
        if (!isUnsaved(copy)) {
            // A tour whose id the scheme no longer holds is passed over, not added again.
            if (MonitorTask* saved = findTask(copy->getId())) {
                saved->CopyFrom(copy);
            }
            continue;
        }
        // The scheme gets an object of its own, and the row keeps its copy for further edits.
        MonitorTask* added = copy->Clone();  // the document takes it
        // A negative result means the tour was not added; it stays marked as unsaved and the next
        // save tries again.
        if (addTask(added) >= 0) {
            // With the id the scheme's task now has, the next save finds and updates this tour
            // instead of adding it twice.
            copy->setId(added->getId());
            m_unsaved.remove(copy);
        }
    }
    // The edits are in the scheme by now, whatever this returns.
    return documents->startMonitorSchemeSave();
}

void CTourTaskList::onSaveTasks() {
    // Two tours of one name cannot both be started: choosing one stops the other.
    if (!namesUnique()) {
        showPromptBox(this, QStringLiteral("Tip.This task has exits!"));
        return;
    }
    switch (saveTasks()) {
        case CClientDocuments::SchemeSave::Started:
            m_awaitingSave = true;  // told in onSchemeSaved
            break;
        case CClientDocuments::SchemeSave::NotSent:
            // No call was started, so no saved report will come and the failure is told right
            // away.
            showTourSaveOutcome(this, false);
            break;
        case CClientDocuments::SchemeSave::Busy:
            break;
    }
}

int CTourTaskList::addTask(MonitorTask* task) {
    // The -1 without a scheme or task reads as a refusal in saveTasks(), like any negative result.
    return m_scheme && task ? m_scheme->AddTask(task) : -1;
}

MonitorTask* CTourTaskList::findTask(int id) const {
    return m_scheme ? m_scheme->FindTask(id) : nullptr;
}

// InDocument asks the scheme, which does not know names edited since the last save; the other
// scopes look at the rows. OtherRow leaves out the current row, so a tour does not clash with
// itself.
bool CTourTaskList::nameExists(const QString& name, NameScope scope) const {
    if (scope == InDocument) {
        return m_scheme && m_scheme->HasTask(toGb18030(name).constData());
    }
    return shownByAnotherRow(name, scope == OtherRow ? itemFromIndex(currentRowIndex()) : nullptr);
}

bool CTourTaskList::shownByAnotherRow(const QString& name, const QTreeWidgetItem* row) const {
    for (int r = 0; r < topLevelItemCount(); ++r) {
        const QTreeWidgetItem* other = topLevelItem(r);
        // A null `row` leaves no row out, as for a new tour. The new-plan row has no task, so its
        // hint text never blocks a name.
        if (other != row && taskOf(other) && other->text(0) == name) {
            return true;
        }
    }
    return false;
}
