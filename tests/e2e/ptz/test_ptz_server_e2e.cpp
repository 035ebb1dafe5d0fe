// PTZ on the server path through the real SDK and the real PTZ processor: logged in to the
// simulated CMS with the devices granted on the simulated DMS, P_Client_PTZControl sends
// movements, lens commands, presets and the server's cruise to the DMS with its codes; the
// preset and cruise lists of a channel load from the CMS and are read back through the exports;
// cruise edits keep the cruises the CMS holds, and loads racing with readers free nothing in use.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "sdk/api/ApiFrame.h"
#include "sdk/api/AppPTZProcessor.h"
#include "sdk/core/bus/Clock.h"
#include "sdk/core/bus/LiveCodes.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/core/store/DataStoreRecords.h"
#include "sdk/protocol/messages/CYQDmsMessages.h"
#include "tests/sdk/core/BusTestSupport.h"
#include "tests/support/SessionFixture.h"
#include "tests/support/WaitUntil.h"

using sendral::test::kWaitMs;
using sendral::test::SessionTest;
using sendral::test::StatusLog;

namespace {

class PtzServerE2eTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // One post per held movement: the repeat waits far longer than a test runs.
        Timeouts().ptzRepeatMs = 60000;
        ASSERT_EQ(P_Client_SetVisitType(0), 0);
        ASSERT_EQ(Login(), 0);
        ASSERT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_GRANT, 0, "a1-1")));
        ASSERT_TRUE(m_dms.Log().WaitForOperation(CYQOP_cuConnectToDMS, 1, kWaitMs));
    }
    void TearDown() override {
        SessionTest::TearDown();
        Timeouts() = SdkTimeouts{};
    }
    // Asks for a channel's presets or cruises as starting its live view does (cruises with the
    // store's ticket of now, whether or not the channel has a list); 0 when posted.
    static int Load(int32_t code, const char* channel) {
        std::shared_ptr<CLogicMdl> core = CSDKContext::Instance().GetLogicMdl();
        if (code == kPtzLoadCruises) {
            return PostPtzRequest(CruiseLoadRequest(channel, core->Store().CruiseLoadTicket()),
                                  core.get());
        }
        LogicMsgBody body;
        body.code = code;
        body.SetTextA(channel);
        return PostPtzRequest(body, core.get());
    }
    // The channel's cruise document as P_Client_GetPTZTourData prints it; empty without one.
    static std::string TourData(const char* channel) {
        std::vector<char> buffer(7168);
        const int length = P_Client_GetPTZTourData(channel, buffer.data());
        return length > 0 ? std::string(buffer.data(), static_cast<size_t>(length)) : "";
    }
    static bool Has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
    // Two cruises the CMS keeps for a camera: "yard" (1) and "gate" (2).
    static std::string TwoCruises() {
        return "<CruiseConfig><Cruise id=\"1\" name=\"yard\" pointId=\"2\"><PrePoint id=\"1\" "
               "code=\"5\" stay=\"10\"/><PrePoint id=\"2\" code=\"6\" stay=\"10\"/></Cruise>"
               "<Cruise id=\"2\" name=\"gate\" pointId=\"1\"><PrePoint id=\"1\" code=\"7\" "
               "stay=\"20\"/></Cruise></CruiseConfig>";
    }
};

