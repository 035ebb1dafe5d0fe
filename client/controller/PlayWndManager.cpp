/*
 * Keeps one record per window in separate live, alarm and playback maps, and links the SDK's play
 * handles to those records and to their channels. Starting a session enters its handle in several
 * maps and writes pointers into the channel; ending it has to undo them all, because the maps and
 * channels hold plain pointers into records owned here. Downloads share the playback maps but have
 * a state record of their own and no window. When a native window is destroyed, its records,
 * queued reconnects and shared window fields go with it. Log records move between a map in use and
 * a pool.
 */
#include "client/controller/PlayWndManager.h"

#include <QDebug>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QWindow>

#include "client/controller/Client.h"
#include "client/controller/DeviceManager.h"
#include "client/controller/WallAccess.h"
#include "client/widgets/ItemRoles.h"

CPlayWndManager* CPlayWndManager::instance_ = nullptr;

namespace {

// Download state words of a state record.
bool isDownloadState(const PlaybackFileList* record) {
    // A null record gives false, so a failed map lookup can be passed in directly.
    return record && (record->state == 3 || record->state == 4);
}

// Uses the id as it stands, without getChannel's step from a device to its channel. An unknown id
// changes nothing.
void clearPlaybackLink(const QString& channelId) {
    if (CChannel* channel = findChannel(channelId)) {
        channel->playbackHandle = 0;
        channel->playbackWindow = nullptr;
        channel->playbackState = nullptr;
    }
}

// The native window behind the handle, when this process has one (the render frame of a video
// window); it is asked without creating any window.
QWindow* nativeWindowOf(HWND handle) {
    for (QWindow* window : QGuiApplication::allWindows()) {
        // winId() creates the platform window when there is none, so handle() has to be tested
        // first.
        if (window->handle() && reinterpret_cast<HWND>(window->winId()) == handle) {
            return window;
        }
    }
    return nullptr;
}

}  // namespace

CPlayWndManager* CPlayWndManager::instance() {
    if (!instance_) {
        instance_ = new CPlayWndManager;
    }
    return instance_;
}

// `instance_` is cleared after the delete, so code reached from the destructor still finds this
// registry and does not create a second one. A later instance() starts with an empty registry.
void CPlayWndManager::release() {
    delete instance_;
    instance_ = nullptr;
}

CPlayWndManager::CPlayWndManager() = default;

CPlayWndManager::~CPlayWndManager() {
    // The records' resets must not reach the queue while it goes.
    for (const QMap<HWND, CPlayWndInfo*>* map :
         {&liveWindows_, &alarmWindows_, &playbackWindows_}) {
        for (CPlayWndInfo* info : *map) {
            info->reconnectItem = nullptr;
        }
    }
    // Download records are objects of their own and are deleted here. The states of window
    // playbacks are members of their window records and go with those.
    qDeleteAll(downloadRecords_);
    qDeleteAll(liveWindows_);
    qDeleteAll(playbackWindows_);
    qDeleteAll(alarmWindows_);
    qDeleteAll(reconnectQueue_);
    // A log record is either in the map or in the pool, never in both, so the two deletes do not
    // meet the same record.
    qDeleteAll(logInfos_);
    qDeleteAll(logPool_);
}

