// The log window: its form, its two record lists, its pages, read marks and the trimming.

#include "client/alarm/LogInfoDlg.h"

#include <QButtonGroup>
#include <QHeaderView>
#include <QSet>
#include <QTableWidget>

#include <algorithm>

#include "client/alarm/LogTexts.h"
#include "client/controller/Client.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/LogInfo.h"
#include "client/services/alarm/AlarmManager.h"
#include "client/services/alarm/LogTrim.h"
#include "client/widgets/DialogFrame.h"
#include "client/widgets/TitleBar.h"
#include "ui_CLogInfoDlg.h"

namespace {

// Keeps the log window's two id lists, its table and the notice strip in step with a record pool
// it does not own. A new id is cleared of its old traces, gets a row if its page is showing, and
// joins its list; a page change rebuilds the table from the lists. Once a list is long enough, a
// trim runs from the event loop. The pool is asked again for a record at each use, since it can
// take one back in between. When records go, list entries and rows leave first, then strip lines,
// and the release comes last.
constexpr int kSerialWidth = 50;
constexpr int kDateWidth = 150;

// Read rows in the table's text colour; unread ones in a red that reads on the table's base: a
// deep red on a light table, a light red on a dark one (each at least 4.5:1).
QColor readColour(const LogInfo& record, const QWidget* table) {
    // Here `released` serves as the read mark: non-zero means read. The colour is fixed when a row
    // is built or clicked, so rows already in the table keep theirs if the palette changes later.
    const QPalette& palette = table->palette();
    if (record.released != 0) {
        return palette.color(QPalette::Text);
    }
    return palette.color(QPalette::Base).lightness() >= 128 ? QColor(200, 0, 0)
                                                            : QColor(255, 128, 128);
}

// Built from the device model each time a row is made, so a renamed device shows its new name once
// the page is rebuilt, while rows already in the table keep the old one.
QString alarmDescription(const LogInfo& record) {
    return logtexts::rowPlace(record) + QLatin1Char(' ') + logtexts::typeText(record.kind);
}

LogInfo* findRecord(int id) {
    return CPlayWndManager::instance()->findLogInfo(id);
}

// The trim entries of a list of ids whose records the pool still holds.
template <typename List, typename IdOf>
QVector<logtrim::Entry> trimEntries(const List& list, IdOf idOf) {
    // The list's order carries over into the entries. An id without a record is skipped, so the
    // result can be shorter than the list.
    QVector<logtrim::Entry> entries;
    entries.reserve(list.size());
    for (const auto& item : list) {
        const int id = idOf(item);
        if (const LogInfo* record = findRecord(id)) {
            entries.append({id, record->released != 0});
        }
    }
    return entries;
}

// Takes the entries whose ids the pool no longer holds out of a list; their ids.
template <typename List, typename IdOf>
QList<int> dropMissing(List& list, IdOf idOf) {
    QList<int> missing;
    // remove_if tests each element exactly once, so the predicate may also collect: every dropped
    // entry adds its id one time. The ids have to be gathered here, as the elements past the new
    // end are unspecified afterwards.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const auto& item) {
                                  const bool gone = !findRecord(idOf(item));
                                  if (gone) {
                                      missing.append(idOf(item));
                                  }
                                  return gone;
                              }),
               list.end());
    return missing;
}

}  // namespace

CLogInfoDlg::CLogInfoDlg(QWidget* parent)
    : QFrame(parent, Qt::Window | Qt::CustomizeWindowHint),
      m_ui(std::make_unique<Ui::CLogInfoDlg>()),
      m_pages(new QButtonGroup(this)) {
    // The form comes first: the connections need its table, and the page shown at the end of the
    // constructor needs the columns set.
    setUpForm();
    connect(m_pages, &QButtonGroup::idClicked, this, &CLogInfoDlg::onChangePage);
    connect(m_ui->m_tableAlarm, &QTableWidget::cellClicked, this, &CLogInfoDlg::onCellClicked);
    if (auto* alarms = CClient::alarms()) {
        connect(alarms, &CAlarmManager::alarmLog, this, &CLogInfoDlg::onAlarmLog);
    }
    if (CClient* client = CClient::existing()) {
        connect(client, &CClient::sysLog, this, &CLogInfoDlg::onSysLog);
    }
    CPlayWndManager::instance()->watchTakenLogInfos(this, [this](int id) { onRecordTaken(id); });
    onChangePage(logtexts::MotionPage);
}

// Defined here, where ui_CLogInfoDlg.h has made the form's type complete; the unique_ptr in the
// header could not delete it from the forward declaration.
CLogInfoDlg::~CLogInfoDlg() = default;

QTableWidget* CLogInfoDlg::table() const {
    return m_ui->m_tableAlarm;
}

QAbstractButton* CLogInfoDlg::pageButton(int page) const {
    return m_pages->button(page);
}

CDialogTitle* CLogInfoDlg::titleBar() const {
    return m_ui->m_title;
}

