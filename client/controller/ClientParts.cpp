// CClient's record-search and download methods, each forwarded to the part that owns the
// state: CRecordSearch and CDownloadQueue.

#include "client/controller/Client.h"
#include "client/controller/DownloadQueue.h"
#include "client/controller/RecordSearch.h"

// ---- record search ----------------------------------------------------------------------------

int CClient::queryRecordByFile(QList<QModelIndex> channels, QDateTime begin, QDateTime end,
                               int source, int recordType) {
    return m_search->queryRecordByFile(channels, begin, end, source, recordType);
}

int CClient::queryNextPage() {
    return m_search->queryNextPage();
}

int CClient::queryPrevPage() {
    return m_search->queryPrevPage();
}

int CClient::checkRecordByTime(QModelIndex channel, QDateTime begin, QDateTime end, int source,
                               int recordType) {
    return m_search->checkRecordByTime(channel, begin, end, source, recordType);
}

int CClient::loadRecordTimes(QString channelId, QDateTime begin, QDateTime end, int source,
                             int recordType, int windowIndex) {
    return m_search->loadRecordTimes(channelId, begin, end, source, recordType, windowIndex);
}

void CClient::emitRecordTimes(int windowIndex) {
    m_search->emitRecordTimes(windowIndex);
}

void CClient::emitPlayTimes(int windowIndex) {
    m_search->emitPlayTimes(windowIndex);
}

void CClient::resetRecordQuery() {
    m_search->reset();
}

void CClient::showQueryError(int code, QString channelName) {
    m_search->showQueryError(code, channelName);
}

bool CClient::addRecordRow(QString channelId, P_Client_RecordFileInfo* entry, int row) {
    return m_search->addRecordRow(channelId, entry, row);
}

QStandardItemModel* CClient::resultModel() {
    return m_search->model();
}

// ---- download queue ---------------------------------------------------------------------------

void CClient::downloadRecord(QString channelId, QPair<QDateTime, QDateTime>* range, int source,
                             int recordType, HWND window, QString text) {
    m_download->downloadRecord(channelId, range, source, recordType, window, text);
}

void CClient::runDownloadQueue() {
    m_download->runDownloadQueue();
}

bool CClient::removeDownloadItem(QModelIndex index, int rowOffset) {
    return m_download->removeDownloadItem(index, rowOffset);
}

bool CClient::removeDownloadRecord(DownloadItem* item) {
    return m_download->removeDownloadRecord(item);
}

bool CClient::deleteDownloadItem(DownloadItem* item) {
    return m_download->deleteDownloadItem(item);
}

QStandardItemModel* CClient::downloadModel() {
    return m_download->model();
}

QRecursiveMutex* CClient::downloadListLock() {
    return m_download->lock();
}

void CClient::onDownLoadChanged() {
    m_download->onDownLoadChanged();
}

void CClient::onSetProces(int row, int percent) {
    m_download->onSetProces(row, percent);
}
