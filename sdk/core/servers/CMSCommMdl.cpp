// The CMS module: login, heartbeat, device grants, reconnect, re-login and the CMS's notices.

#include "sdk/core/servers/CMSCommMdl.h"

#include <string.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "sdk/core/bus/AnswerWords.h"
#include "sdk/core/bus/CmsCodes.h"
#include "sdk/core/bus/CmsDeviceView.h"
#include "sdk/core/bus/DeviceRequestView.h"
#include "sdk/core/bus/DmsCodes.h"
#include "sdk/core/bus/LiveCodes.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/LoginCodes.h"
#include "sdk/core/bus/NoticeCodes.h"
#include "sdk/core/bus/PlaybackCodes.h"
#include "sdk/core/bus/SessionTimings.h"
#include "sdk/core/bus/TalkCodes.h"
#include "sdk/core/servers/ReLoginThread.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/protocol/base/FieldText.h"
#include "sdk/protocol/messages/CYQCmsMediaMessages.h"
#include "sdk/protocol/messages/CYQCmsSessionMessages.h"
#include "sdk/protocol/tcp/TPTCPClient.h"

namespace {

// A new request message (one reference, held by the caller).
template <class T>
T* NewMessage() {
    // The reference added here belongs to the caller. SendUnanswered gives it up with its Release,
    // so a message passed there must not be touched afterwards.
    T* msg = new T;
    msg->AddRef();
    return msg;
}

}  // namespace

CCMSCommMdl::CCMSCommMdl(CLogicMdl* logic)
    : CProcessorBase(logic, kParticipant), CServerCommMdlBase(0, logic) {}

CCMSCommMdl::~CCMSCommMdl() {
    // The thread has to end before the members below go, since it works on the grant maps and the
    // re-login object without a lock.
    Stop();
    m_relogin.reset();
    m_pendingGrants.clear();
    m_sentGrants.clear();
}

CDataStore& CCMSCommMdl::Store() {
    return m_logic->Store();
}

int CCMSCommMdl::Run() {
    return RunOnce(*this);
}

int CCMSCommMdl::Post(const LogicMsg& msg) {
    // The message is queued before the wake. In the other order the thread could wake, find
    // nothing and go back to its idle wait with the message still queued.
    CProcessorBase::Post(msg);
    Wake();
    return 0;
}

bool CCMSCommMdl::Kill(int unused) {
    CProcessorBase::Kill(unused);
    Wake();
    return true;
}

void CCMSCommMdl::Notify(int32_t code, int32_t module, const LogicMsgBody& payload) {
    LogicMsg msg;
    // The payload is copied first and its code and kind are then overwritten, so a body taken from
    // another message can be passed on as a notice.
    msg.body = payload;
    msg.body.code = code;
    msg.body.kind = kLogicNotify;
    msg.src.module = kModuleCms;
    msg.dst.module = module;
    Send(msg);
}

void CCMSCommMdl::NotifyConnection(int value) {
    LogicMsgBody body;
    SessionNoticeView(body).SetConnected(value);
    NotifyApi(kNoticeCmsConnection, body);
}

void CCMSCommMdl::NotifyQuality(int value) {
    LogicMsgBody body;
    SessionNoticeView(body).SetPoorNetwork(value);
    NotifyApi(kNoticeNetworkQuality, body);
}

int CCMSCommMdl::OnResponse(const LogicMsg& response, const LogicMsg& request) {
    switch (response.body.code) {
        case kCmsLogin:
        case kCmsGetUserData:
        case kCmsGetOrganization:
            if (m_relogin) {
                // The answer is handed to the re-login object and not dropped here, unlike in the
                // default case.
                m_relogin->OnAnswer(response);
            }
            break;
        case kCmsDeviceGrant:
            OnGrantAnswer(response, request);
            break;
        case kDmsConnect:
            OnDmsConnectAnswer(response, request);
            break;
        default:
            DropMsg(response);
            break;
    }
    return 0;
}

