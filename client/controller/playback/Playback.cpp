// Playback in the playback page's windows through the controller's playback part: its record
// search and download queue, the 500 ms worker, ranges by file or a span by time with the move to
// the next range, stop, and the restart at a new position once the SDK has closed the old play.
// GUI thread.
#include "client/controller/playback/Playback.h"

#include <QDebug>
#include <QFile>
#include <QMutexLocker>
#include <QTimerEvent>

#include <cstring>
#include <utility>

#include "client/controller/ClientCodes.h"
#include "client/controller/ClientLog.h"
#include "client/controller/SdkTime.h"
#include "client/controller/devices/DeviceManager.h"
#include "client/controller/devices/DeviceNodes.h"
#include "client/controller/playback/DownloadQueue.h"
#include "client/controller/playback/PlaybackLogic.h"
#include "client/controller/playback/RecordSearch.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/controller/windows/WindowFiles.h"
#include "client/foundation/ErrorMessager.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/Trace.h"
#include "client/foundation/WireText.h"

namespace {

// Seconds a picture record's range reaches to both sides of its end.
constexpr int kPictureMargin = 2;

bool isPictureType(int recordType) {
    return recordType >= 5 && recordType <= 9;
}

// The play id running on the channel (a playback or a download), 0 when none.
int channelPlayId(const QString& channelId) {
    CChannel* channel = findChannel(channelId);
    return channel ? channel->playbackHandle() : 0;
}

// 1 or 2 for a playback (by file, by time), 3 for a download, 0 when the id is unknown.
int playKind(int playId) {
    CPlayWndManager* registry = CPlayWndManager::instance();
    if (CPlayWndInfo* info = registry->playbackHandleInfo(playId)) {
        return info->pbs.kind;
    }
    PlaybackFileList* state = registry->playbackState(playId);
    return state && (state->state == 3 || state->state == 4) ? codeOf(PlayKind::Download) : 0;
}

// A picture record's range: kPictureMargin seconds before to after its end.
TimeRange pictureRange(const TimeRange& range) {
    return {range.second.addSecs(-kPictureMargin), range.second.addSecs(kPictureMargin)};
}

QString stamp(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyyMMddhhmmss"));
}

}  // namespace

using playbacklogic::kPlaying;

CPlayback::CPlayback(QObject* parent, PlaybackContext context)
    : QObject(parent), m_context(std::move(context)) {
    const LocalSettings& settings = *m_context.settings;
    m_search = new CRecordSearch(settings, this);
    m_download = new CDownloadQueue(
        settings,
        [this](const DownloadItem& item, const QString& file) -> std::function<int()> {
            // Filled here: the worker reads no settings of the GUI thread.
            P_Client_DownloadTimeParam request =
                downloadRequest(toGb18030(item.channelId).constData(), item.source, item.recordType,
                                item.begin, item.end);
            const QByteArray path = QFile::encodeName(file);
            const QByteArray text = toGb18030(item.text);
            return [request, path, text]() mutable {
                return P_Client_DownLoadByTime(&request, path.constData(), text.constData());
            };
        },
        [this](const QString& channelId) { stopPlayback(channelId, false, 1); }, this);
    m_recordCheck.setInterval(CWindowFiles::kSplitCheckMs);
    connect(&m_recordCheck, &QTimer::timeout, this, &CPlayback::onCheckPlaybackRecord);
}

void CPlayback::startWorker() {
    if (m_timerId == 0) {
        m_timerId = startTimer(m_workerIntervalMs);
    }
}

