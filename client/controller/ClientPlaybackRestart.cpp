// The SDK's starts of a by-time playback and of a download, and the playback's restart at a new
// position once the SDK has closed the old one. GUI thread.
#include <cstring>

#include "client/controller/Client.h"
#include "client/controller/ClientLog.h"
#include "client/controller/ClientPrivate.h"
#include "client/controller/SdkTime.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/Notice.h"
#include "client/foundation/WireText.h"

namespace {

// Log form of a time, 24-hour and without separators: 5 March 2024, 14:07:09 becomes
// 20240305140709. An invalid time gives an empty string.
QString stamp(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyyMMddhhmmss"));
}

}  // namespace

// Returns the SDK's result unchanged: callers keep a value of 1 or more as the play id and treat
// anything lower as a failed start.
int CClient::startPlaybackByTime(HWND window, const char* channelId, int source, int recordType,
                                 P_Client_TIME begin, P_Client_TIME end) {
    P_Client_PlaybackTimeParam request{};
    if (channelId) {
        // Copies at most size - 1 bytes into the zeroed request, so the id stays terminated; a
        // longer one is cut.
        std::strncpy(request.channelId, channelId, sizeof request.channelId - 1);
    }
    request.window = window;
    request.source = source;
    request.direct = m_settings.visitor ? 1 : 0;
    request.start = begin;
    request.end = end;
    request.recordType = recordType;
    request.user = m_private;
    request.flag = 1;
    return P_Client_PlaybackByTime(&request, &CClientPrivate::playbackCallBack, m_private);
}

// Fills its request like startPlaybackByTime, but has no window and carries the callback inside
// the request; both kinds of play report to the same playbackCallBack.
int CClient::startDownloadByTime(const char* channelId, const char* file, int source,
                                 int recordType, P_Client_TIME begin, P_Client_TIME end,
                                 const char* text) {
    P_Client_DownloadTimeParam request{};
    if (channelId) {
        std::strncpy(request.channelId, channelId, sizeof request.channelId - 1);
    }
    request.source = source;
    request.direct = m_settings.visitor ? 1 : 0;
    request.start = begin;
    request.end = end;
    request.recordType = recordType;
    request.callback = &CClientPrivate::playbackCallBack;
    request.processorWord = 0;
    request.user = m_private;
    return P_Client_DownLoadByTime(&request, file, text);
}

// Second half of a seek: movePlaybackPos sets restartPending and restartTime, then stops the old
// play; the new one starts here under a new id.
void CClient::restartClosedPlayback(int handle) {
    CPlayWndManager* registry = CPlayWndManager::instance();
    CPlayWndInfo* info = registry->playbackHandleInfo(handle);
    if (!info) {
        writeClientLog(QStringLiteral("---------------->onPlayBackClosed(), NULL == pWndInfo, "
                                      "nHandle = %1<----------------------------------------")
                           .arg(handle));
        registry->removePlaybackMap(handle);
        return;
    }
    writeClientLog(QStringLiteral("onPlaybackClosed(), pWndInfo->m_bReconnect =  %1")
                       .arg(info->restartPending ? 1 : 0));
    writeClientLog(QStringLiteral("onPlayBackClosed(), pWndInfo->pbs->timePos = %1, handle = %2")
                       .arg(stamp(info->pbs.timePos))
                       .arg(handle));
    if (info->restartPending) {
        // From here the old state is read from this copy, taken before the handle's removal; info
        // is written again only once the new play has started.
        CPlayWndInfo copy(info->index);
        copy.copyFrom(*info);
        registry->removePlaybackMap(handle);
        TimeRange found;
        if (!checkTimeInset(copy.pbs.restartTime, copy.pbs.ranges, &found)) {
            writeClientLog(QStringLiteral("onPlaybackClosed(), checkTimeInset() = false"));
            writeClientLog(QStringLiteral("pbs->_timePos = %1").arg(stamp(copy.pbs.timePos)));
        } else {
            // Makes the range holding the new position current, so that onPlayBackFiled later goes
            // on with the one after it. With ranges 10:00-11:00 and 12:00-13:00, a seek to 12:20
            // plays 12:20-13:00.
            copy.pbs.setCurrent(found);
            const int result = startPlaybackByTime(
                copy.window, toGb18030(copy.channelId).constData(), copy.pbs.source,
                copy.pbs.recordType, sdkTime(copy.pbs.restartTime), sdkTime(found.second));
            writeClientLog(
                QStringLiteral("onPlayBackClosed(), PlaybackByTime result = %1").arg(result));
            if (result > 0) {
                // A recording of the window goes on in a next file: the old play's ended with
                // it, and the new play's opens once its stream shows (CClient::pollPlayTime).
                info->copyFrom(copy);
                info->recordStart = QDateTime();
                // The copy brought the flag back set; left so, onPlayBackFiled would ignore the
                // end of the new play.
                info->restartPending = 0;
                info->playHandle = result;
                info->pbs.handle = result;
                // The new playback starts at normal speed.
                info->pbs.speedLevel = 0;
                registry->addPlaybackHandle(result, copy.channelId, info);
                return;
            }
            showNotice(CInitLanguage::instance()->getString(QStringLiteral("playback time out")));
        }
    }
    // Reached by a plain close and by a failed restart; the latter has already removed the handle
    // above, so removing it twice must stay harmless.
    registry->removePlaybackMap(handle);
}
