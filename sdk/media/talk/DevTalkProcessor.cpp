// Start and stop of voice talk: the server path (CMS talk address, SETUP, PLAY) and the direct
// path (the recorder's voice channel), and the ends a talk can come to.

#include "sdk/media/talk/DevTalkProcessor.h"

#include <algorithm>
#include <cstring>

#include "sdk/core/bus/AnswerWords.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/TalkCodes.h"
#include "sdk/core/servers/AddressHelpers.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/media/device/DeviceTarget.h"
#include "sdk/media/device/DeviceVisitor.h"
#include "sdk/media/device/DeviceVisitorLookup.h"
#include "sdk/media/talk/AmrState.h"
#include "sdk/protocol/messages/CYQCmsMediaMessages.h"

// Runs at most one voice talk at a time, held in m_session. On the server path a start moves
// through the CMS address answer, the SETUP answer and the PLAY answer, and its caller is answered
// when PLAY is answered or an earlier step fails; the direct path finishes inside the start
// request. Later answers and loss notices are matched to the talk by the sequence number of its
// start request, so those of a talk that has gone do not touch its successor. Once media is set
// up, a talk ends through EndSession, which decides what the peers are told.
CDevTalkProcessor::CDevTalkProcessor(CLogicMdl* owner, CProcessorBase* parent)
    : CProcessorBase(parent ? parent : owner, kParticipant), m_owner(owner) {}

// A server talk still up here ends without a CMS stop or a TEARDOWN, unlike in OnCoreStopping; a
// direct talk still has its voice channel stopped.
CDevTalkProcessor::~CDevTalkProcessor() {
    Stop();
    std::lock_guard<std::recursive_mutex> lock(m_sessionLock);
    EndSession(false);
    m_closing.FreeExpired(true);
}

CDataStore& CDevTalkProcessor::Store() {
    return m_owner->Store();
}

// The base's pass comes first, so an address answer it handles clears the deadline before
// FailUnansweredStart looks at it.
int CDevTalkProcessor::ProcessOne() {
    std::lock_guard<std::recursive_mutex> lock(m_sessionLock);
    const int idle = CProcessorBase::ProcessOne();
    m_closing.FreeExpired(false);
    FailUnansweredStart();
    return idle;
}

// Milliseconds until the nearest timed duty, negative when there is none. With a closing session
// due in 800 and the address deadline 300 away the result is 300; with nothing closing and the
// deadline already past it is 0.
int CDevTalkProcessor::NextDutyInMs() {
    std::lock_guard<std::recursive_mutex> lock(m_sessionLock);
    int due = m_closing.DueInMs();
    if (m_addressDeadlineMs > 0) {
        const int in = static_cast<int>(std::max<int64_t>(0, m_addressDeadlineMs - Now()));
        due = due < 0 ? in : std::min(due, in);
    }
    return due;
}

// A deadline of 0 means that no start is waiting for its address. It is cleared before the
// refusal, so the refusal goes out once, and a session that already has its media module is left
// alone.
void CDevTalkProcessor::FailUnansweredStart() {
    if (m_addressDeadlineMs <= 0 || Now() < m_addressDeadlineMs) {
        return;
    }
    m_addressDeadlineMs = 0;
    if (!m_session || m_session->Module()) {
        return;
    }
    // As a refusal without a status; a grant that still comes is stopped (OnTalkAddress).
    const LogicMsg request = m_session->StartRequest();
    // The session goes before the answer, so a start that follows the refusal does not find a talk
    // running.
    m_session.reset();
    const int32_t noStatus = 0;
    Answer(request, kTalkCmsFailed, &noStatus);
}

// A grant that no longer matches a request would leave a talk open at the CMS, so it is given back
// using the handle and target that the answer itself carries.
void CDevTalkProcessor::OnUnmatchedResponse(const LogicMsg& response) {
    if (response.body.code == kCmsStartTalk && response.body.result == kBusOk) {
        if (auto* talk = dynamic_cast<CYQCUStartTalkResponse*>(response.body.message)) {
            // The answer is the start's body returned: its target is the talk's.
            SendStopTalk(static_cast<int32_t>(talk->session), TalkView(response.body).TargetId());
        }
    }
    CProcessorBase::OnUnmatchedResponse(response);
}

