// The simulated media server: the peer of the SDK's RTSP media control for tests and the demo.
// It listens on a loopback port and speaks the platform's RTSP dialect exactly as the SDK does
// (see sdk/protocol/rtsp/RTSPDialect.h):
// - SETUP straight on the stream URL, no DESCRIBE (answered 501 like any other unknown method);
//   the URL carries "?token=N" and SETUP is refused with 401 when the stream expects another
//   token. Only "RTP_OVER_RTSP;unicast" is served (other transports: 461). The answer carries a
//   numeric Session id and echoes the Transport.
// - PLAY starts or resumes the stream. A recording honours "Range: clock=<local>Z-<local>Z"
//   (seconds counted from the stream's recordBegin; the "Z" is not UTC) and "Range: byte=K-"
//   (K kilobytes into the recording). A recording's path with "@<begin>-<end>" appended
//   (calendar seconds) serves only that part of it until a PLAY names another range.
//   "Speed: n" is recorded and echoed; the same request
//   carries n as its URL token, which the server does not check after SETUP.
// - PAUSE stops sending (frames already queued still go out before the answer); TEARDOWN ends
//   the session and keeps the connection; GET_PARAMETER (the client's keep-alive, possibly with
//   an empty URL and no Session) is answered 200. PLAY, PAUSE and TEARDOWN with a Session that is
//   not the connection's are answered 454.
// - Media goes out as interleaved frames ('$', channel 0, 16-bit big-endian length, payload)
//   whose payload is the clip's own bytes (an MPEG program stream), not RTP packets: a live
//   stream loops its clip paced by the packs' clock (in real time by default); a recording goes
//   out as fast as the client reads, byte for byte, and ends with an empty frame as end mark.
// It records every request it receives and every interleaved frame the client sends (talk
// audio, echoed back on talk streams), and can be told to misbehave: refuse or hold SETUPs,
// hold PLAYs, leave keep-alives unanswered, hold a stream's media after some frames (after an
// empty frame, if asked), pace a recording, close at PLAY or after some frames, stall with the
// connection kept (reading nothing either), drop connections, and send junk frames on another
// interleaved channel.
//
// Threads: one accept thread and one thread per connection. Every public function may be called
// from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/platform-sim/media/SimMediaClip.h"

class HTTPRequest;
class HTTPResponse;

struct SimMediaStream {
    // A talk stream sends no media of its own: once SETUP has made the session, every frame the
    // client sends on it is recorded and, unless echo is off, sent straight back on the same
    // channel.
    enum Kind { kLive, kRecording, kTalk };
    Kind kind = kLive;
    std::string path;      // the URL path served, e.g. "/live/1" (matched exactly)
    std::string clipPath;  // a program-stream file (SimMakeMediaClip); none for a talk stream
    bool echo = true;      // talk streams: send received frames back
    uint32_t token = 0;    // the token SETUP must carry; 0 accepts any
    // Recordings: calendar seconds of the clip's first pack, for clock ranges.
    int64_t recordBegin = 0;
    // Bytes placed before the payload of every frame (a player family's stream header).
    std::string framePrefix;
    // A live stream that also answers for a recording's time window ("<path>@<begin>-<end>"),
    // which it ignores: a recording without end, for playbacks and downloads that run until
    // they are stopped.
    bool acceptTimeWindow = false;
};

// One request as received.
struct SimRtspRequest {
    int connection = 0;  // 1, 2, ... in accept order
    std::string method;  // the first word of the request line
    std::string url;     // as sent
    std::string path;    // the URL without scheme, host, port and token
    bool hasToken = false;
    uint32_t token = 0;
    std::string cseq, session, transport, range, speed;
    std::string raw;  // the request's bytes
};

// One interleaved frame the client sent.
struct SimReceivedFrame {
    int connection = 0;
    int channel = 0;
    std::string payload;
    std::string path;  // the stream the connection's session had then (empty without one)
};

class CSimMediaServer {
public:
    struct Options {
        double livePace = 1.0;      // live clock rate: 1 real time, 2 twice as fast, 0 unpaced
        size_t frameBytes = 16384;  // payload bytes of one frame, prefix included (<= 65535)
        bool endMark = true;        // the empty frame after the last byte of a recording
    };

    CSimMediaServer();
    explicit CSimMediaServer(const Options& options);
    ~CSimMediaServer();
    CSimMediaServer(const CSimMediaServer&) = delete;
    CSimMediaServer& operator=(const CSimMediaServer&) = delete;

    // Listens on 127.0.0.1:port (0: a free port). False when it cannot listen.
    bool Start(uint16_t port = 0);
    // Closes every connection and ends every thread.
    void Stop();
    uint16_t Port() const { return m_port; }
    // "rtsp://127.0.0.1:<port><path>".
    std::string Url(const std::string& path) const;

