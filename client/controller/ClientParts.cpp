// CClient's forwards: each of the controller's methods handed in one line to the part that owns
// its state, grouped by part. Only this file and Client.cpp define CClient's methods. The file
// runs past 600 lines for that reason: one forward for each public method, all in one place.

#include "client/controller/Client.h"
#include "client/controller/devices/DeviceConfig.h"
#include "client/controller/documents/ClientDocuments.h"
#include "client/controller/gps/GpsTracks.h"
#include "client/controller/live/LiveVideo.h"
#include "client/controller/playback/DownloadQueue.h"
#include "client/controller/playback/Playback.h"
#include "client/controller/playback/RecordSearch.h"
#include "client/controller/settings/ClientSettings.h"
#include "client/controller/windows/WindowFiles.h"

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

CRecordSearch* CClient::recordSearch() const {
    return m_playback->search();
}

int CClient::queryRecordByFile(QList<QModelIndex> channels, QDateTime begin, QDateTime end,
                               int source, int recordType) {
    return m_playback->search()->queryRecordByFile(channels, begin, end, source, recordType);
}

int CClient::queryNextPage() {
    return m_playback->search()->queryNextPage();
}

int CClient::queryPrevPage() {
    return m_playback->search()->queryPrevPage();
}

int CClient::checkRecordByTime(QModelIndex channel, QDateTime begin, QDateTime end, int source,
                               int recordType) {
    return m_playback->search()->checkRecordByTime(channel, begin, end, source, recordType);
}

int CClient::loadRecordTimes(QString channelId, QDateTime begin, QDateTime end, int source,
                             int recordType, int windowIndex) {
    return m_playback->search()->loadRecordTimes(channelId, begin, end, source, recordType,
                                                 windowIndex);
}

void CClient::emitRecordTimes(int windowIndex) {
    m_playback->search()->emitRecordTimes(windowIndex);
}

void CClient::emitPlayTimes(int windowIndex) {
    m_playback->search()->emitPlayTimes(windowIndex);
}

void CClient::resetRecordQuery() {
    m_playback->search()->reset();
}

void CClient::showQueryError(int code, QString channelName) {
    m_playback->search()->showQueryError(code, channelName);
}

bool CClient::addRecordRow(QString channelId, P_Client_RecordFileInfo* entry, int row) {
    return m_playback->search()->addRecordRow(channelId, entry, row);
}

QStandardItemModel* CClient::resultModel() {
    return m_playback->search()->model();
}

// ---- playback ----------------------------------------------------------------------------------

void CClient::playbackByFile(HWND window, QString channelId,
                             QList<QPair<QDateTime, QDateTime>> ranges, int unused, int source,
                             int recordType) {
    m_playback->playbackByFile(window, channelId, ranges, unused, source, recordType);
}

void CClient::playbackByTime(HWND window, QString channelId, int mode, int source, int recordType,
                             QDateTime begin, QDateTime end) {
    m_playback->playbackByTime(window, channelId, mode, source, recordType, begin, end);
}

int CClient::startPlaybackByTime(HWND window, const char* channelId, int source, int recordType,
                                 P_Client_TIME begin, P_Client_TIME end) {
    return m_playback->startPlaybackByTime(window, channelId, source, recordType, begin, end);
}

void CClient::stopPlayback(QString channelId, bool keepTimes, int downloadFlag) {
    m_playback->stopPlayback(channelId, keepTimes, downloadFlag);
}

void CClient::closePlayback(HWND window, bool keepTimes) {
    m_playback->closePlayback(window, keepTimes);
}

void CClient::closeAllPlayback() {
    m_playback->closeAllPlayback();
}

void CClient::setPlaybackPos(HWND window, QDateTime time) {
    m_playback->setPlaybackPos(window, time);
}

void CClient::movePlaybackPos(QString channelId, QDateTime time) {
    m_playback->movePlaybackPos(channelId, time);
}

void CClient::playbackControl(HWND window, unsigned command) {
    m_playback->playbackControl(window, command);
}

int CClient::openPlaybackSound(HWND window) {
    return m_playback->openPlaybackSound(window);
}

int CClient::setPlaybackVolume(HWND window, int volume) {
    return m_playback->setPlaybackVolume(window, volume);
}

void CClient::capturePlayback(HWND window) {
    m_playback->capturePlayback(window);
}

void CClient::startPlaybackRecord(HWND window) {
    m_playback->startPlaybackRecord(window);
}

void CClient::stopPlaybackRecord(HWND window) {
    m_playback->stopPlaybackRecord(window);
}

void CClient::onCheckPlaybackRecord() {
    m_playback->onCheckPlaybackRecord();
}

void CClient::selectedRangeVideo(HWND window, QPoint from, QPoint to, int width, int height) {
    m_playback->selectedRangeVideo(window, from, to, width, height);
}

void CClient::emitClearTimes(int windowIndex) {
    m_playback->emitClearTimes(windowIndex);
}

void CClient::pollPlayTime() {
    m_playback->pollPlayTime();
}

void CClient::onPlayBackFiled(int handle, int code) {
    m_playback->onPlayBackFiled(handle, code);
}

// The record model's edits change nothing.
void CClient::onRecordModelChanged(QStandardItem*) {}

void CClient::setWorkerInterval(int ms) {
    m_playback->setWorkerInterval(ms);
}

void CClient::setPlaybackRecordCheckInterval(int ms) {
    m_playback->setRecordCheckInterval(ms);
}

QRecursiveMutex* CClient::playbackStateLock() {
    return m_playback->stateLock();
}

// ---- download queue ---------------------------------------------------------------------------

