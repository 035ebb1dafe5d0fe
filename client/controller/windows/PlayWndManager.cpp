// The play-window registry: window records, live, playback and download handles, and log records.

#include "client/controller/windows/PlayWndManager.h"

#include <QDebug>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QWindow>

#include <algorithm>

#include "client/controller/ClientLog.h"
#include "client/controller/devices/DeviceLookups.h"
#include "client/controller/windows/WallAccess.h"
#include "client/foundation/ItemRoles.h"
#include "client/foundation/Trace.h"
#include "client/services/alarm/LogTrim.h"

// Keeps the window records of the live, alarm and playback pages by window handle, and the maps
// that lead to them from play handles and channels. Adding a handle fills several maps and the
// channel's own link together, and the removal methods and forgetRecord() must undo the same set,
// or a map keeps a pointer to a deleted record. Playback states point either into a window's
// record or to a download record that the registry owns. It also owns the reconnect queue, kept
// under its own lock, and a bounded set of log records that are reused through a pool.
CPlayWndManager* CPlayWndManager::m_instance = nullptr;

namespace {

// Borrowed, not owned: callers test it only for null, so whoever registers an owner has to set
// null before that owner goes away.
ILiveWindowOwner* g_liveOwner = nullptr;

}  // namespace

void CPlayWndManager::setLiveOwner(ILiveWindowOwner* owner) {
    g_liveOwner = owner;
}

ILiveWindowOwner* CPlayWndManager::liveOwner() {
    return g_liveOwner;
}

namespace {

// Download state words of a state record.
bool isDownloadState(const PlaybackFileList* record) {
    // State 4 also marks a stepping playback, so this alone does not prove a download: the removal
    // methods look for a window record first.
    return record && (record->state == 3 || record->state == 4);
}

void clearPlaybackLink(const QString& channelId) {
    if (CChannel* channel = findChannel(channelId)) {
        channel->setPlayback(0, nullptr, nullptr);
    }
}

// The native window behind the handle, when this process has one (the render frame of a video
// window); it is asked without creating any window.
QWindow* nativeWindowOf(HWND handle) {
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (window->handle() && reinterpret_cast<HWND>(window->winId()) == handle) {
            return window;
        }
    }
    return nullptr;
}

}  // namespace

CPlayWndManager* CPlayWndManager::instance() {
    if (!m_instance) {
        m_instance = new CPlayWndManager;
    }
    return m_instance;
}

void CPlayWndManager::release() {
    // The pointer is cleared only after the delete, so a call to instance() from a destructor gets
    // the registry that is going and does not make a second one.
    delete m_instance;
    m_instance = nullptr;
}

CPlayWndManager::CPlayWndManager() = default;

CPlayWndManager::~CPlayWndManager() {
    // The records' resets must not reach the queue while it goes.
    for (const QMap<HWND, CPlayWndInfo*>* map :
         {&m_liveWindows, &m_alarmWindows, &m_playbackWindows}) {
        for (CPlayWndInfo* info : *map) {
            info->reconnectItem = nullptr;
        }
    }
    // Only download records are deleted on their own; the other playback states are part of the
    // window records and go with them.
    qDeleteAll(m_downloadRecords);
    qDeleteAll(m_liveWindows);
    qDeleteAll(m_playbackWindows);
    qDeleteAll(m_alarmWindows);
    qDeleteAll(m_reconnectQueue);
    // A log record is either handed out or in the pool, since releaseLogInfo() takes it from the
    // one before adding it to the other. So these two calls never delete the same record.
    qDeleteAll(m_logInfos);
    qDeleteAll(m_logPool);
}

// Null stands for the active live window, and gives null when that has no record. Otherwise
// playback comes before alarm and alarm before live, so a window with several records answers with
// the first of these.
CPlayWndInfo* CPlayWndManager::getWndInfo(HWND window) {
    if (!window) {
        return m_liveWindows.value(activeWindow);
    }
    if (CPlayWndInfo* info = m_playbackWindows.value(window)) {
        return info;
    }
    if (CPlayWndInfo* info = m_alarmWindows.value(window)) {
        return info;
    }
    if (CPlayWndInfo* info = m_liveWindows.value(window)) {
        return info;
    }
    // A window found in none of the maps is taken for a live one and gets a record here. Use
    // findWndInfo() where a question must not create one.
    return recordIn(m_liveWindows, m_liveCreated, window);
}

