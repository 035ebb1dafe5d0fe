/*
 * Provides one shared timings object, whose wallSeconds, when set, replaces the system clock.
 */
#include "sdk/core/SessionTimings.h"

#include <ctime>

SessionTimings& Timings() {
    static SessionTimings timings;
    return timings;
}

int64_t WallSeconds() {
    const SessionTimings& t = Timings();
    return t.wallSeconds ? t.wallSeconds() : static_cast<int64_t>(time(nullptr));
}
