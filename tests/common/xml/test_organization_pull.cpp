// "Organization" text read without a TinyXML document: the same tree and code as the tree reader
// for texts in the plain form, and the tree reader's outcome for every other text.

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

#include "common/xml/OrganizationTree.h"
#include "common/xml/XmlDocument.h"
#include "common/xml/XmlText.h"
#include "tests/common/xml/OrgSeedTestSupport.h"
#include "tests/common/xml/OrgTreeTestSupport.h"
#include "tools/platform-sim/cms/SimSampleOrg.h"

namespace {

// Fills two organizations from the same text, one through TinyXML and FromXml and one through
// Parse or readPlainOrganization, and requires that they end up the same. The tree route serves as
// the reference, so the expected outcome of a text is computed and not written down. A fresh pair
// of objects is made for each text and dialect, because what a tree already holds is part of the
// result; the last test relies on just that.
constexpr OrgDialect kDialects[] = {OrgDialect::kClient, OrgDialect::kSdk};
// Device attributes without the tag around them, so that a text can add an attribute, put in a
// child or close the element in its own way.
constexpr const char* kDevice =
    "id=\"D\" type=\"t\" model=\"m\" manufacturer=\"0\" ip=\"h\" title=\"T\" desc=\"d\" "
    "channel=\"1\" rights=\"9001\"";

// The tree reader's outcome: TinyXML's parse behind the nesting guard, then FromXml.
int ReadThroughTree(CYQOrganization& org, const std::string& text) {
    TiXmlDocument doc;
    // A text refused here never reaches FromXml, so its code has to be supplied by hand for the
    // comparison with what Parse returns.
    if (!xmldoc::ParseXmlText(doc, text.c_str()))
        return xmldoc::kBadInput;
    return org.FromXml(&doc);
}

// Parse (either path) against the tree reader: the same code and the same tree.
void ExpectSameAsTreeReader(const std::string& text) {
    for (OrgDialect dialect : kDialects) {
        CYQOrganization viaTree(dialect);
        CYQOrganization viaParse(dialect);
        EXPECT_EQ(ReadThroughTree(viaTree, text), viaParse.Parse(text.c_str())) << text;
        // Compared after a failure too: whatever a refused text leaves in the tree must match as
        // well, not just the code.
        EXPECT_TRUE(SameOrganization(viaTree, viaParse)) << text;
    }
}

TEST(OrganizationPull, PlainTextsAreReadWithoutTheTreeAsTheTreeReadsThem) {
    // The last text gathers the reference forms: "&#49;&#x32;&#0;3" gives '1', '2', a zero and
    // '3', while &#x4142; and &#321; (0x141) are too large for one byte. Its department name holds
    // raw bytes that are not UTF-8.
    const std::string texts[] = {
        OrgSeed("golden.xml"),
        OrgSeed("gb18030_duplicate.xml"),
        OrgSeed("sdk_defaults.xml"),
        // The reader has no size-dependent path; the large fleet is measured by bench/xml.
        // Kept small so the sanitized run stays within its limit on a loaded machine.
        BuildOrganizationOfSize(300),
        BuildSampleOrganization(SimOrgShape{}),
        "<Organization grade='2' modifiedTime=\"&#49;&#x32;&#0;3\"><!-- c -->"
        "<Unknown a=\"&lt;\"><Device/></Unknown>\n"
        "<Device id=\"D\" type=\"t\" model=\"m\" manufacturer=\"0\" ip=\"h\" title=\"T\" "
        "channel=\"1\" rights=\"9001\" desc=\"&#x4142;&#321;&#x0;x\"/>"
        "<Department id=\"5\" type=\"t\" name=\"\xB6\xAB &lt;&quot;\"/>"
        "<Domain id=\"x\" title=\"&amp;&gt;&quot;&apos;\" desc=\"\"><Any/></Domain>"
        "</Organization>\r\n",
    };
    for (const std::string& text : texts) {
        ASSERT_FALSE(text.empty());
        // Counts the dialects that could read the text. Without the check after the loop, a text
        // refused in both would pass with nothing compared.
        int read = 0;
        for (OrgDialect dialect : kDialects) {
            CYQOrganization viaTree(dialect);
            CYQOrganization plain(dialect);
            if (ReadThroughTree(viaTree, text) != 0)
                continue;  // the client's dialect needs a grade
            ++read;
            // Called directly, since Parse gives the same tree by either path and would hide that
            // the plain reader had declined the text.
            EXPECT_TRUE(readPlainOrganization(plain, text.c_str())) << text;
            EXPECT_TRUE(SameOrganization(viaTree, plain)) << text;
        }
        EXPECT_GT(read, 0) << text;
        // Also covers a dialect skipped above, whose failure code must then agree.
        ExpectSameAsTreeReader(text);
    }
}

TEST(OrganizationPull, OtherTextsGetTheTreeReadersOutcome) {
    // A std::string, because a literal and a const char* cannot be joined with +.
    const std::string device = kDevice;
    const std::string texts[] = {
        OrgSeed("failing_channel.xml"),
        "",
        "   ",
        "<Organization grade=\"1\" grade=\"2\"><Device " + device + "/></Organization>",
        "<Organization grade=\"1\"><Device " + device + " id=\"E\"/></Organization>",
        "<Organization grade=1><Device " + device + "/></Organization>",
        "<Organization grade=\"1\"><Device " + device + " desc=\"&#x41;\"/></Organization>",
        "<Organization grade=\"1\"><Device " + device + " desc=\"a&b;\"/></Organization>",
        "<Organization grade=\"1\"><Device " + device + " desc=\"&#x;&#;\"/></Organization>",
        "<Organization grade=\"1\"><Device " + device + " desc=\"&#X41;\"/></Organization>",
        "<Organization grade=\"1\"><Device " + device + " desc=\"&#65 ;\"/></Organization>",
        "<Organization grade=\"1\"><Device " + device + " desc=\"&#x4g;\"/></Organization>",
        "<Organization grade=\"1\">text<Device " + device + "/></Organization>",
        "<Organization grade=\"1\"><![CDATA[x]]><Device " + device + "/></Organization>",
        "<Organization grade=\"1\"><Device " + device + "></Devic></Organization>",
        "<Organization grade=\"1\"><Device " + device + "></Device ></Organization>",
        "<Organization grade=\"1\"><Device " + device + "/></Organization><Other/>",
        "<Organization grade=\"1\"><Device " + device + "/></Organization>tail",
        "<Other/><Organization grade=\"1\"><Device " + device + "/></Organization>",
        "<!-- c --><?xml version=\"1.0\"?><Organization grade=\"1\"/>",
        "<?xml version = \"1.0\" ?><Organization grade=\"1\"/>",
        "<?XML version=\"1.0\"?><Organization grade=\"1\"/>",
        "\xEF\xBB\xBF<Organization grade=\"1\"/>",
        "<Organization grade=\"1\"><!-- open </Organization>",
        "<Organization><Device " + device + "/></Organization>",
        "<Organization grade=\"1\"><Department id=\"1\" type=\"t\"/></Organization>",
        "<Organization grade=\"1\"><Device " + device +
            "><Channel num=\"1\"/></Device></Organization>",
        "< Organization grade=\"1\"/>",
        "<Organization grade=\"1\"><Device " + device + "/ ></Organization>",
        std::string(200, ' ') + "<Organization grade=\"1\">" + std::string(130 * 3, ' ') +
            "</Organization>",
    };
    // Only agreement is asked for, not refusal, so a text that the tree reader accepts belongs in
    // this list too.
    for (const std::string& text : texts) ExpectSameAsTreeReader(text);

    // Nesting beyond the limits: departments, then any elements.
    std::string departments = "<Organization grade=\"1\">";
    // One level more than the limit. Every level has its id, type and name, so the depth is what
    // sets this text apart.
    for (int i = 0; i < CYQOrganization::kMaxDepartmentDepth + 1; ++i)
        departments += "<Department id=\"1\" type=\"t\" name=\"n\">";
    for (int i = 0; i < CYQOrganization::kMaxDepartmentDepth + 1; ++i)
        departments += "</Department>";
    ExpectSameAsTreeReader(departments + "</Organization>");
    std::string deep = "<Organization grade=\"1\">";
    // These elements are not departments, so the department limit does not count them; with the
    // root they nest 131 deep.
    for (int i = 0; i < 130; ++i) deep += "<a>";
    for (int i = 0; i < 130; ++i) deep += "</a>";
    ExpectSameAsTreeReader(deep + "</Organization>");

    // Every truncation of a text in the plain form.
    const std::string golden = OrgSeed("golden.xml");
    // Runs from the empty text to the one lacking its last byte; the whole text is in the first
    // test. Each prefix is read twice in both dialects, so a seed of 1000 bytes costs 4000 reads,
    // and the time grows with the square of its length.
    for (std::size_t n = 0; n < golden.size(); ++n) ExpectSameAsTreeReader(golden.substr(0, n));
}

TEST(OrganizationPull, ATreeThatHoldsNodesReadsThroughTheTree) {
    const std::string text = OrgSeed("golden.xml");
    CYQOrganization viaTree;
    CYQOrganization viaParse;
    // Each tree gets a domain of its own instead of sharing one pointer, and the test does not
    // delete it after AddDomain.
    for (CYQOrganization* org : {&viaTree, &viaParse}) {
        auto* domain = new CYQDomain;
        xmltext::CopyField(domain->id, "dom");
        xmltext::CopyField(domain->title, "kept");
        org->AddDomain("dom", domain);
    }
    // Stops the test on failure, as two trees from failed reads could be equal and prove nothing.
    ASSERT_EQ(0, ReadThroughTree(viaTree, text));
    ASSERT_EQ(0, viaParse.Parse(text.c_str()));
    EXPECT_TRUE(SameOrganization(viaTree, viaParse));
    // The comparison above would also hold if both reads had dropped the domain; this shows that
    // it outlived them.
    EXPECT_STREQ("kept", viaParse.FindDomain("dom")->title);
}

}  // namespace
