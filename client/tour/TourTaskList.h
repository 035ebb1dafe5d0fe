#pragma once
// CTourTaskList: the tour editor's list of tours, with inline renaming, and its delegate.

#include <QPointer>
#include <QSet>

#include "client/controller/documents/ClientDocuments.h"
#include "client/widgets/ListWidget.h"

class MonitorTask;
class QLineEdit;
class XMLMonitorSchemeParser;

// Tells the operator how a save of the monitor scheme went, in a box modal to `parent`:
// "Tip.Upload successfully!", or "Tip.Upload Failed!"; a scheme read in part (nothing sent) is
// named with the code its read stopped at, a save left unanswered is told as unknown; a scheme
// changed on the server since it was read asks whether to take the server's. True when the
// operator took it: the scheme holds the server's tours now, and the caller shows them
// (CTourTaskList::reloadTasks).
bool showTourSaveOutcome(QWidget* parent, bool saved);

// The list's delegate: a task row's editor takes at most 63 characters and is announced; the
// list itself writes the checked name (a refused name changes nothing).
class CTourTasListDelegate : public CListDelegate {
    Q_OBJECT
public:
    explicit CTourTasListDelegate(QObject* parent = nullptr) : CListDelegate(parent) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

signals:
    void editorCreated(QLineEdit* editor) const;
};

// The tours of the monitor scheme, a row each holding its own deep copy of the task (owned by
// the row), and a last row to double-click for a new task. It reads the scheme from the server
// when first shown. Edits change only the copies until saved; deleting a saved task removes it
// from the document at once (the server hears of it with the next save). The scheme's reads and
// saves run off the GUI thread: while one runs, the list is off with a busy pointer; its rows
// come with the first read's answer, and a save's outcome is told when it came. GUI thread.
class CTourTaskList : public CListWidget {
    Q_OBJECT
public:
    // Which rows nameExists() compares with.
    enum NameScope { InDocument = 0, AnyRow = 1, OtherRow = 2 };

    explicit CTourTaskList(QWidget* parent = nullptr);
    ~CTourTaskList() override;

    // The task copy of a row, or null (the new-plan row).
    MonitorTask* taskOf(const QTreeWidgetItem* row) const;
    // Whether a row's task copy was never saved into the document. Its id means nothing until
    // then: a new row is never looked up by id.
    bool isUnsaved(const MonitorTask* copy) const { return m_unsaved.contains(copy); }
    // The copy's task is in the document now (saved on its own); it carries its id.
    void markSaved(const MonitorTask* copy) { m_unsaved.remove(copy); }
    MonitorTask* taskAt(const QModelIndex& index) const;
    QTreeWidgetItem* newPlanRow() const;
    // Mirrors the document's tasks into rows.
    void loadTasks();
    // Drops every task row (with edits not saved) and mirrors the document again.
    void reloadTasks();
    QTreeWidgetItem* addTaskRow(const QString& text, MonitorTask* task);
    // Writes every row's copy into the document (new ones get the next ids) and starts its
    // upload (CClientDocuments::startMonitorSchemeSave); Busy, with nothing written, while the
    // scheme is read or saved.
    CClientDocuments::SchemeSave saveTasks();
    int addTask(MonitorTask* task);
    MonitorTask* findTask(int id) const;
    bool nameExists(const QString& name, NameScope scope) const;
    // Whether no two task rows show the same name ("Save all" refuses otherwise).
    bool namesUnique() const;
    void closeIndex(const QModelIndex& index) override;

signals:
    void itemCreated();
    // The current row's task was renamed inline.
    void newTaskName(const QString& name);

public slots:
    void removeItem(const QModelIndex& index);
    void newTask(const QModelIndex& index);
    void onSaveTasks();
    void setTempEditor(QLineEdit* editor);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    // The toast's text key when the typed name is refused, else null (the name is then made
    // unique and written).
    const char* refusal(const QString& typed, const QTreeWidgetItem* row, QString* unique) const;
    // Whether a row other than `row` shows exactly that text.
    bool shownByAnotherRow(const QString& name, const QTreeWidgetItem* row) const;
    // A read or save of the scheme runs, or none does any more (then the rows of the first
    // show follow).
    void showWorking(bool working);
    // The answer of a save: told when it was the list's ("Save all").
    void onSchemeSaved(bool saved);

    XMLMonitorSchemeParser* m_scheme = nullptr;
    // The task copies of rows never saved into the document.
    QSet<const MonitorTask*> m_unsaved;
    bool m_firstShow = true;
    bool m_loadPending = false;   // the rows wait for the first show's read
    bool m_awaitingSave = false;  // "Save all" waits for the server's answer
    QPointer<QLineEdit> m_editor;
    // The row whose name editor was opened last (keys may have moved the current row since).
    QPersistentModelIndex m_editedRow;
};