void CLogInfoDlg::setUpForm() {
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("LogInfoDlg"));
    dressDialogTitle(m_ui->m_title, uiText("Log.Information"));
    // The position in this array becomes the button's id and reaches onChangePage as the page
    // number, so the order must follow logtexts::Page.
    QAbstractButton* const buttons[logtexts::PageCount] = {
        m_ui->m_btnDyDetect, m_ui->m_btnOutAlarm, m_ui->m_btnvideoLose, m_ui->m_btnOtherAlarm,
        m_ui->m_btnSysInfo};
    m_pages->setExclusive(true);
    for (int page = 0; page < logtexts::PageCount; ++page) {
        buttons[page]->setText(uiText(logtexts::pageKey(logtexts::Page(page))));
        m_pages->addButton(buttons[page], page);
    }
    QTableWidget* table = m_ui->m_tableAlarm;
    table->setColumnCount(3);
    table->setColumnWidth(0, kSerialWidth);
    table->setColumnWidth(1, kDateWidth);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    table->verticalHeader()->hide();
}

void CLogInfoDlg::onAlarmLog(int id) {
    const LogInfo* record = findRecord(id);
    if (!record) {
        return;
    }
    // Must come before the append: it removes all entries with this id, the new one included. It
    // also comes before the row count below, which would otherwise include a stale row.
    forget(id);
    if (m_page != logtexts::SystemPage && logtexts::pageOfType(record->kind) == m_page) {
        // The count is taken before the row goes in: with 7 rows showing, the new one is number 8.
        insertRow(table()->rowCount() + 1, *record, alarmDescription(*record));
    }
    m_alarms.append(id);
    // Reaching the limit queues the trim and removes nothing yet, so the list may grow past it
    // until the event loop runs the trim.
    if (m_alarms.size() >= logtrim::kTrimAt) {
        queueTrim();
    }
}

void CLogInfoDlg::onSysLog(int id, QString text) {
    const LogInfo* record = findRecord(id);
    if (!record || !record->isSystem()) {
        return;
    }
    forget(id);
    if (m_page == logtexts::SystemPage) {
        insertRow(table()->rowCount() + 1, *record, text);
    }
    // The text is kept beside the id because a page change has to show it again; an alarm's
    // description is rebuilt from its record instead.
    m_system.append({id, text});
    if (m_system.size() >= logtrim::kTrimAt) {
        queueTrim();
    }
}

void CLogInfoDlg::onChangePage(int page) {
    if (page < 0 || page >= logtexts::PageCount) {
        return;
    }
    m_page = page;
    QTableWidget* table = m_ui->m_tableAlarm;
    table->clearContents();
    table->setRowCount(0);
    table->setHorizontalHeaderLabels(
        {uiText("Log.SerialNum"), uiText("Log.Date"), uiText("Log.Event Description")});
    // The lists run oldest first and insertRow puts each row on top, so counting up from 1 leaves
    // the newest row first with the highest number.
    int serial = 0;
    if (page == logtexts::SystemPage) {
        for (const SystemEntry& entry : qAsConst(m_system)) {
            if (const LogInfo* record = findRecord(entry.id)) {
                insertRow(++serial, *record, entry.text);
            }
        }
        return;
    }
    for (int id : qAsConst(m_alarms)) {
        const LogInfo* record = findRecord(id);
        if (record && logtexts::pageOfType(record->kind) == page) {
            insertRow(++serial, *record, alarmDescription(*record));
        }
    }
}

void CLogInfoDlg::onCellClicked(int row, int) {
    QTableWidget* table = m_ui->m_tableAlarm;
    const QTableWidgetItem* first = table->item(row, 0);
    // The id sits in the first column alone, so it is read from there whichever cell was clicked.
    // A missing item or one without an id gives an invalid value, and the click is ignored.
    const QVariant data = first ? first->data(kIdRole) : QVariant();
    if (!data.isValid()) {
        return;
    }
    const int id = int(data.toLongLong());
    LogInfo* record = findRecord(id);
    if (!record || record->released != 0) {
        return;
    }
    // This writes to the pool's own record, so the row is still shown as read after a page change.
    // A second click stops at the check above and sends no second signal.
    record->released = 1;
    for (int column = 0; column < table->columnCount(); ++column) {
        if (QTableWidgetItem* item = table->item(row, column)) {
            item->setForeground(readColour(*record, table));
        }
    }
    emit hidePromote(id);
}

void CLogInfoDlg::insertRow(int serial, const LogInfo& record, const QString& description) {
    QTableWidget* table = m_ui->m_tableAlarm;
    // Row 0 pushes the older rows down, and their serial numbers stay right because the new row
    // takes the next higher one.
    table->insertRow(0);
    const QString texts[] = {QString::number(serial),
                             record.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                             description};
    for (int column = 0; column < 3; ++column) {
        auto* item = new QTableWidgetItem(texts[column]);
        item->setForeground(readColour(record, table));
        if (column == 0) {
            item->setData(kIdRole, qlonglong(record.id));
        }
        table->setItem(0, column, item);
    }
}

