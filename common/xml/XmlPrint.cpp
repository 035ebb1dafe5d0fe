// The bounded print: renders a TinyXML tree piece by piece into a caller's buffer.

#include <tinyxml.h>

#include <cstddef>
#include <string>

#include "common/xml/BoundedXmlPrint.h"
#include "common/xml/XmlDocument.h"

namespace {

// Appends to a piece being built.
struct StringSink {
    std::string& text;
    void Add(const char* s, std::size_t n) { text.append(s, n); }
};

// Appends the escaped form of `s` after whatever `out` already holds, so a caller can build markup
// and escaped text in the same piece.
void AppendEscaped(std::string* out, const char* s) {
    StringSink sink{*out};
    xmlprint::AppendEscaped(sink, s);
}

// Each piece is put whole.
class PieceWriter {
public:
    PieceWriter(char* out, int size, int* length) : m_writer(out, size, length) {}
    bool Put(const std::string& piece) { return m_writer.Put(piece.data(), piece.size()); }

private:
    xmlprint::PieceWriter m_writer;
};

// Renders nodes into pieces; one scratch text is reused for every piece.
class Renderer {
public:
    explicit Renderer(PieceWriter& w) : m_w(w) {}

    // Returns false as soon as a piece is refused, and every caller passes that up, so nothing
    // further is put. A node of any other kind prints nothing and counts as success.
    bool Node(const TiXmlNode& node, int depth) {
        if (const TiXmlElement* e = node.ToElement())
            return Element(*e, depth);
        if (const TiXmlText* t = node.ToText())
            return Text(*t);
        if (const TiXmlDeclaration* d = node.ToDeclaration())
            return Declaration(*d, depth);
        if (node.ToComment() || node.ToUnknown()) {
            const bool comment = node.ToComment() != nullptr;
            // The value goes out unescaped: escaping would change the markup that a comment or
            // unknown tag carries.
            Start(depth).append(comment ? "<!--" : "<").append(node.Value());
            return Flush(comment ? "-->" : ">");
        }
        return true;
    }

private:
    // Clears the scratch text and indents it for `depth`.
    std::string& Start(int depth) {
        // Four blanks per level, so depth 2 gives 8. The assignment drops the previous piece,
        // which must have been flushed by then.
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
        // No indentation here, since added blanks would become part of the text.
        AppendEscaped(&Start(0), t.Value());
        return Flush();
    }

    bool Declaration(const TiXmlDeclaration& d, int depth) {
        std::string& piece = Start(depth).append("<?xml ");
        const char* fields[][2] = {
            {"version", d.Version()}, {"encoding", d.Encoding()}, {"standalone", d.Standalone()}};
        for (const auto& f : fields) {
            // Absent or empty fields are left out. With only version 1.0 set, the piece is `<?xml
            // version="1.0" ?>`; the blank before `?>` comes from the pair.
            if (f[1] && *f[1])
                piece.append(f[0]).append("=\"").append(f[1]).append("\" ");
        }
        return Flush("?>");
    }

    // Recurses through Node once per nesting level, so stack use grows with the depth of the tree.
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
        // A lone text child stays on the line of its tags, as in `<a>text</a>`, so that no line
        // break or indentation gets into the content.
        if (first == e.LastChild() && first->ToText())
            return Literal(">") && Text(*first->ToText()) && EndTag(name, 0, false);
        if (!Literal(">"))
            return false;
        for (const TiXmlNode* child = first; child; child = child->NextSibling()) {
            // Only non-text children start a new line. An `a` at depth 0 with an empty child `b`
            // gives `<a>`, a line break, four blanks and `<b />`, then `</a>` on its own line.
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
    // A document without nodes puts no piece, so the terminator must already be there.
    out[0] = '\0';
    PieceWriter writer(out, size, length);
    return Render(doc, writer);
}

// Runs the same Render as the real print, without a buffer, so both go through the same pieces,
// including the line break after each top-level node.
int PrintedXmlLength(const TiXmlDocument& doc) {
    int length = 0;
    PieceWriter counter(nullptr, 0, &length);
    Render(doc, counter);
    return length;
}
