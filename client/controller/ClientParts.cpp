// CClient's forwards: each of the controller's methods handed in one line to the part that owns
// its state, grouped by part. Only this file and Client.cpp define CClient's methods.

#include "client/controller/Client.h"
#include "client/controller/devices/DeviceConfig.h"
#include "client/controller/documents/ClientDocuments.h"
#include "client/controller/gps/GpsTracks.h"
#include "client/controller/live/LivePresets.h"
#include "client/controller/live/LiveVideo.h"
#include "client/controller/playback/DownloadQueue.h"
#include "client/controller/playback/Playback.h"
#include "client/controller/playback/RecordSearch.h"
#include "client/controller/settings/ClientSettings.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/controller/windows/WindowFiles.h"

// ---- live video and window actions ----------------------------------------------------------

QStandardItemModel* CClient::getPresetModel() {
    // Presets, cruises and tours belong to a part inside the live part, hence the two steps. Both
    // are looked up anew on each call, so no pointer to them is kept here.
    return live()->presets()->presetModel();
}

QStandardItemModel* CClient::getCruiseModel() {
    return live()->presets()->cruiseModel();
}

XMLCruiseConfigParser* CClient::getCruiseConfig() {
    return live()->presets()->cruiseConfig();
}

// The stream and open type travel as plain numbers: a sub stream opened from the live page is
// stream 2, open type 1, best written with codeOf() on LiveStream and LiveOpenKind.
void CClient::openVideoByIndex(int index, const QString& id, int stream, int openType) {
    live()->openVideoByIndex(index, id, stream, openType);
}

void CClient::closeVideoByIndex(int index) {
    live()->closeVideoByIndex(index);
}

bool CClient::adjustColor(HWND window, int brightness, int contrast, int saturation, int hue) {
    return live()->adjustColor(window, brightness, contrast, saturation, hue);
}

// A caller that leaves out the asker gets PtzAsker::Operator from the declaration. Code that acts
// for an alarm's linkage has to pass PtzAsker::Linkage itself, or the command counts as the
// operator's.
void CClient::ptzControl(QString id, int command, int value, PtzAsker asker) {
    live()->ptzControl(id, command, value, asker);
}

// Unlike ptzControl(), this goes to the preset part and hands back its result, so the caller can
// see how the command went.
int CClient::ptzControlEx(const QString& channelId, int command, int p1, int p2, int p3) {
    return live()->presets()->ptzControlEx(channelId, command, p1, p2, p3);
}

void CClient::getPTZTourData(const QString& channelId) {
    live()->presets()->getPTZTourData(channelId);
}

void CClient::closePlaybackSound(HWND window) {
    live()->closePlaybackSound(window);
}

// The defaults stand in the class declaration: onOpenVideo(window, id) arrives here with stream 1
// (Main), open type 1 (LivePage) and an empty text. Changing them there changes each short call.
void CClient::onOpenVideo(HWND window, QString channelId, int stream, int openType, QString text) {
    live()->onOpenVideo(window, channelId, stream, openType, text);
}

// Takes a device and a channel number where the other overload takes a channel id. None of its
// five parameters has a default, so a shorter call can never select it.
void CClient::onOpenVideo(HWND window, QString deviceId, uint channelNumber, int stream,
                          int openType) {
    live()->onOpenVideo(window, deviceId, channelNumber, stream, openType);
}

// Of the three overloads this one alone returns a result. A connect() by member pointer has to
// name the wanted overload, for example with qOverload<HWND>.
int CClient::onCloseVideo(HWND window) {
    return live()->onCloseVideo(window);
}

void CClient::onCloseVideo(QString channelId) {
    live()->onCloseVideo(channelId);
}

void CClient::onCloseVideo(QModelIndex index) {
    live()->onCloseVideo(index);
}

void CClient::onCloseVideoAll() {
    live()->onCloseVideoAll();
}

void CClient::onRestartVideo(QString channelId) {
    live()->onRestartVideo(channelId);
}

