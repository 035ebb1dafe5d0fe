#pragma once
// One RTSP/1.0 connection over a TPTCPClient: sends RTSP messages and raw interleaved frames,
// and splits the received bytes into RTSP messages (handed to the owner by method, wrapped in
// PDUs) and interleaved frames ('$', channel, 16-bit big-endian length, payload; handed to the
// owner's onRTPData straight from the receive buffer).

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>

#include "sdk/protocol/rtsp/IRTSPListener.h"
#include "sdk/protocol/rtsp/RTSPBuffer.h"
#include "sdk/protocol/rtsp/RTSPPdu.h"
#include "sdk/protocol/tcp/ITPListener.h"
#include "sdk/protocol/tcp/TPTCPClient.h"

// The operations of an RTSP connection.
class CRTSPBase {
public:
    virtual ~CRTSPBase() = default;
    virtual int SendPdu(int messageId, CRTSPPdu* pdu) = 0;
    virtual int Connect(const char* ip, int port) = 0;
    virtual int Close() = 0;
    virtual int Poll() = 0;
};

// Threads: the owner's thread calls Poll in its loop; every IRTSPListener call runs inside Poll
// on that thread. SendPdu and SendData may be called from any thread (the transport has a real
// lock, re-entrant for the polling thread, so the owner may send from its listener calls).
// Connect, Close, SetTimeout and the destructor belong to the owner's thread.
// After the destructor returns no listener call is made.
class CRTSPClient : public CRTSPBase, public ITPListener {
public:
    // Milliseconds of a monotonic clock (for the rate of diagnostics).
    using Clock = std::function<int64_t()>;
    // Receives each diagnostic line (default: standard output).
    using DiagnosticSink = std::function<void(const char* line)>;

    static constexpr int kResyncThreshold = 10240;  // unparsable bytes tolerated before resync
    static constexpr int kDiagnosticIntervalMs = 1000;
    static constexpr int kDiagnosticShownBytes = 64;
    // Raw frames (PDUs without a message, and blocks) held at most; more are refused, so that
    // frames queued for a connection that does not come cannot pile up.
    static constexpr size_t kMaxQueuedRawFrames = 8192;

    // owner: receives every event; not owned.
    explicit CRTSPClient(IRTSPListener* owner);
    // Destroys the transport first (no more callbacks), then releases every PDU and frees every
    // raw block still waiting for its send to complete.
    ~CRTSPClient() override;

    // Serialises the PDU's message (or takes its raw bytes) and queues it. Returns the send
    // sequence (>= 0), 0 for a raw PDU without bytes, or < 0 (null PDU, a message that cannot be
    // serialised, a refused send). On success the client holds a reference until the bytes are
    // sent or dropped; the caller keeps its own reference and may release it at once.
    int SendPdu(int messageId, CRTSPPdu* pdu) override;
    // A raw PDU is refused (-1) while kMaxQueuedRawFrames raw frames are held.
    // Queues length bytes of a block allocated with new[]. Returns the sequence, after which the
    // client owns the block (freed with delete[] once sent or dropped); -1 for no data, a
    // length <= 0 or kMaxQueuedRawFrames raw frames held, or the transport's negative result, in
    // which case the caller keeps the block.
    virtual int SendData(int messageId, char* data, int length);
    // The transport's Connect: the socket, or < 0. The owner sets the wait with SetTimeout.
    int Connect(const char* ip, int port) override;
    // Closes the connection; queued sends are dropped (and their PDUs released) now. Connect,
    // Close and a peer close empty the receive buffer.
    int Close() override;
    // One pass of the transport: -1 (not connected or failed), 0 (work done) or 1 (idle).
    int Poll() override;
    // The transport's wait for Connect and Poll.
    virtual int SetTimeout(int seconds, int microseconds);

    // ITPListener of the transport.
    int onData(int engineId, int socket, const char* data, int length) override;
    int onClose(int engineId, int socket) override;
    int onSendResult(int engineId, int messageId, int sequence, int bytes) override;
    int onSendDropped(int engineId, int messageId, int sequence, int unsentBytes) override;

    // Tells, at the rate of the other diagnostics, that the owner dropped an interleaved frame of
    // a channel that it does not take. Any thread.
    void DiagnoseDroppedFrame(int channel, int length);
    void SetDiagnosticSink(DiagnosticSink sink);
    void SetClock(Clock clock);
    // Sends whose bytes are still held (PDUs and raw blocks).
    size_t PendingSends();
    // Whether kMaxQueuedRawFrames raw frames are held (further ones are refused). Any thread.
    bool RawQueueFull();
    // The connection's socket, or -1: for an owner that waits on it between passes.
    int Socket() const { return m_tcp->GetSocket(); }

private:
    // Calls the owner for one interleaved frame (frame points at its '$').
    void DeliverFrame(int engineId, int socket, const char* frame, int payload);
    // Calls the owner for one message (which this call owns) and consumes its bytes.
    int DispatchPacket(int engineId, int socket, HTTPCommon* message, int consumed);
    // Handles unread bytes that are not a message yet; false ends the receive loop.
    bool HandleUnparsed(int length);
    // Prints a diagnostic line at most once per kDiagnosticIntervalMs for its kind.
    void Diagnose(int kind, const char* text);
    // What a queued row points into: a PDU (one reference) or a block.
    struct SentEntry {
        uint64_t order = 0;  // place in the order of sending
        CRTSPPdu* pdu = nullptr;
        char* block = nullptr;
        bool raw = false;  // a raw frame (counted against kMaxQueuedRawFrames)
    };
    // Keeps an entry under its row's sequence, after the entries already there.
    void Keep(int sequence, SentEntry entry);
    // Removes and frees the oldest entry of sequence and, for a completion, the earlier entries
    // that it overtook. Table lock held.
    bool ReleaseSend(int sequence, bool completed);
    // Frees the oldest entry of one sequence. Table lock held.
    void Forget(std::deque<SentEntry>& rows);
    static void ReleaseEntry(SentEntry& entry);

    IRTSPListener* m_owner;
    CThreadMutex* m_transportLock;  // one reference held
    TPTCPClient* m_tcp;
    CRTSPBuffer m_buffer;
    // Changes whenever the receive buffer is emptied for a new or closed connection.
    std::atomic<uint64_t> m_bufferEpoch{0};
    CThreadMutex* m_tableLock;  // one reference held
    // Entries by the transport's 16-bit sequence; a number that came round again while its
    // earlier row is still queued keeps both, in the order they were sent.
    std::map<int, std::deque<SentEntry>> m_sent;
    uint64_t m_sendOrder = 0;
    size_t m_rawHeld = 0;

    std::mutex m_diagnosticLock;
    DiagnosticSink m_sink;
    Clock m_clock;
    struct DiagnosticState {
        bool shown = false;
        int64_t lastMs = 0;
        int suppressed = 0;
    };
    DiagnosticState m_diagnostics[3];
};
