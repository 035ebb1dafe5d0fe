// The one conversation after a read or a save of a server document: what is told and asked
// (DocumentTalk, DocumentNotices), and what an answer does: the server's text taken, or the
// document replaced with its old text kept in a file.

#include <QPointer>
#include <QWidget>

#include "client/controller/ClientCodes.h"
#include "client/controller/calls/ServerCalls.h"
#include "client/controller/documents/ClientDocuments.h"
#include "client/controller/documents/DocumentNotices.h"
#include "client/foundation/InitLanguage.h"

const char* CClientDocuments::callKindOf(int type) {
    switch (type) {
        case kMonitorSchemeBlock:
            return kMonitorSchemeCall;
        case kScreenLayoutBlock:
            return kScreenLayoutCall;
        default:
            return kAlarmCall;
    }
}

void CClientDocuments::tellRead(int type) {
    const ServerDocumentBase base = m_base.value(type);
    if (documenttalk::afterRead(type, base, &m_talk[type]) == DocumentTalkStep::TellUnreadable) {
        documentnotice::unreadable(nullptr, type, base.readCode);
    }
}

bool CClientDocuments::takeServerText(int type, const QByteArray& text) {
    if (type == kMonitorSchemeBlock) {
        return takeServerMonitorScheme(text);
    }
    if (type == kScreenLayoutBlock) {
        return takeServerScreenLayout(text);
    }
    // An alarm document: its own call has answered (this runs from its end), and a replace of
    // another alarm document that runs meanwhile does not touch this one.
    if (!text.isEmpty()) {
        takeAlarmText(type, text);
        m_alarmEdited.remove(type);
    } else {
        m_base.insert(type, documentRead(QByteArray(), 0));
    }
    emit alarmCfgUpdated();
    return true;
}

CClientDocuments::Followed CClientDocuments::followSave(QWidget* parent, int type) {
    const QPointer<QWidget> owner(parent);
    const serverdocument::Save last = m_lastSave.value(type);
    const QString name = documentnotice::documentName(type);
    switch (documenttalk::afterSave(type, m_base.value(type), last.outcome, &m_talk[type])) {
        case DocumentTalkStep::Saved:
        case DocumentTalkStep::Refused:
            return Followed::NotMine;
        case DocumentTalkStep::Nothing:
        case DocumentTalkStep::TellUnreadable:
            // An unreadable document whose replace was answered: its changes stay in the session.
            return Followed::Told;
        case DocumentTalkStep::NotKept:
            documentnotice::notKept(parent, type, last.keptIn, last.keptError);
            return Followed::Told;
        case DocumentTalkStep::AskReload: {
            if (!documentnotice::askReloadChanged(owner, name)) {
                return Followed::Told;
            }
            // The server's text as the latest save read it: another save may have answered while
            // the question was up; while a call of the block runs, its answer brings the text.
            const serverdocument::Save latest = m_lastSave.value(type);
            return latest.outcome == DocumentSave::ChangedElsewhere &&
                           takeServerText(type, latest.server)
                       ? Followed::Reloaded
                       : Followed::Told;
        }
        case DocumentTalkStep::AskReplace: {
            const QByteArray asked = m_base.value(type).text;
            const QString folder = CInitLanguage::instance()->appPath();
            if (documentnotice::askReplace(owner, type, folder)) {
                m_replacesAsked.insert(type, asked);
                startAskedReplaces();
            }
            return Followed::Told;
        }
        default:
            documentnotice::unwritten(parent, type, last.outcome, last.code);
            return Followed::Told;
    }
}

// Called at the end of every read and save of the documents' calls: a replace asked while a call
// of its kind ran starts once that call has ended.
void CClientDocuments::startAskedReplaces() {
    const QList<int> types = m_replacesAsked.keys();
    for (int type : types) {
        if (!CServerCalls::isRunning(this, callKindOf(type))) {
            startReplace(type, m_replacesAsked.value(type));
        }
    }
}

bool CClientDocuments::replacePending(int type) const {
    return m_replacesAsked.contains(type) || CServerCalls::isRunning(this, callKindOf(type));
}

void CClientDocuments::sessionStarted() {
    m_talk.clear();
    m_replacesAsked.clear();
}

void CClientDocuments::startReplace(int type, const QByteArray& asked) {
    m_replacesAsked.remove(type);
    const ServerDocumentBase base = m_base.value(type);
    // Read again since the question, from another text: that is not what the operator replaced.
    if (!serverdocument::unreadable(type, base) ||
        !serverdocument::sameDocument(base.text, asked)) {
        return;
    }
    const QByteArray printed = printedNow(type);
    if (printed.isEmpty()) {
        documentnotice::critical(uiText("Tip.Alarm scheme is too large to serialize!"));
        return;
    }
    const auto job = [type, base, printed, folder = CInitLanguage::instance()->appPath(),
                      name = documentnotice::documentName(type), waitMs = m_serverWaitMs] {
        return serverdocument::replaceServer(type, base, printed, folder, name, waitMs);
    };
    const unsigned edits = m_alarmEdits.value(type);
    const auto done = [this, type, printed, edits](const serverdocument::Save& save) {
        takeReplace(type, save, printed, edits);
    };
    CServerCalls::run(this, callKindOf(type), job, done);
    if (type == kMonitorSchemeBlock) {
        emit monitorSchemeWorking(true);
    } else if (type == kScreenLayoutBlock) {
        emit screenLayoutWorking(true);
    }
}

void CClientDocuments::takeReplace(int type, const serverdocument::Save& save,
                                   const QByteArray& printed, unsigned edits) {
    m_lastSave.insert(type, save);
    noteSave(type, save, printed);
    const bool saved = save.outcome == DocumentSave::Saved;
    if (saved && type == kMonitorSchemeBlock) {
        m_monitorSchemeReadCode = 0;
    }
    // An edit made while the replace ran is not in what was written: its mark stays.
    if (saved && m_alarmEdits.value(type) == edits) {
        m_alarmEdited.remove(type);
    }
    if (saved) {
        documentnotice::replaced(nullptr, type, save.keptIn);
    } else {
        // Not replaced (its file not kept, refused, no answer, not read again): the operator's
        // "Replace" was not carried out, so the next save asks again.
        m_talk[type].answered = false;
        if (followSave(nullptr, type) == Followed::NotMine) {
            documentnotice::critical(uiText("Tip.Upload Failed!") +
                                     QStringLiteral("error:%1").arg(save.code));
        }
    }
    startAskedReplaces();
    if (type == kMonitorSchemeBlock) {
        updateMonitorPlanMenu();
        emit monitorSchemeWorking(false);
    } else if (type == kScreenLayoutBlock) {
        emit screenLayoutWorking(false);
    } else if (!alarmCallRunning()) {
        emit alarmSaveFinished(saved);
    }
}