// Names the video by its integer handle, not by window or channel. The handle is passed on
// untouched, so finding what it belongs to is left to the live part.
void CClient::onVideoFailed(int handle) {
    live()->onVideoFailed(handle);
}

void CClient::onVideoClosed(int handle) {
    live()->onVideoClosed(handle);
}

void CClient::disconnectChannel(QString channelId) {
    live()->disconnectChannel(channelId);
}

void CClient::reconnectedChannel(QString channelId) {
    live()->reconnectedChannel(channelId);
}

void CClient::reconnectedChannel(HWND window) {
    live()->reconnectedChannel(window);
}

void CClient::onOfflineReconnection(QString channelId) {
    live()->onOfflineReconnection(channelId);
}

void CClient::GetPrePonitData(QString channelId) {
    live()->presets()->GetPrePonitData(channelId);
}

void CClient::onOpenPicture(QString file) {
    live()->onOpenPicture(file);
}

int CClient::onOpenSound(HWND window) {
    return live()->onOpenSound(window);
}

void CClient::onCloseSound(HWND window) {
    live()->onCloseSound(window);
}

void CClient::onTalk(QString deviceId) {
    live()->onTalk(deviceId);
}

void CClient::onTalk(HWND window) {
    live()->onTalk(window);
}

void CClient::onCapture(HWND window) {
    live()->onCapture(window);
}

void CClient::onStartLocalRecord(HWND window) {
    live()->onStartLocalRecord(window);
}

void CClient::onStopLocalRecord(HWND window) {
    live()->onStopLocalRecord(window);
}

void CClient::onOSD(HWND window) {
    live()->onOSD(window);
}

void CClient::onOSDText(HWND window, QString text) {
    live()->onOSDText(window, text);
}

void CClient::onPlayMode(HWND window, int fluency) {
    live()->onPlayMode(window, fluency);
}

void CClient::onCheckRecode() {
    live()->onCheckRecode();
}

// ---- record search ----------------------------------------------------------------------------

int CClient::queryRecordByFile(QList<QModelIndex> channels, QDateTime begin, QDateTime end,
                               int source, int recordType) {
    return playback()->search()->queryRecordByFile(channels, begin, end, source, recordType);
}

// Takes no arguments: which query is continued, and from which page, rests on what the search part
// holds. queryRecordByFile() therefore has to come first, and this must reach the same search
// object.
int CClient::queryNextPage() {
    return playback()->search()->queryNextPage();
}

int CClient::queryPrevPage() {
    return playback()->search()->queryPrevPage();
}

int CClient::checkRecordByTime(QModelIndex channel, QDateTime begin, QDateTime end, int source,
                               int recordType) {
    return playback()->search()->checkRecordByTime(channel, begin, end, source, recordType);
}

// The window index goes along with the query because emitRecordTimes() and emitPlayTimes() later
// get nothing but that index. All three must use the same numbering for a window.
int CClient::loadRecordTimes(QString channelId, QDateTime begin, QDateTime end, int source,
                             int recordType, int windowIndex) {
    return playback()->search()->loadRecordTimes(channelId, begin, end, source, recordType,
                                                 windowIndex);
}

void CClient::emitRecordTimes(int windowIndex) {
    playback()->search()->emitRecordTimes(windowIndex);
}

void CClient::emitPlayTimes(int windowIndex) {
    playback()->search()->emitPlayTimes(windowIndex);
}

// Clears through the search part's reset(), the same object that serves the page queries and
// resultModel(), so paging cannot be expected to carry on across this call.
void CClient::resetRecordQuery() {
    playback()->search()->reset();
}

void CClient::showQueryError(int code, QString channelName) {
    playback()->search()->showQueryError(code, channelName);
}

bool CClient::addRecordRow(QString channelId, P_Client_RecordFileInfo* entry, int row) {
    return playback()->search()->addRecordRow(channelId, entry, row);
}

// The model belongs to the search part and is shared with whoever else asks for it. Views may show
// it but must not delete it.
QStandardItemModel* CClient::resultModel() {
    return playback()->search()->model();
}

