// The ThreadSanitizer settings of every test program of the TSan build, however it is started
// (ctest, or a developer running one program): the suppressions of the hand-overs inside Qt,
// which is not instrumented (scripts/tsan.supp says which and why). TSAN_OPTIONS adds to them.

extern "C" __attribute__((visibility("default"))) const char* __tsan_default_options() {
    return "suppressions=" SENDRAL_TSAN_SUPPRESSIONS ":second_deadlock_stack=1";
}
