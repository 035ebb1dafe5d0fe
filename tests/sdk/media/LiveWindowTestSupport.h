#pragma once
// A play window for the live tests: a native handle with a capturing sink registered for it,
// and the check that a picture is the simulated media server's clip (colour bars, 320 x 240).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "sdk/include/Sendral.h"
#include "tests/platform/players/PlayerTestSupport.h"

namespace livewindow {

constexpr int kClipWidth = 320, kClipHeight = 240;

struct Window {
    explicit Window(intptr_t n) : handle(reinterpret_cast<HWND>(0x9000 + n)) {
        sendral::render::FrameRegistry::Instance().Register(handle, &sink);
    }
    ~Window() { sendral::render::FrameRegistry::Instance().Unregister(handle); }
    // Waits for `more` pictures beyond those already seen.
    bool More(size_t more) { return sink.WaitFor(sink.Count() + more); }
    // Waits, picture by picture, until one satisfies the check (at most 10 s of pictures).
    bool Until(const std::function<bool(const playertest::CapturingSink::Picture&)>& check) {
        for (int i = 0; i < 250 && More(1); ++i) {
            if (check(sink.Last())) {
                return true;
            }
        }
        return false;
    }
    HWND handle;
    playertest::CapturingSink sink;
};

// P_Client_ConnectRealPlay of the channel's main stream into the window, shown.
inline int OpenLive(const char* channel, HWND window) {
    P_Client_RealPlayParam request{};
    std::strncpy(request.channelId, channel, sizeof request.channelId - 1);
    request.streamType = 1;
    request.window = window;
    request.display = 1;
    return P_Client_ConnectRealPlay(&request);
}

// A recording holds at least one whole group of pictures once it has this many bytes (the clip
// streams about 125 kB a second with a key picture every second, and a recording starts at one).
constexpr std::uintmax_t kRecordedGroupBytes = 160 * 1024;

// Size of a file; 0 when there is none yet.
inline std::uintmax_t FileBytes(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

inline void ExpectBars(const playertest::CapturingSink::Picture& p, const char* what) {
    ASSERT_EQ(p.width, kClipWidth) << what;
    ASSERT_EQ(p.height, kClipHeight) << what;
    for (int bar = 0; bar < 7; ++bar) {
        EXPECT_TRUE(playertest::Near(p.At((2 * bar + 1) * kClipWidth / 14, kClipHeight / 3 + 20),
                                     playertest::kBars[bar]))
            << what << " bar " << bar;
    }
}

}  // namespace livewindow
