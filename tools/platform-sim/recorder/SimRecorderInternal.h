// The connection and stream records of the simulated recorder. Internal to sim_recorder.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/platform-sim/recorder/SimRecorder.h"

// A body holding only a result, and a frame around a body.
std::string ResultBody(int32_t result);
std::string FrameOf(uint16_t type, uint32_t tag, const std::string& body);
// The body of a message.
template <class M>
std::string BodyOf(const M& message) {
    sendral::netdev::CWireWriter w;
    const_cast<M&>(message).Fields(w);
    return w.Body();
}

// Seconds of a wall-clock time counted from 1970-01-01 00:00 of the same clock (no time zone).
int64_t SimSeconds(const sendral::netdev::WireTime& t);

// One play, download, live stream or voice channel of a connection. Its bytes are read from
// the recorder's files as they are sent, as a recorder streams from its disk: an open costs
// the recorder an open file, never a copy of the recording, so its answer comes at once
// whatever the recording's size.
struct CSimRecorder::StreamState {
    enum Kind { kLive, kPlay, kDownload, kVoice };
    struct Piece {  // one file of the stream (plays by time hold several)
        int fd = -1;
        size_t offset = 0, size = 0;  // within the stream
        int64_t begin = 0, end = 0;   // SimSeconds
    };

    StreamState(Kind streamKind, int32_t streamHandle, int channelIndex, int pictureIntervalMs)
        : kind(streamKind),
          handle(streamHandle),
          channel(channelIndex),
          intervalMs(pictureIntervalMs) {}
    ~StreamState();
    StreamState(const StreamState&) = delete;
    StreamState& operator=(const StreamState&) = delete;

    // Adds a file after the pieces so far; false when it cannot be opened.
    bool AddFile(const std::string& path, int64_t beginSeconds, int64_t endSeconds);
    // The `n` bytes from `at` on, across pieces; false when the files no longer hold them.
    bool Read(size_t at, size_t n, std::string& out) const;

    Kind kind = kLive;
    int32_t handle = 0;
    int channel = 0;
    std::vector<Piece> pieces;
    size_t total = 0;  // bytes of all pieces; a live stream sends its clip again and again

    std::mutex mutex;  // everything below; held while a chunk is sent, so that a seek's answer
                       // and the chunks before and after it keep their order
    std::condition_variable cv;
    size_t offset = 0;
    int intervalMs = 0;  // at normal speed
    int speedStep = 0;
    bool paused = false;
    bool stopped = false;
    bool finished = false;  // everything sent: controls are refused
    std::thread thread;
};

// The byte offset of a time within a stream's pieces: proportional inside the piece that holds
// it, the start of the next piece in a gap, the end after the last piece.
size_t OffsetOfTime(const CSimRecorder::StreamState& s, int64_t seconds);

struct CSimRecorder::Connection {
    int fd = -1;
    std::thread reader;
    std::atomic<bool> finished{false};
    std::atomic<bool> loggedIn{false};

    std::mutex sendMutex;
    bool Send(const std::string& frame);
    // The running stream of that handle and kind, or null.
    std::shared_ptr<CSimRecorder::StreamState> Find(int32_t handle, int kind);

    std::mutex mutex;  // everything below
    std::map<int32_t, std::shared_ptr<StreamState>> streams;
    std::vector<std::shared_ptr<StreamState>> ended;  // stopped, joined when the connection ends
    bool serialOpen[2] = {false, false};

    ~Connection();
};