CDownloadQueue* CClient::downloadQueue() const {
    return m_playback->downloads();
}

void CClient::downloadRecord(QString channelId, QPair<QDateTime, QDateTime>* range, int source,
                             int recordType, HWND window, QString text) {
    m_playback->downloads()->downloadRecord(channelId, range, source, recordType, window, text);
}

int CClient::startDownloadByTime(const char* channelId, const char* file, int source,
                                 int recordType, P_Client_TIME begin, P_Client_TIME end,
                                 const char* text) {
    return m_playback->startDownloadByTime(channelId, file, source, recordType, begin, end, text);
}

void CClient::runDownloadQueue() {
    m_playback->downloads()->runDownloadQueue();
}

bool CClient::removeDownloadItem(QModelIndex index, int rowOffset) {
    return m_playback->downloads()->removeDownloadItem(index, rowOffset);
}

bool CClient::removeDownloadRecord(DownloadItem* item) {
    return m_playback->downloads()->removeDownloadRecord(item);
}

bool CClient::deleteDownloadItem(DownloadItem* item) {
    return m_playback->downloads()->deleteDownloadItem(item);
}

QStandardItemModel* CClient::downloadModel() {
    return m_playback->downloads()->model();
}

QRecursiveMutex* CClient::downloadListLock() {
    return m_playback->downloads()->lock();
}

void CClient::onDownLoadChanged() {
    m_playback->downloads()->onDownLoadChanged();
}

void CClient::onSetProces(int row, int percent) {
    m_playback->downloads()->onSetProces(row, percent);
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

void CClient::onParseGPS(QString deviceId, QByteArray data, long length, int kind) {
    m_gps->onParseGPS(deviceId, data, length, kind);
}

int CClient::setDeviceUploadData(const QString& deviceId, int on) {
    return m_gps->setDeviceUploadData(deviceId, on);
}

void CClient::addPathDevice(const QString& deviceId) {
    m_gps->addPathDevice(deviceId);
}

void CClient::setPathTime(const QDateTime& begin, const QDateTime& end) {
    m_gps->setPathTime(begin, end);
}

int CClient::queryNextPath() {
    return m_gps->queryNextPath();
}

void CClient::queryPath() {
    m_gps->queryPath();
}

const QList<P_Client_GpsPoint>& CClient::getPathPoints() const {
    return m_gps->pathPoints();
}

int CClient::loadFences() {
    return m_gps->loadFences();
}

int CClient::getFence(int id, QString& geometry) {
    return m_gps->getFence(id, geometry);
}

int CClient::modifyFence(unsigned& id, const QString& name, const QString& geometry, int type) {
    return m_gps->modifyFence(id, name, geometry, type);
}

int CClient::getFenceInfo(unsigned id, FenceInfo& record) const {
    return m_gps->getFenceInfo(id, record);
}

QList<FenceInfo> CClient::fences() const {
    return m_gps->fences();
}

int CClient::setFenceInfo(unsigned id, const FenceInfo& info) {
    return m_gps->setFenceInfo(id, info);
}

// ---- settings and mails ------------------------------------------------------------------------

QString CClient::getVersion() const {
    return m_settings->local().version;
}

LocalSettings* CClient::localSettings() {
    return &m_settings->local();
}

bool CClient::multiPage() const {
    return m_settings->local().multiPage;
}

int CClient::loadLocalSettings() {
    return m_settings->loadLocalSettings();
}

int CClient::saveLocalSettings() {
    return m_settings->saveLocalSettings();
}

int CClient::commitLocalSettings(const LocalSettings& wanted) {
    return m_settings->commitLocalSettings(wanted);
}

void CClient::loadAlarmSoundPaths() {
    m_settings->loadAlarmSoundPaths();
}

AlarmSoundMap& CClient::alarmSoundFiles() {
    return m_settings->alarmSounds();
}

bool CClient::setEmailConfig(EmailConfig config, bool alarmEmail, bool offlineEmail) {
    return m_settings->setEmailConfig(config, alarmEmail, offlineEmail);
}

void CClient::getEmailConfig(EmailConfig* out) const {
    m_settings->getEmailConfig(out);
}

void CClient::sendAlarmEmail(const QString& alarmText, CDevice* device, const QString& channelId) {
    m_settings->sendAlarmEmail(alarmText, device, channelId);
}

void CClient::sendOfflineEmail(const QString& text, CDevice* device) {
    m_settings->sendOfflineEmail(text, device);
}

void CClient::setClock(std::function<QDateTime()> clock) {
    m_files->setClock(std::move(clock));
}

void CClient::onEmailCfgErr(int code, QString server, int port, QString sender, QString password,
                            QString receiver, QString detail) {
    m_settings->onEmailCfgErr(code, server, port, sender, password, receiver, detail);
}

// ---- device configuration ----------------------------------------------------------------------

int CClient::getDecoderConfig(QString deviceId, int index, void* buffer, int bufferSize) {
    return deviceconfig::getDecoderConfig(deviceId, index, buffer, bufferSize);
}

int CClient::setDecoderConfig(QString deviceId, int index, void* buffer, int bufferSize) {
    return deviceconfig::setDecoderConfig(deviceId, index, buffer, bufferSize);
}

int CClient::setDecoderConfig13(QString deviceId, int windowCount, int value) {
    return deviceconfig::setDecoderConfig13(deviceId, windowCount, value);
}

int CClient::splitModeOf(int windowCount) {
    return deviceconfig::splitModeOf(windowCount);
}

int CClient::modifyPassword(QString oldPassword, QString newPassword) {
    return deviceconfig::modifyPassword(oldPassword, newPassword);
}
