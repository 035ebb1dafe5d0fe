#pragma once
// Bus codes of an RTSP media-control module and where their words travel in a LogicMsgBody. The
// module reads its requests and writes its answers through RtspView; live video, playback and
// talk build the requests and read the answers through it too.

#include <cstdint>

#include "sdk/core/bus/LogicMsg.h"

// Bus requests the module answers. Request fields: textA the media URL, w1 the token, textB the
// RTSP session id (empty before SETUP). Every request is answered (kind 1, to the parent) with
// result 0, 2 (unknown code), 5 (not sent), 10 (no connection; also a TEARDOWN after the server
// closed the connection, which is not reopened for it) or 11 (RTSP status outside 200-299, or a
// SETUP or PLAY left unanswered for Timeouts().rtspAnswerMs, then with w3 = 1), and w4/w5 = the
// session key, failures included; a successful SETUP's textA = the Session header and textB =
// the Transport header.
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

    // A failed SETUP or PLAY: the server did not answer in time (a late answer to a SETUP is
    // torn down by the module).
    bool Unanswered() const { return m_body.w[3] == 1; }
    void SetUnanswered(bool unanswered) { m_body.w[3] = unanswered ? 1 : 0; }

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
