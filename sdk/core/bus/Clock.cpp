// The monotonic millisecond clock and the one table of SDK time-outs.

#include "sdk/core/bus/Clock.h"

#include <chrono>

int64_t GetTickCountMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

SdkTimeouts& Timeouts() {
    static SdkTimeouts timeouts;
    return timeouts;
}
