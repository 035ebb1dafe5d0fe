#pragma once
// CDownloadQueue: the controller's download queue, its requests, its table and the one running
// download.

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPersistentModelIndex>
#include <QRecursiveMutex>
#include <QStandardItemModel>
#include <QString>

#include <functional>
#include <memory>

#include "client/controller/SdkMetaTypes.h"

class CPartFileJournal;
class QWidget;

struct LocalSettings;

// One request of the download queue: a span of a channel to a local file, or a picture record
// fetched for a playback window. Owned by the queue's item map.
struct DownloadItem {
    P_Client_TIME begin{};
    P_Client_TIME end{};
    int source = 0;
    int recordType = 0;
    int playId = 0;                  // while it downloads
    int number = 0;                  // from 1, unique for the controller's life
    QPersistentModelIndex rowIndex;  // column 0 of its row; none for a window's picture
    QString channelId;
    bool picture = false;    // record types 5 to 9
    bool forWindow = false;  // fetched for `window`
    HWND window = nullptr;
    QString text;   // given with the request; a picture's tag is in it
    int state = 0;  // 0 waiting, 1 downloading, 2 starting, 3 ended
    // A list download writes to `partialFile` and gets `file` (or a free name beside it) only
    // when it finished; both empty for a window's picture.
    QString file;
    QString partialFile;
};

// The state of the download queue: items in number order, the table the playback page shows,
// and the one download that runs.
struct DownloadQueueState {
    QMap<int, DownloadItem*> items;  // owned
    int counter = 0;
    QStandardItemModel model;  // "Playback.NO.", "Playback.FileName", "Playback.Progress"
    bool downloading = false;
    int currentNumber = -1;
    int currentPlayId = 0;
    int picturePlayId = 0;
    QPersistentModelIndex progressCell;

    ~DownloadQueueState() { qDeleteAll(items); }
};

namespace downloadqueue {

// Progress cell values besides percentages: 0 % reported, and a failed download.
constexpr int kStartedCell = -2;
constexpr int kFailedCell = -1;

// A time in local file names: "yyyyMMddhhmmss".
QString fileTime(const P_Client_TIME& time);
// The tag of a picture record's text: after its first "@" up to the next "]", escaped for a
// file name; empty for none, and for "." and "..".
QString pictureTag(const QString& text);
// The progress cell's value for a reported percentage.
int progressCell(int percent);
// Where a list download is written until it finished: the file's name with the suffix "part".
QString partialFileOf(const QString& file);

}  // namespace downloadqueue

// The download queue of the playback page: record spans downloaded to local files and picture
// records fetched for playback windows, one at a time, with their progress in a table. Owned by
// CPlayback (its parent), which hands it the SDK's start and the stop of a channel's download;
// CClient forwards its download methods here through CPlayback::downloads(). GUI thread, under
// its list lock (taken after the controller's playback state lock wherever both are held). A
// start waits for the server off the GUI thread (CServerCalls, the queue the receiver): no other
// item starts meanwhile, and an item removed (or a program closing) meanwhile has what its start
// opened stopped.
class CDownloadQueue : public QObject {
    Q_OBJECT

public:
    // Makes the SDK's start of the item's download into the file, on the GUI thread; the start
    // it returns runs on a worker and reads only what it holds: the play id, or the SDK's
    // negative code.
    using StartDownload =
        std::function<std::function<int()>(const DownloadItem& item, const QString& file)>;
    // Stops what runs on the channel (a download whose row the operator deleted).
    using StopChannel = std::function<void(const QString& channelId)>;
    // Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;

    // A running download whose file took no data for this long fails, and the next item starts
    // (progress calls are not data: a download without a known size may tell none for long).
    // Longer than the SDK's own watchdog of a silent stream: the queue's bound catches a
    // download that the SDK never ends.
    static constexpr qint64 kStalledDownloadMs = 120000;

    CDownloadQueue(const LocalSettings& settings, StartDownload start, StopChannel stop,
                   QObject* parent = nullptr);

