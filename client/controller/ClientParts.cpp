// CClient's forwards: each of the controller's methods handed in one line to the part that owns
// its state, grouped by part. Only this file and Client.cpp define CClient's methods.

#include "client/controller/Client.h"
#include "client/controller/ClientDocuments.h"
#include "client/controller/live/LiveVideo.h"
#include "client/controller/playback/DownloadQueue.h"
#include "client/controller/playback/RecordSearch.h"

// ---- live video and window actions ----------------------------------------------------------

QStandardItemModel* CClient::getPresetModel() {
    return m_live->presetModel();
}

QStandardItemModel* CClient::getCruiseModel() {
    return m_live->cruiseModel();
}

XMLCruiseConfigParser* CClient::getCruiseConfig() {
    return m_live->cruiseConfig();
}

QString CClient::cruiseConfigChannel() const {
    return m_live->cruiseConfigChannel();
}

void CClient::openVideoByIndex(int index, const QString& id, int stream, int openType) {
    m_live->openVideoByIndex(index, id, stream, openType);
}

void CClient::closeVideoByIndex(int index) {
    m_live->closeVideoByIndex(index);
}

bool CClient::adjustColor(HWND window, int brightness, int contrast, int saturation, int hue) {
    return m_live->adjustColor(window, brightness, contrast, saturation, hue);
}

void CClient::ptzControl(QString id, int command, int value) {
    m_live->ptzControl(id, command, value);
}

int CClient::ptzControlEx(const QString& channelId, int command, int p1, int p2, int p3) {
    return m_live->ptzControlEx(channelId, command, p1, p2, p3);
}

void CClient::getPTZTourData(const QString& channelId) {
    m_live->getPTZTourData(channelId);
}

void CClient::closePlaybackSound(HWND window) {
    m_live->closePlaybackSound(window);
}

void CClient::setRecordCheckInterval(int ms) {
    m_live->setRecordCheckInterval(ms);
}

void CClient::onOpenVideo(HWND window, QString channelId, int stream, int openType, QString text) {
    m_live->onOpenVideo(window, channelId, stream, openType, text);
}

void CClient::onOpenVideo(HWND window, QString deviceId, uint channelNumber, int stream,
                          int openType) {
    m_live->onOpenVideo(window, deviceId, channelNumber, stream, openType);
}

int CClient::onCloseVideo(HWND window) {
    return m_live->onCloseVideo(window);
}

void CClient::onCloseVideo(QString channelId) {
    m_live->onCloseVideo(channelId);
}

void CClient::onCloseVideo(QModelIndex index) {
    m_live->onCloseVideo(index);
}

void CClient::onCloseVideoAll() {
    m_live->onCloseVideoAll();
}

void CClient::onRestartVideo(QString channelId) {
    m_live->onRestartVideo(channelId);
}

void CClient::onVideoFailed(int handle) {
    m_live->onVideoFailed(handle);
}

void CClient::onVideoClosed(int handle) {
    m_live->onVideoClosed(handle);
}

void CClient::disconnectChannel(QString channelId) {
    m_live->disconnectChannel(channelId);
}

void CClient::reconnectedChannel(QString channelId) {
    m_live->reconnectedChannel(channelId);
}

void CClient::reconnectedChannel(HWND window) {
    m_live->reconnectedChannel(window);
}

void CClient::onOfflineReconnection(QString channelId) {
    m_live->onOfflineReconnection(channelId);
}

void CClient::GetPrePonitData(QString channelId) {
    m_live->GetPrePonitData(channelId);
}

void CClient::onOpenPicture(QString file) {
    m_live->onOpenPicture(file);
}

int CClient::onOpenSound(HWND window) {
    return m_live->onOpenSound(window);
}

void CClient::onCloseSound(HWND window) {
    m_live->onCloseSound(window);
}

void CClient::onTalk(QString deviceId) {
    m_live->onTalk(deviceId);
}

void CClient::onTalk(HWND window) {
    m_live->onTalk(window);
}

void CClient::onCapture(HWND window) {
    m_live->onCapture(window);
}

void CClient::onStartLocalRecord(HWND window) {
    m_live->onStartLocalRecord(window);
}

void CClient::onStopLocalRecord(HWND window) {
    m_live->onStopLocalRecord(window);
}

void CClient::onOSD(HWND window) {
    m_live->onOSD(window);
}

void CClient::onOSDText(HWND window, QString text) {
    m_live->onOSDText(window, text);
}

void CClient::onPlayMode(HWND window, int fluency) {
    m_live->onPlayMode(window, fluency);
}

void CClient::onCheckRecode() {
    m_live->onCheckRecode();
}

void CClient::onWindowDestroyed(HWND window) {
    m_live->onWindowDestroyed(window);
}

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
