#pragma once
// A pull reader for XML texts in the plain form that this system and its servers write: an
// optional declaration, comments, elements with quoted attributes (the five named entities and
// plain character references in them), and blanks between elements. Anything beyond that form
// (text content, CDATA, other references, unquoted or repeated attributes, a mismatched end tag,
// markup after the root, a truncated text, nesting deeper than the limit) stops the reader with
// kUnsupported, so that a caller can hand such a text to the full TinyXML path, which decides what
// it means. Within the plain form every name and attribute value reads as TinyXML in its legacy
// encoding reads it.
//
// Nothing is allocated per element once the first elements have been read: names point into the
// text, attribute values are decoded into one reused buffer. The text must stay unchanged and
// alive while the reader is used. One thread at a time.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/xml/XmlNesting.h"

namespace xmlpull {

// TinyXML's byte classes in its legacy encoding, as the reader reads names, blanks and values:
// every byte from 127 up counts as a letter.
enum : unsigned char { kBlank = 1, kNameStart = 2, kNameChar = 4, kValueStop = 8 };

struct ByteClasses {
    unsigned char of[256] = {};
    constexpr ByteClasses() {
        for (int c = 0; c < 256; ++c) {
            const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            const bool start = c >= 127 || alpha || c == '_';
            const bool name = start || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
            const bool blank =
                c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
            const bool stop = c == '"' || c == '\'' || c == '&' || c == 0;
            of[c] = static_cast<unsigned char>((blank ? kBlank : 0) | (start ? kNameStart : 0) |
                                               (name ? kNameChar : 0) | (stop ? kValueStop : 0));
        }
    }
};
inline constexpr ByteClasses kByteClasses;

inline bool IsByte(char c, unsigned char what) {
    return (kByteClasses.of[static_cast<unsigned char>(c)] & what) != 0;
}

enum class Event {
    kStart,        // an element begins: Name() and the attributes are its own
    kEnd,          // an element ends (an empty element gives kStart then kEnd)
    kDone,         // the root has ended and only blanks follow
    kUnsupported,  // the text leaves the plain form here (sticky)
};

class PullReader {
public:
    explicit PullReader(const char* text, int maxDepth = xmlnesting::kMaxElementDepth);
    // Starts over on another text, keeping the buffers.
    void Restart(const char* text);

    Event Next();
    // Reads up to and including the end of the element whose kStart was just returned; false
    // when the text leaves the plain form on the way.
    bool SkipElement();

    // The name of the element of the last kStart or kEnd.
    std::string_view Name() const { return m_name; }
    // Elements open after the last event (the root's kStart makes it 1).
    int Depth() const { return static_cast<int>(m_open.size()); }
    // The decoded, zero-terminated value of the last kStart's attribute `name`; null when the
    // element has no such attribute. Valid until the next call of Next.
    const char* Attribute(std::string_view name) const;
    // Whether the last kStart's element has that attribute (nothing is decoded).
    bool HasAttribute(std::string_view name) const;

    // The '<' of the last kStart's tag, whether that tag was an empty element's ("/>"), and
    // where the reader stands in the text.
    const char* TagStart() const { return m_tag; }
    bool EmptyElement() const { return m_pendingEnd; }
    const char* Position() const { return m_p; }
    // Ends the element whose kStart was just returned at `end`, the byte after its end tag,
    // without reading what lies between: for an element whose bytes the caller has read in the
    // plain form before.
    void SkipReadElement(const char* end);
    // Goes on at `next`, past an element that the caller has read in the plain form before (the
    // reader stands inside its parent, after a kEnd or after the parent's non-empty kStart).
    void SkipTo(const char* next) { m_p = next; }

private:
    static constexpr std::size_t kNotCopied = static_cast<std::size_t>(-1);
    struct Attr {
        std::string_view name;
        const char* raw;  // the value in the text, when it holds no reference
        std::size_t rawLength;
        mutable std::size_t value;  // offset into m_values, or kNotCopied until asked for
    };

    const Attr* Find(std::string_view name) const;
    void ReserveValues();

    Event Fail();
    Event Prolog();
    Event Content();
    std::optional<Event> CommentOrElement();
    Event StartElement();
    bool ReadAttribute();
    bool ReadValue(char quote);
    bool CharacterReference();
    bool Declaration();
    bool Comment();

    const char* m_p;
    const char* m_tag = nullptr;
    int m_maxDepth;
    bool m_rootDone = false;
    bool m_pendingEnd = false;  // the last kStart was an empty element
    bool m_failed = false;
    std::string_view m_name;
    std::vector<std::string_view> m_open;
    std::vector<Attr> m_attrs;
    mutable std::string m_values;
};

}  // namespace xmlpull