// The order of the lookups decides which record answers when several maps hold the window:
// playback, then alarm, then live. An unknown window gets a live record as a side effect;
// findWndInfo looks up without creating one.
CPlayWndInfo* CPlayWndManager::getWndInfo(HWND window) {
    if (!window) {
        // With no active window this finds nothing, since recordIn never stores a null key.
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
    return recordIn(liveWindows_, liveCreated_, window);
}

CPlayWndInfo* CPlayWndManager::findWndInfo(HWND window) const {
    if (!window) {
        return liveWindows_.value(activeWindow);
    }
    for (const QMap<HWND, CPlayWndInfo*>* map :
         {&playbackWindows_, &alarmWindows_, &liveWindows_}) {
        if (CPlayWndInfo* info = map->value(window)) {
            return info;
        }
    }
    return nullptr;
}

// `created` only grows, so indexes follow the order of creation and are not given out again. If
// windows A and B got 0 and 1 and A is forgotten, the next window gets 2. Only the given map is
// searched, so one window can have a record in more than one map.
CPlayWndInfo* CPlayWndManager::recordIn(QMap<HWND, CPlayWndInfo*>& map, int& created, HWND window) {
    if (!window) {
        return nullptr;
    }
    if (CPlayWndInfo* info = map.value(window)) {
        return info;
    }
    auto* info = new CPlayWndInfo(created++);
    info->window = window;
    map.insert(window, info);
    watchWindow(window);
    return info;
}

// A handle without a native window in this process is not watched; its record then stays until
// forgetWindow or release is called.
void CPlayWndManager::watchWindow(HWND window) {
    QWindow* native = nativeWindowOf(window);
    if (!native) {
        return;
    }
    // The watcher dies with the registry, and the connection with it.
    QObject::connect(native, &QObject::destroyed, &watcher_, [window] {
        if (CClient* client = CClient::existing()) {
            client->onWindowDestroyed(window);
        } else if (instance_) {
            instance_->forgetWindow(window);
        }
    });
}

CPlayWndInfo* CPlayWndManager::getAlarmWndInfo(HWND window) {
    return recordIn(alarmWindows_, alarmCreated_, window);
}

CPlayWndInfo* CPlayWndManager::getPlaybackWndInfo(HWND window) {
    return recordIn(playbackWindows_, playbackCreated_, window);
}

CPlayWndInfo* CPlayWndManager::getWndInfoByIndex(int index) {
    HWND window = wallWindowHandle(QStringLiteral("MonitorWnd"), index);
    // The null test matters: getWndInfo would answer a null window with the active window's
    // record.
    return window ? getWndInfo(window) : nullptr;
}

CPlayWndInfo* CPlayWndManager::getAlarmWndInfoByIndex(int index) {
    HWND window = wallWindowHandle(QStringLiteral("AlarmWnd"), index);
    return window ? getAlarmWndInfo(window) : nullptr;
}

// `info->stream` has to be set before this call, as it is copied into the channel's parameters.
// The record then points at those parameters inside the channel, which is why forgetChannel must
// run before a channel is deleted.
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
    // The channel comes from the handle's own entry, since the record may have moved on to another
    // channel with a newer handle.
    const QString channelId = liveHandleChannels_.value(handle);
    if (CChannel* channel = getChannel(channelId)) {
        channel->removePlayHandle(handle);
    }
    // A window reopened before its old session ended keeps its new state. If handle 7 was followed
    // by 8 in the same record, removing 7 clears the map entries of 7 but does not reset the
    // record.
    if (info->playHandle == handle) {
        info->reset();
    }
    liveHandles_.remove(handle);
    return liveHandleChannels_.remove(handle);
}

CPlayWndInfo* CPlayWndManager::liveHandleInfo(int handle) const {
    return liveHandles_.value(handle);
}

// A download's handle gives null too, because addDownloadHandle makes no entry in this map.
HWND CPlayWndManager::playbackWindow(int handle) const {
    CPlayWndInfo* info = playbackHandles_.value(handle);
    return info ? info->window : nullptr;
}

void CPlayWndManager::addPlaybackHandle(int handle, const QString& channelId, CPlayWndInfo* info) {
    if (!info) {
        return;
    }
    info->playHandle = handle;
    info->channelId = channelId;
    playbackHandles_.insert(handle, info);
    // The map can hold several windows for one channel; the test keeps a window from being entered
    // twice when it plays the same channel again.
    if (!playbackChannelWindows_.contains(channelId, info)) {
        playbackChannelWindows_.insert(channelId, info);
    }
    info->pbs.handle = handle;
    playbackChannelHandles_.insert(channelId, handle);
    // This points into the window's record, so the entry has to be removed before the record is
    // deleted.
    playbackStates_.insert(handle, &info->pbs);
    if (CChannel* channel = findChannel(channelId)) {
        channel->playbackHandle = handle;
        channel->playbackWindow = info->window;
        channel->playbackState = &info->pbs;
    }
}

// The registry owns `record` from here on and deletes it when the download is removed or the
// registry goes. No entry is made in `playbackHandles_`, and by that removePlaybackMap tells a
// download from a window's playback.
void CPlayWndManager::addDownloadHandle(int handle, const QString& channelId,
                                        PlaybackFileList* record) {
    if (!record) {
        return;
    }
    record->handle = handle;
    downloadRecords_.insert(record);
    playbackChannelHandles_.insert(channelId, handle);
    playbackStates_.insert(handle, record);
    if (CChannel* channel = findChannel(channelId)) {
        channel->playbackHandle = handle;
        channel->playbackWindow = nullptr;
        channel->playbackState = record;
    }
}

