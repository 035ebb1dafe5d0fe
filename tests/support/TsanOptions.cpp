// The ThreadSanitizer settings of every test program of the TSan build, however it is started
// (ctest, or a developer running one program): the suppressions of the hand-overs inside Qt,
// which is not instrumented (scripts/tsan.supp says which and why), and a time zone named
// before any thread starts. TSAN_OPTIONS adds to them.

#include <stdlib.h>

extern "C" __attribute__((visibility("default"))) const char* __tsan_default_options() {
    return "suppressions=" SENDRAL_TSAN_SUPPRESSIONS ":second_deadlock_stack=1";
}

namespace {

// With TZ unset the C library reloads the zone at every mktime: it frees the name it kept and
// copies it anew, under its own lock, which the checker does not see, so two threads converting
// times (the simulated media server reading an RTSP clock, the client a download's times) are
// reported as a race on that name. Named (":/etc/localtime" is the zone that unset means), the
// zone is loaded once and kept. Runs before main, so before any thread; a TZ of the caller's
// own is kept.
__attribute__((constructor)) void nameTheTimeZone() {
    setenv("TZ", ":/etc/localtime", 0);
}

}  // namespace
