#pragma once
// CLogInfoDlg: the window that lists the alarms and system messages since the program started,
// on five pages, newest first, and marks a record read when its row is clicked.

#include <QFrame>
#include <QList>
#include <QString>

#include <memory>

class CDialogTitle;
class QAbstractButton;
class QButtonGroup;
class QTableWidget;
struct LogInfo;

namespace Ui {
class CLogInfoDlg;
}

// The alarm and system log. It keeps two lists of the log pool's record ids in arrival order
// (alarms from the alarm manager's alarmLog, system messages with their texts from the
// controller's sysLog) and shows one page of them in its table. A click on an unread row marks
// the record read and asks the notice strip to drop its line (hidePromote). Once a list reaches
// 500 entries, a trim queued on the event loop gives its 250 oldest (read ones first) back to the
// pool: their rows go and the strip lines of the unread records among them are dropped before
// any of the records is released, so no row or line outlives its record; so too when the pool
// takes back a listed record at its cap. The display box creates it hidden with the live page.
// GUI thread.
class CLogInfoDlg : public QFrame {
    Q_OBJECT
public:
    // The record id is kept in a row's first item under this role (a 64-bit integer).
    static constexpr int kIdRole = Qt::UserRole + 1;

    explicit CLogInfoDlg(QWidget* parent = nullptr);
    ~CLogInfoDlg() override;

    int currentPage() const { return m_page; }
    QTableWidget* table() const;
    QAbstractButton* pageButton(int page) const;
    CDialogTitle* titleBar() const;
    int alarmCount() const { return m_alarms.size(); }
    int systemCount() const { return m_system.size(); }

signals:
    // The notice of the record with this id should leave the strip.
    void hidePromote(int id);

public slots:
    void onAlarmLog(int id);
    // A system record and its text; any other record is ignored.
    void onSysLog(int id, QString text);
    // Shows the page (0 motion, 1 external alarm, 2 video loss, 3 other alarms, 4 system),
    // numbering its rows from 1 for the oldest.
    void onChangePage(int page);
    void onCellClicked(int row, int column);

private:
    struct SystemEntry {
        int id;
        QString text;
    };

    void setUpForm();
    // A row at the top numbered after the rows below it.
    void insertRow(int serial, const LogInfo& record, const QString& description);
    // Forgets an id that the pool handed out again: its entries and rows are stale.
    void forget(int id);
    void onRecordTaken(int id);
    void removeRows(const QList<int>& ids);
    void queueTrim();
    void trimLists();
    void trimAlarms();
    void trimSystem();

    std::unique_ptr<Ui::CLogInfoDlg> m_ui;
    QButtonGroup* m_pages;
    int m_page = 0;
    QList<int> m_alarms;          // record ids, oldest first
    QList<SystemEntry> m_system;  // oldest first
    bool m_trimQueued = false;
};
