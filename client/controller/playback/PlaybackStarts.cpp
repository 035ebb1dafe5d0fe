// The playback part's starts off the GUI thread: the SDK waits for the media server's answer (and
// a play by time first for its record ranges) on a worker, and the answer goes to the window
// that still wants it, or its play is stopped. The move to the next range and a seek start the
// window's play again the same way.

#include <QMutexLocker>

#include <optional>
#include <string>

#include "client/controller/ClientCodes.h"
#include "client/controller/calls/ServerCalls.h"
#include "client/controller/playback/Playback.h"
#include "client/controller/playback/PlaybackLogic.h"
#include "client/controller/playback/RecordSearch.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/Notice.h"
#include "client/foundation/Trace.h"
#include "client/foundation/WireText.h"

namespace {

// Kinds of server calls: each start and each stop is one of its own.
std::string callKind(const char* what, quint64 number) {
    return std::string(what) + std::to_string(number);
}

}  // namespace

void CPlayback::startInBackground(HWND window, const QString& channelId, int source, int recordType,
                                  const TimeRange& span, StartedPlay started, FailedPlay failed) {
    // The request is filled here: the worker reads no settings of the GUI thread.
    P_Client_PlaybackTimeParam request =
        playbackRequest(window, toGb18030(channelId).constData(), source, recordType,
                        toSdkTime(span.first), toSdkTime(span.second));
    const quint64 start = m_nextStart++;
    // A later start in the window replaces this one: this one's play is stopped when it comes.
    m_startingIn.insert(window, start);
    m_restarts.remove(window);
    CServerCalls::run(
        this, callKind("playback start ", start).c_str(),
        [request, progress = m_context.progress]() mutable {
            return P_Client_PlaybackByTime(&request, progress, request.user);
        },
        [this, window, start, channelId, started, failed](int result) {
            startAnswer(window, start, channelId, result, started, failed);
        });
    emit startRequested(window);
}

void CPlayback::forgetStart(HWND window) {
    m_startingIn.remove(window);
    m_restarts.remove(window);
}

void CPlayback::startAnswer(HWND window, quint64 start, const QString& channelId, int result,
                            const StartedPlay& started, const FailedPlay& failed) {
    const bool wanted = m_startingIn.value(window) == start;
    if (wanted) {
        forgetStart(window);
    }
    // The play's end may have come before this answer: it is told once the play is attached.
    const bool endedEarly = result >= 1 && m_earlyEnds.contains(result);
    const int earlyEnd = m_earlyEnds.take(result);
    if (m_startingIn.isEmpty()) {
        m_earlyEnds.clear();
    }
    CPlayWndInfo* info =
        wanted ? CPlayWndManager::instance()->playbackWindows().value(window) : nullptr;
    if (!info) {
        // The window was closed (or given another start) meanwhile: what opened for it closes.
        if (result >= 1) {
            const int stopped = P_Client_StopPlaybackByTimeByID(result);
            if (stopped < 0) {
                qCWarning(lcClient) << "the playback" << result << "of a closed window"
                                    << "could not be stopped:" << stopped;
            }
        }
        return;
    }
    QMutexLocker lock(&m_stateLock);
    if (result < 1) {
        emit playBackClosed(channelId, window);
        emit playBackFiled(window, result);
        if (failed) {
            failed(info);
        }
    } else {
        started(info, result);
    }
    emit startAnswered(window);
    if (result >= 1 && endedEarly) {
        onPlayBackFiled(result, earlyEnd < 0 ? earlyEnd : 0);
    }
}

