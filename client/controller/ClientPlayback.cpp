// Playback in the playback page's windows through the controller: ranges by file or a span by
// time, the move to the next range, stop, seek, the playback commands, the position poll,
// sound, snapshot, local recording with its split, and the digital zoom. GUI thread.
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QTimerEvent>

#include "client/controller/Client.h"
#include "client/controller/ClientCodes.h"
#include "client/controller/ClientPrivate.h"
#include "client/controller/devices/DeviceManager.h"
#include "client/controller/devices/DeviceNodes.h"
#include "client/controller/playback/DownloadQueue.h"
#include "client/controller/playback/PlaybackLogic.h"
#include "client/controller/playback/RecordSearch.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/controller/windows/WindowFiles.h"
#include "client/foundation/ErrorMessager.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/Notice.h"
#include "client/foundation/Trace.h"
#include "client/foundation/WireText.h"

namespace {

constexpr int kNotPlaying = 0;
constexpr int kPlaying = 1;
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

}  // namespace

void CClient::emitClearTimes(int windowIndex) {
    emit clearTimes(windowIndex);
}

// Stops what runs on the channel before something new starts there: false when it must stay
// (a download, or something unknown).
bool CClient::freeChannelForPlayback(const QString& channelId, bool refuseDownloadLoudly) {
    const int playId = channelPlayId(channelId);
    if (playId == 0) {
        return true;
    }
    const int kind = playKind(playId);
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

void CClient::attachPlayback(CPlayWndInfo* info, const QString& channelId, int playId, int source,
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

void CClient::playbackByFile(HWND window, QString channelId, QList<TimeRange> ranges, int,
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
        downloadRecord(channelId, &first, source, recordType, window, QString());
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
    const int result = startPlaybackByTime(window, toGb18030(channelId).constData(), source, 0,
                                           toSdkTime(first.first), toSdkTime(first.second));
    if (result < 1) {
        emit playBackClosed(channelId, window);
        emit playBackFiled(window, result);
        return;
    }
    info->pbs.ranges.clear();
    for (const TimeRange& range : ranges) {
        info->pbs.addRange(range);
        emit playTimes(range.first, range.second, info->index);
    }
    info->pbs.setCurrent(first);
    attachPlayback(info, channelId, result, source, recordType);
}

void CClient::playbackByTime(HWND window, QString channelId, int mode, int source, int recordType,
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
    const int loaded = loadRecordTimes(channelId, begin, end, source, recordType, info->index);
    if (loaded < 0) {
        emit playBackFiled(window, loaded);
        return;
    }
    const int result = startPlaybackByTime(window, toGb18030(channelId).constData(), source,
                                           recordType, toSdkTime(begin), toSdkTime(end));
    if (result < 1) {
        m_search->clearQueriedRanges();
        emit playBackClosed(channelId, window);
        emit playBackFiled(window, result);
        return;
    }
    emit playTimes(begin, end, info->index);
    info->pbs.ranges.clear();
    info->pbs.addRange({begin, end});
    info->pbs.current = 0;
    attachPlayback(info, channelId, result, source, recordType);
}

void CClient::onPlayBackFiled(int handle, int code) {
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
    if (info->pbs.isLast()) {
        emit clearTimes(info->index);
        emit playBackClosed(channelId, window);
        registry->removePlaybackMap(handle);
        return;
    }
    const TimeRange range = info->pbs.next();
    // A recording of the window goes on across the next range, as across a seek: the ended
    // play's file is closed now, and the next one opens once the new stream shows
    // (pollPlayTime, which reports a file that cannot be opened).
    const bool recording = info->recording != 0;
    if (recording && !info->recordStart.isNull()) {
        P_Client_StopLocalRecord(window);
    }
    emit playBackClosed(channelId, window);
    const int result =
        startPlaybackByTime(window, toGb18030(channelId).constData(), info->pbs.source,
                            info->pbs.recordType, toSdkTime(range.first), toSdkTime(range.second));
    if (result < 1) {
        emit clearTimes(info->index);
        emit playBackClosed(channelId, window);
        registry->removePlaybackMap(handle);
        return;
    }
    // The old id goes, the record stays with the window's ranges.
    const PlaybackFileList ranges = info->pbs;
    registry->removePlaybackMap(handle);
    info->pbs = ranges;
    attachPlayback(info, channelId, result, ranges.source, ranges.recordType);
    if (recording) {
        info->recording = 1;
        info->recordStart = QDateTime();
    }
}

void CClient::stopPlayback(QString channelId, bool keepTimes, int downloadFlag) {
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

void CClient::closePlayback(HWND window, bool keepTimes) {
    CPlayWndInfo* info = CPlayWndManager::instance()->getPlaybackWndInfo(window);
    if (!info) {
        return;
    }
    if (info->playHandle != 0) {
        stopPlayback(info->channelId, keepTimes, 1);
    } else if (info->pbs.kind == codeOf(PlayKind::Picture)) {
        emit stopPicture(window);
    }
}

void CClient::closeAllPlayback() {
    const QList<CPlayWndInfo*> records = CPlayWndManager::instance()->playbackWindows().values();
    for (CPlayWndInfo* info : records) {
        if (info->playHandle != 0) {
            closePlayback(info->window, false);
        }
    }
}

void CClient::setPlaybackPos(HWND window, QDateTime time) {
    CPlayWndInfo* info = CPlayWndManager::instance()->getPlaybackWndInfo(window);
    if (info && info->playHandle != 0) {
        movePlaybackPos(info->channelId, time);
    }
}

void CClient::movePlaybackPos(QString channelId, QDateTime time) {
    CPlayWndInfo* info = CPlayWndManager::instance()->playbackHandleInfo(channelPlayId(channelId));
    if (!info || info->playHandle == 0 || !checkTimeInset(time, info->pbs.ranges, nullptr)) {
        return;
    }
    info->restartPending = 1;
    info->pbs.restartTime = time;
    stopPlayback(channelId, true, 1);
}

void CClient::playbackControl(HWND window, unsigned command) {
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
            downloadRecord(info->channelId, &range, info->pbs.source, info->pbs.recordType, window,
                           QString());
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

void CClient::pollPlayTime() {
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
            info->recording = 0;
            m_files->startWindowRecording(info, QStringLiteral("B"), m_playbackRecordCheck);
        }
        emit playProcess(info->index, info->pbs.timePos);
    }
}

void CClient::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_timerId || !isRunning()) {
        return;
    }
    QMutexLocker lock(&m_stateLock);
    runDownloadQueue();
    pollPlayTime();
}

