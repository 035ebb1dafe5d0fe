// An RTSP connection: sends and their results, splitting received bytes, diagnostics.

#include "sdk/protocol/rtsp/RTSPClient.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>

#include "sdk/protocol/base/SdkLog.h"
#include "sdk/protocol/http/CreateHTTPPacket.h"

namespace {

constexpr int kOverrunWindow = 1000;  // a completion overtakes entries at most this far below
enum DiagnosticKind { kBadPacket = 0, kFrameHandlerFault = 1, kDroppedFrame = 2 };

int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Holds a CNewMutex for a scope.
class MutexGuard {
public:
    explicit MutexGuard(CNewMutex* m) : m_mutex(m) { m_mutex->Lock(); }
    ~MutexGuard() { m_mutex->Unlock(); }
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;

private:
    CNewMutex* m_mutex;
};

// The method code of a received RTSP message -> the owner's operation.
using RequestHandler = int (IRTSPListener::*)(int, int, CRTSPPdu*);
struct MethodRoute {
    int methodCode;
    RequestHandler handler;
};
const MethodRoute kRoutes[] = {
    {kMethodOptions, &IRTSPListener::onOptions},
    {kMethodDescribe, &IRTSPListener::onDescribe},
    {kMethodAnnounce, &IRTSPListener::onAnnounce},
    {kMethodSetup, &IRTSPListener::onSetup},
    {kMethodPlay, &IRTSPListener::onPlay},
    {kMethodPause, &IRTSPListener::onPause},
    {kMethodTeardown, &IRTSPListener::onTeardown},
    {kMethodGetParameter, &IRTSPListener::onGetParameter},
    {kMethodSetParameter, &IRTSPListener::onSetParameter},
    {kMethodRecord, &IRTSPListener::onRecord},
};

RequestHandler HandlerFor(int methodCode) {
    for (const MethodRoute& route : kRoutes) {
        if (route.methodCode == methodCode) {
            return route.handler;
        }
    }
    return &IRTSPListener::onResponse;  // responses (-1), REDIRECT
}

// At most shown bytes of data as printable text (others as '.').
std::string Printable(const char* data, int length, int shown) {
    std::string text;
    for (int i = 0; i < length && i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        text += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '.';
    }
    return text;
}

}  // namespace

CRTSPClient::CRTSPClient(IRTSPListener* owner)
    : m_owner(owner),
      m_transportLock(new CThreadMutex()),
      m_tcp(nullptr),
      m_tableLock(new CThreadMutex()),
      m_sink([](const char* line) { sdklog::Text(line); }),
      m_clock(SteadyMs) {
    m_transportLock->AddRef();
    m_tableLock->AddRef();
    m_tcp = new TPTCPClient(m_transportLock, this);
}

CRTSPClient::~CRTSPClient() {
    delete m_tcp;
    m_tcp = nullptr;
    {
        MutexGuard guard(m_tableLock);
        for (auto& rows : m_sent) {
            for (SentEntry& entry : rows.second) {
                ReleaseEntry(entry);
            }
        }
        m_sent.clear();
        m_rawHeld = 0;
    }
    m_tableLock->Release();
    m_transportLock->Release();
}

int CRTSPClient::SendPdu(int messageId, CRTSPPdu* pdu) {
    if (pdu == nullptr) {
        return -1;
    }
    const char* bytes = pdu->GetRawData();
    int length = pdu->GetRawLength();
    if (HTTPCommon* message = pdu->GetMessage()) {
        if (message->Serialize() == nullptr) {
            return -1;
        }
        bytes = message->GetPacket();
        length = message->GetPacketLength();
    } else if (length == 0) {
        return 0;
    }
    // The transport lock is held from queueing to entering the table, so that the completion
    // (reported under the same lock on the polling thread) always finds the entry.
    MutexGuard transport(m_transportLock);
    if (pdu->GetMessage() == nullptr && RawQueueFull()) {
        return -1;
    }
    int sequence = m_tcp->Send(messageId, bytes, length);
    if (sequence == -1 && pdu->GetMessage() != nullptr) {
        m_tcp->ClearSendQueue();  // the queue limit was reached: start afresh once
        sequence = m_tcp->Send(messageId, bytes, length);
    }
    if (sequence < 0) {
        return sequence;
    }
    pdu->AddRef();
    SentEntry entry;
    entry.pdu = pdu;
    entry.raw = pdu->GetMessage() == nullptr;
    Keep(sequence, entry);
    return sequence;
}