int CCMSCommMdl::OnNotify(const LogicMsg& msg) {
    const LogicMsgBody& b = msg.body;
    switch (b.code) {
        case kCmsStartTimers:
            StartGrants();
            break;
        case kCmsStopVideo:
            StopVideo(static_cast<uint32_t>(LiveView(b).CmsVideoNumber()));
            break;
        case kCmsStopPlayback:
            StopPlayback(static_cast<uint32_t>(PlaybackView(b).CmsHandle()));
            break;
        case kCmsStopTalk: {
            auto* stop = NewMessage<CYQCUStopTalkRequest>();
            const TalkView words(b);
            fieldtext::CutToFit(stop->cameraid, words.TargetId());
            stop->session = static_cast<uint32_t>(words.CmsHandle());
            SendUnanswered(stop);
            break;
        }
        case kCmsLogout: {
            // Sending can take up to clearUpWaitMs, so it runs before the lock is taken. The lock
            // covers only publishing the outcome to the waiting callers.
            const bool sent = SendLogout();
            std::lock_guard<std::mutex> lock(m_logoutLock);
            m_lastLogoutSent = sent;
            // One log-out settles every ticket given out so far: with tickets 1 and 2 asked, the
            // first run sets this to 2 and both callers stop waiting.
            m_logoutsHandled = m_logoutsAsked;
            m_logoutHandled.notify_all();
            break;
        }
        case kCodeReloginResult:
            OnReloginResult(msg);
            break;
        default:
            break;
    }
    DropMsg(msg);
    return 0;
}

void CCMSCommMdl::OnReloginResult(const LogicMsg& result) {
    // A run of an earlier connection, or one whose connection was lost meanwhile, tells
    // nothing about the present one.
    const ReloginResultView relogin(result.body);
    if (relogin.Connection() != m_connection || !m_client || !IsConnected()) {
        return;
    }
    LogicMsgBody note = result.body;
    // The connection number matters only to the check above, so it is cleared in the copy that
    // goes to the API.
    ReloginResultView(note).SetConnection(0);
    NotifyApi(kNoticeReloginResult, note);
    if (relogin.Result() != kBusOk) {
        // A failed re-login is treated like a lost connection: ConnectionLost resets the state and
        // arms the reconnect timer, which leads to a new run.
        m_client->Close();
        ConnectionLost();
    }
}

bool CCMSCommMdl::LogoutWithin(int timeoutMs) {
    uint64_t ticket;
    {
        std::lock_guard<std::mutex> lock(m_logoutLock);
        // The ticket is drawn before the message is posted, so the module cannot handle the
        // log-out without counting it. If 4 were asked before, this caller holds 5 and waits until
        // m_logoutsHandled is at least 5.
        ticket = ++m_logoutsAsked;
    }
    LogicMsg msg;
    msg.body.code = kCmsLogout;
    msg.body.kind = kLogicNotify;
    msg.src.module = kModuleApi;
    msg.dst.module = kModuleCms;
    Post(msg);
    std::unique_lock<std::mutex> lock(m_logoutLock);
    // The condition is tested before the first sleep, so a log-out handled between Post and this
    // line is not missed.
    const bool handled = m_logoutHandled.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                                  [&] { return m_logoutsHandled >= ticket; });
    // After a timeout the result is false, even if the request leaves the socket later.
    return handled && m_lastLogoutSent;
}

