// Microphone capture from a WAV file (SENDRAL_CAPTURE_WAV): the bytes the callback receives, in
// buffers of the asked length, converted to the asked bits and rate; one capture at a time;
// nothing after the stop returns.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/players/PlayerApi.h"
#include "platform/players/WavFile.h"
#include "tests/platform/players/PlayerTestSupport.h"
#include "tests/support/WaitUntil.h"

namespace {

struct Captured {
    std::mutex lock;
    std::vector<int> lengths;
    std::vector<unsigned char> bytes;
    std::atomic<int> calls{0};
    std::atomic<bool> stopReturned{false};  // set by the test once the stop returned
    std::atomic<int> callsAfterStop{0};

    static void Callback(const unsigned char* data, int length, void* user) {
        auto* self = static_cast<Captured*>(user);
        if (self->stopReturned) {
            ++self->callsAfterStop;
        }
        std::lock_guard<std::mutex> guard(self->lock);
        self->lengths.push_back(length);
        self->bytes.insert(self->bytes.end(), data, data + length);
        ++self->calls;
    }
    size_t Size() {
        std::lock_guard<std::mutex> guard(lock);
        return bytes.size();
    }
};

std::vector<int16_t> Ramp(int count, int channels) {
    std::vector<int16_t> samples;
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < channels; ++c) {
            samples.push_back(static_cast<int16_t>(i * 7 - 20000 + c));
        }
    }
    return samples;
}

class AudioCaptureTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("SENDRAL_CAPTURE_PACE", "0", 1); }
    void TearDown() override { H264_PLAY_StopAudioCapture(); }
    std::string Wav(const std::string& name, int rate, int channels, int count) {
        const std::string path = playertest::TempPath(name);
        EXPECT_TRUE(sendral::players::WriteWavFile(path, {rate, channels, Ramp(count, channels)}));
        setenv("SENDRAL_CAPTURE_WAV", path.c_str(), 1);
        return path;
    }
    bool WaitBytes(Captured& c, size_t n) {
        return sendral::test::WaitUntil([&] { return c.Size() >= n; });
    }
};

}  // namespace

TEST_F(AudioCaptureTest, DeliversTheFileInBuffersOfTheAskedLength) {
    Wav("capture16.wav", 8000, 1, 1000);
    Captured c;
    ASSERT_NE(H264_PLAY_StartAudioCapture(&Captured::Callback, 16, 8000, 640, &c), 0);
    ASSERT_TRUE(WaitBytes(c, 2000));
    H264_PLAY_StopAudioCapture();
    EXPECT_EQ(c.lengths, (std::vector<int>{640, 640, 640, 80})) << "the last buffer is short";
    const std::vector<int16_t> expected = Ramp(1000, 1);
    ASSERT_EQ(c.bytes.size(), 2000u);
    EXPECT_EQ(memcmp(c.bytes.data(), expected.data(), 2000), 0);
}

// A stereo file at 16 kHz asked for as 8-bit mono at 8 kHz: every other sample of the first
// channel, as unsigned bytes.
TEST_F(AudioCaptureTest, ConvertsChannelsRateAndBits) {
    Wav("capture_stereo.wav", 16000, 2, 800);
    Captured c;
    ASSERT_NE(H264_PLAY_StartAudioCapture(&Captured::Callback, 8, 8000, 100, &c), 0);
    ASSERT_TRUE(WaitBytes(c, 400));
    H264_PLAY_StopAudioCapture();
    ASSERT_EQ(c.bytes.size(), 400u);
    const std::vector<int16_t> source = Ramp(800, 2);
    for (size_t i = 0; i < 400; ++i) {
        ASSERT_EQ(c.bytes[i], static_cast<unsigned char>((source[4 * i] >> 8) + 128)) << i;
    }
}

// A real-time file is delivered as it would be spoken: a minute of it is far from delivered when
// the first buffer has come. Nothing is delivered after the stop returned, not even while the
// next capture runs to its end.
TEST_F(AudioCaptureTest, RefusesASecondCaptureAMissingFileAndBadArguments) {
    constexpr int kMinute = 60 * 8000;
    constexpr int kBuffers = kMinute * 2 / 320;
    Wav("capture_long.wav", 8000, 1, kMinute);
    setenv("SENDRAL_CAPTURE_PACE", "1", 1);
    Captured first, second;
    ASSERT_NE(H264_PLAY_StartAudioCapture(&Captured::Callback, 16, 8000, 320, &first), 0);
    EXPECT_EQ(H264_PLAY_StartAudioCapture(&Captured::Callback, 16, 8000, 320, &second), 0);
    ASSERT_TRUE(sendral::test::WaitUntil([&] { return first.calls.load() >= 1; }));
    H264_PLAY_StopAudioCapture();
    first.stopReturned = true;
    EXPECT_LT(first.calls.load(), kBuffers) << "a real-time file is not delivered at once";
    EXPECT_EQ(second.calls.load(), 0);

    Wav("capture_short.wav", 8000, 1, 1000);
    setenv("SENDRAL_CAPTURE_PACE", "0", 1);
    Captured next;
    ASSERT_NE(H264_PLAY_StartAudioCapture(&Captured::Callback, 16, 8000, 640, &next), 0);
    ASSERT_TRUE(WaitBytes(next, 2000));
    H264_PLAY_StopAudioCapture();
    EXPECT_EQ(first.callsAfterStop.load(), 0) << "nothing after the stop returned";

    EXPECT_EQ(H264_PLAY_StartAudioCapture(&Captured::Callback, 12, 8000, 320, &second), 0);
    EXPECT_EQ(H264_PLAY_StartAudioCapture(nullptr, 16, 8000, 320, &second), 0);
    setenv("SENDRAL_CAPTURE_WAV", playertest::TempPath("no-such.wav").c_str(), 1);
    EXPECT_EQ(H264_PLAY_StartAudioCapture(&Captured::Callback, 16, 8000, 320, &second), 0);
}
