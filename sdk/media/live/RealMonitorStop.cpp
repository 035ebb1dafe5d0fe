// The end of live streams: a viewer's stop, a lost media server, a video the CMS stopped, a
// rights check that fails, a broken stream.
// It runs past 60 lines: StopPlay takes one viewer off a shared stream in one order (its window,
// its stream callback, then the session, the recorder or the CMS's video when none is left).

#include "sdk/core/bus/LiveCodes.h"
#include "sdk/core/bus/MediaServerNotice.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/media/decode/DecodePortPool.h"
#include "sdk/media/live/RealMonitorProcessor.h"

// Takes viewers off live streams and tears a stream down once nobody is left on it or it can no
// longer run. The paths mostly share one order: release decoders and ports, end the stream at its
// source, free the session, then erase the channel record and mark the channel stopped. Server
// sessions pass through StopServerSession and then DropServerSession, which hands them to
// m_closing so a TEARDOWN or late SETUP answer still finds its session. Device sessions are freed
// at once by DropDeviceSession, after StopLive. Channel ids are copied first wherever the record
// or session holding them is erased before their last use.
int CRealMonitorProcessor::StopPlay(const LogicMsg& msg) {
    const int32_t play = LiveView(msg.body).PlayNumber();
    P_Client_RealPlayParam request;
    if (!Store().RealPlays().Get(play, &request)) {
        return kLiveNoRequest;
    }
    LiveChannelRecord* record =
        FindChannel(std::string(request.channelId, strnlen(request.channelId, 31)));
    if (record == nullptr) {
        return kLiveNoSession;
    }
    const std::string channel = record->channelId;
    const HWND window = request.window;
    auto shown = record->windows.find(window);
    // The window may have been taken over by a later play. If play 5 opened it and play 7 now
    // holds it, the table says 7, so stopping 5 leaves the decoder and its frame callback to 7.
    const bool ownsWindow = window && shown != record->windows.end() && shown->second == play;
    if (ownsWindow) {
        record->windows.erase(shown);
    }
    // Another viewer's callback takes the stream when this one delivered it.
    const bool wasDelivered =
        request.streamCallback && record->RemoveStreamViewer(play + P_CLIENT_LIVE_ID_BASE);
    // A play that is still waiting is taken off the list, so that a later answer or failure is not
    // reported to a viewer who has already stopped.
    for (auto it = record->waitingPlays.begin(); it != record->waitingPlays.end(); ++it) {
        if (*it == play) {
            record->waitingPlays.erase(it);
            break;
        }
    }
    CRealMonitorSession* session = record->sessionId != 0 ? FindSession(*record) : nullptr;
    if (record->state >= kChannelPlaySent && session != nullptr) {
        if (wasDelivered) {
            // The session holds a single raw-data callback, so it passes to the latest remaining
            // viewer and is cleared only when there is none.
            if (const auto next = record->LatestStreamViewer()) {
                session->SetStreamCallback(next.function, next.user, next.id);
            } else {
                session->ClearStreamCallback();
            }
        }
        // Done before RemoveWindow, which deletes the decoder the frame callback is set on.
        if (request.frameCallback && ownsWindow) {
            session->ClearFrameCallback(window);
        }
        if (ownsWindow) {
            session->RemoveWindow(window);
        }
    }
    // The stream ends only when neither a window nor a raw-data viewer uses it; otherwise the
    // record and session stay for the others.
    if (record->windows.empty() && record->streamViewers.empty()) {
        if (record->device) {
            // StopLive comes first because the device id and play handle it needs are fields of
            // the session freed on the next line.
            if (session != nullptr) {
                DeviceLiveAccess().StopLive(session->deviceId, session->realPlayHandle);
                DropDeviceSession(session);
            }
            m_channels.erase(channel);
        } else {
            if (session != nullptr) {
                StopServerSession(*session);
                DropServerSession(session);
            }
            // No session may exist yet while the address is on its way. The record is kept and
            // marked, because erasing it would leave nothing to recognise the answer by.
            if (record->state == kChannelAddressRequested && Store().loggedIn.load() != 0) {
                record->cancelled = true;  // the awaited address is handed back when it comes
            } else {
                m_channels.erase(channel);
            }
        }
        ChannelStopped(channel, true);
    }
    Answer(msg, kLiveOk);
    return kBusOk;
}

