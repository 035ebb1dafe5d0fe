// "Organization" XML: golden texts, the reader's codes and the two dialects.

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/xml/OrganizationTree.h"
#include "common/xml/XmlText.h"
#include "tests/support/TempFolder.h"
#include "tools/platform-sim/cms/SimSampleOrg.h"

namespace {

using xmltext::CopyField;

// The buffer holds 65536 bytes, and a larger tree would fail the check on the return code. The
// string is built from the reported length, which does not count the terminating zero.
std::string PrintOrg(const CYQOrganization& org) {
    std::vector<char> out(1 << 16);
    int length = 0;
    EXPECT_EQ(0, org.Print(out.data(), static_cast<int>(out.size()), &length));
    return std::string(out.data(), static_cast<std::size_t>(length));
}

// Builds the tree whose text is kGolden below.
void FillGoldenTree(CYQOrganization& org) {
    // The nodes are filled through their fields and then added under a matching key. Whatever is
    // left at its default matters as well, because the golden text shows which defaults are
    // written and which are left out.
    org.grade = 3;
    auto* dept = new CYQDepartment;
    dept->id = 7;
    CopyField(dept->name, "East");
    CopyField(dept->type, "1");
    org.AddDepartment(7, dept);

    auto* d1 = new CYQDevice;
    CopyField(d1->id, "d1");
    CopyField(d1->title, "\xB2\xE2");
    CopyField(d1->desc, "bus");
    CopyField(d1->ip, "10.0.0.5");
    CopyField(d1->type, "dvr");
    CopyField(d1->manufacturer, "0");
    CopyField(d1->model, "m");
    CopyField(d1->password, "pw");  // not written: user is empty
    // The counts are plain fields and are not derived from the children: this device says 2 but
    // receives one channel, and the text still shows channel="2".
    d1->channelCount = 2;
    d1->alarmOutCount = 1;
    d1->alarmInCount = 1;
    // The rights are given out of order on purpose. They come back sorted by right and by channel,
    // as 9001:1,2$9005.
    d1->rights.Parse("9005$9001:2,1");
    // The index is left at its default here and the key is 0. The text shows num="1", as numbers
    // in the XML start at one while the tree counts from zero.
    auto* ch = new CYQChannel;
    CopyField(ch->camera, "c1");
    CopyField(ch->id, "d1-1");
    CopyField(ch->title, "front");
    ch->type = 1;
    d1->AddChannel(0, ch);
    auto* alarm = new CYQAlarm;
    alarm->alertGrade = 2;
    alarm->alertType = 3;
    CopyField(alarm->title, "door");
    d1->AddAlarm(0, alarm);
    auto* out = new CYQAlarmout;
    out->alertDev = 1;
    out->alertType = 4;
    out->index = 0;
    CopyField(out->title, "siren");
    d1->AddAlarmout(0, out);
    dept->AddDevice("d1", d1);

    // The counterpart to d1: it has a user, port, coding and type id, so these optional attributes
    // appear. Its title holds a quote that must be escaped, and its channel count of -1 is written
    // as it stands.
    auto* d2 = new CYQDevice;
    CopyField(d2->id, "d2");
    CopyField(d2->title, "a\"b");
    CopyField(d2->user, "u");
    CopyField(d2->password, "p");
    CopyField(d2->coding, "x");
    d2->port = 8000;
    d2->typeId = 5;
    d2->channelCount = -1;
    org.AddDevice("d2", d2);

    auto* dec = new CYQDecoder;
    CopyField(dec->id, "dec");
    CopyField(dec->ip, "10.0.0.9");
    CopyField(dec->title, "wall");
    CopyField(dec->type, "tv");
    dec->channelCount = 1;
    dec->rights.Parse("9001");
    auto* out1 = new CYQChannel;
    out1->index = 0;
    CopyField(out1->title, "out1");
    dec->AddChannel(0, out1);
    org.AddDecoder("dec", dec);

    auto* srv = new CYQServer;
    CopyField(srv->id, "srv");
    CopyField(srv->type, "s");
    CopyField(srv->title, "T");
    CopyField(srv->desc, "D");
    // A server's channel is written with its number alone, here index 2 as num="3", unlike the
    // channels of devices and decoders, which carry camera, id, title and type.
    auto* sch = new CYQChannel;
    sch->index = 2;
    srv->AddChannel(2, sch);
    org.AddServer("srv", srv);

    auto* dom = new CYQDomain;
    CopyField(dom->id, "dom");
    CopyField(dom->title, "t");
    CopyField(dom->desc, "d");
    org.AddDomain("dom", dom);
}

// The order is fixed: departments, devices, decoders, servers, domains, whatever order they were
// added in. Four blanks are added per level, and an element without children closes with " />".
// Empty texts such as desc="" stay in, while d1 shows that an unset port, user, coding and type id
// are dropped.
const char kGolden[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
    "<Organization grade=\"3\">\n"
    "    <Department id=\"7\" name=\"East\" type=\"1\">\n"
    "        <Device channel=\"2\" desc=\"bus\" id=\"d1\" ip=\"10.0.0.5\" manufacturer=\"0\""
    " model=\"m\" rights=\"9001:1,2$9005\" title=\"\xB2\xE2\" type=\"dvr\" alertout=\"1\""
    " alert=\"1\">\n"
    "            <Channel camera=\"c1\" id=\"d1-1\" num=\"1\" title=\"front\" type=\"1\" />\n"
    "            <Alarm alertgrade=\"2\" alerttype=\"3\" num=\"1\" title=\"door\" />\n"
    "            <Alarmout alertdev=\"1\" alerttype=\"4\" num=\"1\" title=\"siren\" />\n"
    "        </Device>\n"
    "    </Department>\n"
    "    <Device channel=\"-1\" desc=\"\" id=\"d2\" ip=\"\" manufacturer=\"\" model=\"\""
    " rights=\"\" title=\"a&quot;b\" type=\"\" alertout=\"0\" port=\"8000\" user=\"u\""
    " password=\"p\" alert=\"0\" coding=\"x\" typeid=\"5\" />\n"
    "    <Decoder channel=\"1\" id=\"dec\" ip=\"10.0.0.9\" rights=\"9001\" title=\"wall\""
    " type=\"tv\">\n"
    "        <Channel camera=\"\" id=\"\" num=\"1\" title=\"out1\" type=\"0\" />\n"
    "    </Decoder>\n"
    "    <Decoders id=\"srv\" type=\"s\" title=\"T\" desc=\"D\" rights=\"\">\n"
    "        <Channel num=\"3\" />\n"
    "    </Decoders>\n"
    "    <Domain id=\"dom\" title=\"t\" desc=\"d\" />\n"
    "</Organization>\n";

TEST(OrganizationXml, GoldenPrint) {
    CYQOrganization org;
    FillGoldenTree(org);
    EXPECT_EQ(kGolden, PrintOrg(org));

    // The SDK's dialect adds the organisation id after grade; modifiedTime when not 0.
    CYQOrganization sdk(OrgDialect::kSdk);
    // These values sit where a wrong number format would show. The id is above the signed 32-bit
    // range, and the time is the largest unsigned 64-bit value, which a signed format would print
    // as -1. The grade is signed and keeps its minus.
    sdk.grade = -2;
    sdk.id = 4000000000u;
    sdk.modifiedTime = 18446744073709551615ull;
    EXPECT_EQ(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
        "<Organization grade=\"-2\" id=\"4000000000\" modifiedTime=\"18446744073709551615\""
        " />\n",
        PrintOrg(sdk));
}

TEST(OrganizationXml, GoldenParseAndRoundTrip) {
    CYQOrganization org;
    ASSERT_EQ(0, org.Parse(kGolden));
    EXPECT_EQ(3, org.grade);
    const CYQDevice* d1 = org.FindDepartment(7)->FindDevice("d1");
    ASSERT_NE(nullptr, d1);
    EXPECT_STREQ("\xB2\xE2", d1->title);
    EXPECT_EQ(2, d1->channelCount);
    // The channel numbers inside a rights text keep their own numbering: "9001:1,2" is asked for
    // with 2, not with a zero-based index.
    EXPECT_TRUE(d1->rights.HasChannel(9001, 2));
    EXPECT_EQ(1, d1->rights.hasRights);
    // num="1" is stored under key 0, the reverse of what the writer does. The alarm and the alarm
    // output follow the same rule.
    EXPECT_STREQ("c1", d1->FindChannel(0)->camera);
    EXPECT_EQ(1, d1->FindChannel(0)->type);
    EXPECT_EQ(3, d1->FindAlarm(0)->alertType);
    EXPECT_EQ(1, d1->FindAlarmout(0)->alertDev);
    EXPECT_STREQ("a\"b", org.FindDevice("d2")->title);
    EXPECT_EQ(-1, org.FindDevice("d2")->channelCount);
    EXPECT_EQ(8000, org.FindDevice("d2")->port);
    EXPECT_STREQ("out1", org.FindDecoder("dec")->FindChannel(0)->title);
    EXPECT_STREQ("d", org.FindDomain("dom")->desc);
    // Servers are written as "Decoders" and never read back.
    EXPECT_EQ(0, org.GetServerCount());

    // Cuts the server block out of the golden text, because the reader skips it. The search text
    // ends in "s", so it passes over the "Decoder" element before it, and the cut runs up to the
    // first domain.
    std::string expected = kGolden;
    const std::size_t from = expected.find("    <Decoders");
    expected.erase(from, expected.find("    <Domain") - from);
    EXPECT_EQ(expected, PrintOrg(org));
}

TEST(OrganizationXml, ReadingTakesTheReadDepartmentsAndDevicesOutOfTheDocument) {
    TiXmlDocument doc;
    // The legacy encoding makes TinyXML treat the text byte by byte. The title's two high bytes
    // are not valid UTF-8, although the declaration names UTF-8.
    doc.Parse(kGolden, nullptr, TIXML_ENCODING_LEGACY);
    ASSERT_FALSE(doc.Error());
    CYQOrganization org;
    // Reading changes the document it is given: departments and devices are removed from it as
    // they are read. A second read from the same document would therefore find none of them.
    ASSERT_EQ(0, org.FromXml(&doc));
    ASSERT_NE(nullptr, org.FindDepartment(7));
    ASSERT_NE(nullptr, org.FindDepartment(7)->FindDevice("d1"));
    ASSERT_NE(nullptr, org.FindDevice("d2"));
    const TiXmlElement* root = doc.FirstChildElement("Organization");
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(nullptr, root->FirstChildElement("Department"));
    EXPECT_EQ(nullptr, root->FirstChildElement("Device"));
    // Decoders and domains are left where they were.
    EXPECT_NE(nullptr, root->FirstChildElement("Decoder"));
    EXPECT_NE(nullptr, root->FirstChildElement("Domain"));
}

TEST(OrganizationXml, PrintIntoABufferOneByteShort) {
    CYQOrganization org;
    FillGoldenTree(org);
    // The length of the text without its terminating zero. A buffer of exactly this size lacks
    // room for that zero and gives -102; one byte more is enough.
    const int size = static_cast<int>(std::string(kGolden).size());
    std::vector<char> out(size + 1);
    int length = 0;
    EXPECT_EQ(-102, org.Print(out.data(), size, &length));
    // Reset so that the last check cannot pass on a value left over from the failed print.
    length = 0;
    EXPECT_EQ(0, org.Print(out.data(), size + 1, &length));
    EXPECT_EQ(size, length);
}

// The print through ToXml's TinyXML document, which the organisation's own print must match.
int DocumentPrint(const CYQOrganization& org, char* out, int size, int* length) {
    // The cast selects the base class's Print, which the organisation's own Print hides. Without
    // it the comparisons below would set the new print against itself.
    return static_cast<const XmlDocument<CYQOrganization>&>(org).Print(out, size, length);
}

// The organisation's print equals the document's byte for byte, and so does every print into a
// buffer too small by any amount: the same code, the same count, the same text up to its zero
// and nothing written at or past the buffer's end.
void ExpectPrintsAsTheDocument(const CYQOrganization& org) {
    // Both full lengths are taken first and must agree, since the buffers and the range of sizes
    // are built from this one number.
    int full = 0;
    ASSERT_EQ(0, org.PrintLength(&full));
    int documentFull = 0;
    ASSERT_EQ(0, static_cast<const XmlDocument<CYQOrganization>&>(org).PrintLength(&documentFull));
    ASSERT_EQ(documentFull, full);
    // Texts of up to 4000 bytes are tried at each size from 0 to full + 2. Longer ones are sampled
    // in strides of a 31st of their length, 200 bytes for a text of 6200, since each try costs two
    // complete prints.
    const int step = full > 4000 ? full / 31 : 1;
    for (int size = 0; size <= full + 2; size += (size >= full - 1 ? 1 : step)) {
        // Both buffers are 8 bytes longer than the text and filled with '#'. The largest size
        // tried is full + 2, so at least 6 marked bytes lie beyond the part the print may use.
        std::vector<char> mine(static_cast<std::size_t>(full) + 8, '#');
        std::vector<char> theirs(mine);
        int myLength = 0;
        int theirLength = 0;
        const int myCode = org.Print(mine.data(), size, &myLength);
        // Both prints run inside this check, into separate buffers of the same announced size.
        // Codes are compared first, then counts, texts and the untouched tail.
        ASSERT_EQ(DocumentPrint(org, theirs.data(), size, &theirLength), myCode) << size;
        ASSERT_EQ(theirLength, myLength) << size;
        // With size 0 there is no room even for the terminating zero, so the buffer holds no
        // string that could be compared.
        if (size > 0) {
            ASSERT_STREQ(theirs.data(), mine.data()) << size;
        }
        // From the announced size onwards the buffer must still be all '#'. One byte written too
        // far, such as a zero placed at the end, shows up here.
        ASSERT_EQ(std::string(mine.size() - static_cast<std::size_t>(size), '#'),
                  std::string(mine.data() + size, mine.size() - static_cast<std::size_t>(size)))
            << size;
        if (myCode == 0) {
            EXPECT_EQ(full, myLength);
        }
    }
}

TEST(OrganizationXml, PrintsAsItsDocumentDoes) {
    CYQOrganization golden;
    FillGoldenTree(golden);
    ExpectPrintsAsTheDocument(golden);

    // A root without children takes the short closing form, and this dialect adds the id and the
    // time, so the attribute paths of the root are compared on their own.
    CYQOrganization empty(OrgDialect::kSdk);
    empty.id = 9;
    empty.modifiedTime = 12;
    ExpectPrintsAsTheDocument(empty);

    // Texts that need escaping; a reference already there; an empty department, a device with
    // alarms only, a server without channels, a decoder without channels.
    CYQOrganization odd;
    auto* dept = new CYQDepartment;
    dept->id = 1;
    // The name mixes the characters XML must escape, control bytes, a complete hexadecimal
    // reference, two malformed ones and high bytes. The two prints have to agree on how each is
    // written, including where a reference is passed through and where its ampersand is escaped.
    CopyField(dept->name, "a&b<c>d'e\"f\x01\x1f\x7f&#x41;&#x;&#xZ;\xB6\xAB");
    odd.AddDepartment(1, dept);
    auto* empties = new CYQDepartment;
    empties->id = 2;
    dept->AddDepartment(2, empties);
    auto* d = new CYQDevice;
    CopyField(d->id, "x&y");
    auto* alarm = new CYQAlarm;
    // An index of -1 is what the reader stores for num="0", so a tree that was read can hold it
    // and the writer has to cope with it.
    alarm->index = -1;
    CopyField(alarm->title, "<>");
    d->AddAlarm(-1, alarm);
    dept->AddDevice("x&y", d);
    auto* srv = new CYQServer;
    CopyField(srv->id, "s");
    // The count says 3 although no channel is added, so a print that looked at the count instead
    // of the children would open an element with nothing in it.
    srv->channelCount = 3;
    srv->typeId = 2;
    CopyField(srv->coding, "c");
    odd.AddServer("s", srv);
    auto* dec = new CYQDecoder;
    CopyField(dec->id, "q");
    CopyField(dec->user, "u");
    // A field filled to its last byte, without a terminating zero, ending in an unfinished
    // reference.
    std::memset(dec->coding, 'c', sizeof dec->coding);
    // Copies four characters without the literal's own zero, so the field's last byte is '4'. A
    // writer that looks for the closing semicolon or for a zero must stop at the field's size, or
    // it would run into the next member.
    std::memcpy(dec->coding + sizeof dec->coding - 4, "&#x4", 4);
    odd.AddDecoder("q", dec);
    ExpectPrintsAsTheDocument(odd);

    // Generated texts are read first and then printed, so the comparison also covers trees whose
    // fields were filled by the reader instead of by hand.
    for (const std::string& text :
         {BuildSampleOrganization(SimOrgShape{}), BuildOrganizationOfSize(120)}) {
        CYQOrganization read(OrgDialect::kSdk);
        ASSERT_EQ(0, read.Parse(text.c_str()));
        ExpectPrintsAsTheDocument(read);
    }
}

// Holds the attributes the client dialect requires of a device. The cases below remove or replace
// one at a time, so the returned code can be put down to that one change.
const char kDevice[] =
    "id=\"D\" type=\"t\" model=\"m\" manufacturer=\"0\" ip=\"1.2.3.4\" title=\"T\" desc=\"x\" "
    "channel=\"1\" rights=\"9001:1\"";

// Passing an empty second argument yields a root without a grade, which is how the missing-grade
// cases are made.
std::string Org(const std::string& body, const std::string& rootAttrs = "grade=\"1\"") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Organization " + rootAttrs + ">" + body +
           "</Organization>";
}

// Drops one attribute (name="...") from a list of attributes.
std::string Without(std::string attrs, const std::string& name) {
    // A plain text search, so the first match counts and the name must be present; otherwise erase
    // throws. For num="1" at the start, the match is at 0, the search for the closing quote begins
    // at 5, past the opening one, and finds 6, so 7 characters go.
    const std::size_t at = attrs.find(name + "=\"");
    const std::size_t end = attrs.find('"', at + name.size() + 2);
    return attrs.erase(at, end + 1 - at);
}

// The rows separate the codes: -401 for a missing number, -402 for a missing text, and -1 for
// missing rights, a wrong root or a failed channel inside a device. The SDK dialect takes a
// missing number as 0 and reads on, but a missing text still stops it.
TEST(OrganizationXml, ReaderCodesTable) {
    const std::string dev = kDevice;
    // The number is one-based. Without it the client dialect fails, while the SDK dialect takes 0
    // and so stores the channel under -1, the same place an explicit num="0" ends up.
    const std::string chan = "num=\"1\" id=\"c\" camera=\"k\" title=\"t\"";
    const std::string alarmout = "alertdev=\"1\" alerttype=\"2\" num=\"1\" title=\"o\"";
    // A decoder's channel needs its number and nothing else, so num="2" alone is accepted and
    // stored under 1. A missing number gives -401 here, while the same fault inside a device is
    // reported as -1.
    const std::string decoder =
        "id=\"X\" type=\"t\" ip=\"h\" title=\"T\" channel=\"1\" rights=\"\"";
    const std::string good = "<Device " + dev + " />";
    // The check is optional: a null one means that only the code matters. It also runs after
    // failures, to show what stays in the tree. Earlier siblings remain, but a node enters the
    // tree only once it has been read completely, so a department with a bad child leaves nothing.
    struct Case {
        std::string text;
        OrgDialect dialect;
        int rc;
        std::function<bool(CYQOrganization&)> check;
    } cases[] = {
        {"<?xml version=\"1.0\"?><Other grade=\"1\" />", OrgDialect::kClient, -1, nullptr},
        {Org(good, ""), OrgDialect::kClient, -401, [](CYQOrganization& o) { return o.IsEmpty(); }},
        {Org(good, ""), OrgDialect::kSdk, 0, [](CYQOrganization& o) { return o.grade == 0; }},
        {Org("<Device " + Without(dev, "rights") + " />"), OrgDialect::kClient, -1, nullptr},
        {Org("<Device " + Without(dev, "rights") + " rights=\"\" />"), OrgDialect::kClient, 0,
         [](CYQOrganization& o) { return o.FindDevice("D")->rights.hasRights == 0; }},
        {Org("<Device " + Without(dev, "ip") + " />"), OrgDialect::kClient, -402, nullptr},
        {Org("<Device " + Without(dev, "channel") + " />"), OrgDialect::kClient, -401, nullptr},
        {Org("<Device " + Without(dev, "channel") + " />"), OrgDialect::kSdk, 0,
         [](CYQOrganization& o) { return o.FindDevice("D")->channelCount == 0; }},
        // The first missing attribute in table order decides: text before number before rights.
        {Org("<Device " + Without(Without(dev, "channel"), "desc") + " />"), OrgDialect::kSdk, -402,
         nullptr},
        // A failed device channel ends the read with -1; the device is not in the tree.
        {Org(good + "<Device " + Without(dev, "id") + " id=\"E\"><Channel " +
             Without(chan, "camera") + " /></Device>"),
         OrgDialect::kClient, -1,
         [](CYQOrganization& o) { return o.FindDevice("D") && !o.FindDevice("E"); }},
        {Org("<Device " + dev + "><Channel " + Without(chan, "num") + " /></Device>"),
         OrgDialect::kClient, -1, nullptr},
        {Org("<Device " + dev + "><Channel " + Without(chan, "num") + " /></Device>"),
         OrgDialect::kSdk, 0,
         [](CYQOrganization& o) { return o.FindDevice("D")->FindChannel(-1) != nullptr; }},
        {Org("<Device " + dev +
             "><Channel num=\"0\" id=\"c\" camera=\"k\" title=\"t\" /></Device>"),
         OrgDialect::kClient, 0,
         [](CYQOrganization& o) { return o.FindDevice("D")->FindChannel(-1) != nullptr; }},
        {Org("<Device " + dev + "><Alarmout " + Without(alarmout, "alertdev") + " /></Device>"),
         OrgDialect::kClient, -401, nullptr},
        {Org("<Device " + dev + "><Alarmout " + Without(alarmout, "alertdev") + " /></Device>"),
         OrgDialect::kSdk, 0,
         [](CYQOrganization& o) { return o.FindDevice("D")->FindAlarmout(0)->alertDev == 0; }},
        {Org("<Device " + dev + "><Alarmout " + Without(alarmout, "title") + " /></Device>"),
         OrgDialect::kSdk, -402, nullptr},
        {Org("<Device " + dev + "><Alarm title=\"a\" /></Device>"), OrgDialect::kClient, -401,
         nullptr},
        {Org("<Department type=\"1\" name=\"n\" />"), OrgDialect::kClient, -401, nullptr},
        {Org("<Department id=\"2\" name=\"n\" />"), OrgDialect::kClient, -402, nullptr},
        {Org("<Department id=\"2\" type=\"1\" name=\"n\">" + good +
             "<Domain id=\"x\" title=\"t\" /></Department>"),
         OrgDialect::kClient, -402, [](CYQOrganization& o) { return o.IsEmpty(); }},
        {Org("<Decoder " + Without(decoder, "rights") + " />"), OrgDialect::kClient, -1, nullptr},
        {Org("<Decoder " + decoder + "><Channel title=\"a\" /></Decoder>"), OrgDialect::kClient,
         -401, nullptr},
        {Org("<Decoder " + decoder + "><Channel num=\"2\" /></Decoder>"), OrgDialect::kClient, 0,
         [](CYQOrganization& o) { return o.FindDecoder("X")->FindChannel(1) != nullptr; }},
        // Decoders elements are skipped wherever they stand, as are unknown elements.
        {Org("<Decoders id=\"S\" /><Department id=\"2\" type=\"1\" name=\"n\"><Decoders />"
             "<Unknown />" +
             good + "</Department>"),
         OrgDialect::kClient, 0,
         [](CYQOrganization& o) {
             // The device stands after the skipped elements, so finding it shows that the reader
             // went past them and did not stop.
             return o.GetServerCount() == 0 && o.FindDepartment(2)->FindDevice("D");
         }},
        // Repeated keys: the first stays, the second is discarded and reading goes on.
        {Org("<Device " + dev + " /><Device " + Without(dev, "title") +
             " title=\"second\" />"
             "<Domain id=\"z\" title=\"t\" desc=\"d\" />"),
         OrgDialect::kClient, 0,
         [](CYQOrganization& o) {
             // The domain comes after the rejected duplicate. Finding it shows that a repeated
             // device neither ends the read nor returns an error.
             return std::string(o.FindDevice("D")->title) == "T" && o.FindDomain("z");
         }},
        {Org("<Device " + dev + "><Channel " + chan +
             " /><Channel num=\"1\" id=\"2\" "
             "camera=\"second\" title=\"t\" /></Device>"),
         OrgDialect::kClient, 0,
         [](CYQOrganization& o) {
             // Both channels have num="1" and so compete for key 0, although their ids differ: the
             // number decides, not the id.
             return std::string(o.FindDevice("D")->FindChannel(0)->camera) == "k";
         }},
        {Org(good, "grade=\"-3\" modifiedTime=\" 12x\" id=\"5\""), OrgDialect::kClient, 0,
         [](CYQOrganization& o) { return o.grade == -3 && o.modifiedTime == 12 && o.id == 1; }},
        {Org(good, "grade=\"1\" id=\"5\""), OrgDialect::kSdk, 0,
         [](CYQOrganization& o) { return o.id == 5; }},
        {Org(good, "grade=\"1\""), OrgDialect::kSdk, 0,
         [](CYQOrganization& o) { return o.id == 0; }},
    };
    // Each row gets a fresh tree, and the checks are not fatal, so one bad row does not hide the
    // others. The last rows cover the root: " 12x" is read as 12, the client dialect ignores
    // id="5" and keeps 1, and the SDK dialect reads it, or takes 0 when it is absent.
    for (const Case& c : cases) {
        CYQOrganization org(c.dialect);
        EXPECT_EQ(c.rc, org.Parse(c.text.c_str())) << c.text;
        if (c.check) {
            EXPECT_TRUE(c.check(org)) << c.text;
        }
    }
}

TEST(OrganizationXml, TextsAreCutToTheirFields) {
    // 300 characters are longer than the widest field tested here, 255 plus the terminating zero,
    // so the cut is reached in both dialects.
    const std::string ip(300, '7');
    const std::string title(300, 'T');
    const std::string body = "<Device id=\"" + std::string(40, 'i') +
                             "\" type=\"t\" model=\"m\" manufacturer=\"0\" ip=\"" + ip +
                             "\" title=\"" + title +
                             "\" desc=\"\" channel=\"1\" rights=\"\" />"
                             "<Decoder id=\"X\" type=\"t\" ip=\"" +
                             ip + "\" title=\"T\" channel=\"1\" rights=\"\" />";
    // The dialects differ in the length they allow for a device's ip, 63 or 255 characters. The
    // other limits checked below are the same for both.
    struct Case {
        OrgDialect dialect;
        std::size_t deviceIp;
    } cases[] = {{OrgDialect::kClient, 63}, {OrgDialect::kSdk, 255}};
    for (const Case& c : cases) {
        CYQOrganization org(c.dialect);
        ASSERT_EQ(0, org.Parse(Org(body).c_str()));
        // Devices are kept under their stored (cut) id.
        const CYQDevice* d = org.FindDevice(std::string(31, 'i').c_str());
        // The id of 40 characters was cut to 31, and the key is made from the cut text. Two long
        // ids that agree in their first 31 characters would therefore collide, and the second
        // would be discarded.
        ASSERT_NE(nullptr, d);
        EXPECT_EQ(c.deviceIp, std::strlen(d->ip));
        EXPECT_EQ(255u, std::strlen(d->title));
        // The decoder's ip is cut at 63 in the SDK dialect too, so the longer limit applies to
        // devices alone.
        EXPECT_EQ(63u, std::strlen(org.FindDecoder("X")->ip));
    }
}

// Builds a chain, not a row: department 1 contains 2, which contains 3, and so on, with the device
// in the innermost one. The closing tags carry no number, so the order in which they are collected
// does not matter.
std::string Nested(int departments) {
    std::string open, close;
    for (int i = 1; i <= departments; ++i) {
        open += "<Department id=\"" + std::to_string(i) + "\" type=\"1\" name=\"n\">";
        close += "</Department>";
    }
    return Org(open + "<Device " + std::string(kDevice) + " />" + close);
}

TEST(OrganizationXml, DepartmentNestingIsCapped) {
    CYQOrganization org;
    // Exactly the maximum depth is still accepted, and the device at the bottom must be reachable
    // by following the ids from 1 downwards.
    ASSERT_EQ(0, org.Parse(Nested(CYQOrganization::kMaxDepartmentDepth).c_str()));
    const CYQXmlNode* node = &org;
    for (uint32_t i = 1; i <= CYQOrganization::kMaxDepartmentDepth; ++i)
        node = node->FindDepartment(i);
    ASSERT_NE(nullptr, node);
    EXPECT_NE(nullptr, node->FindDevice("D"));

    CYQOrganization deeper;
    // One level more fails the whole read with -1. The tree stays empty, because the outer
    // departments would have been added only after their content had been read.
    EXPECT_EQ(-1, deeper.Parse(Nested(CYQOrganization::kMaxDepartmentDepth + 1).c_str()));
    EXPECT_TRUE(deeper.IsEmpty());
}

TEST(OrganizationXml, WriterLeavesOutEmptyOptionals) {
    CYQOrganization org;
    auto* dept = new CYQDepartment;
    // The largest unsigned 32-bit id. A signed format would write -1, and a signed conversion on
    // reading would not find the key again.
    dept->id = 4294967295u;
    org.AddDepartment(dept->id, dept);
    auto* d = new CYQDevice;
    CopyField(d->id, "D");
    // A password without a user must not be written, which the search for the attribute below
    // confirms.
    CopyField(d->password, "secret");
    dept->AddDevice("D", d);
    // A department's decoders are written too, so that a print loses none of them.
    auto* dec = new CYQDecoder;
    CopyField(dec->id, "X");
    dept->AddDecoder("X", dec);
    const std::string text = PrintOrg(org);
    EXPECT_NE(std::string::npos, text.find("<Organization grade=\"0\">"));
    EXPECT_NE(std::string::npos, text.find("<Department id=\"4294967295\" name=\"\" type=\"\">"));
    EXPECT_EQ(std::string::npos, text.find(" password="));
    EXPECT_EQ(std::string::npos, text.find(" coding="));
    EXPECT_EQ(std::string::npos, text.find("modifiedTime"));

    // The text must satisfy the reader's own demands. Required attributes are written even when
    // empty, as in name="", because the reader rejects a missing text but accepts an empty one.
    CYQOrganization back;
    ASSERT_EQ(0, back.Parse(text.c_str()));
    ASSERT_NE(nullptr, back.FindDepartment(4294967295u));
    EXPECT_NE(nullptr, back.FindDepartment(4294967295u)->FindDecoder("X"));
}

TEST(OrganizationXml, FileRoundTrip) {
    const sendral::test::TempFolder dir("xmltest");
    // Stops here if the folder could not be made, as saving and loading would then fail for a
    // reason that has nothing to do with the XML.
    ASSERT_TRUE(dir.Made());
    const std::string path = dir.File("org.xml");
    CYQOrganization org;
    FillGoldenTree(org);
    ASSERT_EQ(0, org.SaveFile(path.c_str()));
    CYQOrganization back;
    ASSERT_EQ(0, back.LoadFile(path.c_str()));
    EXPECT_STREQ("a\"b", back.FindDevice("d2")->title);
    // Compares with a tree read from the golden text, not with the one that was saved: the server
    // is lost on reading, so the saved tree would print one block more than the loaded one.
    EXPECT_EQ(PrintOrg(back), [&] {
        CYQOrganization again;
        again.Parse(kGolden);
        return PrintOrg(again);
    }());
}

}  // namespace
