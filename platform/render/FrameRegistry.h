#pragma once
// Window handle -> frame sink registry: how a player finds the surface it draws into.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

// The registry lives in one shared library (libSendralRender.so) that the SDK library and the
// client both load, so both sides see the same registry.
#define SENDRAL_RENDER_API __attribute__((visibility("default")))

namespace sendral::render {

// The native window handle of a render surface: pointer-sized and opaque, never dereferenced.
using WindowHandle = void*;

// Pixel layout of a delivered picture: 4 bytes per pixel in the order blue, green, red, 255.
enum class PixelFormat { Bgra32 };

// One picture for a window. `data` points at `height` rows of `stride` bytes, top row first.
struct VideoFrame {
    int width = 0;
    int height = 0;
    int stride = 0;
    PixelFormat format = PixelFormat::Bgra32;
    const uint8_t* data = nullptr;
    int64_t timestampMs = 0;  // presentation time of the picture within its stream
};

// Receives the pictures meant for one window.
// Thread: called on the decoding thread of the player that draws into the window (one player
// per window at a time; a sink must not assume any particular thread and must not block on the
// GUI thread). Ownership: the frame and its pixels belong to the caller and are valid only
// during the call; copy what must be kept. After FrameRegistry::Unregister returns for the
// window, no call to this sink is running and none follows. Never call Unregister from inside
// OnFrame.
class SENDRAL_RENDER_API IFrameSink {
public:
    virtual ~IFrameSink() = default;
    virtual void OnFrame(const VideoFrame& frame) = 0;
};

// Process-wide map from window handle to sink. Registering a second sink for a window replaces
// the first (with the same after-return guarantee for the replaced one).
class SENDRAL_RENDER_API FrameRegistry {
public:
    static FrameRegistry& Instance();

    // False for a null window or a null sink.
    bool Register(WindowHandle window, IFrameSink* sink);
    // Removes the window's sink and waits until no delivery to it is in progress.
    void Unregister(WindowHandle window);
    bool IsRegistered(WindowHandle window) const;
    // Hands the frame to the window's sink; false when none is registered.
    bool Deliver(WindowHandle window, const VideoFrame& frame);

private:
    struct Entry {
        IFrameSink* sink = nullptr;
        int deliveries = 0;  // calls in progress, guarded by m_mutex
    };
    void WaitIdle(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Entry>& entry);

    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    std::map<WindowHandle, std::shared_ptr<Entry>> m_entries;
};

}  // namespace sendral::render
