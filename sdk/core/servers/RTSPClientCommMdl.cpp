// A media session's RTSP module: requests by bus code, answers by CSeq, connect and keep-alive.

#include "sdk/core/servers/RTSPClientCommMdl.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>

#include "sdk/core/servers/AddressHelpers.h"
#include "sdk/protocol/rtsp/RTSPDialect.h"

namespace {

// Whether new connections try the primary address first. Every module's thread reads and
// writes it; a lost update only changes which address the next module tries first.
std::atomic<int> g_preferPrimary{1};

constexpr int kMaxInterleavedLength = 65535;
constexpr int kMediaChannel = 0;  // the interleaved channel of the stream, both ways

void NoHeader(const LogicMsgBody&, HTTPRequest&) {}

void SetupTransport(const LogicMsgBody& b, HTTPRequest& r) {
    RTSPTransport::ForClientPort(RtspView(b).ClientPort()).Format(r.transport, sizeof(r.transport));
}

void PlayRange(const LogicMsgBody& b, HTTPRequest& r) {
    const RtspView play(b);
    switch (play.PlayKind()) {
        case kPlayClockRange:
            if (play.RangeStart() != 0 && play.RangeEnd() != 0) {
                RTSPRange::Clock(play.RangeStart(), play.RangeEnd())
                    .Format(r.range, sizeof(r.range));
            }
            break;
        case kPlayPlain:
            break;
        case kPlaySpeed:
            RTSPSpeed{play.Token()}.Format(r.speed, sizeof(r.speed));
            break;
        default:
            RTSPRange::Byte(static_cast<uint64_t>(play.RangeStart()))
                .Format(r.range, sizeof(r.range));
            break;
    }
}

// The request of each bus code: its method and the header it adds.
struct RequestRow {
    int32_t code;
    int methodCode;
    void (*addHeader)(const LogicMsgBody&, HTTPRequest&);
};
const RequestRow kRequestRows[] = {
    {kCodeRtspGetParameter, kMethodGetParameter, NoHeader},
    {kCodeRtspSetup, kMethodSetup, SetupTransport},
    {kCodeRtspPlay, kMethodPlay, PlayRange},
    {kCodeRtspPause, kMethodPause, NoHeader},
    {kCodeRtspTeardown, kMethodTeardown, NoHeader},
};

const RequestRow* RowFor(int32_t code) {
    for (const RequestRow& row : kRequestRows) {
        if (row.code == code) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

CRTSPClientCommMdl::CRTSPClientCommMdl(uint32_t keyLow, uint32_t keyHigh, CProcessorBase* parent)
    : CProcessorBase(parent, kParticipant),
      m_sessionKey(static_cast<int64_t>(static_cast<uint64_t>(keyHigh) << 32 | keyLow)),
      m_client(new CRTSPClient(this)),
      m_wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

size_t CRTSPClientCommMdl::QueuedSends() const {
    return m_client->PendingSends();
}

CRTSPClientCommMdl::~CRTSPClientCommMdl() {
    Stop();
    delete m_client;
    if (m_wakeFd >= 0) {
        close(m_wakeFd);
    }
}

void CRTSPClientCommMdl::SetAddress(const char* primary, int primaryPort, const char* alternate,
                                    int alternatePort) {
    CopyString(sizeof(m_primaryAddress), primary, m_primaryAddress);
    m_primaryPort = primaryPort;
    CopyString(sizeof(m_alternateAddress), alternate, m_alternateAddress);
    m_alternatePort = alternatePort;
}

void CRTSPClientCommMdl::SetTimings(const RTSPModuleTimings& timings) {
    m_timings = timings;
}

bool CRTSPClientCommMdl::PreferPrimary() {
    return g_preferPrimary.load() != 0;
}

void CRTSPClientCommMdl::SetPreferPrimary(bool prefer) {
    g_preferPrimary.store(prefer ? 1 : 0);
}

int64_t CRTSPClientCommMdl::Now() const {
    return m_timings.clock ? m_timings.clock() : GetTickCountMs();
}

int CRTSPClientCommMdl::KeepAliveMs() const {
    return m_timings.keepAliveMs > 0 ? m_timings.keepAliveMs
                                     : static_cast<int>(Timeouts().rtspKeepAliveMs);
}

int CRTSPClientCommMdl::OnRequest(const LogicMsg& msg) {
    const LogicMsgBody& b = msg.body;
    const RequestRow* row = RowFor(b.code);
    if (row == nullptr) {
        return Answer(msg, kBusNotHandled);
    }
    const int32_t seq = NextRequestId();
    CRTSPRequestPdu* pdu = new CRTSPRequestPdu();
    pdu->AddRef();
    HTTPRequest& request = *pdu->GetRequest();
    request.methodCode = row->methodCode;
    const RtspView words(b);
    CopyString(sizeof(request.session), words.Session(), request.session);
    std::snprintf(request.cseq, sizeof(request.cseq), "%" PRIu32, static_cast<uint32_t>(seq));
    RTSPTokenUrl url;
    url.base = words.Url();
    url.token = static_cast<uint32_t>(words.Token());
    url.Format(request.url, sizeof(request.url));
    row->addHeader(b, request);

    int result = kBusOk;
    if (b.code == kCodeRtspTeardown && m_peerClosed && !m_connected) {
        // The server closed the connection, and the session with it: no connection is made
        // again only to end it.
        result = kRtspResultNoConnection;
    } else if (Connect() != 0) {
        result = kRtspResultNoConnection;
    } else if (m_client->SendPdu(0, pdu) < 0) {
        result = kBusNotSent;
    } else {
        LogicMsg pending;
        pending.body.seq = seq;
        pending.body.contextId = PushContext(msg);
        pending.body.deadlineMs = b.deadlineMs;
        AddPending(pending);
        NoteSent(msg, seq);
    }
    pdu->Release();
    return result == kBusOk ? kBusOk : Answer(msg, result);
}

int CRTSPClientCommMdl::Answer(const LogicMsg& request, int32_t result, bool unanswered) {
    LogicMsg answer;
    MakeResponseMsg(&answer, request, result);
    RtspView words(answer.body);
    words.SetModuleKey(m_sessionKey);
    words.SetUnanswered(unanswered);
    Send(answer);
    return kBusOk;
}

void CRTSPClientCommMdl::NoteSent(const LogicMsg& request, int32_t seq) {
    const int64_t now = Now();
    switch (request.body.code) {
        case kCodeRtspSetup:
        case kCodeRtspPlay:
            m_awaited.push_back({seq, now + Timeouts().rtspAnswerMs});
            break;
        case kCodeRtspPause:
        case kCodeRtspTeardown:
            EndExpectedStream();
            break;
        case kCodeRtspGetParameter:
            if (m_keepAliveSentMs == 0) {
                m_keepAliveSentMs = now;
            }
            break;
        default:
            break;
    }
}

void CRTSPClientCommMdl::NoteAnswered(const LogicMsg& request, int32_t seq, int status) {
    m_awaited.erase(std::remove_if(m_awaited.begin(), m_awaited.end(),
                                   [seq](const Awaited& a) { return a.seq == seq; }),
                    m_awaited.end());
    if (request.body.code == kCodeRtspGetParameter) {
        m_keepAliveSentMs = 0;
    } else if (request.body.code == kCodeRtspPlay && status >= 200 && status <= 299) {
        m_streamExpected = true;  // the stream runs: the watchdog counts from now
        m_lastReceiveMs = Now();
    }
}

void CRTSPClientCommMdl::AnswerOverdue(int64_t now) {
    for (auto it = m_awaited.begin(); it != m_awaited.end();) {
        if (now < it->deadlineMs) {
            ++it;
            continue;
        }
        const int32_t seq = it->seq;
        it = m_awaited.erase(it);
        LogicMsg pending;
        LogicMsg request;
        if (TakePending(seq, &pending) != 0 || PopContext(pending.body.contextId, &request) != 0) {
            continue;
        }
        if (request.body.code == kCodeRtspSetup) {
            m_lateSetups[seq] = request;
        }
        Answer(request, kBusRtspStatus, true);
    }
}

bool CRTSPClientCommMdl::TearDownLateSetup(const HTTPResponse& response) {
    auto late = m_lateSetups.find(static_cast<int32_t>(ParseDecimal(response.cseq)));
    if (late == m_lateSetups.end()) {
        return false;
    }
    LogicMsg teardown = late->second;
    m_lateSetups.erase(late);
    if (response.statusCode >= 200 && response.statusCode <= 299 && response.session[0] != '\0') {
        // Nobody waits for it: its answer goes to the parent, which matches nothing with it.
        teardown.body.code = kCodeRtspTeardown;
        teardown.body.SetTextB(response.session);
        OnRequest(teardown);
    }
    return true;
}

void CRTSPClientCommMdl::EndExpectedStream() {
    if (m_streamExpected) {
        // A keep-alive sent while the stream's data was the judge is not held against the
        // server now: only one sent from here on counts.
        m_keepAliveSentMs = 0;
    }
    m_streamExpected = false;
}

bool CRTSPClientCommMdl::SendsStalled(int64_t now) {
    if (!m_watchSending || !m_client->RawQueueFull()) {
        m_sendsFullSinceMs = 0;
        return false;
    }
    if (m_sendsFullSinceMs == 0) {
        m_sendsFullSinceMs = now;
    }
    return now - m_sendsFullSinceMs > Timeouts().mediaStallMs;
}

void CRTSPClientCommMdl::CheckStall(int64_t now) {
    if (!m_connected) {
        return;
    }
    const int64_t bound = Timeouts().mediaStallMs;
    // A server owes no answer to a keep-alive: while a stream is expected, its data alone
    // proves the server alive.
    const bool silent = m_watchReceiving && m_streamExpected && now - m_lastReceiveMs > bound;
    const bool unanswered = m_watchReceiving && !m_streamExpected && m_keepAliveSentMs != 0 &&
                            now - m_keepAliveSentMs > bound;
    const bool unread = SendsStalled(now);
    if (!silent && !unanswered && !unread) {
        return;
    }
    m_sendsFullSinceMs = 0;
    m_client->Close();
    m_connected = false;
    m_peerClosed = true;
    m_streamExpected = false;
    m_keepAliveSentMs = 0;
    onStreamEvent(kRtspEventConnectionClosed);
}

int64_t CRTSPClientCommMdl::NextDutyAt() const {
    int64_t at = -1;
    const auto earliest = [&at](int64_t t) { at = at < 0 ? t : std::min(at, t); };
    for (const Awaited& a : m_awaited) {
        earliest(a.deadlineMs);
    }
    if (m_sendsFullSinceMs != 0 && m_connected) {
        earliest(m_sendsFullSinceMs + Timeouts().mediaStallMs + 1);
    }
    if (m_watchReceiving && m_connected) {
        const int64_t bound = Timeouts().mediaStallMs;
        if (m_streamExpected) {
            earliest(m_lastReceiveMs + bound + 1);
        } else if (m_keepAliveSentMs != 0) {
            earliest(m_keepAliveSentMs + bound + 1);
        }
    }
    return at;
}

int CRTSPClientCommMdl::Connect() {
    if (m_connected) {
        return 0;
    }
    if (m_connectedPort != 0) {
        return ConnectOne(m_connectedAddress, m_connectedPort, true);
    }
    // The primary address is used as given; the alternate may be a host name. The address
    // that connects second becomes the one every module tries first.
    struct Candidate {
        const char* address;
        int port;
        bool isPrimary;
    };
    const Candidate primary{m_primaryAddress, m_primaryPort, true};
    const Candidate alternate{m_alternateAddress, m_alternatePort, false};
    const bool preferPrimary = PreferPrimary();
    const Candidate& first = preferPrimary ? primary : alternate;
    const Candidate& second = preferPrimary ? alternate : primary;
    if (ConnectOne(first.address, first.port, !first.isPrimary) == 0) {
        return 0;
    }
    if (ConnectOne(second.address, second.port, !second.isPrimary) != 0) {
        return -1;
    }
    SetPreferPrimary(second.isPrimary);
    return 0;
}

int CRTSPClientCommMdl::ConnectOne(const char* address, int port, bool resolve) {
    char dotted[64];
    if (port == 0 || address[0] == '\0') {
        return -1;
    }
    if (resolve && !ResolveIPv4(address, dotted, sizeof(dotted))) {
        return -1;
    }
    m_client->SetTimeout(m_timings.connectWaitSeconds, 0);
    const int id = m_client->Connect(resolve ? dotted : address, port);
    m_client->SetTimeout(0, 0);
    if (id < 0) {
        return -1;
    }
    m_connectionId = id;
    m_connected = true;
    m_peerClosed = false;
    if (address != m_connectedAddress) {
        CopyString(sizeof(m_connectedAddress), address, m_connectedAddress);
    }
    m_connectedPort = port;
    return 0;
}

int CRTSPClientCommMdl::onResponse(int engineId, int socket, CRTSPPdu* pdu) {
    const HTTPCommon* message = pdu->GetMessage();
    if (message->GetMessageKind() != kMessageResponse) {
        return -1;  // a server request such as REDIRECT: nothing waits for it
    }
    const auto& response = static_cast<const HTTPResponse&>(*message);
    LogicMsg pending;
    LogicMsg request;
    const int32_t seq = static_cast<int32_t>(ParseDecimal(response.cseq));
    if (TakePending(seq, &pending) != 0 || PopContext(pending.body.contextId, &request) != 0) {
        TearDownLateSetup(response);
        return -1;
    }
    NoteAnswered(request, seq, response.statusCode);
    if (response.statusCode < 200 || response.statusCode > 299) {
        return Answer(request, kBusRtspStatus);
    }
    LogicMsg answer;
    MakeResponseMsg(&answer, request, kBusOk);
    RtspView words(answer.body);
    words.SetModuleKey(m_sessionKey);
    words.SetUnanswered(false);
    if (request.body.code == kCodeRtspSetup) {
        words.SetSetupHeaders(response.session, response.transport);
    }
    Send(answer);
    return 0;
}

int CRTSPClientCommMdl::onRTPData(int engineId, int socket, const char* payload, int length,
                                  int channel) {
    if (channel != kMediaChannel) {
        // Only the media channel is the stream: nothing else reaches the decoder, the stream
        // callback or a recording.
        m_client->DiagnoseDroppedFrame(channel, length);
        return 0;
    }
    if (length > 0) {
        m_lastReceiveMs = Now();
    } else if (m_watchedStream == WatchedStream::kRecording) {
        EndExpectedStream();  // the recording's end mark: nothing more comes
    }
    return m_listener != nullptr ? m_listener->OnRTSPData(0, payload, length, nullptr) : 0;
}

int CRTSPClientCommMdl::onStreamEvent(int value) {
    return m_listener != nullptr ? m_listener->OnRTSPEvent(value) : 0;
}

int CRTSPClientCommMdl::onClose(int engineId, int socket) {
    m_connected = false;
    m_peerClosed = true;
    m_streamExpected = false;
    m_keepAliveSentMs = 0;
    onStreamEvent(kRtspEventConnectionClosed);  // a running stream has lost its source
    return 0;
}

int CRTSPClientCommMdl::SendInterleaved(const char* data, int length) {
    if (length < 0 || length > kMaxInterleavedLength || (data == nullptr && length > 0)) {
        return -1;
    }
    if (!m_connected) {
        return -1;  // nothing is kept for a connection that may never come
    }
    const char header[4] = {'$', kMediaChannel, static_cast<char>(length >> 8),
                            static_cast<char>(length & 0xFF)};
    CRTSPPdu* pdu = new CRTSPPdu();
    pdu->AddRef();
    pdu->SetRawData(sizeof(header), data, length, header);
    const int sequence = m_client->SendPdu(m_connectionId, pdu);
    pdu->Release();
    if (sequence < 0) {
        return -1;
    }
    m_lastSendMs = Now();
    Wake();  // the module's thread writes it
    return 0;
}

int CRTSPClientCommMdl::Run() {
    // The idle check comes first, so that the first pass dates the module before it handles
    // anything.
    const int64_t now = Now();
    const int64_t last = m_lastSendMs.load();
    if (last == 0) {
        m_lastSendMs = now;
    } else if (m_connected && now - last > KeepAliveMs()) {
        // Only code and kind: the URL is "?token=0" and there is no Session header.
        LogicMsg keepAlive;
        keepAlive.body.code = kCodeRtspGetParameter;
        keepAlive.body.kind = kLogicRequest;
        Post(keepAlive);
        m_lastSendMs = now;
    }
    const bool busIdle = ProcessOne() != 0;
    if (m_connected) {
        m_client->Poll();
    }
    AnswerOverdue(now);
    CheckStall(Now());
    // Bytes that arrived after the poll, or queued sends with room to go, end the wait at once:
    // a pass that received needs no second poll to find the socket empty before it waits.
    if (busIdle && !IsStopped()) {
        WaitIdle();
    }
    return 0;
}

int CRTSPClientCommMdl::Post(const LogicMsg& msg) {
    CProcessorBase::Post(msg);
    Wake();
    return 0;
}

void CRTSPClientCommMdl::Wake() {
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        (void)!write(m_wakeFd, &one, sizeof one);
    }
}

bool CRTSPClientCommMdl::Kill(int unused) {
    CProcessorBase::Kill(unused);
    Wake();
    return true;
}

int CRTSPClientCommMdl::IdleWaitMs() const {
    int64_t wait = -1;
    const int64_t now = Now();
    if (m_connected) {  // the pass after the wait sends the keep-alive
        wait = std::max<int64_t>(0, m_lastSendMs.load() + KeepAliveMs() + 1 - now);
    }
    const int64_t duty = NextDutyAt();
    if (duty >= 0) {
        const int64_t dutyWait = std::max<int64_t>(0, duty - now);
        wait = wait < 0 ? dutyWait : std::min(wait, dutyWait);
    }
    // A clock of its own moves without waking the wait, and without a wake descriptor (none was
    // left to the process) neither a post nor a stop ends it: either way it looks again soon.
    if (m_timings.clock || m_wakeFd < 0) {
        wait = wait < 0 ? m_timings.idleSleepMs : std::min<int64_t>(wait, m_timings.idleSleepMs);
    }
    return static_cast<int>(std::min<int64_t>(wait, std::numeric_limits<int>::max()));
}

void CRTSPClientCommMdl::WaitIdle() {
    // A descriptor below 0 is not waited for; without either the wait is a plain pause.
    const short socketEvents = POLLIN | (QueuedSends() > 0 ? POLLOUT : 0);
    pollfd fds[2] = {{m_wakeFd, POLLIN, 0},
                     {m_connected ? m_client->Socket() : -1, socketEvents, 0}};
    if (poll(fds, 2, IdleWaitMs()) > 0 && (fds[0].revents & POLLIN)) {
        uint64_t drained;
        (void)!read(m_wakeFd, &drained, sizeof drained);
    }
}
