// Edits written over the text a document was read from: what its reader did not take in goes
// back unchanged, what the edit changed goes as edited, and the merged text reads back as the
// edited document.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/xml/AlarmEnable.h"
#include "common/xml/AlarmLink.h"
#include "common/xml/MonitorScheme.h"
#include "common/xml/XmlMerge.h"

namespace {

// Prints through the bounded print into 64 KB, a size the small fixtures here stay well below. The
// string is built from the reported length, so that count has to be right for the comparisons to
// hold.
template <class Doc>
std::string PrintDoc(Doc& doc) {
    std::vector<char> out(1 << 16);
    int length = 0;
    EXPECT_EQ(0, doc.Print(out.data(), static_cast<int>(out.size()), &length));
    return std::string(out.data(), static_cast<std::size_t>(length));
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // Pieces are plain substrings, so the closing quote in a piece matters: harddisk="0" does not
    // match harddisk="00". Moving on by one character also counts matches that overlap.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// One document read, edited and written over its text.
template <class Doc>
struct MergeCase {
    const char* name;
    std::string read;
    std::function<void(Doc&)> edit;
    // A count of 0 says that the piece must be gone after the merge, and a count above 1 that
    // twins must all still be there.
    std::vector<std::pair<std::string, std::size_t>> counts;  // a piece of text, how often
};

// Merge is given three texts: the one read, the document's print before the edit and its print
// after it. What the first has beyond the second was not taken in and must be kept; what differs
// between the second and the third is the edit.
template <class Doc>
void RunCases(const std::vector<MergeCase<Doc>>& cases) {
    for (const MergeCase<Doc>& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc;
        // A failed ASSERT returns from this function, so the cases after it do not run. The trace
        // set above names the case that stopped it.
        ASSERT_EQ(0, doc.Parse(c.read.c_str()));
        // Has to be printed before the edit runs; taken later it would equal the edited print and
        // the edit would not show as a change.
        const std::string understood = PrintDoc(doc);
        c.edit(doc);
        const std::string printed = PrintDoc(doc);
        std::string merged;
        ASSERT_EQ(0, xmlmerge::Merge(c.read, understood, printed, Doc::MergeRules(), &merged));
        for (const auto& [piece, times] : c.counts) EXPECT_EQ(times, Count(merged, piece)) << piece;
        Doc again;
        ASSERT_EQ(0, again.Parse(merged.c_str())) << merged;
        // The parts carried over must not alter what the document reads, so the merged text has to
        // parse back to exactly the edited print.
        EXPECT_EQ(printed, PrintDoc(again)) << merged;
    }
}

// Holds parts the edits must not lose, such as the color and zone attributes, the Note and Extra
// elements and channel 40. The device car-2 appears twice with different outside values, so a test
// can tell which of the two was edited.
const std::string kEnable =
    "<AlarmEnable><ByType><MotionDetect enable=\"1\" /><VideoLost enable=\"1\" />"
    "<VAnalyze enable=\"0\" /><ExternalAlarm enable=\"1\" /></ByType>"
    "<Extra level=\"2\" />"
    "<ByDevice>"
    "<Device id=\"car-1\" harddisk=\"00\" outside=\"1\" exTime=\"0\" color=\"red\">"
    "<Note text=\"keep\" />"
    "<Channel num=\"3\" motion=\"0\" lost=\"0\" cover=\"0\" anylize=\"0\" motionTime=\"0\" "
    "lostTime=\"0\" coverTime=\"0\" alizeTime=\"0\" zone=\"a\" />"
    "<Channel num=\"40\" motion=\"1\" lost=\"0\" cover=\"0\" anylize=\"0\" motionTime=\"0\" "
    "lostTime=\"0\" coverTime=\"0\" alizeTime=\"0\" />"
    "</Device>"
    "<Device id=\"car-2\" harddisk=\"0\" outside=\"11\" exTime=\"0\" />"
    "<Device id=\"car-2\" harddisk=\"0\" outside=\"01\" exTime=\"0\" />"
    "</ByDevice></AlarmEnable>";

// The document holds the second car-2: setting place 5 in its "01" gives "010001", while the first
// keeps "11". The three harddisk="0" are both car-2 elements and car-1, whose "00" is rewritten.
// GetChannel counts from 0, so index 2 is num="3"; its own element must be reused, with its zone,
// and not joined by a second one.
TEST(XmlMerge, AlarmEnableKeepsWhatItsReaderDidNotTakeIn) {
    RunCases<XMLAlarmEnableParser>({
        {"an edit of another device keeps everything unread",
         kEnable,
         [](XMLAlarmEnableParser& d) { d.FindDevice("car-2")->SetOutside(5, 1); },
         {{"color=\"red\"", 1},
          {"<Note text=\"keep\" />", 1},
          {"<Extra level=\"2\" />", 1},
          {"num=\"40\"", 1},
          {"harddisk=\"0\"", 3},  // as the document prints it
          {"id=\"car-2\"", 2},
          {"outside=\"11\"", 1},
          {"outside=\"010001\"", 1}}},
        {"a removed device takes its skipped repeats with it",
         kEnable,
         [](XMLAlarmEnableParser& d) { d.RemoveDevice("car-2"); },
         {{"id=\"car-2\"", 0}, {"color=\"red\"", 1}, {"num=\"40\"", 1}}},
        {"a channel armed where one stood with nothing armed is that element",
         kEnable,
         [](XMLAlarmEnableParser& d) { d.FindDevice("car-1")->GetChannel(2)->motion = 1; },
         {{"num=\"3\"", 1}, {"zone=\"a\"", 1}, {"num=\"40\"", 1}}},
        {"a new device goes where the print has it",
         kEnable,
         [](XMLAlarmEnableParser& d) { d.AddDevice("bus-1")->SetOutside(0, 1); },
         {{"id=\"bus-1\"", 1}, {"id=\"car-2\"", 2}, {"<Note text=\"keep\" />", 1}}},
    });
}

// Repeats occur on three levels here: two policies for one camera, two MotionDetect elements in
// one device and two devices with one id. The policies differ only in their window, which serves
// to tell them apart.
const std::string kLink =
    "<AlarmLink>"
    "<AlarmDevice id=\"car-1\" zone=\"north\">"
    "<MotionDetect resumeTask=\"0\" notice=\"1\" view=\"1\" popVideo=\"1\" tone=\"3\">"
    "<Policy cameraId=\"car-1-1\" window=\"0\" prePoint=\"255\" stay=\"10\" />"
    "<Policy cameraId=\"car-1-1\" window=\"2\" prePoint=\"255\" stay=\"10\" />"
    "<Relay out=\"1\" />"
    "</MotionDetect>"
    "<MotionDetect resumeTask=\"1\" notice=\"0\" view=\"0\" popVideo=\"0\" />"
    "</AlarmDevice>"
    "<AlarmDevice id=\"car-9\" />"
    "<AlarmDevice id=\"car-9\" zone=\"east\" />"
    "</AlarmLink>";

// Of the two policies for car-1-1 the document holds the one with window 0: after the removal one
// policy is left, and it is the one with window 2. Counting "<MotionDetect" finds start tags
// alone, since an end tag begins with "</".
TEST(XmlMerge, AlarmLinkKeepsWhatItsReaderDidNotTakeIn) {
    RunCases<XMLAlarmLinkParser>({
        {"an edit of a policy keeps unknown parts and the kind element read second",
         kLink,
         [](XMLAlarmLinkParser& d) {
             // The policy is edited in a local copy, so the change reaches the document through
             // SetPolicy and not before. Starting from the stored values keeps stay the only field
             // that differs.
             AlarmLinkPolicy policy{};
             d.FindDevice("car-1")->FindType(3)->GetPolicy("car-1-1", &policy);
             policy.stay = 30;
             d.FindDevice("car-1")->FindType(3)->SetPolicy("car-1-1", policy);
         },
         {{"zone=\"north\"", 1},
          {"tone=\"3\"", 1},
          {"<Relay out=\"1\" />", 1},
          {"<MotionDetect", 2},
          {"stay=\"30\"", 1},
          {"window=\"2\"", 1},
          {"id=\"car-9\"", 2}}},
        {"a removed policy goes, its twin stays",
         kLink,
         [](XMLAlarmLinkParser& d) { d.FindDevice("car-1")->FindType(3)->RemovePolicy("car-1-1"); },
         {{"<Policy", 1}, {"window=\"2\"", 1}, {"<Relay out=\"1\" />", 1}}},
    });
}

// The owner and mark attributes, window 9 and the Layouts element are the parts to be carried
// over. They sit at different depths, so keeping them has to work inside tasks and windows as well
// as below the root.
const std::string kScheme =
    "<MonitorScheme><Tasks idCreator=\"2\">"
    "<Task id=\"1\" name=\"gate\" windows=\"4\" owner=\"desk-2\">"
    "<Window wndNO=\"1\"><Channel id=\"c1\" subStream=\"0\" timeSpan=\"10\" presetPos=\"-1\" />"
    "<Channel id=\"c2\" subStream=\"0\" timeSpan=\"10\" presetPos=\"-1\" mark=\"x\" /></Window>"
    "<Window wndNO=\"9\"><Channel id=\"c9\" subStream=\"0\" timeSpan=\"10\" presetPos=\"-1\" />"
    "</Window>"
    "</Task>"
    "<Task id=\"2\" name=\"yard\" windows=\"1\" />"
    "</Tasks><Projects><Project name=\"day\"><ITask id=\"1\" beginTime=\"480\" endTime=\"0\" />"
    "</Project></Projects><Layouts v=\"2\" /></MonitorScheme>";

// Unread parts share the fate of the element they sit in: they stay when another task is renamed,
// but removing task 1 takes its owner and its channels along. Layouts lies outside the tasks and
// stays either way.
TEST(XmlMerge, MonitorSchemeKeepsUnreadPartsAndTakesTheEditedOrder) {
    RunCases<XMLMonitorSchemeParser>({
        {"another task renamed",
         kScheme,
         [](XMLMonitorSchemeParser& d) { d.FindTask(2)->SetName("yard 2"); },
         {{"owner=\"desk-2\"", 1},
          {"wndNO=\"9\"", 1},  // a window outside the task's four: skipped by the reader
          {"mark=\"x\"", 1},
          {"<Layouts v=\"2\" />", 1},
          {"name=\"yard 2\"", 1}}},
        {"a task removed",
         kScheme,
         [](XMLMonitorSchemeParser& d) { d.RemoveTask(1); },
         {{"owner=\"desk-2\"", 0}, {"id=\"c1\"", 0}, {"<Layouts v=\"2\" />", 1}}},
    });
}

TEST(XmlMerge, ChannelsMovedInAWindowKeepTheirOwnUnknownAttributes) {
    XMLMonitorSchemeParser doc;
    ASSERT_EQ(0, doc.Parse(kScheme.c_str()));
    const std::string understood = PrintDoc(doc);
    // Windows are counted from 0 here, so this is the element with wndNO="1", which holds c1 and
    // c2.
    MonitorWindow* window = doc.FindTask(1)->GetWindow(0);
    MonitorChannel* first = window->GetFirstChannel();
    // The values are copied first because the pointer must not be used once the channel has been
    // removed.
    MonitorChannel copy = *first;
    window->RemoveChannelAt(0);
    // Adding puts the channel at the end, so the order turns from c1, c2 into c2, c1.
    MonitorChannel* moved =
        window->AddChannel(copy.id, copy.subStream, copy.timeSpan, copy.presetPos);
    ASSERT_NE(moved, nullptr);
    std::string merged;
    ASSERT_EQ(0, xmlmerge::Merge(kScheme, understood, PrintDoc(doc),
                                 XMLMonitorSchemeParser::MergeRules(), &merged));
    const std::size_t c2 = merged.find("id=\"c2\"");
    const std::size_t c1 = merged.find("id=\"c1\"");
    ASSERT_NE(c2, std::string::npos);
    EXPECT_LT(c2, c1);
    // The mark belongs to c2 and has to move to the front with it. Matching channels by position
    // would leave it on the second element, after c1.
    EXPECT_LT(merged.find("mark=\"x\""), c1);
}

// The rows are a different root element, a read text that is not XML, and an empty understood text
// beside one that is not empty. All share one output string, which has to come through untouched
// so that a caller can still fall back on its own text.
TEST(XmlMerge, TextsThatCannotBeMatchedAreNotMerged) {
    std::string merged = "untouched";
    struct Row {
        const char* read;
        const char* understood;
    } rows[] = {{"<AlarmGlobal sound=\"1\" />", "<AlarmEnable />"},
                {"not xml", "<AlarmEnable />"},
                {"<AlarmEnable />", ""}};
    for (const Row& row : rows) {
        EXPECT_EQ(xmlmerge::kNotMerged,
                  xmlmerge::Merge(row.read, row.understood, "<AlarmEnable />",
                                  XMLAlarmEnableParser::MergeRules(), &merged))
            << row.read;
    }
    EXPECT_EQ(merged, "untouched");
    // With nothing read before there is nothing to keep, so this counts as a success and the
    // edited print goes out as it is.
    EXPECT_EQ(
        0, xmlmerge::Merge("", "", "<AlarmEnable />", XMLAlarmEnableParser::MergeRules(), &merged));
    EXPECT_EQ(merged, "<AlarmEnable />");
}

}  // namespace
