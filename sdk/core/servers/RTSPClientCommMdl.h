#pragma once
// The RTSP media-control module of one media session (live video, playback or download, voice
// talk): a bus participant with its own thread that turns bus requests 1904-1908 into RTSP
// requests on its CRTSPClient, answers them when the server's response arrives (matched by
// CSeq), hands every interleaved frame to the session, connects on first use (primary or
// alternate address) and keeps an idle connection alive with GET_PARAMETER.

#include <atomic>
#include <cstdint>

#include "sdk/core/bus/Clock.h"
#include "sdk/core/bus/ProcessorBase.h"
#include "sdk/core/servers/IRTSPCommListener.h"
#include "sdk/protocol/rtsp/RTSPClient.h"

// Bus requests the module answers. Request fields: textA the media URL, w1 the token, textB the
// RTSP session id (empty before SETUP). Every request is answered (kind 1, to the parent) with
// result 0, 2 (unknown code), 5 (not sent), 10 (no connection) or 11 (RTSP status outside
// 200-299), and w4/w5 = the session key, failures included; a successful SETUP's textA = the
// Session header and textB = the Transport header.
enum RTSPModuleCode : int32_t {
    kCodeRtspGetParameter = 1904,
    kCodeRtspSetup = 1905,  // w0: the client's RTP port; 0 asks for interleaved transport
    kCodeRtspPlay = 1906,   // w0: the range kind below; w6/w7 start, w8/w9 end, or position
    kCodeRtspPause = 1907,
    kCodeRtspTeardown = 1908,
};

// w0 of a PLAY request.
enum RTSPPlayKind : int32_t {
    kPlayByteRange = 0,   // Range "byte=<w6/w7>-" (kilobytes); also any value not listed here
    kPlayClockRange = 1,  // Range "clock=<start>-<end>" from w6/w7 and w8/w9 (seconds), when
                          // both are non-zero; no Range otherwise
    kPlayPlain = 2,       // no Range
    kPlaySpeed = 3,       // Speed "<w1>" (the same word is printed as the URL's token)
};

enum RTSPModuleResult : int32_t {
    kRtspResultNoConnection = 10,
};

// Named words of the module's requests and answers over one body; setters need a writable body.
template <class Body>
class RtspView {
public:
    explicit RtspView(Body& body) : m_body(body) {}

    // Every request: the media URL, the token and the RTSP session id.
    const char* Url() const { return m_body.textA; }
    int32_t Token() const { return m_body.w[1]; }
    const char* Session() const { return m_body.textB; }
    void SetTarget(const char* url, int32_t token, const char* session) {
        m_body.SetTextA(url);
        m_body.w[1] = token;
        m_body.SetTextB(session);
    }
    // PLAY kPlaySpeed prints the step where the token goes.
    void SetToken(int32_t token) { m_body.w[1] = token; }

    // SETUP: the client's RTP port (0 = interleaved) and the live play number it serves.
    int32_t ClientPort() const { return m_body.w[0]; }
    void SetClientPort(int32_t port) { m_body.w[0] = port; }
    void SetPlayNumber(int64_t number) { m_body.SetW64(8, number); }

    // PLAY: the range kind and its start and end (kilobytes, or seconds for a clock range).
    int32_t PlayKind() const { return m_body.w[0]; }
    int64_t RangeStart() const { return m_body.W64(6); }
    int64_t RangeEnd() const { return m_body.W64(8); }
    void SetPlayKind(int32_t kind) { m_body.w[0] = kind; }
    void SetByteRange(int64_t startKb) {
        m_body.w[0] = kPlayByteRange;
        m_body.SetW64(6, startKb);
    }
    void SetClockRange(int64_t start, int64_t end) {
        m_body.w[0] = kPlayClockRange;
        m_body.SetW64(6, start);
        m_body.SetW64(8, end);
    }

    // Every answer: the key of the answering module; a successful SETUP's headers.
    int64_t ModuleKey() const { return m_body.W64(4); }
    void SetModuleKey(int64_t key) { m_body.SetW64(4, key); }
    const char* AnsweredSession() const { return m_body.textA; }
    void SetSetupHeaders(const char* session, const char* transport) {
        m_body.SetTextA(session);
        m_body.SetTextB(transport);
    }

private:
    Body& m_body;
};

// What tests shorten; the defaults are the module's own values.
struct RTSPModuleTimings {
    int keepAliveMs = 20000;  // GET_PARAMETER after this long without a send
    // A pass that found nothing to do waits until the keep-alive is due; a posted request,
    // arriving bytes, a frame to send, room for queued bytes or a stop end it at once. With a
    // clock of its own (which moves without waking the wait) it waits at most this long.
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
    // Answers request to the parent with result and the session key; returns 0.
    int Answer(const LogicMsg& request, int32_t result);
    int Connect();
    // One connection attempt; resolve allows a host name. 0 or -1.
    int ConnectOne(const char* address, int port, bool resolve);
    int64_t Now() const;
    // Waits for arriving bytes, room for queued ones, a wake, or the keep-alive's time.
    void WaitIdle();
    // How long an idle pass may wait, in ms (below 0: without end).
    int IdleWaitMs() const;
    // Ends the thread's idle wait (any thread).
    void Wake();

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
};
