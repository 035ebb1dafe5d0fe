// Microphone capture of the H264_PLAY family. No capture source is wired in yet: starting a
// capture fails, so callers report that the capture could not start.

#include "platform/players/PlayerApi.h"

extern "C" {

int H264_PLAY_StartAudioCapture(PlayerAudioCaptureCallback callback, int bitsPerSample,
                                int sampleRate, int length, void* user) {
    return 0;
}

int H264_PLAY_StopAudioCapture(void) { return 1; }

}  // extern "C"
