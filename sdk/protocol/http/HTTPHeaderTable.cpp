// The known headers of HTTPCommon: one table, read in both directions.
#include <strings.h>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "sdk/protocol/http/HTTPCommon.h"

namespace {

enum class HeaderKind {
    Text,           // printed when present
    Int,            // printed when above 0
    ContentLength,  // always printed; a received value must be a plain decimal number
    ContentType,    // code and text
};

struct HeaderRow {
    const char* name;
    HeaderKind kind;
    size_t offset;  // of the field inside HTTPHeaderFields
    size_t width;   // of a text field
};

#define TEXT_ROW(name, field) \
    { name, HeaderKind::Text, offsetof(HTTPHeaderFields, field), sizeof(HTTPHeaderFields::field) }
#define INT_ROW(name, field) \
    { name, HeaderKind::Int, offsetof(HTTPHeaderFields, field), sizeof(int) }

// In serialisation order.
constexpr HeaderRow kHeaderRows[] = {
    {"Content-Length", HeaderKind::ContentLength, offsetof(HTTPHeaderFields, contentLength),
     sizeof(int)},
    {"Content-Type", HeaderKind::ContentType, offsetof(HTTPHeaderFields, contentType),
     sizeof(HTTPHeaderFields::contentType)},
    TEXT_ROW("From", from),
    TEXT_ROW("To", to),
    TEXT_ROW("Call-ID", callId),
    TEXT_ROW("Contact", contact),
    TEXT_ROW("CSeq", cseq),
    INT_ROW("Max-Forwards", maxForwards),
    TEXT_ROW("Date", date),
    TEXT_ROW("X-Client-Address", xClientAddress),
    TEXT_ROW("X-Transaction-ID", xTransactionId),
    TEXT_ROW("Via", via),
    TEXT_ROW("Server", server),
    TEXT_ROW("Set-Cookie", setCookie),
    TEXT_ROW("Cookie", cookie),
    TEXT_ROW("Host", host),
    TEXT_ROW("Accept", accept),
    TEXT_ROW("User-Agent", userAgent),
    TEXT_ROW("Accept-Encoding", acceptEncoding),
    TEXT_ROW("Accept-Language", acceptLanguage),
    TEXT_ROW("Allow", allow),
    TEXT_ROW("Conference", conference),
    TEXT_ROW("Connection", connection),
    TEXT_ROW("Content-Base", contentBase),
    TEXT_ROW("Content-Encoding", contentEncoding),
    TEXT_ROW("Content-Language", contentLanguage),
    TEXT_ROW("Range", range),
    TEXT_ROW("RTP-Info", rtpInfo),
    TEXT_ROW("Session", session),
    TEXT_ROW("Timestamp", timestamp),
    TEXT_ROW("Transport", transport),
    TEXT_ROW("WWW-Authenticate", wwwAuthenticate),
    TEXT_ROW("Authorization", authorization),
    TEXT_ROW("Scale", scale),
    TEXT_ROW("Speed", speed),
    TEXT_ROW("Unsupported", unsupported),
    TEXT_ROW("Last-Modified", lastModified),
    TEXT_ROW("Vary", vary),
    TEXT_ROW("Expires", expires),
    INT_ROW("Bandwidth", bandwidth),
    INT_ROW("Blocksize", blocksize),
    TEXT_ROW("Cache-Control", cacheControl),
    TEXT_ROW("x-Accept-Retransmit", xAcceptRetransmit),
    TEXT_ROW("x-Accept-Dynamic-Rate", xAcceptDynamicRate),
    TEXT_ROW("x-Dynamic-Rate", xDynamicRate),
    TEXT_ROW("Public", publicMethods),
    INT_ROW("Token", token),
};

#undef TEXT_ROW
#undef INT_ROW

// Recognised content types by code; code 6 is printed only.
const char* const kContentTypeNames[] = {
    nullptr,
    "text/xml",
    "application/sdp",
    "application/http",
    "text/html",
    "application/octet-stream",
    "application/json",
};
constexpr int kLastRecognisedContentType = kContentTypeOctetStream;
constexpr int kLastPrintedContentType = kContentTypeJson;

constexpr int kLineSize = 256;
constexpr int kNameSize = 128;
constexpr int kPrintSize = 512;

// The rows by the length of their name (built once; within a length in table order, so that
// the first row of a name wins, as in a scan). A name is compared only with rows of its length.
constexpr size_t kRowCount = sizeof kHeaderRows / sizeof kHeaderRows[0];
constexpr size_t kLongestName = [] {
    size_t longest = 0;
    for (const HeaderRow& row : kHeaderRows) {
        const size_t n = std::char_traits<char>::length(row.name);
        longest = n > longest ? n : longest;
    }
    return longest;
}();
struct RowsOfLength {
    const HeaderRow* rows[kRowCount];
    size_t count;
};

const RowsOfLength* RowsByLength() {
    static const auto table = [] {
        struct Table {
            RowsOfLength byLength[kLongestName + 1] = {};
        } t;
        for (const HeaderRow& row : kHeaderRows) {
            RowsOfLength& bucket = t.byLength[std::strlen(row.name)];
            bucket.rows[bucket.count++] = &row;
        }
        return t;
    }();
    return table.byLength;
}

const HeaderRow* FindRow(std::string_view name) {
    // CSeq alone is matched without regard to case.
    constexpr std::string_view kCaseFree = "CSeq";
    if (name.size() > kLongestName) {
        return nullptr;
    }
    const bool caseFree = name.size() == kCaseFree.size() &&
                          strncasecmp(name.data(), kCaseFree.data(), kCaseFree.size()) == 0;
    const std::string_view key = caseFree ? kCaseFree : name;
    const RowsOfLength& bucket = RowsByLength()[key.size()];
    for (size_t i = 0; i < bucket.count; ++i) {
        if (std::memcmp(bucket.rows[i]->name, key.data(), key.size()) == 0) {
            return bucket.rows[i];
        }
    }
    return nullptr;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\b';
}

// The text between begin and end without the blanks at either end.
std::string_view Trimmed(const char* begin, const char* end) {
    while (end > begin && IsBlank(end[-1])) {
        --end;
    }
    while (begin < end && IsBlank(*begin)) {
        ++begin;
    }
    return std::string_view(begin, static_cast<size_t>(end - begin));
}

// Copies text into out (size bytes) as NUL-terminated text; returns out.
char* Terminated(std::string_view text, char* out, size_t size) {
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return out;
}

char* TextField(HTTPHeaderFields& fields, const HeaderRow& row) {
    return reinterpret_cast<char*>(&fields) + row.offset;
}

int& IntField(HTTPHeaderFields& fields, const HeaderRow& row) {
    return *reinterpret_cast<int*>(reinterpret_cast<char*>(&fields) + row.offset);
}

// A received Content-Length: digits only, not above the ceiling.
bool ParseContentLength(const char* value, int* out) {
    if (value[0] == '\0' || std::strspn(value, "0123456789") != std::strlen(value)) {
        return false;
    }
    const int parsed = ParseDecimal(value);
    if (parsed < 0 || parsed > HTTPCommon::kMaxContentLength) {
        return false;
    }
    *out = parsed;
    return true;
}

int ContentTypeCode(const char* value) {
    for (int code = kContentTypeTextXml; code <= kLastRecognisedContentType; ++code) {
        if (std::strcmp(value, kContentTypeNames[code]) == 0) {
            return code;
        }
    }
    return kContentTypeNone;
}

// Stores one header value; false when the value is malformed.
bool StoreHeader(HTTPHeaderFields& fields, const HeaderRow& row, const char* value) {
    switch (row.kind) {
        case HeaderKind::Text:
            CopyString(static_cast<int>(row.width), value, TextField(fields, row));
            return true;
        case HeaderKind::Int:
            IntField(fields, row) = ParseDecimal(value);
            return true;
        case HeaderKind::ContentLength:
            return ParseContentLength(value, &IntField(fields, row));
        case HeaderKind::ContentType:
            fields.contentTypeCode = ContentTypeCode(value);
            CopyString(static_cast<int>(row.width), value, TextField(fields, row));
            return true;
    }
    return true;
}

// Prints one header line into line; false when the header is not printed.
bool PrintHeader(HTTPHeaderFields& fields, const HeaderRow& row, char* line) {
    switch (row.kind) {
        case HeaderKind::Text: {
            const char* text = TextField(fields, row);
            return text[0] != '\0' &&
                   std::snprintf(line, kPrintSize, "%s: %s\r\n", row.name, text) > 0;
        }
        case HeaderKind::Int: {
            const int value = IntField(fields, row);
            return value > 0 && std::snprintf(line, kPrintSize, "%s: %d\r\n", row.name, value) > 0;
        }
        case HeaderKind::ContentLength:
            std::snprintf(line, kPrintSize, "%s: %d\r\n", row.name, fields.contentLength);
            return true;
        case HeaderKind::ContentType: {
            const int code = fields.contentTypeCode;
            const char* text = fields.contentType;
            if (code >= kContentTypeTextXml && code <= kLastPrintedContentType) {
                text = kContentTypeNames[code];
            } else if (code < 0 && text[0] == '\0') {
                return false;
            }
            std::snprintf(line, kPrintSize, "%s: %s\r\n", row.name, text);
            return true;
        }
    }
    return false;
}

}  // namespace

