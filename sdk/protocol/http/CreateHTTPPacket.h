#pragma once
// Recognises the message at the front of a byte buffer and builds the matching object.

#include "sdk/protocol/http/HTTPCommon.h"

// Whether CreateHTTPPacket hands out a message whose body has not fully arrived.
enum class HTTPPacketMode {
    // Only complete messages (the SDK's stream parsers).
    CompleteOnly,
    // Also a message with the body bytes present so far, once its head is complete (readers
    // that stream a long body, such as the embeddable library's file client, take the rest of
    // the body from later bytes).
    AllowPartialBody,
};

// Builds an HTTPRequest (first line begins with a method) or HTTPResponse ("HTTP", "SIP",
// "RTSP") and parses data into it; consumed receives the parse result (bytes consumed, -100
// for an incomplete head, -1 for a rejected one). Returns null, leaving consumed untouched,
// when the first line is neither; null when the parse failed or, in CompleteOnly mode, the
// body is incomplete. The caller owns the result (count 0): delete it or take a reference.
HTTPCommon* CreateHTTPPacket(const char* data, int length, int* consumed,
                             HTTPPacketMode mode = HTTPPacketMode::CompleteOnly);
