// The playback part's starts off the GUI thread: the SDK waits for the media server's answer (and
// a play by time first for its record ranges) on a worker, and the answer goes to the window
// that still wants it, or its play is stopped.

#include <QMutexLocker>

#include <optional>
#include <string>

#include "client/controller/Client.h"
#include "client/controller/ClientPrivate.h"
#include "client/controller/calls/ServerCalls.h"
#include "client/controller/playback/Playback.h"
#include "client/controller/playback/RecordSearch.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/Trace.h"
#include "client/foundation/WireText.h"

namespace {

// Kinds of server calls: each start and each stop is one of its own.
std::string callKind(const char* what, quint64 number) {
    return std::string(what) + std::to_string(number);
}

}  // namespace

void CPlayback::startInBackground(HWND window, const QString& channelId, int source, int recordType,
                                  const TimeRange& span, StartedPlay started) {
    // The request is filled here: the worker reads no settings of the GUI thread.
    P_Client_PlaybackTimeParam request =
        playbackRequest(window, toGb18030(channelId).constData(), source, recordType,
                        toSdkTime(span.first), toSdkTime(span.second));
    const quint64 start = m_nextStart++;
    // A later start in the window replaces this one: this one's play is stopped when it comes.
    m_startingIn.insert(window, start);
    CServerCalls::run(
        this, callKind("playback start ", start).c_str(),
        [request]() mutable {
            return P_Client_PlaybackByTime(&request, &CClientPrivate::playbackCallBack,
                                           request.user);
        },
        [this, window, start, channelId, started](int result) {
            startAnswer(window, start, channelId, result, started);
        });
}

void CPlayback::startAnswer(HWND window, quint64 start, const QString& channelId, int result,
                            const StartedPlay& started) {
    const bool wanted = m_startingIn.value(window) == start;
    if (wanted) {
        m_startingIn.remove(window);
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
        emit m_client.playBackClosed(channelId, window);
        emit m_client.playBackFiled(window, result);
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
        emit m_client.playBackFiled(window, -1);
        return;
    }
    const quint64 load = m_nextStart++;
    m_startingIn.insert(window, load);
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
            const int loaded = m_search->showRanges(read, info->index);
            emit rangesLoaded(window, info->index);
            if (loaded < 0) {
                emit m_client.playBackFiled(window, loaded);
                return;
            }
            startInBackground(
                window, channelId, source, recordType, span,
                [this, channelId, span, source, recordType](CPlayWndInfo* started, int playId) {
                    emit m_client.playTimes(span.first, span.second, started->index);
                    started->pbs.ranges.clear();
                    started->pbs.addRange(span);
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
