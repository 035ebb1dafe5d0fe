// The pre-program store's read and save (block 6) off the GUI thread, for the decoder page.

#include "client/controller/calls/ServerCalls.h"
#include "client/controller/documents/ClientDocuments.h"

bool CClientDocuments::screenLayoutCallRunning() const {
    return CServerCalls::isRunning(this, kScreenLayoutCall);
}

bool CClientDocuments::startScreenLayoutReload() {
    const auto read = [waitMs = m_serverWaitMs] {
        return serverdocument::readServer(kScreenLayoutBlock, waitMs);
    };
    const auto done = [this](const serverdocument::Read& answer) {
        takeScreenLayoutRead(answer);
        emit screenLayoutWorking(false);
        startAskedReplaces();
    };
    if (CServerCalls::run(this, kScreenLayoutCall, read, done) != CServerCalls::Start::Started) {
        return false;
    }
    emit screenLayoutWorking(true);
    return true;
}

CClientDocuments::SchemeSave CClientDocuments::startScreenLayoutSave() {
    if (screenLayoutCallRunning()) {
        return SchemeSave::Busy;
    }
    QByteArray printed;
    if (printScreenLayout(1, &printed) != 0) {
        return SchemeSave::NotSent;
    }
    const auto send = [base = m_base.value(kScreenLayoutBlock), printed, waitMs = m_serverWaitMs] {
        return serverdocument::saveOver(kScreenLayoutBlock, base, printed, waitMs);
    };
    const auto done = [this, printed](const serverdocument::Save& save) {
        // A pre-program changed while the save ran stays changed in the store: the next save is
        // written over what this one wrote.
        m_lastSave.insert(kScreenLayoutBlock, save);
        noteSave(kScreenLayoutBlock, save, printed);
        emit screenLayoutSaved(saveResult(save));
        emit screenLayoutWorking(false);
        startAskedReplaces();
    };
    CServerCalls::run(this, kScreenLayoutCall, send, done);
    emit screenLayoutWorking(true);
    return SchemeSave::Started;
}
