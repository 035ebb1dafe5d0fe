// The AddressSanitizer settings of the host programs that load libVantora.so at run time,
// however they are started. The leak check's walk over the dynamic thread-local blocks of
// libraries loaded by dlopen misreads some of them on this C library (it takes a block's header
// for that of an old layout and scans a range that is no memory), and the check then crashes
// after every test has passed. Those blocks are left out of the walk; the leak check itself
// stays on. ASAN_OPTIONS adds to this.

extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
