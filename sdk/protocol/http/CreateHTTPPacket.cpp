// Makes a request or response object from the bytes at the front of a buffer.

#include "sdk/protocol/http/CreateHTTPPacket.h"

#include <new>

#include "sdk/protocol/http/HTTPRequest.h"
#include "sdk/protocol/http/HTTPResponse.h"

// Picks the message class from a bounded copy of the first line, then has that object parse the
// buffer and judges the outcome.
HTTPCommon* CreateHTTPPacket(const char* data, int length, int* consumed, HTTPPacketMode mode) {
    char line[256];
    CopyFirstLine(data, length, line, sizeof(line));
    HTTPCommon* message = nullptr;
    if (IsPacketRequestLine(line)) {
        message = new (std::nothrow) HTTPRequest();
    } else if (IsPacketResponseLine(line)) {
        message = new (std::nothrow) HTTPResponse();
    }
    if (message == nullptr) {
        return nullptr;
    }
    const int result = message->Parse(data, length);
    if (consumed != nullptr) {
        *consumed = result;
    }
    // Parse stores at most 8192 body bytes, so a Content-Length of 10000 never counts as complete,
    // however much data arrives.
    const bool complete = message->GetBodyLength() >= message->contentLength;
    if (result >= 0 && (complete || mode == HTTPPacketMode::AllowPartialBody)) {
        return message;
    }
    // consumed stays set here, and is positive when only the body was short.
    delete message;
    return nullptr;
}