// ---- playback ----------------------------------------------------------------------------------

void CClient::playbackByFile(HWND window, QString channelId,
                             QList<QPair<QDateTime, QDateTime>> ranges, int unused, int source,
                             int recordType) {
    // The fourth argument has no name in the class declaration, yet it is still handed on to fill
    // its place in the part's parameter list. Leaving it out would move source and recordType one
    // place forward, and since all three are int, their order is not checked by the compiler.
    playback()->playbackByFile(window, channelId, ranges, unused, source, recordType);
}

// The mode is a PlayKind number and comes before the source here: a by-time play from the device
// passes mode 2, source 1. Swapped values would still compile, as both are int.
void CClient::playbackByTime(HWND window, QString channelId, int mode, int source, int recordType,
                             QDateTime begin, QDateTime end) {
    playback()->playbackByTime(window, channelId, mode, source, recordType, begin, end);
}

// The id goes on as raw bytes and the times as SDK structures, with no conversion on the way. The
// caller must have encoded the id already and must keep its buffer alive during the call.
int CClient::startPlaybackByTime(HWND window, const char* channelId, int source, int recordType,
                                 P_Client_TIME begin, P_Client_TIME end) {
    return playback()->startPlaybackByTime(window, channelId, source, recordType, begin, end);
}

// Stops by channel id, whereas closePlayback() works by window; both carry keepTimes through, so
// the caller decides about the times in either case.
void CClient::stopPlayback(QString channelId, bool keepTimes, int downloadFlag) {
    playback()->stopPlayback(channelId, keepTimes, downloadFlag);
}

void CClient::closePlayback(HWND window, bool keepTimes) {
    playback()->closePlayback(window, keepTimes);
}

void CClient::closeAllPlayback() {
    playback()->closeAllPlayback();
}

void CClient::setPlaybackPos(HWND window, QDateTime time) {
    playback()->setPlaybackPos(window, time);
}

void CClient::movePlaybackPos(QString channelId, QDateTime time) {
    playback()->movePlaybackPos(channelId, time);
}

void CClient::playbackControl(HWND window, unsigned command) {
    playback()->playbackControl(window, command);
}

int CClient::openPlaybackSound(HWND window) {
    return playback()->openPlaybackSound(window);
}

int CClient::setPlaybackVolume(HWND window, int volume) {
    return playback()->setPlaybackVolume(window, volume);
}

void CClient::capturePlayback(HWND window) {
    playback()->capturePlayback(window);
}

void CClient::startPlaybackRecord(HWND window) {
    playback()->startPlaybackRecord(window);
}

void CClient::stopPlaybackRecord(HWND window) {
    playback()->stopPlaybackRecord(window);
}

void CClient::onCheckPlaybackRecord() {
    playback()->onCheckPlaybackRecord();
}

void CClient::selectedRangeVideo(HWND window, QPoint from, QPoint to, int width, int height) {
    playback()->selectedRangeVideo(window, from, to, width, height);
}

void CClient::emitClearTimes(int windowIndex) {
    playback()->emitClearTimes(windowIndex);
}

void CClient::pollPlayTime() {
    playback()->pollPlayTime();
}

// The handle is passed on as it came. The signal playBackFiled carries a window instead, so the
// two cannot be connected to each other directly or used interchangeably.
void CClient::onPlayBackFiled(int handle, int code) {
    playback()->onPlayBackFiled(handle, code);
}

// The record model's edits change nothing.
void CClient::onRecordModelChanged(QStandardItem*) {}

// ---- download queue ---------------------------------------------------------------------------

void CClient::downloadRecord(QString channelId, QPair<QDateTime, QDateTime>* range, int source,
                             int recordType, HWND window, QString text) {
    // The queue lives inside the playback part. The range goes on as a pointer, so the queue is
    // given the caller's own pair and not a copy made here.
    playback()->downloads()->downloadRecord(channelId, range, source, recordType, window, text);
}

