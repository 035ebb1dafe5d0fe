#pragma once
// CNoticeBar: the one-line strip under the live wall in which new alarms and system messages
// scroll by until the operator has read them in the log window.

#include <QFrame>
#include <QHash>
#include <QString>

class CRollingFrame;

// The notice strip. It listens to the alarm manager's alarmLog and the controller's sysLog,
// adds one line per announced record of the log pool and keeps which line belongs to which
// record id, so that the log window's hidePromote(id) takes exactly that line out again. The
// display box creates it with the live page and shows the log window on clicked(). GUI thread.
class CNoticeBar : public QFrame {
    Q_OBJECT
public:
    explicit CNoticeBar(QWidget* parent = nullptr);

    CRollingFrame* rollingFrame() const { return m_rolling; }
    // The line shown for a record id; empty when it has none.
    QString noticeOf(int id) const { return m_notices.value(id); }

signals:
    // A press on the scrolling text.
    void clicked();

public slots:
    // A new alarm record: "[type] hh:mm:ss place", in place of a line left under the same id by
    // an earlier record. An id without a record adds nothing.
    void onAlarmLog(int id);
    // A new system record and its text: "[Log.SysInfo] hh:mm:ss text". A record that is no
    // system record adds nothing.
    void onSysLog(int id, QString text);
    // Takes the line of a record out of the strip (at most one empty line for an unknown id).
    void onHidePromote(int id);
    void appendNotice(QString line);
    // Removes the first line equal to the text.
    void removeNotice(QString line);

private:
    void addNotice(int id, const QString& line);

    CRollingFrame* m_rolling;
    QHash<int, QString> m_notices;  // record id -> its line
};
