// The simulated recorder's streams: senders with pacing and positions, and their controls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "tools/platform-sim/recorder/SimRecorderInternal.h"

namespace netdev = sendral::netdev;

namespace {

// Sends a stored clip or a live loop to a client in paced chunks, one thread per stream, while the
// connection's control requests steer it. StartStream registers the stream, answers the request
// and starts SendLoop, which reads the joined files chunk by chunk and waits between sends. The
// control handlers change offset, pause and speed under the stream's mutex, then notify its
// condition variable. The sender gives that mutex up only while it waits, so a change falls
// between two chunks. The recorder's own mutex guards the shared header, the hold and refuse
// switches and the count of running senders.
int32_t CeilKB(size_t bytes) {
    return static_cast<int32_t>((bytes + 1023) / 1024);
}

// The pause between chunks at the stream's speed step (step n: 2^n times as fast).
std::chrono::milliseconds Interval(const CSimRecorder::StreamState& s) {
    // With an interval of 40 ms, step 2 gives 10 ms and step -1 gives 80 ms. OnControl keeps the
    // step within -3 to 3, so the shifts stay small.
    int ms = s.intervalMs;
    if (s.speedStep > 0)
        ms >>= s.speedStep;
    if (s.speedStep < 0)
        ms <<= -s.speedStep;
    return std::chrono::milliseconds(ms);
}

}  // namespace

// The stream owns the descriptors that AddFile opened; they must stay open for as long as Read can
// run.
CSimRecorder::StreamState::~StreamState() {
    for (const Piece& p : pieces) close(p.fd);
}

// Appends a regular file to the stream's byte range. A file that can't be opened or isn't regular
// leaves the stream as it was.
bool CSimRecorder::StreamState::AddFile(const std::string& path, int64_t beginSeconds,
                                        int64_t endSeconds) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    // The piece starts where the earlier ones end: after files of 1000 and 500 bytes, a third gets
    // offset 1500.
    pieces.push_back(Piece{fd, total, size, beginSeconds, endSeconds});
    total += size;
    return true;
}

// Fills out with exactly n bytes from stream position at, or returns false. With files of 1000 and
// 500 bytes, 300 bytes at 900 take the last 100 of the first and the first 200 of the second.
bool CSimRecorder::StreamState::Read(size_t at, size_t n, std::string& out) const {
    out.resize(n);
    size_t done = 0;
    for (const Piece& p : pieces) {  // one after the other, without gaps
        while (done < n && at + done >= p.offset && at + done < p.offset + p.size) {
            const size_t within = at + done - p.offset;
            const size_t want = std::min(n - done, p.size - within);
            // pread takes its position as an argument, so a seek needs no change to the
            // descriptor.
            const ssize_t got = pread(p.fd, &out[done], want, static_cast<off_t>(within));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;  // the file shrank or failed
            done += static_cast<size_t>(got);
        }
    }
    return done == n;
}

// Maps a time to a byte by assuming an even data rate within a piece: in a piece of 1000 bytes
// from second 100 to 200, second 150 is byte 500. A time in a gap goes to the start of the next
// piece, and one after the last piece to the end of the stream. Pieces must be in time order.
size_t OffsetOfTime(const CSimRecorder::StreamState& s, int64_t seconds) {
    for (const auto& p : s.pieces) {
        if (seconds < p.begin)
            return p.offset;
        if (seconds < p.end) {
            const double share = double(seconds - p.begin) / double(p.end - p.begin);
            return p.offset + static_cast<size_t>(share * double(p.size));
        }
    }
    return s.total;
}

std::string CSimRecorder::StartStream(Connection& c, const std::shared_ptr<StreamState>& s,
                                      uint32_t tag, uint16_t type) {
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        // A handle already in use on this connection is refused, and the running stream stays
        // untouched.
        if (c.streams.count(s->handle))
            return ResultBody(1);
        c.streams[s->handle] = s;
    }
    // The answer goes out before the first byte of the stream.
    c.Send(FrameOf(type | netdev::kAnswerBit, tag, ResultBody(0)));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The hold is applied before the thread exists, so a held stream can't let a first chunk
        // slip out.
        s->paused = (m_holdPlays && s->kind == StreamState::kPlay) ||
                    (m_holdDownloads && s->kind == StreamState::kDownload);
        // Counted before the thread starts, since SendLoop takes the count back when it ends.
        ++m_running;
        ChangedLocked();
    }
    Connection* connection = &c;  // outlives the sender: Serve joins it before finishing
    s->thread = std::thread([this, connection, s] { SendLoop(connection, s); });
    return "";
}

