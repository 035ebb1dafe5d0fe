// The bounded text routines: find, copy, tokens, header lines, trimming and number text.

#include "sdk/protocol/base/TextHelpers.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Supplies the text searches and bounded copies that header and packet code can build on. The
// finders return an index or -1, and the copiers cut to the destination size and terminate it.
// GetToken finds where a token starts and leaves its end to CopyUntil, which copies through
// CopyStringN and CopyString. FindLineBreak and FindBlankLine work on a length instead of a
// terminator, so they suit raw received bytes.
bool IsTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\b';
}

// Index of the first CR LF in text, or -1.
int FindLineEnd(const char* text) {
    return FindString("\r\n", text);
}

}  // namespace

int FindChar(char c, const char* text) {
    // strchr would match the terminator itself, so a NUL is refused as a search character.
    if (text == nullptr || c == '\0') {
        return -1;
    }
    const char* hit = std::strchr(text, c);
    return hit != nullptr ? static_cast<int>(hit - text) : -1;
}

int FindNthChar(char c, const char* text, int n) {
    if (text == nullptr || c == '\0' || n < 1) {
        return -1;
    }
    for (int i = 0; text[i] != '\0'; ++i) {
        // n drops only on a match: in "a,b,c" with n = 2, the comma at index 1 brings it to 1 and
        // the one at index 3 to 0, giving 3.
        if (text[i] == c && --n == 0) {
            return i;
        }
    }
    return -1;
}

int FindString(const char* needle, const char* text) {
    if (needle == nullptr || text == nullptr) {
        return -1;
    }
    const char* hit = std::strstr(text, needle);
    return hit != nullptr ? static_cast<int>(hit - text) : -1;
}

int ParseDecimal(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    int64_t value = 0;
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Checked after every digit, so the 64-bit value cannot overflow: 2147483647 is returned,
        // 2147483648 gives -1. Text without a leading digit gives 0.
        if (value > INT_MAX) {
            return -1;
        }
    }
    return static_cast<int>(value);
}

int CopyString(int size, const char* source, char* destination) {
    if (destination == nullptr || size <= 0) {
        return 0;
    }
    if (source == nullptr) {
        destination[0] = '\0';
        return 0;
    }
    // The bounded scan reads at most size - 1 bytes, so a longer source need not be terminated
    // within them.
    const size_t n = strnlen(source, static_cast<size_t>(size - 1));
    std::memcpy(destination, source, n);
    destination[n] = '\0';
    return static_cast<int>(n);
}

int CopyStringN(int count, int size, const char* source, char* destination) {
    if (destination == nullptr || size <= 0) {
        return 0;
    }
    if (source == nullptr || count <= 0) {
        destination[0] = '\0';
        return 0;
    }
    // CopyString keeps one byte for the terminator, hence count + 1: count 3 with size 10 becomes
    // size 4 and copies 3 characters. Comparing with size - 1 first also keeps count + 1 from
    // overflowing.
    return CopyString(count < size - 1 ? count + 1 : size, source, destination);
}

int CopyUntil(const char* source, char stop, char* destination, int size) {
    if (source == nullptr) {
        CopyString(size, source, destination);
        return 0;
    }
    int count = static_cast<int>(std::strlen(source));
    const int stopAt = FindChar(stop, source);
    const int lineEnd = FindLineEnd(source);
    // The nearest of stop character, line end and terminator wins: "a;b\r\nc" with ';' starts at
    // 6, drops to 1, and the line end at 3 no longer matters.
    if (stopAt >= 0 && stopAt < count) {
        count = stopAt;
    }
    if (lineEnd >= 0 && lineEnd < count) {
        count = lineEnd;
    }
    CopyStringN(count, size, source, destination);
    return 0;
}

int GetToken(int size, int n, char* destination, const char* source, char separator) {
    if (source == nullptr) {
        CopyString(size, source, destination);
        return 0;
    }
    int lineEnd = FindLineEnd(source);
    if (lineEnd < 0) {
        lineEnd = static_cast<int>(std::strlen(source));
    }
    int start = 0;
    if (n > 1) {
        const int sep = FindNthChar(separator, source, n - 1);
        // For "a,b,c" and n = 2 the separator is at 1, so the token starts at 2. When the line has
        // no such separator, start stays 0 and the first token is copied.
        if (sep >= 0 && sep < lineEnd) {
            start = sep + 1;
        }
    }
    return CopyUntil(source + start, separator, destination, size);
}

int CopyAfter(const char* source, char c, char* destination, int size) {
    const int at = FindChar(c, source);
    // Without a match the destination is left untouched, not emptied.
    if (at >= 0) {
        CopyString(size, source + at + 1, destination);
    }
    return 0;
}