void CRealMonitorProcessor::ReleaseSessionDecoders(CRealMonitorSession& session) {
    std::list<int> ports = session.GetPorts();
    ReleaseDecodePorts(ports);
    session.RemoveAllWindows();
}

// Works on a live session and frees nothing, so DropServerSession must follow. TEARDOWN needs the
// RTSP session id from the SETUP answer; with SETUP unanswered none is sent here, and
// CloseLateSetup does it later. The CMS is told only when it gave out a video number.
void CRealMonitorProcessor::StopServerSession(CRealMonitorSession& session) {
    ReleaseSessionDecoders(session);
    session.ClearStreamCallback();
    if (!session.rtspSession.empty()) {
        SendRtsp(session, kCodeRtspTeardown);
    }
    if (session.cmsVideoNumber != 0) {
        SendStopVideo(session.cmsVideoNumber);
    }
}

// Moves the session out of the live table and into m_closing, which frees it at once if it has no
// RTSP session and no SETUP outstanding. The caller's pointer must not be used afterwards. The
// last session under a key also takes the key's module and address entries with it.
void CRealMonitorProcessor::DropServerSession(CRealMonitorSession* session) {
    for (auto module = m_serverSessions.begin(); module != m_serverSessions.end(); ++module) {
        auto it = module->second.find(session->SessionId());
        if (it == module->second.end() || it->second.get() != session) {
            continue;
        }
        SessionPtr owned = std::move(it->second);
        // Copied because erasing the module entry below invalidates the iterator, while the key is
        // still needed for m_closing.
        const int64_t key = module->first;
        module->second.erase(it);
        if (module->second.empty()) {
            m_serverSessions.erase(module);
            m_rtspModules.erase(key);
            m_moduleAddresses.erase(key);
        }
        owned->SetOwner(nullptr);  // its events no longer concern the channel
        // Read before the move below: function arguments are evaluated in no fixed order, so owned
        // might already be empty there.
        const bool setupUnanswered = owned->setupPending;
        m_closing.Close(key, std::move(owned), setupUnanswered);
        return;
    }
}

// Matches the answer by module key, then by session id and pending flag. Clearing the flag lets a
// session accept its SETUP answer only once. By the time the second callback sends TEARDOWN, the
// RTSP session id from the answer has been stored in the session.
bool CRealMonitorProcessor::CloseLateSetup(const LogicMsg& answer) {
    return m_closing.CloseLateSetup(
        RtspView(answer.body).ModuleKey(), answer,
        [&answer](CRealMonitorSession& session) {
            if (session.SessionId() != answer.body.contextId || !session.setupPending) {
                return false;
            }
            session.setupPending = false;
            return true;
        },
        [this](CRealMonitorSession& session) { SendRtsp(session, kCodeRtspTeardown); });
}

void CRealMonitorProcessor::OnTeardownAnswer(const LogicMsg& answer) {
    m_closing.Release(RtspView(answer.body).ModuleKey());  // the request went out: free the session
}

// Frees the session, so the pointer is dead on return. Callers stop the recorder's stream
// beforehand, while the handle can still be read.
void CRealMonitorProcessor::DropDeviceSession(CRealMonitorSession* session) {
    ReleaseSessionDecoders(*session);
    m_deviceSessions.erase(session->SessionId());
}

void CRealMonitorProcessor::ChannelStopped(const std::string& channelId, bool clearPlayFlag) {
    Store().SetChannelState(channelId, 1);
    if (clearPlayFlag && Store().GetChannelPlayFlag(channelId) != 0) {
        Store().SetChannelPlayFlag(channelId, 0);
    }
}

