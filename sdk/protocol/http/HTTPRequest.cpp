// The request line: method table, reading and building it, and telling a request line apart.

#include "sdk/protocol/http/HTTPRequest.h"

#include <cstdio>
#include <cstring>

namespace {

// Recognises and prints the start line of HTTP, RTSP and SIP requests from a single method table.
// Parsing finds a row by prefix, takes the method code and any implied protocol from it, then
// reads the URL and the headers. Building goes the other way, from the method code to a row whose
// name and version frame the URL. The packet test reuses the prefix match but also needs the row's
// own flag.
struct MethodRow {
    const char* name;
    int code;
    int protocol;         // set when parsed; 0 leaves the protocol as it was
    const char* version;  // printed in the start line; null: never printed
    bool packetStart;     // CreateHTTPPacket accepts a line beginning with it
};

constexpr const char* kHttp11 = "HTTP/1.1";
constexpr const char* kRtsp10 = "RTSP/1.0";
constexpr const char* kSip20 = "SIP/2.0";

// In the order lines are tested: the first prefix that matches wins (GET_PARAMETER before GET).
const MethodRow kMethods[] = {
    {"POST", kMethodPost, 0, kHttp11, true},
    {"PUT", kMethodPut, 0, kHttp11, true},
    {"DELETE", kMethodUnprintable, 0, nullptr, false},
    {"CONNECT", kMethodUnprintable, 0, nullptr, false},
    {"TRACE", kMethodUnprintable, 0, nullptr, false},
    {"INVITE", kMethodInvite, kProtocolSip, kSip20, true},
    {"ACK", kMethodAck, kProtocolSip, kSip20, true},
    {"BYE", kMethodBye, kProtocolSip, kSip20, true},
    {"INFO", kMethodInfo, kProtocolSip, kSip20, true},
    {"REGISTER", kMethodRegister, kProtocolSip, kSip20, true},
    {"OPTIONS", kMethodOptions, kProtocolRtsp, kRtsp10, true},
    {"DESCRIBE", kMethodDescribe, kProtocolRtsp, kRtsp10, true},
    {"MESSAGE", kMethodMessage, kProtocolSip, kSip20, false},
    {"ANNOUNCE", kMethodAnnounce, kProtocolRtsp, kRtsp10, true},
    {"SETUP", kMethodSetup, kProtocolRtsp, kRtsp10, true},
    {"PLAY", kMethodPlay, kProtocolRtsp, kRtsp10, true},
    {"PAUSE", kMethodPause, kProtocolRtsp, kRtsp10, true},
    {"TEARDOWN", kMethodTeardown, kProtocolRtsp, kRtsp10, true},
    {"GET_PARAMETER", kMethodGetParameter, kProtocolRtsp, kRtsp10, true},
    {"SET_PARAMETER", kMethodSetParameter, kProtocolRtsp, kRtsp10, true},
    {"REDIRECT", kMethodRedirect, kProtocolRtsp, kRtsp10, true},
    {"RECORD", kMethodRecord, kProtocolRtsp, kRtsp10, true},
    {"GET", kMethodGet, 0, kHttp11, true},
};

constexpr int kLineSize = 256;
constexpr int kStartLineSize = 1024;

bool StartsWith(const char* line, const char* prefix) {
    return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

// Compares just the length of each name, without looking at the character after it, so a name that
// begins another one has to stand later in the table.
const MethodRow* MatchLine(const char* line) {
    for (const MethodRow& row : kMethods) {
        if (StartsWith(line, row.name)) {
            return &row;
        }
    }
    return nullptr;
}

// DELETE, CONNECT and TRACE share one code and have no version, so the version test makes that
// code yield null instead of the first of the three.
const MethodRow* PrintableRow(int code) {
    for (const MethodRow& row : kMethods) {
        if (row.code == code && row.version != nullptr) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

HTTPRequest::HTTPRequest() {
    m_messageKind = kMessageRequest;
}

int HTTPRequest::ParseHead(const char* head) {
    char line[kLineSize];
    CopyFirstLine(head, kLineSize, line, sizeof(line));
    const MethodRow* row = MatchLine(line);
    if (row == nullptr) {
        // Leaves before the protocol, URL or headers are touched; the method code is the one field
        // changed here.
        methodCode = kMethodUnknown;
        return -101;
    }
    methodCode = row->code;
    // POST carries 0 and keeps the protocol the message had, while INVITE switches it to SIP.
    if (row->protocol != 0) {
        m_protocol = row->protocol;
    }
    GetToken(sizeof(url), 2, url, line, ' ');
    return ParseHeaders(head);
}

// The version comes from the method's row, not from m_protocol. The result is 0 even when nothing
// was appended, so it does not tell a caller whether a line was written.
int HTTPRequest::BuildHead() {
    const MethodRow* row = PrintableRow(methodCode);
    if (row == nullptr) {
        return 0;
    }
    char startLine[kStartLineSize];
    std::snprintf(startLine, sizeof(startLine), "%s %s %s\r\n", row->name, url, row->version);
    AppendToPacket(startLine);
    return 0;
}

bool IsPacketRequestLine(const char* line) {
    const MethodRow* row = MatchLine(line);
    // MESSAGE has a row and can be parsed, yet is refused here because its flag is false.
    return row != nullptr && row->packetStart;
}
