// The status line: status table, reading and building it, and telling a status line apart.

#include "sdk/protocol/http/HTTPResponse.h"

#include <cstdio>
#include <cstring>

namespace {

// Recognises and prints status lines for HTTP, SIP and RTSP from one table that ties a line prefix
// to a protocol and a print format. Parsing stores the protocol of the matching row, and building
// uses that stored protocol to find the row again. Each format must take the status number first
// and the reason second.
struct StatusRow {
    const char* prefix;  // recognised at the start of a status line
    int protocol;
    const char* format;  // the printed status line
};

const StatusRow kStatusRows[] = {
    {"HTTP", kProtocolHttp, "HTTP/1.1 %d %s\r\n"},
    {"SIP", kProtocolSip, "SIP/2.0 %d %s\r\n"},
    {"RTSP", kProtocolRtsp, "RTSP/1.0 %d %s\r\n"},
};

constexpr int kLineSize = 256;
constexpr int kTokenSize = 64;

const StatusRow* MatchLine(const char* line) {
    for (const StatusRow& row : kStatusRows) {
        if (std::strncmp(line, row.prefix, std::strlen(row.prefix)) == 0) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

HTTPResponse::HTTPResponse() {
    m_messageKind = kMessageResponse;
}

int HTTPResponse::ParseHead(const char* head) {
    char line[kLineSize];
    CopyFirstLine(head, kLineSize, line, sizeof(line));
    // An unrecognised prefix is no error: the protocol stays as it was and parsing goes on.
    if (const StatusRow* row = MatchLine(line)) {
        m_protocol = row->protocol;
    }
    char status[kTokenSize] = "";
    GetToken(sizeof(status), 2, status, line, ' ');
    statusCode = ParseDecimal(status);
    // In "HTTP/1.1 200 OK" the second blank is at index 12, so the reason starts at 13 and may
    // itself contain blanks. Without a second blank the whole line is taken.
    const int secondBlank = FindNthChar(' ', line, 2);
    CopyString(sizeof(reason), secondBlank >= 0 ? line + secondBlank + 1 : line, reason);
    return ParseHeaders(head);
}

// A protocol without a row appends nothing and still returns 0.
int HTTPResponse::BuildHead() {
    for (const StatusRow& row : kStatusRows) {
        if (row.protocol == m_protocol) {
            char statusLine[kLineSize];
            std::snprintf(statusLine, sizeof(statusLine), row.format, statusCode, reason);
            AppendToPacket(statusLine);
            return 0;
        }
    }
    return 0;
}

bool IsPacketResponseLine(const char* line) {
    return MatchLine(line) != nullptr;
}