// Goes to the playback part itself, not to its download queue like the neighbouring methods.
// Calling this directly therefore does not pass through downloadRecord().
int CClient::startDownloadByTime(const char* channelId, const char* file, int source,
                                 int recordType, P_Client_TIME begin, P_Client_TIME end,
                                 const char* text) {
    return playback()->startDownloadByTime(channelId, file, source, recordType, begin, end, text);
}

void CClient::runDownloadQueue() {
    playback()->downloads()->runDownloadQueue();
}

bool CClient::removeDownloadItem(QModelIndex index, int rowOffset) {
    return playback()->downloads()->removeDownloadItem(index, rowOffset);
}

// This and deleteDownloadItem() take the same pointer type and both return bool, but they reach
// different operations of the queue. After either call, do not use the item again without knowing
// which one keeps it.
bool CClient::removeDownloadRecord(DownloadItem* item) {
    return playback()->downloads()->removeDownloadRecord(item);
}

bool CClient::deleteDownloadItem(DownloadItem* item) {
    return playback()->downloads()->deleteDownloadItem(item);
}

QStandardItemModel* CClient::downloadModel() {
    return playback()->downloads()->model();
}

void CClient::onDownLoadChanged() {
    playback()->downloads()->onDownLoadChanged();
}

void CClient::onSetProces(int row, int percent) {
    playback()->downloads()->onSetProces(row, percent);
}

// ---- documents -------------------------------------------------------------------------------

int CClient::loadAlarmConfig() {
    return documents()->loadAlarmConfig();
}

int CClient::loadMonitorScheme() {
    return documents()->loadMonitorScheme();
}

void CClient::reloadMonitorScheme() {
    documents()->reloadMonitorScheme();
}

int CClient::loadScreenLayout() {
    return documents()->loadScreenLayout();
}

// Uses the same loader as loadScreenLayout(), so the two names do the same work and a change to
// the loader affects callers of both.
int CClient::loadNvrScreenLayout() {
    return documents()->loadScreenLayout();
}

// The type is an AlarmBlock number: 3 for the global settings, 4 for the arm schedule, 5 for the
// linkage. Pass codeOf(AlarmBlock::Link) rather than a bare 5.
int CClient::uploadAlarmConfig(int type) {
    return documents()->uploadAlarmConfig(type);
}

int CClient::saveAlarmConfig(int type, bool showSuccess) {
    return documents()->saveAlarmConfig(type, showSuccess);
}

int CClient::saveAllAlarmConfig() {
    return documents()->saveAllAlarmConfig();
}

int CClient::uploadMonitorScheme() {
    return documents()->uploadMonitorScheme();
}

int CClient::saveMonitorScheme() {
    return documents()->saveMonitorScheme();
}

int CClient::uploadScreenLayout(int mode) {
    return documents()->uploadScreenLayout(mode);
}

// Shares uploadScreenLayout() with the method of that name, mode included; despite the different
// verb there is no separate saving step here.
int CClient::saveNvrScreenLayout(int mode) {
    return documents()->uploadScreenLayout(mode);
}

void CClient::updateMonitorPlanMenu() {
    documents()->updateMonitorPlanMenu();
}

void CClient::onMonitorPlan(int index) {
    documents()->onMonitorPlan(index);
}

void CClient::onMonitorPlan(QString name) {
    documents()->onMonitorPlan(name);
}

// The alarm manager's linkRule callback comes through here on each lookup. The result is a plain
// pointer handed over without ownership, so callers must not delete it.
AlarmLinkType* CClient::findAlarmLinkType(QString deviceId, int kind) {
    return documents()->findAlarmLinkType(deviceId, kind);
}

int CClient::requestEmapInfo() {
    return documents()->requestEmapInfo();
}

int CClient::getEmapData() {
    return documents()->getEmapData();
}

// ---- GPS ---------------------------------------------------------------------------------------

void CClient::onParseGPS(QString deviceId, QByteArray data, long length, int kind) {
    gps()->onParseGPS(deviceId, data, length, kind);
}

