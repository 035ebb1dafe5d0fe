// CClient's forwards: each of the controller's methods handed in one line to the part that owns
// its state, grouped by part. Only this file and Client.cpp define CClient's methods.

#include "client/controller/Client.h"
#include "client/controller/ClientDocuments.h"
#include "client/controller/DownloadQueue.h"
#include "client/controller/RecordSearch.h"

// ---- live video and window actions ----------------------------------------------------------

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

// ---- documents -------------------------------------------------------------------------------

XMLMonitorSchemeParser* CClient::monitorScheme() {
    return m_documents->monitorScheme();
}

XMLAlarmGlobalParser* CClient::alarmGlobal() {
    return m_documents->alarmGlobal();
}

XMLAlarmEnableParser* CClient::alarmEnable() {
    return m_documents->alarmEnable();
}

XMLAlarmLinkParser* CClient::alarmLink() {
    return m_documents->alarmLink();
}

XMLAlarmSchemeParser* CClient::alarmScheme() {
    return m_documents->alarmScheme();
}

CXmlDecoderPreProgramManager* CClient::preProgramManager() {
    return m_documents->preProgramManager();
}

CXmlCameraLayoutManager* CClient::cameraLayoutManager() {
    return m_documents->cameraLayoutManager();
}

void CClient::setPrintBufferBytes(int bytes) {
    m_documents->setPrintBufferBytes(bytes);
}

int CClient::loadAlarmConfig() {
    return m_documents->loadAlarmConfig();
}

int CClient::loadMonitorScheme() {
    return m_documents->loadMonitorScheme();
}

void CClient::reloadMonitorScheme() {
    m_documents->reloadMonitorScheme();
}

int CClient::loadScreenLayout() {
    return m_documents->loadScreenLayout();
}

int CClient::loadNvrScreenLayout() {
    return m_documents->loadScreenLayout();
}

int CClient::uploadAlarmConfig(int type) {
    return m_documents->uploadAlarmConfig(type);
}

int CClient::saveAlarmConfig(int type, bool showSuccess) {
    return m_documents->saveAlarmConfig(type, showSuccess);
}

int CClient::saveAllAlarmConfig() {
    return m_documents->saveAllAlarmConfig();
}

int CClient::uploadMonitorScheme() {
    return m_documents->uploadMonitorScheme();
}

int CClient::saveMonitorScheme() {
    return m_documents->saveMonitorScheme();
}

int CClient::uploadScreenLayout(int mode) {
    return m_documents->uploadScreenLayout(mode);
}

int CClient::saveNvrScreenLayout(int mode) {
    return m_documents->uploadScreenLayout(mode);
}

void CClient::updateMonitorPlanMenu() {
    m_documents->updateMonitorPlanMenu();
}

QList<QAction*> CClient::monitorPlanActions() {
    return m_documents->monitorPlanActions();
}

void CClient::onMonitorPlan(int index) {
    m_documents->onMonitorPlan(index);
}

void CClient::onMonitorPlan(QString name) {
    m_documents->onMonitorPlan(name);
}

AlarmLinkType* CClient::findAlarmLinkType(QString deviceId, int kind) {
    return m_documents->findAlarmLinkType(deviceId, kind);
}

int CClient::requestEmapInfo() {
    return m_documents->requestEmapInfo();
}

int CClient::getEmapData() {
    return m_documents->getEmapData();
}

// ---- GPS ---------------------------------------------------------------------------------------

// ---- settings and mails ------------------------------------------------------------------------

// ---- device configuration ----------------------------------------------------------------------
