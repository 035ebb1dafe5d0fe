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
    Scanner(const char* text, int limit) : p_(text), limit_(limit) {}

    ScanResult Run() {
        while (*p_) {
            const unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '<') {
                const ScanResult r = Markup();
                if (r != ScanResult::kFine)
                    return r;
            } else if (depth_ == 0) {
                if (!IsSpace(c))
                    return ScanResult::kFine;  // TinyXML ends the document at outer text
                ++p_;
            } else if (c == '&') {
                if (!Entity())
                    return ScanResult::kRefused;
            } else {
                ++p_;
            }
        }
        return ScanResult::kFine;
    }

    int deepest() const { return deepest_; }

private:
    // One piece of markup at p_ ('<'), in the order TinyXML identifies them.
    ScanResult Markup() {
        if (StartsWithNoCase(p_, "<?xml"))
            return Declaration();
        if (StartsWith(p_, "<!--"))
            return SkipPast(4, "-->") ? ScanResult::kFine : ScanResult::kRefused;
        if (StartsWith(p_, "<![CDATA["))
            return SkipPast(9, "]]>") ? ScanResult::kFine : ScanResult::kRefused;
        if (p_[1] == '/' && depth_ > 0)
            --depth_;  // ends the open element (or fails the parse there)
        else if (p_[1] != '/' && p_[1] != '!' && IsNameStart(static_cast<unsigned char>(p_[1])))
            return Element();
        // End tags, "<!" and anything else TinyXML reads as an unknown tag up to '>'.
        SkipPast(1, ">");
        return ScanResult::kFine;
    }

    ScanResult Element() {
        const int level = depth_ + 1;  // TinyXML's recursion while it reads this element
        if (level > deepest_)
            deepest_ = level;
        if (level > limit_)
            return ScanResult::kTooDeep;
        ++p_;
        while (IsNameChar(static_cast<unsigned char>(*p_))) ++p_;
        for (;;) {
            p_ = SkipSpace(p_);
            if (!*p_)
                return ScanResult::kFine;  // TinyXML stops here with an error
            if (*p_ == '/' || *p_ == '>') {
                const bool empty = *p_ == '/';
                if (empty && p_[1] != '>')
                    return ScanResult::kRefused;
                p_ += empty ? 2 : 1;
                if (!empty)
                    depth_ = level;
                return ScanResult::kFine;
            }
            if (!Attribute())
                return ScanResult::kRefused;
        }
    }

    // The declaration: TinyXML reads version, encoding and standalone as attributes and skips
    // other words up to a blank or '>'.
    ScanResult Declaration() {
        p_ += 5;
        for (;;) {
            if (!*p_)
                return ScanResult::kRefused;
            if (*p_ == '>') {
                ++p_;
                return ScanResult::kFine;
            }
            p_ = SkipSpace(p_);
            if (!*p_)
                return ScanResult::kRefused;
            if (StartsWithNoCase(p_, "version") || StartsWithNoCase(p_, "encoding") ||
                StartsWithNoCase(p_, "standalone")) {
                if (!Attribute())
                    return ScanResult::kRefused;
            } else {
                while (*p_ && *p_ != '>' && !IsSpace(static_cast<unsigned char>(*p_))) ++p_;
            }
        }
    }

    // name = "value", name = 'value' or name = bare; false where TinyXML fails the attribute.
    bool Attribute() {
        p_ = SkipSpace(p_);
        if (!IsNameStart(static_cast<unsigned char>(*p_)))
            return false;
        while (IsNameChar(static_cast<unsigned char>(*p_))) ++p_;
        p_ = SkipSpace(p_);
        if (*p_ != '=')
            return false;
        p_ = SkipSpace(p_ + 1);
        if (*p_ == '"' || *p_ == '\'') {
            const char quote = *p_++;
            while (*p_ != quote) {
                if (!*p_)
                    return false;  // TinyXML would read past the end of the text
                if (*p_ == '&') {
                    if (!Entity())
                        return false;
                } else {
                    ++p_;
                }
            }
            ++p_;
            return true;
        }
        if (!*p_)
            return false;
        while (*p_ && !IsSpace(static_cast<unsigned char>(*p_)) && *p_ != '/' && *p_ != '>') {
            if (*p_ == '"' || *p_ == '\'')
                return false;
            ++p_;
        }
        return *p_ != '\0';
    }

    // A character reference as TinyXML reads it in text and quoted values: "&#x" or "&#" runs to
    // the next ';' anywhere ahead, and only the bytes between that ';' and the nearest 'x' (or
    // '#') before it must be digits, so the reference may swallow markup. False where TinyXML
    // fails the read.
    bool Entity() {
        if (p_[1] != '#' || !p_[2]) {
            ++p_;  // a named entity or a lone '&': no markup inside
            return true;
        }
        const bool hex = p_[2] == 'x';
        if (hex && !p_[3])
            return false;
        const char* semicolon = std::strchr(p_ + (hex ? 3 : 2), ';');
        if (!semicolon)
            return false;
        for (const char* q = semicolon - 1; *q != (hex ? 'x' : '#'); --q) {
            const unsigned char c = static_cast<unsigned char>(*q);
            const bool digit = c >= '0' && c <= '9';
            const bool hexLetter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            if (!digit && !(hex && hexLetter))
                return false;
        }
        p_ = semicolon + 1;
        return true;
    }

    // Moves past `skip` bytes and then past the next `end`; false (at the end of the text) when
    // there is none.
    bool SkipPast(std::size_t skip, const char* end) {
        const char* found = std::strstr(p_ + skip, end);
        if (!found) {
            p_ += std::strlen(p_);
            return false;
        }
        p_ = found + std::strlen(end);
        return true;
    }

    const char* p_;
    int limit_;
    int depth_ = 0;
    int deepest_ = 0;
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
