// The four alarm documents (enable, global, scheme, linkage): each one's golden text both ways,
// one table of malformed inputs with code and what remains, and the record operations the
// pages use.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/xml/AlarmEnable.h"
#include "common/xml/AlarmGlobal.h"
#include "common/xml/AlarmLink.h"
#include "common/xml/AlarmScheme.h"

namespace {

// Prints any of the documents into a 64 KiB buffer and returns the `length` bytes that Print
// reports, without relying on a terminator. The result is checked with EXPECT because a gtest
// ASSERT cannot be used in a function that returns a value.
template <class Doc>
std::string PrintDoc(const Doc& doc) {
    std::vector<char> out(1 << 16);
    int length = 0;
    EXPECT_EQ(0, doc.Print(out.data(), static_cast<int>(out.size()), &length));
    return std::string(out.data(), static_cast<std::size_t>(length));
}

const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";

// ---- enable -----------------------------------------------------------------------------------

const std::string kEnableGolden = std::string(kDecl) +
                                  "<AlarmEnable>\n"
                                  "    <ByType>\n"
                                  "        <MotionDetect enable=\"1\" />\n"
                                  "        <VideoLost enable=\"0\" />\n"
                                  "        <VAnalyze enable=\"1\" />\n"
                                  "        <ExternalAlarm enable=\"1\" />\n"
                                  "        <VideoShelter enable=\"0\" />\n"
                                  "    </ByType>\n"
                                  "    <ByDevice>\n"
                                  "        <Device id=\"car-1\" harddisk=\"1\" outside=\"001\" "
                                  "exTime=\"0\">\n"
                                  "            <Channel num=\"1\" motion=\"1\" lost=\"0\" "
                                  "cover=\"0\" anylize=\"0\" motionTime=\"1\" lostTime=\"0\" "
                                  "coverTime=\"0\" alizeTime=\"0\" />\n"
                                  "            <Channel num=\"32\" motion=\"0\" lost=\"1\" "
                                  "cover=\"1\" anylize=\"1\" motionTime=\"0\" lostTime=\"1\" "
                                  "coverTime=\"0\" alizeTime=\"1\" />\n"
                                  "        </Device>\n"
                                  "        <Device id=\"van-1\" harddisk=\"0\" outside=\"0\" "
                                  "exTime=\"11\" />\n"
                                  "    </ByDevice>\n"
                                  "</AlarmEnable>\n";

TEST(AlarmEnable, GoldenTextReadsAndPrintsBackByteEqual) {
    XMLAlarmEnableParser doc;
    ASSERT_EQ(0, doc.Parse(kEnableGolden.c_str()));
    EXPECT_EQ(1, doc.GetTypeEnable(kAlarmMotion));
    EXPECT_EQ(1, doc.GetTypeEnable(kAlarmExternal));
    AlarmEnableDevice* car = doc.FindDevice("car-1");
    ASSERT_NE(nullptr, car);
    // `outside` is one character per alarm input, counted from 0: "001" sets input 2 and leaves 0
    // and 1 clear.
    EXPECT_EQ(1, car->GetOutside(2));
    EXPECT_EQ(0, car->GetOutside(1));
    // Channels are numbered from 1 in the text and from 0 in the records: num="32" is index 31,
    // the last one, and index 32 gives null.
    EXPECT_EQ(1, car->GetChannel(31)->alizeTime);
    EXPECT_EQ(nullptr, car->GetChannel(32));
    EXPECT_EQ(kEnableGolden, PrintDoc(doc));
}

TEST(AlarmEnable, LooseValuesAreNormalisedOnWrite) {
    XMLAlarmEnableParser doc;
    // Set before the parse because the text below has no VideoShelter element; the value shows
    // whether a missing element resets its kind.
    doc.SetTypeEnable(kAlarmVideoCover, 7);
    // Accepted with 0 although channel numbers 257 and 33, a character that is no digit and a
    // repeated device id are in it. Odd values inside a device do not make the text malformed.
    ASSERT_EQ(0, doc.Parse("<AlarmEnable><ByType><MotionDetect enable=\"1\" /><VideoLost "
                           "enable=\"0\" /><VAnalyze enable=\"0\" /><ExternalAlarm enable=\"0\" />"
                           "</ByType><ByDevice>"
                           "<Device id=\"d\" harddisk=\"0\" outside=\"0010\" "
                           "exTime=\"000000000000000000000000000000000x\">"
                           "<Channel num=\"257\" motion=\"1\" lost=\"0\" cover=\"0\" anylize=\"0\" "
                           "motionTime=\"0\" lostTime=\"0\" coverTime=\"0\" alizeTime=\"0\" />"
                           "<Channel num=\"33\" motion=\"1\" lost=\"0\" cover=\"0\" anylize=\"0\" "
                           "motionTime=\"0\" lostTime=\"0\" coverTime=\"0\" alizeTime=\"0\" />"
                           "<Channel num=\"2\" motion=\"0\" lost=\"0\" cover=\"0\" anylize=\"0\" "
                           "motionTime=\"1\" lostTime=\"1\" coverTime=\"0\" alizeTime=\"0\" />"
                           "</Device><Device id=\"d\" harddisk=\"3\" outside=\"1\" exTime=\"0\" />"
                           "</ByDevice></AlarmEnable>"));
    EXPECT_EQ(7, doc.GetTypeEnable(kAlarmVideoCover));  // no VideoShelter: kept
    AlarmEnableDevice* d = doc.FindDevice("d");
    EXPECT_EQ(3, d->GetHarddisk());  // the later element wins
    ASSERT_EQ(0, doc.Parse("<AlarmEnable><ByType><MotionDetect enable=\"1\" /><VideoLost "
                           "enable=\"0\" /><VAnalyze enable=\"0\" /><ExternalAlarm enable=\"0\" />"
                           "</ByType><ByDevice>"
                           "<Device id=\"d\" harddisk=\"0\" outside=\"0010\" "
                           "exTime=\"000000000000000000000000000000001\">"
                           "<Channel num=\"257\" motion=\"1\" lost=\"0\" cover=\"0\" anylize=\"0\" "
                           "motionTime=\"0\" lostTime=\"0\" coverTime=\"0\" alizeTime=\"0\" />"
                           "<Channel num=\"2\" motion=\"0\" lost=\"0\" cover=\"0\" anylize=\"0\" "
                           "motionTime=\"1\" lostTime=\"1\" coverTime=\"0\" alizeTime=\"0\" />"
                           "</Device></ByDevice></AlarmEnable>"));
    // The record is looked up again after the second parse, which empties the device list before
    // filling it; the earlier pointer must not be used.
    d = doc.FindDevice("d");
    EXPECT_EQ(1, d->GetChannel(0)->motion);  // 257 addresses channel 1
    EXPECT_EQ(1, d->GetChannel(1)->motionTime);
    const std::string printed = PrintDoc(doc);
    // Trailing zeros are dropped: "0010" comes back as "001". In `exTime` the only 1 stands at
    // index 32, past the last input 31, so nothing is set and a single "0" is written.
    EXPECT_NE(std::string::npos,
              printed.find("<Device id=\"d\" harddisk=\"0\" outside=\"001\" exTime=\"0\">"))
        << printed;  // the 33rd character is beyond the inputs
    // Channel 2 has motionTime and lostTime set but none of motion, lost, cover and anylize, so it
    // gets no Channel element.
    EXPECT_EQ(std::string::npos, printed.find("num=\"2\""));  // periods alone are not written
    EXPECT_NE(std::string::npos, printed.find("<VideoShelter enable=\"7\" />"));
}

TEST(AlarmEnable, MalformedInputsTable) {
    const std::string byType =
        "<ByType><MotionDetect enable=\"1\" /><VideoLost enable=\"1\" /><VAnalyze enable=\"1\" />"
        "<ExternalAlarm enable=\"1\" /></ByType>";
    const std::string dev = "<Device id=\"a\" harddisk=\"0\" outside=\"1\" exTime=\"0\" />";
    // `devicesLeft` has two meanings: in the -101 rows the 1 is the device added before the parse,
    // in later rows it is a device that was read before the error. A text that is well-formed XML
    // empties the list first, even when its root is wrong.
    struct Case {
        std::string text;
        int rc;
        int devicesLeft;
    } cases[] = {
        {"", -101, 1},  // not parsed: nothing is emptied
        {"<AlarmEnable", -101, 1},
        {"<Other />", -201, 0},
        {"<AlarmEnable />", -202, 0},
        {"<AlarmEnable><ByType><MotionDetect enable=\"1\" /></ByType></AlarmEnable>", -301, 0},
        {"<AlarmEnable><ByType><MotionDetect /></ByType></AlarmEnable>", -401, 0},
        {"<AlarmEnable>" + byType + "</AlarmEnable>", -203, 0},
        {"<AlarmEnable>" + byType + "<ByDevice>" + dev + "<Device harddisk=\"0\" /></ByDevice>" +
             "</AlarmEnable>",
         -402, 1},
        {"<AlarmEnable>" + byType + "<ByDevice>" + dev + "<Device id=\"b\" outside=\"0\" />" +
             "</ByDevice></AlarmEnable>",
         -401, 1},
        {"<AlarmEnable>" + byType + "<ByDevice><Device id=\"b\" harddisk=\"0\" exTime=\"0\" />" +
             "</ByDevice></AlarmEnable>",
         -402, 0},
        {"<AlarmEnable>" + byType + "<ByDevice><Device id=\"b\" harddisk=\"0\" outside=\"0\" />" +
             "</ByDevice></AlarmEnable>",
         -402, 0},
        {"<AlarmEnable>" + byType +
             "<ByDevice><Device id=\"b\" harddisk=\"0\" outside=\"0\" exTime=\"0\">"
             "<Channel num=\"1\" /></Device></ByDevice></AlarmEnable>",
         -401, 1},
    };
    // A missing number gives a code ending in 1 and a missing text attribute one ending in 2: -401
    // for `harddisk`, -402 for `id`, `outside` and `exTime`. Absent elements have codes of their
    // own, such as -202 for ByType and -203 for ByDevice.
    for (const Case& c : cases) {
        XMLAlarmEnableParser doc;
        doc.AddDevice("previous");
        EXPECT_EQ(c.rc, doc.Parse(c.text.c_str())) << c.text;
        // An error does not undo what was read. Device "a" stays when the one after it fails, and
        // in the last row "b" stays too, because a device is stored before its channels are read.
        EXPECT_EQ(c.devicesLeft, doc.GetDeviceCount()) << c.text;
    }
}

TEST(AlarmEnable, RecordsCopyAndReplace) {
    XMLAlarmEnableParser doc;
    const std::string longId(40, 'i');
    AlarmEnableDevice* first = doc.AddDevice(longId.c_str());
    // Ids keep at most 31 bytes. The lookups further down pass the full 40 characters, so they
    // work only if FindDevice cuts its argument the same way.
    EXPECT_EQ(std::string(31, 'i'), first->GetId());
    first->GetChannel(5)->cover = 1;
    doc.SetTypeEnable(kAlarmMotion, 1);
    // Clone hands the caller a new object to own. The copy must carry the channel's index as well
    // as its flags.
    std::unique_ptr<XMLAlarmEnableParser> copy(doc.Clone());
    EXPECT_EQ(1, copy->GetTypeEnable(kAlarmMotion));
    EXPECT_EQ(1, copy->FindDevice(longId.c_str())->GetChannel(5)->cover);
    EXPECT_EQ(5, copy->FindDevice(longId.c_str())->GetChannel(5)->index);
    // Adding an id that exists replaces the record with an empty one, so `first` must not be used
    // from here on.
    AlarmEnableDevice* second = doc.AddDevice(longId.c_str());
    EXPECT_EQ(0, second->GetChannel(5)->cover);
    EXPECT_EQ(second, doc.FindDevice(longId.c_str()));
    EXPECT_EQ(-1, doc.RemoveDevice("none"));
    EXPECT_EQ(0, doc.RemoveDevice(longId.c_str()));
    EXPECT_EQ(-1, doc.CopyFrom(nullptr));
    EXPECT_EQ(nullptr, doc.AddDevice(nullptr));
}

// Ids are cut to 31 bytes, so two long ids that agree in their first 31 bytes name one record:
// adding, finding and reading a text that holds both give one device, and the print reads back
// to the same text.
TEST(AlarmDevices, IdsEqualOnceCutAreOneRecord) {
    // The two ids differ only from byte 32 on, and both are cut to the same 31 letters.
    const std::string a = std::string(31, 'v') + "-first";
    const std::string b = std::string(31, 'v') + "-second";
    XMLAlarmEnableParser enable;
    AlarmEnableDevice* e = enable.AddDevice(a.c_str());
    EXPECT_EQ(e, enable.FindDevice(b.c_str()));
    EXPECT_EQ(1, enable.GetDeviceCount());
    e->GetChannel(1)->motion = 1;
    EXPECT_EQ(0, enable.AddDevice(b.c_str())->GetChannel(1)->motion);  // a fresh record
    EXPECT_EQ(1, enable.GetDeviceCount());
    EXPECT_EQ(0, enable.RemoveDevice(a.c_str()));
    EXPECT_EQ(0, enable.GetDeviceCount());

    const std::string text = "<AlarmLink><AlarmDevice id=\"" + a +
                             "\"><VideoLost resumeTask=\"1\" notice=\"0\" view=\"0\" />"
                             "</AlarmDevice><AlarmDevice id=\"" +
                             b + "\" /></AlarmLink>";
    XMLAlarmLinkParser link;
    ASSERT_EQ(0, link.Parse(text.c_str()));
    EXPECT_EQ(1, link.GetDeviceCount());
    ASSERT_NE(nullptr, link.FindDevice(a.c_str()));
    EXPECT_EQ(nullptr, link.FindDevice(a.c_str())->FindType(kAlarmVideoLost));  // the later wins
    const std::string printed = PrintDoc(link);
    XMLAlarmLinkParser back;
    ASSERT_EQ(0, back.Parse(printed.c_str()));
    EXPECT_EQ(printed, PrintDoc(back));
}

// ---- global -----------------------------------------------------------------------------------

const std::string kGlobalGolden =
    std::string(kDecl) +
    "<AlarmGlobal>\n"
    "    <Notice>\n"
    "        <MotionDetect sound=\"1\" view=\"1\" file=\"/snd/motion.wav\" />\n"
    "        <VideoLost sound=\"0\" view=\"1\" file=\"\" />\n"
    "        <VAnalyze sound=\"0\" view=\"0\" file=\"\" />\n"
    "        <ExternalAlarm sound=\"1\" view=\"0\" file=\"\xC9\xF9.wav\" />\n"
    "        <VideoShelter sound=\"0\" view=\"0\" file=\"\" />\n"
    "    </Notice>\n"
    "    <Other>\n"
    "        <VideoStay value=\"30\" />\n"
    "        <AlarmStay value=\"60\" />\n"
    "        <PlaySoundLoop value=\"1\" />\n"
    "        <AutoSelWnd value=\"0\" />\n"
    "        <ChangeWndNum value=\"4\" />\n"
    "        <CoverPrevious value=\"1\" />\n"
    "        <ShellExecute enable=\"1\" shell=\"/bin/run\" cmdline=\"-a &quot;x&quot;\" />\n"
    "    </Other>\n"
    "    <AlarmPeriod>\n"
    "        <Period begintime=\"07:05\" endtime=\"19:00\" schemeId=\"0\" />\n"
    "        <Period begintime=\"19:00\" endtime=\"07:05\" schemeId=\"0\" />\n"
    "    </AlarmPeriod>\n"
    "</AlarmGlobal>\n";

TEST(AlarmGlobal, GoldenTextReadsAndPrintsBackByteEqual) {
    XMLAlarmGlobalParser doc;
    ASSERT_EQ(0, doc.Parse(kGlobalGolden.c_str()));
    EXPECT_STREQ("/snd/motion.wav", doc.FindNotice(kAlarmMotion)->file);
    // Notices exist for the five kinds that the text names; 5 is not the number of one of them and
    // gives null.
    EXPECT_EQ(nullptr, doc.FindNotice(5));
    EXPECT_EQ(30, doc.GetVideoStay());
    EXPECT_EQ(1, doc.GetShellExecute());
    // The quotation marks are escaped in the XML: reading decodes them and printing has to escape
    // them again, or the final comparison fails.
    EXPECT_STREQ("-a \"x\"", doc.GetCmdline());
    EXPECT_EQ(7, doc.GetPeriod(0)->beginHour);
    EXPECT_EQ(5, doc.GetPeriod(0)->beginMinute);
    EXPECT_EQ(nullptr, doc.GetPeriod(2));
    // The file name with the bytes C9 F9 is not valid UTF-8 despite the declaration, so this also
    // checks that bytes pass through unconverted.
    EXPECT_EQ(kGlobalGolden, PrintDoc(doc));
}

TEST(AlarmGlobal, PartialTextsKeepWhatTheyLack) {
    XMLAlarmGlobalParser doc;
    // Values set by hand beforehand mark what a parse leaves alone: the text has no VideoShelter
    // notice and only one Period.
    doc.FindNotice(kAlarmVideoCover)->SetFile("cover.wav");
    doc.GetPeriod(1)->beginHour = 20;
    const std::string text =
        "<AlarmGlobal><Notice><MotionDetect sound=\"1\" view=\"0\" file=\"\" /><VideoLost "
        "sound=\"1\" view=\"0\" file=\"\" /><VAnalyze sound=\"1\" view=\"0\" file=\"\" />"
        "<ExternalAlarm sound=\"1\" view=\"0\" file=\"" +
        std::string(300, 'f') +
        "\" /></Notice><Other><VideoStay value=\"5\" /><AlarmStay value=\"6\" /></Other>"
        "<AlarmPeriod><Period begintime=\"123:00\" endtime=\"0700\" schemeId=\"9\" /></AlarmPeriod>"
        "</AlarmGlobal>";
    ASSERT_EQ(0, doc.Parse(text.c_str()));
    EXPECT_STREQ("cover.wav", doc.FindNotice(kAlarmVideoCover)->file);
    // A file name holds at most 255 bytes; the rest of the 300 is cut off without an error.
    EXPECT_EQ(std::string(255, 'f'), doc.FindNotice(kAlarmExternal)->file);
    EXPECT_EQ(0, doc.GetPeriod(0)->beginHour);   // three characters before ':': unchanged
    EXPECT_EQ(0, doc.GetPeriod(0)->schemeId);    // never read
    EXPECT_EQ(20, doc.GetPeriod(1)->beginHour);  // a single Period fills only the day
    // A text without AlarmPeriod reads as having none.
    ASSERT_EQ(0, doc.Parse("<AlarmGlobal><Notice><MotionDetect sound=\"1\" view=\"0\" file=\"\" />"
                           "<VideoLost sound=\"1\" view=\"0\" file=\"\" /><VAnalyze sound=\"1\" "
                           "view=\"0\" file=\"\" /><ExternalAlarm sound=\"1\" view=\"0\" file=\"\" "
                           "/></Notice><Other><VideoStay value=\"5\" /><AlarmStay value=\"6\" />"
                           "</Other></AlarmGlobal>"));
    EXPECT_EQ(20, doc.GetPeriod(1)->beginHour);
}

TEST(AlarmGlobal, MalformedInputsTable) {
    const std::string notice =
        "<Notice><MotionDetect sound=\"1\" view=\"1\" file=\"m\" /><VideoLost sound=\"1\" "
        "view=\"1\" file=\"l\" /><VAnalyze sound=\"1\" view=\"1\" file=\"a\" /><ExternalAlarm "
        "sound=\"1\" view=\"1\" file=\"e\" /></Notice>";
    const std::string stays = "<VideoStay value=\"9\" /><AlarmStay value=\"8\" />";
    // The last three columns show how far the reader came, since values stay as they were read
    // when a later element fails. "m" means the notices were complete, 9 that VideoStay was read,
    // and "/x" that `shell` was taken before the missing `cmdline` stopped the parse.
    struct Case {
        std::string text;
        int rc;
        const char* motionFile;  // what remains of the first notice
        int videoStay;
        const char* shell;
    } cases[] = {
        {"", -101, "", 0, ""},
        {"<Other />", -201, "", 0, ""},
        {"<AlarmGlobal />", -202, "", 0, ""},
        {"<AlarmGlobal><Notice /></AlarmGlobal>", -203, "", 0, ""},
        {"<AlarmGlobal><Notice><MotionDetect view=\"1\" file=\"\" /></Notice></AlarmGlobal>", -301,
         "", 0, ""},
        {"<AlarmGlobal><Notice><MotionDetect sound=\"1\" view=\"1\" /></Notice></AlarmGlobal>",
         -302, "", 0, ""},
        {"<AlarmGlobal>" + notice + "</AlarmGlobal>", -204, "m", 0, ""},
        {"<AlarmGlobal>" + notice + "<Other><AlarmStay value=\"1\" /></Other></AlarmGlobal>", -205,
         "m", 0, ""},
        {"<AlarmGlobal>" + notice + "<Other><VideoStay /></Other></AlarmGlobal>", -301, "m", 0, ""},
        {"<AlarmGlobal>" + notice + "<Other>" + stays + "<CoverPrevious /></Other></AlarmGlobal>",
         -301, "m", 9, ""},
        {"<AlarmGlobal>" + notice + "<Other>" + stays +
             "<ShellExecute enable=\"1\" shell=\"/x\" /></Other></AlarmGlobal>",
         -302, "m", 9, "/x"},
        {"<AlarmGlobal>" + notice + "<Other>" + stays +
             "</Other><AlarmPeriod><Period endtime=\"1:00\" /></AlarmPeriod></AlarmGlobal>",
         -302, "m", 9, ""},
    };
    // The codes depend on the level: -201 to -205 for an element that is wrong or absent, -301 for
    // a missing number and -302 for a missing text attribute. VideoStay shows both: absent it
    // gives -205, without its value -301.
    for (const Case& c : cases) {
        XMLAlarmGlobalParser doc;
        EXPECT_EQ(c.rc, doc.Parse(c.text.c_str())) << c.text;
        EXPECT_STREQ(c.motionFile, doc.FindNotice(kAlarmMotion)->file) << c.text;
        EXPECT_EQ(c.videoStay, doc.GetVideoStay()) << c.text;
        EXPECT_STREQ(c.shell, doc.GetShell()) << c.text;
    }
}

TEST(AlarmGlobal, CopyAndClone) {
    XMLAlarmGlobalParser doc;
    ASSERT_EQ(0, doc.Parse(kGlobalGolden.c_str()));
    std::unique_ptr<XMLAlarmGlobalParser> copy(doc.Clone());
    EXPECT_EQ(kGlobalGolden, PrintDoc(*copy));
    XMLAlarmGlobalParser notices;
    // Only the notices are copied: the source has a VideoStay of 30, the target keeps its 0.
    EXPECT_EQ(0, notices.CopyNotices(&doc));
    EXPECT_STREQ("/snd/motion.wav", notices.FindNotice(kAlarmMotion)->file);
    EXPECT_EQ(0, notices.GetVideoStay());
    EXPECT_EQ(-1, notices.CopyNotices(nullptr));
    EXPECT_EQ(-1, notices.CopyFrom(nullptr));
    // A null name is ignored, so it cannot be used to clear the file.
    notices.FindNotice(kAlarmMotion)->SetFile(nullptr);
    EXPECT_STREQ("/snd/motion.wav", notices.FindNotice(kAlarmMotion)->file);
}

// ---- scheme -----------------------------------------------------------------------------------

const std::string kSchemeGolden = std::string(kDecl) +
                                  "<AlarmScheme>\n"
                                  "    <AlarmPeriod>\n"
                                  "        <Period begintime=\"08:00\" endtime=\"18:30\" "
                                  "schemeId=\"3\" />\n"
                                  "        <Period begintime=\"18:30\" endtime=\"08:00\" "
                                  "schemeId=\"7\" />\n"
                                  "    </AlarmPeriod>\n"
                                  "    <Schemes idCreator=\"10\">\n"
                                  "        <Scheme id=\"3\" name=\"day\" />\n"
                                  "        <Scheme id=\"7\" name=\"\xD2\xB9\" />\n"
                                  "    </Schemes>\n"
                                  "</AlarmScheme>\n";

TEST(AlarmScheme, GoldenTextReadsAndPrintsBackInIdOrder) {
    XMLAlarmSchemeParser doc;
    // Apart from the layout this differs from the golden text in two ways: the schemes stand in
    // falling id order and the first hour has one digit. The print sorts by id and pads "8:00" to
    // "08:00".
    const std::string reordered =
        "<AlarmScheme><AlarmPeriod><Period begintime=\"8:00\" endtime=\"18:30\" schemeId=\"3\" />"
        "<Period begintime=\"18:30\" endtime=\"08:00\" schemeId=\"7\" /></AlarmPeriod>"
        "<Schemes idCreator=\"10\"><Scheme id=\"7\" name=\"\xD2\xB9\" /><Scheme id=\"3\" "
        "name=\"day\" /></Schemes></AlarmScheme>";
    ASSERT_EQ(0, doc.Parse(reordered.c_str()));
    EXPECT_EQ(kSchemeGolden, PrintDoc(doc));
    // The id counter comes from `idCreator`, so the next id is 10 + 1 = 11, not one past the
    // highest id 7.
    EXPECT_EQ(11, doc.AddScheme("next")->id);
    EXPECT_EQ(7, doc.GetPeriod(1)->schemeId);
    EXPECT_EQ(nullptr, doc.GetPeriod(-1));
    // Reading again keeps one scheme per id and the schemes of other ids.
    ASSERT_EQ(0, doc.Parse(reordered.c_str()));
    // Unlike the devices of an enable document, schemes are not emptied by a parse: 3 and 7 are
    // replaced and 11, which is not in the text, stays.
    EXPECT_EQ(3, doc.GetSchemeCount());
    EXPECT_EQ(3, doc.GetFirstScheme()->id);
    EXPECT_EQ(7, doc.GetNextScheme()->id);
    EXPECT_EQ(11, doc.GetNextScheme()->id);
    // The walk is state inside the document. GetFirstScheme starts it, and past the end
    // GetNextScheme keeps returning null.
    EXPECT_EQ(nullptr, doc.GetNextScheme());
    EXPECT_EQ(nullptr, doc.GetNextScheme());
    std::unique_ptr<XMLAlarmSchemeParser> copy(doc.Clone());
    EXPECT_EQ(PrintDoc(doc), PrintDoc(*copy));
}

TEST(AlarmScheme, MalformedInputsTable) {
    // Both parts of this document are optional, so the bare root is accepted; what is present must
    // be complete.
    struct Case {
        const char* text;
        int rc;
        int schemes;  // beside the one added before
    } cases[] = {
        {"", -101, 0},
        {"<Other />", -201, 0},
        {"<AlarmScheme><AlarmPeriod><Period endtime=\"1:00\" schemeId=\"1\" /></AlarmPeriod>"
         "</AlarmScheme>",
         -302, 0},
        {"<AlarmScheme><AlarmPeriod><Period begintime=\"1:00\" schemeId=\"1\" /></AlarmPeriod>"
         "</AlarmScheme>",
         -302, 0},
        {"<AlarmScheme><AlarmPeriod><Period begintime=\"1:00\" endtime=\"1:00\" /></AlarmPeriod>"
         "</AlarmScheme>",
         -301, 0},
        {"<AlarmScheme><Schemes /></AlarmScheme>", -301, 0},
        {"<AlarmScheme><Schemes idCreator=\"1\"><Scheme id=\"5\" name=\"a\" /><Scheme name=\"b\" "
         "/></Schemes></AlarmScheme>",
         -301, 1},
        {"<AlarmScheme><Schemes idCreator=\"1\"><Scheme id=\"5\" /></Schemes></AlarmScheme>", -302,
         0},
        {"<AlarmScheme />", 0, 0},  // neither periods nor schemes: none
    };
    for (const Case& c : cases) {
        XMLAlarmSchemeParser doc;
        doc.AddScheme("before");
        EXPECT_EQ(c.rc, doc.Parse(c.text)) << c.text;
        // Even a wrong root or unreadable text leaves the earlier scheme. In the row with two
        // schemes, id 5 is kept although the one after it has no id.
        EXPECT_EQ(1 + c.schemes, doc.GetSchemeCount()) << c.text;
    }
}

// Times that could not be read back as written are no times: three characters before the
// colon, none, or a negative hour (it would print as "-01"). The periods keep their values.
TEST(AlarmScheme, TimesThatWouldNotReadBackLeaveThePeriod) {
    // The texts fail for different reasons. In "-1:30" and "-9:00" only two characters stand
    // before the colon, so their length is acceptable and the sign is what rules them out.
    for (const char* time : {"123:00", "0700", "-1:30", "-9:00"}) {
        SCOPED_TRACE(time);
        XMLAlarmSchemeParser doc;
        doc.GetPeriod(0)->beginHour = 6;
        doc.GetPeriod(0)->beginMinute = 15;
        const std::string text = std::string("<AlarmScheme><AlarmPeriod><Period begintime=\"") +
                                 time +
                                 "\" endtime=\"7:05\" schemeId=\"1\" /></AlarmPeriod>"
                                 "</AlarmScheme>";
        // An unusable time is no error: the parse returns 0 and the other time of the same Period
        // is still taken, so endHour becomes 7 while the beginning stays at 6:15.
        ASSERT_EQ(0, doc.Parse(text.c_str()));
        EXPECT_EQ(6, doc.GetPeriod(0)->beginHour);
        EXPECT_EQ(15, doc.GetPeriod(0)->beginMinute);
        EXPECT_EQ(7, doc.GetPeriod(0)->endHour);
        XMLAlarmSchemeParser back;
        ASSERT_EQ(0, back.Parse(PrintDoc(doc).c_str()));
        EXPECT_EQ(PrintDoc(doc), PrintDoc(back));
    }
}

TEST(AlarmScheme, IdsCountFromTheCreator) {
    // No text has set an `idCreator` here, so the ids of a new document start at 1 and go up by
    // one with each scheme added.
    XMLAlarmSchemeParser doc;
    EXPECT_EQ(1, doc.AddScheme("a")->id);
    EXPECT_EQ(2, doc.AddScheme("b")->id);
    EXPECT_EQ(3, doc.AddScheme("c")->id);
    EXPECT_EQ(nullptr, doc.AddScheme(nullptr));
    EXPECT_EQ(0, doc.RemoveScheme(2));
    EXPECT_EQ(-1, doc.RemoveScheme(2));
    doc.ClearSchemes();
    EXPECT_EQ(nullptr, doc.GetFirstScheme());
    EXPECT_EQ(-1, doc.CopyFrom(nullptr));
}

// ---- linkage ----------------------------------------------------------------------------------

const std::string kLinkGolden =
    std::string(kDecl) +
    "<AlarmLink>\n"
    "    <AlarmDevice id=\"car-1\">\n"
    "        <MotionDetect resumeTask=\"1\" notice=\"1\" view=\"0\" popVideo=\"1\" "
    "soundFile=\"/snd/a.wav\">\n"
    "            <Policy cameraId=\"car-1-1\" window=\"2\" prePoint=\"255\" stay=\"10\" />\n"
    "            <Policy cameraId=\"car-1-1\" window=\"3\" prePoint=\"4\" stay=\"65535\" />\n"
    "            <Action cameraId=\"car-1-2\" action=\"1\" auto=\"1\" stay=\"20\" />\n"
    "        </MotionDetect>\n"
    "        <VideoLost resumeTask=\"0\" notice=\"1\" view=\"1\" popVideo=\"1\" />\n"
    "        <VideoShelter resumeTask=\"0\" notice=\"0\" view=\"0\" popVideo=\"0\" />\n"
    "    </AlarmDevice>\n"
    "    <AlarmDevice id=\"van-1\" />\n"
    "</AlarmLink>\n";

// The input's devices, kinds, policies and actions stand in another order than in the golden text:
// the writer sorts devices by id, puts kinds in its fixed order and policies before actions. Two
// policies may name the same camera, and both are kept.
TEST(AlarmLink, GoldenTextReadsAndPrintsBackByteEqual) {
    XMLAlarmLinkParser doc;
    // The VideoLost element without popVideo takes the previous kind's value.
    const std::string text =
        "<AlarmLink><AlarmDevice id=\"van-1\" /><AlarmDevice id=\"car-1\">"
        "<VideoShelter resumeTask=\"0\" notice=\"0\" view=\"0\" popVideo=\"0\" soundFile=\"\" />"
        "<VideoLost resumeTask=\"0\" notice=\"1\" view=\"1\" />"
        "<MotionDetect resumeTask=\"1\" notice=\"1\" view=\"0\" popVideo=\"1\" "
        "soundFile=\"/snd/a.wav\">"
        "<Action cameraId=\"car-1-2\" auto=\"1\" action=\"1\" stay=\"20\" />"
        "<Policy cameraId=\"car-1-1\" window=\"2\" prePoint=\"255\" stay=\"10\" />"
        "<Policy cameraId=\"car-1-1\" window=\"3\" prePoint=\"260\" stay=\"-1\" /></MotionDetect>"
        "<MotionDetect resumeTask=\"9\" notice=\"9\" view=\"9\" /></AlarmDevice></AlarmLink>";
    // Which kind is the previous one goes by the reader's order, not by the text: VideoShelter
    // with popVideo 0 stands before VideoLost there, yet VideoLost gets the 1 of MotionDetect.
    ASSERT_EQ(0, doc.Parse(text.c_str()));
    AlarmLinkType* motion = doc.FindDevice("car-1")->FindType(kAlarmMotion);
    ASSERT_NE(nullptr, motion);
    EXPECT_EQ(1, motion->resumeTask);  // the second MotionDetect is ignored
    // An entry with neither policies nor actions and all flags 0 counts as empty, and is still
    // printed.
    EXPECT_TRUE(doc.FindDevice("car-1")->FindType(kAlarmVideoCover)->IsEmpty());
    // Numbers wrap to the width of their fields: prePoint 260 comes out as 260 - 256 = 4 and stay
    // -1 as 65535. An empty soundFile is not written.
    EXPECT_EQ(kLinkGolden, PrintDoc(doc));
    EXPECT_EQ(kLinkGolden, PrintDoc(doc));  // the cursors are rewound by every print
}

TEST(AlarmLink, MalformedInputsTable) {
    // A `kinds` of -1 stands for device "d" not existing at all, as against 0 for a device without
    // alarm kinds. As with the enable document, a text that cannot be parsed keeps the earlier
    // device, while a wrong root has already dropped it.
    struct Case {
        const char* text;
        int rc;
        int devices;
        int kinds;  // of device "d"
        int policies;
    } cases[] = {
        {"<AlarmLink", -101, 1, -1, 0},
        {"<Other />", -201, 0, -1, 0},
        {"<AlarmLink><AlarmDevice /></AlarmLink>", -402, 0, -1, 0},
        {"<AlarmLink><AlarmDevice id=\"d\"><VideoLost notice=\"1\" view=\"1\" /></AlarmDevice>"
         "</AlarmLink>",
         -401, 1, 0, 0},
        {"<AlarmLink><AlarmDevice id=\"d\"><MotionDetect resumeTask=\"0\" notice=\"0\" "
         "view=\"0\"><Policy cameraId=\"c\" window=\"1\" prePoint=\"1\" stay=\"1\" />"
         "<Policy cameraId=\"c\" window=\"1\" prePoint=\"1\" /></MotionDetect><VideoLost "
         "resumeTask=\"0\" notice=\"0\" view=\"0\" /></AlarmDevice></AlarmLink>",
         -401, 1, 1, 1},
        {"<AlarmLink><AlarmDevice id=\"d\"><MotionDetect resumeTask=\"0\" notice=\"0\" "
         "view=\"0\"><Policy window=\"1\" prePoint=\"1\" stay=\"1\" /></MotionDetect>"
         "</AlarmDevice></AlarmLink>",
         -402, 1, 1, 0},
        {"<AlarmLink><AlarmDevice id=\"d\"><MotionDetect resumeTask=\"0\" notice=\"0\" "
         "view=\"0\"><Action cameraId=\"c\" action=\"1\" stay=\"1\" /></MotionDetect>"
         "</AlarmDevice></AlarmLink>",
         -401, 1, 1, 0},
    };
    for (const Case& c : cases) {
        XMLAlarmLinkParser doc;
        doc.AddDevice("previous");
        EXPECT_EQ(c.rc, doc.Parse(c.text)) << c.text;
        // Each level is stored before its children are read. In the row with two policies the
        // first is kept, the second fails for lack of `stay`, and VideoLost behind it is not
        // reached, which gives one kind and one policy.
        EXPECT_EQ(c.devices, doc.GetDeviceCount()) << c.text;
        AlarmLinkDevice* d = doc.FindDevice("d");
        // Leaves before the ASSERT below, which would end the whole test and skip the remaining
        // rows.
        if (c.kinds < 0) {
            EXPECT_EQ(nullptr, d) << c.text;
            continue;
        }
        ASSERT_NE(nullptr, d) << c.text;
        int kinds = 0;
        int policies = 0;
        // The five alarm kinds are tried in turn, since FindType gives null for a kind the device
        // lacks.
        for (uint8_t kind : {1, 2, 3, 4, 7}) {
            if (AlarmLinkType* t = d->FindType(kind)) {
                ++kinds;
                policies += t->GetPolicyCount();
            }
        }
        EXPECT_EQ(c.kinds, kinds) << c.text;
        EXPECT_EQ(c.policies, policies) << c.text;
    }
}

TEST(AlarmLink, PoliciesAndActionsActOnTheFirstMatch) {
    AlarmLinkType type(kAlarmMotion);
    AlarmLinkPolicy policy;
    const std::string longId(40, 'c');
    // snprintf ends the text within the 32 bytes of cameraId, so 40 letters are cut to 31 and a
    // terminator.
    std::snprintf(policy.cameraId, sizeof policy.cameraId, "%s", longId.c_str());
    EXPECT_EQ(std::string(31, 'c'), policy.cameraId);
    std::snprintf(policy.cameraId, sizeof policy.cameraId, "cam");
    policy.window = 1;
    type.AddPolicy(policy);
    // The same struct is changed and added again; the first entry keeps window 1, so AddPolicy
    // stores a copy.
    policy.window = 2;
    type.AddPolicy(policy);
    AlarmLinkPolicy got;
    EXPECT_EQ(0, type.GetPolicy("cam", &got));
    EXPECT_EQ(1, got.window);
    policy.window = 9;
    // Two entries carry "cam", with windows 1 and 2. Setting changes the first to 9 and leaves the
    // second, so the walk then yields 9 and 2.
    EXPECT_EQ(0, type.SetPolicy("cam", policy));
    EXPECT_EQ(0, type.GetFirstPolicy(&got));
    EXPECT_EQ(9, got.window);
    EXPECT_EQ(0, type.GetNextPolicy(&got));
    EXPECT_EQ(2, got.window);
    EXPECT_EQ(-1, type.GetNextPolicy(&got));
    EXPECT_EQ(-1, type.GetNextPolicy(&got));
    // Removing takes only the first match as well: the entry with window 9 goes and the one with 2
    // becomes the first.
    EXPECT_EQ(0, type.RemovePolicy("cam"));
    EXPECT_EQ(0, type.GetPolicy("cam", &got));
    EXPECT_EQ(2, got.window);
    EXPECT_EQ(-1, type.SetPolicy("none", policy));
    EXPECT_EQ(-1, type.RemoveAction("cam"));
    EXPECT_FALSE(type.IsEmpty());
    type.ClearPolicies();
    EXPECT_TRUE(type.IsEmpty());
    EXPECT_EQ(-1, type.GetFirstPolicy(&got));

    XMLAlarmLinkParser doc;
    AlarmLinkDevice* d = doc.AddDevice(longId.c_str());
    EXPECT_EQ(std::string(31, 'c'), d->GetId());
    d->AddType(kAlarmVideoLost)->notice = 1;
    std::unique_ptr<XMLAlarmLinkParser> copy(doc.Clone());
    EXPECT_EQ(1, copy->FindDevice(longId.c_str())->FindType(kAlarmVideoLost)->notice);
    EXPECT_EQ(-1, d->RemoveType(kAlarmMotion));
    EXPECT_EQ(0, d->RemoveType(kAlarmVideoLost));
    EXPECT_EQ(-1, doc.RemoveDevice("x"));
    EXPECT_EQ(nullptr, doc.AddDevice(nullptr));
}

// The walk's cursor: a walk that found the list empty or ran past its end stays at the end when
// entries are added; removing the entry just copied keeps the walk on the entry after it.
TEST(AlarmLink, WalksStayAtTheEndAndSurviveRemovals) {
    auto policy = [](const char* id) {
        AlarmLinkPolicy p;
        std::snprintf(p.cameraId, sizeof p.cameraId, "%s", id);
        return p;
    };
    auto action = [](const char* id) {
        AlarmLinkAction a;
        std::snprintf(a.cameraId, sizeof a.cameraId, "%s", id);
        return a;
    };
    AlarmLinkType type(kAlarmMotion);
    AlarmLinkPolicy p;
    AlarmLinkAction a;
    // Starting on empty lists puts both cursors at the end. The entries added next do not bring
    // them back; a walk that sees them has to begin with a new GetFirst call.
    EXPECT_EQ(-1, type.GetFirstPolicy(&p));
    EXPECT_EQ(-1, type.GetFirstAction(&a));
    for (const char* id : {"a", "b", "c"}) {
        type.AddPolicy(policy(id));
        type.AddAction(action(id));
    }
    EXPECT_EQ(-1, type.GetNextPolicy(&p));
    EXPECT_EQ(-1, type.GetNextAction(&a));

    ASSERT_EQ(0, type.GetFirstPolicy(&p));
    ASSERT_EQ(0, type.GetNextPolicy(&p));
    EXPECT_STREQ("b", p.cameraId);
    // After "b" was copied the cursor already points to "c", so removing "b" must not move or
    // invalidate it.
    EXPECT_EQ(0, type.RemovePolicy("b"));  // the one just copied
    ASSERT_EQ(0, type.GetNextPolicy(&p));
    EXPECT_STREQ("c", p.cameraId);
    // The same for actions, with the first entry of the list removed. Policies and actions have a
    // cursor each, so the two walks do not disturb one another.
    ASSERT_EQ(0, type.GetFirstAction(&a));
    EXPECT_EQ(0, type.RemoveAction("a"));
    ASSERT_EQ(0, type.GetNextAction(&a));
    EXPECT_STREQ("b", a.cameraId);

    // The walk had copied "c" and so stood at the end; clearing the list and adding "d" leaves it
    // there.
    type.ClearPolicies();
    type.AddPolicy(policy("d"));
    EXPECT_EQ(-1, type.GetNextPolicy(&p));
    // Without a place to copy to, the calls fail with -1 even though the lists have entries.
    EXPECT_EQ(-1, type.GetFirstPolicy(nullptr));
    EXPECT_EQ(-1, type.GetNextAction(nullptr));
}

}  // namespace
