// The monitor scheme's read and save (block 1) off the GUI thread, for the tour pages and the
// device tree.

#include "client/controller/calls/ServerCalls.h"
#include "client/controller/documents/ClientDocuments.h"

bool CClientDocuments::monitorSchemeCallRunning() const {
    return CServerCalls::isRunning(this, kMonitorSchemeCall);
}

bool CClientDocuments::startMonitorSchemeReload() {
    const auto read = [waitMs = m_serverWaitMs] {
        return serverdocument::readServer(kMonitorSchemeBlock, waitMs);
    };
    const auto done = [this](const serverdocument::Read& answer) {
        takeMonitorSchemeRead(answer);
        emit monitorSchemeWorking(false);
        startAskedReplaces();
    };
    if (CServerCalls::run(this, kMonitorSchemeCall, read, done) != CServerCalls::Start::Started) {
        return false;
    }
    emit monitorSchemeWorking(true);
    return true;
}

CClientDocuments::SchemeSave CClientDocuments::startMonitorSchemeSave() {
    if (monitorSchemeCallRunning()) {
        return SchemeSave::Busy;
    }
    QByteArray printed;
    const int unsent = printMonitorScheme(&printed);
    // The editor adds its new tasks before the upload: the menu follows also when it failed.
    updateMonitorPlanMenu();
    if (unsent != 0) {
        return SchemeSave::NotSent;
    }
    const auto send = [base = m_base.value(kMonitorSchemeBlock), printed, waitMs = m_serverWaitMs] {
        return serverdocument::saveOver(kMonitorSchemeBlock, base, printed, waitMs);
    };
    const auto done = [this, printed](const serverdocument::Save& save) {
        // A task the operator deleted while the save ran stays deleted in the scheme: the next
        // save is written over what this one wrote.
        m_lastSave.insert(kMonitorSchemeBlock, save);
        noteSave(kMonitorSchemeBlock, save, printed);
        emit monitorSchemeSaved(save.outcome == DocumentSave::Saved);
        emit monitorSchemeWorking(false);
        startAskedReplaces();
    };
    CServerCalls::run(this, kMonitorSchemeCall, send, done);
    emit monitorSchemeWorking(true);
    return SchemeSave::Started;
}
