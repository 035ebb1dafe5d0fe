#pragma once
// What the live-video processor keeps per camera channel, and how it hears from its sessions.

#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "sdk/include/Sendral.h"

class CRealMonitorSession;

// Events and data that a live session hands to its processor. Threads: called on the thread
// that delivers the session's stream (RTSP module or device library).
class IRealListener {
public:
    virtual ~IRealListener() = default;
    virtual int OnSessionEvent(int code, CRealMonitorSession* session) = 0;
    virtual int OnUploadData(const char* channelId, const char* data, int length) = 0;
    // A write to the local recording of the window failed (its file given), the first time.
    virtual void OnRecordWriteFailed(HWND window, const std::string& path,
                                     CRealMonitorSession* session) = 0;
};

// States of a live channel.
enum LiveChannelState : int32_t {
    kChannelAddressRequested = 0,  // 1612 sent to the CMS
    kChannelSetupSent = 1,
    kChannelPlaySent = 2,
    kChannelRunning = 3,
};

// A caller's callback with its user word and the real-play id it belongs to.
template <typename Fn>
struct LiveCallback {
    Fn function = nullptr;
    void* user = nullptr;
    int32_t id = 0;
    explicit operator bool() const { return function != nullptr; }
};

// One per camera channel with live video, created by its first request.
struct LiveChannelRecord {
    std::string channelId;
    int32_t state = kChannelAddressRequested;
    int64_t rtspKey = 0;
    int32_t sessionId = 0;   // 0: none yet
    int32_t fluency = 0;     // kept only
    bool cancelled = false;  // the last viewer left while the CMS answer was awaited
    bool device = false;     // a device-path session
    // Windows that show the channel, each with the play number that put it there.
    std::map<HWND, int32_t> windows;
    int32_t streamType = 1;
    int32_t playNumber = 0;  // the play that created the record
    // While the address is requested: when the CMS's answer is given up (processor clock, ms).
    int64_t addressDeadlineMs = 0;
    // Plays that wait for their result (the creator and every request that joined before the
    // stream ran), in arrival order.
    std::vector<int32_t> waitingPlays;
    // Plays that take the stream through a stream-data callback, in arrival order. Each is a
    // viewer, with a window or without; the session delivers to the latest.
    std::vector<LiveCallback<P_Client_StreamDataCallBack>> streamViewers;
    LiveCallback<P_Client_DecodedFrameCallBack> frameCallback;

    // Enters a play's stream-data callback as the latest (a play that asks again moves there).
    void AddStreamViewer(const LiveCallback<P_Client_StreamDataCallBack>& viewer) {
        RemoveStreamViewer(viewer.id);
        streamViewers.push_back(viewer);
    }
    // Removes the stream-data callback of the play with this id; true when it was the latest.
    bool RemoveStreamViewer(int32_t id) {
        for (auto it = streamViewers.begin(); it != streamViewers.end(); ++it) {
            if (it->id == id) {
                const bool latest = std::next(it) == streamViewers.end();
                streamViewers.erase(it);
                return latest;
            }
        }
        return false;
    }
    // The callback the session delivers to (empty when there is none).
    LiveCallback<P_Client_StreamDataCallBack> LatestStreamViewer() const {
        return streamViewers.empty() ? LiveCallback<P_Client_StreamDataCallBack>{}
                                     : streamViewers.back();
    }
};
