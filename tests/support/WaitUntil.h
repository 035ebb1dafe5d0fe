// The one way tests wait: poll a condition until it holds or the shared limit passes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

namespace sendral::test {

// One limit for every wait. Generous on purpose: a condition that holds returns at once, so the
// limit only matters when the test fails, and a loaded or sanitized machine must not trip it.
// SENDRAL_TEST_WAIT_SCALE multiplies it (for valgrind and similar slow runs).
inline std::chrono::milliseconds WaitLimit() {
    static const std::chrono::milliseconds limit = [] {
        long scale = 1;
        if (const char* text = std::getenv("SENDRAL_TEST_WAIT_SCALE")) {
            scale = std::strtol(text, nullptr, 10);
            if (scale < 1) {
                scale = 1;
            }
        }
        return std::chrono::milliseconds(30000 * scale);
    }();
    return limit;
}

// The shared limit in milliseconds, for waits that take a count (kits, simulator logs).
inline int WaitLimitMs() {
    return static_cast<int>(WaitLimit().count());
}

// Waits on `changed` (with `lock` held) until `condition` holds or the shared limit passes.
template <class Lock, class Condition>
bool WaitOn(std::condition_variable& changed, Lock& lock, Condition condition) {
    return changed.wait_for(lock, WaitLimit(), condition);
}

// Waits until `future` is ready or the shared limit passes.
template <class Future>
bool WaitReady(const Future& future) {
    return future.wait_for(WaitLimit()) == std::future_status::ready;
}

// Polls `condition` every millisecond until it holds (true) or the shared limit passes (false).
// `poll` runs between checks, for callers that must pump an event loop while they wait.
inline bool WaitUntil(const std::function<bool()>& condition,
                      const std::function<void()>& poll = {}) {
    const auto end = std::chrono::steady_clock::now() + WaitLimit();
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return condition();
        }
        if (poll) {
            poll();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

}  // namespace sendral::test