CPlayWndInfo* CPlayWndManager::findWndInfo(HWND window) const {
    if (!window) {
        return m_liveWindows.value(activeWindow);
    }
    for (const QMap<HWND, CPlayWndInfo*>* map :
         {&m_playbackWindows, &m_alarmWindows, &m_liveWindows}) {
        if (CPlayWndInfo* info = map->value(window)) {
            return info;
        }
    }
    return nullptr;
}

CPlayWndInfo* CPlayWndManager::recordIn(QMap<HWND, CPlayWndInfo*>& map, int& created, HWND window) {
    if (!window) {
        return nullptr;
    }
    if (CPlayWndInfo* info = map.value(window)) {
        return info;
    }
    // The index counts the records made for this map, not those present: forgetting a window does
    // not give its number back.
    auto* info = new CPlayWndInfo(created++);
    info->window = window;
    map.insert(window, info);
    watchWindow(window);
    return info;
}

void CPlayWndManager::watchWindow(HWND window) {
    QWindow* native = nativeWindowOf(window);
    // A handle that belongs to no window of this process cannot be watched, so its record stays
    // until forgetWindow() is called for it or the registry goes.
    if (!native) {
        return;
    }
    // The watcher dies with the registry, and the connection with it.
    QObject::connect(native, &QObject::destroyed, &m_watcher, [window] {
        if (ILiveWindowOwner* owner = liveOwner()) {
            owner->windowDestroyed(window);
        } else if (m_instance) {
            m_instance->forgetWindow(window);
        }
    });
}

CPlayWndInfo* CPlayWndManager::getAlarmWndInfo(HWND window) {
    return recordIn(m_alarmWindows, m_alarmCreated, window);
}

CPlayWndInfo* CPlayWndManager::getPlaybackWndInfo(HWND window) {
    return recordIn(m_playbackWindows, m_playbackCreated, window);
}

CPlayWndInfo* CPlayWndManager::getWndInfoByIndex(int index) {
    HWND window = wallWindowHandle(QStringLiteral("MonitorWnd"), index);
    // The null test matters: getWndInfo() would take null for the active window and return the
    // record of a different one.
    return window ? getWndInfo(window) : nullptr;
}

CPlayWndInfo* CPlayWndManager::getAlarmWndInfoByIndex(int index) {
    HWND window = wallWindowHandle(QStringLiteral("AlarmWnd"), index);
    return window ? getAlarmWndInfo(window) : nullptr;
}

void CPlayWndManager::addPlayHandle(int handle, const QString& channelId, CPlayWndInfo* info) {
    if (!info) {
        return;
    }
    info->playHandle = handle;
    info->channelId = channelId;
    info->playing = 1;
    info->osd = 1;  // the SDK shows the channel's name over a new video
    if (CChannel* channel = getChannel(channelId)) {
        channel->addPlayHandle(handle, info->window);
        channel->videoParams().stream = info->stream;
        // Points into the channel, so forgetChannel() has to clear it before the channel goes.
        info->videoParams = &channel->videoParams();
    }
    m_liveHandles.insert(handle, info);
    // The channel is kept by handle as well, because the record's own channelId may be cleared or
    // changed before the handle is removed.
    m_liveHandleChannels.insert(handle, channelId);
}

// Returns how many channel entries were removed, so 0 for an unknown handle.
int CPlayWndManager::removePlayHandle(int handle) {
    CPlayWndInfo* info = m_liveHandles.value(handle);
    if (!info) {
        return 0;
    }
    const QString channelId = m_liveHandleChannels.value(handle);
    if (CChannel* channel = getChannel(channelId)) {
        channel->removePlayHandle(handle);
    }
    // The record may have moved on to a newer session. If it went from handle 5 to handle 8,
    // removing 5 must only drop the old entries and leave the video of 8 alone.
    if (info->playHandle == handle) {
        info->reset();
    }
    m_liveHandles.remove(handle);
    return m_liveHandleChannels.remove(handle);
}

CPlayWndInfo* CPlayWndManager::liveHandleInfo(int handle) const {
    return m_liveHandles.value(handle);
}

HWND CPlayWndManager::playbackWindow(int handle) const {
    CPlayWndInfo* info = m_playbackHandles.value(handle);
    return info ? info->window : nullptr;
}

void CPlayWndManager::addPlaybackHandle(int handle, const QString& channelId, CPlayWndInfo* info) {
    if (!info) {
        return;
    }
    info->playHandle = handle;
    info->channelId = channelId;
    m_playbackHandles.insert(handle, info);
    // A channel can be played in several windows, but each pair is listed once, however many
    // handles the window goes through.
    if (!m_playbackChannelWindows.contains(channelId, info)) {
        m_playbackChannelWindows.insert(channelId, info);
    }
    info->pbs.handle = handle;
    m_playbackChannelHandles.insert(channelId, handle);
    // The address of a member of the record, so this entry must go before the record is deleted.
    m_playbackStates.insert(handle, &info->pbs);
    if (CChannel* channel = findChannel(channelId)) {
        channel->setPlayback(handle, info->window, &info->pbs);
    }
}

