// CLiveVideo's live sessions: opening and closing a channel in a window, the open limit while a
// main stream is shown, the texts of the SDK's results and stream failures, and the reconnect and
// offline wait of a device's windows. GUI thread.

#include "client/controller/live/LiveVideo.h"

#include <QPointer>

#include <cstring>
#include <iterator>
#include <utility>

#include "client/controller/ClientCodes.h"
#include "client/controller/ResultTexts.h"
#include "client/controller/devices/DeviceLookups.h"
#include "client/controller/live/LivePresets.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/controller/windows/WallAccess.h"
#include "client/controller/windows/WindowFiles.h"
#include "client/foundation/ErrorMessager.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemRoles.h"
#include "client/foundation/Notice.h"
#include "client/foundation/WireText.h"
#include "common/xml/CruiseConfig.h"

namespace {

// Sessions that may be open while any of them shows a main stream.
constexpr int kMaxChannelsWithMainStream = 32;

// True (after the notice) when no further channel may be opened.
bool channelLimitReached(const CPlayWndManager* registry) {
    if (!registry->hasMainStream() || registry->getOpenCount() < kMaxChannelsWithMainStream) {
        return false;
    }
    showNotice(uiText("It max can open 32 channels if some channel use main stream"));
    return true;
}

// Whether a live window tries again after the result of its open: after a refused or lost
// stream, an absent device and any failure without a text of its own.
bool reconnectsAfter(int code) {
    switch (code) {
        case P_CLIENT_ERR_LIVE_REFUSED:
        case P_CLIENT_ERR_MEDIA_SERVER_LOST:
        case P_CLIENT_ERR_DEVICE_OFFLINE:
        case P_CLIENT_ERR_DEVICE_LOGIN_FAILED:
            return true;
        default:
            return !resulttext::known(ResultTextUse::LiveOpen, code);
    }
}

// Whether the window's record shows a live stream that the SDK has opened and that has not
// failed since: opening its channel there again has nothing to do. A record that failed or
// still waits for its stream is opened again (closed, then opened).
bool showsOpenedStream(const CPlayWndInfo* info) {
    return info->state == CPlayWndInfo::Requested && info->liveOpened != 0 &&
           info->endReason.isEmpty();
}

// Whether the record holds a live session, or counts down to reopen one: a new open in its
// window closes it first.
bool holdsSession(const CPlayWndInfo* info) {
    return (info->playHandle != 0 && info->playing == 1) ||
           info->state == CPlayWndInfo::ReconnectCountdown;
}

// The stream-failure kind of a lost media server (status message 3): its windows reopen.
constexpr int kMediaServerLostKind = 0;

// Stream failures (status message 3) by kind.
// Texts of the stream exception kinds; kind 5 is the device gone offline under the stream.
constexpr const char* kStreamFailures[] = {
    "Tip.Mts disconnect.",         "Tip.Camera [%s]'s Monitor right was canceled",
    "Tip.Device was removed",      "Tip.Monitor closed by server",
    "Device visitor disconnected", "Tip.DeviceOffLine.",
};

}  // namespace

CLiveVideo::CLiveVideo(QObject* parent, LiveVideoContext context)
    : QObject(parent), m_context(std::move(context)), m_presets(new CLivePresets(this)) {
    m_liveRecordCheck.setInterval(CWindowFiles::kSplitCheckMs);
    connect(&m_liveRecordCheck, &QTimer::timeout, this, &CLiveVideo::onCheckRecode);
}

CLiveVideo::~CLiveVideo() = default;

