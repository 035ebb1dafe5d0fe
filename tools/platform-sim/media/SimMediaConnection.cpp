// One connection of the simulated media server: reading requests and talk frames, answering,
// and sending the session's media.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "sdk/protocol/http/CreateHTTPPacket.h"
#include "sdk/protocol/http/HTTPRequest.h"
#include "sdk/protocol/http/HTTPResponse.h"
#include "sdk/protocol/rtsp/RTSPDialect.h"
#include "tools/platform-sim/media/SimMediaInternal.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kOutHighWater = 256 * 1024;  // media is queued up to this many bytes
constexpr size_t kMaxUnparsed = 64 * 1024;    // unparsable input beyond this is dropped
constexpr size_t kReadSize = 64 * 1024;
constexpr size_t kKilobyte = 1024;

// The path of a request URL: what follows "scheme://host:port" (the whole base when it has no
// scheme, as in the keep-alive's bare "?token=0").
std::string PathOf(const std::string& base) {
    const size_t scheme = base.find("://");
    if (scheme == std::string::npos) {
        return base;
    }
    const size_t slash = base.find('/', scheme + 3);
    return slash == std::string::npos ? std::string() : base.substr(slash);
}

// Copies all it needs out of raw and the parsed request, so the record stays valid after ReadInput
// erases the bytes from the input.
SimRtspRequest Describe(int connection, const char* raw, int length, const HTTPRequest& r) {
    SimRtspRequest d;
    d.connection = connection;
    d.raw.assign(raw, static_cast<size_t>(length));
    d.method = d.raw.substr(0, d.raw.find(' '));
    d.url = r.url;
    char base[sizeof(r.url)];
    d.hasToken = RTSPTokenUrl::Parse(r.url, base, sizeof(base), &d.token);
    d.path = PathOf(d.hasToken ? base : r.url);
    d.cseq = r.cseq;
    d.session = r.session;
    d.transport = r.transport;
    d.range = r.range;
    d.speed = r.speed;
    return d;
}

// The answer to a request: its CSeq, then what the handler sets.
struct Answer {
    HTTPResponse response;
    explicit Answer(const HTTPRequest& request) {
        response.SetRTSP();
        CopyString(sizeof(response.cseq), request.cseq, response.cseq);
    }
    void Status(int status, const char* reason) {
        response.statusCode = status;
        CopyString(sizeof(response.reason), reason, response.reason);
    }
};

int64_t MsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
}

// A recording's path with "@<begin>-<end>" (calendar seconds) appended: the part of the
// recording that a session on it serves. False when the path has no such suffix.
bool SplitTimeWindow(const std::string& path, std::string* base, int64_t* begin, int64_t* end) {
    // The last '@' starts the window, so an earlier one stays part of the path. %n must land on
    // the end of the string: "/a@100-200" gives base "/a", 100 and 200, while "/a@100-200x" is
    // refused. The outputs are written only on success.
    const size_t at = path.rfind('@');
    long long b = 0, e = 0;
    int used = 0;
    if (at == std::string::npos ||
        std::sscanf(path.c_str() + at + 1, "%lld-%lld%n", &b, &e, &used) != 2 ||
        at + 1 + static_cast<size_t>(used) != path.size()) {
        return false;
    }
    *base = path.substr(0, at);
    *begin = b;
    *end = e;
    return true;
}