// The program is closing: the request must be on the wire before the module stops, so the
// module's loop is run here until the socket took it or the bound passed.
bool CCMSCommMdl::SendLogout() {
    m_credentials.WipePassword();  // the session ends here; nothing needs it now
    // A user id of 0 means no login is in force; ConnectionLost sets it back to that.
    if (!m_client || !IsConnected() || UserId() == 0) {
        return false;
    }
    auto* logout = NewMessage<CYQCULogoutRequest>();
    logout->id = UserId();
    SendUnanswered(logout);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(Timings().clearUpWaitMs);
    // The client and its socket are tested again on each pass because the connection can go while
    // Poll runs. The deadline bounds the wait when the peer stops reading.
    while (m_client && m_client->GetSocket() >= 0 && !m_client->GetSendQueue()->empty() &&
           std::chrono::steady_clock::now() < deadline) {
        m_client->Poll();
    }
    // An empty queue counts only together with an open socket, since a closed connection says
    // nothing about whether the request went out.
    return m_client && m_client->GetSocket() >= 0 && m_client->GetSendQueue()->empty();
}

void CCMSCommMdl::SendUnanswered(CYQMessageRequest* msg) {
    // Fills in the address and sequence number that these operations share, so callers set just
    // the operation's own fields. The caller's reference is released at the end.
    fieldtext::CutToFit(msg->host, Host());
    msg->port = static_cast<uint32_t>(Port());
    msg->sequence = static_cast<uint32_t>(NextRequestId());
    SendMessage(msg);
    msg->Release();
}

void CCMSCommMdl::CancelGrant(uint32_t grantSession) {
    auto* cancel = NewMessage<CYQCUCancelGrantRequest>();
    cancel->session = grantSession;
    SendUnanswered(cancel);
}

void CCMSCommMdl::CancelAllGrants() {
    // The timer goes first, so no tick asks for grants that are being given up. With m_sentGrants
    // empty, an answer still under way finds no entry in OnGrantAnswer and is cancelled there.
    KillTimer(&m_grantTimer);
    m_sentGrants.clear();
    m_pendingGrants.clear();
    std::map<std::string, DeviceServerRecord> all;
    // The records are copied before the store is cleared because each holds, in dmsId, the grant
    // session that its cancel must name.
    Store().CopyDeviceServers(&all);
    Store().ClearDeviceServers();
    for (const auto& entry : all) {
        CancelGrant(entry.second.dmsId);
    }
}

void CCMSCommMdl::KillTimer(int* id) {
    // An id of -1 stands for no timer. Resetting it afterwards makes a second call harmless and
    // keeps an old id from being killed again.
    if (*id >= 0 && m_client) {
        m_client->KillTimer(*id);
    }
    *id = -1;
}

void CCMSCommMdl::OnLoginAnswer(uint32_t userId, uint32_t session, uint32_t expires) {
    m_userId = userId;
    m_session = session;
    m_loginTime = WallSeconds();
    SetHeartbeatTimer(expires);
}

void CCMSCommMdl::SetHeartbeatTimer(uint32_t expires) {
    // The previous timer is removed first, otherwise a second login would leave two heartbeats
    // running.
    KillTimer(&m_heartbeatTimer);
    if (!m_client) {
        return;
    }
    // A short session must not send on every poll: the period has a floor.
    const int64_t period = HeartbeatPeriodMs(expires, Timings());
    m_heartbeatTimer = m_client->SetTimer(period, period, kHeartbeatTimer);
}

void CCMSCommMdl::StartGrants() {
    Store().ResetDeviceEntries(&m_pendingGrants);
    if (m_client) {
        KillTimer(&m_grantTimer);
        m_grantTimer = m_client->SetTimer(Timings().grantIntervalMs, 0, kGrantTimer);
    }
}

int CCMSCommMdl::onTimer(int, int userValue) {
    switch (userValue) {
        case kReconnectTimer:
            // The connect is skipped when a connection already exists; then only the re-login
            // below is started.
            if (!IsConnected() && ConnectTo(m_host, m_port) < 0) {
                return 0;  // tried again at the next interval
            }
            // The id is forgotten because this timer finishes with the return of 1. ConnectionLost
            // must not later kill a timer by an id that is out of use.
            m_reconnectTimer = -1;
            Reconnect();
            return 1;
        case kHeartbeatTimer:
            SendHeartbeat();
            return 0;
        case kGrantTimer:
            GrantTick();
            return 0;
        default:
            return 0;
    }
}

