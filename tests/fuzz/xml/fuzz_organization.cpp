// Server-fed "Organization" text of any shape through the reader of both dialects. Whatever was
// read must print, the print must read back without error, and a print without character
// references must reproduce itself. The nesting guard must bound the depth TinyXML reaches. Parse
// must give the code and the tree that TinyXML's document and FromXml give, and whatever the
// reader without a document accepts must be read as that tree reads it. The device model's index
// of the text must accept what that reader accepts, and walk what the tree's walk gives.
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/xml/OrganizationRecords.h"
#include "common/xml/OrganizationTree.h"
#include "common/xml/XmlDocument.h"
#include "common/xml/XmlNesting.h"
#include "tests/common/xml/OrgRecordsTestSupport.h"
#include "tests/common/xml/OrgTreeTestSupport.h"
#include "tests/common/xml/XmlNestingTestSupport.h"

namespace {

void CheckNestingBound(const char* text) {
    int bound = 0;
    if (xmlnesting::ScanXmlNesting(text, xmlnesting::kMaxElementDepth, &bound) !=
        xmlnesting::ScanResult::kFine)
        return;
    TiXmlDocument raw;
    raw.Parse(text, nullptr, TIXML_ENCODING_LEGACY);
    if (TinyXmlTreeDepth(raw) > bound)
        __builtin_trap();
}

// Prints into a buffer that grows until the text fits; any other result is a fault.
std::string Print(const CYQOrganization& org) {
    for (int size = 1 << 16; size <= 1 << 26; size *= 4) {
        std::vector<char> out(static_cast<std::size_t>(size));
        int length = 0;
        const int rc = org.Print(out.data(), size, &length);
        if (rc == 0)
            return std::string(out.data(), static_cast<std::size_t>(length));
        if (rc != -102)
            break;
    }
    __builtin_trap();
}

void CheckSameAsTreeReader(const CYQOrganization& parsed, int parsedRc, const char* text) {
    CYQOrganization viaTree(parsed.GetDialect());
    TiXmlDocument doc;
    const int treeRc = xmldoc::ParseXmlText(doc, text) ? viaTree.FromXml(&doc) : xmldoc::kBadInput;
    if (treeRc != parsedRc || !SameOrganization(viaTree, parsed))
        __builtin_trap();
    CYQOrganization plain(parsed.GetDialect());
    if (readPlainOrganization(plain, text) && (treeRc != 0 || !SameOrganization(viaTree, plain)))
        __builtin_trap();
}

void Digests(const OrgRecords::Department& d, std::set<std::pair<uint64_t, std::size_t>>& out) {
    for (const OrgRecords::Department& sub : d.departments) Digests(sub, out);
    for (const OrgRecords::Device& device : d.devices) out.insert({device.digest, device.Size()});
}

void CheckRecords(const char* text) {
    CYQOrganization tree;
    const bool plain = readPlainOrganization(tree, text);
    OrgRecords fromText;
    if (fromText.ReadText(text) != plain)
        __builtin_trap();
    // Again with its own elements known, as an unchanged text reaches the device model: their
    // bytes are indexed unread, with the same verdict and index.
    std::set<std::pair<uint64_t, std::size_t>> known;
    if (plain)
        Digests(fromText.Root(), known);
    OrgRecords again;
    if (again.ReadText(text, [&](uint64_t digest, std::size_t size) {
            return known.count({digest, size}) > 0;
        }) != plain)
        __builtin_trap();
    if (!plain)
        return;
    OrgRecords fromTree;
    fromTree.ReadTree(tree);
    const std::string expected = orgrecords::Describe(fromTree);
    if (orgrecords::Describe(fromText) != expected || orgrecords::Describe(again) != expected)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that a read past the end is caught.
    std::unique_ptr<char[]> text(new char[size + 1]);
    std::memcpy(text.get(), data, size);
    text[size] = '\0';
    CheckNestingBound(text.get());
    CheckRecords(text.get());

    CYQOrganization trees[] = {CYQOrganization(OrgDialect::kClient),
                               CYQOrganization(OrgDialect::kSdk)};
    for (CYQOrganization& org : trees) {
        CheckSameAsTreeReader(org, org.Parse(text.get()), text.get());
        const std::string printed = Print(org);
        CYQOrganization back(org.GetDialect());
        if (back.Parse(printed.c_str()) != 0)
            __builtin_trap();
        if (printed.find("&#x") == std::string::npos && Print(back) != printed)
            __builtin_trap();
    }
    // The SDK combines trees: copy one, merge the other into it, print the result.
    CYQOrganization merged(OrgDialect::kSdk);
    merged.CopyFrom(&trees[1]);
    mergeOrganization(&merged, &trees[0]);
    Print(merged);
    return 0;
}
