#pragma once
// The SDK's millisecond clock and the time-outs that tests shorten.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

// Monotonic time in milliseconds.
int64_t GetTickCountMs();

// A clock that participants read; tests give them a clock they move by hand.
using TickClock = std::function<int64_t()>;

// A setting (a time-out, a count) that a test thread may change while the library's threads
// read it: read and written whole, as an int.
class SharedInt {
public:
    constexpr SharedInt(int value) noexcept : m_value(value) {}
    SharedInt(const SharedInt& other) noexcept : m_value(static_cast<int>(other)) {}
    SharedInt& operator=(const SharedInt& other) noexcept {
        return *this = static_cast<int>(other);
    }
    SharedInt& operator=(int value) noexcept {
        m_value.store(value, std::memory_order_relaxed);
        return *this;
    }
    operator int() const noexcept { return m_value.load(std::memory_order_relaxed); }

private:
    std::atomic<int> m_value;
};

// A clock setting that a test may replace while the library's threads ask whether it is set or
// take a copy of it. Empty: the caller's own clock.
class SharedClock {
public:
    using Fn = std::function<int64_t()>;
    SharedClock() = default;
    SharedClock(const SharedClock& other) : m_fn(other.get()) {}
    SharedClock& operator=(const SharedClock& other) { return *this = other.get(); }
    SharedClock& operator=(Fn fn) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_fn.swap(fn);
        return *this;
    }
    Fn get() const {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_fn;
    }
    explicit operator bool() const { return static_cast<bool>(get()); }
    operator Fn() const { return get(); }

private:
    mutable std::mutex m_lock;
    Fn m_fn;
};

// Waits of the exported functions, by family, in milliseconds. The defaults are the library's
// values; tests lower them before P_Client_Init, or while the library runs (each field is
// changed whole). Read by the waiting calls at each call.
// A playing media stream that receives nothing for this long, or whose keep-alive stays
// unanswered this long, has stalled.
constexpr int kMediaStallMs = 5000;
// A SETUP or PLAY that the media server leaves unanswered this long has failed.
constexpr int kRtspAnswerMs = 8000;

struct SdkTimeouts {
    SharedInt liveStopMs = 4000;        // a stop with wait, centre recording (not local)
    SharedInt recordQueryMs = 4000;     // record query
    SharedInt playbackStartMs = 10000;  // playback by time
    SharedInt deviceMs = 10000;         // requests to a device server
    SharedInt dataSaveMs = 15000;       // data-block save
    SharedInt passwordMs = 15000;       // password change (as long as a data-block save)
    SharedInt cruiseSaveMs = 10000;     // cruise save
    SharedInt cruiseLoadMs = 10000;     // a cruise edit loads the channel's cruises first
    SharedInt loginOverallMs = 25000;   // the whole login
    SharedInt ptzRepeatMs = 100;        // a held PTZ movement is sent again this often
    SharedInt cruisePassMs = 1000;      // the cruise thread looks at the running cruises this often
    SharedInt emapWaitMs = 500;         // one of the E-map fetch's ten waits for its answer
    // The fence functions wait a tenth of the caller's time-out; tests whose machine may be
    // slower than that set a wait of their own here (0: the tenth).
    SharedInt fenceWaitMs = 0;
    // How long a bus participant keeps a sent or forwarded request whose requester gave no
    // deadline of its own.
    SharedInt busEntryLifetimeMs = 30000;
    // The receive watchdog of live, playback and download streams, and the deadline of SETUP and
    // PLAY (read by the RTSP modules at each use).
    SharedInt mediaStallMs = kMediaStallMs;
    SharedInt rtspAnswerMs = kRtspAnswerMs;
    // A video, talk or playback request that the CMS leaves unanswered this long has failed (as
    // refused).
    SharedInt cmsMediaAnswerMs = 10000;
    // How long the CMS module keeps a video, talk or playback request after it went out, past
    // the bus lifetime of its requester's entry: a grant that comes within it still reaches the
    // requester, which stops it when nobody waits for it any more.
    SharedInt mediaGrantKeepMs = 300000;
    // An RTSP connection that sent nothing this long sends a keep-alive (GET_PARAMETER).
    SharedInt rtspKeepAliveMs = 20000;
};

SdkTimeouts& Timeouts();