int CRTSPClient::SendData(int messageId, char* data, int length) {
    if (data == nullptr || length <= 0) {
        return -1;
    }
    MutexGuard transport(m_transportLock);
    if (RawQueueFull()) {
        return -1;  // the caller keeps the block
    }
    const int sequence = m_tcp->Send(messageId, data, length);
    if (sequence < 0) {
        return sequence;  // the caller keeps the block
    }
    SentEntry entry;
    entry.block = data;
    entry.raw = true;
    Keep(sequence, entry);
    return sequence;
}

bool CRTSPClient::RawQueueFull() {
    MutexGuard table(m_tableLock);
    return m_rawHeld >= kMaxQueuedRawFrames;
}

void CRTSPClient::Keep(int sequence, SentEntry entry) {
    MutexGuard table(m_tableLock);
    entry.order = ++m_sendOrder;
    m_rawHeld += entry.raw ? 1 : 0;
    m_sent[sequence].push_back(entry);
}

void CRTSPClient::ReleaseEntry(SentEntry& entry) {
    if (entry.pdu != nullptr) {
        entry.pdu->Release();
    }
    delete[] entry.block;
    entry = SentEntry{};
}

int CRTSPClient::Connect(const char* ip, int port) {
    m_buffer.Clear();  // nothing of an earlier connection belongs to this one
    ++m_bufferEpoch;
    return m_tcp->Connect(ip, port);
}

int CRTSPClient::Close() {
    const int result = m_tcp->Close();
    m_buffer.Clear();
    ++m_bufferEpoch;
    return result;
}

int CRTSPClient::Poll() {
    return m_tcp->Poll();
}

int CRTSPClient::SetTimeout(int seconds, int microseconds) {
    return m_tcp->SetSelectTimeout(seconds, microseconds);
}

void CRTSPClient::DeliverFrame(int engineId, int socket, const char* frame, int payload) {
    try {
        m_owner->onRTPData(engineId, socket, frame + 4, payload,
                           static_cast<unsigned char>(frame[1]));
    } catch (...) {
        Diagnose(kFrameHandlerFault, "onRTPData error\n");
    }
}

int CRTSPClient::onData(int engineId, int socket, const char* data, int length) {
    // With nothing waiting before them, the whole interleaved frames at the front of the block
    // are handed on where they lie; only what follows them is kept. The media stream arrives
    // this way, so its bytes are not copied once more.
    if (m_buffer.GetLength() == 0) {
        const uint64_t epoch = m_bufferEpoch.load();
        while (length >= 4 && data[0] == '$') {
            const int payload =
                static_cast<unsigned char>(data[2]) << 8 | static_cast<unsigned char>(data[3]);
            if (length < 4 + payload) {
                break;
            }
            DeliverFrame(engineId, socket, data, payload);
            if (m_bufferEpoch.load() != epoch) {
                return 0;  // the connection was closed or made anew: the rest is not its
            }
            data += 4 + payload;
            length -= 4 + payload;
        }
        if (length == 0) {
            return 0;
        }
    }
    if (m_buffer.Append(length, data) != 0) {
        sdklog::Line("wtf: pdu buffer exceed ! debuging ??\n");
    }
    for (int unread = m_buffer.GetLength(); unread > 0; unread = m_buffer.GetLength()) {
        const char* front = m_buffer.GetData();
        if (front[0] == '$') {
            if (unread < 4) {
                break;
            }
            const int payload =
                static_cast<unsigned char>(front[2]) << 8 | static_cast<unsigned char>(front[3]);
            if (unread < 4 + payload) {
                break;
            }
            DeliverFrame(engineId, socket, front, payload);
            m_buffer.Consume(4 + payload);
            continue;
        }
        int consumed = 0;
        HTTPCommon* message = CreateHTTPPacket(front, unread, &consumed);
        if (message != nullptr && consumed > 0) {
            DispatchPacket(engineId, socket, message, consumed);
            continue;
        }
        delete message;  // only a message that consumed nothing
        if (!HandleUnparsed(unread)) {
            break;
        }
    }
    return 0;
}

bool CRTSPClient::HandleUnparsed(int unread) {
    const char* front = m_buffer.GetData();
    bool resynchronised = false;
    if (unread > kResyncThreshold) {
        // Skip to the first interleaved frame of channel 0.
        for (int i = 1; i < unread - 4; ++i) {
            if (front[i] == '$' && front[i + 1] == 0) {
                m_buffer.Consume(i);
                resynchronised = true;
                break;
            }
        }
    }
    const std::string shown = Printable(front, unread, kDiagnosticShownBytes);
    char line[160];
    std::snprintf(line, sizeof(line),
                  "CRTSPClient::onData() receive a bad http packet! buffer it. [%s] (%d bytes)\n",
                  shown.c_str(), unread);
    Diagnose(kBadPacket, line);
    // After a resynchronisation the frame at the front is handled at once; otherwise the bytes
    // wait for the rest of their message.
    return resynchronised;
}