void CPlayWndManager::addDownloadHandle(int handle, const QString& channelId,
                                        PlaybackFileList* record) {
    if (!record) {
        return;
    }
    record->handle = handle;
    // From here the registry owns the record. No entry goes into m_playbackHandles, and that is
    // how removePlaybackMap() tells a download from a window's playback. It deletes the record
    // only while its state is 3 or 4.
    m_downloadRecords.insert(record);
    m_playbackChannelHandles.insert(channelId, handle);
    m_playbackStates.insert(handle, record);
    if (CChannel* channel = findChannel(channelId)) {
        channel->setPlayback(handle, nullptr, record);
    }
}

void CPlayWndManager::endPlaybackOf(CPlayWndInfo* info) {
    // The sound of a playback goes with it: no sound window is left pointing at an idle window.
    if (info->window && info->window == playbackSoundWindow) {
        playbackSoundWindow = nullptr;
    }
    // The caller must have removed the ended handle from m_playbackHandles first, or the record
    // would find itself here and never be fully reset. A match means that another handle still
    // plays into this window, so its channel and window stay linked.
    if (m_playbackHandles.values().contains(info)) {
        info->resetPlayback();
        return;
    }
    // The channel's entries go before reset(), which clears the channelId they are found by.
    m_playbackChannelWindows.remove(info->channelId, info);
    clearPlaybackLink(info->channelId);
    info->reset();
}

void CPlayWndManager::removePlaybackMap(int handle) {
    CPlayWndInfo* info = m_playbackHandles.value(handle);
    PlaybackFileList* record = m_playbackStates.value(handle);
    if (info) {
        // Done before endPlaybackOf(), whose reset may clear the channelId used as the key.
        m_playbackChannelHandles.remove(info->channelId, handle);
        writeClientLog(QStringLiteral("removePlaybackMap() by handle, nHandle = %1").arg(handle));
        m_playbackHandles.remove(handle);
        // The state entry points into the record: it ends with the playback.
        m_playbackStates.remove(handle);
        endPlaybackOf(info);
        return;
    }
    // Neither a window's playback nor a download: nothing is removed, and the entry stays as it
    // is.
    if (!isDownloadState(record)) {
        qCDebug(lcClient) << "PlayBackStatusError!";
        return;
    }
    QString channelId;
    // A download record does not know its channel, so the map is searched by value; the key found
    // also serves to clear the channel's link below.
    for (auto it = m_playbackChannelHandles.begin(); it != m_playbackChannelHandles.end(); ++it) {
        if (it.value() == handle) {
            channelId = it.key();
            m_playbackChannelHandles.erase(it);
            break;
        }
    }
    m_playbackStates.remove(handle);
    m_downloadRecords.remove(record);
    delete record;
    clearPlaybackLink(channelId);
}

void CPlayWndManager::removePlaybackMap(const QString& channelId) {
    if (CPlayWndInfo* info = m_playbackChannelWindows.value(channelId)) {
        // Read now, since endPlaybackOf() may reset the record and with it the handle.
        const int handle = info->playHandle;
        writeClientLog(
            QStringLiteral("removePlaybackMap() by channelid, nHandle = %1").arg(handle));
        m_playbackHandles.remove(handle);
        m_playbackStates.remove(handle);
        endPlaybackOf(info);
    } else if (m_playbackChannelHandles.contains(channelId)) {
        const int handle = m_playbackChannelHandles.value(channelId);
        PlaybackFileList* record = m_playbackStates.value(handle);
        // The state decides whether the record may be deleted here: one that is not a download may
        // be part of a window's record.
        if (!isDownloadState(record)) {
            qCDebug(lcClient) << "PlayBackStatusError!";
        } else {
            m_playbackStates.remove(handle);
            m_downloadRecords.remove(record);
            delete record;
            // The channel's link pointed at the record: it goes with it.
            clearPlaybackLink(channelId);
        }
    }
    m_playbackChannelHandles.remove(channelId);
}

