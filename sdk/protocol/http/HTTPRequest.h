#pragma once
// A request message: the method code and URL are plain fields the owner sets.

#include "sdk/protocol/http/HTTPCommon.h"

class HTTPRequest : public HTTPCommon {
public:
    HTTPRequest();

    // Reads the method from the start of the first line (and the protocol it implies) and the
    // URL, then the headers. -101 (method code 7) for an unknown method; -1 for a malformed
    // header; else 0.
    int ParseHead(const char* head) override;
    // Appends "<method> <url> <version>\r\n"; nothing for method codes -1, 7 and 9.
    int BuildHead() override;
};

// True when a first line begins with a request method that CreateHTTPPacket accepts.
bool IsPacketRequestLine(const char* line);