// Interface command -> what the DMS receives: moves as cuPtz (direct = internal code, step =
// speed), zoom out as camera operation 2 with the speed, presets as cuPrePoint (1 go to, 2 set, 3
// clear), the server's cruise as cuPtz 21 (start) / 22 (stop); every one on the channel the id
// names.
TEST_F(PtzServerE2eTest, ExportCommandsReachTheDmsWithTheirCodes) {
    struct Row {
        const char* channel;
        int command, p1;
        int32_t operation;
        int direct, step, camOperation, point, type;
    };
    const Row kRows[] = {
        {"a1-1-1", 0, 5, CYQOP_cuPtz, 1, 5, -1, -1, -1},
        {"a1-1-2", 7, 3, CYQOP_cuPtz, 8, 3, -1, -1, -1},
        {"a1-1-1", 11, 6, CYQOP_cuCameraOperation, -1, -1, 2, -1, 6},
        {"a1-1-3", 14, 4, CYQOP_cuPrePoint, -1, -1, -1, 4, 1},
        {"a1-1-1", 15, 7, CYQOP_cuPrePoint, -1, -1, -1, 7, 2},
        {"a1-1-2", 16, 7, CYQOP_cuPrePoint, -1, -1, -1, 7, 3},
        {"a1-1-4", 22, 1, CYQOP_cuPtz, 21, 0, -1, -1, -1},
        {"a1-1-4", 22, 0, CYQOP_cuPtz, 22, 0, -1, -1, -1},
    };
    for (const Row& row : kRows) {
        const size_t before = m_dms.Log().Count(row.operation);
        ASSERT_EQ(P_Client_PTZControl(row.channel, row.command, row.p1, 0, 0, false), 0)
            << row.command;
        ASSERT_TRUE(m_dms.Log().WaitForOperation(row.operation, before + 1, kWaitMs))
            << row.command;
        if (row.command <= 13) {  // a held movement or lens command is let go
            ASSERT_EQ(P_Client_PTZControl(row.channel, row.command, row.p1, 0, 0, true), 0);
        }
        const SimRecord r = m_dms.Log().OfOperation(row.operation)[before];
        // The DMS numbers channels from 0.
        const int channel = row.channel[std::strlen(row.channel) - 1] - '1';
        EXPECT_EQ(r.id, kUserId) << row.command;
        if (auto* ptz = r.As<CYQCUPtzRequest>()) {
            EXPECT_STREQ(ptz->id, "a1-1");
            EXPECT_EQ(ptz->direct, row.direct) << row.command;
            EXPECT_EQ(ptz->step, row.step) << row.command;
            EXPECT_EQ(ptz->channelno, channel) << row.command;
        } else if (auto* camera = r.As<CYQCUCameraOperationRequest>()) {
            EXPECT_EQ(camera->operation, row.camOperation) << row.command;
            EXPECT_EQ(camera->type, row.type) << row.command;
            EXPECT_STREQ(camera->cameraid, "a1-1$0");
        } else if (auto* point = r.As<CYQCUPointRequest>()) {
            EXPECT_STREQ(point->devid, "a1-1");
            EXPECT_EQ(point->point, row.point) << row.command;
            EXPECT_EQ(point->type, row.type) << row.command;
            EXPECT_EQ(point->channelno, channel) << row.command;
        } else {
            ADD_FAILURE() << "no PTZ message for command " << row.command;
        }
    }
}

