// The CMS and DMS modules' shared connection: TCP client, parser, sends and kept messages.

#include "sdk/core/servers/ServerCommMdlBase.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "sdk/core/bus/ProcessorBase.h"
#include "sdk/core/bus/SessionTimings.h"
#include "sdk/protocol/base/FieldText.h"
#include "sdk/protocol/messages/CYQMessage.h"
#include "sdk/protocol/tcp/TPTCPClient.h"

// The parser is given this object as its listener, so decoded messages come back through OnCmd and
// OnLargeCmd. The eventfd is non-blocking, so neither Wake nor the drain in RunOnce can hang; when
// it could not be made it stays negative, which each user of it checks or tolerates.
CServerCommMdlBase::CServerCommMdlBase(int64_t moduleKey, CLogicMdl* logic)
    : m_moduleKey(moduleKey),
      m_logic(logic),
      m_parser(std::make_unique<CCmdStreamParser>(static_cast<ICmdListener*>(this))),
      m_wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

CServerCommMdlBase::~CServerCommMdlBase() {
    // With the parser gone first, the ResetParser call inside DeleteClient finds null and does
    // nothing.
    m_parser.reset();
    DeleteClient();
    ReleaseSent();
    if (m_wakeFd >= 0) {
        close(m_wakeFd);
    }
}

void CServerCommMdlBase::Wake() {
    if (m_wakeFd >= 0) {
        // The eventfd adds up what is written, so several wakes before a drain end one wait and a
        // single read clears them all.
        uint64_t one = 1;
        (void)!write(m_wakeFd, &one, sizeof one);
    }
}

int CServerCommMdlBase::RunOnce(CProcessorBase& module) {
    // The queue and the socket are both served before either result is looked at, so a busy bus
    // queue cannot starve the connection.
    const bool queueIdle = module.ProcessOne() != 0;
    // Poll answers 1 when the socket had nothing, -1 without a socket (timers still fire).
    const bool socketIdle = !m_client || m_client->Poll() != 0;
    if (!queueIdle || !socketIdle || module.IsStopped()) {
        return 0;
    }
    // poll skips an entry with a negative descriptor, so a missing wake descriptor needs no case
    // of its own here.
    pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {-1, POLLIN, 0}};
    nfds_t count = 1;
    if (m_client && m_client->GetSocket() >= 0) {
        fds[1].fd = m_client->GetSocket();
        // Rows queued by the pass (a timer's heartbeat) are written when the socket has room.
        fds[1].events = POLLIN | (m_client->GetSendQueue()->empty() ? 0 : POLLOUT);
        count = 2;
    }
    // The wake is drained before the next pass looks at the queue; a post that comes after the
    // drain makes the descriptor readable again and is not lost. Socket bytes are left for the
    // next pass's Poll.
    if (poll(fds, count, IdleWaitMs(module)) > 0 && (fds[0].revents & POLLIN)) {
        uint64_t drained;
        (void)!read(m_wakeFd, &drained, sizeof drained);
    }
    return 0;
}

// Takes the nearer of the client's next timer and the module's next duty, where a negative value
// means none. A timer due in 400 ms and a duty in 250 give 250; with neither the result is -1 and
// poll waits without end; with a clock of its own both cases give 10.
int CServerCommMdlBase::IdleWaitMs(CProcessorBase& module) const {
    constexpr int64_t kRecheckMs = 10;
    int64_t wait = m_client ? m_client->NextTimerInMs() : -1;
    const int duty = module.NextDutyInMs();
    if (duty >= 0) {
        wait = wait < 0 ? duty : std::min<int64_t>(wait, duty);
    }
    // A clock of its own moves without waking the wait, and without a wake descriptor (none was
    // left to the process) neither a post nor a stop ends it: either way it looks again soon.
    if (Timings().timerMs || m_wakeFd < 0) {
        wait = wait < 0 ? kRecheckMs : std::min(wait, kRecheckMs);
    }
    return static_cast<int>(std::min<int64_t>(wait, std::numeric_limits<int>::max()));
}

void CServerCommMdlBase::CreateClient() {
    DeleteClient();
    m_client = std::make_unique<TPTCPClient>(nullptr, this);
    m_client->EnlargeRecvBuffer();
    if (SharedClock::Fn clock = Timings().timerMs.get()) {
        m_client->SetClock(std::move(clock));
    }
}

// The client must go before ReleaseSent, because its queued rows point into the kept messages and
// packets.
void CServerCommMdlBase::DeleteClient() {
    m_client.reset();  // queued rows are released unreported: their messages go with ReleaseSent
    m_connected = 0;
    ReleaseSent();
    ResetParser();
}

void CServerCommMdlBase::ResetParser() {
    if (m_parser) {
        m_parser->Reset();  // nothing of an old connection may be taken for the new one's
    }
}

