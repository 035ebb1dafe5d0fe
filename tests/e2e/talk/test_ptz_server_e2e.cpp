// PTZ on the server path through the real SDK and the real PTZ processor: logged in to the
// simulated CMS with the devices granted on the simulated DMS, P_Client_PTZControl sends
// movements, lens commands, presets and the server's cruise to the DMS with its codes; the
// preset and cruise lists of a channel load from the CMS and are read back through the exports.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sdk/core/ApiFrame.h"
#include "sdk/core/Clock.h"
#include "sdk/core/DataStoreRecords.h"
#include "sdk/core/LiveCodes.h"
#include "sdk/core/LogicMdl.h"
#include "sdk/core/SDKContext.h"
#include "sdk/media/MediaCoreParts.h"
#include "sdk/protocol/CYQDmsMessages.h"
#include "tests/sdk/core/BusTestKit.h"
#include "tests/sdk/core/SessionTestKit.h"

using namespace sessiontest;

namespace {

class PtzServerE2e : public SessionTest {
protected:
    void SetUp() override {
        InstallCoreParts(MediaCoreParts());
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
        InstallCoreParts(CoreParts{});
    }
    // Asks for a channel's presets or cruises as starting its live view does.
    void Load(int32_t code, const char* channel) {
        LogicMsgBody body;
        body.code = code;
        body.SetTextA(channel);
        CSDKContext::Instance().PutRequest(&body);
        ASSERT_EQ(PostLogicMsg(body, CSDKContext::Instance().GetLogicMdl().get()), 0);
    }
};

// Interface command -> what the DMS receives: moves as cuPtz (direct = internal code, step =
// speed), zoom out as camera operation 2 with the speed, presets as cuPrePoint (1 go to, 2 set, 3 clear), the
// server's cruise as cuPtz 21 (start) / 22 (stop); every one on the channel the id names.
TEST_F(PtzServerE2e, ExportCommandsReachTheDmsWithTheirCodes) {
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
TEST_F(PtzServerE2e, PresetAndCruiseListsLoadFromTheCms) {
    // The CMS names a camera by device and channel index from 0: channel a1-1-2 is "a1-1$1".
    m_cms->SetPresets("a1-1$1", {{3, "gate"}, {5, "door"}});
    m_cms->SetCruises("a1-1$1",
                      "<CruiseConfig><Cruise id=\"1\" name=\"yard\" pointId=\"1\"><PrePoint "
                      "id=\"1\" code=\"5\" stay=\"10\"/></Cruise></CruiseConfig>");
    ASSERT_EQ(P_Client_GetPTZTourData("a1-1-2", nullptr), 0);  // nothing loaded yet
    Load(kPtzLoadPresets, "a1-1-2");
    Load(kPtzLoadCruises, "a1-1-2");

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

}  // namespace
