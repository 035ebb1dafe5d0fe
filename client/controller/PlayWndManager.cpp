#include "client/controller/PlayWndManager.h"

#include <QMutexLocker>

#include "client/controller/DeviceManager.h"
#include "client/widgets/ItemRoles.h"

CPlayWndManager* CPlayWndManager::instance_ = nullptr;

CPlayWndInfo::CPlayWndInfo(int number) : index(number) {
    reset();
}

void CPlayWndInfo::reset() {
    state = Idle;
    playing = 0;
    openType = 0;
    stream = 1;
    channelId.clear();
    videoParams = nullptr;
    playHandle = 0;
}

CPlayWndManager* CPlayWndManager::instance() {
    if (!instance_) {
        instance_ = new CPlayWndManager;
    }
    return instance_;
}

void CPlayWndManager::release() {
    delete instance_;
    instance_ = nullptr;
}

CPlayWndManager::CPlayWndManager() = default;

CPlayWndManager::~CPlayWndManager() {
    qDeleteAll(liveWindows_);
    qDeleteAll(playbackWindows_);
    qDeleteAll(alarmWindows_);
    qDeleteAll(reconnectQueue_);
    qDeleteAll(logInfos_);
    qDeleteAll(logPool_);
}

CPlayWndInfo* CPlayWndManager::getWndInfo(HWND window) {
    if (!window) {
        return liveWindows_.value(activeWindow);
    }
    if (CPlayWndInfo* info = playbackWindows_.value(window)) {
        return info;
    }
    if (CPlayWndInfo* info = alarmWindows_.value(window)) {
        return info;
    }
    if (CPlayWndInfo* info = liveWindows_.value(window)) {
        return info;
    }
    auto* info = new CPlayWndInfo(liveWindows_.size());
    info->window = window;
    liveWindows_.insert(window, info);
    return info;
}

namespace {

CPlayWndInfo* recordIn(QMap<HWND, CPlayWndInfo*>& map, HWND window) {
    if (!window) {
        return nullptr;
    }
    CPlayWndInfo*& info = map[window];
    if (!info) {
        info = new CPlayWndInfo(map.size() - 1);
        info->window = window;
    }
    return info;
}

}  // namespace

CPlayWndInfo* CPlayWndManager::getAlarmWndInfo(HWND window) {
    return recordIn(alarmWindows_, window);
}

CPlayWndInfo* CPlayWndManager::getPlaybackWndInfo(HWND window) {
    return recordIn(playbackWindows_, window);
}

void CPlayWndManager::addPlayHandle(int handle, const QString& channelId, CPlayWndInfo* info) {
    if (!info) {
        return;
    }
    info->playHandle = handle;
    info->channelId = channelId;
    info->playing = 1;
    if (CChannel* channel = getChannel(channelId)) {
        channel->addPlayHandle(handle, info->window);
        channel->videoParams.stream = info->stream;
        info->videoParams = &channel->videoParams;
    }
    liveHandles_.insert(handle, info);
    liveHandleChannels_.insert(handle, channelId);
}

int CPlayWndManager::removePlayHandle(int handle) {
    CPlayWndInfo* info = liveHandles_.value(handle);
    if (!info) {
        return 0;
    }
    const QString channelId = liveHandleChannels_.value(handle);
    if (CChannel* channel = getChannel(channelId)) {
        channel->removePlayHandle(handle);
    }
    if (info->playHandle == handle) {
        info->reset();
    }
    liveHandles_.remove(handle);
    return liveHandleChannels_.remove(handle);
}

CPlayWndInfo* CPlayWndManager::liveHandleInfo(int handle) const {
    return liveHandles_.value(handle);
}

HWND CPlayWndManager::playbackWindow(int handle) const {
    CPlayWndInfo* info = playbackHandles_.value(handle);
    return info ? info->window : nullptr;
}

CChannel* CPlayWndManager::getChannel(const QString& id) const {
    if (id.isEmpty()) {
        return nullptr;
    }
    if (CChannel* channel = findChannel(id)) {
        return channel;
    }
    CDevice* device = findDevice(id);
    if (device && device->singleNode) {
        return device->findChannel(0, nodetype::Channel);
    }
    return nullptr;
}

void CPlayWndManager::addMainStreamHandle(int handle) {
    mainStreamHandles_.append(handle);
}

bool CPlayWndManager::removeMainStreamHandle(int handle) {
    return mainStreamHandles_.removeOne(handle);
}

void CPlayWndManager::clearMainStreamHandles() {
    mainStreamHandles_.clear();
}

bool CPlayWndManager::hasMainStream() const {
    return !mainStreamHandles_.isEmpty();
}

void CPlayWndManager::incOpenCount() {
    ++openCount_;
}

void CPlayWndManager::decOpenCount() {
    --openCount_;
}

int CPlayWndManager::getOpenCount() const {
    return openCount_;
}

void CPlayWndManager::resetOpenCount() {
    openCount_ = 0;
}

void CPlayWndManager::addGpsUploadDevice(const QString& deviceId) {
    gpsUploadDevices_.append(deviceId);
}

void CPlayWndManager::removeGpsUploadDevice(const QString& deviceId) {
    gpsUploadDevices_.removeAll(deviceId);
}

bool CPlayWndManager::isGpsUploadDevice(const QString& deviceId) const {
    return gpsUploadDevices_.contains(deviceId);
}

void CPlayWndManager::addReconnectItem(ReconnectItem* item) {
    if (item) {
        QMutexLocker lock(&reconnectLock_);
        reconnectQueue_.append(item);
    }
}

void CPlayWndManager::removeReconnectItem(ReconnectItem* item) {
    QMutexLocker lock(&reconnectLock_);
    if (reconnectQueue_.removeOne(item)) {
        delete item;
    }
}

LogInfo* CPlayWndManager::newLogInfo() {
    LogInfo* info = nullptr;
    if (logPool_.isEmpty()) {
        info = new LogInfo;
        info->id = ++logIdCounter_;
    } else {
        info = logPool_.takeFirst();
    }
    logInfos_.insert(info->id, info);
    return info;
}

LogInfo* CPlayWndManager::findLogInfo(int id) const {
    return logInfos_.value(id);
}

void CPlayWndManager::releaseLogInfo(int id) {
    LogInfo* info = logInfos_.take(id);
    if (info) {
        info->released = 1;
        logPool_.append(info);
    }
}