// Messages are reference counted and need an explicit Release; packet buffers are freed when the
// map is cleared.
void CServerCommMdlBase::ReleaseSent() {
    for (auto& rows : m_sent) {
        for (SentEntry& entry : rows.second) {
            if (entry.message) {
                entry.message->Release();
            }
        }
    }
    m_sent.clear();
}

size_t CServerCommMdlBase::SentCount() const {
    size_t n = 0;
    for (const auto& rows : m_sent) {
        n += rows.second.size();
    }
    return n;
}

void CServerCommMdlBase::Keep(int sequence, SentEntry entry) {
    m_sent[sequence].push_back(std::move(entry));
}

int CServerCommMdlBase::ConnectTo(const char* host, int port) {
    if (!m_client || host == nullptr) {
        return -1;
    }
    // The wait is split into seconds and microseconds: 3500 ms becomes 3 and 500000. It applies to
    // this connect only and is set back to zero afterwards.
    const int waitMs = Timings().connectWaitMs;
    m_client->SetSelectTimeout(waitMs / 1000, (waitMs % 1000) * 1000);
    const int result = m_client->Connect(host, port);
    m_client->SetSelectTimeout(0, 0);
    // A failed connect leaves the flag, host and port as they were.
    if (result >= 0) {
        ResetParser();
        m_connected = 1;
        fieldtext::CutToFit(m_host, host);
        m_port = port;
    }
    return result;
}

// The reference taken here covers the queued row, which points into the message's own packet. Each
// failing path gives it back; on success it passes to the kept entry, and Forget or ReleaseSent
// releases it.
int CServerCommMdlBase::SendMessage(CYQMessage* msg) {
    if (msg == nullptr) {
        return kBusNotEncodable;
    }
    msg->AddRef();
    msg->id = m_userId;
    msg->unit = CYQUnitOpClient;
    msg->session = m_session;
    if (msg->Encode() < 0) {
        msg->Release();
        return kBusNotEncodable;
    }
    const HTTPCommon& http = msg->Http();
    // This is the transport's row number, under which the write is reported, not the message's own
    // sequence, which matches answers to requests.
    const int sequence =
        m_client ? m_client->Send(0, http.GetPacket(), http.GetPacketLength()) : -1;
    if (sequence < 0) {
        msg->Release();
        return kBusNotSent;
    }
    SentEntry entry;
    entry.message = msg;
    Keep(sequence, std::move(entry));
    return kBusOk;
}

int CServerCommMdlBase::SendLargeMessage(CYQMessage* msg, const char* body, int length) {
    if (msg == nullptr || length < 0 || (length > 0 && body == nullptr)) {
        return kBusNotEncodable;
    }
    HTTPCommon& http = msg->Http();
    http.contentTypeCode = kContentTypeOctetStream;
    http.contentLength = length;
    // A body of exactly kMaxBodyLength already takes the packet route below.
    if (length < HTTPCommon::kMaxBodyLength) {
        if (http.SetBody(body ? body : "", length) != 0) {
            return kBusNotEncodable;
        }
        return SendMessage(msg);
    }
    msg->id = m_userId;
    msg->unit = CYQUnitOpClient;
    msg->session = m_session;
    if (msg->Encode() < 0 || http.GetPacketLength() < length) {
        return kBusNotEncodable;
    }
    // The encoded length counts the declared content length although no body was set, so the
    // difference is the head: 20300 in all with a body of 20000 leaves 300 bytes to copy.
    const int headLength = http.GetPacketLength() - length;
    std::unique_ptr<char[]> packet(new (std::nothrow) char[static_cast<size_t>(length) + 1024]);
    // The buffer leaves 1024 bytes for the head, so a longer one must be refused before the
    // copies.
    if (!packet || headLength > 1024) {
        return kBusNotEncodable;
    }
    std::memcpy(packet.get(), http.GetPacket(), static_cast<size_t>(headLength));
    std::memcpy(packet.get() + headLength, body, static_cast<size_t>(length));
    const int sequence = m_client ? m_client->Send(0, packet.get(), headLength + length) : -1;
    if (sequence < 0) {
        return kBusNotSent;
    }
    // The row points into the packet and not into the message, so only the packet is kept.
    SentEntry entry;
    entry.packet = std::move(packet);
    Keep(sequence, std::move(entry));
    return kBusOk;
}

void CServerCommMdlBase::Forget(int sequence) {
    auto rows = m_sent.find(sequence);
    if (rows == m_sent.end()) {
        return;
    }
    // A sequence found in the map has at least one entry, since Keep adds one and the row is
    // erased here once it is empty.
    SentEntry oldest = std::move(rows->second.front());
    rows->second.pop_front();
    if (rows->second.empty()) {
        m_sent.erase(rows);
    }
    if (oldest.message) {
        oldest.message->Release();
    }
}

