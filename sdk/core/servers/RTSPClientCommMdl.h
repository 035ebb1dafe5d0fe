#pragma once
// The RTSP media-control module of one media session (live video, playback or download, voice
// talk): a bus participant with its own thread that turns bus requests 1904-1908 into RTSP
// requests on its CRTSPClient, answers them when the server's response arrives (matched by
// CSeq), hands every interleaved frame to the session, connects on first use (primary or
// alternate address) and keeps an idle connection alive with GET_PARAMETER. SETUP and PLAY have
// a deadline (Timeouts().rtspAnswerMs); a watched stream that stalls is reported as closed.

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "sdk/core/bus/Clock.h"
#include "sdk/core/bus/ProcessorBase.h"
#include "sdk/core/bus/RtspCodes.h"
#include "sdk/core/servers/IRTSPCommListener.h"
#include "sdk/protocol/rtsp/RTSPClient.h"

// What tests shorten; the defaults are the module's own values.
struct RTSPModuleTimings {
    // GET_PARAMETER after this long without a send; 0: Timeouts().rtspKeepAliveMs.
    int keepAliveMs = 0;
    // A pass that found no bus message waits until the keep-alive is due; a posted request,
    // arriving bytes, a frame to send, room for queued bytes or a stop end it at once. With a
    // clock of its own (which moves without waking the wait), or when no wake descriptor could
    // be made, it waits at most this long.
    int idleSleepMs = 10;
    int connectWaitSeconds = 3;  // wait for a connection to be made
    TickClock clock;             // null: GetTickCountMs
};

// Threads: the module's own thread (ThreadBase::Start) runs the bus handling, the RTSP
// connection and every IRTSPCommListener call. SendInterleaved may be called from another
// thread (talk audio). SetAddress, SetListener and SetTimings belong before Start.
// The destructor stops the thread; no listener call is made after it returns.
class CRTSPClientCommMdl : public IRTSPListener, public CProcessorBase {
public:
    CRTSPClientCommMdl(uint32_t keyLow, uint32_t keyHigh, CProcessorBase* parent);
    ~CRTSPClientCommMdl() override;

    // The addresses to try (dotted IPv4 for the primary; the alternate may be a host name).
    void SetAddress(const char* primary, int primaryPort, const char* alternate, int alternatePort);
    void SetListener(IRTSPCommListener* listener) { m_listener = listener; }
    void SetTimings(const RTSPModuleTimings& timings);
    // What a watched connection carries: a live stream never ends, so an end mark on it is
    // not an end; a recording's end mark is.
    enum class WatchedStream { kLive, kRecording };
    // Watches receiving (live, playback and download streams): once a PLAY is answered and until
    // a PAUSE, a TEARDOWN or a recording's end mark, no stream data (frames of the media channel
    // with a payload) for Timeouts().mediaStallMs closes the connection and reports
    // kRtspEventConnectionClosed. While no stream is expected, a keep-alive unanswered that
    // long does the same; while one is, only its data proves the server alive. Any thread,
    // before or after Start().
    void WatchReceiving(WatchedStream stream) {
        m_watchedStream = stream;
        m_watchReceiving = true;
    }
    // Watches sending (talk): a connected server that reads nothing, so that the frames to send
    // stay at the client's cap for Timeouts().mediaStallMs, has its connection closed and
    // reported as kRtspEventConnectionClosed. Any thread, before or after Start().
    void WatchSending() { m_watchSending = true; }
    // Sends one interleaved frame on channel 0 and stamps the last-send time. Returns 0, or -1
    // when the frame is not sent: 65536 bytes or more, not connected, or the client holds as
    // many raw frames as it keeps.
    int SendInterleaved(const char* data, int length);
    // Sends whose bytes the RTSP client still holds.
    size_t QueuedSends() const;

    // Whether new connections try the primary address first; shared by every module.
    static bool PreferPrimary();
    static void SetPreferPrimary(bool prefer);

