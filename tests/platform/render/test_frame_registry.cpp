// The frame registry: frames routed by window, sinks replaced, and unregistering mid-delivery.

#include "platform/render/FrameRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using sendral::render::FrameRegistry;
using sendral::render::IFrameSink;
using sendral::render::VideoFrame;
using sendral::render::WindowHandle;

namespace {

// Exercises the frame registry through its single shared instance: sinks are registered under
// made-up window handles, frames are delivered by handle, and what the sinks recorded is compared
// afterwards. The tests share that one instance, so each keeps to its own handle numbers and
// unregisters what it registered. That matters because the sinks are locals and would leave
// dangling pointers behind. The last test adds a delivering and an unregistering thread to pin
// down the order in which the two finish.
struct CapturingSink : IFrameSink {
    void OnFrame(const VideoFrame& frame) override {
        std::lock_guard<std::mutex> lock(mutex);
        widths.push_back(frame.width);
        // A frame without pixels is recorded as 0, so both lists grow together and the same index
        // describes the same frame.
        firstBytes.push_back(frame.data ? frame.data[0] : 0);
    }
    std::mutex mutex;
    std::vector<int> widths;
    std::vector<int> firstBytes;
};

WindowHandle Window(intptr_t n) {
    return reinterpret_cast<WindowHandle>(n);
}

// Builds a one-row frame at four bytes per pixel, so Frame(2, pixels) has a stride of 8. The pixel
// pointer is stored as it is, so the caller's array must outlive the delivery.
VideoFrame Frame(int width, const uint8_t* pixels) {
    VideoFrame f;
    f.width = width;
    f.height = 1;
    f.stride = width * 4;
    f.data = pixels;
    return f;
}

}  // namespace

TEST(FrameRegistry, RoutesFramesByWindowAndStopsAfterUnregister) {
    auto& registry = FrameRegistry::Instance();
    CapturingSink a, b;
    const uint8_t pixels[8] = {7, 0, 0, 255, 9, 0, 0, 255};
    ASSERT_TRUE(registry.Register(Window(0x1001), &a));
    ASSERT_TRUE(registry.Register(Window(0x1002), &b));
    EXPECT_FALSE(registry.Register(nullptr, &a));
    EXPECT_FALSE(registry.Register(Window(0x1003), nullptr));

    EXPECT_TRUE(registry.Deliver(Window(0x1001), Frame(2, pixels)));
    // Starting at the second pixel makes b's first byte 9 where a's is 7, so swapped sinks would
    // show in the bytes as well as in the widths.
    EXPECT_TRUE(registry.Deliver(Window(0x1002), Frame(1, pixels + 4)));
    EXPECT_FALSE(registry.Deliver(Window(0x1003), Frame(1, pixels)));

    registry.Unregister(Window(0x1001));
    EXPECT_FALSE(registry.IsRegistered(Window(0x1001)));
    // Width 3 is used nowhere else, so a frame that slipped through would turn a.widths into {2,
    // 3}.
    EXPECT_FALSE(registry.Deliver(Window(0x1001), Frame(3, pixels)));
    registry.Unregister(Window(0x1002));

    EXPECT_EQ(a.widths, std::vector<int>{2});
    EXPECT_EQ(a.firstBytes, std::vector<int>{7});
    EXPECT_EQ(b.widths, std::vector<int>{1});
    EXPECT_EQ(b.firstBytes, std::vector<int>{9});
}

TEST(FrameRegistry, ReplacingASinkRoutesToTheNewOne) {
    auto& registry = FrameRegistry::Instance();
    CapturingSink first, second;
    const uint8_t pixel[4] = {1, 2, 3, 255};
    ASSERT_TRUE(registry.Register(Window(0x2001), &first));
    ASSERT_TRUE(registry.Register(Window(0x2001), &second));
    EXPECT_TRUE(registry.Deliver(Window(0x2001), Frame(1, pixel)));
    registry.Unregister(Window(0x2001));
    EXPECT_TRUE(first.widths.empty());
    EXPECT_EQ(second.widths.size(), 1u);
}

// Unregister must not return while the sink is still inside OnFrame.
TEST(FrameRegistry, UnregisterWaitsForADeliveryInProgress) {
    struct BlockingSink : IFrameSink {
        void OnFrame(const VideoFrame&) override {
            // A promise can be set once only, so this sink can take a single frame; a second would
            // throw.
            entered.set_value();
            release.get_future().wait();
            Log("sink returned");
        }
        void Log(const char* what) {
            std::lock_guard<std::mutex> lock(mutex);
            log.push_back(what);
        }
        std::promise<void> entered;
        std::promise<void> release;
        std::mutex mutex;
        std::vector<std::string> log;
    };
    auto& registry = FrameRegistry::Instance();
    BlockingSink sink;
    ASSERT_TRUE(registry.Register(Window(0x3001), &sink));
    const uint8_t pixel[4] = {0, 0, 0, 255};

    std::thread decoder([&] { registry.Deliver(Window(0x3001), Frame(1, pixel)); });
    // The delivery must be inside OnFrame before the closer starts. Otherwise Unregister could run
    // first, Deliver would find no sink, and this wait would never end.
    sink.entered.get_future().wait();
    std::thread closer([&] {
        registry.Unregister(Window(0x3001));
        sink.Log("unregister returned");
    });
    // The entry disappears before Unregister starts waiting; only then let the sink finish.
    while (registry.IsRegistered(Window(0x3001))) {
        std::this_thread::yield();
    }
    sink.release.set_value();
    // Both threads are joined before the log is read without its lock and before the sink goes out
    // of scope.
    decoder.join();
    closer.join();
    ASSERT_EQ(sink.log.size(), 2u);
    EXPECT_EQ(sink.log[0], "sink returned");
    EXPECT_EQ(sink.log[1], "unregister returned");
}