// The presets and cruises of channel 2 come from the CMS and are read back through the exports;
// a cruise started from the loaded list sends the DMS to its first preset.
TEST_F(PtzServerE2eTest, PresetAndCruiseListsLoadFromTheCms) {
    // The CMS names a camera by device and channel index from 0: channel a1-1-2 is "a1-1$1".
    m_cms->SetPresets("a1-1$1", {{3, "gate"}, {5, "door"}});
    m_cms->SetCruises("a1-1$1",
                      "<CruiseConfig><Cruise id=\"1\" name=\"yard\" pointId=\"1\"><PrePoint "
                      "id=\"1\" code=\"5\" stay=\"10\"/></Cruise></CruiseConfig>");
    ASSERT_EQ(P_Client_GetPTZTourData("a1-1-2", nullptr), 0);  // nothing loaded yet
    ASSERT_EQ(Load(kPtzLoadPresets, "a1-1-2"), 0);
    ASSERT_EQ(Load(kPtzLoadCruises, "a1-1-2"), 0);

    std::vector<int> out(1 + 256 * sizeof(PresetRecord) / sizeof(int));
    ASSERT_TRUE(bustest::WaitUntil([&] {
        out[0] = 0;
        return P_Client_GetPrePonitData("a1-1-2", out.data()) == 0 && out[0] == 2;
    }));
    PresetRecord presets[2];
    std::memcpy(static_cast<void*>(presets), out.data() + 1, sizeof presets);
    EXPECT_EQ(presets[0].number, 3);
    EXPECT_STREQ(presets[0].name, "gate");
    EXPECT_EQ(presets[1].number, 5);
    EXPECT_STREQ(presets[1].name, "door");
    out[0] = -1;
    ASSERT_EQ(P_Client_GetPrePonitData("a1-1-1", out.data()), 0);
    EXPECT_NE(out[0], 2);  // channel 1 has none loaded

    ASSERT_TRUE(bustest::WaitUntil([] { return P_Client_GetPTZTourData("a1-1-2", nullptr) > 0; }));
    std::vector<char> tour(static_cast<size_t>(P_Client_GetPTZTourData("a1-1-2", nullptr)));
    const int length = P_Client_GetPTZTourData("a1-1-2", tour.data());
    ASSERT_GT(length, 0);
    const std::string xml(tour.data(), static_cast<size_t>(length));
    EXPECT_NE(xml.find("id=\"1\" name=\"yard\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("code=\"5\" stay=\"10\""), std::string::npos) << xml;

    const size_t before = m_dms.Log().Count(CYQOP_cuPrePoint);
    ASSERT_EQ(P_Client_PTZControl("a1-1-2", 17, 1, 0, 0, false), 0);
    ASSERT_TRUE(m_dms.Log().WaitForOperation(CYQOP_cuPrePoint, before + 1, kWaitMs));
    ASSERT_EQ(P_Client_PTZControl("a1-1-2", 18, 1, 0, 0, true), 0);
    const SimRecord r = m_dms.Log().OfOperation(CYQOP_cuPrePoint)[before];
    auto* point = r.As<CYQCUPointRequest>();
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->point, 5);
    EXPECT_EQ(point->channelno, 1);
}

// A point added while a live open's load of the channel's cruises is on its way: the edit waits
// for the cruises the CMS keeps and saves them with the new point, and the late load answer
// does not undo the edit.
TEST_F(PtzServerE2eTest, AddingAPointBeforeTheLoadAnswerKeepsTheOtherCruises) {
    m_cms->SetCruises("a1-1$1", TwoCruises());
    m_cms->DelayAnswers(CYQOP_cuLoadCruise, CSimServer::kHoldForever, -1);
    ASSERT_EQ(Load(kPtzLoadCruises, "a1-1-2"), 0);
    ASSERT_TRUE(m_cms->Log().WaitForOperation(CYQOP_cuLoadCruise, 1, kWaitMs));
    std::atomic<int> added{1};
    std::thread edit([&] { added = P_Client_PTZControl("a1-1-2", 19, 3, 9, 30, false); });
    const bool askedAgain = m_cms->Log().WaitForOperation(CYQOP_cuLoadCruise, 2, kWaitMs);
    m_cms->ReleaseAnswers(CYQOP_cuLoadCruise);
    edit.join();
    EXPECT_TRUE(askedAgain) << "the edit loads the cruises before it changes them";
    ASSERT_EQ(added.load(), 0);
    const std::string saved = m_cms->Cruises("a1-1$1");
    EXPECT_TRUE(Has(saved, "<Cruise id=\"1\" name=\"yard\"")) << saved;
    EXPECT_TRUE(Has(saved, "<Cruise id=\"2\" name=\"gate\"")) << saved;
    EXPECT_TRUE(Has(saved, "<Cruise id=\"3\" name=\"1\" pointId=\"1\"")) << saved;
    EXPECT_TRUE(Has(saved, "<PrePoint id=\"1\" code=\"9\" stay=\"30\"")) << saved;
    // The same document (the form that carries it to the CMS drops the last line break).
    std::string held = TourData("a1-1-2");
    while (!held.empty() && held.back() == '\n') {
        held.pop_back();
    }
    EXPECT_EQ(held, saved);
}