// Callers remove the ended handle from `playbackHandles_` first. A record still found there has
// another playback running, so only its playback fields are reset; otherwise the channel's links
// go and the whole record is reset.
void CPlayWndManager::endPlaybackOf(CPlayWndInfo* info) {
    // The sound of a playback goes with it: no sound window is left pointing at an idle window.
    if (info->window && info->window == playbackSoundWindow) {
        playbackSoundWindow = nullptr;
    }
    if (playbackHandles_.values().contains(info)) {
        info->resetPlayback();
        return;
    }
    // The links are cleared before the reset, while the record still names its channel.
    playbackChannelWindows_.remove(info->channelId, info);
    clearPlaybackLink(info->channelId);
    info->reset();
}

void CPlayWndManager::removePlaybackMap(int handle) {
    CPlayWndInfo* info = playbackHandles_.value(handle);
    PlaybackFileList* record = playbackStates_.value(handle);
    if (info) {
        // Removes just this pair, so other handles of the channel stay, and does it before
        // endPlaybackOf can reset `channelId`.
        playbackChannelHandles_.remove(info->channelId, handle);
        writeClientLog(QStringLiteral("removePlaybackMap() by handle, nHandle = %1").arg(handle));
        playbackHandles_.remove(handle);
        // The state entry points into the record: it ends with the playback.
        playbackStates_.remove(handle);
        endPlaybackOf(info);
        return;
    }
    // With no window record the handle must belong to a download. An unknown handle, or a state
    // other than 3 or 4, is logged and changes nothing.
    if (!isDownloadState(record)) {
        qDebug() << "PlayBackStatusError!";
        return;
    }
    QString channelId;
    // A download record is not asked for its channel: the map is searched by value, and the id is
    // copied before the entry is erased because the link is cleared with it below.
    for (auto it = playbackChannelHandles_.begin(); it != playbackChannelHandles_.end(); ++it) {
        if (it.value() == handle) {
            channelId = it.key();
            playbackChannelHandles_.erase(it);
            break;
        }
    }
    playbackStates_.remove(handle);
    downloadRecords_.remove(record);
    delete record;
    clearPlaybackLink(channelId);
}

void CPlayWndManager::removePlaybackMap(const QString& channelId) {
    // A window playing the channel is ended in preference to a download of it; the download branch
    // is reached only when no window is entered for the channel.
    if (CPlayWndInfo* info = playbackChannelWindows_.value(channelId)) {
        const int handle = info->playHandle;
        writeClientLog(
            QStringLiteral("removePlaybackMap() by channelid, nHandle = %1").arg(handle));
        playbackHandles_.remove(handle);
        playbackStates_.remove(handle);
        endPlaybackOf(info);
    } else if (playbackChannelHandles_.contains(channelId)) {
        const int handle = playbackChannelHandles_.value(channelId);
        PlaybackFileList* record = playbackStates_.value(handle);
        if (!isDownloadState(record)) {
            qDebug() << "PlayBackStatusError!";
        } else {
            playbackStates_.remove(handle);
            downloadRecords_.remove(record);
            delete record;
        }
    }
    playbackChannelHandles_.remove(channelId);
}

// The caller has already taken the record out of its window map. Each map entry and channel link
// that points at it is removed before the delete at the end, or later lookups would return freed
// memory.
void CPlayWndManager::forgetRecord(CPlayWndInfo* info) {
    for (auto it = liveHandles_.begin(); it != liveHandles_.end();) {
        if (it.value() != info) {
            ++it;
            continue;
        }
        const int handle = it.key();
        if (CChannel* channel = getChannel(liveHandleChannels_.value(handle))) {
            channel->removePlayHandle(handle);
        }
        liveHandleChannels_.remove(handle);
        // The session was counted when it opened: it goes from the counters with its record.
        decOpenCount();
        removeMainStreamHandle(handle);
        // erase() gives the next entry, so the iterator is advanced only for entries that stay.
        it = liveHandles_.erase(it);
    }
    for (auto it = playbackHandles_.begin(); it != playbackHandles_.end();) {
        if (it.value() != info) {
            ++it;
            continue;
        }
        playbackChannelHandles_.remove(info->channelId, it.key());
        playbackStates_.remove(it.key());
        it = playbackHandles_.erase(it);
    }
    for (auto it = playbackChannelWindows_.begin(); it != playbackChannelWindows_.end();) {
        it = it.value() == info ? playbackChannelWindows_.erase(it) : std::next(it);
    }
    if (CChannel* channel = findChannel(info->channelId)) {
        // A channel that has since been linked to another window keeps that link. A download's
        // link has a null window and is left alone as well.
        if (channel->playbackWindow == info->window && channel->playbackWindow) {
            channel->playbackHandle = 0;
            channel->playbackWindow = nullptr;
            channel->playbackState = nullptr;
        }
    }
    info->reconnectItem = nullptr;  // the queue's items of the window go below
    delete info;
}