void CPlayback::stopWorker() {
    if (m_timerId != 0) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

P_Client_PlaybackTimeParam CPlayback::playbackRequest(HWND window, const char* channelId,
                                                      int source, int recordType,
                                                      P_Client_TIME begin,
                                                      P_Client_TIME end) const {
    P_Client_PlaybackTimeParam request{};
    if (channelId) {
        std::strncpy(request.channelId, channelId, sizeof request.channelId - 1);
    }
    request.window = window;
    request.source = source;
    request.direct = m_context.settings->visitor ? 1 : 0;
    request.start = begin;
    request.end = end;
    request.recordType = recordType;
    request.user = m_context.progressUser();
    request.flag = 1;
    return request;
}

int CPlayback::startPlaybackByTime(HWND window, const char* channelId, int source, int recordType,
                                   P_Client_TIME begin, P_Client_TIME end) {
    P_Client_PlaybackTimeParam request =
        playbackRequest(window, channelId, source, recordType, begin, end);
    return P_Client_PlaybackByTime(&request, m_context.progress, request.user);
}

int CPlayback::startDownloadByTime(const char* channelId, const char* file, int source,
                                   int recordType, P_Client_TIME begin, P_Client_TIME end,
                                   const char* text) {
    P_Client_DownloadTimeParam request = downloadRequest(channelId, source, recordType, begin, end);
    return P_Client_DownLoadByTime(&request, file, text);
}

P_Client_DownloadTimeParam CPlayback::downloadRequest(const char* channelId, int source,
                                                      int recordType, P_Client_TIME begin,
                                                      P_Client_TIME end) const {
    P_Client_DownloadTimeParam request{};
    if (channelId) {
        std::strncpy(request.channelId, channelId, sizeof request.channelId - 1);
    }
    request.source = source;
    request.direct = m_context.settings->visitor ? 1 : 0;
    request.start = begin;
    request.end = end;
    request.recordType = recordType;
    request.callback = m_context.progress;
    request.processorWord = 0;
    request.user = m_context.progressUser();
    return request;
}

void CPlayback::emitClearTimes(int windowIndex) {
    emit clearTimes(windowIndex);
}

// Stops what runs on the channel before something new starts there: false when it must stay
// (a download, or something unknown).
bool CPlayback::freeChannelForPlayback(const QString& channelId, bool refuseDownloadLoudly) {
    const int playId = channelPlayId(channelId);
    if (playId == 0 && !m_download->startsOn(channelId)) {
        return true;
    }
    // A download that starts holds the channel as one that runs.
    const int kind = playId == 0 ? codeOf(PlayKind::Download) : playKind(playId);
    if (kind == codeOf(PlayKind::ByFile) || kind == codeOf(PlayKind::ByTime)) {
        qCDebug(lcClient) << "playback ing!";
        stopPlayback(channelId, false, 1);
        return true;
    }
    if (kind == codeOf(PlayKind::Download)) {
        qCDebug(lcClient) << "download ing!";
        if (refuseDownloadLoudly) {
            CErrorMessager::instance()->showMessageBox(
                uiText("System.Prompt"), uiText("Tip.Camera playback or download is under process"),
                0);
        }
    }
    return false;
}

void CPlayback::attachPlayback(CPlayWndInfo* info, const QString& channelId, int playId, int source,
                               int recordType) {
    info->playing = 2;
    info->playHandle = playId;
    info->state = kPlaying;
    info->pbs.kind = codeOf(PlayKind::ByTime);
    info->pbs.state = kPlaying;
    info->pbs.handle = playId;
    info->pbs.source = source;
    info->pbs.recordType = recordType;
    info->channelId = channelId;
    CPlayWndManager::instance()->addPlaybackHandle(playId, channelId, info);
}

void CPlayback::playbackByFile(HWND window, QString channelId, QList<TimeRange> ranges, int,
                               int source, int recordType) {
    if (ranges.isEmpty()) {
        return;
    }
    // The play starts at the earliest range and goes on in time order, whatever order the
    // caller gave the ranges in.
    PlaybackFileList inOrder;
    for (const TimeRange& range : ranges) {
        inOrder.addRange(range);
    }
    ranges = inOrder.ranges;
    QMutexLocker lock(&m_stateLock);
    CPlayWndInfo* info = CPlayWndManager::instance()->getPlaybackWndInfo(window);
    if (!info || !info->window || channelId.isEmpty()) {
        return;
    }
    emit clearPlayTimes(info->index);
    if (!freeChannelForPlayback(channelId, true)) {
        return;
    }
    if (isPictureType(recordType)) {
        TimeRange first = pictureRange(ranges.first());
        m_download->downloadRecord(channelId, &first, source, recordType, window, QString());
        // The window shows these ranges' pictures from the first: an earlier list goes.
        info->pbs.ranges.clear();
        info->pbs.pictureIndex = 0;
        for (const TimeRange& range : ranges) {
            info->pbs.addRange(range);
            emit playTimes(range.first, range.second, info->index);
        }
        info->pbs.source = source;
        info->pbs.recordType = recordType;
        info->channelId = channelId;
        return;
    }
    const TimeRange first = ranges.first();
    startInBackground(
        window, channelId, source, 0, first,
        [this, channelId, ranges, first, source, recordType](CPlayWndInfo* started, int playId) {
            started->pbs.ranges.clear();
            for (const TimeRange& range : ranges) {
                started->pbs.addRange(range);
                emit playTimes(range.first, range.second, started->index);
            }
            started->pbs.setCurrent(first);
            attachPlayback(started, channelId, playId, source, recordType);
        });
}

void CPlayback::playbackByTime(HWND window, QString channelId, int mode, int source, int recordType,
                               QDateTime begin, QDateTime end) {
    QMutexLocker lock(&m_stateLock);
    // The page marks the window's row with the queried ranges (emitPlayTimes) after this call:
    // they are there only for a playback that started, never a previous search's.
    m_search->clearQueriedRanges();
    CPlayWndInfo* info = CPlayWndManager::instance()->getPlaybackWndInfo(window);
    if (!info || !info->window || channelId.isEmpty()) {
        return;
    }
    if (const int playId = channelPlayId(channelId)) {
        if (playKind(playId) != codeOf(PlayKind::ByTime)) {
            return;
        }
        stopPlayback(channelId, false, 1);
    }
    if (mode != 2) {
        return;
    }
    loadRangesInBackground(window, channelId, source, recordType, {begin, end});
}

bool CPlayback::recordingGoesOn(CPlayWndInfo* info) {
    if (info->recording == 0 && !m_context.files->recordingStarts(info)) {
        return false;
    }
    // Only a file that could not be written ends the recording, told once its stop answers (it
    // ends the recording gone on by then). The SDK closes the ended play as its end goes out to
    // us, and that close ends the file as a stop does, so the stop here may find the play gone
    // or no longer recording: nothing was left to save. A stop that finds no whole picture is
    // one of a recording started after the range's last key picture had gone to the player,
    // which keeps no such file: nothing of the recording is lost either. Both go on in the next
    // range's file, as does a recording whose file was still opening.
    m_context.files->endWindowRecording(info, CWindowFiles::EndTold::NotWritten);
    return true;
}

void CPlayback::onPlayBackFiled(int handle, int code) {
    QMutexLocker lock(&m_stateLock);
    CPlayWndManager* registry = CPlayWndManager::instance();
    CPlayWndInfo* info = registry->playbackHandleInfo(handle);
    if (!info) {
        m_download->endDownload(handle, code);
        return;
    }
    if (info->restartPending) {
        // A moved playback: its closing notice starts it again at the new time.
        return;
    }
    const HWND window = info->window;
    const QString channelId = info->channelId;
    emit playBackFiled(window, code);
    if (code < 0) {
        return;
    }
    // The play leaves the registry now; the SDK's close of it follows (restartClosedPlayback).
    m_endedPlays.insert(handle, window);
    if (info->pbs.isLast()) {
        emit clearTimes(info->index);
        emit playBackClosed(channelId, window);
        registry->removePlaybackMap(handle);
        return;
    }
    const TimeRange range = info->pbs.next();
    // What the next play gets back of this one: the ranges, and a recording of the window,
    // which goes on across the next range as across a seek: the ended play's file is closed
    // now, and the next one opens once the new stream shows (pollPlayTime, which reports a file
    // that cannot be opened).
    auto carried = std::make_shared<CPlayWndInfo>(info->index);
    carried->copyFrom(*info);
    carried->recording = recordingGoesOn(info) ? 1 : 0;
    emit playBackClosed(channelId, window);
    // The old id goes; the window's record waits idle for the next play's answer.
    registry->removePlaybackMap(handle);
    restartInBackground(carried, range, Restart::NextRange);
}

void CPlayback::stopPlayback(QString channelId, bool keepTimes, int downloadFlag) {
    CPlayWndManager* registry = CPlayWndManager::instance();
    const int playId = channelPlayId(channelId);
    if (playId == 0) {
        return;
    }
    if (CPlayWndInfo* info = registry->playbackHandleInfo(playId)) {
        const int kind = info->pbs.kind;
        int result = -1;
        if (kind == codeOf(PlayKind::ByFile)) {
            result = P_Client_StopPlaybackByFileByID(playId);
        } else if (kind == codeOf(PlayKind::ByTime)) {
            result = P_Client_StopPlaybackByTimeByID(playId);
        } else {
            return;
        }
        if (result >= 0) {
            const HWND window = info->window;
            const int index = info->index;
            emit playBackClosed(channelId, window);
            if (!keepTimes) {
                emit clearTimes(index);
            }
        }
        return;
    }
    if (P_Client_StopDownloadByTime(playId, downloadFlag) >= 0) {
        m_download->downloadStopped();
        registry->removePlaybackMap(playId);
    }
}

void CPlayback::closePlayback(HWND window, bool keepTimes) {
    // A start still waiting for its answer closes its play when the answer comes.
    forgetStart(window);
    CPlayWndInfo* info = CPlayWndManager::instance()->getPlaybackWndInfo(window);
    if (!info) {
        return;
    }
    // A seek whose old play still closes restarts nothing in a closed window.
    info->restartPending = 0;
    if (info->playHandle != 0) {
        stopPlayback(info->channelId, keepTimes, 1);
    } else if (info->pbs.kind == codeOf(PlayKind::Picture)) {
        emit stopPicture(window);
    }
}

void CPlayback::closeAllPlayback() {
    m_startingIn.clear();
    m_restarts.clear();
    const QList<CPlayWndInfo*> records = CPlayWndManager::instance()->playbackWindows().values();
    for (CPlayWndInfo* info : records) {
        if (info->playHandle != 0) {
            closePlayback(info->window, false);
        }
    }
}

void CPlayback::setPlaybackPos(HWND window, QDateTime time) {
    CPlayWndInfo* info = CPlayWndManager::instance()->getPlaybackWndInfo(window);
    if (info && info->playHandle != 0) {
        movePlaybackPos(info->channelId, time);
    } else if (const std::shared_ptr<CPlayWndInfo> carried = m_restarts.value(window)) {
        // The restart waiting in the window is replaced by one at the new time (its play is
        // stopped when it comes).
        seekCarried(carried, time);
    }
}

void CPlayback::movePlaybackPos(QString channelId, QDateTime time) {
    CPlayWndInfo* info = CPlayWndManager::instance()->playbackHandleInfo(channelPlayId(channelId));
    if (!info || info->playHandle == 0 || !checkTimeInset(time, info->pbs.ranges, nullptr)) {
        return;
    }
    info->restartPending = 1;
    info->pbs.restartTime = time;
    stopPlayback(channelId, true, 1);
}

void CPlayback::restartClosedPlayback(int handle) {
    CPlayWndManager* registry = CPlayWndManager::instance();
    CPlayWndInfo* info = registry->playbackHandleInfo(handle);
    if (!info) {
        writeClientLog(QStringLiteral("---------------->onPlayBackClosed(), NULL == pWndInfo, "
                                      "nHandle = %1<----------------------------------------")
                           .arg(handle));
        registry->removePlaybackMap(handle);
        if (const HWND window = m_endedPlays.take(handle)) {
            emit playReleased(window);
        }
        return;
    }
    writeClientLog(QStringLiteral("onPlaybackClosed(), pWndInfo->m_bReconnect =  %1")
                       .arg(info->restartPending ? 1 : 0));
    writeClientLog(QStringLiteral("onPlayBackClosed(), pWndInfo->pbs->timePos = %1, handle = %2")
                       .arg(stamp(info->pbs.timePos))
                       .arg(handle));
    if (info->restartPending) {
        auto carried = std::make_shared<CPlayWndInfo>(info->index);
        carried->copyFrom(*info);
        registry->removePlaybackMap(handle);
        if (!seekCarried(carried, carried->pbs.restartTime)) {
            writeClientLog(QStringLiteral("onPlaybackClosed(), checkTimeInset() = false"));
            writeClientLog(QStringLiteral("pbs->_timePos = %1").arg(stamp(carried->pbs.timePos)));
        }
        return;
    }
    const HWND window = info->window;
    registry->removePlaybackMap(handle);
    emit playReleased(window);
}

void CPlayback::playbackControl(HWND window, unsigned command) {
    CPlayWndInfo* info = CPlayWndManager::instance()->getPlaybackWndInfo(window);
    if (!info || info->state == 0) {
        return;
    }
    if (info->pbs.kind == codeOf(PlayKind::Picture)) {
        if (command != 1 && command != 6) {
            return;
        }
        closePlayback(window, false);
        ++info->pbs.pictureIndex;
        if (info->pbs.pictureIndex < info->pbs.ranges.size()) {
            TimeRange range = pictureRange(info->pbs.ranges.at(info->pbs.pictureIndex));
            m_download->downloadRecord(info->channelId, &range, info->pbs.source,
                                       info->pbs.recordType, window, QString());
        }
        return;
    }
    P_Client_PlaybackControl(window, static_cast<int>(command));
    playbacklogic::PlayState words{info->state, info->pbs.state, info->pbs.speedLevel};
    words = playbacklogic::applyCommand(words, command);
    info->state = words.state;
    info->pbs.state = words.listState;
    info->pbs.speedLevel = words.speedLevel;
}

void CPlayback::pollPlayTime() {
    const QList<CPlayWndInfo*> records = CPlayWndManager::instance()->playbackWindows().values();
    for (CPlayWndInfo* info : records) {
        if (info->playHandle == 0) {
            continue;
        }
        P_Client_TIME time{};
        if (P_Client_GetPlayCurTime(info->window, &time) < 0) {
            continue;
        }
        info->pbs.timePos = fromSdkTime(time);
        if (info->recording && info->recordStart.isNull()) {
            // A play restarted at a new position: its stream plays now, the next file opens.
            info->setRecording(false);
            m_context.files->startWindowRecording(info, QStringLiteral("B"), m_recordCheck);
        }
        emit playProcess(info->index, info->pbs.timePos);
    }
}

void CPlayback::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_timerId || !m_context.running()) {
        return;
    }
    QMutexLocker lock(&m_stateLock);
    m_download->runDownloadQueue();
    pollPlayTime();
}

// A state record that a playback window holds is a playback's; one without a window is a
// download's, and the queue's current item tells which download it is.
PlaybackProgressSubject CPlayback::progressSubject(int handle) const {
    using Record = PlaybackProgressSubject::Record;
    PlaybackProgressSubject subject;
    CPlayWndManager* registry = CPlayWndManager::instance();
    if (registry->playbackState(handle)) {
        subject.record = registry->playbackWindow(handle) ? Record::Playback : Record::Download;
    }
    if (const DownloadItem* item = m_download ? m_download->currentItem() : nullptr) {
        subject.hasCurrentItem = true;
        subject.windowItem = item->forWindow;
        subject.row = item->rowIndex.isValid() ? item->rowIndex.row() : -1;
    }
    return subject;
}