void CCMSCommMdl::Reconnect() {
    NotifyConnection(1);
    if (!m_relogin) {
        m_relogin = std::make_unique<CReLoginThread>(this);
    }
    // A run of the lost connection ends before the new number is set: a result it is about to
    // send must not carry the new connection's number.
    m_relogin->Stop();
    m_relogin->SetConnection(m_connection);
    m_relogin->Start();
}

void CCMSCommMdl::SendHeartbeat() {
    auto* heartbeat = NewMessage<CYQCUHeartBeatRequest>();
    heartbeat->id = UserId();
    // This is the time since the login, not the time left: a login at second 1000 and a heartbeat
    // at 1060 send 60.
    heartbeat->expires = static_cast<uint32_t>(WallSeconds() - m_loginTime);
    SendUnanswered(heartbeat);
}

void CCMSCommMdl::GrantTick() {
    // Overdue requests go back to pending first, so they are asked again in this same tick.
    RetryUnansweredGrants();
    const int64_t now = WallSeconds();
    const int64_t nowMs = Now();
    for (auto& entry : m_pendingGrants) {
        LogicMsg request;
        request.body.code = kCmsDeviceGrant;
        request.body.kind = kLogicRequest;
        CmsDeviceView(request.body).SetId(entry.first.c_str());
        // The module addresses the request to itself. It then takes the normal path through
        // OnRequest, and its answer comes back to OnResponse with the request beside it.
        request.src.module = kModuleCms;
        request.dst.module = kModuleCms;
        Send(request);
        entry.second.requestTime = now;
        entry.second.sentAtMs = nowMs;
        // The entry is filed after Send because nothing before it sets the sequence number.
        // OnGrantAnswer looks the entry up by that number.
        m_sentGrants[request.body.seq] = CmsSentGrant{entry.first, entry.second};
    }
    m_pendingGrants.clear();
}

void CCMSCommMdl::RetryUnansweredGrants() {
    const int64_t nowMs = Now();
    for (auto it = m_sentGrants.begin(); it != m_sentGrants.end();) {
        // With a lifetime of 30000 ms, a request sent at clock 10000 stays at 39999 and is given
        // up at 40000.
        if (nowMs - it->second.entry.sentAtMs < Timeouts().busEntryLifetimeMs) {
            ++it;
            continue;
        }
        TakePending(it->first, nullptr);  // a late answer matches nothing now
        // The entry moves with its attempts and last status, so counting goes on across the retry.
        // An entry already pending for the device is kept as it is.
        m_pendingGrants.emplace(it->second.deviceId, it->second.entry);
        it = m_sentGrants.erase(it);
    }
}

void CCMSCommMdl::GiveBackLateGrant(PQ_IAddRefAble* answer) {
    auto* granted = dynamic_cast<CYQMessageResponse*>(answer);
    // Only an answer with a status of 200 to 299 granted something that has to be given back.
    if (!granted || granted->statusCode < 200 || granted->statusCode > 299) {
        return;
    }
    if (auto* grant = dynamic_cast<CYQCUDeviceGrantResponse*>(answer)) {
        CancelGrant(grant->session);
    } else if (auto* video = dynamic_cast<CYQCUVideoResponse*>(answer)) {
        StopVideo(video->session);
    } else if (auto* play = dynamic_cast<CYQCUStartPlayBackResponse*>(answer)) {
        StopPlayback(play->session);
    } else if (auto* timed = dynamic_cast<CYQCUTimePlayResponse*>(answer)) {
        StopPlayback(timed->session);
    }
    // A talk's answer does not name the camera its stop must name: it cannot be given back.
}

void CCMSCommMdl::StopVideo(uint32_t session) {
    auto* stop = NewMessage<CYQCUStopVideoRequest>();
    stop->session = session;
    SendUnanswered(stop);
}

