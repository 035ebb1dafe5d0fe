// The stream and connection records of the simulated media server. Internal to sim_media.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tools/platform-sim/media/SimMediaServer.h"

// A stream of the script with its loaded clip. Live streams are cut into frames along pack
// boundaries, each due at the clock of its first pack.
struct CSimMediaServer::StreamEntry {
    struct LiveFrame {
        size_t offset = 0;
        size_t length = 0;
        int64_t timeMs = 0;  // from the clip's first pack
    };
    SimMediaStream served;
    std::shared_ptr<const CSimMediaClip> clip;
    std::vector<LiveFrame> liveFrames;
};

// Cuts a clip into live frames of at most maxPayload bytes.
std::vector<CSimMediaServer::StreamEntry::LiveFrame> SimCutLiveFrames(const CSimMediaClip& clip,
                                                                      size_t maxPayload);

// One client connection and its session. Everything but drop and the descriptors is touched
// by the connection's own thread only.
struct CSimMediaServer::Connection {
    using Clock = std::chrono::steady_clock;

    int id = 0;
    int fd = -1;
    int wakeFd = -1;
    std::atomic<bool> drop{false};       // close now
    std::atomic<bool> stalled{false};    // send and read nothing until it closes
    std::atomic<bool> stallHeld{false};  // the thread has stopped for the stall
    bool closing = false;                // close once the queued bytes are out
    bool stallWhenSent = false;          // stall once the queued bytes are out
    std::atomic<bool> finished{false};   // the thread has left (it can be joined at once)
    std::thread thread;

    std::string in;
    std::string out;
    size_t outSent = 0;

    // The session (one per connection).
    std::string sessionId;
    std::shared_ptr<const StreamEntry> stream;
    bool playing = false;
    size_t offset = 0;             // recording: next byte; live: next frame
    size_t end = 0;                // recording: byte after the last one to send
    Clock::time_point liveBase{};  // live: when the clip's time 0 of loop 0 is due
    int64_t loop = 0;              // live: completed loops of the clip
    size_t framesSent = 0;
    size_t framesReceived = 0;
    bool holdMarked = false;                 // the empty frame that began a hold went out
    Clock::time_point nextRecordingFrame{};  // a paced recording: when its next frame is due

    size_t Pending() const { return out.size() - outSent; }
    // Appends one interleaved frame: header, prefix, then length bytes at data.
    void AppendFrame(int channel, const std::string& prefix, const char* data, size_t length);
};