void CSimRecorder::SendLoop(Connection* c, const std::shared_ptr<StreamState>& s) {
    std::string header;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        header = m_header;
    }
    bool ok = true;
    // The header goes out even when the stream starts paused, as the wait comes later. Its message
    // carries 1 where chunks carry 0.
    if (!header.empty() && s->kind != StreamState::kDownload) {
        ok = c->Send(netdev::EncodeFrame(netdev::kStreamData, s->handle,
                                         netdev::StreamDataMsg{1, netdev::Rest{header}}));
    }
    const size_t total = s->total;
    std::string chunk;
    // Due at once, so the first chunk doesn't wait for an interval.
    auto due = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(s->mutex);
    while (ok) {
        // Each wake-up checks everything again: a seek notifies too, but doesn't bring the next
        // chunk forward.
        while (!s->stopped && (s->paused || std::chrono::steady_clock::now() < due)) {
            if (s->paused) {
                s->cv.wait(lock);
            } else {
                s->cv.wait_until(lock, due);
            }
        }
        if (s->stopped)
            break;
        if (s->kind == StreamState::kLive && s->offset >= total)
            s->offset = 0;  // loop the clip
        // An empty live clip also ends here, because going back to 0 still leaves the offset at
        // the total.
        if (s->offset >= total) {
            c->Send(netdev::EncodeFrame(netdev::kStreamEnd, s->handle, netdev::StreamEndMsg{0}));
            s->finished = true;
            break;
        }
        const size_t n = std::min(m_options.chunkBytes, total - s->offset);
        if (!s->Read(s->offset, n, chunk)) {  // a file shrank or failed meanwhile
            if (s->kind != StreamState::kLive) {
                c->Send(
                    netdev::EncodeFrame(netdev::kStreamEnd, s->handle, netdev::StreamEndMsg{1}));
            }
            // From here on OnControl refuses every control for this stream.
            s->finished = true;
            break;
        }
        netdev::StreamDataMsg data{0, netdev::Rest{chunk}};
        ok = c->Send(netdev::EncodeFrame(netdev::kStreamData, s->handle, data));
        s->offset += n;
        if (ok && s->kind != StreamState::kLive) {
            // Both numbers are rounded up, so the last position equals the total: 2500 bytes give
            // 3 of 3.
            ok = c->Send(
                netdev::EncodeFrame(netdev::kStreamPos, s->handle,
                                    netdev::StreamPosMsg{CeilKB(total), CeilKB(s->offset)}));
        }
        // Counted from the end of the send, so a slow connection isn't followed by a burst of late
        // chunks.
        due = std::chrono::steady_clock::now() + Interval(*s);
    }
    // Released first, so that the sender doesn't hold the stream's mutex while it waits for the
    // recorder's.
    lock.unlock();
    std::lock_guard<std::mutex> guard(m_mutex);
    --m_running;
    ChangedLocked();
}

std::string CSimRecorder::OnControl(Connection& c, std::string_view body, uint32_t tag) {
    netdev::ControlRequest r;
    if (!netdev::DecodeBody(body, r))
        return ResultBody(1);
    // A seek by time names its calendar time in the log's text.
    char time[32] = "";
    if (r.code == netdev::kSeekTime) {
        std::snprintf(time, sizeof time, "%04d-%02d-%02d %02d:%02d:%02d", r.time.year, r.time.month,
                      r.time.day, r.time.hour, r.time.minute, r.time.second);
    }
    Log(SimRequest{"Control", r.stream, -1, r.code, r.value, time});
    std::shared_ptr<StreamState> s = c.Find(r.stream, StreamState::kPlay);
    bool refused = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        refused = m_refuseControls;
    }
    if (!s || refused)
        return ResultBody(1);
    // The early returns above hand the refusal back as a result; from here the answer is sent
    // under this lock and the result is empty.
    std::lock_guard<std::mutex> lock(s->mutex);  // no chunk goes out between change and answer
    bool ok = !s->finished;
    // A finished stream takes the default branch and is refused.
    switch (ok ? r.code : -1) {
        case netdev::kPause:
        case netdev::kContinue:
            s->paused = r.code == netdev::kPause;
            break;
        case netdev::kSeekKB:
            // With 2500 bytes in all, 2 moves to byte 2048 and 3 is refused. A seek to the exact
            // end is allowed and ends the play.
            ok = r.value >= 0 && size_t(r.value) * 1024 <= s->total;
            if (ok)
                s->offset = size_t(r.value) * 1024;
            break;
        case netdev::kSeekTime:
            s->offset = OffsetOfTime(*s, SimSeconds(r.time));
            break;
        case netdev::kFaster:
        case netdev::kSlower:
            // The value is the new step itself, not added to the old one, so 0 returns to normal
            // speed from either side. The pause already running keeps its length.
            ok = r.code == netdev::kFaster ? r.value >= 0 && r.value <= 3
                                           : r.value >= -3 && r.value <= 0;
            if (ok)
                s->speedStep = r.value;
            break;
        default:
            ok = false;
    }
    c.Send(FrameOf(netdev::kControl | netdev::kAnswerBit, tag, ResultBody(ok ? 0 : 1)));
    s->cv.notify_all();
    return "";
}

std::string CSimRecorder::OnPauseLive(Connection& c, std::string_view body, uint32_t tag) {
    netdev::PauseLiveRequest r;
    if (!netdev::DecodeBody(body, r))
        return ResultBody(1);
    Log(SimRequest{"PauseLive", r.stream, -1, r.pause});
    std::shared_ptr<StreamState> s = c.Find(r.stream, StreamState::kLive);
    if (!s)
        return ResultBody(1);
    std::lock_guard<std::mutex> lock(s->mutex);
    // The offset stays where it is, so the live clip goes on from the same byte.
    s->paused = r.pause != 0;
    c.Send(FrameOf(netdev::kPauseLive | netdev::kAnswerBit, tag, ResultBody(0)));
    s->cv.notify_all();
    return "";
}

std::string CSimRecorder::OnStopStream(Connection& c, std::string_view body, uint32_t) {
    netdev::StreamRequest r;
    if (!netdev::DecodeBody(body, r))
        return "";
    Log(SimRequest{"StopStream", r.stream});
    std::shared_ptr<StreamState> s;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        auto it = c.streams.find(r.stream);
        if (it == c.streams.end())
            return "";
        s = it->second;
        c.streams.erase(it);
        // The handle is free for a new stream at once, while ended keeps the old state and its
        // thread.
        c.ended.push_back(s);
    }
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        // Set under the mutex, so the sender can't miss it between its check and its wait.
        s->stopped = true;
    }
    s->cv.notify_all();
    return "";
}