int CRTSPClient::DispatchPacket(int engineId, int socket, HTTPCommon* message, int consumed) {
    // What was received decides who hears of it: wrapping marks every message RTSP.
    const bool rtsp = message->GetProtocol() == kProtocolRtsp;
    CRTSPPdu* pdu = nullptr;
    if (message->GetMessageKind() == kMessageRequest) {
        pdu = new CRTSPRequestPdu(static_cast<HTTPRequest*>(message));
    } else if (message->GetMessageKind() == kMessageResponse) {
        pdu = new CRTSPResponsePdu(static_cast<HTTPResponse*>(message));
    } else {
        delete message;
        m_buffer.Consume(consumed);
        return -1;
    }
    pdu->SetRawData(0, m_buffer.GetData(), consumed);
    m_buffer.Consume(consumed);
    pdu->AddRef();
    if (rtsp) {
        const int method =
            message->GetMessageKind() == kMessageRequest ? message->methodCode : kMethodNone;
        (m_owner->*HandlerFor(method))(engineId, socket, pdu);
    }
    pdu->Release();
    return 0;
}

int CRTSPClient::onClose(int engineId, int socket) {
    m_buffer.Clear();  // a half message of this connection never completes
    ++m_bufferEpoch;
    return m_owner->onClose(engineId, socket);
}

int CRTSPClient::onSendResult(int engineId, int messageId, int sequence, int bytes) {
    if (bytes == 0) {
        MutexGuard table(m_tableLock);
        ReleaseSend(sequence, true);
    }
    return 0;
}

int CRTSPClient::onSendDropped(int engineId, int messageId, int sequence, int unsentBytes) {
    MutexGuard table(m_tableLock);
    ReleaseSend(sequence, false);
    return 0;
}

bool CRTSPClient::ReleaseSend(int sequence, bool completed) {
    auto done = m_sent.find(sequence);
    if (done == m_sent.end()) {
        return false;
    }
    // Under a number that came round again the oldest entry is the one the report is about.
    const uint64_t order = done->second.front().order;
    if (completed) {
        // Entries queued before it under numbers at most kOverrunWindow below went out before
        // it; numbers further below are from before a wrap of the counter and stay.
        for (auto it = m_sent.begin(); it != done;) {
            std::deque<SentEntry>& rows = it->second;
            while (sequence - it->first <= kOverrunWindow && !rows.empty() &&
                   rows.front().order < order) {
                Forget(rows);
            }
            it = rows.empty() ? m_sent.erase(it) : std::next(it);
        }
    }
    Forget(done->second);
    if (done->second.empty()) {
        m_sent.erase(done);
    }
    return true;
}

void CRTSPClient::Forget(std::deque<SentEntry>& rows) {
    SentEntry& entry = rows.front();
    m_rawHeld -= entry.raw ? 1 : 0;
    ReleaseEntry(entry);
    rows.pop_front();
}

void CRTSPClient::Diagnose(int kind, const char* text) {
    std::lock_guard<std::mutex> lock(m_diagnosticLock);
    DiagnosticState& state = m_diagnostics[kind];
    const int64_t now = m_clock();
    if (state.shown && now - state.lastMs < kDiagnosticIntervalMs) {
        ++state.suppressed;
        return;
    }
    if (state.suppressed > 0) {
        char note[64];
        std::snprintf(note, sizeof(note), "(%d like lines not shown)\n", state.suppressed);
        m_sink(note);
    }
    m_sink(text);
    state.shown = true;
    state.lastMs = now;
    state.suppressed = 0;
}

void CRTSPClient::DiagnoseDroppedFrame(int channel, int length) {
    char line[96];
    std::snprintf(line, sizeof(line), "CRTSPClient: dropped a frame of channel %d (%d bytes)\n",
                  channel, length);
    Diagnose(kDroppedFrame, line);
}

void CRTSPClient::SetDiagnosticSink(DiagnosticSink sink) {
    std::lock_guard<std::mutex> lock(m_diagnosticLock);
    m_sink = std::move(sink);
}

void CRTSPClient::SetClock(Clock clock) {
    std::lock_guard<std::mutex> lock(m_diagnosticLock);
    m_clock = std::move(clock);
}

size_t CRTSPClient::PendingSends() {
    MutexGuard table(m_tableLock);
    size_t n = 0;
    for (const auto& rows : m_sent) {
        n += rows.second.size();
    }
    return n;
}
