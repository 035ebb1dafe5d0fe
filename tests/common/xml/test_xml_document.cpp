// The shared document frame: result codes of the four wrappers and the bounded print.

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/xml/XmlDocument.h"
#include "tests/support/TempFolder.h"

namespace {

// A document whose root "Doc" carries one attribute "v"; it counts its reads and can be told
// to fail its write.
class ProbeDocument : public XMLParserBase {
public:
    // The read is counted before the root is looked at, so a wrong root still counts as one. The
    // code -201 differs from the wrappers' own -101 and -102, which lets a test tell whether the
    // wrapper or the document refused.
    int FromXml(TiXmlNode* document) override {
        ++reads;
        const TiXmlElement* root = document->FirstChildElement("Doc");
        if (!root)
            return -201;
        const char* v = root->Attribute("v");
        value = v ? v : "";
        return 0;
    }
    int ToXml(TiXmlNode* document) const override {
        // The error is returned before anything is linked, so a failed write leaves the tree
        // empty.
        if (writeError)
            return writeError;
        // LinkEndChild hands the new node to the document, which deletes it. That is why neither
        // node is freed here.
        document->LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
        auto* root = new TiXmlElement("Doc");
        root->SetAttribute("v", value.c_str());
        document->LinkEndChild(root);
        return 0;
    }

    int reads = 0;
    int writeError = 0;
    std::string value;
};

// The zero read count matters as much as the code: a document must not see a tree from text that
// failed to parse. The last row is a repeated attribute, which counts as a parse failure too.
TEST(XmlDocument, ParseRefusesWhatIsNotXmlWithoutReading) {
    const char* cases[] = {nullptr,
                           "",
                           "   \n",
                           "<Doc v=\"1\">",
                           "<Doc v=\"1\"></Other>",
                           "plain text",
                           "<Doc v=\"1\" v=\"2\" />"};
    for (const char* text : cases) {
        ProbeDocument doc;
        EXPECT_EQ(-101, doc.Parse(text)) << (text ? text : "(null)");
        EXPECT_EQ(0, doc.reads) << (text ? text : "(null)");
    }
}

TEST(XmlDocument, ParseReadsLegacyBytesUnchanged) {
    // "\xB2\xE2" is one GB18030 character whose last byte is a UTF-8 lead byte: read as UTF-8
    // it would swallow the closing quote.
    ProbeDocument doc;
    // The declaration names UTF-8 on purpose: the wrapper has to keep the bytes as they are in
    // spite of it.
    ASSERT_EQ(0, doc.Parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Doc v=\"\xB2\xE2\" />"));
    EXPECT_EQ("\xB2\xE2", doc.value);
    EXPECT_EQ(1, doc.reads);
    EXPECT_EQ(-201, doc.Parse("<Other />"));  // the document's own code comes through
}

TEST(XmlDocument, LoadFileCodes) {
    const sendral::test::TempFolder dir("xmltest");
    ASSERT_TRUE(dir.Made());
    sendral::test::WriteFile(dir.File("empty.xml"), "");
    sendral::test::WriteFile(dir.File("broken.xml"), "<Doc v=\"1\">");
    sendral::test::WriteFile(dir.File("good.xml"), "<Doc v=\"a\r\nb\rc\" />\r\n");
    sendral::test::WriteFile(dir.File("wrong.xml"), "<Other />");
    // The reads column separates the two kinds of failure. With -102 the file gave no parsed tree
    // and the reader was not called; with -201 the tree was fine and the reader itself turned down
    // the root.
    struct Case {
        const char* name;
        int rc;
        int reads;
    } cases[] = {{"missing.xml", -102, 0},
                 {"empty.xml", -102, 0},
                 {"broken.xml", -102, 0},
                 {"good.xml", 0, 1},
                 {"wrong.xml", -201, 1}};
    for (const Case& c : cases) {
        ProbeDocument doc;
        EXPECT_EQ(c.rc, doc.LoadFile(dir.File(c.name).c_str())) << c.name;
        EXPECT_EQ(c.reads, doc.reads) << c.name;
    }
    ProbeDocument doc;
    // A null path is a bad argument, -101, and not a file that could not be read, -102.
    EXPECT_EQ(-101, doc.LoadFile(nullptr));
    ASSERT_EQ(0, doc.LoadFile(dir.File("good.xml").c_str()));
    EXPECT_EQ("a\nb\nc", doc.value);  // line ends read as a file load reads them
}

