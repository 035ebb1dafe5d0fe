// The organisation indexed from its text against the tree read from the same text: the same
// departments, devices, records and order, the same texts refused; and a device element known
// from an earlier text is not read again.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/xml/OrganizationRecords.h"
#include "common/xml/OrganizationTree.h"
#include "tests/common/xml/OrgRecordsTestSupport.h"
#include "tests/common/xml/OrgSeedTestSupport.h"

namespace {

std::string Device(const std::string& id, const std::string& body = "",
                   const std::string& more = "") {
    return "<Device id=\"" + id +
           "\" type=\"t\" model=\"m\" manufacturer=\"0\" ip=\"h\" title=\"T " + id +
           "\" desc=\"d\" channel=\"2\" rights=\"9001:1,2$9007:1\"" + more +
           (body.empty() ? "/>" : ">" + body + "</Device>");
}
std::string Channel(int num, const std::string& title, const std::string& id = "c") {
    return "<Channel num=\"" + std::to_string(num) + "\" id=\"" + id + std::to_string(num) +
           "\" camera=\"1\" title=\"" + title + "\" type=\"0\"/>";
}
std::string Alarm(int num, const std::string& title) {
    return "<Alarm num=\"" + std::to_string(num) + "\" title=\"" + title +
           "\" alertgrade=\"1\" alerttype=\"2\"/>";
}
std::string Department(int id, const std::string& name, const std::string& body) {
    return "<Department id=\"" + std::to_string(id) + "\" type=\"1\" name=\"" + name + "\">" +
           body + "</Department>";
}
std::string Org(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Organization grade=\"1\">" + body +
           "</Organization>";
}

// The index of the text against the index of the tree that Parse reads in the plain form;
// whether the text was read.
bool ExpectSameAsTree(const std::string& text) {
    CYQOrganization tree;
    const bool plain = readPlainOrganization(tree, text.c_str());
    OrgRecords fromText;
    EXPECT_EQ(fromText.ReadText(text.c_str()), plain) << text;
    if (!plain)
        return false;
    OrgRecords fromTree;
    fromTree.ReadTree(tree);
    EXPECT_EQ(orgrecords::Describe(fromText), orgrecords::Describe(fromTree)) << text;
    return true;
}

TEST(OrganizationRecords, ATextIsWalkedAsItsTreeIsWalked) {
    const std::string longText(300, 'x');
    const std::string longId(40, 'k');
    const std::string texts[] = {
        // Departments and devices out of key order, nested; devices at the root are not walked.
        Org(Device("root") +
            Department(
                20, "b",
                Device("z") + Device("a", Channel(1, "one")) + Department(3, "in", Device("m"))) +
            Department(4, "a", Department(9, "deep", Department(1, "deeper", Device("q")))) +
            Department(10, "c", "")),
        // GB18030 names, entities and references, fields longer than their cuts.
        Org(Department(1, "\xB6\xAB\xB7\xBD &lt;&amp;&quot;",
                       Device("\xD6\xD0", Channel(1, "\xC9\xE3 &#x41;&#66;") + Alarm(1, "&apos;"),
                              " user=\"" + longText + "\" coding=\"" + longText + "\"") +
                           Device(longId, Channel(1, longText, longId),
                                  " port=\"99999999999\" typeid=\"-2\" alert=\"x\"") +
                           "<Device id=\"i\" type=\"t\" model=\"m\" manufacturer=\"" + longText +
                           "\" ip=\"" + longText + "\" title=\"" + longText + "\" desc=\"" +
                           longText + "\" channel=\"1\" rights=\"9001:1,40,0$9002$x\"/>")),
        // Duplicates: departments (siblings), devices (also equal after the cut), channels and
        // alarm inputs; the first of each is kept.
        Org(Department(1, "first", Device("d", Channel(1, "a")) + Device("d", Channel(2, "b"))) +
            Department(1, "second", Device("e")) +
            Department(2, "cut", Device(longId + "1") + Device(longId + "2")) +
            Department(3, "nums",
                       Device("x", Channel(2, "b") + Channel(1, "a") + Channel(2, "again") +
                                       Channel(0, "zero") + Alarm(3, "c") + Alarm(1, "a") +
                                       Alarm(3, "again")))),
        // Unknown elements anywhere, alarm outputs, domains, decoders, comments, empty elements.
        Org("<!-- c --><Unknown><Device/></Unknown>" +
            Department(1, "x",
                       "<Other a=\"1\"><Department/></Other>" +
                           Device("d",
                                  "<Alarmout alertdev=\"1\" alerttype=\"2\" num=\"1\" "
                                  "title=\"o\"/><More><Channel/></More>" +
                                      Channel(1, "a") + "<!-- c -->") +
                           "<Domain id=\"dm\" title=\"t\" desc=\"\"/>"
                           "<Decoder id=\"dc\" type=\"t\" ip=\"h\" title=\"t\" channel=\"1\" "
                           "rights=\"\"><Channel num=\"1\"/></Decoder>")),
        // Written otherwise than the server writes: attributes in other orders from device to
        // device, unknown and missing ones, single quotes around the other quote, '>' and '/' in
        // values, blanks around '=' and between children, numbers with blanks and signs, a child
        // closed at once and one with content.
        Org(Department(
            1, "forms",
            "<Device title='a \"q\" > b/' id = \"p\" rights=\"9001:1\" desc=\"\" type=\"t\" "
            "model='m' manufacturer=\" 30\" ip=\"h\" channel=\"+2\" extra=\"e\" "
            "port=\" -7\">\n  <Channel id=\"p1\" num=\" 2\" title='x>y' camera=\"1\"></Channel>\n"
            "  <Alarm title=\"t\" num=\"1\" />\t<Alarmout alertdev=\"1\" alerttype=\"2\" "
            "num=\"1\" title=\"o\"></Alarmout>" +
                Channel(1, "one", "p") + "\n</Device>" + Device("q", Channel(3, "c")) +
                "<Device id=\"r\" title=\"r\" type=\"t\" model=\"m\" manufacturer=\"0\" "
                "ip=\"h\" desc=\"\" channel=\"1\" rights=\"\"><Channel num=\"1\" id=\"r1\" "
                "camera=\"1\" title=\"t\"><Other/></Channel></Device>")),
        OrgSeed("golden.xml"),
        OrgSeed("gb18030_duplicate.xml"),
    };
    for (const std::string& text : texts) EXPECT_TRUE(ExpectSameAsTree(text)) << text;

    // Refused as a whole: failure codes, texts outside the plain form, truncations.
    const std::string refused[] = {
        OrgSeed("failing_channel.xml"),
        OrgSeed("sdk_defaults.xml"),
        Org(Department(1, "x", Device("d", "<Channel num=\"1\"/>"))),
        Org(Department(1, "x", Device("d", "<Alarmout num=\"1\"/>"))),
        Org(Department(1, "x", "<Decoder id=\"dc\"/>")),
        Org(Department(1, "x", Device("d") + "text")),
        Org(Department(1, "x", Device("d", "<![CDATA[x]]>"))),
        Org(Department(1, "x", Device("d", Channel(1, "a")))).substr(0, 150),
        "<Organization><Department id=\"1\" type=\"1\" name=\"n\"/></Organization>",
        "",
    };
    for (const std::string& text : refused) EXPECT_FALSE(ExpectSameAsTree(text)) << text;

    std::string deep = Device("d");
    for (int i = 0; i < CYQOrganization::kMaxDepartmentDepth; ++i) deep = Department(1, "n", deep);
    EXPECT_TRUE(ExpectSameAsTree(Org(deep)));
    EXPECT_FALSE(ExpectSameAsTree(Org(Department(1, "n", deep))));
}

// Digests and sizes of every device of the index.
using DigestAndSize = std::pair<uint64_t, std::size_t>;
void Digests(const OrgRecords::Department& d, std::set<DigestAndSize>& out) {
    for (const OrgRecords::Department& sub : d.departments) Digests(sub, out);
    for (const OrgRecords::Device& device : d.devices) out.insert({device.digest, device.Size()});
}

// A device element is checked in one walk over its bytes where it is in the server's form, and
// left to the pull reader otherwise: both give the tree's verdict and walk, whatever byte lands
// where. Each case is tried with 0 to 32 bytes of padding before it, so that it falls at every
// offset of a 16- or 32-byte block, and again with its own elements known.
TEST(OrganizationRecords, TheOneWalkCheckGivesTheTreesVerdictWhereverABytesLands) {
    const std::string cases[] = {
        "ok",
        "&amp;&lt;&#x41;&#66;",  // references
        "&bogus;",
        "&#;",
        "&#x;",
        "&#12",
        "&",                                     // references the reader refuses
        "a</Device>b",                           // the end tag inside a value
        "<Device id=\"x\"></Device>",            // ... in the quotes of another
        "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x93\xB7",  // UTF-8 of two to four bytes
        "q\"u'o",                                // a quote ends the value early
        "it's",                                  // the other quote, part of the value
        std::string("nul\0after", 9),            // the text ends at a NUL
    };
    for (const std::string& value : cases) {
        for (std::size_t pad = 0; pad <= 32; ++pad) {
            const std::string padding(pad, 'p');
            const std::string device =
                Device("d" + padding, Channel(1, padding + value) + Alarm(1, value)) +
                Device("e", Channel(2, value + padding)) +
                "<Device id=\"f\" type=\"t\" model=\"m\" manufacturer=\"0\" ip=\"h\" title=\"" +
                padding + "\" desc=\"" + value +
                "\" channel=\"1\" rights=\"\"><Channel num=\"1\" id=\"c\" camera=\"1\" title=\"t\">"
                "</Channel><Device id=\"n\" type=\"\"></Device></Device>";
            const std::string text = Org(Department(1, "n", device));
            const bool read = ExpectSameAsTree(text);
            // Read with its size given (its last zero: a NUL in a value lies before it), the
            // text is read as when it is measured to its first zero, refused where that is.
            {
                OrgRecords measured;
                OrgRecords sized;
                EXPECT_EQ(sized.ReadText(text.c_str(), text.size()), read) << text;
                if (read && measured.ReadText(text.c_str())) {
                    EXPECT_EQ(orgrecords::Describe(sized), orgrecords::Describe(measured));
                }
            }
            std::set<std::pair<uint64_t, std::size_t>> digests;
            OrgRecords first;
            if (first.ReadText(text.c_str()))
                Digests(first.Root(), digests);
            OrgRecords again;
            EXPECT_EQ(again.ReadText(text.c_str(),
                                     [&](uint64_t digest, std::size_t size) {
                                         return digests.count({digest, size}) > 0;
                                     }),
                      read)
                << text;
            // The text cut at each of the last element's last bytes.
            const std::size_t trailer = std::string("</Department></Organization>").size();
            for (std::size_t cut = 1; cut <= 24; ++cut) {
                EXPECT_FALSE(ExpectSameAsTree(text.substr(0, text.size() - trailer - cut)));
            }
        }
    }
}

TEST(OrganizationRecords, AKnownElementIsNotReadAgainAndEveryByteChangesItsDigest) {
    // An id with a reference, and an element after a comment, are read by the reader itself.
    const std::string before =
        Org(Department(1, "n",
                       Device("a", Channel(1, "x") + Alarm(1, "y")) + Device("b") + "<!-- c -->" +
                           Device("c&amp;d", Channel(1, "x"))) +
            Department(2, "m", Device("a", Channel(1, "x") + Alarm(1, "y"))));
    OrgRecords first;
    ASSERT_TRUE(first.ReadText(before.c_str()));
    std::set<DigestAndSize> known;
    Digests(first.Root(), known);
    EXPECT_EQ(known.size(), 4u);  // the same bytes under another department differ

    std::set<DigestAndSize> asked;
    const auto isKnown = [&](uint64_t digest, std::size_t size) {
        asked.insert({digest, size});
        return known.count({digest, size}) > 0;
    };
    OrgRecords again;
    ASSERT_TRUE(again.ReadText(before.c_str(), isKnown));
    EXPECT_EQ(asked, known);
    EXPECT_EQ(orgrecords::Describe(again), orgrecords::Describe(first));

    // A known element is not checked again: a digest that only claims to be known is believed
    // (here an element the tree reader would fail on), which is why only elements read whole
    // may be known.
    const std::string failingDevice = Device("a", "<Channel num=\"1\"/>");
    const std::string failing = Org(Department(1, "n", failingDevice));
    OrgRecords trusting;
    EXPECT_FALSE(trusting.ReadText(failing.c_str()));
    EXPECT_TRUE(trusting.ReadText(failing.c_str(), [](uint64_t, std::size_t) { return true; }));
    // Only with its size: a digest known at another size is read again.
    EXPECT_FALSE(trusting.ReadText(failing.c_str(), [&](uint64_t, std::size_t size) {
        return size == failingDevice.size() + 1;
    }));
    EXPECT_TRUE(trusting.ReadText(
        failing.c_str(), [&](uint64_t, std::size_t size) { return size == failingDevice.size(); }));

    // One byte changed anywhere in a device element: that device's digest alone changes.
    const std::size_t from = before.find("<Device id=\"a\"");
    const std::size_t to = before.find("<Device id=\"b\"");
    for (std::size_t i = from; i < to; ++i) {
        std::string changed = before;
        if (changed[i] == '"' || changed[i] == '<' || changed[i] == '>' || changed[i] == '/' ||
            changed[i] == '=')
            continue;  // keep the text in the plain form
        changed[i] = changed[i] == 'x' ? 'w' : 'x';
        OrgRecords records;
        if (!records.ReadText(changed.c_str(), isKnown))
            continue;  // a changed name the tree reader fails on
        std::set<DigestAndSize> now;
        Digests(records.Root(), now);
        std::set<DigestAndSize> lost;
        for (const DigestAndSize& digest : known) {
            if (!now.count(digest))
                lost.insert(digest);
        }
        EXPECT_EQ(lost.size(), 1u) << changed;
    }
}

// A text read with the digests of another text known, against the tree read from it: the same
// verdict and the same index, however the text differs from the known one. The known elements'
// bytes are indexed unread; everything else, and an element whose bytes changed, is checked.
TEST(OrganizationRecords, ATextWithKnownElementsIsCheckedAsAWhole) {
    const std::string empty = Device("e");
    const std::string channels = Device("c", Channel(1, "one") + Channel(2, "two"));
    // Values holding '>' and "/>": where such an element ends is not guessed from its bytes.
    const std::string angled = Device("g", Channel(1, "a>b"), " coding=\"x/>\"");
    std::string quoted = Device("q", Channel(1, "s"));
    quoted.replace(quoted.find("id=\"q\""), 6, "title2='say \"hi\"' id='q'");
    // Values holding the end tag's 'D' many times over, and the tag itself escaped: where the
    // element ends is searched for past them.
    const std::string lettered =
        Device("D", Channel(1, std::string(40, 'D')) + Channel(2, "/D &lt;/Device&gt; &lt;/D"));
    const std::string known = Org(Department(1, "n", empty + channels + angled + quoted) +
                                  Department(2, "m", Device("d", Channel(1, "x")) + lettered));
    OrgRecords first;
    ASSERT_TRUE(first.ReadText(known.c_str()));
    std::set<DigestAndSize> digests;
    Digests(first.Root(), digests);
    int skipped = 0;
    const OrgRecords::Known isKnown = [&](uint64_t digest, std::size_t size) {
        const bool found = digests.count({digest, size}) > 0;
        skipped += found;
        return found;
    };

    // Each text is the known one with one change, where it is found.
    const auto changed = [&](const std::string& from, const std::string& to) {
        std::string text = known;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const std::string accepted[] = {
        known,
        // A known element under another department, so read again.
        changed("</Department><Department id=\"2\" type=\"1\" name=\"m\">", ""),
        changed(channels, channels + "<!-- c -->\n" + empty),
        changed(channels, Device("c", Channel(2, "two") + Channel(1, "one"))),
        changed(Channel(1, "one"), Channel(1, "</Dev&gt;D") + "<!-- </Device -->"),
    };
    for (const std::string& text : accepted) {
        skipped = 0;
        CYQOrganization tree;
        ASSERT_TRUE(readPlainOrganization(tree, text.c_str())) << text;
        OrgRecords fromText;
        ASSERT_TRUE(fromText.ReadText(text.c_str(), isKnown)) << text;
        OrgRecords fromTree;
        fromTree.ReadTree(tree);
        EXPECT_EQ(orgrecords::Describe(fromText), orgrecords::Describe(fromTree)) << text;
        EXPECT_GT(skipped, 0) << text;
    }
    EXPECT_EQ(skipped, 5);  // the last text: every element but the reordered one

    const std::string refused[] = {
        // An element left open, or ended by a mismatched tag, in and around known ones.
        changed("</Device><Device id=\"g\"", "<Device id=\"g\""),
        changed("/></Device><Device title2", "/></Devise><Device title2"),
        changed("</Department>", "</Departmen>"),
        changed("</Department>", ""),
        known.substr(0, known.find("</Device>", known.find(channels)) + 4),
        known.substr(0, known.find(channels) + 3),
        // An unknown entity, an unquoted value, text content, between and inside elements.
        changed("title=\"one\"", "title=\"&bogus;\""),
        changed("title=\"one\"", "title=one"),
        changed(empty + channels, empty + "text" + channels),
        changed("<Channel num=\"2\"", "text<Channel num=\"2\""),
        changed(empty, empty + "<![CDATA[x]]>"),
        // A failure code inside an element that is otherwise known.
        changed(Channel(1, "one"), "<Channel num=\"1\"/>"),
    };
    for (const std::string& text : refused) {
        CYQOrganization tree;
        EXPECT_FALSE(readPlainOrganization(tree, text.c_str())) << text;
        OrgRecords records;
        EXPECT_FALSE(records.ReadText(text.c_str(), isKnown)) << text;
    }
}

TEST(OrganizationRecords, TheDigestTableFindsAValueByDigestAndSize) {
    OrgDigestTable<const int*> table;
    const int values[3] = {};
    EXPECT_EQ(table.Find(1, 1), nullptr);  // before any Reset
    table.Reset(1);
    // Digests equal in their low bits share a probe run; a key needs digest and size.
    table.Insert(16, 100, &values[0]);
    table.Insert(32, 100, &values[1]);
    table.Insert(16, 101, &values[2]);
    EXPECT_EQ(table.Find(16, 100), &values[0]);
    EXPECT_EQ(table.Find(32, 100), &values[1]);
    EXPECT_EQ(table.Find(16, 101), &values[2]);
    EXPECT_EQ(table.Find(32, 101), nullptr);
    EXPECT_EQ(table.Find(48, 100), nullptr);
    table.Insert(16, 100, &values[1]);  // replaced
    EXPECT_EQ(table.Find(16, 100), &values[1]);
    // Past its room it grows, keeping every entry.
    for (uint64_t digest = 1000; digest < 1100; ++digest) table.Insert(digest, 7, &values[2]);
    for (uint64_t digest = 1000; digest < 1100; ++digest)
        EXPECT_EQ(table.Find(digest, 7), &values[2]) << digest;
    EXPECT_EQ(table.Find(16, 100), &values[1]);
    table.Reset(0);
    EXPECT_EQ(table.Find(16, 100), nullptr);
}

TEST(OrganizationRecords, TheDigestTableErasesAnEntryAndKeepsTheRestFindable) {
    OrgDigestTable<const int*> table;
    const int values[2] = {};
    table.Erase(1, 1, &values[0]);  // before any Reset
    // Probe runs that wrap around the table's end and overlap: digests of a few home slots.
    std::vector<std::pair<uint64_t, std::size_t>> keys;
    for (uint64_t n = 0; n < 12; ++n) keys.push_back({29 + n % 3 + (n / 3) * 32, n});
    table.Reserve(keys.size());  // 32 slots: every key's home is one of the last three
    for (const auto& key : keys) table.Insert(key.first, key.second, &values[0]);
    table.Erase(keys[4].first, keys[4].second, &values[1]);  // another value's: kept
    EXPECT_EQ(table.Find(keys[4].first, keys[4].second), &values[0]);
    EXPECT_EQ(table.Size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); i += 2)
        table.Erase(keys[i].first, keys[i].second, &values[0]);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(table.Find(keys[i].first, keys[i].second), i % 2 ? &values[0] : nullptr) << i;
    }
    EXPECT_EQ(table.Size(), keys.size() / 2);
    table.Insert(keys[0].first, keys[0].second, &values[1]);
    EXPECT_EQ(table.Find(keys[0].first, keys[0].second), &values[1]);
}

}  // namespace