// Finds the module whose main and alternate addresses all equal the notice's, and ends every
// session under it. Key 0 stands for no match. The play flags are left as they are, unlike after a
// viewer's stop.
void CRealMonitorProcessor::OnMediaServerLost(const LogicMsg& msg) {
    const MediaServerNoticeView notice(msg.body);
    int64_t key = 0;
    for (const auto& entry : m_moduleAddresses) {
        const ModuleAddress& a = entry.second;
        if (a.host == notice.Host() && a.port == notice.Port() &&
            a.alternateHost == notice.AlternateHost() &&
            a.alternatePort == notice.AlternatePort()) {
            key = entry.first;
            break;
        }
    }
    auto module = m_serverSessions.find(key);
    if (key == 0 || module == m_serverSessions.end()) {
        return;
    }
    // Sessions are only emptied here and freed with the module entry after the loop, so the
    // references to their channel ids stay valid.
    for (auto& entry : module->second) {
        CRealMonitorSession& session = *entry.second;
        ReleaseSessionDecoders(session);
        m_channels.erase(session.ChannelId());
        ChannelStopped(session.ChannelId(), false);
        ReportException(0, session.ChannelId());
    }
    m_serverSessions.erase(module);  // no TEARDOWN, no stop notice: the server is gone
    m_rtspModules.erase(key);
    m_moduleAddresses.erase(key);
}

void CRealMonitorProcessor::OnServerStopVideo(const LogicMsg& msg) {
    const uint32_t number = static_cast<uint32_t>(LiveView(msg.body).CmsVideoNumber());
    for (auto& module : m_serverSessions) {
        for (auto& entry : module.second) {
            CRealMonitorSession* session = entry.second.get();
            if (session->cmsVideoNumber != number) {
                continue;
            }
            const std::string channel = session->ChannelId();
            StopServerSession(*session);
            m_channels.erase(channel);
            ChannelStopped(channel, true);
            ReportException(4, channel);
            // Comes last because it gives the session away, and the return must follow: the drop
            // may erase the module entry both loops are standing on.
            DropServerSession(session);
            return;
        }
    }
}

void CRealMonitorProcessor::RecheckRights() {
    std::vector<CRealMonitorSession*> revoked;
    std::vector<std::pair<CRealMonitorSession*, int>> checks;
    // Sessions are gathered first, since dropping one erases from the very tables being walked.
    // The number paired with each is 0 for the server path and 1 for the device path.
    for (auto& module : m_serverSessions) {
        for (auto& entry : module.second) {
            checks.emplace_back(entry.second.get(), 0);
        }
    }
    for (auto& entry : m_deviceSessions) {
        checks.emplace_back(entry.second.get(), 1);
    }
    for (auto& check : checks) {
        CRealMonitorSession* session = check.first;
        const std::string channel = session->ChannelId();
        const RightCheck right = Store().CheckLiveRight(channel, Store().IsDevice(channel));
        if (right == kRightAllowed) {
            continue;
        }
        if (check.second == 1) {
            if (DeviceLiveAccess().StopLive(session->deviceId, session->realPlayHandle) != 0) {
                continue;  // the device has no visitor: left as it is
            }
            DropDeviceSession(session);
        } else {
            StopServerSession(*session);
            DropServerSession(session);
        }
        m_channels.erase(channel);
        // Only the state is reset and the play flag stays. An exception is reported just for a
        // refused or unknown right; other results end the stream without one.
        Store().SetChannelState(channel, 1);
        if (right == kRightRefused || right == kRightUnknown) {
            ReportException(right, channel);
        }
    }
}

void CRealMonitorProcessor::OnStreamBroken(const LogicMsg& msg) {
    const LiveView broken(msg.body);
    const std::string channel = broken.ChannelId();
    LiveChannelRecord* record = FindChannel(channel);
    const int32_t sessionId = broken.StreamSessionId();
    // Id 0 in the event fits whatever session the channel has. Otherwise the ids must agree: with
    // session 12 on record, an event from session 9 is ignored.
    if (record == nullptr || (sessionId != 0 && sessionId != record->sessionId)) {
        return;  // no stream, or the event of a session that has been replaced
    }
    if (CRealMonitorSession* session = record->sessionId ? FindSession(*record) : nullptr) {
        if (UsesDeviceTable(*record)) {
            // The recorder's stream is stopped too before its session is freed.
            DeviceLiveAccess().StopLive(session->deviceId, session->realPlayHandle);
            DropDeviceSession(session);
        } else {
            StopServerSession(*session);
            DropServerSession(session);
        }
    }
    // Opens still waiting for PLAY's answer fail as the stream did: a lost media server says so.
    ReportWaiting(*record, broken.StreamEvent() == 0 ? kLiveServerLostAtOpen : kLiveNoSession, 0);
    // Erased only after ReportWaiting has read the waiting plays from this record.
    m_channels.erase(channel);
    ChannelStopped(channel, true);
    ReportException(broken.StreamEvent(), channel);
}