// What the CMS answers to the load an edit asks for first: its cruises are kept; a camera
// without a cruise document (or with an empty one) starts without cruises; a refused load or an
// unreadable document refuses the edit (-405) and nothing is saved.
TEST_F(PtzServerE2eTest, AddingAPointNeedsTheCruisesTheCmsKeeps) {
    enum Document { kTwoCruises, kNone, kEmpty, kUnreadable };
    struct Row {
        const char* channel;
        const char* camera;
        Document document;
        int refuseStatus;  // 0: the load is answered
        int result;
        bool keepsYard;
    } rows[] = {
        {"a1-1-1", "a1-1$0", kTwoCruises, 0, 0, true},
        {"a1-1-3", "a1-1$2", kNone, 0, 0, false},
        {"a1-1-4", "a1-1$3", kEmpty, 0, 0, false},
        {"a1-2-1", "a1-2$0", kUnreadable, 0, -405, false},
        {"a1-2-2", "a1-2$1", kTwoCruises, 500, -405, false},
    };
    for (const Row& row : rows) {
        if (row.document == kTwoCruises) {
            m_cms->SetCruises(row.camera, TwoCruises());
        } else if (row.document == kEmpty) {
            m_cms->SetCruises(row.camera, "");
        } else if (row.document == kUnreadable) {
            m_cms->SetCruises(row.camera, "<CruiseConfig><Cruise id=\"1\"");
        }
        if (row.refuseStatus) {
            m_cms->RefuseNext(CYQOP_cuLoadCruise, row.refuseStatus);
        }
        const std::string before = m_cms->Cruises(row.camera);
        const size_t saves = m_cms->Log().Count(CYQOP_cuSaveCruise);
        EXPECT_EQ(P_Client_PTZControl(row.channel, 19, 3, 9, 30, false), row.result) << row.channel;
        const std::string after = m_cms->Cruises(row.camera);
        if (row.result != 0) {
            EXPECT_EQ(m_cms->Log().Count(CYQOP_cuSaveCruise), saves) << row.channel;
            EXPECT_EQ(after, before) << row.channel;
            EXPECT_EQ(P_Client_GetPTZTourData(row.channel, nullptr), 0) << row.channel;
            continue;
        }
        EXPECT_TRUE(Has(after, "<Cruise id=\"3\" name=\"1\"")) << row.channel << " " << after;
        EXPECT_EQ(Has(after, "name=\"yard\""), row.keepsYard) << row.channel << " " << after;
        EXPECT_EQ(Has(after, "name=\"gate\""), row.keepsYard) << row.channel << " " << after;
    }
}

// Removing a point (20) or deleting a cruise (21) on a channel whose cruises never loaded: the
// edit loads the cruises the CMS keeps first and changes them, instead of answering 0 having
// done nothing; a refused load refuses the edit (-405) and nothing is saved.
TEST_F(PtzServerE2eTest, RemovingOnAnUnloadedChannelEditsTheCruisesTheCmsKeeps) {
    struct Row {
        const char* channel;
        const char* camera;
        int command, p1, p2;
        int refuseStatus;  // 0: the load is answered
        int result;
        const char* kept;  // a part the saved document holds
        const char* gone;  // a part it no longer holds
    } rows[] = {
        {"a1-1-1", "a1-1$0", 20, 1, 1, 0, 0, "<PrePoint id=\"2\" code=\"6\"",
         "<PrePoint id=\"1\" code=\"5\""},
        {"a1-1-3", "a1-1$2", 21, 2, 0, 0, 0, "name=\"yard\"", "name=\"gate\""},
        {"a1-2-1", "a1-2$0", 20, 1, 1, 500, -405, "", ""},
        {"a1-2-2", "a1-2$1", 21, 2, 0, 500, -405, "", ""},
    };
    for (const Row& row : rows) {
        m_cms->SetCruises(row.camera, TwoCruises());
        if (row.refuseStatus) {
            m_cms->RefuseNext(CYQOP_cuLoadCruise, row.refuseStatus);
        }
        const size_t saves = m_cms->Log().Count(CYQOP_cuSaveCruise);
        EXPECT_EQ(P_Client_PTZControl(row.channel, row.command, row.p1, row.p2, 0, false),
                  row.result)
            << row.channel;
        const std::string after = m_cms->Cruises(row.camera);
        if (row.result != 0) {
            EXPECT_EQ(m_cms->Log().Count(CYQOP_cuSaveCruise), saves) << row.channel;
            EXPECT_EQ(after, TwoCruises()) << row.channel;
            continue;
        }
        EXPECT_EQ(m_cms->Log().Count(CYQOP_cuSaveCruise), saves + 1) << row.channel;
        EXPECT_TRUE(Has(after, row.kept)) << row.channel << " " << after;
        EXPECT_FALSE(Has(after, row.gone)) << row.channel << " " << after;
        EXPECT_TRUE(Has(after, "name=\"yard\"")) << row.channel << " " << after;
        EXPECT_TRUE(Has(TourData(row.channel), row.kept)) << row.channel;
    }
}