int CServerCommMdlBase::onData(int, int, const char* data, int length) {
    return m_parser->OnData(data, length);
}

int CServerCommMdlBase::onClose(int, int) {
    // Only the parser is cleared; the connected flag and the kept messages stay until
    // DeleteClient.
    ResetParser();
    return 0;
}

int CServerCommMdlBase::onSendResult(int, int, int sequence, int bytes) {
    // A report with any other count leaves the entry kept, as the row may still need its bytes.
    if (bytes == 0) {
        Forget(sequence);
    }
    return 0;
}

int CServerCommMdlBase::onSendDropped(int, int, int sequence, int) {
    Forget(sequence);  // the row will never be written: its message or packet is done with
    return 0;
}

int CServerCommMdlBase::onSendQueue(int, int, int, int) {
    return 0;
}

int CServerCommMdlBase::onTimer(int, int) {
    return 0;
}

int CServerCommMdlBase::OnCmd(int, int, CYQMessage* msg) {
    // Kind 1 is a push and any other kind is handled as an answer, whereas OnLargeCmd passes on
    // kind 2 alone.
    if (msg->GetKind() == 1) {
        OnPush(msg);
        return 0;
    }
    int length = 0;
    const char* body = msg->Http().GetBody(&length);
    HandleAnswer(msg, body, length);
    return 0;
}

int CServerCommMdlBase::OnLargeCmd(int, int, CYQMessage* msg, const char* body) {
    // Every answer that decoded with its large body reaches its row.
    if (msg->GetKind() == 2) {
        HandleAnswer(msg, body, msg->Http().contentLength);
    }
    return 0;
}

void CServerCommMdlBase::OnPush(CYQMessage*) {}

void CServerCommMdlBase::HandleAnswer(CYQMessage*, const char*, int) {}

// Takes over the references in out whatever the outcome: the message's is released on each path,
// and keep's passes to the kept request only when the send succeeded.
int SendRowOperation(CProcessorBase& module, CServerCommMdlBase& base, int built,
                     const ServerOutgoing& out, const LogicMsg& request) {
    if (built != kBusOk || out.msg == nullptr) {
        if (out.msg) {
            out.msg->Release();
        }
        if (out.keep) {
            out.keep->Release();
        }
        return built != kBusOk ? built : kBusFailed;
    }
    if (out.withAddress) {
        fieldtext::CutToFit(out.msg->host, base.Host());
        out.msg->port = static_cast<uint32_t>(base.Port());
    } else {
        out.msg->host[0] = '\0';
        out.msg->port = 0;
    }
    // The number must be set before sending, because the send encodes the message and the pending
    // record is filed under it.
    out.msg->sequence = static_cast<uint32_t>(module.NextRequestId());
    LogicMsg kept = request;  // without the payload, which goes once the request was sent
    kept.body.message = out.keep;
    kept.body.data = nullptr;
    const int result = SendForRequest(module, base, out.msg, kept, out.largeBody, out.largeLength);
    // Safe to release even while the row is queued: SendMessage holds its own reference and a
    // large packet is a copy.
    out.msg->Release();
    if (result != kBusOk && out.keep) {
        out.keep->Release();
    }
    return result;
}

int SendForRequest(CProcessorBase& module, CServerCommMdlBase& base, CYQMessage* msg,
                   const LogicMsg& request, const char* largeBody, int largeLength) {
    const int result = largeLength >= 0 ? base.SendLargeMessage(msg, largeBody, largeLength)
                                        : base.SendMessage(msg);
    if (result != kBusOk) {
        return result;
    }
    // Recorded only after a successful send, so a failure leaves nothing to undo. The answer
    // cannot come first, as it is read by a later Poll on this same thread.
    LogicMsg pending;
    pending.body.seq = static_cast<int32_t>(msg->sequence);
    pending.body.contextId =
        module.PushContext(request, request.body.message ? CProcessorBase::KeptMessage::kOwned
                                                         : CProcessorBase::KeptMessage::kBorrowed);
    pending.body.deadlineMs = request.body.deadlineMs;
    module.AddPending(pending);
    return kBusOk;
}

// Looks up in two steps: the sequence gives the pending record, whose context id gives the
// request. Both are taken out, so a second answer with the same sequence returns false.
bool TakeRequestOfAnswer(CProcessorBase& module, uint32_t sequence, LogicMsg* request) {
    LogicMsg pending;
    if (module.TakePending(static_cast<int32_t>(sequence), &pending) != 0) {
        return false;
    }
    return module.PopContext(pending.body.contextId, request) == 0;
}
