#pragma once
// CPlayback: the controller's playback part: playback in the playback page's windows, the 500 ms
// worker, and the record search and download queue it owns.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPoint>
#include <QRecursiveMutex>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

#include "client/controller/SdkMetaTypes.h"
#include "client/controller/playback/PlaybackProgress.h"

class CDownloadQueue;
class CPlayWndInfo;
class CRecordSearch;
class CWindowFiles;
class QTimerEvent;
struct LocalSettings;

// What the playback part uses of the controller's other parts.
struct PlaybackContext {
    // The local settings (the visitor mode of each request, the folders and the download
    // settings); outlive the part.
    const LocalSettings* settings = nullptr;
    // The windows' snapshots and local recordings; outlives the part.
    CWindowFiles* files = nullptr;
    // The SDK's progress callback of the playbacks and downloads started here, and its user
    // word: the controller's receiver of SDK callbacks (null once the controller has cleared
    // up), read at each start.
    P_Client_PlayProgressCallBack progress = nullptr;
    std::function<void*()> progressUser;
    // Whether the controller runs (between its init and its clear-up): the worker does nothing
    // otherwise.
    std::function<bool()> running;
    // The live part's, for a playback's sound: the live window's sound is closed, and the
    // device's talk stopped.
    std::function<void(HWND)> closeLiveSound;
    std::function<void(const QString&)> stopTalk;
};

// Playback in the playback page's windows, by file or by time, with the record search that finds
// what to play and the download queue that fetches spans and picture records. Owned by CClient
// (a child), which forwards its playback, record-search and download methods here and relays
// its signals, its search's and its queue's as its own. GUI thread: the SDK's playback notices
// reach it there through the controller's receiver of SDK callbacks.
class CPlayback : public QObject {
    Q_OBJECT

public:
    CPlayback(QObject* parent, PlaybackContext context);

    CRecordSearch* search() const { return m_search; }
    CDownloadQueue* downloads() const { return m_download; }

    // Plays the ranges one after the other (the fourth argument is not used); picture records
    // are fetched through the download queue instead.
    void playbackByFile(HWND window, QString channelId, QList<QPair<QDateTime, QDateTime>> ranges,
                        int, int source, int recordType);
    // Plays the span (only mode 2 does anything) after loading its record ranges for the time
    // axis, both off the GUI thread.
    void playbackByTime(HWND window, QString channelId, int mode, int source, int recordType,
                        QDateTime begin, QDateTime end);
    // A by-time playback of the channel in the window; the play id or the SDK's negative code.
    // It waits for the media server's answer: the pages' starts go through startInBackground.
    int startPlaybackByTime(HWND window, const char* channelId, int source, int recordType,
                            P_Client_TIME begin, P_Client_TIME end);
    // Whether a start of a playback in the window waits for its answer (the page shows the
    // window as requesting meanwhile).
    bool isStarting(HWND window) const { return m_startingIn.contains(window); }
    // The window wants the answer of its running start no more: a play it brings is stopped.
    void forgetStart(HWND window);
    // A play's end reported before the answer of its start attached it to its window (a play
    // lost at once): kept while a start waits, and told once the play is attached. False when
    // no start waits (nothing is kept).
    bool keepEarlyEnd(int handle, int percent);
    // The SDK's download of the span into the file: the play id, or the SDK's negative code.
    int startDownloadByTime(const char* channelId, const char* file, int source, int recordType,
                            P_Client_TIME begin, P_Client_TIME end, const char* text);
    // Stops what runs on the channel; downloadFlag goes to the SDK's download stop.
    void stopPlayback(QString channelId, bool keepTimes, int downloadFlag);
    void closePlayback(HWND window, bool keepTimes);
    void closeAllPlayback();
    // Restarts the window's playback at the time when it lies inside one of its ranges; a
    // restart whose start still waits is replaced by one at the new time.
    void setPlaybackPos(HWND window, QDateTime time);
    void movePlaybackPos(QString channelId, QDateTime time);
    // 0 normal, 1 faster, 2 slower, 3 pause, 4 play on, 5 frame back, 6 frame forward.
    void playbackControl(HWND window, unsigned command);
    int openPlaybackSound(HWND window);
    int setPlaybackVolume(HWND window, int volume);
    void capturePlayback(HWND window);
    void startPlaybackRecord(HWND window);
    void stopPlaybackRecord(HWND window);
    // Splits the playback recordings that ran for the record split interval.
    void onCheckPlaybackRecord();
    // Digital zoom of a live or playback window to the dragged rectangle.
    void selectedRangeVideo(HWND window, QPoint from, QPoint to, int width, int height);
    void emitClearTimes(int windowIndex);
    // Emits playProcess for every playing playback window whose position the SDK tells.
    void pollPlayTime();
    // The SDK's end (code 0) or failure of the playback or download of the handle: the next
    // range of the window plays, or the download queue hears of its download's end.
    void onPlayBackFiled(int handle, int code);
    // The SDK has closed the playback of the handle: a restart at its new position starts
    // when one is pending, else the handle is forgotten.
    void restartClosedPlayback(int handle);
    // The records of a play handle that its playback progress is about: the registry's state
    // record and the download queue's current item. Under both locks.
    PlaybackProgressSubject progressSubject(int handle) const;

