// Loading, saving, parsing and printing a document through its read and write pair.

#include "common/xml/XmlDocument.h"

#include <tinyxml.h>

#include <cstdio>
#include <string>

#include "common/xml/XmlNesting.h"

namespace xmldoc {
namespace {

// Reads a whole file as TinyXML's own file load does: stops at an embedded zero byte and turns
// CR LF and lone CR into LF. False when the file cannot be opened or read.
bool ReadTextFile(const char* path, std::string* text) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    std::string raw;
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) raw.append(chunk, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok)
        return false;
    text->clear();
    text->reserve(raw.size());
    for (std::size_t i = 0; i < raw.size() && raw[i] != '\0'; ++i) {
        if (raw[i] == '\r') {
            text->push_back('\n');
            if (i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
        } else {
            text->push_back(raw[i]);
        }
    }
    return true;
}

int ReadDocument(const Hooks& hooks, TiXmlDocument& doc) {
    if (hooks.emptyBeforeRead)
        hooks.emptyBeforeRead(hooks.self);
    return hooks.read(hooks.self, &doc);
}

// Writes the document into `doc` and hands it on: the write's negative code, else `then`'s.
template <typename Then>
int WithWrittenDocument(const Hooks& hooks, Then then) {
    TiXmlDocument doc;
    const int rc = hooks.write(hooks.self, &doc);
    return rc < 0 ? rc : then(doc);
}

}  // namespace

bool ParseXmlText(TiXmlDocument& doc, const char* text) {
    if (!text || !*text)
        return false;
    if (xmlnesting::ScanXmlNesting(text) != xmlnesting::ScanResult::kFine)
        return false;
    doc.Parse(text, nullptr, TIXML_ENCODING_LEGACY);
    return !doc.Error();
}

int LoadFile(const Hooks& hooks, const char* path) {
    if (!path)
        return kBadInput;
    std::string text;
    TiXmlDocument doc;
    if (!ReadTextFile(path, &text) || !ParseXmlText(doc, text.c_str()))
        return kFileOrPrintFailed;
    return ReadDocument(hooks, doc);
}

int SaveFile(const Hooks& hooks, const char* path) {
    if (!path)
        return kBadInput;
    return WithWrittenDocument(
        hooks, [&](TiXmlDocument& doc) { return doc.SaveFile(path) ? kOk : kFileOrPrintFailed; });
}

int Parse(const Hooks& hooks, const char* text) {
    TiXmlDocument doc;
    if (!ParseXmlText(doc, text))
        return kBadInput;
    return ReadDocument(hooks, doc);
}

int Print(const Hooks& hooks, char* out, int size, int* length) {
    if (!out)
        return kBadInput;
    return WithWrittenDocument(hooks, [&](const TiXmlDocument& doc) {
        int counter = 0;
        return PrintXmlToBuffer(doc, out, size, length ? length : &counter) ? kOk
                                                                            : kFileOrPrintFailed;
    });
}

int PrintLength(const Hooks& hooks, int* length) {
    if (!length)
        return kBadInput;
    *length = 0;
    return WithWrittenDocument(hooks, [&](const TiXmlDocument& doc) {
        *length = PrintedXmlLength(doc);
        return kOk;
    });
}

}  // namespace xmldoc
