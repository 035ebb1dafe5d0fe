// Format and Parse of the dialect's header values: token URL, transport, range, speed, session.

#include "sdk/protocol/rtsp/RTSPDialect.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "sdk/protocol/base/CalendarTime.h"

namespace {

// Turns the dialect's header values into text and back. Formatting goes through snprintf into the
// caller's buffer, with Written turning its result into the count really stored; parsing checks
// the fixed marks and prefixes, where a form has them, before it reads what lies between. Both
// directions share the constants below, so changing one alters what is sent and what is accepted
// together. No state is kept between calls, but clock values depend on the process's local time
// zone.
constexpr char kTokenMark[] = "?token=";
constexpr char kInterleavedText[] = "RTP_OVER_RTSP;unicast";
constexpr char kUdpPrefix[] = "RTP/AVP/UDP;unicast;client_port=";
constexpr char kClockPrefix[] = "clock=";
constexpr char kBytePrefix[] = "byte=";
constexpr size_t kClockLength = 16;  // "YYYYMMDDThhmmssZ"

// snprintf that reports the characters actually written (the output is cut to size).
size_t Written(int printed, size_t size) {
    if (printed < 0 || size == 0) {
        return 0;
    }
    // snprintf returns the length the whole text would have needed: a result of 20 for a size of 8
    // means that 7 characters and the terminator were stored.
    return static_cast<size_t>(printed) < size ? static_cast<size_t>(printed) : size - 1;
}

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Reads exactly count decimal digits.
bool ReadDigits(const char* text, size_t count, int* value) {
    // Callers ask for at most four digits, so the sum cannot overflow. The text needs no
    // terminator, because reading stops after count characters or at the first non-digit.
    int v = 0;
    for (size_t i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        v = v * 10 + (text[i] - '0');
    }
    *value = v;
    return true;
}

// An unsigned decimal number filling the whole text (at least one digit, no sign).
bool ReadUnsigned(const char* text, uint64_t* value) {
    // strtoull by itself would skip leading blanks and accept a sign, turning "-1" into a huge
    // number, so the first character must be a digit.
    if (*text < '0' || *text > '9') {
        return false;
    }
    char* end = nullptr;
    *value = std::strtoull(text, &end, 10);
    return end != nullptr && *end == '\0';
}

}  // namespace

size_t RTSPTokenUrl::Format(char* out, size_t size) const {
    // This buffer bounds the URL to kMaxUrl characters however large out is; size can only shorten
    // it further.
    char url[kMaxUrl + 1];
    std::snprintf(url, sizeof(url), "%s%s%" PRIu32, base ? base : "", kTokenMark, token);
    return Written(std::snprintf(out, size, "%s", url), size);
}

bool RTSPTokenUrl::Parse(const char* text, char* base, size_t baseSize, uint32_t* token) {
    const char* mark = nullptr;
    for (const char* p = std::strstr(text, kTokenMark); p; p = std::strstr(p + 1, kTokenMark)) {
        mark = p;
    }
    if (mark == nullptr) {
        return false;
    }
    const char* digits = mark + std::strlen(kTokenMark);
    uint64_t value = 0;
    // Digits too long for 64 bits come back from strtoull as its maximum, so the comparison with
    // UINT32_MAX refuses them as well. Neither output has been written at this point.
    if (!ReadUnsigned(digits, &value) || value > UINT32_MAX) {
        return false;
    }
    *token = static_cast<uint32_t>(value);
    const size_t baseLength = static_cast<size_t>(mark - text);
    // The base has no terminator of its own inside text, hence the explicit precision. A base
    // longer than baseSize - 1 is cut and the call still succeeds.
    Written(std::snprintf(base, baseSize, "%.*s", static_cast<int>(baseLength), text), baseSize);
    return true;
}

RTSPTransport RTSPTransport::ForClientPort(int clientPort) {
    RTSPTransport t;
    t.kind = clientPort != 0 ? kUdp : kInterleaved;
    t.clientPort = clientPort;
    return t;
}

size_t RTSPTransport::Format(char* out, size_t size) const {
    if (kind == kUdp) {
        return Written(std::snprintf(out, size, "%s%d-%d", kUdpPrefix, clientPort, clientPort + 1),
                       size);
    }
    return Written(std::snprintf(out, size, "%s", kInterleavedText), size);
}

RTSPTransport RTSPTransport::Parse(const char* text) {
    RTSPTransport t;
    // A new RTSPTransport starts as kInterleaved, so kOther has to be set before the forms are
    // tried.
    t.kind = kOther;
    if (std::strcmp(text, kInterleavedText) == 0) {
        t.kind = kInterleaved;
    } else if (StartsWith(text, kUdpPrefix)) {
        int first = 0, second = 0;
        char tail = 0;
        // The %c is a probe for trailing text: "5000-5001" converts two items and is accepted,
        // while "5000-5001;x" converts three and stays kOther. The second port must also be the
        // first plus one, as Format prints it.
        if (std::sscanf(text + std::strlen(kUdpPrefix), "%d-%d%c", &first, &second, &tail) == 2 &&
            second == first + 1) {
            t.kind = kUdp;
            t.clientPort = first;
        }
    }
    return t;
}