    // The 500 ms worker runs the download queue and polls the play positions from startWorker()
    // (the controller's init) while the controller runs, up to stopWorker() (its clear-up).
    void startWorker();
    void stopWorker();
    void stopRecordCheck() { m_recordCheck.stop(); }
    // Intervals of the 500 ms worker and of the playback recordings' split check (tests
    // shorten them; the worker's takes effect at startWorker()).
    void setWorkerInterval(int ms) { m_workerIntervalMs = ms; }
    void setRecordCheckInterval(int ms) { m_recordCheck.setInterval(ms); }

signals:
    // A start of a playback in the window waits for its answer now (the first start, the next
    // range's or a seek's).
    void startRequested(HWND window);
    // The start of a playback in the window has its answer (attached to the window, or failed).
    void startAnswered(HWND window);
    // The record ranges of a play by time in the window were read (recordTimes emitted for the
    // row of that index, the search's last ranges are theirs), before its start is asked.
    void rangesLoaded(HWND window, int windowIndex);
    // The SDK has closed the play that ended, failed or was stopped in the window (not one
    // closed to start again at a sought time): nothing of it is drawn there any more.
    void playReleased(HWND window);
    // The window's play ended (code 0: a range played to its end) or failed (the SDK's negative
    // code); a picture record's failure comes from the download queue instead.
    void playBackFiled(HWND window, int code);
    // The channel's play in the window stopped or ended.
    void playBackClosed(QString channelId, HWND window);
    // The time axis of the window's row loses its ranges (clearTimes), or its played ranges
    // (clearPlayTimes); playTimes marks a range the window plays.
    void clearTimes(int windowIndex);
    void clearPlayTimes(int windowIndex);
    void playTimes(QDateTime begin, QDateTime end, int windowIndex);
    // Where the play of the window's row is now (each tick of the worker).
    void playProcess(int windowIndex, QDateTime time);
    // A picture record shown in the window is closed.
    void stopPicture(HWND window);

public:
    // The playback state lock (recursive). Wherever it and the download-list lock are held,
    // it is taken first.
    QRecursiveMutex* stateLock() { return &m_stateLock; }

protected:
    // The 500 ms tick of the download worker and the play-position poll.
    void timerEvent(QTimerEvent* event) override;

private:
    // At a range change: whether the window's recording goes on into the next range's file (a
    // file that could not be saved ends it, told).
    bool recordingGoesOn(CPlayWndInfo* info);
    // Stops a playback on the channel before another starts (false when a download or
    // something unknown holds it), and a started playback in the window's record.
    bool freeChannelForPlayback(const QString& channelId, bool refuseDownloadLoudly);
    void attachPlayback(CPlayWndInfo* info, const QString& channelId, int playId, int source,
                        int recordType);
    // The SDK's request of a download by time (the user word: the context's progressUser).
    P_Client_DownloadTimeParam downloadRequest(const char* channelId, int source, int recordType,
                                               P_Client_TIME begin, P_Client_TIME end) const;
    // The SDK's request of a by-time playback (the user word: the context's progressUser).
    P_Client_PlaybackTimeParam playbackRequest(HWND window, const char* channelId, int source,
                                               int recordType, P_Client_TIME begin,
                                               P_Client_TIME end) const;
    // What a started playback of the window does with its record, under the state lock.
    using StartedPlay = std::function<void(CPlayWndInfo* info, int playId)>;
    // What a failed start does beyond telling it, under the state lock.
    using FailedPlay = std::function<void(CPlayWndInfo* info)>;
    // Starts the span's playback in the window off the GUI thread; a start or restart waiting
    // in the window is replaced. Its answer, on the GUI thread: a failure is told as a
    // synchronous start's (playBackClosed, playBackFiled) and goes to `failed`; a play id goes
    // to `started` while the window still wants it, and is stopped otherwise.
    void startInBackground(HWND window, const QString& channelId, int source, int recordType,
                           const QPair<QDateTime, QDateTime>& span, StartedPlay started,
                           FailedPlay failed = {});
    void startAnswer(HWND window, quint64 start, const QString& channelId, int result,
                     const StartedPlay& started, const FailedPlay& failed);
    // How a window's play goes on under a new id: into its next range, or from a seek's time.
    enum class Restart { NextRange, Seek };
    // Starts the window's play again off the GUI thread over the span, from `carried`: the
    // ended play's record (its ranges, recording and display), which the window's record gets
    // back with the new play: the ranges and the recording at the next range, all of it after a
    // seek. The window's record stays idle while the start waits. A failure is told as a first
    // start's; the next range's also clears the time axis, a seek's says the restart timed out.
    void restartInBackground(const std::shared_ptr<CPlayWndInfo>& carried,
                             const QPair<QDateTime, QDateTime>& span, Restart kind);
    void resumePlay(CPlayWndInfo* info, const CPlayWndInfo& carried, int playId, Restart kind);
    // A seek of the carried play to the time: its restart from there, off the GUI thread.
    // False when the time lies in none of its ranges.
    bool seekCarried(const std::shared_ptr<CPlayWndInfo>& carried, const QDateTime& time);
    // Reads the span's record ranges for the window's time axis off the GUI thread, the window
    // starting meanwhile (isStarting), then starts the span's playback there; a window closed
    // or given another start meanwhile gets neither.
    void loadRangesInBackground(HWND window, const QString& channelId, int source, int recordType,
                                const QPair<QDateTime, QDateTime>& span);

    PlaybackContext m_context;
    QRecursiveMutex m_stateLock;
    CRecordSearch* m_search = nullptr;     // owned (a child)
    CDownloadQueue* m_download = nullptr;  // owned (a child)
    QTimer m_recordCheck;
    int m_timerId = 0;
    int m_workerIntervalMs = 500;
    // The start each window waits for (GUI thread).
    QHash<HWND, quint64> m_startingIn;
    // The ended play's record that each waiting restart carries, by window (GUI thread).
    QHash<HWND, std::shared_ptr<CPlayWndInfo>> m_restarts;
    // The ends reported for plays no start has attached yet: play id -> the reported value
    // (GUI thread).
    QHash<int, int> m_earlyEnds;
    // The window of each play that ended and left the registry, until the SDK has closed it
    // (GUI thread).
    QHash<int, HWND> m_endedPlays;
    quint64 m_nextStart = 1;
};
