// The download queue of the playback page: record spans downloaded to local files and picture
// records fetched for playback windows, one at a time, with their progress in a table.
// GUI thread.
#include "client/controller/playback/DownloadQueue.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutexLocker>

#include <algorithm>
#include <iterator>

#include "client/controller/ClientLog.h"
#include "client/controller/calls/ServerCalls.h"
#include "client/controller/devices/DeviceMaker.h"
#include "client/controller/devices/DeviceManager.h"
#include "client/controller/devices/DeviceNodes.h"
#include "client/controller/playback/PartFileJournal.h"
#include "client/controller/playback/RecordSearch.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/controller/windows/ChannelFileName.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/ErrorMessager.h"
#include "client/foundation/FileHelpers.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ModalBox.h"
#include "client/foundation/PictureFile.h"
#include "client/foundation/PlainToolTip.h"
#include "client/foundation/Trace.h"
#include "client/foundation/WireText.h"

namespace downloadqueue {

// Each field is zero-padded to a fixed width, so names sort in time order: 5 March 2024, 07:08:09
// gives "20240305070809".
QString fileTime(const P_Client_TIME& t) {
    return QString::asprintf("%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                             t.second);
}

// "[x@gate7]y" gives "gate7"; with no "]" after the "@", the rest of the text is the tag. The
// check for "." and ".." comes after the escaping, on the name that would really be used.
QString pictureTag(const QString& text) {
    const int at = text.indexOf(QLatin1Char('@'));
    if (at < 0) {
        return QString();
    }
    const int close = text.indexOf(QLatin1Char(']'), at + 1);
    const QString tag = text.mid(at + 1, close < 0 ? -1 : close - at - 1);
    QByteArray escaped;
    escapeFileName(tag, escaped);
    const QString name = QString::fromUtf8(escaped);
    return name == QLatin1String(".") || name == QLatin1String("..") ? QString() : name;
}

// Zero and failures need values no percentage has: 0 becomes -2, -7 becomes -1, and 45 stays 45.
int progressCell(int percent) {
    return percent == 0 ? kStartedCell : percent < 0 ? kFailedCell : percent;
}

// Drops the last suffix and no more, so "/rec/a.b.mp4" keeps "a.b" before the part suffix. The
// part file lies in the same folder as the finished one.
QString partialFileOf(const QString& file) {
    const QFileInfo info(file);
    return info.path() + QLatin1Char('/') + info.completeBaseName() +
           QLatin1String(CPartFileJournal::kPartSuffix);
}

}  // namespace downloadqueue

namespace {

// Told to a window whose picture could not start, in place of the SDK's own code; a download that
// fails after its start reports its real code.
constexpr int kStartFailed = -1000;
// Values of DownloadItem::state. Waiting is the field's default 0 and has no name here;
// runDownloadQueue tests for it directly.
constexpr int kDownloading = 1;
constexpr int kStarting = 2;
constexpr int kEnded = 3;
// The kind of the queue's server calls: one start at a time.
constexpr char kStartCall[] = "download start";

QString errorTextOf(int code) {
    return CErrorMessager::instance()->errorText(code);
}

}  // namespace

// The settings are kept by reference: they must outlive the queue, and a folder changed there
// applies to items that have not started yet.
CDownloadQueue::CDownloadQueue(const LocalSettings& settings, StartDownload start, StopChannel stop,
                               QObject* parent)
    : QObject(parent),
      m_settings(settings),
      m_start(std::move(start)),
      m_stop(std::move(stop)),
      // The part files that ended runs could not remove go first.
      m_journal(std::make_shared<CPartFileJournal>(CInitLanguage::instance()->appPath() +
                                                   QStringLiteral("/download-parts"))) {
    // An elapsed timer rather than the time of day, so setting the system clock neither hides nor
    // fakes a stall. It starts at the first call, and just differences between two readings mean
    // anything.
    m_clock = [] {
        static QElapsedTimer since;
        if (!since.isValid()) {
            since.start();
        }
        return since.elapsed();
    };
    m_state.model.setHorizontalHeaderLabels(
        {uiText("Playback.NO."), uiText("Playback.FileName"), uiText("Playback.Progress")});
    connect(&m_state.model, &QAbstractItemModel::rowsInserted, this,
            &CDownloadQueue::onDownLoadChanged);
    connect(&m_state.model, &QAbstractItemModel::rowsRemoved, this,
            &CDownloadQueue::onDownLoadChanged);
}

// Adds the item in the waiting state and starts nothing; a later runDownloadQueue picks it up. An
// empty channel or a null range is dropped without a message.
void CDownloadQueue::downloadRecord(const QString& channelId, QPair<QDateTime, QDateTime>* range,
                                    int source, int recordType, HWND window, const QString& text) {
    if (channelId.isEmpty() || !range) {
        return;
    }
    DownloadQueueState& q = m_state;
    QMutexLocker lock(&m_lock);
    auto* item = new DownloadItem;
    item->channelId = channelId;
    item->recordType = recordType;
    item->window = window;
    item->forWindow = window != nullptr;
    item->text = text;
    item->source = source;
    if (recordType >= 5 && recordType <= 9) {
        item->picture = true;
        // This changes the caller's own pair: 10:00:00 to 10:00:10 comes back as 09:59:58 to
        // 10:00:12, and passing the same pair again would widen it once more.
        range->first = range->first.addSecs(-2);
        range->second = range->second.addSecs(2);
    }
    item->begin = toSdkTime(range->first);
    item->end = toSdkTime(range->second);
    // Counting from 1 leaves 0 free for "no start waits" in m_startingNumber, and -1 for "no
    // current item" in currentNumber.
    item->number = ++q.counter;
    q.items.insert(item->number, item);
    // A window's picture gets no row. Its rowIndex stays invalid, which is what showFileName,
    // failDownload and removeDownloadRecord test before they touch the table.
    if (item->forWindow) {
        return;
    }
    auto* number = new QStandardItem(QStringLiteral("%1").arg(item->number));
    // This number is the link from a table row back to its item: onDownLoadChanged and
    // removeDownloadItem read it from column 0.
    number->setData(item->number, Qt::UserRole);
    const int row = q.model.rowCount();
    q.model.appendRow({number, new QStandardItem, new QStandardItem(QStringLiteral("0"))});
    // A persistent index, so it still points to this row after rows above it are deleted.
    item->rowIndex = q.model.index(row, 0);
    // A folder too long for any name: the row names the file as a short folder would hold it.
    const QString file = downloadFile(*item);
    showFileName(*item, file.isEmpty() ? downloadFile(*item, false) : file);
}

void CDownloadQueue::showFileName(const DownloadItem& item, const QString& file) {
    if (!item.rowIndex.isValid()) {
        return;
    }
    QStandardItem* name = m_state.model.item(item.rowIndex.row(), 1);
    name->setText(QFileInfo(file).fileName());
    name->setToolTip(plainToolTip(name->text()));  // the list elides a long name in its middle
}

// The device and channel names are looked up on each call, so a channel renamed while its item
// waits gets the new name at the start; runDownloadQueue then shows that name in the row.
QString CDownloadQueue::downloadFile(const DownloadItem& item, bool inFolder) const {
    if (item.forWindow) {
        return pictureRecordFile();
    }
    const QString device = getDeviceNameOfChannel(item.channelId);
    const QString channel = getChannelName(item.channelId);
    const QString span =
        downloadqueue::fileTime(item.begin) + QLatin1Char('_') + downloadqueue::fileTime(item.end);
    QString folder;
    QString tail;
    if (item.picture) {
        folder = inFolder ? m_settings.picPath : QString();
        tail =
            span + QLatin1Char('_') + downloadqueue::pictureTag(item.text) + QStringLiteral(".jpg");
    } else {
        // A channel of no known device downloads as a program stream.
        CDevice* owner = findDeviceOfChannel(item.channelId);
        folder = inFolder ? m_settings.recordPath : QString();
        tail = span + QLatin1Char('.') +
               QLatin1String(recordingExtension(owner ? owner->getManufacturer() : 0));
    }
    // Room for what the file's other names add: the part file's suffix while it downloads, a
    // number when its name is taken at the end.
    const int partialAdded =
        int(sizeof CPartFileJournal::kPartSuffix - 1) - int(QFileInfo(tail).suffix().size() + 1);
    // The part suffix replaces the extension, so just the difference counts: a part suffix of 5
    // characters in place of ".jpg" adds 5 - 4 = 1. The sizeof above includes the closing null,
    // hence its -1. The larger of the two additions is reserved, since a file bears one of these
    // names at a time.
    return channelfilename::path(folder, device, channel, tail,
                                 std::max(kFreeNameAddedBytes, partialAdded));
}

// Goes through the items oldest first and returns once one is starting. A stalled download is
// failed first, so the queue it frees can serve the next item in the same pass.
void CDownloadQueue::runDownloadQueue() {
    DownloadQueueState& q = m_state;
    QMutexLocker lock(&m_lock);
    if (m_closing) {
        return;
    }
    failStalledDownload();
    // A copy of the keys, because startFailed deletes a window's item during the loop and the
    // slots of its signal may change the map. For the same reason each item is looked up again by
    // number and may be gone.
    const QList<int> numbers = q.items.keys();
    for (int number : numbers) {
        // Tested for each item, not once before the loop: startInBackground sets the starting
        // number, and the next turn must then leave. An item that failed to start sets neither, so
        // the loop goes on.
        if (q.downloading || isStarting()) {
            return;
        }
        DownloadItem* item = q.items.value(number);
        if (!item || item->channelId.isEmpty() || item->state != 0) {
            continue;
        }
        // A channel with an open playback handle is passed over, not failed: its item keeps state
        // 0 and is tried again on the next run, while later items on other channels may go ahead.
        if (CChannel* channel = findChannel(item->channelId);
            channel && channel->playbackHandle()) {
            continue;
        }
        QString file = downloadFile(*item);
        if (file.isEmpty()) {
            // A folder that leaves no room for the file's name under the path's bound.
            startFailed(*item, P_CLIENT_ERR_LOCAL_FILE);
            continue;
        }
        if (item->forWindow) {
            // Window pictures share one temporary file. The previous picture has to go, or its
            // size would count as data of this download in failStalledDownload.
            QFile::remove(file);
        } else {
            // The SDK writes to a name of its own: a repeat or a failure never touches a file
            // an earlier download finished.
            item->file = file;
            showFileName(*item, file);
            item->partialFile = downloadqueue::partialFileOf(file);
            file = item->partialFile;
            QDir().mkpath(QFileInfo(file).absolutePath());
        }
        startInBackground(*item, file);
    }
}

bool CDownloadQueue::startsOn(const QString& channelId) const {
    const DownloadItem* item = startingItem();
    return item && item->channelId == channelId;
}

void CDownloadQueue::startInBackground(DownloadItem& item, const QString& file) {
    // A download stopped into the same file had its stop asked before this start: the SDK runs
    // that stop first, and the file is this download's from then on.
    for (auto it = m_stoppedFiles.begin(); it != m_stoppedFiles.end();) {
        // Without this, downloadClosed for the earlier play would delete the file this download is
        // writing. A window's picture has an empty partialFile and matches nothing, as
        // removeStoppedFile stores no empty names.
        it = it.value() == item.partialFile ? m_stoppedFiles.erase(it) : std::next(it);
    }
    // State and starting number are set before the call is handed over, so from here on
    // isStarting() holds the other items back.
    item.state = kStarting;
    m_startingNumber = item.number;
    // The answer carries the number and the file name by value, not the item: the item may be
    // deleted before the server replies.
    const int number = item.number;
    const QString partialFile = item.partialFile;
    // The part file is listed before the start may create it: a run that ends without its
    // clear-up leaves it to the next start.
    std::function<int()> start = [journal = m_journal, partialFile, job = m_start(item, file)] {
        if (!partialFile.isEmpty()) {
            journal->add(partialFile);
        }
        return job();
    };
    CServerCalls::run(this, kStartCall, start, [this, number, partialFile](int result) {
        startAnswered(number, partialFile, result);
    });
}

// Takes one of three ways: the item is gone or the program closes, the start failed, or the
// download is attached to the item and becomes the current one.
void CDownloadQueue::startAnswered(int number, const QString& partialFile, int result) {
    DownloadQueueState& q = m_state;
    QMutexLocker lock(&m_lock);
    // Cleared before any return, since a number left here would block the queue for good.
    m_startingNumber = 0;
    // contains() is needed beside value(): a missing entry reads as 0, and 0 is also the code of a
    // successful end.
    const bool endedEarly = result >= 1 && m_earlyEnds.contains(result);
    const int earlyEnd = m_earlyEnds.value(result);
    // One start waits at a time, so the ends kept for other play ids belong to no item and can go.
    m_earlyEnds.clear();
    DownloadItem* item = q.items.value(number);
    if (!item || item->state != kStarting || m_closing) {
        // Removed (or the program closes) while it started: what it opened stops, its file goes.
        if (result >= 1) {
            const int stopped = P_Client_StopDownloadByTime(result, 1);
            if (stopped < 0) {
                writeClientLog(QStringLiteral("the download %1 of a removed item could not be "
                                              "stopped, code %2")
                                   .arg(result)
                                   .arg(stopped));
            }
        }
        // When the program closes but the item still exists, its file is left to
        // removeUnfinishedFiles, which finds it through the item.
        if (!item) {
            m_removedStartFile.clear();
            removeStoppedFile(result, partialFile);
        }
        return;
    }
    if (result < 1) {
        startFailed(*item, result);
        return;
    }
    q.downloading = true;
    // The stall bound counts from the answer, not from the request, and the size restarts at 0 so
    // that the first bytes written count as growth.
    m_lastDataMs = m_clock();
    m_bytesWritten = 0;
    item->playId = result;
    item->state = kDownloading;
    auto* record = new PlaybackFileList;
    record->kind = 3;
    record->state = 3;
    CPlayWndManager::instance()->addDownloadHandle(result, item->channelId, record);
    // Must be set before onDownLoadChanged below, which searches the table for this number.
    q.currentPlayId = result;
    q.currentNumber = item->number;
    if (item->forWindow) {
        q.picturePlayId = result;
    } else {
        onDownLoadChanged();
    }
    // Comes last: endDownload finds the item by the play id and state set above, and it deletes
    // the item of a window's picture.
    if (endedEarly) {
        endDownload(result, earlyEnd);
    }
}

void CDownloadQueue::removeStoppedFile(int playId, const QString& partialFile) {
    if (partialFile.isEmpty()) {
        return;
    }
    QFile::remove(partialFile);
    // A start that failed opened no play, so no closing will be told for it and removing the file
    // once is enough.
    if (playId >= 1) {
        m_stoppedFiles.insert(playId, partialFile);
    }
}

void CDownloadQueue::downloadClosed(int playId) {
    QMutexLocker lock(&m_lock);
    // take() gives an empty name for a play that is not listed, so closings of other plays pass
    // through here without effect.
    const QString partialFile = m_stoppedFiles.take(playId);
    if (!partialFile.isEmpty()) {
        QFile::remove(partialFile);
    }
}

bool CDownloadQueue::keepEarlyEnd(int playId, int percent) {
    QMutexLocker lock(&m_lock);
    if (!isStarting()) {
        return false;
    }
    // As a list item's progress: 100 or more ends the download, a negative value fails it.
    if ((percent >= 100 || percent < 0) && !m_earlyEnds.contains(playId)) {
        // Turns a percentage into an end code: 100 becomes 0, -7 stays -7. The first end for a
        // play is kept; 45 is not stored, yet the call still returns true because a start waits.
        m_earlyEnds.insert(playId, percent < 0 ? percent : 0);
    }
    return true;
}

// For a window's picture the item is deleted here, so callers must not use the reference
// afterwards. A list item stays in the table as failed.
void CDownloadQueue::startFailed(DownloadItem& item, int result) {
    if (item.forWindow) {
        emit pictureFailed(item.window, kStartFailed);
        removeDownloadRecord(&item);
    } else {
        failDownload(item, result, errorTextOf(result));
    }
}

int CDownloadQueue::unfinishedCount() {
    QMutexLocker lock(&m_lock);
    int count = 0;
    // Ended list items stay in the map as long as their rows do, so the size of the map would
    // count too many.
    for (const DownloadItem* item : qAsConst(m_state.items)) {
        count += !item->forWindow && item->state != kEnded ? 1 : 0;
    }
    return count;
}

bool CDownloadQueue::quitDropsNoDownloads(QWidget* parent) {
    const int waiting = unfinishedCount();
    if (waiting == 0 || m_quitAccepted) {
        return true;
    }
    // A yes is remembered and answers later calls without a question; a no is not, so the next
    // attempt to quit asks again.
    m_quitAccepted =
        askYesNo(parent, uiText("Tip.Quit with downloads").arg(waiting), ModalBoxButton::No);
    return m_quitAccepted;
}

void CDownloadQueue::endDownload(int playId, int code) {
    DownloadQueueState& q = m_state;
    QMutexLocker lock(&m_lock);
    DownloadItem* item = nullptr;
    // Both the play id and the state must match: an ended item keeps its play id, and a second end
    // for the same play must not find it.
    for (DownloadItem* candidate : q.items) {
        if (candidate->playId == playId && candidate->state == kDownloading) {
            item = candidate;
        }
    }
    if (!item) {
        // The end of a download whose start's answer has not attached it yet: told then.
        if (isStarting() && !m_earlyEnds.contains(playId)) {
            m_earlyEnds.insert(playId, code);
        }
        return;
    }
    CPlayWndManager::instance()->removePlaybackMap(playId);
    // The queue is free from here on, whether the download failed or finished.
    q.downloading = false;
    if (code < 0) {
        // A file its folder refused (the SDK opens it once the download starts) is told with
        // the folder and the cause.
        failDownload(*item, code,
                     item->file.isEmpty() ? uiText("download failed")
                                          : withFolderRefusal(uiText("download failed"),
                                                              QFileInfo(item->file).path()));
    } else {
        item->state = kEnded;
        // This can still turn the item into a failed one, when the finished file cannot be moved
        // to its name. A window's picture has no part file and passes through unchanged.
        keepDownloadedFile(*item);
    }
    if (item->forWindow) {
        // The window is copied because the removal deletes the item. The signal goes out last,
        // when the item has already left the queue.
        const HWND window = item->window;
        removeDownloadRecord(item);
        if (code < 0) {
            emit pictureFailed(window, code);
        } else {
            emit pictureReady(window);
        }
    }
}

QString CDownloadQueue::writtenFile(const DownloadItem& item) const {
    return item.forWindow ? pictureRecordFile() : item.partialFile;
}

// Judges by the file's growth between two runs of the queue. With no data since a start answered
// at 1000 ms, the first run at 121000 ms or later fails the download.
bool CDownloadQueue::failStalledDownload() {
    DownloadQueueState& q = m_state;
    if (!q.downloading) {
        return false;
    }
    DownloadItem* item = nullptr;
    for (DownloadItem* candidate : q.items) {
        if (candidate->state == kDownloading) {
            item = candidate;
        }
    }
    if (!item) {
        return false;
    }
    const qint64 now = m_clock();
    // A file that does not exist yet has size 0, so a download that never creates its file runs
    // into the same bound.
    const qint64 bytes = QFileInfo(writtenFile(*item)).size();
    if (bytes > m_bytesWritten) {
        m_bytesWritten = bytes;
        m_lastDataMs = now;
    }
    if (now - m_lastDataMs < kStalledDownloadMs) {
        return false;
    }
    writeClientLog(QStringLiteral("download %1 stalled: no data for %2 ms")
                       .arg(item->number)
                       .arg(kStalledDownloadMs));
    // The stop takes the download out of the registry and frees the queue.
    m_stop(item->channelId);
    // Called while the item still holds its play id and file name, as the SDK may yet reopen the
    // file before it runs the stop.
    removeStoppedFile(item->playId, item->partialFile);
    q.downloading = false;
    CPlayWndManager::instance()->removePlaybackMap(item->playId);
    if (item->forWindow) {
        const HWND window = item->window;
        // With no row to mark, this just sets the state for a window's picture; the window learns
        // of the failure from the signal below.
        failDownload(*item, P_CLIENT_ERR_MEDIA_SERVER_LOST, QString());
        removeDownloadRecord(item);
        emit pictureFailed(window, P_CLIENT_ERR_MEDIA_SERVER_LOST);
    } else {
        failDownload(*item, P_CLIENT_ERR_MEDIA_SERVER_LOST, uiText("download stalled"));
    }
    return true;
}

// The item is not retried: it ends but stays in the map until its row is deleted. Its partialFile
// is kept, so a file that could not be removed now is tried again in removeUnfinishedFiles.
void CDownloadQueue::failDownload(DownloadItem& item, int code, const QString& reason) {
    DownloadQueueState& q = m_state;
    item.state = kEnded;
    if (!item.partialFile.isEmpty()) {
        QFile::remove(item.partialFile);
    }
    if (!item.rowIndex.isValid()) {
        return;
    }
    writeClientLog(QStringLiteral("download %1 failed, code %2").arg(item.number).arg(code));
    const QModelIndex cell = q.model.index(item.rowIndex.row(), 2);
    q.model.setData(cell, downloadqueue::kFailedCell, Qt::EditRole);
    q.model.setData(cell, plainToolTip(reason), Qt::ToolTipRole);
}

void CDownloadQueue::keepDownloadedFile(DownloadItem& item) {
    if (item.partialFile.isEmpty()) {
        return;
    }
    // The target may have been taken while the download ran, so the name actually given comes back
    // and is stored and shown. An empty result means the move failed, and failDownload then
    // removes the part file.
    const QString placed = moveToFreeName(item.partialFile, item.file);
    if (placed.isEmpty()) {
        failDownload(item, P_CLIENT_ERR_LOCAL_FILE, errorTextOf(P_CLIENT_ERR_LOCAL_FILE));
        return;
    }
    item.file = placed;
    // Cleared so that removeUnfinishedFiles leaves the finished download alone.
    item.partialFile.clear();
    showFileName(item, placed);
}

// Finds the current item's row by its number and remembers its progress cell. It runs after each
// row added or removed and when a list download starts.
void CDownloadQueue::onDownLoadChanged() {
    DownloadQueueState& q = m_state;
    if (q.currentNumber == -1) {
        return;
    }
    for (int row = 0; row < q.model.rowCount(); ++row) {
        if (q.model.index(row, 0).data(Qt::UserRole).toInt() == q.currentNumber) {
            q.progressCell = q.model.index(row, 2);
            // The number is copied into the progress cell itself, so that onSetProces can tell
            // whose cell it holds.
            q.model.setData(q.progressCell, q.currentNumber, Qt::UserRole);
            return;
        }
    }
}

void CDownloadQueue::onSetProces(int, int percent) {
    DownloadQueueState& q = m_state;
    // While a window's picture is current, the remembered cell still bears an older item's number.
    // The comparison drops the picture's progress instead of writing it into that row.
    const int number = q.progressCell.isValid() ? q.progressCell.data(Qt::UserRole).toInt() : 0;
    if (number <= 0 || number != q.currentNumber) {
        qCDebug(lcClient, "onSetProces() --> m_curModelIndex index = %d, current index = %d",
                number, q.currentNumber);
        return;
    }
    q.model.setData(q.progressCell, downloadqueue::progressCell(percent), Qt::EditRole);
}

bool CDownloadQueue::removeDownloadItem(const QModelIndex& index, int rowOffset) {
    if (!index.isValid()) {
        return false;
    }
    DownloadQueueState& q = m_state;
    // The offset corrects for rows already deleted above: index row 4 with offset 2 means the
    // present row 2.
    const QModelIndex row = q.model.index(index.row() - rowOffset, 0);
    DownloadItem* item = row.isValid() ? q.items.value(row.data(Qt::UserRole).toInt()) : nullptr;
    if (!item) {
        return false;
    }
    item->rowIndex = row;
    if (item->state == kDownloading) {
        m_stop(item->channelId);
        q.downloading = false;
        removeStoppedFile(item->playId, item->partialFile);
    } else if (item->state == kStarting) {
        // Its start's answer stops what it opened and removes the file (startAnswered).
        m_removedStartFile = item->partialFile;
    }
    return removeDownloadRecord(item);
}

// Deletes the item along with its row, if it has one; the pointer is invalid afterwards.
bool CDownloadQueue::removeDownloadRecord(DownloadItem* item) {
    if (!item) {
        return false;
    }
    DownloadQueueState& q = m_state;
    QMutexLocker lock(&m_lock);
    // Must come before removeRow, whose signal calls onDownLoadChanged: with -1 that returns at
    // once instead of searching for a row that is gone.
    if (item->number == q.currentNumber) {
        q.currentNumber = -1;
    }
    if (item->rowIndex.isValid()) {
        q.model.removeRow(item->rowIndex.row());
    }
    return deleteDownloadItem(item);
}

// Frees the item and leaves the table as it is; removeDownloadRecord takes the row out first.
bool CDownloadQueue::deleteDownloadItem(DownloadItem* item) {
    if (!item) {
        return false;
    }
    m_state.items.remove(item->number);
    delete item;
    return true;
}

void CDownloadQueue::downloadStopped() {
    m_state.downloading = false;
}

void CDownloadQueue::stopForClose() {
    QMutexLocker lock(&m_lock);
    // Set first: runDownloadQueue then starts nothing, and a start answered later has its download
    // stopped in startAnswered.
    m_closing = true;
    for (DownloadItem* item : m_state.items) {
        if (item->state == kDownloading) {
            m_stop(item->channelId);
            // An end reported after this finds no downloading item, so the file is not moved to
            // its final name.
            item->state = kEnded;
        }
    }
    m_state.downloading = false;
}

// Covers three groups of files: those of items still in the map, those of stopped plays, and that
// of an item removed during its start. Finished items have an empty partialFile and keep their
// files.
void CDownloadQueue::removeUnfinishedFiles() {
    QMutexLocker lock(&m_lock);
    for (DownloadItem* item : m_state.items) {
        if (!item->partialFile.isEmpty()) {
            QFile::remove(item->partialFile);
            item->partialFile.clear();
        }
    }
    for (const QString& partialFile : qAsConst(m_stoppedFiles)) {
        QFile::remove(partialFile);
    }
    m_stoppedFiles.clear();
    if (!m_removedStartFile.isEmpty()) {
        QFile::remove(m_removedStartFile);
        m_removedStartFile.clear();
    }
    // Last, after the removals above: until then the journal still lists the part files, should
    // the run end in between.
    m_journal->close();
}

const DownloadItem* CDownloadQueue::currentItem() const {
    return m_state.currentNumber == -1 ? nullptr : m_state.items.value(m_state.currentNumber);
}

#include "moc_DownloadQueue.cpp"