// Removes each trace of a record and deletes it. The caller must already have taken it out of its
// window map, as forgetWindow() does, and must not use it afterwards.
void CPlayWndManager::forgetRecord(CPlayWndInfo* info) {
    for (auto it = m_liveHandles.begin(); it != m_liveHandles.end();) {
        if (it.value() != info) {
            ++it;
            continue;
        }
        const int handle = it.key();
        // Looked up by the handle's own channel and not the record's, which may name a newer
        // channel by now.
        if (CChannel* channel = getChannel(m_liveHandleChannels.value(handle))) {
            channel->removePlayHandle(handle);
        }
        m_liveHandleChannels.remove(handle);
        // The session was counted when it opened: it goes from the counters with its record.
        decOpenCount();
        removeMainStreamHandle(handle);
        it = m_liveHandles.erase(it);
    }
    for (auto it = m_playbackHandles.begin(); it != m_playbackHandles.end();) {
        if (it.value() != info) {
            ++it;
            continue;
        }
        m_playbackChannelHandles.remove(info->channelId, it.key());
        m_playbackStates.remove(it.key());
        it = m_playbackHandles.erase(it);
    }
    for (auto it = m_playbackChannelWindows.begin(); it != m_playbackChannelWindows.end();) {
        it = it.value() == info ? m_playbackChannelWindows.erase(it) : std::next(it);
    }
    if (CChannel* channel = findChannel(info->channelId)) {
        // The channel may be playing in another window by now, and that link must stay.
        if (channel->playbackWindow() == info->window && channel->playbackWindow()) {
            channel->setPlayback(0, nullptr, nullptr);
        }
    }
    info->reconnectItem = nullptr;  // the queue's items of the window go below
    delete info;
}

