#pragma once
// A response message: the status code and reason are plain fields the owner sets.

#include "sdk/protocol/http/HTTPCommon.h"

class HTTPResponse : public HTTPCommon {
public:
    HTTPResponse();

    // Reads the protocol, status code and reason from the status line, then the headers.
    // -1 for a malformed header; else 0.
    int ParseHead(const char* head) override;
    // Appends "<version> <status> <reason>\r\n" for the message's protocol.
    int BuildHead() override;

    int statusCode = 200;
    char reason[64] = "OK";
};

// True when a first line begins with a response protocol ("HTTP", "SIP" or "RTSP").
bool IsPacketResponseLine(const char* line);