// Sends what the socket takes now; false when the connection failed.
bool Flush(CSimMediaServer::Connection& c) {
    if (c.Pending() == 0) {
        return true;
    }
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would by
    // default end the process; MSG_DONTWAIT keeps a slow client from blocking the loop.
    const ssize_t sent =
        ::send(c.fd, c.out.data() + c.outSent, c.Pending(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
    c.outSent += static_cast<size_t>(sent);
    if (c.outSent == c.out.size()) {
        c.out.clear();
        c.outSent = 0;
    } else if (c.outSent > kOutHighWater) {
        // Sent bytes are cut from the front only once more than 256 KiB of them have built up, so
        // a partial send does not move the whole buffer each time.
        c.out.erase(0, c.outSent);
        c.outSent = 0;
    }
    return true;
}

}  // namespace

void CSimMediaServer::HandleRequest(Connection& c, const char* raw, int length,
                                    HTTPRequest& request) {
    SimRtspRequest seen = Describe(c.id, raw, length, request);
    Answer answer(request);
    HTTPResponse& r = answer.response;
    bool recorded = HoldRequest(c, seen);
    if (seen.method == "PLAY" && TakeCloseAtPlay()) {
        if (!recorded) {
            Record(std::move(seen));
        }
        c.drop = true;  // closed without an answer
        return;
    }
    // The stream is checked too because a request without a session would otherwise match the
    // empty sessionId of a connection that has none.
    const bool sessionMatches = c.stream != nullptr && c.sessionId == seen.session;
    if (seen.method == "SETUP") {
        OnSetup(c, seen, request, r);
    } else if (seen.method == "PLAY" || seen.method == "PAUSE" || seen.method == "TEARDOWN") {
        if (!sessionMatches) {
            answer.Status(454, "Session Not Found");
        } else {
            CopyString(sizeof(r.session), c.sessionId.c_str(), r.session);
            if (seen.method == "PLAY") {
                OnPlay(c, request);
                CopyString(sizeof(r.range), request.range, r.range);
                CopyString(sizeof(r.speed), request.speed, r.speed);
            } else {
                c.playing = false;
            }
            if (seen.method == "TEARDOWN") {
                // The session id was copied into the answer above, so clearing it here does not
                // empty the TEARDOWN's reply.
                c.stream.reset();
                c.sessionId.clear();
            }
        }
    } else if (seen.method == "GET_PARAMETER") {
        if (!AnswersKeepAlives()) {
            if (!recorded) {
                Record(std::move(seen));
            }
            return;  // a server that owes no answer to a keep-alive
        }
        CopyString(sizeof(r.session), request.session, r.session);
    } else {
        answer.Status(501, "Not Implemented");
    }
    if (!recorded) {
        Record(std::move(seen));
    }
    // The answer is only queued here, behind media already waiting; Serve sends it with Flush.
    if (r.Serialize() != nullptr) {
        c.out.append(r.GetPacket(), static_cast<size_t>(r.GetPacketLength()));
    }
}

// Blocks this connection's own loop while the script holds SETUP or PLAY; no media goes out and no
// input is read meanwhile.
bool CSimMediaServer::HoldRequest(Connection& c, const SimRtspRequest& seen) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool* hold = seen.method == "SETUP"  ? &m_holdSetups
                       : seen.method == "PLAY" ? &m_holdPlays
                                               : nullptr;
    if (hold == nullptr || !*hold) {
        return false;
    }
    // Recorded and announced before waiting, so a test can see that the held request arrived. The
    // wait releases m_mutex, and ends when the hold is lifted or the connection is dropped or
    // stalled.
    m_requests.push_back(seen);
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return !*hold || c.drop || c.stalled; });
    return true;
}

void CSimMediaServer::OnSetup(Connection& c, const SimRtspRequest& seen, const HTTPRequest& request,
                              HTTPResponse& r) {
    auto found = FindStream(seen.path);
    std::string base;
    int64_t windowBegin = 0, windowEnd = 0;
    bool windowed = false;
    if (found == nullptr && SplitTimeWindow(seen.path, &base, &windowBegin, &windowEnd)) {
        found = FindStream(base);
        windowed = found != nullptr && found->served.kind == SimMediaStream::kRecording;
        // A live stream that accepts windows ignores the times: it is found but windowed stays
        // false, so it plays from its start without an end.
        const bool endless = found != nullptr && found->served.kind == SimMediaStream::kLive &&
                             found->served.acceptTimeWindow;
        if (!windowed && !endless) {
            found.reset();
        }
    }
    int status = 0;
    std::string reason;
    // The checks run in a fixed order: path, token, transport, then scripted refusal. The refusal
    // comes last so that a SETUP failing for another reason does not use one up; when taken, it
    // fills status and reason for the shared failure answer at the end.
    if (found == nullptr) {
        status = 404;
        reason = "Not Found";
    } else if (found->served.token != 0 && (!seen.hasToken || seen.token != found->served.token)) {
        status = 401;
        reason = "Unauthorized";
    } else if (RTSPTransport::Parse(request.transport).kind != RTSPTransport::kInterleaved) {
        status = 461;
        reason = "Unsupported Transport";
    } else if (!TakeRefusal(&status, &reason)) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            c.sessionId = std::to_string(20240000 + (++m_sessionCounter) * 37);
        }
        c.stream = found;
        c.playing = false;
        c.offset = 0;
        c.loop = 0;
        c.end = found->clip ? found->clip->Bytes().size() : 0;
        if (windowed && found->clip) {
            const CSimMediaClip& clip = *found->clip;
            // Window times are calendar seconds and OffsetAt wants milliseconds from the first
            // pack: with recordBegin 1000, a window of 1010-1020 runs from 10000 ms to 20000 ms.
            c.offset = clip.OffsetAt((windowBegin - found->served.recordBegin) * 1000);
            c.end =
                std::max(c.offset, clip.OffsetAt((windowEnd - found->served.recordBegin) * 1000));
        }
        CopyString(sizeof(r.session), c.sessionId.c_str(), r.session);
        CopyString(sizeof(r.transport), request.transport, r.transport);
        return;
    }
    r.statusCode = status;
    CopyString(sizeof(r.reason), reason.c_str(), r.reason);
}