// The pool hands a released record out again under its old id: whatever this window still holds
// of that id belonged to the earlier record.
void CLogInfoDlg::forget(int id) {
    const bool listed = m_alarms.removeAll(id) > 0;
    const auto stale = std::remove_if(m_system.begin(), m_system.end(),
                                      [id](const SystemEntry& e) { return e.id == id; });
    const bool listedSystem = stale != m_system.end();
    m_system.erase(stale, m_system.end());
    // Ids not seen before are the usual case; they skip the walk over the table and its
    // renumbering.
    if (listed || listedSystem) {
        removeRows({id});
    }
}

// The pool takes a record back that nobody released while it still holds the old content: its
// line leaves the strip when it was unread, and it leaves the lists and the table.
void CLogInfoDlg::onRecordTaken(int id) {
    const LogInfo* record = findRecord(id);
    // Asked before forget, which wipes the entries that answer it. A record this window never
    // listed causes no signal.
    const bool listed =
        m_alarms.contains(id) || std::any_of(m_system.cbegin(), m_system.cend(),
                                             [id](const SystemEntry& e) { return e.id == id; });
    if (!listed) {
        return;
    }
    forget(id);
    if (record && record->released == 0) {
        emit hidePromote(id);
    }
}

// Removes the rows of the records and numbers the rows left from 1 for the oldest again.
void CLogInfoDlg::removeRows(const QList<int>& ids) {
    const QSet<int> gone(ids.begin(), ids.end());
    QTableWidget* table = m_ui->m_tableAlarm;
    // Runs from the bottom up: removing a row shifts those below it, which have already been
    // checked.
    for (int row = table->rowCount() - 1; row >= 0; --row) {
        const QTableWidgetItem* first = table->item(row, 0);
        if (first && gone.contains(int(first->data(kIdRole).toLongLong()))) {
            table->removeRow(row);
        }
    }
    const int rows = table->rowCount();
    for (int row = 0; row < rows; ++row) {
        if (QTableWidgetItem* first = table->item(row, 0)) {
            // With 3 rows left, row 0 gets 3 and row 2 gets 1.
            first->setText(QString::number(rows - row));
        }
    }
}

void CLogInfoDlg::queueTrim() {
    // One queued trim handles both lists, so further arrivals before it runs add no second call.
    if (m_trimQueued) {
        return;
    }
    m_trimQueued = true;
    // Runs after the slot that asked for it has returned. With this window as the context object,
    // the call is dropped if the window is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { trimLists(); }, Qt::QueuedConnection);
}

void CLogInfoDlg::trimLists() {
    // Cleared before the work, so an entry arriving from here on can queue the next trim.
    m_trimQueued = false;
    // Records someone else gave back are no entries any more; they neither count nor go twice.
    removeRows(dropMissing(m_alarms, [](int id) { return id; }) +
               dropMissing(m_system, [](const SystemEntry& e) { return e.id; }));
    trimAlarms();
    trimSystem();
}

void CLogInfoDlg::trimAlarms() {
    const logtrim::Result result =
        logtrim::trim(trimEntries(m_alarms, [](int id) { return id; }), logtrim::ListKind::Alarms);
    if (result.release.isEmpty()) {
        return;
    }
    const QSet<int> gone(result.release.begin(), result.release.end());
    m_alarms.erase(std::remove_if(m_alarms.begin(), m_alarms.end(),
                                  [&gone](int id) { return gone.contains(id); }),
                   m_alarms.end());
    // The rows go while the ids still belong to these records; once released, an id can come back
    // for a new record.
    removeRows(result.release);
    for (int id : result.hide) {
        emit hidePromote(id);
    }
    for (int id : result.release) {
        CPlayWndManager::instance()->releaseLogInfo(id);
    }
}

void CLogInfoDlg::trimSystem() {
    const logtrim::Result result =
        logtrim::trim(trimEntries(m_system, [](const SystemEntry& e) { return e.id; }),
                      logtrim::ListKind::System);
    if (result.release.isEmpty()) {
        return;
    }
    const QSet<int> gone(result.release.begin(), result.release.end());
    m_system.erase(std::remove_if(m_system.begin(), m_system.end(),
                                  [&gone](const SystemEntry& e) { return gone.contains(e.id); }),
                   m_system.end());
    removeRows(result.release);
    // With its row gone no click can take an unread message's line out any more: it goes too.
    for (int id : result.release) {
        // The read mark is looked up while the pool still holds the record, which is why the
        // releases have a loop of their own afterwards.
        const LogInfo* record = findRecord(id);
        if (record && record->released == 0) {
            emit hidePromote(id);
        }
    }
    for (int id : result.release) {
        CPlayWndManager::instance()->releaseLogInfo(id);
    }
}