void CCMSCommMdl::StopPlayback(uint32_t session) {
    auto* stop = NewMessage<CYQCUStopPlayBackRequest>();
    stop->session = session;
    SendUnanswered(stop);
}

void CCMSCommMdl::OnUnmatchedResponse(const LogicMsg& response) {
    if (response.body.code == kCmsDeviceGrant && response.body.result == kBusOk) {
        GiveBackLateGrant(response.body.message);
    }
    DropMsg(response);
}

void CCMSCommMdl::OnGrantAnswer(const LogicMsg& answer, const LogicMsg& request) {
    auto* grant = dynamic_cast<CYQCUDeviceGrantResponse*>(answer.body.message);
    const std::string deviceId = CmsDeviceView(request.body).Id();
    // The lookup is by sequence number and not by device, so a late answer to an earlier request
    // is not taken for the answer to the newer one.
    auto sent = m_sentGrants.find(request.body.seq);
    if (sent == m_sentGrants.end()) {
        // The grants were cancelled meanwhile: give this one back.
        if (answer.body.result == kBusOk && grant) {
            CancelGrant(grant->session);
        }
        DropMsg(answer);
        return;
    }
    CmsGrantEntry entry = sent->second.entry;
    m_sentGrants.erase(sent);
    LogicMsgBody note;
    // The notice is filled while the answer is still held, because both branches below drop the
    // answer before or without sending it.
    SessionNoticeView(note).SetGrant(answer.body.result, AnswerView(answer.body).StatusWord(),
                                     deviceId.c_str());
    if (answer.body.result != kBusOk || !grant) {
        // A refusal repeated on tick after tick is announced once. For a new entry refused with
        // 403, 403 and then 404, the first and third refusals send a notice, while attempts
        // reaches 3.
        const bool changed = entry.lastResult != answer.body.result ||
                             entry.lastStatus != AnswerView(answer.body).StatusWord();
        entry.attempts += 1;
        entry.lastResult = answer.body.result;
        entry.lastStatus = AnswerView(answer.body).StatusWord();
        m_pendingGrants[deviceId] = entry;
        if (changed) {
            NotifyApi(kNoticeGrantResult, note);
        }
        DropMsg(answer);
        return;
    }
    DeviceServerRecord server;
    // The grant's session is kept as dmsId; CancelGrant is later called with it to give the grant
    // back.
    server.dmsId = grant->session;
    server.word2 = grant->token;
    fieldtext::CutToFit(server.address, grant->ip);
    fieldtext::CutToFit(server.address2, grant->devip);
    server.port = grant->port;
    server.port2 = static_cast<uint16_t>(grant->devport);
    // Devices whose grants lead to the same DMS share one connection. Key 0 means there is none
    // yet, so one is created and told to connect.
    server.moduleKey = m_logic->FindDMS(server);
    if (server.moduleKey == 0) {
        server.moduleKey = m_logic->CreateDMS(server);
        LogicMsg connect;
        connect.body.code = kDmsConnect;
        connect.body.kind = kLogicRequest;
        DeviceRequestView(connect.body)
            .SetConnect(server.port, server.port2, grant->token, UserId(), server.address,
                        server.address2);
        connect.src.module = kModuleCms;
        connect.dst.module = kModuleDms;
        connect.dst.key = server.moduleKey;
        Send(connect);
    }
    // The connect answer is handled later on this same thread, so the record is stored by the time
    // OnDmsConnectAnswer collects the devices by key. The notice comes after it, so its receiver
    // can already find the server.
    Store().PutDeviceServer(deviceId, server);
    DropMsg(answer);
    NotifyApi(kNoticeGrantResult, note);
}

