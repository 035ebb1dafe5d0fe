// The shared decode channels as the playback functions of the interface act on them.

#include "sdk/core/bus/PlaybackChannels.h"

#include "sdk/media/decode/DecodeChannelPool.h"
#include "sdk/media/MediaCoreParts.h"

namespace {

// Turns an op of the interface into one call on a decode channel and hands the channel's own
// result back. Inputs are read from a.value and a.path, results go out through a.out and a.time,
// and an op touches only the fields its case names. An op without a case gives 0.
int Run(CDecodeSoftChannel& c, PlaybackChannelOp op, PlaybackChannelArgs& a) {
    switch (op) {
        case PlaybackChannelOp::kPause:
            return c.Pause(1);
        case PlaybackChannelOp::kResume:
            return c.Pause(0);
        case PlaybackChannelOp::kPlay:
            return c.Play();
        case PlaybackChannelOp::kStepForward:
            return c.StepForward();
        case PlaybackChannelOp::kStepBack:
            return c.StepBack();
        case PlaybackChannelOp::kCapture:
            return c.Capture(a.path);
        case PlaybackChannelOp::kOpenSound:
            return c.OpenSound();
        case PlaybackChannelOp::kCloseSound:
            return c.CloseSound();
        case PlaybackChannelOp::kStartRecord:
            return c.StartDataRecord(a.path, 0);
        case PlaybackChannelOp::kStopRecord:
            return c.StopDataRecord();
        case PlaybackChannelOp::kSetVolume:
            return c.SetVolume(a.value[0]);
        case PlaybackChannelOp::kGetVolume:
            return c.GetVolume();
        case PlaybackChannelOp::kSetColor:
            return c.SetColorValues(a.value[0], a.value[1], a.value[2], a.value[3]);
        case PlaybackChannelOp::kGetColor:
            return c.GetColor(a.out[0], a.out[1], a.out[2], a.out[3]);
        case PlaybackChannelOp::kPlayedTime:
            // A channel that is not opened, or a caller without a time structure, gets 0 and the
            // arguments stay untouched.
            return c.IsOpened() != 0 && a.time != nullptr
                       ? c.GetPlayedTime(a.time, sizeof *a.time, nullptr, a.base)
                       : 0;
    }
    return 0;
}

class CPoolChannels : public IPlaybackChannels {
public:
    int Count() override { return CDecodeChannelPool::Instance().Count(); }
    // An index for which the pool has no channel gives -1 and the op is not run.
    int Call(int index, PlaybackChannelOp op, PlaybackChannelArgs& args) override {
        CDecodeSoftChannel* channel = CDecodeChannelPool::Instance().GetChannel(index);
        return channel == nullptr ? -1 : Run(*channel, op, args);
    }
};

}  // namespace

IPlaybackChannels* PoolPlaybackChannels() {
    // Built at the first call and kept until the program ends, so callers borrow the pointer and
    // must not delete it.
    static CPoolChannels channels;
    return &channels;
}