TEST(XmlDocument, SaveFileCodesAndText) {
    const sendral::test::TempFolder dir("xmltest");
    ASSERT_TRUE(dir.Made());
    ProbeDocument doc;
    doc.value = "say \"hi\"";
    EXPECT_EQ(-101, doc.SaveFile(nullptr));
    // The folders of this path do not exist and are not created for the caller, so the save fails
    // with -102.
    EXPECT_EQ(-102, doc.SaveFile(dir.File("no/such/folder.xml").c_str()));

    const std::string path = dir.File("saved.xml");
    ASSERT_EQ(0, doc.SaveFile(path.c_str()));
    // A saved file puts a value that holds double quotes between single quotes and still escapes
    // the quotes. The bounded print tested below uses double quotes throughout, so the two outputs
    // are not byte for byte the same.
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Doc v='say &quot;hi&quot;' />\n",
              sendral::test::ReadFile(path));

    doc.writeError = -7;
    // The old content must outlive a failed ToXml, so the tree has to be built before the file is
    // opened for writing. Opening first would leave an emptied file behind the -7.
    sendral::test::WriteFile(path, "kept");
    EXPECT_EQ(-7, doc.SaveFile(path.c_str()));
    EXPECT_EQ("kept", sendral::test::ReadFile(path));
}

TEST(XmlDocument, PrintNeedsRoomForTheTerminatingZero) {
    ProbeDocument doc;
    doc.value = "x";
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Doc v=\"x\" />\n";
    // The text is 54 bytes long, so this buffer has 55. A size of 54 is refused because the zero
    // would not fit, and 55 succeeds with a length of 54, which leaves the zero out.
    std::vector<char> out(text.size() + 1, '#');
    int length = 0;
    EXPECT_EQ(-102, doc.Print(out.data(), static_cast<int>(text.size()), &length));
    // Even a refused print moves the counter on by at least the length of the text.
    EXPECT_GE(length, static_cast<int>(text.size()));

    // Print adds to the counter instead of setting it, so it has to go back to zero before the
    // next try.
    length = 0;
    ASSERT_EQ(0, doc.Print(out.data(), static_cast<int>(out.size()), &length));
    EXPECT_EQ(static_cast<int>(text.size()), length);
    EXPECT_EQ(text, std::string(out.data()));

    // The rule compares the running total, not the bytes written.
    length = 2;
    // Starting from 2 the total comes to 2 + 54 = 56, more than the size of 55, so the print is
    // refused although the same bytes have just fitted.
    EXPECT_EQ(-102, doc.Print(out.data(), static_cast<int>(out.size()), &length));

    // A counter that starts below zero never lets the print write beyond the buffer.
    std::vector<char> guarded(text.size() + 16, '#');
    const int size = 8;
    // The total would end near -946, far below the size of 8, so a check of the total alone would
    // let all 54 bytes out. The bytes really written need a bound of their own.
    length = -1000;
    EXPECT_EQ(-102, doc.Print(guarded.data(), size, &length));
    // The terminating zero must fall within the first 8 bytes, and the filler after them must be
    // untouched.
    EXPECT_LT(std::strlen(guarded.data()), static_cast<std::size_t>(size));
    EXPECT_EQ(std::string(guarded.size() - size, '#'),
              std::string(guarded.data() + size, guarded.size() - size));
}

TEST(XmlDocument, PrintCodesWithoutWriting) {
    ProbeDocument doc;
    int length = 0;
    EXPECT_EQ(-101, doc.Print(nullptr, 100, &length));
    char out[64] = "untouched";
    doc.writeError = -5;
    EXPECT_EQ(-5, doc.Print(out, sizeof out, &length));
    EXPECT_STREQ("untouched", out);
    // A failed ToXml changes neither the buffer nor the counter, so the caller's earlier content
    // stays usable.
    EXPECT_EQ(0, length);
    doc.writeError = 0;
    // With a size of 0 there is no room even for the terminating zero, so not one byte may be
    // written.
    EXPECT_EQ(-102, doc.Print(out, 0, &length));
    EXPECT_STREQ("untouched", out);
}