void CPlayWndManager::forgetWindow(HWND window) {
    if (!window) {
        return;
    }
    // All three maps are tried, since a window may have a record in more than one. take() removes
    // the entry first, so the map holds no pointer to the record while it is being deleted.
    for (QMap<HWND, CPlayWndInfo*>* map : {&liveWindows_, &alarmWindows_, &playbackWindows_}) {
        if (CPlayWndInfo* info = map->take(window)) {
            forgetRecord(info);
        }
    }
    {
        // The lock is held for the queue alone and is released at the end of this block.
        QMutexLocker lock(&reconnectLock_);
        for (auto it = reconnectQueue_.begin(); it != reconnectQueue_.end();) {
            if ((*it)->window == window) {
                delete *it;
                it = reconnectQueue_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (HWND* shared : {&activeWindow, &liveSoundWindow, &playbackSoundWindow}) {
        if (*shared == window) {
            *shared = nullptr;
        }
    }
}

CChannel* CPlayWndManager::getChannel(const QString& id) const {
    if (id.isEmpty()) {
        return nullptr;
    }
    if (CChannel* channel = findChannel(id)) {
        return channel;
    }
    // A single-node device can be addressed by its own id: when no channel has the id, the
    // device's channel 0 is returned. Other devices give null.
    CDevice* device = findDevice(id);
    if (device && device->singleNode) {
        return device->findChannel(0, nodetype::Channel);
    }
    return nullptr;
}

// Clears the pointers that addPlayHandle stored. The records themselves and their handles stay
// registered.
void CPlayWndManager::forgetChannel(const CChannel* channel) {
    for (const auto* windows : {&liveWindows_, &playbackWindows_, &alarmWindows_}) {
        for (CPlayWndInfo* info : *windows) {
            if (info->videoParams == &channel->videoParams) {
                info->videoParams = nullptr;
            }
        }
    }
}

void CPlayWndManager::addMainStreamHandle(int handle) {
    mainStreamHandles_.append(handle);
}

bool CPlayWndManager::removeMainStreamHandle(int handle) {
    // Takes out one entry even if the handle was added twice, and returns false when it was not in
    // the list.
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
    // The count stops at zero, so sessions that close after resetOpenCount do not make it
    // negative: a reset followed by two closings leaves 0.
    if (openCount_ > 0) {
        --openCount_;
    }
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
    // Adding does not check for duplicates, so removal clears every entry of the device at once.
    gpsUploadDevices_.removeAll(deviceId);
}

bool CPlayWndManager::isGpsUploadDevice(const QString& deviceId) const {
    return gpsUploadDevices_.contains(deviceId);
}

// The queue owns the item from here on; it is deleted by removeReconnectItem, forgetWindow or the
// destructor.
void CPlayWndManager::addReconnectItem(ReconnectItem* item) {
    if (item) {
        QMutexLocker lock(&reconnectLock_);
        reconnectQueue_.append(item);
    }
}

void CPlayWndManager::removeReconnectItem(ReconnectItem* item) {
    QMutexLocker lock(&reconnectLock_);
    // The pointer is looked up before it is used, so an item that forgetWindow has already deleted
    // is not deleted again.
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
        // The record released longest ago is reused first, with its old id. If 2 and then 1 were
        // released, the next call returns 2, and a new id is counted only when the pool is empty.
        info = logPool_.takeFirst();
    }
    logInfos_.insert(info->id, info);
    return info;
}

LogInfo* CPlayWndManager::findLogInfo(int id) const {
    return logInfos_.value(id);
}

// The record is pooled and not deleted, so pointers to it stay valid, but findLogInfo no longer
// finds the id until it is reused. A second release of the id finds nothing, which keeps the
// record from entering the pool twice.
void CPlayWndManager::releaseLogInfo(int id) {
    LogInfo* info = logInfos_.take(id);
    if (info) {
        info->released = 1;
        logPool_.append(info);
    }
}
