// The bounded print: renders a TinyXML tree piece by piece into a caller's buffer.

#include <tinyxml.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/xml/XmlDocument.h"

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Length of a well-formed hexadecimal character reference "&#x<hex digits>;" at s, else 0.
std::size_t HexReferenceLength(const char* s) {
    if (std::strncmp(s, "&#x", 3) != 0)
        return 0;
    std::size_t n = 3;
    while (IsHexDigit(s[n])) ++n;
    return n > 3 && s[n] == ';' ? n + 1 : 0;
}

// Escapes a name, value or text. A hexadecimal character reference that is already there is
// copied unchanged, as the documents expect; a malformed "&#x" gets its '&' escaped so that the
// printed text always parses back.
void AppendEscaped(std::string* out, const char* s) {
    while (*s) {
        const unsigned char c = static_cast<unsigned char>(*s);
        if (const std::size_t ref = HexReferenceLength(s)) {
            out->append(s, ref);
            s += ref;
            continue;
        }
        switch (c) {
            case '&':
                out->append("&amp;");
                break;
            case '<':
                out->append("&lt;");
                break;
            case '>':
                out->append("&gt;");
                break;
            case '"':
                out->append("&quot;");
                break;
            case '\'':
                out->append("&apos;");
                break;
            default:
                if (c < 32 || c == 127) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "&#x%02X;", c);
                    out->append(buf);
                } else {
                    out->push_back(static_cast<char>(c));
                }
        }
        ++s;
    }
}

// Appends pieces under the counting rule of PrintXmlToBuffer. Without an output buffer it only
// counts.
class PieceWriter {
public:
    PieceWriter(char* out, int size, int* length) : m_out(out), m_size(size), m_length(length) {}

    bool Put(const std::string& piece) {
        if (m_failed)
            return false;
        const long long total =
            static_cast<long long>(*m_length) + static_cast<long long>(piece.size());
        *m_length = total > INT_MAX ? INT_MAX : static_cast<int>(total);
        if (!m_out)
            return true;
        // The bytes written are checked too: a counter that started below zero must not let a
        // piece run past the buffer.
        if (total >= m_size || static_cast<long long>(m_written + piece.size()) >= m_size) {
            m_failed = true;
            return false;
        }
        std::memcpy(m_out + m_written, piece.data(), piece.size());
        m_written += piece.size();
        m_out[m_written] = '\0';
        return true;
    }

private:
    char* m_out;
    long long m_size;
    int* m_length;
    std::size_t m_written = 0;
    bool m_failed = false;
};

// Renders nodes into pieces; one scratch text is reused for every piece.
class Renderer {
public:
    explicit Renderer(PieceWriter& w) : m_w(w) {}

    bool Node(const TiXmlNode& node, int depth) {
        if (const TiXmlElement* e = node.ToElement())
            return Element(*e, depth);
        if (const TiXmlText* t = node.ToText())
            return Text(*t);
        if (const TiXmlDeclaration* d = node.ToDeclaration())
            return Declaration(*d, depth);
        if (node.ToComment() || node.ToUnknown()) {
            const bool comment = node.ToComment() != nullptr;
            Start(depth).append(comment ? "<!--" : "<").append(node.Value());
            return Flush(comment ? "-->" : ">");
        }
        return true;
    }

private:
    // Clears the scratch text and indents it for `depth`.
    std::string& Start(int depth) {
        m_piece.assign(4 * static_cast<std::size_t>(depth), ' ');
        return m_piece;
    }
    bool Flush(const char* tail = "") {
        m_piece += tail;
        return m_w.Put(m_piece);
    }
    bool Literal(const char* text) {
        Start(0);
        return Flush(text);
    }

    bool Text(const TiXmlText& t) {
        AppendEscaped(&Start(0), t.Value());
        return Flush();
    }

    bool Declaration(const TiXmlDeclaration& d, int depth) {
        std::string& piece = Start(depth).append("<?xml ");
        const char* fields[][2] = {
            {"version", d.Version()}, {"encoding", d.Encoding()}, {"standalone", d.Standalone()}};
        for (const auto& f : fields) {
            if (f[1] && *f[1])
                piece.append(f[0]).append("=\"").append(f[1]).append("\" ");
        }
        return Flush("?>");
    }

    bool Element(const TiXmlElement& e, int depth) {
        const char* name = e.Value();
        Start(depth).append("<").append(name);
        if (!Flush())
            return false;
        for (const TiXmlAttribute* a = e.FirstAttribute(); a; a = a->Next()) {
            AppendEscaped(&Start(0).append(" "), a->Name());
            m_piece += "=\"";
            AppendEscaped(&m_piece, a->Value());
            if (!Flush("\""))
                return false;
        }
        const TiXmlNode* first = e.FirstChild();
        if (!first)
            return Literal(" />");
        if (first == e.LastChild() && first->ToText())
            return Literal(">") && Text(*first->ToText()) && EndTag(name, 0, false);
        if (!Literal(">"))
            return false;
        for (const TiXmlNode* child = first; child; child = child->NextSibling()) {
            if (!child->ToText() && !Literal("\n"))
                return false;
            if (!Node(*child, depth + 1))
                return false;
        }
        return EndTag(name, depth, true);
    }

    // "</name>", after a line break and indentation when the element had element children.
    bool EndTag(const char* name, int depth, bool onOwnLine) {
        Start(0);
        if (onOwnLine)
            m_piece.append("\n").append(4 * static_cast<std::size_t>(depth), ' ');
        m_piece.append("</").append(name);
        return Flush(">");
    }

    PieceWriter& m_w;
    std::string m_piece;
};

}  // namespace

namespace {

bool Render(const TiXmlDocument& doc, PieceWriter& writer) {
    Renderer renderer(writer);
    for (const TiXmlNode* node = doc.FirstChild(); node; node = node->NextSibling()) {
        if (!renderer.Node(*node, 0) || !writer.Put("\n"))
            return false;
    }
    return true;
}

}  // namespace

bool PrintXmlToBuffer(const TiXmlDocument& doc, char* out, int size, int* length) {
    if (!out || !length || size <= 0)
        return false;
    out[0] = '\0';
    PieceWriter writer(out, size, length);
    return Render(doc, writer);
}

int PrintedXmlLength(const TiXmlDocument& doc) {
    int length = 0;
    PieceWriter counter(nullptr, 0, &length);
    Render(doc, counter);
    return length;
}