size_t FormatRTSPClock(int64_t seconds, char* out, size_t size) {
    if (size == 0) {
        return 0;
    }
    // RTSPRange::Format ignores the returned count and prints the buffer, so it must hold a
    // terminated string even when a return below gives up.
    out[0] = '\0';
    const time_t t = static_cast<time_t>(seconds);
    struct tm local {};
    if (localtime_r(&t, &local) == nullptr) {
        return 0;
    }
    // A year without four digits has no form here. The fields of a broken-down time are in
    // range: the remainders only tell the compiler how wide each one is.
    const int year = local.tm_year + 1900;
    if (year < 0 || year > 9999) {
        return 0;
    }
    const auto field = [](int value, unsigned limit) {
        return static_cast<unsigned>(value) % limit;
    };
    return Written(std::snprintf(out, size, "%04u%02u%02uT%02u%02u%02uZ", field(year, 10000),
                                 field(local.tm_mon + 1, 100), field(local.tm_mday, 100),
                                 field(local.tm_hour, 100), field(local.tm_min, 100),
                                 field(local.tm_sec, 100)),
                   size);
}

bool ParseRTSPClock(const char* text, size_t length, int64_t* seconds) {
    int year, month, day, hour, minute, second;
    // The length test comes first, so that nothing is read beyond a shorter text. The fields start
    // at 0, 4, 6, 9, 11 and 13, with 'T' at 8 and 'Z' at 15. Second 60 is let through for a leap
    // second.
    if (length != kClockLength || text[8] != 'T' || text[15] != 'Z' ||
        !ReadDigits(text, 4, &year) || !ReadDigits(text + 4, 2, &month) ||
        !ReadDigits(text + 6, 2, &day) || !ReadDigits(text + 9, 2, &hour) ||
        !ReadDigits(text + 11, 2, &minute) || !ReadDigits(text + 13, 2, &second) || month < 1 ||
        month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
        return false;
    }
    const int64_t t =
        LocalCalendarSeconds(year, month, day, hour, minute, second, DaylightRule::kAsTheZoneSays);
    // -1 is taken as a failed conversion, and *seconds keeps its old value.
    if (t == -1) {
        return false;
    }
    *seconds = t;
    return true;
}

RTSPRange RTSPRange::Clock(int64_t startSeconds, int64_t endSeconds) {
    RTSPRange r;
    r.kind = kClock;
    r.startSeconds = startSeconds;
    r.endSeconds = endSeconds;
    return r;
}

RTSPRange RTSPRange::Byte(uint64_t position) {
    RTSPRange r;
    r.kind = kByte;
    r.position = position;
    return r;
}

size_t RTSPRange::Format(char* out, size_t size) const {
    if (kind == kClock) {
        char start[kClockLength + 1], end[kClockLength + 1];
        FormatRTSPClock(startSeconds, start, sizeof(start));
        FormatRTSPClock(endSeconds, end, sizeof(end));
        return Written(std::snprintf(out, size, "%s%s-%s", kClockPrefix, start, end), size);
    }
    if (kind == kByte) {
        return Written(std::snprintf(out, size, "%s%" PRIu64 "-", kBytePrefix, position), size);
    }
    if (size > 0) {
        out[0] = '\0';
    }
    return 0;
}

RTSPRange RTSPRange::Parse(const char* text) {
    RTSPRange r;
    if (StartsWith(text, kClockPrefix)) {
        const char* start = text + std::strlen(kClockPrefix);
        const char* end = start + kClockLength + 1;
        // The two times and the '-' make 16 + 1 + 16 = 33 characters, and checking that first
        // keeps the later reads inside the text. If only the second time is malformed,
        // startSeconds is already set while kind stays kOther, so test kind before using the
        // fields.
        if (std::strlen(start) == 2 * kClockLength + 1 && start[kClockLength] == '-' &&
            ParseRTSPClock(start, kClockLength, &r.startSeconds) &&
            ParseRTSPClock(end, kClockLength, &r.endSeconds)) {
            r.kind = kClock;
        }
    } else if (StartsWith(text, kBytePrefix)) {
        const char* digits = text + std::strlen(kBytePrefix);
        const size_t length = std::strlen(digits);
        char number[24];
        // Needs at least one digit and the closing '-', and must fit number. For "12-" the length
        // is 3: two digits are copied and the terminator takes the place of the '-'.
        if (length >= 2 && length < sizeof(number) && digits[length - 1] == '-') {
            std::memcpy(number, digits, length - 1);
            number[length - 1] = '\0';
            if (ReadUnsigned(number, &r.position)) {
                r.kind = kByte;
            }
        }
    }
    return r;
}

size_t RTSPSpeed::Format(char* out, size_t size) const {
    return Written(std::snprintf(out, size, "%" PRId32, step), size);
}

bool RTSPSpeed::Parse(const char* text, int32_t* step) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // end equal to text means that no digits were found. A long may be wider than 32 bits, so the
    // range is checked before narrowing.
    if (end == text || *end != '\0' || value < INT32_MIN || value > INT32_MAX) {
        return false;
    }
    *step = static_cast<int32_t>(value);
    return true;
}

bool RTSPSession::Parse(const char* text, char* id, size_t idSize) {
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    // Without a ';' strcspn gives the whole length, so a bare id works too: " 1234 ;timeout=60"
    // and "1234" both yield "1234".
    size_t length = std::strcspn(text, ";");
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t')) {
        --length;
    }
    if (length == 0 || idSize == 0) {
        return false;
    }
    // An id longer than idSize - 1 characters is cut and still reported as success.
    Written(std::snprintf(id, idSize, "%.*s", static_cast<int>(length), text), idSize);
    return true;
}