void CSimMediaServer::OnPlay(Connection& c, const HTTPRequest& request) {
    const StreamEntry& stream = *c.stream;
    // Talk returns before the clip is dereferenced below; OnSetup allows for a stream without one.
    if (stream.served.kind == SimMediaStream::kTalk) {
        c.playing = true;  // nothing to send: the client's audio comes back as it arrives
        return;
    }
    const CSimMediaClip& clip = *stream.clip;
    const RTSPRange range = RTSPRange::Parse(request.range);
    if (stream.served.kind == SimMediaStream::kRecording) {
        // A range of neither kind leaves offset and end alone, so a PLAY after PAUSE goes on where
        // it stopped. An end not later than the start means up to the end of the clip.
        if (range.kind == RTSPRange::kClock) {
            const int64_t begin = stream.served.recordBegin;
            c.offset = clip.OffsetAt((range.startSeconds - begin) * 1000);
            c.end = range.endSeconds > range.startSeconds
                        ? clip.OffsetAt((range.endSeconds - begin) * 1000)
                        : clip.Bytes().size();
        } else if (range.kind == RTSPRange::kByte) {
            // The byte position counts kilobytes: position 3 starts at byte 3072, and one past the
            // clip is held to its size, so nothing is left to send.
            c.offset = static_cast<size_t>(
                std::min<uint64_t>(range.position * kKilobyte, clip.Bytes().size()));
            c.end = clip.Bytes().size();
        }
    } else if (!c.playing && !stream.liveFrames.empty()) {
        // A live stream resumes with its next frame due now.
        const double pace = m_options.livePace > 0 ? m_options.livePace : 1.0;
        // The base is set back so that the current frame is due now: a frame at 400 ms in the
        // third pass (loop 2) of a 2000 ms clip gives 4400, and at pace 2 the base lies 2200 ms
        // back. A PLAY while already playing skips this and keeps its timing.
        const int64_t at = stream.liveFrames[c.offset].timeMs + c.loop * clip.DurationMs();
        c.liveBase = Clock::now() - std::chrono::milliseconds(static_cast<int64_t>(at / pace));
    }
    c.playing = true;
}