void CLiveVideo::onOpenVideo(HWND window, QString id, int stream, int openType, QString reason) {
    if (id.isEmpty() || !window) {
        return;
    }
    CPlayWndManager* registry = CPlayWndManager::instance();
    if (channelLimitReached(registry)) {
        return;
    }
    if (CDevice* device = findDevice(id)) {
        if (!device->singleNode) {
            return;
        }
        CChannel* first = device->findChannel(0, nodetype::Channel);
        if (!first) {
            return;
        }
        id = first->id;
    }
    CChannel* channel = registry->getChannel(id);
    QPointer<CPlayWndInfo> info = openType == codeOf(LiveOpenKind::AlarmDialog)
                                      ? registry->getAlarmWndInfo(window)
                                      : registry->getWndInfo(window);
    if (!channel || !info) {
        return;
    }
    if (channel->state != 0) {
        const int playing = channel->videoParams().stream;
        if ((openType == codeOf(LiveOpenKind::LivePage) ||
             openType == codeOf(LiveOpenKind::TourRunner)) &&
            playing != 0 && playing != stream) {
            onCloseVideo(id);
        } else if (channel->playHandles().values().contains(window) && reason.isEmpty() &&
                   showsOpenedStream(info)) {
            return;
        }
    }
    if (info && holdsSession(info)) {
        // The window's text (a failure's reason) stays until the new open really starts.
        closeLiveRecord(info);
    }
    // A close may have ended the window (a receiver of videoClosed destroyed it).
    if (info) {
        connectLive(window, id, stream, openType, info, openType == codeOf(LiveOpenKind::LivePage));
    }
}

void CLiveVideo::onOpenVideo(HWND window, QString deviceId, uint number, int stream, int openType) {
    if (deviceId.isEmpty() || !window) {
        return;
    }
    CPlayWndManager* registry = CPlayWndManager::instance();
    if (channelLimitReached(registry)) {
        return;
    }
    QPointer<CPlayWndInfo> info = registry->getWndInfo(window);
    CDevice* device = findDevice(deviceId);
    if (!info || !device) {
        return;
    }
    const int channelNumber = device->singleNode ? 0 : static_cast<int>(number);
    CChannel* channel = device->findChannel(channelNumber, nodetype::Channel);
    if (!channel) {
        channel = device->findChannel(channelNumber, nodetype::ChannelType1);
    }
    if (!channel || channel->id.isEmpty()) {
        return;
    }
    const QString channelId = channel->id;
    if (holdsSession(info)) {
        closeLiveRecord(info);
        // The close may have ended the window, or a receiver may have rebuilt the model.
        channel = registry->getChannel(channelId);
        if (!info || !channel) {
            return;
        }
    }
    if (channel->state != 0) {
        const int playing = channel->videoParams().stream;
        if (openType == codeOf(LiveOpenKind::LivePage) && playing != 0 && playing != stream) {
            stream = playing;
        } else if (channel->playHandles().values().contains(window) && showsOpenedStream(info)) {
            return;
        }
    }
    connectLive(window, channelId, stream, openType, info, true);
}

void CLiveVideo::connectLive(HWND window, const QString& id, int stream, int openType,
                             CPlayWndInfo* info, bool reportFailure) {
    P_Client_RealPlayParam param{};
    const QByteArray channelBytes = toGb18030(id);
    std::strncpy(param.channelId, channelBytes.constData(), sizeof param.channelId - 1);
    param.streamType = stream;
    param.window = window;
    param.display = 1;
    const int handle = P_Client_ConnectRealPlay(&param);
    if (handle < 1) {
        if (reportFailure) {
            CErrorMessager::showError(handle);
        }
        return;
    }
    CPlayWndManager* registry = CPlayWndManager::instance();
    info->stream = stream;
    info->openType = openType;
    info->state = CPlayWndInfo::Requested;
    // An open really starts: the reason of the last one's end goes with it.
    info->liveOpened = 0;
    info->endReason.clear();
    registry->incOpenCount();
    if (stream == codeOf(LiveStream::Main)) {
        registry->addMainStreamHandle(handle);
    }
    // Sets the handle, channel, playing flag and the link to the channel's video parameters.
    registry->addPlayHandle(handle, id, info);
}

int CLiveVideo::releaseLiveHandle(CPlayWndInfo* info) {
    return releaseLiveHandle(info, info->playHandle);
}

int CLiveVideo::releaseLiveHandle(CPlayWndInfo* info, int handle) {
    CPlayWndManager* registry = CPlayWndManager::instance();
    if (handle != 0 && registry->liveHandleInfo(handle) == info) {
        // The counters follow the registered session, whichever way it ends.
        registry->decOpenCount();
        if (info->stream == codeOf(LiveStream::Main)) {
            registry->removeMainStreamHandle(handle);
        }
    }
    return registry->removePlayHandle(handle);
}