// kBusOk means that the answer has been sent or will be sent through Answer; any other code is
// returned with no answer sent by the handler.
int CDevTalkProcessor::OnRequest(const LogicMsg& msg) {
    switch (msg.body.code) {
        case kTalkStart:
            return StartTalk(msg);
        case kTalkStop:
            return StopTalk(msg);
        default:
            return kTalkNotHandled;
    }
}

// The message is dropped only after the handlers have run, because OnTalkAddress reads the CMS
// answer object that it carries.
int CDevTalkProcessor::OnResponse(const LogicMsg& response, const LogicMsg& request) {
    if (response.body.code == kCmsStartTalk) {
        OnTalkAddress(response, request);
    } else {
        RouteRtspAnswer(response, request, *this);
    }
    DropMsg(response);  // releases the CMS answer object
    return 0;
}

int CDevTalkProcessor::OnNotify(const LogicMsg& msg) {
    if (msg.body.code == kTalkStopAll) {
        OnStopAll();
    } else if (msg.body.code == kTalkServerNotice) {
        OnServerNotice(msg);
    } else if (msg.body.code == kTalkMediaLost) {
        OnMediaLost(msg);
    }
    DropMsg(msg);
    return 0;
}

void CDevTalkProcessor::OnCoreStarting() {
    OpenLibraryAmrEncoder();
}

// The talk ends, with its peers told, before the shared encoder state is closed, so that the state
// is not freed under a talk that may still encode with it.
void CDevTalkProcessor::OnCoreStopping() {
    {
        std::lock_guard<std::recursive_mutex> lock(m_sessionLock);
        EndSession(true);
    }
    CloseLibraryAmrEncoder();
}

// ---- start ----------------------------------------------------------------------------------

int CDevTalkProcessor::StartTalk(const LogicMsg& msg) {
    // The request brings only a talk number; the target device, the callback and its user pointer
    // come from the record stored under that number.
    TalkRecord record;
    if (!Store().Talks().Get(TalkView(msg.body).Number(), &record)) {
        return kTalkNoRecord;
    }
    // A start still waiting for its address counts as running too, since m_session is set before
    // the CMS answers.
    if (m_session) {
        return kTalkRunning;
    }
    // The length is bounded by the field's size, so an id that fills it without a terminating zero
    // is still read correctly.
    const std::string target(record.deviceId, strnlen(record.deviceId, sizeof record.deviceId));
    DeviceTarget device;
    if (!ResolveDeviceTarget(Store(), target, Store().IsDevice(target), &device)) {
        return kTalkNoDevice;
    }
    if (!UsesServerPath(Store(), device)) {
        return StartDirect(msg, target, device, record);
    }
    m_session = MakeSession(target, device.makerCode, msg, record);
    LogicMsg ask;
    ask.body.code = kCmsStartTalk;
    ask.body.kind = kLogicRequest;
    TalkView asked(ask.body);
    asked.SetAudioType(kTalkAskedAudioType);
    asked.SetTargetId(target.c_str());
    // The start's sequence number serves as context id for the CMS request and the RTSP requests
    // after it. A start with seq 57 asks with context 57, and OnTalkAddress takes the grant only
    // while the current session's RequestSeq is 57.
    ask.body.contextId = msg.body.seq;
    ask.src.module = kModuleTalk;
    ask.dst.module = kModuleCms;
    Send(ask);
    m_addressDeadlineMs = Now() + Timeouts().cmsMediaAnswerMs;
    return kBusOk;  // answered when the talk runs or fails
}

// Opens the whole talk within the call. The session stays local until the voice channel is open,
// so a failure before that leaves m_session empty.
int CDevTalkProcessor::StartDirect(const LogicMsg& msg, const std::string& target,
                                   const DeviceTarget& device, const TalkRecord& record) {
    SessionPtr session = MakeSession(target, device.makerCode, msg, record);
    CDeviceVisitor* visitor = nullptr;
    if (int error = GetDeviceVisitor(&visitor, device.deviceId, Store())) {
        return error;
    }
    session->SetVisitor(visitor);  // kept for the session's life
    // The voice channel opens before the capture starts, so that the first buffers are sent.
    long voice = -1;
    // The handle starts at -1, so a visitor that reports success without setting it is still
    // treated as a failure.
    if (visitor->StartVoice(session.get(), &voice) != 0 || voice < 0) {
        return kTalkFailed;
    }
    session->SetVoiceHandle(voice);
    // The member takes the session before capture and player start, so that EndSession can stop
    // the voice channel if either fails. The player is not tried when capture fails.
    m_session = std::move(session);
    const int32_t started = !m_session->StartCapture() ? kTalkCaptureFailed
                            : !m_session->OpenPlayer() ? kTalkPlayerFailed
                                                       : kTalkOk;
    if (started != kTalkOk) {
        EndSession(true);
        return started;
    }
    m_session->talking = true;
    Answer(msg, kTalkOk);
    return kBusOk;
}

