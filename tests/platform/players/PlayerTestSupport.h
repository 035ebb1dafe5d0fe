#pragma once
// Clips made with the ffmpeg command at test time, a capturing render sink, and the three
// player families as rows of function pointers.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/players/PlayerApi.h"
#include "platform/render/FrameRegistry.h"

namespace playertest {

enum class Clip { Ps264, Ps265, Es264, Es265 };

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kFrames = 50;  // 2 s at 25 pictures per second

// Path of the clip, made once per test program in a private temporary folder.
const std::string& ClipPath(Clip clip);
std::vector<uint8_t> ReadBytes(const std::string& path);
std::string TempPath(const std::string& name);
// Output of a command (stdout only).
std::string RunCommand(const std::string& command);

struct Rgb {
    int r, g, b;
};
// The colour bars across the top two thirds of the test pattern, left to right.
extern const Rgb kBars[7];
bool Near(const Rgb& a, const Rgb& b, int tolerance = 24);

// Keeps a copy of every picture delivered to its window.
class CapturingSink : public sendral::render::IFrameSink {
public:
    struct Picture {
        int width = 0, height = 0;
        int64_t timestampMs = 0;
        std::vector<uint8_t> bgra;
        Rgb At(int x, int y) const;
    };
    void OnFrame(const sendral::render::VideoFrame& frame) override;
    // Waits until `count` pictures arrived; false after a generous guard time (a failure).
    bool WaitFor(size_t count);
    size_t Count();
    Picture Last();
    Picture At(size_t index);

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<Picture> m_pictures;
};

// One player family, as the decode channels call it.
struct Family {
    const char* name;
    int (*openStream)(int, const unsigned char*, int, int);
    int (*setMode)(int, int);
    int (*play)(int, void*);
    int (*inputData)(int, const unsigned char*, int);
    int (*stop)(int);
    int (*closeStream)(int);
    int (*pause)(int, int);
    int (*fast)(int);
    unsigned int (*playedTime)(int);
    unsigned int (*sourceRemain)(int);
    int (*resetSource)(int);
    int (*setColor)(int, int, int, int, int, int);
    bool needsHeader;
};
extern const Family kFamilies[3];  // H264_PLAY, PLAY, PlayM4

// Opens a stream port of the family (with a matching header when it needs one) in the mode.
bool OpenFamilyStream(const Family& f, int port, int mode, int bufferSize = 4096000);
// Feeds all bytes, waiting for room when the source buffer refuses a block.
void FeedAll(const Family& f, int port, const std::vector<uint8_t>& bytes, size_t chunk = 4096);

// Test fixture parts shared by the player tests: a window handle with a capturing sink.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void* window() const { return m_window; }
    CapturingSink m_sink;

private:
    void* m_window = nullptr;
};

}  // namespace playertest
