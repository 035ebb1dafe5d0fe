// The pull reader: prolog, elements, attributes, entities and references of the plain form.

#include "common/xml/XmlPullReader.h"

#include <cstring>

namespace xmlpull {
namespace {

bool IsBlank(char c) {
    return IsByte(c, kBlank);
}
bool IsNameStart(char c) {
    return IsByte(c, kNameStart);
}
bool IsNameChar(char c) {
    return IsByte(c, kNameChar);
}

const char* SkipBlanks(const char* p) {
    while (IsBlank(*p)) ++p;
    return p;
}

// Reads a name at p (which starts one); returns the byte after it.
const char* NameEnd(const char* p) {
    ++p;
    while (IsNameChar(*p)) ++p;
    return p;
}

// Names compared by length and first byte before their bytes: most differ there.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

struct NamedEntity {
    const char* text;
    std::size_t length;
    char value;
};
constexpr NamedEntity kEntities[] = {
    {"&amp;", 5, '&'}, {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&quot;", 6, '"'}, {"&apos;", 6, '\''},
};

}  // namespace

PullReader::PullReader(const char* text, int maxDepth)
    : m_p(text ? text : ""), m_maxDepth(maxDepth) {
    m_open.reserve(16);
    m_attrs.reserve(32);
    m_values.reserve(1024);
}

void PullReader::Restart(const char* text) {
    m_p = text ? text : "";
    m_tag = nullptr;
    m_rootDone = false;
    m_pendingEnd = false;
    m_failed = false;
    m_name = {};
    m_open.clear();
    m_attrs.clear();
    m_values.clear();
}

Event PullReader::Fail() {
    m_failed = true;
    return Event::kUnsupported;
}

Event PullReader::Next() {
    if (m_failed)
        return Event::kUnsupported;
    if (m_pendingEnd) {
        m_pendingEnd = false;
        m_attrs.clear();
        if (m_open.empty())
            m_rootDone = true;
        return Event::kEnd;
    }
    if (m_rootDone) {
        m_p = SkipBlanks(m_p);
        return *m_p == '\0' ? Event::kDone : Fail();
    }
    return m_open.empty() ? Prolog() : Content();
}

// Before the root: blanks, a declaration first of all, comments.
Event PullReader::Prolog() {
    bool first = true;
    for (;;) {
        m_p = SkipBlanks(m_p);
        if (m_p[0] != '<')
            return Fail();
        if (first && std::strncmp(m_p, "<?xml", 5) == 0) {
            if (!Declaration())
                return Fail();
        } else if (const std::optional<Event> e = CommentOrElement()) {
            return *e;
        }
        first = false;
    }
}

// Inside an element: blanks, comments, child elements and the element's own end tag.
Event PullReader::Content() {
    for (;;) {
        m_p = SkipBlanks(m_p);
        if (m_p[0] != '<')
            return Fail();  // text content or a truncated text
        if (m_p[1] == '/') {
            const std::string_view open = m_open.back();
            const char* name = m_p + 2;
            if (std::strncmp(name, open.data(), open.size()) != 0 || name[open.size()] != '>')
                return Fail();
            m_p = name + open.size() + 1;
            m_name = open;
            m_open.pop_back();
            m_attrs.clear();
            if (m_open.empty())
                m_rootDone = true;
            return Event::kEnd;
        }
        if (const std::optional<Event> e = CommentOrElement())
            return *e;
    }
}

// At '<': skips a comment (nothing to report) or reads an element's start.
std::optional<Event> PullReader::CommentOrElement() {
    if (std::strncmp(m_p, "<!--", 4) == 0) {
        if (Comment())
            return std::nullopt;
        return Fail();
    }
    return IsNameStart(m_p[1]) ? StartElement() : Fail();
}

Event PullReader::StartElement() {
    if (static_cast<int>(m_open.size()) >= m_maxDepth)
        return Fail();
    m_tag = m_p;
    const char* name = m_p + 1;
    m_p = NameEnd(name);
    m_name = std::string_view(name, static_cast<std::size_t>(m_p - name));
    m_attrs.clear();
    m_values.clear();
    for (;;) {
        m_p = SkipBlanks(m_p);
        if (m_p[0] == '/') {
            if (m_p[1] != '>')
                return Fail();
            m_p += 2;
            m_pendingEnd = true;
            ReserveValues();
            return Event::kStart;
        }
        if (m_p[0] == '>') {
            ++m_p;
            m_open.push_back(m_name);
            ReserveValues();
            return Event::kStart;
        }
        if (!ReadAttribute())
            return Fail();
    }
}

// Room for every value of the tag just read, so that copying one (Attribute) never moves those
// copied before: a value is never longer than its part of the tag.
void PullReader::ReserveValues() {
    m_values.reserve(m_values.size() + static_cast<std::size_t>(m_p - m_tag));
}

// name = "value" or name = 'value'; a repeated name leaves the plain form.
bool PullReader::ReadAttribute() {
    if (!IsNameStart(*m_p))
        return false;
    const char* name = m_p;
    m_p = NameEnd(name);
    const std::string_view attrName(name, static_cast<std::size_t>(m_p - name));
    m_p = SkipBlanks(m_p);
    if (*m_p != '=')
        return false;
    m_p = SkipBlanks(m_p + 1);
    if (*m_p != '"' && *m_p != '\'')
        return false;
    for (const Attr& a : m_attrs) {
        if (SameName(a.name, attrName))
            return false;
    }
    // A value without references is copied only when asked for (Attribute); one with them is
    // decoded now, which also checks them.
    const char quote = *m_p++;
    const char other = quote == '"' ? '\'' : '"';
    const char* p = m_p;
    while (!IsByte(*p, kValueStop) || *p == other) ++p;
    if (*p == quote) {
        m_attrs.push_back({attrName, m_p, static_cast<std::size_t>(p - m_p), kNotCopied});
        m_p = p + 1;
        return true;
    }
    m_attrs.push_back({attrName, m_p, 0, m_values.size()});
    return ReadValue(quote);
}

// Copies the value up to the closing quote into m_values, decoding the named entities.
bool PullReader::ReadValue(char quote) {
    for (;;) {
        const char* start = m_p;
        while (*m_p != quote && *m_p != '&' && *m_p != '\0') ++m_p;
        m_values.append(start, static_cast<std::size_t>(m_p - start));
        if (*m_p == quote) {
            ++m_p;
            m_values.push_back('\0');
            return true;
        }
        if (*m_p == '\0')
            return false;
        if (m_p[1] == '#') {
            if (!CharacterReference())
                return false;
            continue;
        }
        const NamedEntity* found = nullptr;
        for (const NamedEntity& e : kEntities) {
            if (std::strncmp(m_p, e.text, e.length) == 0) {
                found = &e;
                break;
            }
        }
        if (!found)
            return false;  // a stray '&' goes the full path
        m_values.push_back(found->value);
        m_p += found->length;
    }
}

// "&#x" hex digits ";" or "&#" decimal digits ";": one byte, the number's lowest 8 bits (the
// legacy encoding keeps one byte of a reference; 0 ends the value for every reader). Other forms
// go the full path.
bool PullReader::CharacterReference() {
    const bool hex = m_p[2] == 'x';
    const char* p = m_p + (hex ? 3 : 2);
    unsigned value = 0;
    const char* digits = p;
    for (;; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= '0' && c <= '9')
            value = value * (hex ? 16u : 10u) + (c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            value = value * 16u + (c - 'a' + 10u);
        else if (hex && c >= 'A' && c <= 'F')
            value = value * 16u + (c - 'A' + 10u);
        else
            break;
    }
    if (p == digits || *p != ';')
        return false;
    m_values.push_back(static_cast<char>(value & 0xFFu));
    m_p = p + 1;
    return true;
}

// "<?xml" then name="value" pairs (values without blanks, quotes, '&' or '>') and "?>" or ">".
bool PullReader::Declaration() {
    m_p += 5;
    for (;;) {
        m_p = SkipBlanks(m_p);
        if (m_p[0] == '>') {
            ++m_p;
            return true;
        }
        if (m_p[0] == '?' && m_p[1] == '>') {
            m_p += 2;
            return true;
        }
        if (!IsNameStart(*m_p))
            return false;
        m_p = NameEnd(m_p);
        if (m_p[0] != '=' || m_p[1] != '"')
            return false;
        m_p += 2;
        while (*m_p != '"') {
            if (*m_p == '\0' || *m_p == '\'' || *m_p == '&' || *m_p == '>' || IsBlank(*m_p))
                return false;
            ++m_p;
        }
        ++m_p;
    }
}

bool PullReader::Comment() {
    const char* end = std::strstr(m_p + 4, "-->");
    if (!end)
        return false;
    m_p = end + 3;
    return true;
}

bool PullReader::SkipElement() {
    int level = 1;
    while (level > 0) {
        const Event e = Next();
        if (e == Event::kStart)
            ++level;
        else if (e == Event::kEnd)
            --level;
        else
            return false;
    }
    return true;
}

void PullReader::SkipReadElement(const char* end) {
    m_p = end;
    if (m_pendingEnd)
        m_pendingEnd = false;
    else
        m_open.pop_back();
    m_attrs.clear();
    if (m_open.empty())
        m_rootDone = true;
}

const PullReader::Attr* PullReader::Find(std::string_view name) const {
    for (const Attr& a : m_attrs) {
        if (SameName(a.name, name))
            return &a;
    }
    return nullptr;
}

bool PullReader::HasAttribute(std::string_view name) const {
    return Find(name) != nullptr;
}

const char* PullReader::Attribute(std::string_view name) const {
    const Attr* a = Find(name);
    if (!a)
        return nullptr;
    if (a->value == kNotCopied) {
        // The element's tag was reserved for when it was read: earlier values stay in place.
        a->value = m_values.size();
        m_values.append(a->raw, a->rawLength);
        m_values.push_back('\0');
    }
    return m_values.data() + a->value;
}

}  // namespace xmlpull