// Prints a tree for the layout tests and on the way checks the length rules on it, so each tree
// passed in also tests the size limit. The counter has to equal strlen, that is, leave out the
// terminating zero.
std::string PrintTree(const TiXmlDocument& doc) {
    std::vector<char> out(4096);
    int length = 0;
    EXPECT_TRUE(PrintXmlToBuffer(doc, out.data(), static_cast<int>(out.size()), &length));
    EXPECT_EQ(std::strlen(out.data()), static_cast<std::size_t>(length));
    // The measured length is the printed one: a buffer one byte longer holds the print.
    EXPECT_EQ(PrintedXmlLength(doc), length);
    std::vector<char> exact(static_cast<std::size_t>(length) + 1);
    int exactLength = 0;
    EXPECT_TRUE(PrintXmlToBuffer(doc, exact.data(), length + 1, &exactLength));
    // Set back because the print adds to it. A size equal to the length has to fail, being one
    // byte short for the zero.
    exactLength = 0;
    EXPECT_FALSE(PrintXmlToBuffer(doc, exact.data(), length, &exactLength));
    return out.data();
}

TEST(XmlDocument, BoundedPrintLayoutAndEscaping) {
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement("Root");
    root->SetAttribute("q", "a\"b'c<d>e&f");
    // Control bytes, the tab and 0x7F are written as two-digit upper-case hex references, so 0x1f
    // becomes &#x1F;. Bytes above that, as in "gb", go out raw.
    root->SetAttribute("ctl", "\x01\x1f\x7f\t");
    // A complete hex reference passes through unchanged. The other two have no valid digits before
    // the semicolon, so their ampersand is escaped like any other.
    root->SetAttribute("ref", "&#x41;&#xZ;&#x;");
    root->SetAttribute("gb", "\xB2\xE2\xD6\xD0");
    doc.LinkEndChild(root);
    // Text that comes first stays on the line of the start tag, and an element after it begins a
    // new indented line. An element holding nothing but text, like the next one, closes on the
    // same line.
    auto* mixed = new TiXmlElement("Mixed");
    mixed->LinkEndChild(new TiXmlText("t1"));
    mixed->LinkEndChild(new TiXmlElement("Inner"));
    root->LinkEndChild(mixed);
    auto* text = new TiXmlElement("Text");
    text->LinkEndChild(new TiXmlText("a<b"));
    root->LinkEndChild(text);
    root->LinkEndChild(new TiXmlElement("Empty"));

    EXPECT_EQ(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
        "<Root q=\"a&quot;b&apos;c&lt;d&gt;e&amp;f\" ctl=\"&#x01;&#x1F;&#x7F;&#x09;\""
        " ref=\"&#x41;&amp;#xZ;&amp;#x;\" gb=\"\xB2\xE2\xD6\xD0\">\n"
        "    <Mixed>t1\n"
        "        <Inner />\n"
        "    </Mixed>\n"
        "    <Text>a&lt;b</Text>\n"
        "    <Empty />\n"
        "</Root>\n",
        PrintTree(doc));
}

TEST(XmlDocument, BoundedPrintOfParsedCommentsAndUnknownTags) {
    TiXmlDocument doc;
    ASSERT_TRUE(xmldoc::ParseXmlText(doc, "<R><!--note--><!DOCTYPE x><X a='1'/></R>"));
    // The tag TinyXML does not know is printed with its content as it stood, while the attribute's
    // single quotes become double ones.
    EXPECT_EQ("<R>\n    <!--note-->\n    <!DOCTYPE x>\n    <X a=\"1\" />\n</R>\n", PrintTree(doc));
}

TEST(XmlDocument, BoundedPrintReadsBackToTheSameValues) {
    // The space after \xE2 is needed: the "e" of "end" is a hex digit and would otherwise become
    // part of the escape. The value mixes characters written as entities, as numeric references
    // and as raw bytes, and all must come back the same.
    const std::string value = "a\"b'c<d>&e\x01\x7f\xB2\xE2 end";
    TiXmlDocument doc;
    auto* root = new TiXmlElement("R");
    root->SetAttribute("v", value.c_str());
    doc.LinkEndChild(root);
    TiXmlDocument back;
    ASSERT_TRUE(xmldoc::ParseXmlText(back, PrintTree(doc).c_str()));
    EXPECT_EQ(value, back.FirstChildElement("R")->Attribute("v"));
}

}  // namespace
