#pragma once
// A command-stream listener for benchmarks: counts the messages the parser delivers.

#include <cstdint>

#include "sdk/protocol/messages/CmdStreamParser.h"

// Threads: called on the thread that feeds the parser; the messages stay the parser's.
class CountingCmdListener : public ICmdListener {
public:
    int OnCmd(int, int, CYQMessage*) override {
        ++messages;
        return 0;
    }
    int OnLargeCmd(int, int, CYQMessage*, const char*) override {
        ++messages;
        return 0;
    }
    int64_t messages = 0;
};
