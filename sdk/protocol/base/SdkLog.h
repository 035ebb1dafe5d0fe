#pragma once
// The SDK's own diagnostic lines: written to its log, never to the caller's standard output.

#include <functional>

// A library's lines are its log's, not the program's: they go to the file that the environment
// variable SENDRAL_SDK_LOG names (appended), or to standard output while the debug switch
// SENDRAL_SDK_DEBUG is set to anything but "0"; with neither set they are dropped. The choice is
// read once, at the first line. Any thread; each line is written whole.
namespace sdklog {

// One line formatted as printf does (the text ends with its own newline, as the callers write).
void Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// One line taken as it is.
void Text(const char* text);

// Hands every line to the sink instead (called on the writing thread, under the log's lock, with
// text valid for the call); an empty sink gives the lines back to the environment's choice. For
// tests that read what the SDK logs.
using Sink = std::function<void(const char* text)>;
void SetSink(Sink sink);

}  // namespace sdklog