// Each edit reads the camera's cruises from the CMS first: when another desk changed them since
// they were read here, the edit is not made (-411) and the library holds the CMS's cruises, so
// that the next edit, made on what the operator then sees, keeps the other desk's work.
TEST_F(PtzServerE2eTest, AnEditKeepsTheCruisesAnotherDeskSavedSinceTheyWereRead) {
    m_cms->SetCruises("a1-1$1", TwoCruises());
    ASSERT_EQ(Load(kPtzLoadCruises, "a1-1-2"), 0);
    ASSERT_TRUE(bustest::WaitUntil([] { return Has(TourData("a1-1-2"), "name=\"gate\""); }));
    // Another desk adds cruise 3 and a point to cruise 1.
    const std::string elsewhere =
        "<CruiseConfig><Cruise id=\"1\" name=\"yard\" pointId=\"3\"><PrePoint id=\"1\" "
        "code=\"5\" stay=\"10\"/><PrePoint id=\"2\" code=\"6\" stay=\"10\"/><PrePoint id=\"3\" "
        "code=\"11\" stay=\"15\"/></Cruise><Cruise id=\"2\" name=\"gate\" pointId=\"1\"><PrePoint "
        "id=\"1\" code=\"7\" stay=\"20\"/></Cruise><Cruise id=\"3\" name=\"dock\" pointId=\"0\"/>"
        "</CruiseConfig>";
    m_cms->SetCruises("a1-1$1", elsewhere);
    const size_t saves = m_cms->Log().Count(CYQOP_cuSaveCruise);
    EXPECT_EQ(P_Client_PTZControl("a1-1-2", 19, 1, 9, 30, false), P_CLIENT_ERR_CRUISE_CHANGED);
    EXPECT_EQ(m_cms->Log().Count(CYQOP_cuSaveCruise), saves) << "nothing sent";
    EXPECT_EQ(m_cms->Cruises("a1-1$1"), elsewhere);
    EXPECT_TRUE(Has(TourData("a1-1-2"), "name=\"dock\"")) << TourData("a1-1-2");
    EXPECT_TRUE(Has(TourData("a1-1-2"), "code=\"11\"")) << TourData("a1-1-2");

    ASSERT_EQ(P_Client_PTZControl("a1-1-2", 19, 1, 9, 30, false), 0);
    const std::string saved = m_cms->Cruises("a1-1$1");
    EXPECT_TRUE(Has(saved, "name=\"dock\"")) << saved;
    EXPECT_TRUE(Has(saved, "code=\"11\"")) << saved;
    EXPECT_TRUE(Has(saved, "code=\"9\" stay=\"30\"")) << saved;
}