int HTTPCommon::ParseHeaders(const char* head) {
    // Each line after the start line up to the blank line: the line is read up to its CR (at
    // most kLineSize - 1 characters) and trimmed; a name before its first colon (at most
    // kNameSize - 1 characters) and the value after it (as many) are trimmed too. The lines are
    // read in place; only a line or value handed on is copied.
    const size_t length = std::strlen(head);
    const char* limit = head + length;
    // The lines end at the first CR LF CR LF (or at the end of the text without one).
    const char* next = FindLineBreak(head, length);
    for (const char* at = next;
         at != nullptr && !(limit - at >= 4 && at[2] == '\r' && at[3] == '\n'); at = next) {
        const char* lineStart = at + 2;
        const size_t room = static_cast<size_t>(limit - lineStart);
        const size_t scan = room < size_t{kLineSize - 1} ? room : size_t{kLineSize - 1};
        const char* cr = static_cast<const char*>(std::memchr(lineStart, '\r', scan));
        const char* lineEnd = cr != nullptr ? cr : lineStart + scan;
        // The CR that ends the line begins the next line break when LF follows it; otherwise the
        // break is searched for after the line's start.
        next =
            cr != nullptr && limit - cr >= 2 && cr[1] == '\n' ? cr : FindLineBreak(lineStart, room);
        const std::string_view line = Trimmed(lineStart, lineEnd);
        std::string_view name;
        std::string_view value;
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            const char* after = line.data() + colon + 1;
            const size_t rest = static_cast<size_t>(line.data() + line.size() - after);
            name =
                Trimmed(line.data(), line.data() + (colon < kNameSize - 1 ? colon : kNameSize - 1));
            value = Trimmed(after, after + (rest < kNameSize - 1 ? rest : kNameSize - 1));
        }
        const HeaderRow* row = name.empty() ? nullptr : FindRow(name);
        if (row == nullptr) {
            char text[kLineSize];
            OnExtHeader(Terminated(line, text, sizeof text));
        } else {
            char text[kNameSize];
            if (!StoreHeader(*this, *row, Terminated(value, text, sizeof text))) {
                return -1;
            }
        }
    }
    return 0;
}

int HTTPCommon::BuildHeaders() {
    char line[kPrintSize];
    for (const HeaderRow& row : kHeaderRows) {
        if (PrintHeader(*this, row, line)) {
            AppendToPacket(line);
        }
    }
    AddExtHeaders();
    return 0;
}