int CLiveVideo::onCloseVideo(HWND window) {
    CPlayWndInfo* info = CPlayWndManager::instance()->getWndInfo(window);
    if (!info) {
        return 0;
    }
    // Closed on purpose, the window keeps no failure's text.
    info->endReason.clear();
    return closeLiveRecord(info);
}

int CLiveVideo::closeLiveRecord(CPlayWndInfo* info) {
    // A recording of the window is stopped before its stream (on a worker: the stream's end
    // closes the file when it comes first), and a failed save is told.
    m_context.files->endWindowRecording(info);
    const HWND window = info->window;
    if (info->state == CPlayWndInfo::Requested) {
        const int result = P_Client_StopRealPlay(window, false);
        if (result < 0 && result != P_CLIENT_ERR_NOT_LIVE_WINDOW) {
            return result;
        }
        return releaseLiveHandle(info);
    }
    releaseLiveHandle(info);
    // A closed window neither counts down to a reopen nor waits for its device to come back.
    if (info->state == CPlayWndInfo::ReconnectCountdown ||
        info->state == CPlayWndInfo::OfflineWait) {
        info->reset();
    }
    emit videoClosed(QString(), window);
    return 0;
}

namespace {

// True while the channel (looked up again: a receiver of videoClosed may rebuild the model)
// still shows in the window.
bool channelShowsIn(const QString& channelId, HWND window) {
    const CChannel* channel = CPlayWndManager::instance()->getChannel(channelId);
    return channel && channel->playHandles().values().contains(window);
}

}  // namespace

void CLiveVideo::onCloseVideo(QString channelId) {
    CChannel* channel = CPlayWndManager::instance()->getChannel(channelId);
    if (!channel) {
        return;
    }
    const QList<HWND> windows = channel->playHandles().values();
    for (HWND window : windows) {
        // An earlier close may have ended this window (and its record) already.
        if (channelShowsIn(channelId, window)) {
            onCloseVideo(window);
        }
    }
}

void CLiveVideo::onCloseVideo(QModelIndex index) {
    const QString id = index.data(itemrole::NodeId).toString();
    const int type = index.data(itemrole::NodeType).toInt();
    if (type == nodetype::Channel) {
        onCloseVideo(id);
    } else if (type == nodetype::SingleNodeDevice) {
        CDevice* device = findDevice(id);
        CChannel* first = device ? device->findChannel(0, nodetype::Channel) : nullptr;
        if (first) {
            onCloseVideo(first->id);
        }
    }
}

void CLiveVideo::onCloseVideoAll() {
    CPlayWndManager* registry = CPlayWndManager::instance();
    // Closed on purpose, no window keeps a failure's text.
    for (const QMap<HWND, CPlayWndInfo*>* map :
         {&registry->liveWindows(), &registry->alarmWindows()}) {
        for (CPlayWndInfo* info : *map) {
            info->endReason.clear();
        }
    }
    const QList<int> handles = registry->liveHandles().keys();
    // The recordings are stopped before their streams, and a failed save is told.
    for (CPlayWndInfo* info : registry->liveHandles()) {
        m_context.files->endWindowRecording(info);
    }
    for (int handle : handles) {
        const int result = P_Client_StopRealPlayByID(handle, false);
        // A receiver of an earlier videoClosed may have destroyed this window and its record.
        CPlayWndInfo* info = registry->liveHandleInfo(handle);
        if (!info) {
            continue;
        }
        // A stream the SDK has already ended (a dropped link) has nothing left to stop: its
        // window is closed all the same, or it would keep a handle that plays nothing.
        if (result >= 0 || result == P_CLIENT_ERR_NOT_LIVE_WINDOW) {
            registry->removePlayHandle(handle);
        }
        if (info->state == CPlayWndInfo::ReconnectCountdown) {
            const HWND window = info->window;
            registry->removePlayHandle(handle);
            emit videoClosed(QString(), window);
        }
    }
    // Windows waiting for their device, or counting down to reopen a stream whose session has
    // gone, do not come back after all were closed.
    QList<QPointer<CPlayWndInfo>> countingDown;
    for (const QMap<HWND, CPlayWndInfo*>* map :
         {&registry->liveWindows(), &registry->alarmWindows()}) {
        for (CPlayWndInfo* info : *map) {
            if (info->state == CPlayWndInfo::OfflineWait) {
                info->reset();
            } else if (info->state == CPlayWndInfo::ReconnectCountdown) {
                info->reset();
                countingDown << info;
            }
        }
    }
    for (const QPointer<CPlayWndInfo>& info : countingDown) {
        // A receiver of an earlier notice may have destroyed this window and its record.
        if (info) {
            emit videoClosed(QString(), info->window);
        }
    }
    registry->resetOpenCount();
    registry->clearMainStreamHandles();
    emit videoClosed(QString(), nullptr);
}