// An edit the library refuses (a preset above the highest it takes) or the CMS refuses (status
// 500 to the save) is told with its code and leaves the library's cruises as the CMS holds
// them: the refused point does not reach the CMS with the next edit.
TEST_F(PtzServerE2eTest, ARefusedCruiseEditLeavesTheCruisesAsTheCmsHoldsThem) {
    struct Row {
        const char* name;
        int preset;
        int refuseSaveStatus;  // 0: the save is answered
        int result;
    } rows[] = {
        {"a preset the library does not take", P_CLIENT_CRUISE_PRESET_MAX + 1, 0,
         P_CLIENT_ERR_PTZ_ARGUMENT},
        {"the CMS refuses the save", 12, 500, P_CLIENT_ERR_CRUISE_REFUSED},
    };
    m_cms->SetCruises("a1-1$1", TwoCruises());
    ASSERT_EQ(Load(kPtzLoadCruises, "a1-1-2"), 0);
    ASSERT_TRUE(bustest::WaitUntil([] { return Has(TourData("a1-1-2"), "name=\"gate\""); }));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.refuseSaveStatus) {
            m_cms->RefuseNext(CYQOP_cuSaveCruise, row.refuseSaveStatus);
        }
        EXPECT_EQ(P_Client_PTZControl("a1-1-2", 19, 2, row.preset, 30, false), row.result);
        EXPECT_EQ(m_cms->Cruises("a1-1$1"), TwoCruises());
        const std::string held = TourData("a1-1-2");
        EXPECT_FALSE(Has(held, "code=\"" + std::to_string(row.preset) + "\"")) << held;
        EXPECT_TRUE(Has(held, "name=\"gate\"")) << held;
    }
    ASSERT_EQ(P_Client_PTZControl("a1-1-2", 19, 2, 8, 30, false), 0);
    const std::string saved = m_cms->Cruises("a1-1$1");
    EXPECT_FALSE(Has(saved, "code=\"12\"")) << saved;
    EXPECT_TRUE(Has(saved, "code=\"8\" stay=\"30\"")) << saved;
}

// One thread loads a channel's cruises again and again (as live opens of it do) while another
// prints the list, starts and stops a cruise of it and adds points (saved by the CMS module's
// thread). Each load answer replaces the list; no reader may touch a freed one (sanitized runs).
TEST_F(PtzServerE2eTest, TwoThreadsLoadAndReadOneCruiseList) {
    m_cms->SetCruises("a1-1$1", TwoCruises());
    ASSERT_EQ(Load(kPtzLoadCruises, "a1-1-2"), 0);
    ASSERT_TRUE(sendral::test::WaitUntil([] { return Has(TourData("a1-1-2"), "yard"); }));

    constexpr size_t kLoads = 200;
    const size_t asked = m_cms->Log().Count(CYQOP_cuLoadCruise);
    std::atomic<bool> loading{true};
    std::atomic<int> loadFailures{0};
    std::thread loader([&] {
        for (size_t i = 1; i <= kLoads; ++i) {
            const bool sent = Load(kPtzLoadCruises, "a1-1-2") == 0 &&
                              m_cms->Log().WaitForOperation(CYQOP_cuLoadCruise, asked + i, kWaitMs);
            loadFailures += sent ? 0 : 1;
        }
        loading = false;
    });
    int reads = 0;
    int badReads = 0;
    int badStarts = 0;
    int badEdits = 0;
    while (loading) {
        const std::string tour = TourData("a1-1-2");
        badReads += Has(tour, "name=\"yard\"") && Has(tour, "name=\"gate\"") ? 0 : 1;
        ++reads;
        if (reads % 10 == 0) {  // each start sends the camera to a preset
            badStarts += P_Client_PTZControl("a1-1-2", 17, 1, 0, 0, false) == 0 ? 0 : 1;
            badStarts += P_Client_PTZControl("a1-1-2", 18, 1, 0, 0, true) == 0 ? 0 : 1;
        }
        if (reads % 250 == 0) {
            badEdits += P_Client_PTZControl("a1-1-2", 19, 2, 8, 5, false) == 0 ? 0 : 1;
        }
    }
    loader.join();
    EXPECT_EQ(loadFailures.load(), 0);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(badReads, 0);
    EXPECT_EQ(badStarts, 0);
    EXPECT_EQ(badEdits, 0);
}

}  // namespace
