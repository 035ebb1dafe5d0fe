// The session timings in use, the heartbeat period, and the wall clock tests may replace.

#include "sdk/core/bus/SessionTimings.h"

#include <ctime>

SessionTimings& Timings() {
    static SessionTimings timings;
    return timings;
}

int64_t HeartbeatPeriodMs(uint32_t expires, const SessionTimings& timings) {
    const int64_t period = static_cast<int64_t>(expires) * timings.heartbeatSecondMs / 3;
    const int64_t floor = timings.minHeartbeatMs;
    return period < floor ? floor : period;
}

int64_t WallSeconds() {
    const SharedClock::Fn clock = Timings().wallSeconds.get();
    return clock ? clock() : static_cast<int64_t>(time(nullptr));
}