// Queues the media that is due: a recording up to the high-water mark, live frames whose time
// has come. Returns the wait in ms until the next frame is due (-1: nothing is timed).
int CSimMediaServer::QueueMedia(Connection& c) {
    if (!c.playing || c.stream == nullptr || c.stream->served.kind == SimMediaStream::kTalk) {
        return -1;
    }
    const StreamEntry& entry = *c.stream;
    const std::string& bytes = entry.clip->Bytes();
    const std::string& prefix = entry.served.framePrefix;
    if (entry.served.kind == SimMediaStream::kRecording) {
        return QueueRecording(c);
    }
    // A pace of 0 or less turns timing off: frames then go out as fast as the socket drains.
    const double pace = m_options.livePace;
    while (c.Pending() < kOutHighWater && !c.closing && !c.stallWhenSent &&
           !entry.liveFrames.empty() && !MediaHeld(c)) {
        const StreamEntry::LiveFrame& frame = entry.liveFrames[c.offset];
        const int64_t dueMs = frame.timeMs + c.loop * entry.clip->DurationMs();
        if (pace > 0) {
            const int64_t wait =
                static_cast<int64_t>(dueMs / pace) - MsBetween(c.liveBase, Clock::now());
            if (wait > 0) {
                return static_cast<int>(std::min<int64_t>(wait, 1000));
            }
        }
        c.AppendFrame(0, prefix, bytes.data() + frame.offset, frame.length);
        AppendJunk(c);
        CountFrame(c);
        // offset is a frame index for live streams, though a byte offset for recordings. After the
        // last frame it wraps, and loop adds one clip length to later due times, so they keep
        // rising.
        if (++c.offset == entry.liveFrames.size()) {
            c.offset = 0;
            ++c.loop;
        }
    }
    bool marksEnd = false;
    // holdMarked keeps the empty end frame from being queued again on each turn of Serve's loop.
    if (!c.holdMarked && MediaHeld(c, &marksEnd) && marksEnd) {
        c.AppendFrame(0, std::string(), nullptr, 0);
        c.holdMarked = true;
    }
    return -1;
}

int CSimMediaServer::QueueRecording(Connection& c) {
    const StreamEntry& entry = *c.stream;
    const std::string& bytes = entry.clip->Bytes();
    const std::string& prefix = entry.served.framePrefix;
    int intervalMs = 0;
    size_t frameBytes = m_options.frameBytes;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        intervalMs = m_recordingIntervalMs;
        // The scripted size is used only with an interval and only if larger than the prefix; a
        // smaller one would make the unsigned subtraction below wrap.
        if (intervalMs > 0 && m_recordingFrameBytes > prefix.size()) {
            frameBytes = m_recordingFrameBytes;
        }
    }
    // The frame size includes the prefix: 1024 with a 4-byte prefix leaves 1020 clip bytes per
    // frame.
    const size_t step = frameBytes - prefix.size();
    while (c.Pending() < kOutHighWater && c.offset < c.end && !c.closing && !c.stallWhenSent &&
           !MediaHeld(c)) {
        if (intervalMs > 0) {
            const Clock::time_point now = Clock::now();
            if (now < c.nextRecordingFrame) {
                // Milliseconds are rounded down, so one is added; a wait of 0.6 ms would otherwise
                // be 0 and make poll return at once, over and over.
                return static_cast<int>(MsBetween(now, c.nextRecordingFrame) + 1);
            }
            // Counted from now, not from the missed due time, so a late frame is not followed by a
            // burst to catch up.
            c.nextRecordingFrame = now + std::chrono::milliseconds(intervalMs);
        }
        const size_t n = std::min(step, c.end - c.offset);
        c.AppendFrame(0, prefix, bytes.data() + c.offset, n);
        AppendJunk(c);
        c.offset += n;
        CountFrame(c);
    }
    if (c.offset >= c.end && !c.closing && !c.stallWhenSent) {
        if (m_options.endMark) {
            c.AppendFrame(0, std::string(), nullptr, 0);
        }
        c.playing = false;
    }
    return -1;
}

