// The AddressSanitizer settings of every fuzz driver, however it is started (the test script, or
// a developer running one input again). A short quarantine: a driver allocates and frees per
// input, and with the default quarantine nearly every allocation lands on memory not touched
// for a long time, so that page faults and not the code under test take most of the time. A
// freed block is still held back for the next 16 MB of frees, far more than one input makes.

extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "quarantine_size_mb=16";
}