void CLiveVideo::onRestartVideo(QString channelId) {
    CPlayWndManager* registry = CPlayWndManager::instance();
    CChannel* channel = registry->getChannel(channelId);
    if (!channel) {
        return;
    }
    QList<ReconnectItem> reopen;
    const QList<HWND> windows = channel->playHandles().values();
    for (HWND window : windows) {
        CPlayWndInfo* info = registry->findWndInfo(window);
        if (!info || !channelShowsIn(channelId, window)) {
            continue;
        }
        reopen.append(ReconnectItem{window, channelId, info->stream, info->openType});
        onCloseVideo(window);
    }
    for (const ReconnectItem& item : reopen) {
        // A window destroyed meanwhile has no record any more: nothing to reopen in.
        if (registry->findWndInfo(item.window)) {
            onOpenVideo(item.window, item.channelId, item.stream, item.openType,
                        QStringLiteral("ReConnect"));
        }
    }
}

void CLiveVideo::onVideoFailed(int) {
    emit videoClosed(QString(), nullptr);
}

void CLiveVideo::onVideoClosed(int handle) {
    if (CPlayWndInfo* info = CPlayWndManager::instance()->liveHandleInfo(handle)) {
        releaseLiveHandle(info, handle);
    }
}

void CLiveVideo::openVideoByIndex(int index, const QString& id, int stream, int openType) {
    const QString wall = QStringLiteral("MonitorWnd");
    HWND window = wallWindowHandle(wall, index);
    if (!window || id.isEmpty()) {
        return;
    }
    onOpenVideo(window, id, stream, openType, QString());
    showWallMessage(wall, window, QString());
}

void CLiveVideo::closeVideoByIndex(int index) {
    if (HWND window = wallWindowHandle(QStringLiteral("MonitorWnd"), index)) {
        onCloseVideo(window);
    }
}

void CLiveVideo::disconnectChannel(QString channelId) {
    CPlayWndManager* registry = CPlayWndManager::instance();
    CChannel* channel = registry->getChannel(channelId);
    if (!channel) {
        return;
    }
    const QList<HWND> windows = channel->playHandles().values();
    for (HWND window : windows) {
        QPointer<CPlayWndInfo> info = registry->findWndInfo(window);
        if (!info || !channelShowsIn(channelId, window)) {
            continue;
        }
        auto* item = new ReconnectItem{window, channelId, info->stream, info->openType};
        registry->addReconnectItem(item);
        onCloseVideo(window);
        // A receiver of videoClosed may have destroyed the window: its record and its queue
        // items (this one too) went with it.
        if (info) {
            info->disconnectWith(item);
        }
    }
}

void CLiveVideo::reconnectedChannel(QString channelId) {
    CPlayWndManager* registry = CPlayWndManager::instance();
    const QList<ReconnectItem*> queue = registry->getReconnectQueue();
    for (int i = queue.size() - 1; i >= 0; --i) {
        // An earlier reopen may have given an item back already.
        if (!registry->getReconnectQueue().contains(queue.at(i))) {
            continue;
        }
        const ReconnectItem item = *queue.at(i);
        if (item.channelId == channelId) {
            onOpenVideo(item.window, channelId, item.stream, item.openType, QString());
        }
    }
}