void CCMSCommMdl::OnDmsConnectAnswer(const LogicMsg& answer, const LogicMsg& request) {
    DropMsg(answer);
    if (answer.body.result == kBusOk) {
        return;
    }
    // The key comes from the connect request, where OnGrantAnswer put it as the destination.
    const int64_t key = request.dst.key;
    std::map<std::string, DeviceServerRecord> served;
    // Other devices may have joined this connection while it was being opened, so all records with
    // the key are taken out, not just the first device's.
    Store().TakeDeviceServersByKey(key, &served);
    for (const auto& entry : served) {
        CancelGrant(entry.second.dmsId);
        // A fresh entry starts again with zero attempts, and the next grant tick asks for the
        // device anew.
        m_pendingGrants[entry.first] = CmsGrantEntry{};
        LogicMsgBody note;
        SessionNoticeView(note).SetGrant(answer.body.result, AnswerView(answer.body).StatusWord(),
                                         entry.first.c_str());
        NotifyApi(kNoticeGrantResult, note);
    }
    // The failed connection is removed so that FindDMS does not return it for the next grant.
    m_logic->RemoveDMSByKey(key);
}

int CCMSCommMdl::onClose(int engineId, int socket) {
    ConnectionLost();
    return 0;
}

void CCMSCommMdl::ConnectionLost() {
    // Counting up first makes the result of a running re-login stale; OnReloginResult compares the
    // numbers and ignores it.
    ++m_connection;
    KillTimer(&m_heartbeatTimer);
    KillTimer(&m_grantTimer);
    ResetParser();
    m_connected = 0;
    m_userId = 0;
    m_session = 0;
    Store().ClearOrganizationPieces();
    Store().ClearDeviceServers();
    m_logic->ClearDMS();
    // The grants are forgotten without cancel requests, unlike in CancelAllGrants, because there
    // is no connection left to send them on.
    m_pendingGrants.clear();
    m_sentGrants.clear();
    NotifyConnection(0);
    // This method can run again while the timer is armed, so the old one is removed before a new
    // one is set.
    KillTimer(&m_reconnectTimer);
    if (m_client) {
        const int interval = Timings().reconnectMs;
        m_reconnectTimer = m_client->SetTimer(interval, interval, kReconnectTimer);
    }
}

// Returns the index of the first bound that is not below the delay: 0 gives 0, 150 gives 3 (up to
// 200), 1600 gives 8, and 1601 is past the last bound and gives 9.
int EchoLevelOfDelay(uint64_t delayMs) {
    static const uint64_t kBounds[] = {0, 20, 100, 200, 300, 500, 800, 1200, 1600};
    for (int level = 0; level < 9; ++level) {
        if (delayMs <= kBounds[level]) {
            return level;
        }
    }
    return 9;
}

int CCMSCommMdl::OnEchoResult(int state, uint64_t delayMs) {
    CDataStore& store = Store();
    const int level = EchoLevelOfDelay(delayMs);
    const int mode = store.echoMode.load();
    const int protocol = store.mediaProtocol.load();
    // Measurements with state 1 only record the level, in mode 2 or in mode 0 while the protocol
    // is not 0. They do not switch the protocol.
    if (state == 1) {
        if (mode == 2 || (mode == 0 && protocol != 0)) {
            store.networkQuality = level;
        }
        return 0;
    }
    if (mode == 1) {
        store.networkQuality = level;
        return 0;
    }
    // Past this point the mode is 0, the one mode in which the measured level also switches
    // mediaProtocol.
    if (mode != 0) {
        return 0;
    }
    store.networkQuality = level;
    if (protocol == 0) {
        if (level == 9) {
            // Two level-9 results in a row are needed. The levels 9, 3, 9, 9 switch on the fourth,
            // because the 3 resets the count.
            if (++m_badQualityCount == 2) {
                store.mediaProtocol = 1;
                NotifyQuality(1);
            }
        } else {
            m_badQualityCount = 0;
            store.mediaProtocol = 0;
        }
    } else if (level < 9) {
        m_badQualityCount = 0;
        store.mediaProtocol = 0;
        NotifyQuality(0);
    }
    return 0;
}
