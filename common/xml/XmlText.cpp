// Bounded copies of document texts and the C-rule number readers.

#include "common/xml/XmlText.h"

#include <cstring>
#include <limits>

namespace xmltext {
namespace {

bool IsBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads blanks, sign and digits before `end` (null: up to the terminator, which ends the text
// in either case); `overflow` is set when the magnitude exceeds `limit`.
uint64_t ReadMagnitude(const char* text, const char* end, uint64_t limit, bool* negative,
                       bool* overflow) {
    *negative = false;
    *overflow = false;
    if (!text)
        return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* stop = reinterpret_cast<const unsigned char*>(end);
    while (p != stop && IsBlank(*p)) ++p;
    if (p != stop && (*p == '+' || *p == '-')) {
        *negative = *p == '-';
        ++p;
    }
    // value * 10 + digit exceeds the limit exactly when value passes limit / 10, or equals it
    // and the digit passes limit % 10.
    const uint64_t tenth = limit / 10;
    const unsigned lastDigit = static_cast<unsigned>(limit % 10);
    uint64_t value = 0;
    for (; p != stop && *p >= '0' && *p <= '9'; ++p) {
        const unsigned digit = *p - '0';
        if (*overflow || value > tenth || (value == tenth && digit > lastDigit)) {
            *overflow = true;
            continue;
        }
        value = value * 10 + digit;
    }
    return value;
}

uint64_t ReadMagnitude(const char* text, uint64_t limit, bool* negative, bool* overflow) {
    return ReadMagnitude(text, nullptr, limit, negative, overflow);
}

}  // namespace

namespace {

// How many bytes of `src` a field of `size` bytes keeps.
std::size_t KeptLength(std::size_t size, const char* src, std::size_t maxLen) {
    std::size_t n = 0;
    if (src && size > 0) {
        const std::size_t cap = size - 1 < maxLen ? size - 1 : maxLen;
        while (n < cap && src[n] != '\0') ++n;
    }
    return n;
}

}  // namespace

void CopyBounded(char* dst, std::size_t size, const char* src, std::size_t maxLen) {
    if (!dst || size == 0)
        return;
    const std::size_t n = KeptLength(size, src, maxLen);
    if (n > 0)
        std::memcpy(dst, src, n);
    dst[n] = '\0';
}

std::size_t Gb18030KeptLength(const char* src, std::size_t size) {
    const std::size_t cap = KeptLength(size, src, SIZE_MAX);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(src);
    std::size_t kept = 0;
    while (kept < cap) {
        std::size_t width = 1;
        if (p[kept] >= 0x81 && p[kept] <= 0xFE) {
            // Readable: kept + 1 <= cap, and cap stops at the terminator at the latest.
            const unsigned char second = p[kept + 1];
            width = second >= '0' && second <= '9' ? 4 : 2;
        }
        if (kept + width > cap) {
            break;
        }
        kept += width;
    }
    return kept;
}

std::string FieldText(const char* src, std::size_t size) {
    return std::string(src ? src : "", KeptLength(size, src, SIZE_MAX));
}

uint32_t ReadUInt32(const char* text) {
    return ReadUInt32(text, SIZE_MAX);
}

uint32_t ReadUInt32(const char* text, std::size_t length) {
    bool negative = false;
    bool overflow = false;
    const char* end = text && length != SIZE_MAX ? text + length : nullptr;
    const uint64_t v =
        ReadMagnitude(text, end, std::numeric_limits<uint32_t>::max(), &negative, &overflow);
    if (overflow)
        return std::numeric_limits<uint32_t>::max();
    const uint32_t u = static_cast<uint32_t>(v);
    return negative ? 0u - u : u;
}

uint64_t ReadUInt64(const char* text) {
    bool negative = false;
    bool overflow = false;
    const uint64_t v =
        ReadMagnitude(text, std::numeric_limits<uint64_t>::max(), &negative, &overflow);
    if (overflow)
        return std::numeric_limits<uint64_t>::max();
    return negative ? 0u - v : v;
}

int32_t ReadInt32(const char* text) {
    bool negative = false;
    bool overflow = false;
    const uint64_t limit = uint64_t{1} << 31;  // the magnitude of INT32_MIN
    const uint64_t v = ReadMagnitude(text, limit, &negative, &overflow);
    if (negative)
        return overflow || v == limit ? std::numeric_limits<int32_t>::min()
                                      : -static_cast<int32_t>(v);
    return overflow || v == limit ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(v);
}

}  // namespace xmltext