int GetHeaderName(const char* line, char* destination) {
    const int colon = FindChar(':', line);
    if (colon < 0) {
        return -1;
    }
    // The destination must hold 128 bytes; a longer name is cut to 127 characters.
    CopyStringN(colon, 128, line, destination);
    return 0;
}

int CopyHead(const char* data, char* destination, int size, int length) {
    if (data == nullptr) {
        return -1;
    }
    // A negative length means the data is NUL-terminated.
    const size_t searched = length < 0 ? std::strlen(data) : static_cast<size_t>(length);
    const void* hit = memmem(data, searched, "\r\n\r\n", 4);
    // A blank line at the very start means an empty head, which is refused like a missing one.
    if (hit == nullptr || hit == data) {
        return -1;
    }
    if (destination != nullptr && size > 0) {
        // The 4 keeps the blank line in the copied head.
        size_t n = static_cast<size_t>(static_cast<const char*>(hit) - data) + 4;
        if (n > static_cast<size_t>(size - 1)) {
            n = static_cast<size_t>(size - 1);
        }
        std::memcpy(destination, data, n);
        destination[n] = '\0';
    }
    return 0;
}

const char* FindLineBreak(const char* data, size_t len) {
    // Hops from CR to CR: cheaper than a general search for the two-byte needle.
    const char* end = data + len;
    for (const char* p = data; p < end;) {
        const char* cr =
            static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(end - p)));
        // A CR in the last byte has no successor to read, so the search ends there.
        if (cr == nullptr || cr + 1 >= end) {
            return nullptr;
        }
        if (cr[1] == '\n') {
            return cr;
        }
        // Moves past the CR only, so in "\r\r\n" the second CR is still tried and index 1 is
        // found.
        p = cr + 1;
    }
    return nullptr;
}

const char* FindBlankLine(const char* data, size_t len) {
    const char* end = data + len;
    for (const char* p = data; p < end;) {
        const char* at = FindLineBreak(p, static_cast<size_t>(end - p));
        // Fewer than four bytes remain from this break, and any later one would be closer still to
        // the end.
        if (at == nullptr || at + 4 > end) {
            return nullptr;
        }
        if (at[2] == '\r' && at[3] == '\n') {
            return at;
        }
        // In "a\r\nb\r\n\r\n" the break at 1 fails, the search resumes at 3, and the break at 4
        // matches.
        p = at + 2;
    }
    return nullptr;
}

char* TrimString(char* text) {
    if (text == nullptr) {
        return text;
    }
    size_t end = std::strlen(text);
    while (end > 0 && IsTrimmed(text[end - 1])) {
        --end;
    }
    // Cutting the tail first lets the move below carry the new terminator along: for " ab\r\n",
    // end is 3 and begin is 1, so 3 bytes move.
    text[end] = '\0';
    size_t begin = 0;
    while (begin < end && IsTrimmed(text[begin])) {
        ++begin;
    }
    if (begin > 0) {
        std::memmove(text, text + begin, end - begin + 1);
    }
    return text;
}

int AppendString(char* packet, const char* text) {
    if (packet == nullptr || text == nullptr) {
        return 0;
    }
    const size_t last = kPacketBufferSize - 1;
    const size_t used = strnlen(packet, last);
    // No terminator within the first last bytes means the packet is full; it is terminated at its
    // final byte and nothing is added. The packet must therefore span kPacketBufferSize bytes.
    if (used >= last) {
        packet[last] = '\0';
        return 0;
    }
    const size_t n = strnlen(text, last - used);
    std::memcpy(packet + used, text, n);
    packet[used + n] = '\0';
    return static_cast<int>(n);
}

int CFormattedText::Format(int64_t value) {
    // The block is allocated on first use and reused by later calls until Free.
    if (m_block == nullptr) {
        m_block = new (std::nothrow) char[kCapacity]();
        if (m_block == nullptr) {
            return 0;
        }
        m_capacity = kCapacity;
    }
    const int printed = std::snprintf(m_block, static_cast<size_t>(m_capacity), "%lld",
                                      static_cast<long long>(value));
    m_length = printed > 0 ? printed : 0;
    return m_length;
}

void CFormattedText::Free() {
    delete[] m_block;
    // Clearing the pointer makes a second Free harmless and lets Format allocate again.
    m_block = nullptr;
    m_capacity = 0;
    m_length = 0;
}

std::string CFormattedText::TakeString() const {
    // Returns a copy; the block stays with this object.
    return m_block != nullptr ? std::string(m_block) : std::string();
}
