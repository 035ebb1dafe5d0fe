#pragma once
// The frame that every XML configuration document shares. A document reads itself from a parsed
// TinyXML tree (FromXml) and writes itself into an empty one (ToXml); four wrappers connect that
// pair to a file or a text with one set of result codes:
//
//   code   LoadFile              SaveFile              Parse                 Print
//   0      read without error    written               read without error    printed
//   -101   path is null          path is null          text null, empty or   output buffer null
//                                                      not well-formed
//   -102   file not opened,      file not opened       (not used)            print failed or did
//          empty or not XML      for writing                                 not fit
//   other  first FromXml error   ToXml error           first FromXml error   ToXml error
//
// Every wrapper builds a fresh TinyXML document for one call and destroys it before returning.
// Text is always parsed in TinyXML's legacy encoding: names are GB18030 bytes although the
// declaration says UTF-8. Nesting deeper than xmlnesting::kMaxElementDepth is refused as not
// well-formed. Not thread-safe: one document object is used by one thread at a time.

class TiXmlDocument;
class TiXmlNode;

namespace xmldoc {

constexpr int kOk = 0;
constexpr int kBadInput = -101;
constexpr int kFileOrPrintFailed = -102;
// Every document's FromXml answers this when the text's root element is not its own.
constexpr int kNoRoot = -201;

// What a document class hands the wrappers.
struct Hooks {
    void* self;
    int (*read)(void* self, TiXmlNode* document);
    int (*write)(const void* self, TiXmlNode* document);
    void (*emptyBeforeRead)(void* self);  // null when the document keeps its content
};

int LoadFile(const Hooks& hooks, const char* path);
int SaveFile(const Hooks& hooks, const char* path);
int Parse(const Hooks& hooks, const char* text);
int Print(const Hooks& hooks, char* out, int size, int* length);
// The length that Print writes (without the terminating zero) in *length; the code of ToXml, or 0.
int PrintLength(const Hooks& hooks, int* length);

// Parses `text` into the empty `doc` in the legacy encoding, behind the nesting guard. False
// when the text is null, empty, too deep or not well-formed.
bool ParseXmlText(TiXmlDocument& doc, const char* text);

}  // namespace xmldoc

// Bounded print of a tree into the caller's buffer of `size` bytes. The caller sets *length to 0;
// each rendered piece adds its byte count to *length, and the print fails (false, nothing more
// written) as soon as *length reaches `size`. On success `out` holds the zero-terminated text and
// *length its length. Attribute values are always in double quotes; '&' '<' '>' '"' '\'' and the
// bytes 1-31 and 127 are escaped, other bytes (GB18030 included) are copied unchanged.
bool PrintXmlToBuffer(const TiXmlDocument& doc, char* out, int size, int* length);
// The length of the text that PrintXmlToBuffer writes for the tree, without the terminating zero
// (INT_MAX when longer): a buffer of this length + 1 holds the print.
int PrintedXmlLength(const TiXmlDocument& doc);

// The four wrappers over a document class's own FromXml and ToXml. `Doc` declares
// `static constexpr bool kEmptiesBeforeRead`: when true, a successful XML parse empties the
// document (Doc::Clear) before FromXml; a failed parse leaves it as it was.
template <class Doc>
class XmlDocument {
public:
    int LoadFile(const char* path) { return xmldoc::LoadFile(MakeHooks(), path); }
    int SaveFile(const char* path) const { return xmldoc::SaveFile(MakeHooks(), path); }
    int Parse(const char* text) { return xmldoc::Parse(MakeHooks(), text); }
    int Print(char* out, int size, int* length) const {
        return xmldoc::Print(MakeHooks(), out, size, length);
    }
    int PrintLength(int* length) const { return xmldoc::PrintLength(MakeHooks(), length); }

private:
    static int Read(void* self, TiXmlNode* d) { return static_cast<Doc*>(self)->FromXml(d); }
    static int Write(const void* self, TiXmlNode* d) {
        return static_cast<const Doc*>(self)->ToXml(d);
    }
    static void Empty(void* self) {
        if constexpr (Doc::kEmptiesBeforeRead)
            static_cast<Doc*>(self)->Clear();
    }
    xmldoc::Hooks MakeHooks() const {
        // The wrappers that read are non-const; SaveFile and Print only call `write`.
        Doc* self = const_cast<Doc*>(static_cast<const Doc*>(this));
        return {self, &Read, &Write, Doc::kEmptiesBeforeRead ? &Empty : nullptr};
    }
};

// Abstract base of the documents that read and write through a virtual pair.
class XMLParserBase : public XmlDocument<XMLParserBase> {
public:
    static constexpr bool kEmptiesBeforeRead = false;
    virtual ~XMLParserBase() = default;
    // Reads the content from the document node; the root element is looked up by the class.
    virtual int FromXml(TiXmlNode* document) = 0;
    // Appends the declaration and the root element with all content to an empty document node.
    virtual int ToXml(TiXmlNode* document) const = 0;
};