int CClient::setDeviceUploadData(const QString& deviceId, int on) {
    return gps()->setDeviceUploadData(deviceId, on);
}

void CClient::addPathDevice(const QString& deviceId) {
    gps()->addPathDevice(deviceId);
}

void CClient::setPathTime(const QDateTime& begin, const QDateTime& end) {
    gps()->setPathTime(begin, end);
}

// Neither this nor queryPath() takes arguments, so the devices from addPathDevice() and the span
// from setPathTime() have to be in place before a track query starts.
int CClient::queryNextPath() {
    return gps()->queryNextPath();
}

void CClient::queryPath() {
    gps()->queryPath();
}

void CClient::endPathSearch() {
    gps()->endPathSearch();
}

// Hands out a reference, not a copy. Copy the list if the points must stay the same while further
// track queries run.
const QList<P_Client_GpsPoint>& CClient::getPathPoints() const {
    return gps()->pathPoints();
}

// The return value is the status and the record is filled through the reference, so check the
// first before relying on the second.
int CClient::getFenceInfo(unsigned id, FenceInfo& record) const {
    return gps()->getFenceInfo(id, record);
}

// The list comes back by value: editing it changes nothing in the GPS part. A changed fence has to
// be handed over through setFenceInfo().
QList<FenceInfo> CClient::fences() const {
    return gps()->fences();
}

int CClient::setFenceInfo(unsigned id, const FenceInfo& info) {
    return gps()->setFenceInfo(id, info);
}

// ---- settings and mails ------------------------------------------------------------------------

QString CClient::getVersion() const {
    return settings()->local().version;
}

// Gives the address of the settings part's own record, so a write through it is seen at once by
// getVersion() and multiPage(), which read the same record. The caller must not delete it.
LocalSettings* CClient::localSettings() {
    return &settings()->local();
}

bool CClient::multiPage() const {
    return settings()->local().multiPage;
}

int CClient::loadLocalSettings() {
    return settings()->loadLocalSettings();
}

void CClient::loadAlarmSoundPaths() {
    settings()->loadAlarmSoundPaths();
}

// Returns the part's own map by reference. The alarm manager's soundPath callback reads this same
// map at each call, so an edit made here takes effect with the next alarm sound lookup.
AlarmSoundMap& CClient::alarmSoundFiles() {
    return settings()->alarmSounds();
}

void CClient::getEmailConfig(EmailConfig* out) const {
    settings()->getEmailConfig(out);
}

// The device can be null: the alarm manager's callback passes on the result of findDevice(), which
// is null for an unknown id, and it is not tested on the way.
void CClient::sendAlarmEmail(const QString& alarmText, CDevice* device, const QString& channelId) {
    settings()->sendAlarmEmail(alarmText, device, channelId);
}

void CClient::sendOfflineEmail(const QString& text, CDevice* device) {
    settings()->sendOfflineEmail(text, device);
}

void CClient::onEmailCfgErr(int code, QString server, int port, QString sender, QString password,
                            QString receiver, QString detail) {
    settings()->onEmailCfgErr(code, server, port, sender, password, receiver, detail);
}

// ---- device configuration ----------------------------------------------------------------------

int CClient::getDecoderConfig(QString deviceId, int index, void* buffer, int bufferSize) {
    // Device configuration goes to free functions, with no part of the controller involved. The
    // buffer is untyped, so bufferSize is all that tells them its extent and must match the memory
    // behind the pointer.
    return deviceconfig::getDecoderConfig(deviceId, index, buffer, bufferSize);
}

int CClient::setDecoderConfig(QString deviceId, int index, void* buffer, int bufferSize) {
    return deviceconfig::setDecoderConfig(deviceId, index, buffer, bufferSize);
}

int CClient::setDecoderConfig13(QString deviceId, int windowCount, int value) {
    return deviceconfig::setDecoderConfig13(deviceId, windowCount, value);
}

int CClient::modifyPassword(QString oldPassword, QString newPassword) {
    return deviceconfig::modifyPassword(oldPassword, newPassword);
}