    // ---- script ----
    // False when the clip cannot be loaded. A stream of the same path is replaced.
    bool AddStream(const SimMediaStream& stream);
    // The next count SETUPs are answered with this status instead of being served.
    void RefuseSetups(int count, int status = 453,
                      const std::string& reason = "Not Enough Bandwidth");
    // While held, a SETUP is recorded when it arrives and answered only once the hold is lifted
    // (its connection reads nothing else meanwhile); Stop lifts it too.
    void HoldSetups(bool hold);
    // The same for PLAY.
    void HoldPlays(bool hold);
    // The next count PLAYs close their connection instead of being answered.
    void CloseAtPlays(int count);
    // Every connection open now stops sending and reading (no media, no answer to anything) and
    // stays open until the client closes it, DropConnections or Stop; later connections are
    // served as usual.
    void StallConnections();
    // Every connection stalls so once it has sent this many media frames (0: never).
    void StallAfterFrames(size_t frames);
    // Every connection stalls so once it has received this many interleaved frames from the
    // client (0: never): a talk peer that stops reading.
    void StallAfterReceivedFrames(size_t frames);
    // Every media frame is followed by a frame of junkBytes bytes on that interleaved channel
    // (0 bytes: none).
    void SendJunk(int channel, size_t junkBytes);
    // Closes every open connection now.
    void DropConnections();
    // Every connection closes itself after sending this many media frames (0: never).
    void DropAfterFrames(size_t frames);
    // Connections to the stream at path send no more media once they have sent this many media
    // frames, until ReleaseMedia; they go on answering requests meanwhile.
    void HoldMediaAfterFrames(const std::string& path, size_t frames);
    // The same, but the hold begins with one empty frame (what ends a recording) on a live
    // stream: a server that marks an end on a stream without one, then goes quiet.
    void MarkEndAndHoldMediaAfterFrames(const std::string& path, size_t frames);
    // Held connections go on sending from where they stopped; none is held any more.
    void ReleaseMedia();
    // Whether GET_PARAMETER is answered (by default it is); unanswered ones are still recorded.
    void AnswerKeepAlives(bool answer);
    // Recordings go out one frame of at most frameBytes every intervalMs (0: as fast as the
    // client reads, in frames of Options::frameBytes).
    void PaceRecordings(int intervalMs, size_t frameBytes);

    // ---- records ----
    std::vector<SimRtspRequest> Requests() const;
    std::vector<SimReceivedFrame> ReceivedFrames() const;
    int Connections() const;  // open now
    int Accepted() const;     // ever accepted
    size_t FramesSent() const;
    size_t JunkBytesSent() const;
    // Waits until condition holds, checking after every recorded event; false after timeoutMs.
    bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 30000) const;

    struct Connection;
    struct StreamEntry;

private:
    friend struct Connection;
    void AcceptLoop();
    // Joins and forgets connections whose thread has left.
    void ReapFinished();
    void Serve(Connection& c);
    // Handles one received request; appends the answer to the connection's output.
    void HandleRequest(Connection& c, const char* raw, int length, HTTPRequest& request);
    // Holds a request of a held method until the hold is lifted; true when it was recorded.
    bool HoldRequest(Connection& c, const SimRtspRequest& seen);
    // Takes one close-at-PLAY from the script; false when none is left.
    bool TakeCloseAtPlay();
    // Waits while the connection is stalled; false when it is to close.
    bool WaitStalled(Connection& c);
    void AppendJunk(Connection& c);
    void OnSetup(Connection& c, const SimRtspRequest& seen, const HTTPRequest& request,
                 HTTPResponse& answer);
    void OnPlay(Connection& c, const HTTPRequest& request);
    int QueueMedia(Connection& c);
    // Whether the connection is to send no more media for now (HoldMediaAfterFrames); marksEnd:
    // whether the hold begins with an empty frame.
    bool MediaHeld(const Connection& c, bool* marksEnd = nullptr) const;
    // Queues what a recording has due now; the wait in ms until its next frame (-1: none).
    int QueueRecording(Connection& c);
    bool AnswersKeepAlives() const;
    void ReadInput(Connection& c);
    void Record(SimRtspRequest request);
    // Records a frame the client sent; true when the connection is to stall now.
    bool RecordFrame(Connection& c, SimReceivedFrame frame);
    void CountFrame(Connection& c);
    std::shared_ptr<const StreamEntry> FindStream(const std::string& path) const;
    // Takes one refusal from the script; false when none is left.
    bool TakeRefusal(int* status, std::string* reason);
    void Changed();

    Options m_options;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    uint16_t m_port = 0;
    std::thread m_acceptThread;

    mutable std::mutex m_mutex;  // everything below
    mutable std::condition_variable m_changed;
    std::map<std::string, std::shared_ptr<const StreamEntry>> m_streams;
    std::vector<std::shared_ptr<Connection>> m_connections;
    int m_accepted = 0;
    int m_open = 0;
    bool m_holdSetups = false;
    bool m_holdPlays = false;
    int m_closeAtPlays = 0;
    int m_junkChannel = 1;
    size_t m_junkBytes = 0;
    size_t m_junkSent = 0;
    int m_refusals = 0;
    int m_refusalStatus = 453;
    std::string m_refusalReason;
    size_t m_dropAfterFrames = 0;
    size_t m_stallAfterFrames = 0;
    size_t m_stallAfterReceived = 0;
    std::string m_holdPath;
    size_t m_holdAfterFrames = 0;
    bool m_holdMarksEnd = false;
    bool m_answerKeepAlives = true;
    int m_recordingIntervalMs = 0;
    size_t m_recordingFrameBytes = 0;
    size_t m_framesSent = 0;
    uint32_t m_sessionCounter = 0;
    std::vector<SimRtspRequest> m_requests;
    std::vector<SimReceivedFrame> m_frames;
};