int CClient::openPlaybackSound(HWND window) {
    CPlayWndManager* registry = CPlayWndManager::instance();
    if (HWND live = registry->liveSoundWindow) {
        onCloseSound(live);
        if (CPlayWndInfo* liveInfo = registry->getWndInfo(live)) {
            liveInfo->sound = 0;
        }
    }
    if (!registry->talkDevice.isEmpty()) {
        onTalk(QString(registry->talkDevice));
    }
    CPlayWndInfo* info = registry->getPlaybackWndInfo(window);
    if (!info || info->state != kPlaying) {
        return -1;  // nothing plays there: no sound was opened
    }
    const int result = P_Client_OpenSound(window);
    if (result < 0) {
        return result;
    }
    info->sound = 1;
    registry->playbackSoundWindow = window;
    return 0;
}

int CClient::setPlaybackVolume(HWND window, int volume) {
    return P_Client_SetVolume(window, volume);
}

void CClient::capturePlayback(HWND window) {
    CPlayWndInfo* info = CPlayWndManager::instance()->getPlaybackWndInfo(window);
    // A paused or stepping playback shows its picture too: it is captured as a playing one.
    if (!info || info->state == kNotPlaying) {
        return;
    }
    m_files->captureWindow(info, QStringLiteral("B"));
}

void CClient::startPlaybackRecord(HWND window) {
    CPlayWndInfo* info = CPlayWndManager::instance()->getPlaybackWndInfo(window);
    if (info && info->state == kPlaying) {
        m_files->startWindowRecording(info, QStringLiteral("B"), m_playbackRecordCheck);
    }
}

void CClient::stopPlaybackRecord(HWND window) {
    m_files->stopWindowRecording(CPlayWndManager::instance()->getPlaybackWndInfo(window));
}

void CClient::onCheckPlaybackRecord() {
    for (CPlayWndInfo* info :
         m_files->recordingsDueForSplit(CPlayWndManager::instance()->playbackWindows())) {
        P_Client_StopLocalRecord(info->window);
        // The next file keeps the playback's names, also while paused or stepping; when it
        // cannot be opened the window is no longer recording (the failure was reported).
        if (!m_files->startWindowRecording(info, QStringLiteral("B"), m_playbackRecordCheck)) {
            info->recording = 0;
        }
    }
}

void CClient::selectedRangeVideo(HWND window, QPoint from, QPoint to, int width, int height) {
    CPlayWndInfo* info = CPlayWndManager::instance()->getWndInfo(window);
    if (!info || info->playing == 0) {
        return;
    }
    const QRect rect = playbacklogic::zoomRect(info->region, from, to, width, height);
    const int result = P_Client_SelectedRangeVideo(window, rect.left(), rect.top(), rect.right(),
                                                   rect.bottom(), width, height, info->regionSet);
    if (result >= 0) {
        info->region = rect;
    }
}

void CClient::onRecordModelChanged(QStandardItem*) {}
