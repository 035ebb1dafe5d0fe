#pragma once
// A small reader of double-quoted JSON string literals of the tests' own, to read back what the
// map page's quoting wrote without trusting the quoting's own code.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sendral::test {

namespace detail {

inline int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

inline void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace detail

// Reads one literal at text[pos] (which must be '"'); on success returns its value and leaves
// pos just past the closing quote. A raw control character, an unknown escape or a missing end
// gives nothing. Escapes of surrogates are not expected and refused.
inline std::optional<std::string> ReadJsonString(std::string_view text, size_t& pos) {
    if (pos >= text.size() || text[pos] != '"')
        return std::nullopt;
    std::string value;
    for (size_t i = pos + 1; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"') {
            pos = i + 1;
            return value;
        }
        if (c < 0x20)
            return std::nullopt;
        if (c != '\\') {
            value += static_cast<char>(c);
            continue;
        }
        if (++i >= text.size())
            return std::nullopt;
        switch (text[i]) {
            case '"':
                value += '"';
                break;
            case '\\':
                value += '\\';
                break;
            case '/':
                value += '/';
                break;
            case 'b':
                value += '\b';
                break;
            case 'f':
                value += '\f';
                break;
            case 'n':
                value += '\n';
                break;
            case 'r':
                value += '\r';
                break;
            case 't':
                value += '\t';
                break;
            case 'u': {
                if (i + 4 >= text.size())
                    return std::nullopt;
                unsigned code = 0;
                for (int k = 1; k <= 4; ++k) {
                    const int h = detail::HexValue(text[i + k]);
                    if (h < 0)
                        return std::nullopt;
                    code = code * 16 + static_cast<unsigned>(h);
                }
                if (code >= 0xD800 && code <= 0xDFFF)
                    return std::nullopt;
                detail::AppendUtf8(value, code);
                i += 4;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

// The whole text as exactly one literal.
inline std::optional<std::string> ReadWholeJsonString(std::string_view text) {
    size_t pos = 0;
    auto value = ReadJsonString(text, pos);
    if (!value || pos != text.size())
        return std::nullopt;
    return value;
}

}  // namespace sendral::test
