#pragma once
// The process-wide registry of play windows, play handles and log records.

#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

#include "client/controller/windows/PlayWndInfo.h"

class CChannel;

// The intervals of the window records' recovery loops; tests shorten them.
struct PlayWindowIntervals {
    int reconnectTickMs = 1000;  // one step of the reconnect countdown
    // The reopens at the countdown's end are spread over this much of its last step, by window
    // (CPlayWndInfo::reopenOffsetMs); the countdown stays their latest moment.
    int reconnectSpreadMs = 1000;
    int offlineTickMs = 1500;  // one step of the offline wait
};

// What the window records and the registry ask of the controller's live video: the reopen that
// ends a record's countdown, the reopen of a channel whose device is back, and the end of a
// window that went. The controller registers it (CPlayWndManager::setLiveOwner) while it lives;
// without it the records reopen nothing and a window that went is only forgotten. GUI thread.
class ILiveWindowOwner {
public:
    virtual ~ILiveWindowOwner() = default;

    virtual void reopenWindow(HWND window, const QString& channelId, int stream, int openType) = 0;
    virtual void reopenOffline(const QString& channelId) = 0;
    virtual void windowDestroyed(HWND window) = 0;
};

// The process-wide registry of play windows: each live, alarm and playback window's record,
// the SDK's live and playback play handles mapped to records and channel ids, the small shared
// state of the video pages, and the pool of log records. Created on first use; GUI thread, except
// that the reconnect queue has its own lock and the log id counter is atomic.
class CPlayWndManager {
public:
    static CPlayWndManager* instance();
    // The registry when it exists, else null (never creates it).
    static CPlayWndManager* existing() { return m_instance; }
    // Deletes the registry and every window record.
    static void release();
    // The controller's live video, which outlives registries made and released meanwhile; null
    // takes it back.
    static void setLiveOwner(ILiveWindowOwner* owner);
    static ILiveWindowOwner* liveOwner();

    CPlayWndManager(const CPlayWndManager&) = delete;
    CPlayWndManager& operator=(const CPlayWndManager&) = delete;

    // The record of a window: a null window gives the active window's record (or null); else
    // the playback, alarm or live record, and a new live record when none exists.
    CPlayWndInfo* getWndInfo(HWND window);
    // The record getWndInfo gives, but never a new one: null when the window has none (or was
    // destroyed).
    CPlayWndInfo* findWndInfo(HWND window) const;
    // The alarm and playback windows' records, created when missing; null for a null window.
    CPlayWndInfo* getAlarmWndInfo(HWND window);
    CPlayWndInfo* getPlaybackWndInfo(HWND window);
    // The record of the window at that index of the live wall's first page ("MonitorWnd") or of
    // the alarm dialog's wall ("AlarmWnd"); null when there is none.
    CPlayWndInfo* getWndInfoByIndex(int index);
    CPlayWndInfo* getAlarmWndInfoByIndex(int index);

    // A live session started in the record's window / ended. removePlayHandle returns the
    // number of channel entries removed (0 when the handle was not registered).
    void addPlayHandle(int handle, const QString& channelId, CPlayWndInfo* info);
    int removePlayHandle(int handle);
    // The record of a running live session, or null.
    CPlayWndInfo* liveHandleInfo(int handle) const;
    // The window of a running playback, or null.
    HWND playbackWindow(int handle) const;
    // The running live sessions (a copy) and every live window's record.
    QMap<int, CPlayWndInfo*> liveHandles() const { return m_liveHandles; }
    const QMap<HWND, CPlayWndInfo*>& liveWindows() const { return m_liveWindows; }
    const QMap<HWND, CPlayWndInfo*>& playbackWindows() const { return m_playbackWindows; }
    const QMap<HWND, CPlayWndInfo*>& alarmWindows() const { return m_alarmWindows; }

    // A playback or download started on a channel; removal by handle or by channel (see the
    // definitions for what each takes out).
    void addPlaybackHandle(int handle, const QString& channelId, CPlayWndInfo* info);
    void addDownloadHandle(int handle, const QString& channelId, PlaybackFileList* record);
    void removePlaybackMap(int handle);
    void removePlaybackMap(const QString& channelId);
    // The record of a running playback, or null; the state record of a playback or download.
    CPlayWndInfo* playbackHandleInfo(int handle) const { return m_playbackHandles.value(handle); }
    PlaybackFileList* playbackState(int handle) const { return m_playbackStates.value(handle); }

    // A render window was destroyed: its records and every registry entry of them go (its id
    // may come back for a new window, which must start clean).
    void forgetWindow(HWND window);

    // The channel of a channel id; a single-node device id gives its channel 0.
    CChannel* getChannel(const QString& id) const;
    // The channel is being destroyed: no window record keeps a pointer into it.
    void forgetChannel(const CChannel* channel);

