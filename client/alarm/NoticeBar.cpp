// The notice strip: one scrolling line per unread alarm or system record, kept by record id.

#include "client/alarm/NoticeBar.h"

#include <QVBoxLayout>

#include "client/alarm/LogTexts.h"
#include "client/controller/Client.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/LogInfo.h"
#include "client/services/alarm/AlarmManager.h"
#include "client/widgets/RollingFrame.h"

namespace {

// The three-argument arg() fills all markers in one pass, so a "%1" inside a device name or
// message text stays as it is and is not taken for a marker.
QString noticeLine(const QString& head, const LogInfo& record, const QString& body) {
    return QStringLiteral("[%1] %2 %3")
        .arg(head, record.time.toString(QStringLiteral("hh:mm:ss")), body);
}

}  // namespace

CNoticeBar::CNoticeBar(QWidget* parent) : QFrame(parent), m_rolling(new CRollingFrame(this)) {
    setObjectName(QStringLiteral("NoticeBar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 5, 20, 5);
    layout->addWidget(m_rolling);
    connect(m_rolling, &CRollingFrame::clicked, this, &CNoticeBar::clicked);
    // Either source may be null here; the strip is then built without that feed, and nothing later
    // in the class connects it.
    if (auto* alarms = CClient::alarms()) {
        connect(alarms, &CAlarmManager::alarmLog, this, &CNoticeBar::onAlarmLog);
    }
    if (CClient* client = CClient::existing()) {
        connect(client, &CClient::sysLog, this, &CNoticeBar::onSysLog);
    }
}

void CNoticeBar::onAlarmLog(int id) {
    const LogInfo* record = CPlayWndManager::instance()->findLogInfo(id);
    if (!record) {
        return;
    }
    addNotice(id,
              noticeLine(logtexts::typeText(record->kind), *record, logtexts::stripPlace(*record)));
}

void CNoticeBar::onSysLog(int id, QString text) {
    const LogInfo* record = CPlayWndManager::instance()->findLogInfo(id);
    if (!record || !record->isSystem()) {
        return;
    }
    addNotice(id, noticeLine(uiText(logtexts::pageKey(logtexts::SystemPage)), *record, text));
}

// take() drops the map entry and hands back its line in one step, so a repeated call for the same
// id passes on only an empty string.
void CNoticeBar::onHidePromote(int id) {
    removeNotice(m_notices.take(id));
}

void CNoticeBar::appendNotice(QString line) {
    m_rolling->addText(line);
}

// Matching is by text, so two records with identical lines each have a copy in the strip, and
// removing one leaves the other's copy.
void CNoticeBar::removeNotice(QString line) {
    m_rolling->removeText(line);
}

void CNoticeBar::addNotice(int id, const QString& line) {
    // The pool hands ids out again: a line still kept under this id was the earlier record's.
    const auto earlier = m_notices.constFind(id);
    // The old line has to go before insert() overwrites the entry, since the map holds the only
    // link from id to line; otherwise it would scroll on with no id to remove it.
    if (earlier != m_notices.constEnd()) {
        removeNotice(*earlier);
    }
    appendNotice(line);
    m_notices.insert(id, line);
}