    int64_t SessionKey() const { return m_sessionKey; }
    bool IsConnected() const { return m_connected.load(); }

    // CProcessorBase
    int Run() override;
    int Post(const LogicMsg& msg) override;
    bool Kill(int unused = 0) override;  // also ends the idle wait (Stop calls it)
    int OnRequest(const LogicMsg& msg) override;

    // IRTSPListener
    int onClose(int engineId, int socket) override;
    int onResponse(int engineId, int socket, CRTSPPdu* pdu) override;
    int onRTPData(int engineId, int socket, const char* payload, int length, int channel) override;
    virtual int onStreamEvent(int value);

private:
    // Answers request to the parent with result and the session key (unanswered: the server
    // did not answer in time); returns 0.
    int Answer(const LogicMsg& request, int32_t result, bool unanswered = false);
    int Connect();
    // One connection attempt; resolve allows a host name. 0 or -1.
    int ConnectOne(const char* address, int port, bool resolve);
    int64_t Now() const;
    int KeepAliveMs() const;
    // Waits for arriving bytes, room for queued ones, a wake, or the keep-alive's time.
    void WaitIdle();
    // How long an idle pass may wait, in ms (below 0: without end).
    int IdleWaitMs() const;
    // Ends the thread's idle wait (any thread).
    void Wake();
    // Books kept for the deadlines and the watchdog as a request goes out or an answer comes.
    void NoteSent(const LogicMsg& request, int32_t seq);
    void NoteAnswered(const LogicMsg& request, int32_t seq, int status);
    // Answers each SETUP and PLAY whose deadline has passed as refused.
    void AnswerOverdue(int64_t now);
    // A late answer to a SETUP that was answered as refused: what it set up is torn down.
    // False when the answer is not such a one.
    bool TearDownLateSetup(const HTTPResponse& response);
    // Closes a stalled connection and reports it as closed.
    void CheckStall(int64_t now);
    // No stream is expected any more (PAUSE, TEARDOWN, a recording's end mark).
    void EndExpectedStream();
    // Whether the frames to send have been at the cap past the bound (WatchSending).
    bool SendsStalled(int64_t now);
    // When the next deadline or stall is due (below 0: none).
    int64_t NextDutyAt() const;

    const int64_t m_sessionKey;
    CRTSPClient* m_client;
    std::atomic<bool> m_connected{false};
    char m_connectedAddress[64] = {};
    int m_connectedPort = 0;
    char m_primaryAddress[64] = {};
    int m_primaryPort = 0;
    char m_alternateAddress[64] = {};
    int m_alternatePort = 0;
    std::atomic<int> m_connectionId{-1};
    std::atomic<int64_t> m_lastSendMs{0};
    IRTSPCommListener* m_listener = nullptr;
    RTSPModuleTimings m_timings;
    int m_wakeFd = -1;  // eventfd: a request was posted or a frame queued

    // Deadlines and the watchdog; the module's thread only.
    struct Awaited {
        int32_t seq;
        int64_t deadlineMs;
    };
    std::vector<Awaited> m_awaited;            // SETUPs and PLAYs sent, not answered yet
    std::map<int32_t, LogicMsg> m_lateSetups;  // SETUPs answered as refused, by CSeq
    // Set by the owner from any thread, read by the module's thread.
    std::atomic<bool> m_watchReceiving{false};
    std::atomic<WatchedStream> m_watchedStream{WatchedStream::kLive};
    bool m_streamExpected = false;  // a PLAY was answered; no PAUSE, TEARDOWN or end since
    int64_t m_lastReceiveMs = 0;    // the PLAY's answer or the last stream data since
    int64_t m_keepAliveSentMs = 0;  // 0: no keep-alive waits for its answer
    bool m_peerClosed = false;      // the server closed the connection (or it stalled)
    std::atomic<bool> m_watchSending{false};  // set by the owner, read by the thread
    int64_t m_sendsFullSinceMs = 0;           // 0: the frames to send are below the cap
};
