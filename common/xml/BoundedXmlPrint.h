#pragma once
// The parts every bounded XML print shares: the escaping of names and values, and the writer that
// puts the printed parts into a caller's buffer under the counting rule of PrintXmlToBuffer.

#include <climits>
#include <cstddef>
#include <cstring>

namespace xmlprint {

// Length of a well-formed hexadecimal character reference "&#x<hex digits>;" at s (before end),
// else 0.
inline std::size_t HexReferenceLength(const char* s, const char* end) {
    const std::size_t room = static_cast<std::size_t>(end - s);
    if (room < 3 || s[0] != '&' || s[1] != '#' || s[2] != 'x')
        return 0;
    std::size_t n = 3;
    const auto hex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    while (n < room && hex(s[n])) ++n;
    return n > 3 && n < room && s[n] == ';' ? n + 1 : 0;
}

// The bytes AppendEscaped replaces: '&' '<' '>' '"' '\'' and 1-31 and 127 (and 0, which the
// callers never pass inside a text).
struct EscapeTable {
    bool escaped[256] = {};
    constexpr EscapeTable() {
        for (int c = 0; c < 32; ++c) escaped[c] = true;
        const char special[] = "&<>\"'\x7f";
        for (std::size_t i = 0; i + 1 < sizeof special; ++i)
            escaped[static_cast<unsigned char>(special[i])] = true;
    }
};
inline constexpr EscapeTable kEscape{};

// The most bytes AppendEscaped makes of n bytes.
constexpr std::size_t EscapedBound(std::size_t n) {
    return 6 * n;
}

// Appends the n bytes at s (none of them zero) to sink (anything with Add(const char*, size_t)),
// escaped: '&' '<' '>' '"' '\'' and the bytes 1-31 and 127 become references, other bytes
// (GB18030 included) are copied unchanged, in runs. A hexadecimal character reference that is
// already there is copied as it is, as the documents expect; a malformed "&#x" gets its '&'
// escaped so that the printed text always parses back.
template <class Sink>
void AppendEscaped(Sink& sink, const char* s, std::size_t n) {
    static const char kHex[] = "0123456789ABCDEF";
    const char* const end = s + n;
    while (s != end) {
        const char* plain = s;
        while (s != end && !kEscape.escaped[static_cast<unsigned char>(*s)]) ++s;
        if (s != plain)
            sink.Add(plain, static_cast<std::size_t>(s - plain));
        if (s == end)
            return;
        const unsigned char c = static_cast<unsigned char>(*s);
        if (const std::size_t ref = c == '&' ? HexReferenceLength(s, end) : 0) {
            sink.Add(s, ref);
            s += ref;
            continue;
        }
        switch (c) {
            case '&':
                sink.Add("&amp;", 5);
                break;
            case '<':
                sink.Add("&lt;", 4);
                break;
            case '>':
                sink.Add("&gt;", 4);
                break;
            case '"':
                sink.Add("&quot;", 6);
                break;
            case '\'':
                sink.Add("&apos;", 6);
                break;
            default: {
                const char ref[] = {'&', '#', 'x', kHex[c >> 4], kHex[c & 15], ';'};
                sink.Add(ref, sizeof ref);
            }
        }
        ++s;
    }
}

// The same for the zero-terminated s.
template <class Sink>
void AppendEscaped(Sink& sink, const char* s) {
    AppendEscaped(sink, s, std::strlen(s));
}

// Writes at a place known to have room: the fast path of a piece whose most bytes fit.
// Most parts are a few bytes: they are copied inline, exactly n bytes, rather than by a call.
struct RawSink {
    char* at;
    void Add(const char* s, std::size_t n) {
        if (n >= 8 && n <= 16) {
            std::memcpy(at, s, 8);
            std::memcpy(at + n - 8, s + n - 8, 8);
        } else if (n >= 4 && n < 8) {
            std::memcpy(at, s, 4);
            std::memcpy(at + n - 4, s + n - 4, 4);
        } else if (n < 4) {
            for (std::size_t i = 0; i < n; ++i) at[i] = s[i];
        } else {
            std::memcpy(at, s, n);
        }
        at += n;
    }
};

// Writes a print piece by piece into out (of `size` bytes), or only counts without out. The
// caller sets *length to 0; each piece (Begin, any number of Add, End) adds its byte count to
// *length, and the print fails (End gives false, nothing more is written) as soon as *length
// reaches `size`. After each piece that fitted, out holds the zero-terminated text so far; after
// a failure, the text up to the piece that did not fit. Nothing is ever written at or beyond
// out[size], even when *length started below zero.
class PieceWriter {
public:
    PieceWriter(char* out, int size, int* length) : m_out(out), m_size(size), m_length(length) {}

    void Begin() {
        m_start = m_written;
        m_piece = 0;
    }
    void Add(const char* s, std::size_t n) {
        m_piece += n;
        if (!m_out || m_failed)
            return;
        if (static_cast<long long>(m_written + n) < m_size) {
            std::memcpy(m_out + m_written, s, n);
            m_written += n;
        } else {
            m_overflow = true;
        }
    }
    void Add(const char* s) { Add(s, std::strlen(s)); }
    // A place for the next n bytes of the piece when they certainly fit (a scratch place when
    // only counting), else null: the caller then adds them piece by piece. What the caller writes
    // there counts once it calls Commit with the bytes used (at most n).
    char* Room(std::size_t n) {
        if (!m_out)
            return n <= sizeof m_scratch ? m_scratch : nullptr;
        if (m_failed || m_overflow || static_cast<long long>(m_written + n) >= m_size)
            return nullptr;
        return m_out + m_written;
    }
    void Commit(std::size_t n) {
        m_piece += n;
        if (m_out)
            m_written += n;
    }
    void AddSpaces(std::size_t n) {
        static const char kSpaces[] = "                                ";
        while (n > 0) {
            const std::size_t step = n < sizeof kSpaces - 1 ? n : sizeof kSpaces - 1;
            Add(kSpaces, step);
            n -= step;
        }
    }
    bool End() {
        if (m_failed)
            return false;
        const long long total = static_cast<long long>(*m_length) + static_cast<long long>(m_piece);
        *m_length = total > INT_MAX ? INT_MAX : static_cast<int>(total);
        if (!m_out)
            return true;
        if (m_overflow || total >= m_size || static_cast<long long>(m_start + m_piece) >= m_size) {
            m_failed = true;
            m_written = m_start;
            m_out[m_written] = '\0';
            return false;
        }
        m_out[m_written] = '\0';
        return true;
    }
    // One piece of its own.
    bool Put(const char* s, std::size_t n) {
        Begin();
        Add(s, n);
        return End();
    }

private:
    char* m_out;
    long long m_size;
    int* m_length;
    std::size_t m_written = 0;
    std::size_t m_start = 0;
    std::size_t m_piece = 0;
    bool m_overflow = false;
    bool m_failed = false;
    char m_scratch[2048];
};

}  // namespace xmlprint
