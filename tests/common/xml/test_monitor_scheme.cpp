// The monitor scheme document: its golden text both ways, the reader's codes and what a failed
// read leaves, the window slots, the tour step and the task and plan lists.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/xml/MonitorScheme.h"
#include "tests/support/TempFolder.h"

namespace {

// Moves one golden scheme through Parse, Print, SaveFile and LoadFile, then tests tasks, windows,
// channels and projects on their own. Control runs from the document down: a task holds numbered
// window slots, a window holds channels, and a project lists task ids with their times. Several
// calls depend on a cursor set by an earlier one, such as GetNextChannel after GetFirstChannel, so
// their order in a test matters. PrintScheme prints into a 64 KB buffer and keeps only the
// reported length.
std::string PrintScheme(XMLMonitorSchemeParser& doc) {
    std::vector<char> out(1 << 16);
    int length = 0;
    EXPECT_EQ(0, doc.Print(out.data(), static_cast<int>(out.size()), &length));
    return std::string(out.data(), static_cast<std::size_t>(length));
}

// Serves as input and as expected output, so spacing and attribute order must match what Print
// writes. It mixes signed and unsigned output: posX stays -3, while a color of -1 appears as
// 4294967295. Windows without channels are still written, and the second channel carries the
// optional attributes that the first leaves out.
const char kGolden[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
    "<MonitorScheme>\n"
    "    <OsdTxt enable=\"1\" posX=\"-3\" posY=\"20\" color=\"4294967295\" fontSize=\"12\" "
    "font=\"0\" bold=\"1\" transparent=\"0\" bkcolor=\"255\" />\n"
    "    <Tasks idCreator=\"7\">\n"
    "        <Task id=\"4\" name=\"\xB4\xF3\xC3\xC5\" windows=\"4\">\n"
    "            <Window wndNO=\"1\">\n"
    "                <Channel id=\"car-1-1\" subStream=\"1\" timeSpan=\"10\" presetPos=\"-1\" />\n"
    "                <Channel id=\"car-1-2\" subStream=\"0\" timeSpan=\"15\" presetPos=\"3\" "
    "deviceId=\"car-1\" no=\"2\" devType=\"5\" text=\"rear &amp; left\" devInfo=\"car\" />\n"
    "            </Window>\n"
    "            <Window wndNO=\"2\" />\n"
    "            <Window wndNO=\"3\" />\n"
    "            <Window wndNO=\"4\">\n"
    "                <Channel id=\"van-1-1\" subStream=\"0\" timeSpan=\"5\" presetPos=\"-1\" />\n"
    "            </Window>\n"
    "        </Task>\n"
    "        <Task id=\"7\" name=\"wide\" windows=\"65\" />\n"
    "    </Tasks>\n"
    "    <Projects>\n"
    "        <Project name=\"day\">\n"
    "            <ITask id=\"4\" beginTime=\"480\" endTime=\"30\" />\n"
    "            <ITask id=\"7\" beginTime=\"1200\" endTime=\"0\" />\n"
    "        </Project>\n"
    "    </Projects>\n"
    "</MonitorScheme>\n";

TEST(MonitorScheme, GoldenTextReadsAndPrintsBackByteEqual) {
    XMLMonitorSchemeParser doc;
    ASSERT_EQ(0, doc.Parse(kGolden)) << doc.GetLastError();
    EXPECT_EQ(1, doc.Osd().enable);
    EXPECT_EQ(-3, doc.Osd().posX);
    EXPECT_EQ(-1, doc.Osd().color);  // the unsigned form reads back over the full range
    ASSERT_EQ(2, doc.GetTaskCount());
    MonitorTask* task = doc.FindTask(4);
    ASSERT_NE(nullptr, task);
    EXPECT_STREQ("\xB4\xF3\xC3\xC5", task->GetName());
    EXPECT_EQ(4, task->GetWindowCount());
    // The first channel is fetched only to set the cursor; the next line replaces it with the
    // second one.
    MonitorChannel* rear = task->GetWindow(0)->GetFirstChannel();
    rear = task->GetWindow(0)->GetNextChannel();
    ASSERT_NE(nullptr, rear);
    EXPECT_STREQ("car-1", rear->deviceId);
    EXPECT_EQ(2, rear->no);
    // The text is stored unescaped and escaped again on printing, which the byte comparison below
    // depends on.
    EXPECT_STREQ("rear & left", rear->text);
    // A count above the 64 slots is kept for the round trip but creates no windows.
    MonitorTask* wide = doc.FindTask(7);
    EXPECT_EQ(65, wide->GetWindowCount());
    EXPECT_EQ(nullptr, wide->GetWindow(0));
    // The setter is stricter than the reader: it refuses the 65 that Parse accepted.
    EXPECT_EQ(-1, wide->SetWindowCount(65));
    // The end time another client wrote survives a save.
    EXPECT_EQ(30, doc.FindProject("day")->GetFirstItem()->endTime);
    EXPECT_EQ(kGolden, PrintScheme(doc));
    // One above idCreator, which is 7 here and also the highest task id in the text.
    EXPECT_EQ(8, doc.NextTaskId());
}

TEST(MonitorScheme, MalformedInputsTable) {
    // The last two numbers show what a failed read leaves. A task or project joins its list once
    // its own attributes are read, so an error further down still counts it: a channel without
    // presetPos leaves 1 task, an ITask without beginTime leaves 1 project. One that lacks its own
    // attribute is not counted, as with the second task without windows. In the last row the
    // channels have no attributes at all, so a result of 0 proves they were not read.
    struct Case {
        const char* text;
        int rc;
        const char* error;
        int tasks;
        int projects;
    } cases[] = {
        {"", -102, "Document Parse Data Failed, Maybe Invalid XML Format", 0, 0},
        {"<MonitorScheme><Tasks>", -102, "Document Parse Data Failed, Maybe Invalid XML Format", 0,
         0},
        {"<Other />", -201, "Not Found Root Node", 0, 0},
        {"<MonitorScheme><OsdTxt enable=\"1\" posX=\"1\" /></MonitorScheme>", -202,
         "Not Found Attribute=[posY]", 0, 0},
        {"<MonitorScheme><Tasks /></MonitorScheme>", -202, "Not Found Attribute=[idCreator]", 0, 0},
        {"<MonitorScheme><Tasks idCreator=\"2\"><Task id=\"1\" name=\"a\" windows=\"1\" />"
         "<Task id=\"2\" name=\"b\" /></Tasks></MonitorScheme>",
         -202, "Not Found Attribute=[windows]", 1, 0},
        {"<MonitorScheme><Tasks idCreator=\"1\"><Task id=\"1\" name=\"a\" windows=\"1\">"
         "<Window wndNO=\"1\"><Channel id=\"c\" subStream=\"0\" timeSpan=\"1\" /></Window>"
         "</Task></Tasks></MonitorScheme>",
         -202, "Not Found Attribute=[presetPos]", 1, 0},
        {"<MonitorScheme><Tasks idCreator=\"1\"><Task id=\"1\" name=\"a\" windows=\"1\">"
         "<Window /></Task></Tasks></MonitorScheme>",
         -202, "Not Found Attribute=[wndNO]", 1, 0},
        {"<MonitorScheme><Projects><Project name=\"p\"><ITask id=\"1\" /></Project>"
         "</Projects></MonitorScheme>",
         -202, "Not Found Attribute=[beginTime]", 0, 1},
        {"<MonitorScheme><Projects><Project /></Projects></MonitorScheme>", -202,
         "Not Found Attribute=[name]", 0, 0},
        // Windows outside 1..64 are skipped with their channels, without error.
        {"<MonitorScheme><Tasks idCreator=\"1\"><Task id=\"1\" name=\"a\" windows=\"64\">"
         "<Window wndNO=\"0\"><Channel /></Window><Window wndNO=\"65\"><Channel /></Window>"
         "</Task></Tasks></MonitorScheme>",
         0, "", 1, 0},
    };
    for (const Case& c : cases) {
        XMLMonitorSchemeParser doc;
        // Every row expects these two to be gone, even where the text is not valid XML. The cruise
        // document differs here: it keeps its old content in that case.
        doc.CreateTask("previous", 1);
        doc.AddProject("previous");
        EXPECT_EQ(c.rc, doc.Parse(c.text)) << c.text;
        EXPECT_STREQ(c.error, doc.GetLastError()) << c.text;
        EXPECT_EQ(c.tasks, doc.GetTaskCount()) << c.text;
        EXPECT_EQ(c.projects, doc.GetProjectCount()) << c.text;
    }
    XMLMonitorSchemeParser doc;
    // A null argument has its own code, -101, apart from the -102 for text that does not parse.
    EXPECT_EQ(-101, doc.Parse(nullptr));
    EXPECT_STREQ("Invalid Param", doc.GetLastError());
    EXPECT_EQ(-101, doc.Print(nullptr, 10, nullptr));
    // Too small even for the XML declaration, so Print has to fail with -102 and not hand back a
    // shortened text.
    char small[16];
    int length = 0;
    EXPECT_EQ(-102, doc.Print(small, sizeof small, &length));
    EXPECT_STREQ("Document to String Failed", doc.GetLastError());
}

TEST(MonitorScheme, FilesAndTheirCodes) {
    const sendral::test::TempFolder dir("xmltest");
    ASSERT_TRUE(dir.Made());
    XMLMonitorSchemeParser doc;
    ASSERT_EQ(0, doc.Parse(kGolden));
    EXPECT_EQ(0, doc.SaveFile(dir.File("scheme.xml").c_str()));
    XMLMonitorSchemeParser back;
    EXPECT_EQ(0, back.LoadFile(dir.File("scheme.xml").c_str()));
    EXPECT_EQ(kGolden, PrintScheme(back));
    // This document was filled by the load above, so the count of 0 below shows that a failed load
    // does not bring the old tasks back.
    EXPECT_EQ(-102, back.LoadFile(dir.File("missing.xml").c_str()));
    EXPECT_STREQ("Load File Failed", back.GetLastError());
    EXPECT_EQ(0, back.GetTaskCount());  // emptied before the load
    // SaveFile does not create the folders on the way to the file; a missing one makes the save
    // fail.
    EXPECT_EQ(-102, doc.SaveFile(dir.File("no/such/folder.xml").c_str()));
    EXPECT_STREQ("Save File Failed", doc.GetLastError());
    EXPECT_EQ(-101, doc.LoadFile(nullptr));
    EXPECT_EQ(-101, doc.SaveFile(nullptr));
}

TEST(MonitorScheme, NegativeWindowCountsAreRefusedWhereUsed) {
    XMLMonitorSchemeParser doc;
    ASSERT_EQ(0,
              doc.Parse("<MonitorScheme><Tasks idCreator=\"1\">"
                        "<Task id=\"1\" name=\"bad\" windows=\"-5\" /></Tasks></MonitorScheme>"));
    MonitorTask* bad = doc.FindTask(1);
    // The parse succeeded with -5 and the count is kept as read. It is refused only by the calls
    // that have to work with it: Print and CopyFrom return -202 and Clone returns null.
    EXPECT_EQ(-5, bad->GetWindowCount());
    char out[4096];
    int length = 0;
    EXPECT_EQ(-202, doc.Print(out, sizeof out, &length));
    MonitorTask copy(9, "copy", 2);
    copy.InitWindows(2);
    EXPECT_EQ(-202, copy.CopyFrom(bad));
    // A refused copy leaves the target with the count it had.
    EXPECT_EQ(2, copy.GetWindowCount());
    EXPECT_EQ(nullptr, bad->Clone());
    // A negative count gives -202, while one above 64 gives -1, so callers can tell the two apart.
    EXPECT_EQ(-202, copy.SetWindowCount(-1));
    // Setting a valid count repairs the task, and the same document prints again.
    EXPECT_EQ(0, bad->SetWindowCount(2));
    length = 0;
    EXPECT_EQ(0, doc.Print(out, sizeof out, &length));
}

TEST(MonitorScheme, WindowSlotsGrowShrinkAndCopy) {
    MonitorTask task(1, "t", 0);
    EXPECT_EQ(0, task.SetWindowCount(4));
    // Slots are counted from 0 here but from 1 in the text, so GetWindow(3) is the window written
    // as wndNO 4.
    task.GetWindow(3)->AddChannel("c", 0, 5, -1);
    EXPECT_EQ(0, task.SetWindowCount(2));
    EXPECT_EQ(nullptr, task.GetWindow(3));
    // Growing again makes a new empty window. The channel added before the shrink to 2 was dropped
    // with its slot and does not return.
    EXPECT_EQ(0, task.SetWindowCount(4));
    EXPECT_EQ(0, task.GetWindow(3)->GetChannelCount());
    // Valid slots run from 0 to 63, so 64 is the first index past the end.
    EXPECT_EQ(nullptr, task.GetWindow(64));
    EXPECT_EQ(nullptr, task.GetWindow(-1));
    task.GetWindow(0)->AddChannel("x", 1, 7, 2);
    // The caller owns the clone. It is a deep copy: the channel has the same id but sits at
    // another address, so changing one task leaves the other alone.
    std::unique_ptr<MonitorTask> clone(task.Clone());
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(4, clone->GetWindowCount());
    EXPECT_STREQ("x", clone->GetWindow(0)->GetFirstChannel()->id);
    EXPECT_NE(task.GetWindow(0)->GetFirstChannel(), clone->GetWindow(0)->GetFirstChannel());
    const std::string longName(80, 'n');
    task.SetName(longName.c_str());
    EXPECT_EQ(std::string(63, 'n'), task.GetName());
    EXPECT_EQ(-1, task.SetWindow(nullptr));
}

// A name longer than the field is cut between two characters, never inside one.
TEST(MonitorScheme, TaskNameIsCutBetweenCharacters) {
    const std::string two = "\xD6\xD0";           // a 2-byte character
    // The second and fourth bytes are 0x30, the ASCII digit 0. The high bit of a single byte
    // therefore cannot show where a character ends; the cut has to walk the name from its start.
    const std::string four = "\x81\x30\x81\x30";  // a 4-byte character
    // The limit is 63 bytes, and kept is the number of them expected to stay. With 61 letters a
    // 2-byte character ends exactly at 63 and stays; with 62 it would need 64, so the whole
    // character goes and 62 remain. The 4-byte character behaves the same way: it fits after 59
    // letters, but after 60 it is dropped and 60 remain.
    struct Row {
        std::string name;
        size_t kept;
    };
    const Row rows[] = {
        {std::string(63, 'a'), 63},
        {std::string(64, 'a'), 63},
        {std::string(61, 'a') + two, 63},
        {std::string(62, 'a') + two, 62},
        {std::string(59, 'a') + four, 63},
        {std::string(60, 'a') + four, 60},
        {std::string(62, 'a') + four, 62},
        {two + two + std::string(70, 'b'), 63},
        {"", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.size());
        MonitorTask task(1, row.name.c_str(), 1);
        EXPECT_EQ(std::string(task.GetName()), row.name.substr(0, row.kept));
    }
    // Every GB18030 character of 2 bytes: 31 of them fill 62 bytes, the 32nd does not fit.
    std::string cjk;
    // 32 characters make 64 bytes, one more than fits, so the last goes as a whole and 62 bytes
    // stay instead of 63.
    for (int i = 0; i < 32; ++i) cjk += two;
    MonitorTask task(1, cjk.c_str(), 1);
    EXPECT_EQ(std::string(task.GetName()), cjk.substr(0, 62));
}

TEST(MonitorScheme, TourStepWalksTheEntriesInTurn) {
    MonitorWindow window(0);
    // A window without channels has nothing to show, and the tour step returns null.
    EXPECT_EQ(nullptr, window.GetNextTourChannel(""));
    window.AddChannel("X", 0, 1, -1);
    window.AddChannel("Y", 0, 1, -1);
    EXPECT_STREQ("X", window.GetNextTourChannel("")->id);
    // The argument matches neither entry, yet the two calls give Y and then X: the step follows
    // the position that the window remembers, not the id passed in, and wraps after the last
    // entry.
    EXPECT_STREQ("Y", window.GetNextTourChannel("anything")->id);
    EXPECT_STREQ("X", window.GetNextTourChannel("anything")->id);
    EXPECT_STREQ("X", window.GetNextTourChannel("")->id);
    EXPECT_EQ(0, window.RemoveChannel("X"));
    EXPECT_EQ(-1, window.RemoveChannel("X"));
    EXPECT_STREQ("Y", window.GetNextTourChannel("Y")->id);
}

// With the same camera twice, removing by position takes the entry at that position, and the
// tour goes on from the entry that took the place of the one it stood on.
TEST(MonitorScheme, RemovingByPositionTakesThatEntryOfDuplicates) {
    MonitorWindow window(0);
    window.AddChannel("X", 1, 10, 0);
    // Same id as the entry before. The time spans 10, 20 and 30 are what tell the three apart in
    // the checks below.
    window.AddChannel("X", 2, 20, 0);
    window.AddChannel("Y", 1, 30, 0);
    EXPECT_EQ(-1, window.RemoveChannelAt(3));
    EXPECT_EQ(-1, window.RemoveChannelAt(-1));
    EXPECT_STREQ("X", window.GetNextTourChannel("")->id);
    EXPECT_EQ(20, window.GetNextTourChannel("X")->timeSpan);  // the tour stands on position 1
    EXPECT_EQ(0, window.RemoveChannelAt(1));
    ASSERT_EQ(2, window.GetChannelCount());
    // The spans 10 and 30 are left, so the entry at position 1 was removed and not the first one
    // named X.
    EXPECT_EQ(10, window.GetFirstChannel()->timeSpan);
    EXPECT_EQ(30, window.GetNextChannel()->timeSpan);
    // Y has moved from position 2 to position 1, where the tour stood. It is returned now and not
    // stepped over, which would have led back to X.
    EXPECT_STREQ("Y", window.GetNextTourChannel("X")->id);
}

TEST(MonitorScheme, TaskIdsAndRemovalFromPlans) {
    XMLMonitorSchemeParser doc;
    ASSERT_EQ(0, doc.Parse("<MonitorScheme><Tasks idCreator=\"7\">"
                           "<Task id=\"4\" name=\"a\" windows=\"1\" />"
                           "<Task id=\"7\" name=\"b\" windows=\"1\" /></Tasks><Projects>"
                           "<Project name=\"p\"><ITask id=\"4\" beginTime=\"0\" />"
                           "<ITask id=\"7\" beginTime=\"60\" /><ITask id=\"4\" beginTime=\"90\" />"
                           "</Project></Projects></MonitorScheme>"));
    // Removing a task also takes its entries out of the projects. Id 4 is listed twice in the
    // plan, at 0 and at 90, and both go, leaving only the entry for task 7.
    EXPECT_EQ(0, doc.RemoveTask(4));
    MonitorProject* plan = doc.FindProject("p");
    ASSERT_EQ(1, plan->GetItemCount());
    EXPECT_EQ(7, plan->GetFirstItem()->taskId);
    EXPECT_EQ(-1, doc.RemoveTask(4));
    EXPECT_EQ(8, doc.CreateTask("c", 2)->getId());
    // AddTask replaces the id 0 given here with the next free one, 9. The test does not delete the
    // task after handing it over, but goes on using the pointer.
    auto* added = new MonitorTask(0, "d", 1);
    EXPECT_EQ(0, doc.AddTask(added));
    EXPECT_EQ(9, added->getId());
    EXPECT_EQ(-1, doc.AddTask(nullptr));
    // Null counts as success and removes nothing, unlike an unknown name, which gives -1. The task
    // named c is still there to be removed two lines on.
    EXPECT_EQ(0, doc.RemoveTaskByName(nullptr));
    EXPECT_EQ(-1, doc.RemoveTaskByName("zz"));
    EXPECT_EQ(0, doc.RemoveTaskByName("c"));
    EXPECT_STREQ("b", doc.GetFirstTask()->GetName());
    EXPECT_STREQ("d", doc.GetNextTask()->GetName());
    EXPECT_EQ(nullptr, doc.GetNextTask());
    doc.ClearTasks();
    // Clearing the tasks also starts the numbering over, so ids handed out earlier can appear
    // again.
    EXPECT_EQ(1, doc.NextTaskId());
    EXPECT_EQ(nullptr, doc.AddProject(nullptr));
    // A second project of the same name is accepted. RemoveProject takes one at a time, so it
    // succeeds twice before it returns -1.
    doc.AddProject("p");
    EXPECT_EQ(plan, doc.FindProject("p"));  // the first of that name
    EXPECT_EQ(0, doc.RemoveProject("p"));
    EXPECT_EQ(0, doc.RemoveProject("p"));
    EXPECT_EQ(-1, doc.RemoveProject("p"));
    MonitorProject source("s");
    source.AddItem(1, 2, 3);
    std::unique_ptr<MonitorProject> copy(source.Clone());
    EXPECT_TRUE(copy->HasItem(1, 2));
    // Items are matched by task id and begin time. The 3 is the end time of this item, so it finds
    // nothing, while the 2 does.
    EXPECT_EQ(-1, copy->RemoveItem(1, 3));
    EXPECT_EQ(0, copy->RemoveItem(1, 2));
}

TEST(MonitorScheme, EmptyDefaultsWriteOnlyTheRequiredChannelAttributes) {
    XMLMonitorSchemeParser doc;
    MonitorTask* t = doc.CreateTask("t", 1);
    // The window slot has to exist before the next line uses GetWindow(0) without a null check.
    t->InitWindows(1);
    t->GetWindow(0)->AddChannel("c", 0, 1, -1);
    // The optional attributes from deviceId to devInfo were not set and are left out, as are the
    // OsdTxt and Projects elements. The idCreator of 1 is the id just given to the only task.
    EXPECT_EQ(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
        "<MonitorScheme>\n"
        "    <Tasks idCreator=\"1\">\n"
        "        <Task id=\"1\" name=\"t\" windows=\"1\">\n"
        "            <Window wndNO=\"1\">\n"
        "                <Channel id=\"c\" subStream=\"0\" timeSpan=\"1\" presetPos=\"-1\" />\n"
        "            </Window>\n"
        "        </Task>\n"
        "    </Tasks>\n"
        "</MonitorScheme>\n",
        PrintScheme(doc));
    // With nothing set, even the Tasks element and its idCreator are left out, and the root closes
    // itself.
    XMLMonitorSchemeParser empty;
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<MonitorScheme />\n",
              PrintScheme(empty));
}

}  // namespace