// Requests and talk frames at the front of the input, in arrival order.
void CSimMediaServer::ReadInput(Connection& c) {
    while (!c.in.empty()) {
        if (c.in[0] == '$') {
            if (c.in.size() < 4) {
                return;
            }
            // An interleaved frame is '$', the channel, two length bytes with the high one first,
            // then the payload. Bytes 01 40 mean 320, so 324 must have arrived before anything is
            // taken.
            const size_t length = static_cast<size_t>(static_cast<uint8_t>(c.in[2]) << 8 |
                                                      static_cast<uint8_t>(c.in[3]));
            if (c.in.size() < 4 + length) {
                return;
            }
            SimReceivedFrame frame{c.id, static_cast<uint8_t>(c.in[1]), c.in.substr(4, length),
                                   c.stream ? c.stream->served.path : std::string()};
            if (c.stream && c.stream->served.kind == SimMediaStream::kTalk &&
                c.stream->served.echo) {
                c.AppendFrame(frame.channel, std::string(), frame.payload.data(),
                              frame.payload.size());
            }
            c.in.erase(0, 4 + length);
            if (RecordFrame(c, std::move(frame))) {
                c.stalled = true;  // what follows stays unread
                return;
            }
            continue;
        }
        int consumed = 0;
        std::unique_ptr<HTTPCommon> message(
            CreateHTTPPacket(c.in.data(), static_cast<int>(c.in.size()), &consumed));
        if (message != nullptr) {
            // The raw pointer handed on points into c.in, so the erase below must come after the
            // handler. A message that is not a request is dropped without an answer.
            if (message->GetMessageKind() == kMessageRequest) {
                HandleRequest(c, c.in.data(), consumed, static_cast<HTTPRequest&>(*message));
            }
            c.in.erase(0, static_cast<size_t>(consumed));
            continue;
        }
        // A head or body still arriving, or a first line not yet complete.
        const bool waiting =
            consumed == -100 || consumed > 0 || c.in.find("\r\n") == std::string::npos;
        if (waiting && c.in.size() <= kMaxUnparsed) {
            return;
        }
        // Not a request: skip to the next frame or line.
        const size_t next = c.in.find_first_of("$\n", 1);
        // Searching from index 1 removes at least one byte each time, so the loop moves on. A
        // newline goes too, while a '$' stays as the start of a frame: "ab\nPLAY" loses three
        // bytes.
        c.in.erase(0, next == std::string::npos ? c.in.size() : next + (c.in[next] == '\n'));
    }
}

void CSimMediaServer::AppendJunk(Connection& c) {
    size_t bytes = 0;
    int channel = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        bytes = m_junkBytes;
        channel = m_junkChannel;
        m_junkSent += bytes;
    }
    if (bytes > 0) {
        const std::string junk(bytes, '\x5A');
        c.AppendFrame(channel, std::string(), junk.data(), junk.size());
    }
}

// Tells waiters that the stall has begun, then sleeps until it is lifted, the client closes or the
// connection is dropped; only the first of these returns true and lets Serve go on.
bool CSimMediaServer::WaitStalled(Connection& c) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        c.stallHeld = true;
    }
    Changed();
    while (c.stalled && !c.drop) {
        // Only the client's close ends a stall: what it sends stays unread.
        pollfd fds[2] = {{c.fd, POLLRDHUP, 0}, {c.wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || (fds[0].revents & (POLLRDHUP | POLLHUP | POLLERR))) {
            return false;
        }
        uint64_t ignored;
        ssize_t n = ::read(c.wakeFd, &ignored, sizeof(ignored));
        (void)n;
    }
    return !c.drop;
}

void CSimMediaServer::Serve(Connection& c) {
    std::unique_ptr<char[]> buffer(new char[kReadSize]);
    // closing lets the queued bytes go out first, while drop ends the loop without sending them.
    while (!c.drop && !(c.closing && c.Pending() == 0)) {
        if (c.stallWhenSent && c.Pending() == 0) {
            c.stalled = true;
        }
        if (c.stalled && !WaitStalled(c)) {
            break;
        }
        const int due = QueueMedia(c);
        // POLLOUT is asked for only with bytes pending; an idle socket is nearly always writable
        // and would keep poll from waiting.
        pollfd fds[2] = {{c.fd, static_cast<short>(POLLIN | (c.Pending() ? POLLOUT : 0)), 0},
                         {c.wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, due) < 0 || c.drop) {
            break;
        }
        if (c.stalled) {
            continue;  // what arrived meanwhile stays unread
        }
        if (fds[1].revents & POLLIN) {
            uint64_t ignored;
            ssize_t n = ::read(c.wakeFd, &ignored, sizeof(ignored));
            (void)n;
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t got = ::recv(c.fd, buffer.get(), kReadSize, 0);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
                break;
            }
            c.in.append(buffer.get(), got > 0 ? static_cast<size_t>(got) : 0);
            ReadInput(c);
        }
        // Runs after a timeout as well as after input, so frames queued above and answers from
        // ReadInput go out together.
        if (!Flush(c)) {
            break;
        }
    }
    ::shutdown(c.fd, SHUT_RDWR);
    ::close(c.fd);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_open;
    }
    // Set once the socket is closed and m_open is counted down, so whoever sees it finds the
    // connection done with.
    c.finished = true;
    Changed();
}