void CLiveVideo::reconnectedChannel(HWND window) {
    if (CPlayWndInfo* info = CPlayWndManager::instance()->findWndInfo(window)) {
        info->showWaitingData();
    }
}

void CLiveVideo::onOfflineReconnection(QString channelId) {
    if (CChannel* channel = findChannel(channelId)) {
        channel->setWaiting();
    }
}

void CLiveVideo::onWindowDestroyed(HWND window) {
    CPlayWndManager* registry = CPlayWndManager::instance();
    // Every live session shown in the window ends with it, whichever of its records (live,
    // alarm, playback) holds it: getWndInfo alone would give the playback or alarm record first.
    QList<QPointer<CPlayWndInfo>> records;
    const QMap<int, CPlayWndInfo*> sessions = registry->liveHandles();
    for (CPlayWndInfo* info : sessions) {
        if (info->window == window && !records.contains(info)) {
            records.append(info);
        }
    }
    for (const QPointer<CPlayWndInfo>& info : records) {
        if (info && info->playHandle != 0 && registry->liveHandleInfo(info->playHandle) == info) {
            closeLiveRecord(info);
        }
    }
    // So does a playback shown in it, or starting there: nothing would stop it once the record
    // is gone.
    m_context.forgetPlaybackStart(window);
    CPlayWndInfo* playback = registry->playbackWindows().value(window);
    if (playback && playback->playHandle != 0 &&
        registry->playbackHandleInfo(playback->playHandle) == playback) {
        m_context.closePlayback(window);
    }
    registry->forgetWindow(window);
}

void CLiveVideo::showLiveResult(int handle, int code) {
    CPlayWndManager* registry = CPlayWndManager::instance();
    CPlayWndInfo* info = registry->liveHandleInfo(handle);
    if (!info || registry->runningPlanState == 1 ||
        info->openType != codeOf(LiveOpenKind::LivePage)) {
        return;
    }
    const bool reconnect = reconnectsAfter(code);
    const QString text = resulttext::text(ResultTextUse::LiveOpen, code);
    if (code < 0) {
        info->endReason = text;
    }
    QPointer<CPlayWndInfo> guard(info);
    emit videoException(info->window, text);
    // A receiver may have destroyed the window, and its record with it.
    if (reconnect && guard) {
        guard->startReconnect();
    }
}

void CLiveVideo::closeFailedStream(int kind, const QString& channelId) {
    QString text;
    if (kind >= 0 && kind < static_cast<int>(std::size(kStreamFailures))) {
        text = uiText(kStreamFailures[kind]);
    }
    text.replace(QStringLiteral("%s"), getDeviceChannelName(channelId));
    CPlayWndManager* registry = CPlayWndManager::instance();
    const QList<int> handles = registry->liveHandles().keys();
    for (int handle : handles) {
        // Looked up again each time: a close before may have reset this record, or a receiver
        // of its signals destroyed the window and the record with it.
        QPointer<CPlayWndInfo> info = registry->liveHandleInfo(handle);
        if (!info || info->channelId != channelId) {
            continue;
        }
        const HWND window = info->window;
        info->endReason = text;
        emit videoException(window, text);
        if (info && registry->liveHandleInfo(handle) == info) {
            endFailedStream(info, kind == kMediaServerLostKind);
        }
    }
}

void CLiveVideo::endFailedStream(CPlayWndInfo* record, bool reopen) {
    QPointer<CPlayWndInfo> info(record);
    const QString channelId = info->channelId;
    const int stream = info->stream;
    const int openType = info->openType;
    closeLiveRecord(info);
    // The close may have ended the window; a refused stop leaves the session registered, and
    // its countdown's reopen closes it.
    if (!reopen || !info || openType != codeOf(LiveOpenKind::LivePage) ||
        CPlayWndManager::instance()->runningPlanState == 1) {
        return;
    }
    if (info->playHandle == 0) {
        info->channelId = channelId;
        info->stream = stream;
        info->openType = openType;
    }
    info->startReconnect();
}