void CPlayWndManager::forgetWindow(HWND window) {
    if (!window) {
        return;
    }
    // A window may have a record in more than one map, so all three are searched. take() removes
    // the entry before the record is deleted, so no map holds a dangling pointer.
    for (QMap<HWND, CPlayWndInfo*>* map : {&m_liveWindows, &m_alarmWindows, &m_playbackWindows}) {
        if (CPlayWndInfo* info = map->take(window)) {
            forgetRecord(info);
        }
    }
    {
        QMutexLocker lock(&m_reconnectLock);
        for (auto it = m_reconnectQueue.begin(); it != m_reconnectQueue.end();) {
            // Matched by window and not through a record, so items that no record points to any
            // more go as well.
            if ((*it)->window == window) {
                delete *it;
                it = m_reconnectQueue.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The system may give the same handle to a new window later, which would otherwise be taken
    // for the active one or the one with sound.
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
    // The id may be a device's: one with a single node stands for its first channel. Other devices
    // give null, as it would be unclear which channel is meant.
    CDevice* device = findDevice(id);
    if (device && device->singleNode) {
        return device->findChannel(0, nodetype::Channel);
    }
    return nullptr;
}

void CPlayWndManager::forgetChannel(const CChannel* channel) {
    for (const auto* windows : {&m_liveWindows, &m_playbackWindows, &m_alarmWindows}) {
        for (CPlayWndInfo* info : *windows) {
            // Compared by address, so this has to be called while the channel still exists.
            if (info->videoParams == &channel->videoParams()) {
                info->videoParams = nullptr;
            }
        }
    }
}

void CPlayWndManager::addMainStreamHandle(int handle) {
    m_mainStreamHandles.append(handle);
}

// False for a handle that is not listed, so forgetRecord() can pass any live handle without asking
// first whether it was a main stream.
bool CPlayWndManager::removeMainStreamHandle(int handle) {
    return m_mainStreamHandles.removeOne(handle);
}

void CPlayWndManager::clearMainStreamHandles() {
    m_mainStreamHandles.clear();
}

bool CPlayWndManager::hasMainStream() const {
    return !m_mainStreamHandles.isEmpty();
}

void CPlayWndManager::incOpenCount() {
    ++m_openCount;
}

void CPlayWndManager::decOpenCount() {
    // Sessions still open at a resetOpenCount() end later and find 0; without this test they would
    // take the count below zero.
    if (m_openCount > 0) {
        --m_openCount;
    }
}

int CPlayWndManager::getOpenCount() const {
    return m_openCount;
}

void CPlayWndManager::resetOpenCount() {
    m_openCount = 0;
}

void CPlayWndManager::addGpsUploadDevice(const QString& deviceId) {
    m_gpsUploadDevices.append(deviceId);
}

void CPlayWndManager::removeGpsUploadDevice(const QString& deviceId) {
    // The list may hold a device more than once, as adding does not check; one removal clears all
    // its entries.
    m_gpsUploadDevices.removeAll(deviceId);
}

bool CPlayWndManager::isGpsUploadDevice(const QString& deviceId) const {
    return m_gpsUploadDevices.contains(deviceId);
}

void CPlayWndManager::addReconnectItem(ReconnectItem* item) {
    if (item) {
        QMutexLocker lock(&m_reconnectLock);
        // The queue owns the item from here on; records only point to it.
        m_reconnectQueue.append(item);
    }
}

void CPlayWndManager::removeReconnectItem(ReconnectItem* item) {
    QMutexLocker lock(&m_reconnectLock);
    // The item is looked up by address without being read, and deleted only when found. So a
    // second removal, or one after forgetWindow() deleted the item, does nothing.
    if (m_reconnectQueue.removeOne(item)) {
        delete item;
    }
}

LogInfo* CPlayWndManager::newLogInfo() {
    if (m_logPool.isEmpty() && m_logOrder.size() >= kMaxLogRecords) {
        // Nobody gave one back: one is taken, and whoever lists it hears so first.
        const int oldest = logRecordToTake();
        m_logWatches.erase(std::remove_if(m_logWatches.begin(), m_logWatches.end(),
                                          [](const LogWatch& w) { return w.owner.isNull(); }),
                           m_logWatches.end());
        // Walked as a copy, because a callback may add a watch of its own. The owner is tested
        // again in the loop, since an earlier callback may have deleted it.
        const QList<LogWatch> watches = m_logWatches;
        for (const LogWatch& watch : watches) {
            if (watch.owner) {
                watch.taken(oldest);
            }
        }
        // Released only after the callbacks, so that findLogInfo() still finds the record while
        // they run. If one of them releases it itself, this call does nothing.
        releaseLogInfo(oldest);
    }
    LogInfo* info = nullptr;
    if (m_logPool.isEmpty()) {
        info = new LogInfo;
        info->id = ++m_logIdCounter;
    } else {
        // A record handed out again keeps its id and nothing of its earlier content.
        info = m_logPool.takeFirst();
        // Because the id is used again, one kept past its release leads to the content of a later
        // record.
        const int id = info->id;
        *info = LogInfo();
        info->id = id;
    }
    m_logInfos.insert(info->id, info);
    m_logOrder.append(info->id);
    return info;
}

// The list the log window trims (alarms or system messages) that is over its trim threshold,
// the alarms when both are: its oldest read record, else its oldest. A list under its threshold
// gives nothing, so a burst of alarms never takes the one unread system message (a device gone
// offline), nor a burst of system messages an alarm.
int CPlayWndManager::logRecordToTake() const {
    // Two lists that are both under the threshold hold at most kTrimAt - 1 records each. With a
    // threshold of 100 that is 198, so a limit of 199 or more means that one list has reached 100
    // when the limit is hit.
    static_assert(kMaxLogRecords > 2 * (logtrim::kTrimAt - 1),
                  "a full pool holds one list at its trim threshold at least");
    int alarms = 0;
    for (int id : m_logOrder) {
        // The lookup is used without a null test: newLogInfo() adds an id to m_logOrder and
        // m_logInfos together, and releaseLogInfo() removes it from both. Keep the two in step.
        alarms += m_logInfos.value(id)->isSystem() ? 0 : 1;
    }
    // With the alarms under the threshold, the assertion above leaves the system messages as the
    // list that is over it.
    const bool fromSystem = alarms < logtrim::kTrimAt;
    // 0 stands for no record found yet; the order list runs from oldest to newest, so the first
    // match is the oldest.
    int oldest = 0;
    for (int id : m_logOrder) {
        const LogInfo* info = m_logInfos.value(id);
        if (info->isSystem() != fromSystem) {
            continue;
        }
        if (info->released != 0) {
            return id;
        }
        if (oldest == 0) {
            oldest = id;
        }
    }
    return oldest != 0 ? oldest : m_logOrder.first();
}

LogInfo* CPlayWndManager::findLogInfo(int id) const {
    return m_logInfos.value(id);
}

void CPlayWndManager::watchTakenLogInfos(QObject* owner, std::function<void(int id)> taken) {
    if (owner && taken) {
        // A watch lasts as long as its owner: newLogInfo() drops those whose owner is gone before
        // it calls the others.
        m_logWatches.append({owner, std::move(taken)});
    }
}

void CPlayWndManager::releaseLogInfo(int id) {
    // An unknown id, or one already released, gives null here, so a record cannot enter the pool
    // twice and be handed out to two users.
    LogInfo* info = m_logInfos.take(id);
    if (info) {
        m_logOrder.removeOne(id);
        info->released = 1;
        // Added at the end while newLogInfo() takes from the front, so the id released longest ago
        // is the first to be used again.
        m_logPool.append(info);
    }
}
