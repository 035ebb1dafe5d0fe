// The nesting scan that measures a text's element depth before TinyXML may parse it.

#include "common/xml/XmlNesting.h"

#include <cstring>

namespace xmlnesting {
namespace {

// TinyXML's character classes in its legacy encoding: every byte from 127 up counts as a letter.
bool IsSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsAsciiAlpha(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsNameStart(unsigned char c) {
    return c >= 127 || IsAsciiAlpha(c) || c == '_';
}
bool IsNameChar(unsigned char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

bool StartsWith(const char* p, const char* tag) {
    return std::strncmp(p, tag, std::strlen(tag)) == 0;
}

bool StartsWithNoCase(const char* p, const char* tag) {
    for (; *tag; ++p, ++tag) {
        unsigned char a = static_cast<unsigned char>(*p);
        unsigned char b = static_cast<unsigned char>(*tag);
        if (a >= 'A' && a <= 'Z')
            a = static_cast<unsigned char>(a - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

const char* SkipSpace(const char* p) {
    while (IsSpace(static_cast<unsigned char>(*p))) ++p;
    return p;
}

class Scanner {
public:
    Scanner(const char* text, int limit) : m_p(text), m_limit(limit) {}

    ScanResult Run() {
        while (*m_p) {
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (c == '<') {
                const ScanResult r = Markup();
                if (r != ScanResult::kFine)
                    return r;
            } else if (m_depth == 0) {
                if (!IsSpace(c))
                    return ScanResult::kFine;  // TinyXML ends the document at outer text
                ++m_p;
            } else if (c == '&') {
                if (!Entity())
                    return ScanResult::kRefused;
            } else {
                ++m_p;
            }
        }
        return ScanResult::kFine;
    }

    int deepest() const { return m_deepest; }

private:
    // One piece of markup at m_p ('<'), in the order TinyXML identifies them.
    ScanResult Markup() {
        if (StartsWithNoCase(m_p, "<?xml"))
            return Declaration();
        if (StartsWith(m_p, "<!--"))
            return SkipPast(4, "-->") ? ScanResult::kFine : ScanResult::kRefused;
        if (StartsWith(m_p, "<![CDATA["))
            return SkipPast(9, "]]>") ? ScanResult::kFine : ScanResult::kRefused;
        if (m_p[1] == '/' && m_depth > 0)
            --m_depth;  // ends the open element (or fails the parse there)
        else if (m_p[1] != '/' && m_p[1] != '!' && IsNameStart(static_cast<unsigned char>(m_p[1])))
            return Element();
        // End tags, "<!" and anything else TinyXML reads as an unknown tag up to '>'.
        SkipPast(1, ">");
        return ScanResult::kFine;
    }

    ScanResult Element() {
        const int level = m_depth + 1;  // TinyXML's recursion while it reads this element
        if (level > m_deepest)
            m_deepest = level;
        if (level > m_limit)
            return ScanResult::kTooDeep;
        ++m_p;
        while (IsNameChar(static_cast<unsigned char>(*m_p))) ++m_p;
        for (;;) {
            m_p = SkipSpace(m_p);
            if (!*m_p)
                return ScanResult::kFine;  // TinyXML stops here with an error
            if (*m_p == '/' || *m_p == '>') {
                const bool empty = *m_p == '/';
                if (empty && m_p[1] != '>')
                    return ScanResult::kRefused;
                m_p += empty ? 2 : 1;
                if (!empty)
                    m_depth = level;
                return ScanResult::kFine;
            }
            if (!Attribute())
                return ScanResult::kRefused;
        }
    }

    // The declaration: TinyXML reads version, encoding and standalone as attributes and skips
    // other words up to a blank or '>'.
    ScanResult Declaration() {
        m_p += 5;
        for (;;) {
            if (!*m_p)
                return ScanResult::kRefused;
            if (*m_p == '>') {
                ++m_p;
                return ScanResult::kFine;
            }
            m_p = SkipSpace(m_p);
            if (!*m_p)
                return ScanResult::kRefused;
            if (StartsWithNoCase(m_p, "version") || StartsWithNoCase(m_p, "encoding") ||
                StartsWithNoCase(m_p, "standalone")) {
                if (!Attribute())
                    return ScanResult::kRefused;
            } else {
                while (*m_p && *m_p != '>' && !IsSpace(static_cast<unsigned char>(*m_p))) ++m_p;
            }
        }
    }

    // name = "value", name = 'value' or name = bare; false where TinyXML fails the attribute.
    bool Attribute() {
        m_p = SkipSpace(m_p);
        if (!IsNameStart(static_cast<unsigned char>(*m_p)))
            return false;
        while (IsNameChar(static_cast<unsigned char>(*m_p))) ++m_p;
        m_p = SkipSpace(m_p);
        if (*m_p != '=')
            return false;
        m_p = SkipSpace(m_p + 1);
        if (*m_p == '"' || *m_p == '\'') {
            const char quote = *m_p++;
            while (*m_p != quote) {
                if (!*m_p)
                    return false;  // TinyXML would read past the end of the text
                if (*m_p == '&') {
                    if (!Entity())
                        return false;
                } else {
                    ++m_p;
                }
            }
            ++m_p;
            return true;
        }
        if (!*m_p)
            return false;
        while (*m_p && !IsSpace(static_cast<unsigned char>(*m_p)) && *m_p != '/' && *m_p != '>') {
            if (*m_p == '"' || *m_p == '\'')
                return false;
            ++m_p;
        }
        return *m_p != '\0';
    }

    // A character reference as TinyXML reads it in text and quoted values: "&#x" or "&#" runs to
    // the next ';' anywhere ahead, and only the bytes between that ';' and the nearest 'x' (or
    // '#') before it must be digits, so the reference may swallow markup. False where TinyXML
    // fails the read.
    bool Entity() {
        if (m_p[1] != '#' || !m_p[2]) {
            ++m_p;  // a named entity or a lone '&': no markup inside
            return true;
        }
        const bool hex = m_p[2] == 'x';
        if (hex && !m_p[3])
            return false;
        const char* semicolon = std::strchr(m_p + (hex ? 3 : 2), ';');
        if (!semicolon)
            return false;
        for (const char* q = semicolon - 1; *q != (hex ? 'x' : '#'); --q) {
            const unsigned char c = static_cast<unsigned char>(*q);
            const bool digit = c >= '0' && c <= '9';
            const bool hexLetter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            if (!digit && !(hex && hexLetter))
                return false;
        }
        m_p = semicolon + 1;
        return true;
    }

    // Moves past `skip` bytes and then past the next `end`; false (at the end of the text) when
    // there is none.
    bool SkipPast(std::size_t skip, const char* end) {
        const char* found = std::strstr(m_p + skip, end);
        if (!found) {
            m_p += std::strlen(m_p);
            return false;
        }
        m_p = found + std::strlen(end);
        return true;
    }

    const char* m_p;
    int m_limit;
    int m_depth = 0;
    int m_deepest = 0;
};

}  // namespace

ScanResult ScanXmlNesting(const char* text, int limit, int* depth) {
    Scanner scanner(text ? text : "", limit);
    const ScanResult r = scanner.Run();
    if (depth)
        *depth = scanner.deepest();
    return r;
}

}  // namespace xmlnesting
