// The cruise document and its records, including the stepping the SDK's cruise thread does.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/xml/CruiseConfig.h"

namespace {

// Builds small cruise documents in memory, by Parse or by AddCruise and AddPoint, and checks the
// printed text as well as the records behind it. A cruise has two positions that are kept apart
// here: the list walk of GetFirstPoint and GetNextPoint, which ends in null, and the step cursor
// of FirstPoint and NextStepPoint, which wraps. PrintCruises returns exactly the length that Print
// reports, and Steps records the codes that a run of steps gives. One test drives a single cruise
// from two threads at once.
std::string PrintCruises(const XMLCruiseConfigParser& doc) {
    std::vector<char> out(7168);
    int length = 0;
    EXPECT_EQ(0, doc.Print(out.data(), static_cast<int>(out.size()), &length));
    return std::string(out.data(), static_cast<std::size_t>(length));
}

// Not an echo of the text parsed below: pointId 10 has become 13, the id " 11x" is 11, the code
// "+7" is 7, and a stay of -1 is written unsigned as 4294967295. The Other and Unknown elements
// are gone, and a cruise without points closes itself.
const char kGolden[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
    "<CruiseConfig>\n"
    "    <Cruise id=\"1\" name=\"gate\" pointId=\"13\">\n"
    "        <PrePoint id=\"4\" code=\"3\" stay=\"10\" />\n"
    "        <PrePoint id=\"11\" code=\"7\" stay=\"4294967295\" />\n"
    "        <PrePoint id=\"12\" code=\"1\" stay=\"5\" />\n"
    "    </Cruise>\n"
    "    <Cruise id=\"2\" name=\"\xB2\xE2\" pointId=\"0\" />\n"
    "</CruiseConfig>\n";

TEST(CruiseConfig, GoldenParseAndPrint) {
    XMLCruiseConfigParser doc;
    ASSERT_EQ(0, doc.Parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CruiseConfig>"
                           "<Cruise id=\"1\" name=\"gate\" pointId=\"10\">"
                           "<PrePoint id=\"4\" code=\"3\" stay=\"10\" /><Other />"
                           "<PrePoint id=\" 11x\" code=\"+7\" stay=\"-1\" />"
                           "<PrePoint id=\"12\" code=\"1\" stay=\"5\" /></Cruise>"
                           "<Unknown id=\"9\" /><Cruise id=\"2\" name=\"\xB2\xE2\" pointId=\"0\" />"
                           "</CruiseConfig>"));
    ASSERT_EQ(2, doc.GetCruiseCount());
    // Sets the cursor that GetNextCruise goes on from further down; the print in between does not
    // move it.
    CruiseInfo* gate = doc.GetFirstCruise();
    EXPECT_STREQ("gate", gate->GetName());
    // Every point read advances the counter: pointId 10 plus three points.
    EXPECT_EQ(13, gate->GetPointCounter());
    std::vector<int> ids, stays;
    for (CruisePoint* p = gate->GetFirstPoint(); p; p = gate->GetNextPoint()) {
        ids.push_back(p->GetId());
        stays.push_back(p->GetStay());
    }
    EXPECT_EQ((std::vector<int>{4, 11, 12}), ids);
    EXPECT_EQ((std::vector<int>{10, -1, 5}), stays);
    EXPECT_EQ(kGolden, PrintCruises(doc));

    // The counter stood at 13 after the parse, so the new point gets 14. Ids come from the
    // counter, not from the number of points, which was 3.
    EXPECT_EQ(14, gate->AddPoint(2, 30)->GetId());
    EXPECT_STREQ("\xB2\xE2", doc.GetNextCruise()->GetName());
    EXPECT_EQ(nullptr, doc.GetNextCruise());
    // Past the end the walk stays on null and does not start over.
    EXPECT_EQ(nullptr, doc.GetNextCruise());
}

TEST(CruiseConfig, ReaderCodesTable) {
    // The count left shows how far a read got. A cruise that lacks an attribute never joins the
    // list, while a point without stay fails after its cruise has joined, hence 2. The name
    // a&amp;b unescapes to a&b, a name of the kind AddCruise refuses, so only the cruise before it
    // remains.
    struct Case {
        const char* text;
        int rc;
        int cruisesLeft;
    } cases[] = {
        {"not xml", -101, 1},    // the previous cruise stays
        {"<Other />", -201, 0},  // parsed, so emptied first
        {"<CruiseConfig><Cruise id=\"1\" name=\"a\" /></CruiseConfig>", -202, 0},
        {"<CruiseConfig><Cruise name=\"a\" pointId=\"0\" /></CruiseConfig>", -202, 0},
        {"<CruiseConfig><Cruise id=\"1\" name=\"a\" pointId=\"0\" />"
         "<Cruise id=\"2\" name=\"b\" pointId=\"0\"><PrePoint id=\"1\" code=\"2\" /></Cruise>"
         "</CruiseConfig>",
         -202, 2},
        {"<CruiseConfig><Cruise id=\"1\" name=\"a\" pointId=\"0\" />"
         "<Cruise id=\"2\" name=\"a&amp;b\" pointId=\"0\" /></CruiseConfig>",
         -205, 1},
        {"<CruiseConfig />", 0, 0},
    };
    for (const Case& c : cases) {
        XMLCruiseConfigParser doc;
        // Put in first so that the table can tell a document left as it was from one emptied by
        // the read.
        doc.AddCruise(99, "previous");
        EXPECT_EQ(c.rc, doc.Parse(c.text)) << c.text;
        EXPECT_EQ(c.cruisesLeft, doc.GetCruiseCount()) << c.text;
    }
}

TEST(CruiseConfig, AddCruiseCutsAndRefusesNames) {
    XMLCruiseConfigParser doc;
    EXPECT_EQ(nullptr, doc.AddCruise(1, nullptr));
    for (const char* bad : {"a&b", "a<b", "a>b", "a\"b", "a'b"})
        EXPECT_EQ(nullptr, doc.AddCruise(1, bad)) << bad;
    EXPECT_EQ(0, doc.GetCruiseCount());
    // A long name is cut, not refused: of 40 characters the first 31 stay.
    const std::string forty(40, 'n');
    CruiseInfo* c = doc.AddCruise(1, forty.c_str());
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(std::string(31, 'n'), c->GetName());
}

TEST(CruiseConfig, SharedIdsAndRemoval) {
    XMLCruiseConfigParser doc;
    CruiseInfo* first = doc.AddCruise(5, "first");
    // Ids need not be unique. Lookup and removal by id both take the earliest match, so the second
    // cruise is found only once the first is gone.
    doc.AddCruise(5, "second");
    doc.AddCruise(6, "third");
    EXPECT_TRUE(doc.HasCruise(5));
    EXPECT_EQ(first, doc.FindCruise(5));
    EXPECT_EQ(0, doc.RemoveCruise(5));
    EXPECT_STREQ("second", doc.FindCruise(5)->GetName());
    EXPECT_EQ(-1, doc.RemoveCruise(7));
    // The cursor survives removal of the cruise it stands on.
    ASSERT_STREQ("second", doc.GetFirstCruise()->GetName());
    EXPECT_EQ(0, doc.RemoveCruise(5));
    EXPECT_STREQ("third", doc.GetNextCruise()->GetName());
    doc.Clear();
    EXPECT_FALSE(doc.HasCruise(6));
    EXPECT_EQ(nullptr, doc.GetFirstCruise());
}

// A null step is recorded as 0, so the points stepped here need codes other than 0 to be told from
// it.
std::vector<int> Steps(CruiseInfo& c, int n) {
    std::vector<int> codes;
    for (int i = 0; i < n; ++i) {
        CruisePoint* p = c.NextStepPoint();
        codes.push_back(p ? p->GetCode() : 0);
    }
    return codes;
}

TEST(CruiseConfig, StepCursorWrapsAndFollowsRemovals) {
    CruiseRunInfo cruise(1, "run");
    EXPECT_EQ(nullptr, cruise.FirstPoint());
    EXPECT_EQ(nullptr, cruise.NextStepPoint());
    PrePointInfo* a = cruise.AddPoint(101, 5);
    cruise.AddPoint(102, 5);
    cruise.AddPoint(103, 5);
    EXPECT_EQ(1, a->GetId());
    // The thread sends the first point itself, then steps from the second on.
    ASSERT_EQ(a, cruise.FirstPoint());
    // The cursor holds the point to hand out next, not the one handed out last. After these four
    // steps 102 was the last returned and 103 is due.
    EXPECT_EQ((std::vector<int>{102, 103, 101, 102}), Steps(cruise, 4));
    // The step cursor stands on 103, the last point: removing it moves it to the first.
    EXPECT_EQ(0, cruise.RemovePoint(3));
    EXPECT_EQ((std::vector<int>{101, 102, 101}), Steps(cruise, 3));
    // Standing on 102 with a point after it: removing it moves it to that point.
    cruise.AddPoint(104, 5);
    // The three steps before ended on 101, so 102 was due. With it gone 104 comes next, then the
    // wrap to 101.
    EXPECT_EQ(0, cruise.RemovePoint(2));
    EXPECT_EQ(-1, cruise.RemovePoint(2));
    EXPECT_EQ((std::vector<int>{104, 101, 104}), Steps(cruise, 3));
    EXPECT_EQ(0, cruise.RemovePoint(1));
    // The point with code 104 has id 4 although id 3 was free by then: ids of removed points are
    // not given out again.
    EXPECT_EQ(0, cruise.RemovePoint(4));
    EXPECT_EQ(nullptr, cruise.NextStepPoint());

    // A cruise of one point does not step after FirstPoint.
    CruiseRunInfo single(2, "one");
    single.AddPoint(7, 5);
    ASSERT_NE(nullptr, single.FirstPoint());
    EXPECT_EQ(nullptr, single.NextStepPoint());
}

TEST(CruiseConfig, PrintingDoesNotDisturbARunningCruise) {
    XMLCruiseConfigParser doc;
    CruiseInfo* c = doc.AddCruise(1, "run");
    for (int code : {1, 2, 3}) c->AddPoint(code, 5);
    // Puts the step cursor behind the first point, so the steps after the print must begin with
    // code 2.
    c->FirstPoint();
    PrintCruises(doc);
    EXPECT_EQ((std::vector<int>{2, 3, 1}), Steps(*c, 3));
}

TEST(CruiseConfig, EditingWhileTheCruiseThreadSteps) {
    CruiseRunInfo cruise(1, "busy");
    cruise.AddPoint(1, 5);
    cruise.AddPoint(2, 5);
    cruise.FirstPoint();
    // Neither thread takes a lock here, so AddPoint, RemovePoint and NextStepPoint have to guard
    // the list and the cursor themselves. The stepper drops the returned pointer, because the
    // other thread may remove that point at any moment.
    std::thread stepper([&] {
        for (int i = 0; i < 20000; ++i) cruise.NextStepPoint();
    });
    for (int i = 0; i < 2000; ++i) {
        PrePointInfo* p = cruise.AddPoint(i, 5);
        cruise.RemovePoint(p->GetId());
    }
    // The join must come before the counts are read, and before the cruise that the thread holds
    // by reference goes out of scope.
    stepper.join();
    EXPECT_EQ(2, cruise.GetPointCount());
    // Two points at the start plus 2000 added ones. Removing a point does not turn the counter
    // back.
    EXPECT_EQ(2002, cruise.GetPointCounter());
}

}  // namespace

TEST(CruiseConfig, PointSettersReturnTheRecord) {
    CruisePoint point(3, 1, 5);
    // Each setter returns the point itself and not a copy, which is what makes the calls chain.
    EXPECT_EQ(point.SetCode(7)->SetStay(30), &point);
    EXPECT_EQ(point.GetCode(), 7);
    EXPECT_EQ(point.GetStay(), 30);
    EXPECT_EQ(point.GetId(), 3);
}