    // Queues the span: a list download (window null) with a table row, or a picture fetched
    // for the window. Picture records widen the range by 2 s on each side, in place.
    void downloadRecord(const QString& channelId, QPair<QDateTime, QDateTime>* range, int source,
                        int recordType, HWND window, const QString& text);
    // Starts the first waiting item unless a download runs or starts (the controller's 500 ms
    // worker).
    void runDownloadQueue();
    // A download's start waits for its answer (on the channel).
    bool isStarting() const { return m_startingNumber != 0; }
    bool startsOn(const QString& channelId) const;
    // The item whose start waits for its answer, or null.
    const DownloadItem* startingItem() const { return m_state.items.value(m_startingNumber); }
    // The SDK has ended the download of that play id (code < 0: it failed). Nothing when no
    // item downloads under it.
    void endDownload(int playId, int code);
    // A progress call (percent as the SDK's callback gives it) of a play that no item holds yet:
    // while a start waits, an end among them (100 or more, or a failure) is kept and told once
    // the start's answer attaches that play. False when no start waits (nothing is kept).
    bool keepEarlyEnd(int playId, int percent);
    // The SDK has run the stop of that play: the partial file of a download stopped there goes
    // again (its writer may have opened it after the stop was asked, before it ran).
    void downloadClosed(int playId);
    // Stopped downloads whose stop the SDK has not told run yet.
    int stopsUnconfirmed() const { return m_stoppedFiles.size(); }
    // The running download was stopped: the next waiting item may start.
    void downloadStopped();
    // The page's delete of a table row (its row minus rowOffset); false when there is no item.
    bool removeDownloadItem(const QModelIndex& index, int rowOffset);
    bool removeDownloadRecord(DownloadItem* item);
    bool deleteDownloadItem(DownloadItem* item);
    // The program closes: the running download is stopped (before the SDK's clear-up), and
    // no other starts.
    void stopForClose();
    // After the SDK's clear-up, when nothing writes to them any more: the files of downloads
    // that did not finish are removed, those of downloads stopped or removed too, and the run's
    // journal of part files goes (a run ended without this leaves its part files to the next
    // start of a queue, which removes them: see CPartFileJournal).
    void removeUnfinishedFiles();
    // List downloads that wait or run (not the pictures fetched for windows).
    int unfinishedCount();
    // They end with the program: the operator is asked once a quit. True when none waits, or the
    // operator chose to quit (also when asked already for this quit).
    bool quitDropsNoDownloads(QWidget* parent);
    // The item that downloads or downloaded last, or null.
    const DownloadItem* currentItem() const;
    // The progress cell follows the current item's row / shows the reported percentage.
    void onDownLoadChanged();
    void onSetProces(int row, int percent);
    QStandardItemModel* model() { return &m_state.model; }
    // The clock the stall bound is measured on (tests advance one of their own).
    void setClock(Clock clock) { m_clock = std::move(clock); }
    QRecursiveMutex* lock() { return &m_lock; }

signals:
    // A picture fetched for the window has failed (the code) / is ready in the picture record
    // file.
    void pictureFailed(HWND window, int code);
    void pictureReady(HWND window);

private:
    // A list item ends as failed: its partial file goes, its cell shows -1 with the reason.
    void failDownload(DownloadItem& item, int code, const QString& reason);
    // A finished list item's file takes its name (a free one beside it when that is taken).
    void keepDownloadedFile(DownloadItem& item);
    // The file a list item downloads to: "<device>_<channel>_<begin>_<end>.<extension>" (a
    // picture record's "<begin>_<end>_<tag>.jpg") in the recording (picture) folder, the names
    // cut to fit the path's bounds (empty when the folder leaves no room); a window's picture
    // goes to the temporary picture file. With `inFolder` false: as a folder "" would hold it.
    QString downloadFile(const DownloadItem& item, bool inFolder = true) const;
    // The row's name column shows the name of the file the item writes (or wrote).
    void showFileName(const DownloadItem& item, const QString& file);
    // The running download whose file took no data for kStalledDownloadMs is stopped and
    // fails, saying so; false when none stalled.
    bool failStalledDownload();
    // The file the SDK writes the item's download to.
    QString writtenFile(const DownloadItem& item) const;
    // Starts the item's download into the file off the GUI thread; its answer comes to
    // startAnswered.
    void startInBackground(DownloadItem& item, const QString& file);
    void startAnswered(int number, const QString& partialFile, int result);
    // A start refused for good (device offline, server lost, a path the SDK cannot take): the
    // item ends here, told, and the next one gets its turn.
    void startFailed(DownloadItem& item, int result);
    // The partial file of a download stopped under the play id goes now, and again once the SDK
    // has run the stop (downloadClosed) or has ended (removeUnfinishedFiles).
    void removeStoppedFile(int playId, const QString& partialFile);

    const LocalSettings& m_settings;
    StartDownload m_start;
    StopChannel m_stop;
    QRecursiveMutex m_lock;
    DownloadQueueState m_state;
    bool m_closing = false;       // stopForClose was called: nothing starts any more
    bool m_quitAccepted = false;  // the operator chose to quit with unfinished downloads
    Clock m_clock;
    qint64 m_lastDataMs = 0;    // on m_clock: the running download's start or its file's growth
    qint64 m_bytesWritten = 0;  // the running download's file size when it last grew
    int m_startingNumber = 0;   // the item whose start waits for its answer; 0: none
    // The ends reported for play ids no start has attached yet: play id -> code.
    QHash<int, int> m_earlyEnds;
    // The partial files of stopped downloads whose stop the SDK has not run yet: play id ->
    // file. A stop is only asked: the SDK's writer may still open the file before it runs it.
    QHash<int, QString> m_stoppedFiles;
    // The partial file of the item removed while its start waits: the download that start
    // opens is stopped when its answer comes, or ended by the SDK's clear-up at close.
    QString m_removedStartFile;
    // The part files this run's downloads started; shared with the start jobs.
    std::shared_ptr<CPartFileJournal> m_journal;
};
