// Where the SDK's diagnostic lines go: its log file, standard output under the debug switch, or
// nowhere.

#include "sdk/protocol/base/SdkLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

// The log's destination, chosen from the environment at the first line; null drops the lines.
struct Destination {
    std::FILE* file = nullptr;
    std::mutex lock;
    sdklog::Sink sink;  // under the lock

    Destination() {
        const char* debug = std::getenv("SENDRAL_SDK_DEBUG");
        if (debug && *debug && std::strcmp(debug, "0") != 0) {
            file = stdout;
            return;
        }
        const char* path = std::getenv("SENDRAL_SDK_LOG");
        if (path && *path) {
            file = std::fopen(path, "ae");
        }
    }
};

Destination& destination() {
    static Destination* const d = new Destination;  // lines may come while the program ends
    return *d;
}

}  // namespace

void sdklog::Text(const char* text) {
    Destination& d = destination();
    if (!text) {
        return;
    }
    std::lock_guard<std::mutex> hold(d.lock);
    if (d.sink) {
        d.sink(text);
    } else if (d.file) {
        std::fputs(text, d.file);
        std::fflush(d.file);
    }
}

void sdklog::SetSink(Sink sink) {
    Destination& d = destination();
    std::lock_guard<std::mutex> hold(d.lock);
    d.sink = std::move(sink);
}

void sdklog::Line(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Text(text);
}