CDevTalkProcessor::SessionPtr CDevTalkProcessor::MakeSession(const std::string& target,
                                                             int makerCode, const LogicMsg& msg,
                                                             const TalkRecord& record) {
    // A-law is the starting format; a direct talk keeps it as far as this class goes, while
    // OnTalkAddress replaces it with the format the CMS grants.
    auto session = std::make_unique<CDevTalkSession>(target, makerCode, kTalkAlaw, msg,
                                                     record.callback, record.user);
    // The handler only posts a notice, so the session is not ended from inside its own callback.
    // The sequence number lets OnMediaLost ignore a notice of an earlier talk. It captures this,
    // so the processor must outlive the sessions it makes.
    session->SetLostHandler([this](int32_t requestSeq) {
        LogicMsg lost;
        lost.body.code = kTalkMediaLost;
        lost.body.kind = kLogicNotify;
        lost.body.contextId = requestSeq;
        Post(lost);
    });
    return session;
}

void CDevTalkProcessor::OnTalkAddress(const LogicMsg& answer, const LogicMsg& forwarded) {
    auto* talk = dynamic_cast<CYQCUStartTalkResponse*>(answer.body.message);
    const bool granted = answer.body.result == kBusOk && talk != nullptr;
    // The answer belongs to the current talk only while that talk has no media module and the same
    // sequence number. A start that was stopped or timed out fails this test.
    const bool ours =
        m_session && !m_session->Module() && m_session->RequestSeq() == forwarded.body.contextId;
    if (ours) {
        m_addressDeadlineMs = 0;
    }
    if (!granted) {
        if (ours) {
            const int32_t word = AnswerView(answer.body).StatusWord();
            Answer(m_session->StartRequest(), kTalkCmsFailed, &word);
            m_session.reset();
        }
    } else if (!ours || !IsCleanMediaUrl(talk->url)) {
        // The CMS has opened a talk that will not be used, because its start has gone or its URL
        // was rejected. The target is read from the forwarded request, since m_session may be
        // empty or belong to another talk.
        SendStopTalk(static_cast<int32_t>(talk->session), TalkView(forwarded.body).TargetId());
        if (ours) {
            Answer(m_session->StartRequest(), kTalkNoDevice);
            m_session.reset();
        }
    } else {
        char primary[256] = {}, alternate[256] = {}, host[kUrlHostMax + 1] = {};
        std::string primaryHost, alternateHost;
        int port = 0, alternatePort = 0;
        SplitAlternateAddress(primary, sizeof primary, talk->url, alternate, sizeof alternate);
        if (ParseUrlHostPort(host, sizeof host, primary, &port) == 0) {
            primaryHost = host;
        }
        // The host buffer is shared by both parses, so each result is copied out on success. When
        // the URL names no alternate, alternateHost stays empty and alternatePort 0.
        if (alternate[0] && ParseUrlHostPort(host, sizeof host, alternate, &alternatePort) == 0) {
            alternateHost = host;
        }
        CDevTalkSession& session = *m_session;
        // The module must exist before SendRtsp, which sends through it. The granted format is
        // stored before SETUP goes out, because the answer to SETUP starts capture.
        session.StartModule(this, primaryHost, port, alternateHost, alternatePort);
        session.cmsTalkHandle = static_cast<int32_t>(talk->session);
        session.format = static_cast<int>(talk->autiotype);
        session.bitsPerSample = static_cast<int>(talk->audiobit);
        session.sampleRate = static_cast<int>(talk->auSampleRate);
        session.url = primary;
        session.token = talk->token;
        SendRtsp(session, kCodeRtspSetup);
    }
}