void CPlayback::loadRangesInBackground(HWND window, const QString& channelId, int source,
                                       int recordType, const TimeRange& span) {
    const std::optional<recordqueries::Span> asked =
        m_search->rangesSpan(channelId, span.first, span.second, source, recordType);
    if (!asked) {
        emit playBackFiled(window, -1);
        return;
    }
    const quint64 load = m_nextStart++;
    m_startingIn.insert(window, load);
    m_restarts.remove(window);
    CServerCalls::run(
        this, callKind("record ranges ", load).c_str(),
        [asked = *asked] { return recordqueries::queryRanges(asked); },
        [this, window, load, channelId, span, source,
         recordType](const recordqueries::RangesRead& read) {
            CPlayWndInfo* info = CPlayWndManager::instance()->playbackWindows().value(window);
            if (m_startingIn.value(window) != load || !info) {
                return;  // closed, or given another start
            }
            m_startingIn.remove(window);
            QMutexLocker lock(&m_stateLock);
            const int loaded = m_search->showRanges(read, span.first, span.second, info->index);
            emit rangesLoaded(window, info->index);
            if (loaded < 0) {
                emit playBackFiled(window, loaded);
                return;
            }
            // The window's bar shows the recorded parts of the span (emitPlayTimes), never the
            // span itself. The recorder plays the whole span in one play; the platform's
            // storage plays the file that holds the span's start to that file's end, so the
            // play goes on file by file through the recorded parts, as ranges played by file.
            QList<TimeRange> ranges{span};
            if (source == codeOf(RecordSource::Platform) && !m_search->queriedRanges().isEmpty()) {
                ranges = m_search->queriedRanges().toList();
            }
            startInBackground(
                window, channelId, source, recordType, span,
                [this, channelId, ranges, source, recordType](CPlayWndInfo* started, int playId) {
                    started->pbs.ranges.clear();
                    for (const TimeRange& range : ranges) {
                        started->pbs.addRange(range);
                    }
                    started->pbs.current = 0;
                    attachPlayback(started, channelId, playId, source, recordType);
                });
        });
}

bool CPlayback::keepEarlyEnd(int handle, int percent) {
    if (m_startingIn.isEmpty()) {
        return false;
    }
    if (!m_earlyEnds.contains(handle)) {
        m_earlyEnds.insert(handle, percent);
    }
    return true;
}

void CPlayback::restartInBackground(const std::shared_ptr<CPlayWndInfo>& carried,
                                    const TimeRange& span, Restart kind) {
    const HWND window = carried->window;
    startInBackground(
        window, carried->channelId, carried->pbs.source, carried->pbs.recordType, span,
        [this, carried, kind](CPlayWndInfo* info, int playId) {
            resumePlay(info, *carried, playId, kind);
        },
        [this, kind](CPlayWndInfo* info) {
            if (kind == Restart::NextRange) {
                emit clearTimes(info->index);
            } else {
                showNotice(
                    CInitLanguage::instance()->getString(QStringLiteral("playback time out")));
            }
        });
    // A seek while this start waits restarts the carried play from its own time.
    m_restarts.insert(window, carried);
}

void CPlayback::resumePlay(CPlayWndInfo* info, const CPlayWndInfo& carried, int playId,
                           Restart kind) {
    // The new play runs at normal speed and plays, whatever speed or pause the old one had:
    // the window's record says so, and the page shows it once the answer is told.
    if (kind == Restart::NextRange) {
        info->pbs = carried.pbs;
        info->pbs.speedLevel = 0;
        attachPlayback(info, carried.channelId, playId, carried.pbs.source, carried.pbs.recordType);
        if (carried.recording) {
            // The next file opens once the new stream shows (pollPlayTime).
            info->setRecording(true);
            info->recordStart = QDateTime();
        }
        return;
    }
    // A recording of the window goes on in a next file: the old play's ended with it, and the
    // new play's opens once its stream shows (pollPlayTime).
    info->copyFrom(carried);
    info->recordStart = QDateTime();
    info->restartPending = 0;
    info->state = playbacklogic::kPlaying;
    info->pbs.state = playbacklogic::kPlaying;
    info->pbs.speedLevel = 0;
    CPlayWndManager::instance()->addPlaybackHandle(playId, carried.channelId, info);
}

bool CPlayback::seekCarried(const std::shared_ptr<CPlayWndInfo>& carried, const QDateTime& time) {
    TimeRange found;
    if (!checkTimeInset(time, carried->pbs.ranges, &found)) {
        return false;
    }
    // Each restart carries a copy of its own: one replaced keeps what it was given.
    auto next = std::make_shared<CPlayWndInfo>(carried->index);
    next->copyFrom(*carried);
    next->pbs.restartTime = time;
    next->pbs.setCurrent(found);
    restartInBackground(next, {time, found.second}, Restart::Seek);
    return true;
}
