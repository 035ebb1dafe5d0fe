#pragma once
// The shared decode channels as the playback functions act on them: pause, frame steps,
// snapshots, sound, local recording, volume, colour and the played time of a play's channel.
// The media layer provides them (CoreParts::playbackChannels); without it there are none.

#include <cstdint>

#include "sdk/include/Sendral.h"

enum class PlaybackChannelOp {
    kPause,        // Pause(1)
    kResume,       // Pause(0)
    kPlay,         // normal play at normal speed
    kStepForward,
    kStepBack,
    kCapture,      // path
    kOpenSound,
    kCloseSound,
    kStartRecord,  // path
    kStopRecord,
    kSetVolume,    // value[0]
    kGetVolume,    // result: the volume
    kSetColor,     // value[0..3] brightness, contrast, saturation, hue
    kGetColor,     // out[0..3]
    kPlayedTime,   // base seconds, time out; 0 when the channel's stream is not open
};

struct PlaybackChannelArgs {
    const char* path = nullptr;
    int value[4] = {};
    int* out[4] = {};
    int64_t base = 0;
    P_Client_TIME* time = nullptr;
};

// Threads: called on the callers' threads; a channel is used by its play's owner at a time.
class IPlaybackChannels {
public:
    virtual ~IPlaybackChannels() = default;
    // The number of channels of the pool.
    virtual int Count() = 0;
    // Runs the operation on the channel of the index: the channel's answer (0 = refused), or -1
    // when the index is outside the pool or has no channel.
    virtual int Call(int index, PlaybackChannelOp op, PlaybackChannelArgs& args) = 0;
};