void CDevTalkProcessor::OnSetupAnswer(const LogicMsg& answer, const LogicMsg&) {
    if (!m_session || m_session->RequestSeq() != answer.body.contextId) {
        return;  // the session has gone since
    }
    CDevTalkSession& session = *m_session;
    int32_t result = answer.body.result;
    if (result == kBusOk) {
        // Stored before capture or player can fail, because EndSession sends a TEARDOWN only when
        // this id is set. A refused SETUP leaves it empty, so then only the CMS is told.
        session.rtspSession = RtspView(answer.body).AnsweredSession();
        if (!session.StartCapture()) {
            result = kTalkCaptureFailed;
        } else if (!session.OpenPlayer()) {
            result = kTalkPlayerFailed;
        }
    }
    if (result != kBusOk) {
        // Copied first: EndSession takes the session out of m_session, and the reference may not
        // be used after it.
        const LogicMsg request = session.StartRequest();
        EndSession(true);
        Answer(request, result);
        return;
    }
    SendRtsp(session, kCodeRtspPlay);
}

void CDevTalkProcessor::OnPlayAnswer(const LogicMsg& answer, const LogicMsg&) {
    if (!m_session || m_session->RequestSeq() != answer.body.contextId) {
        return;
    }
    const LogicMsg request = m_session->StartRequest();
    // SETUP has succeeded by now, so a refused PLAY ends with both a CMS stop and a TEARDOWN. The
    // caller gets the PLAY result either way.
    if (answer.body.result != kBusOk) {
        EndSession(true);
    } else {
        m_session->talking = true;
    }
    Answer(request, answer.body.result);
}

// ---- stop -----------------------------------------------------------------------------------

int CDevTalkProcessor::StopTalk(const LogicMsg& msg) {
    TalkRecord record;
    if (!Store().Talks().Get(TalkView(msg.body).Number(), &record)) {
        return kTalkNoRecord;
    }
    const std::string target(record.deviceId, strnlen(record.deviceId, sizeof record.deviceId));
    // Refuses a stop meant for another device than the running talk's. With no talk at all the
    // stop succeeds, so a repeated stop is answered with kTalkOk.
    if (m_session && m_session->TargetId() != target) {
        return kTalkFailed;
    }
    // A start still waiting for its address is dropped here as well; a grant that arrives later
    // finds no matching session and is stopped in OnTalkAddress.
    EndSession(true);
    Answer(msg, kTalkOk);
    return kBusOk;
}

// The device lookup only chooses the reason reported: no such device, not online, or the stop
// itself.
void CDevTalkProcessor::OnStopAll() {
    if (!m_session) {
        return;
    }
    const std::string target = m_session->TargetId();
    DeviceTarget device;
    int32_t reason = kTalkEndedStopAll;
    if (!ResolveDeviceTarget(Store(), target, Store().IsDevice(target), &device)) {
        reason = kTalkEndedNoDevice;
    } else if (Store().GetDeviceStatus(device.deviceId) != 1) {
        reason = kTalkEndedOffline;
    }
    // The organisation carries no word that keeps a talk alive: an online device's talk ends
    // too (reason 1).
    const EndedTalk ended = Ended(*m_session);
    EndSession(true);
    NotifyEnded(reason, ended);
}

void CDevTalkProcessor::OnServerNotice(const LogicMsg& msg) {
    if (!m_session) {
        return;
    }
    const MediaServerNoticeView notice(msg.body);
    // Either address of the notice may name a server this talk uses. That server is taken as lost,
    // so the session ends without a TEARDOWN, and no CMS stop is sent either.
    if (m_session->UsesServer(notice.Host(), notice.Port()) ||
        m_session->UsesServer(notice.AlternateHost(), notice.AlternatePort())) {
        const EndedTalk ended = Ended(*m_session);
        EndSession(false);
        NotifyEnded(kTalkEndedServerLost, ended);
    }
}

void CDevTalkProcessor::OnMediaLost(const LogicMsg& msg) {
    if (!m_session || m_session->RequestSeq() != msg.body.contextId) {
        return;  // a session that has ended since
    }
    // Starting or running, the talk is lost: the caller learns it from event 10, once the
    // session is gone, so that a talk started from that notice is not refused.
    const EndedTalk ended = Ended(*m_session);
    // For a talk still starting, EndSession sends only what its progress calls for: a CMS stop
    // once a handle was granted, a TEARDOWN once SETUP was answered.
    if (!m_session->talking) {
        // Still starting: its pending SETUP or PLAY answer finds no session.
        EndSession(true);
    } else {
        // The CMS is told, the dead connection is not.
        if (m_session->cmsTalkHandle != 0) {
            SendStopTalk(m_session->cmsTalkHandle, m_session->TargetId());
            m_session->cmsTalkHandle = 0;
        }
        EndSession(false);
    }
    NotifyEnded(kTalkEndedServerLost, ended);
}