    void addMainStreamHandle(int handle);
    bool removeMainStreamHandle(int handle);
    void clearMainStreamHandles();
    bool hasMainStream() const;

    void incOpenCount();
    void decOpenCount();  // never below 0
    int getOpenCount() const;
    void resetOpenCount();

    void addGpsUploadDevice(const QString& deviceId);
    void removeGpsUploadDevice(const QString& deviceId);
    bool isGpsUploadDevice(const QString& deviceId) const;

    void addReconnectItem(ReconnectItem* item);
    // Removes and deletes the item when the queue holds it.
    void removeReconnectItem(ReconnectItem* item);
    QList<ReconnectItem*>& getReconnectQueue() { return m_reconnectQueue; }

    // Log records handed out and not given back at most. At the cap one is taken back for the
    // next from the list (alarms or system messages) that has reached the log window's trim
    // threshold, the alarms when both have: its oldest read record, else its oldest. A list
    // under the threshold keeps every record.
    static constexpr int kMaxLogRecords = 1000;
    // A log record: a released one (keeping its id) or a new one with the next id (from 1).
    LogInfo* newLogInfo();
    LogInfo* findLogInfo(int id) const;
    // Marks the record released and keeps it for reuse.
    void releaseLogInfo(int id);
    // Calls `taken` with the id of a record that newLogInfo takes back from its holder at the cap,
    // while the record still holds its old content and before it is handed out again under the
    // same id, for as long as `owner` lives.
    void watchTakenLogInfos(QObject* owner, std::function<void(int id)> taken);

    // Shared state of the video pages.
    int runningPlanState = 0;  // 1 while a monitor plan runs
    QString runningPlanName;
    QString talkDevice;
    HWND activeWindow = nullptr;
    HWND liveSoundWindow = nullptr;
    int planWindowCount = 0;
    int ptzSpeed = 5;
    HWND playbackSoundWindow = nullptr;
    // The playback page: the search form is in multi-channel mode; the last play filled several
    // windows at once (commands then act on every window); the window the control bar refers to.
    bool playbackMultiPlay = false;
    bool playbackMultiPlayed = false;
    HWND activePlaybackWindow = nullptr;
    QString centredDevice;
    PlayWindowIntervals intervals;

private:
    CPlayWndManager();
    ~CPlayWndManager();
    // The map's record of the window, created (and its native window watched) when missing; a
    // new record takes the map's next number.
    CPlayWndInfo* recordIn(QMap<HWND, CPlayWndInfo*>& map, int& created, HWND window);
    // The record newLogInfo takes back at the cap (see kMaxLogRecords).
    int logRecordToTake() const;
    void watchWindow(HWND window);
    // The playback of the record ended: a full reset unless another handle still maps to it.
    void endPlaybackOf(CPlayWndInfo* info);
    void forgetRecord(CPlayWndInfo* info);

    QObject m_watcher;  // context of the native-window watches

    QMap<HWND, CPlayWndInfo*> m_liveWindows;  // owned
    QMap<int, CPlayWndInfo*> m_liveHandles;
    QMap<int, QString> m_liveHandleChannels;
    QMap<HWND, CPlayWndInfo*> m_playbackWindows;  // owned
    QMap<int, CPlayWndInfo*> m_playbackHandles;
    QMultiMap<QString, CPlayWndInfo*> m_playbackChannelWindows;
    QMultiMap<QString, int> m_playbackChannelHandles;
    // A playback's record inside its window record, or a download's own (owned).
    QMap<int, PlaybackFileList*> m_playbackStates;
    QSet<PlaybackFileList*> m_downloadRecords;  // owned: the downloads' own records
    QMap<HWND, CPlayWndInfo*> m_alarmWindows;   // owned
    // Records created per map: a record's number, never reused (a destroyed window's record
    // goes, so the map's size would hand a number out twice).
    int m_liveCreated = 0;
    int m_playbackCreated = 0;
    int m_alarmCreated = 0;
    QList<ReconnectItem*> m_reconnectQueue;  // owned
    QMutex m_reconnectLock;
    QStringList m_gpsUploadDevices;
    QMap<int, LogInfo*> m_logInfos;  // owned
    QList<LogInfo*> m_logPool;       // owned
    QList<int> m_logOrder;           // ids of m_logInfos, oldest first
    std::atomic<int> m_logIdCounter{0};
    struct LogWatch {
        QPointer<QObject> owner;
        std::function<void(int)> taken;
    };
    QList<LogWatch> m_logWatches;
    QList<int> m_mainStreamHandles;
    int m_openCount = 0;

    static CPlayWndManager* m_instance;
};
