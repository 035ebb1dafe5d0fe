// The nesting guard in front of TinyXML's recursive parser.

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

#include "common/xml/XmlDocument.h"
#include "common/xml/XmlNesting.h"
#include "tests/common/xml/XmlNestingTestSupport.h"

namespace {

using xmlnesting::ScanResult;

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// How deep TinyXML really went (it links every element it started, even when it fails later).
int TinyXmlDepth(const std::string& text) {
    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    return TinyXmlTreeDepth(doc);
}

TEST(XmlNesting, LimitAndBoundOverTinyXmlsOwnReading) {
    const int limit = 8;
    struct Case {
        std::string text;
        ScanResult result;
    } cases[] = {
        {Repeat("<a>", 8) + Repeat("</a>", 8), ScanResult::kFine},
        {Repeat("<a>", 9), ScanResult::kTooDeep},
        {Repeat("<a/>", 50), ScanResult::kFine},
        {Repeat("<a x=\"1\"><b /></a>", 30), ScanResult::kFine},
        // End tags at the outer level are unknown tags to TinyXML, not a way back up.
        {Repeat("</x>", 20) + Repeat("<a>", 9), ScanResult::kTooDeep},
        // An end tag inside an unknown tag, a comment, CDATA or a quoted value ends nothing.
        {"<r>" + Repeat("<a><1 </a>", 8), ScanResult::kTooDeep},
        {"<r>" + Repeat("<a><!-- </a> -->", 8), ScanResult::kTooDeep},
        {"<r>" + Repeat("<a><![CDATA[</a>]]>", 8), ScanResult::kTooDeep},
        {"<r>" + Repeat("<a v=\"</a>\">", 8), ScanResult::kTooDeep},
        {"<r>" + Repeat("<a v='</a>'>", 8), ScanResult::kTooDeep},
        // A numeric reference runs to the next ';' whose digits reach back to an 'x' or '#':
        // it may swallow end tags in text and in quoted values.
        {"<r>" + Repeat("<a>&#x</a>x;", 8), ScanResult::kTooDeep},
        {"<r>" + Repeat("<a>&#</a>#12;", 8), ScanResult::kTooDeep},
        {"<r>" + Repeat("<a v=\"&#x\"></a>x;\">", 8), ScanResult::kTooDeep},
        {"<r>" + Repeat("<a><?xml version=\"</a>\"?>", 8), ScanResult::kTooDeep},
        // Outer text ends the document for TinyXML: what follows is never parsed.
        {"<a/>text" + Repeat("<a>", 20), ScanResult::kFine},
        // Texts on which TinyXML would read past the end, or stop abnormally.
        {"<a v=\"open", ScanResult::kRefused},
        {"<a><!-- open", ScanResult::kRefused},
        {"<a><![CDATA[ open", ScanResult::kRefused},
        {"<a>&#x12", ScanResult::kRefused},
        {"<?xml version=\"1.0\" ", ScanResult::kRefused},
        {"<a / >", ScanResult::kRefused},
        {"<a v=x\"y\">", ScanResult::kRefused},
        {"<a v>", ScanResult::kRefused},
    };
    for (const Case& c : cases) {
        int depth = -1;
        EXPECT_EQ(c.result, xmlnesting::ScanXmlNesting(c.text.c_str(), limit, &depth)) << c.text;
        if (c.result == ScanResult::kFine) {
            EXPECT_LE(TinyXmlDepth(c.text), depth) << c.text;
        } else if (c.result == ScanResult::kTooDeep) {
            EXPECT_GT(TinyXmlDepth(c.text), limit) << c.text;  // the refusal was needed
        }
    }
}

TEST(XmlNesting, DeepTextIsRefusedBeforeTinyXmlSeesIt) {
    // Deep enough to exhaust the stack of TinyXML's recursive parser.
    const std::string hostile = Repeat("<a>", 200000);
    TiXmlDocument doc;
    EXPECT_FALSE(xmldoc::ParseXmlText(doc, hostile.c_str()));
    const int allowed = xmlnesting::kMaxElementDepth;
    const std::string deepest = Repeat("<a>", allowed) + Repeat("</a>", allowed);
    EXPECT_TRUE(xmldoc::ParseXmlText(doc, deepest.c_str()));
    TiXmlDocument tooDeep;
    const std::string over = Repeat("<a>", allowed + 1) + Repeat("</a>", allowed + 1);
    EXPECT_FALSE(xmldoc::ParseXmlText(tooDeep, over.c_str()));
}

}  // namespace