// With notifyPeers false a server talk gets neither CMS stop nor TEARDOWN; a direct talk has its
// voice channel stopped in both cases. Without a session only the address deadline is cleared, so
// calling it again does no harm.
void CDevTalkProcessor::EndSession(bool notifyPeers) {
    m_addressDeadlineMs = 0;
    if (!m_session) {
        return;
    }
    // Moving the session out leaves m_session empty for the rest of the call; the session is
    // destroyed on return unless m_closing takes it over.
    SessionPtr session = std::move(m_session);
    session->EndReceiving();  // capture and the talk port stop here, whatever follows
    if (session->Visitor() != nullptr) {
        const long voice = session->VoiceHandle();
        if (voice >= 0) {
            session->Visitor()->StopVoice(voice);
            session->SetVoiceHandle(-1);
        }
        return;  // the session and its visitor reference go now
    }
    if (!notifyPeers) {
        return;
    }
    if (session->cmsTalkHandle != 0) {
        SendStopTalk(session->cmsTalkHandle, session->TargetId());
    }
    if (session->Module() && !session->rtspSession.empty()) {
        SendRtsp(*session, kCodeRtspTeardown);
        // Read before the call below, since the order in which arguments are evaluated is not
        // fixed and the session might already have been moved from.
        const int32_t seq = session->RequestSeq();
        // The session owns the module that carries the TEARDOWN, so it is kept until
        // OnTeardownAnswer releases it under this number or FreeExpired drops it.
        m_closing.Close(seq, std::move(session), false);
    }
}

void CDevTalkProcessor::OnTeardownAnswer(const LogicMsg& answer) {
    m_closing.Release(answer.body.contextId);  // the request went out
}

// ---- messages -------------------------------------------------------------------------------

void CDevTalkProcessor::SendRtsp(CDevTalkSession& session, int32_t code) {
    LogicMsg msg;
    msg.body.code = code;
    msg.body.kind = kLogicRequest;
    RtspView(msg.body).SetTarget(session.url.c_str(), static_cast<int32_t>(session.token),
                                 session.rtspSession.c_str());
    // OnSetupAnswer and OnPlayAnswer compare this number with the current session, and
    // OnTeardownAnswer uses it to find the closing one.
    msg.body.contextId = session.RequestSeq();
    msg.src.module = kModuleTalk;
    Send(msg, session.Module());
}

// Takes the handle and target as values rather than a session, so that a grant whose talk has gone
// can be stopped too. It is a notification, so no answer is awaited.
void CDevTalkProcessor::SendStopTalk(int32_t cmsHandle, const std::string& target) {
    LogicMsg msg;
    msg.body.code = kCmsStopTalk;
    msg.body.kind = kLogicNotify;
    TalkView stop(msg.body);
    stop.SetCmsHandle(cmsHandle);
    stop.SetTargetId(target.c_str());
    msg.src.module = kModuleTalk;
    msg.dst.module = kModuleCms;
    Send(msg);
}

// Copies out what NotifyEnded needs, because the notice is sent after EndSession has taken the
// session away.
CDevTalkProcessor::EndedTalk CDevTalkProcessor::Ended(const CDevTalkSession& session) {
    return EndedTalk{TalkView(session.StartRequest().body).Number(), session.TargetId()};
}

void CDevTalkProcessor::NotifyEnded(int32_t reason, const EndedTalk& talk) {
    LogicMsg msg;
    msg.body.code = kTalkEventEnded;
    msg.body.kind = kLogicNotify;
    TalkView ended(msg.body);
    ended.SetEnded(reason, talk.number);
    ended.SetTargetId(talk.targetId.c_str());
    msg.src.module = kModuleTalk;
    msg.dst.module = kModuleApi;
    Send(msg);
}

// A null errorWord leaves the status word unset. The word is copied into the response before the
// call returns, so callers may pass the address of a local.
void CDevTalkProcessor::Answer(const LogicMsg& request, int32_t result, const int32_t* errorWord) {
    LogicMsg response;
    MakeResponseMsg(&response, request, result);
    if (errorWord) {
        AnswerView(response.body).SetStatusWord(*errorWord);
    }
    Send(response);
}

// Gives null for a module number other than the talk module's, which the caller must expect.
std::unique_ptr<CProcessorBase> CreateTalkProcessor(int module, CLogicMdl* core) {
    if (module != kModuleTalk) {
        return nullptr;
    }
    return std::make_unique<CDevTalkProcessor>(core);
}
