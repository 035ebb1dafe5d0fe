#pragma once

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>

#include "client/controller/PlayWindow.h"

class CChannel;

// The process-wide registry of play windows: each live, alarm and playback window's record,
// the SDK's live and playback play handles mapped to records and channel ids, the small shared
// state of the video pages, and the pool of log records. Created on first use; GUI thread, except
// that the reconnect queue has its own lock and the log id counter is atomic.
class CPlayWndManager {
public:
    static CPlayWndManager* instance();
    // Deletes the registry and every window record.
    static void release();

    CPlayWndManager(const CPlayWndManager&) = delete;
    CPlayWndManager& operator=(const CPlayWndManager&) = delete;

    // The record of a window: a null window gives the active window's record (or null); else
    // the playback, alarm or live record, and a new live record when none exists.
    CPlayWndInfo* getWndInfo(HWND window);
    // The alarm and playback windows' records, created when missing; null for a null window.
    CPlayWndInfo* getAlarmWndInfo(HWND window);
    CPlayWndInfo* getPlaybackWndInfo(HWND window);

    // A live session started in the record's window / ended. removePlayHandle returns the
    // number of channel entries removed (0 when the handle was not registered).
    void addPlayHandle(int handle, const QString& channelId, CPlayWndInfo* info);
    int removePlayHandle(int handle);
    // The record of a running live session, or null.
    CPlayWndInfo* liveHandleInfo(int handle) const;
    // The window of a running playback, or null.
    HWND playbackWindow(int handle) const;

    // The channel of a channel id; a single-node device id gives its channel 0.
    CChannel* getChannel(const QString& id) const;

    void addMainStreamHandle(int handle);
    bool removeMainStreamHandle(int handle);
    void clearMainStreamHandles();
    bool hasMainStream() const;

    void incOpenCount();
    void decOpenCount();
    int getOpenCount() const;
    void resetOpenCount();

    void addGpsUploadDevice(const QString& deviceId);
    void removeGpsUploadDevice(const QString& deviceId);
    bool isGpsUploadDevice(const QString& deviceId) const;

    void addReconnectItem(ReconnectItem* item);
    // Removes and deletes the item when the queue holds it.
    void removeReconnectItem(ReconnectItem* item);
    QList<ReconnectItem*>& getReconnectQueue() { return reconnectQueue_; }

    // A log record: a released one (keeping its id) or a new one with the next id (from 1).
    LogInfo* newLogInfo();
    LogInfo* findLogInfo(int id) const;
    // Marks the record released and keeps it for reuse.
    void releaseLogInfo(int id);

    // Shared state of the video pages.
    int runningPlanState = 0;  // 1 while a monitor plan runs
    QString runningPlanName;
    QString talkDevice;
    HWND activeWindow = nullptr;
    HWND liveSoundWindow = nullptr;
    int planWindowCount = 0;
    int ptzSpeed = 5;
    HWND playbackSoundWindow = nullptr;
    QString centredDevice;

private:
    CPlayWndManager();
    ~CPlayWndManager();

    QMap<HWND, CPlayWndInfo*> liveWindows_;  // owned
    QMap<int, CPlayWndInfo*> liveHandles_;
    QMap<int, QString> liveHandleChannels_;
    QMap<HWND, CPlayWndInfo*> playbackWindows_;  // owned
    QMap<int, CPlayWndInfo*> playbackHandles_;
    QMap<HWND, CPlayWndInfo*> alarmWindows_;  // owned
    QList<ReconnectItem*> reconnectQueue_;    // owned
    QMutex reconnectLock_;
    QStringList gpsUploadDevices_;
    QMap<int, LogInfo*> logInfos_;  // owned
    QList<LogInfo*> logPool_;       // owned
    std::atomic<int> logIdCounter_{0};
    QList<int> mainStreamHandles_;
    int openCount_ = 0;

    static CPlayWndManager* instance_;
};
