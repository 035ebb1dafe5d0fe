// PTZ control: the command table, the cruise-edit ranges, the requests each path posts to the
// PTZ processor (a scripted participant here), held movements, cruise saves and their answers,
// cruise stepping on a clock the test moves, presets and the cruise document.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/api/AppPTZProcessor.h"
#include "sdk/core/bus/PtzCommands.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/store/DataStore.h"
#include "tests/sdk/core/BusTestSupport.h"

using bustest::ScriptedParts;
using bustest::ScriptedProcessor;
using bustest::WaitUntil;

namespace {

TEST(PtzCommands, InterfaceNumbersToInternalCodes) {
    const int expected[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                            13, 14, 22, 36, 37, 25, 25, 33, 34, 35, 30};
    for (int command = 0; command <= 22; ++command) {
        EXPECT_EQ(PtzInternalCode(command), expected[command]) << command;
    }
    for (int command : {-1, 23, 100}) {
        EXPECT_EQ(PtzInternalCode(command), -1) << command;
    }
}

TEST(PtzCommands, CruiseEditRanges) {
    struct Case {
        int32_t internal;
        int p1, p2, p3;
        bool valid;
    } cases[] = {
        {kPtzAddPoint, 1, 1, 5, true},        {kPtzAddPoint, 128, 128, 600, true},
        {kPtzAddPoint, 0, 0, 5, true},        {kPtzAddPoint, 1, 1, 4, false},
        {kPtzAddPoint, 1, 1, 601, false},     {kPtzAddPoint, 129, 1, 10, false},
        {kPtzAddPoint, 1, 129, 10, false},    {kPtzAddPoint, -1, 1, 10, false},
        {kPtzAddPoint, 1, -1, 10, false},     {kPtzRemovePoint, 1, 1, 0, true},
        {kPtzRemovePoint, 1, 0, 0, false},    {kPtzRemovePoint, 1, 129, 0, false},
        {kPtzRemovePoint, -5, 1, 0, false},   {kPtzDeleteCruise, 128, 0, 0, true},
        {kPtzDeleteCruise, 129, 0, 0, false}, {kPtzDeleteCruise, -1, 0, 0, false},
        {kPtzGotoPreset, -1, -1, -1, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PtzCruiseArgumentsValid(c.internal, c.p1, c.p2, c.p3), c.valid)
            << c.internal << " " << c.p1 << " " << c.p2 << " " << c.p3;
    }
}

struct StatusLog {
    std::mutex lock;
    std::vector<std::pair<int, std::string>> presets;  // param, channel text
    static void Callback(int type, int param, const char*, int, int, const void* extra,
                         void* user) {
        if (type != P_CLIENT_STATUS_PRESET) {
            return;
        }
        auto* self = static_cast<StatusLog*>(user);
        std::lock_guard<std::mutex> guard(self->lock);
        self->presets.push_back({param, extra ? static_cast<const char*>(extra) : "(null)"});
    }
    size_t Count() {
        std::lock_guard<std::mutex> guard(lock);
        return presets.size();
    }
};

class PtzExportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = Timeouts();
        Timeouts().cruiseSaveMs = 2000;
        ASSERT_EQ(P_Client_Init(&StatusLog::Callback, &m_status), 0);
        m_core = CSDKContext::Instance().GetLogicMdl();
        m_core->Store().loggedIn = 1;
        m_ptz = m_parts.Get(kModulePtz);
    }
    void TearDown() override {
        CAppPTZCruiseProcess::Instance().SetClock(nullptr);
        m_core.reset();
        P_Client_ClearUp();
        Timeouts() = m_saved;
    }
    // The requests module 3 received with this code.
    std::vector<LogicMsgBody> Received(int32_t code) {
        std::vector<LogicMsgBody> out;
        for (const LogicMsg& m : m_ptz->Requests()) {
            if (m.body.code == code) {
                out.push_back(m.body);
            }
        }
        return out;
    }
    bool WaitReceived(int32_t code, size_t count) {
        return WaitUntil([&] { return Received(code).size() >= count; });
    }
    // Module 3 answers every cruise save with this result, and every cruise load with 0 (the
    // server keeps no cruises for the channel).
    void AnswerSaves(int32_t result) {
        m_ptz->SetOnRequest([result](ScriptedProcessor& self, const LogicMsg& msg) {
            if (msg.body.code == kCodeSaveCruises) {
                self.Answer(msg, result, 0);
            } else if (msg.body.code == kCodeLoadCruises) {
                self.Answer(msg, kBusOk, 0);
            }
            return 0;
        });
    }
    // The channel's cruise of that id, or null (the test's own thread is the only one editing).
    CruiseRunInfo* Cruise(const char* channel, int id) {
        CruiseRunInfo* found = nullptr;
        m_core->Store().ReadCruiseList(channel, [&](XMLCruiseConfigParser* list) {
            found = list ? list->FindCruise(id) : nullptr;
            return 0;
        });
        return found;
    }

    ScriptedParts m_parts;
    SdkTimeouts m_saved;
    StatusLog m_status;
    std::shared_ptr<CLogicMdl> m_core;
    ScriptedProcessor* m_ptz = nullptr;
};

TEST_F(PtzExportsTest, PresetRequestsOnBothPaths) {
    for (int visit : {0, 1}) {
        m_core->Store().visitType = visit;
        const std::string channel = "cam-" + std::to_string(visit);
        const char* ch = channel.c_str();
        ASSERT_EQ(P_Client_PTZControl(ch, 14, 5, 0, 0, false), 0);
        ASSERT_EQ(P_Client_PTZControl(ch, 15, 6, 0, 0, false), 0);
        ASSERT_EQ(P_Client_PTZControl(ch, 16, 7, 0, 0, false), 0);
        ASSERT_TRUE(WaitReceived(kCodePresetAction, 2u * (visit + 1)));
        const LogicMsgBody go = Received(kCodeGotoPreset).back();
        EXPECT_EQ(go.w[0], 5);
        EXPECT_EQ(go.w[1], 1);
        EXPECT_EQ(go.W64(6), 1);
        EXPECT_STREQ(go.textA, ch);
        std::vector<LogicMsgBody> presets = Received(kCodePresetAction);
        const LogicMsgBody& set = presets[presets.size() - 2];
        const LogicMsgBody& clear = presets.back();
        EXPECT_EQ(set.w[0], 6);
        EXPECT_EQ(set.w[1], 2);
        EXPECT_EQ(set.W64(6), 1);
        EXPECT_STREQ(set.textB, ch);
        EXPECT_EQ(clear.w[0], 7);
        EXPECT_EQ(clear.w[1], 3);
        EXPECT_EQ(clear.W64(6), 0);
        EXPECT_STREQ(clear.textA, ch);
        EXPECT_STREQ(clear.textB, ch);
    }
}

TEST_F(PtzExportsTest, DirectPathSendsMovesAndRefusesCruises) {
    m_core->Store().visitType = 1;
    ASSERT_EQ(P_Client_PTZControl("cam-1", 3, 40, 0, 0, false), 0);
    ASSERT_EQ(P_Client_PTZControl("cam-1", 11, 20, 0, 0, true), 0);
    ASSERT_TRUE(WaitReceived(kCodePtzLens, 1));
    const LogicMsgBody move = Received(kCodePtzMove).at(0);
    EXPECT_EQ(move.w[0], 4);  // the internal code, as on the server path
    EXPECT_EQ(move.w[1], 40);
    EXPECT_EQ(move.W64(4), 0);
    EXPECT_EQ(move.W64(6), 0);
    const LogicMsgBody lens = Received(kCodePtzLens).at(0);
    EXPECT_EQ(lens.w[0], 12);
    EXPECT_EQ(lens.W64(6), 1);
    for (int command : {17, 18, 19, 20, 21, 22, 23, -1}) {
        EXPECT_EQ(P_Client_PTZControl("cam-1", command, 1, 1, 10, false), -400) << command;
    }
    EXPECT_FALSE(CAppPTZProcessor::Instance().IsRunning());
}

TEST_F(PtzExportsTest, HeldMoveRepeatsUntilStopped) {
    Timeouts().ptzRepeatMs = 1;
    ASSERT_EQ(P_Client_PTZControl("cam-1", 2, 33, 0, 0, false), 0);
    ASSERT_TRUE(CAppPTZProcessor::Instance().IsRunning());
    ASSERT_TRUE(WaitReceived(kCodePtzMove, 3));
    for (const LogicMsgBody& move : Received(kCodePtzMove)) {
        EXPECT_EQ(move.w[0], 3);  // the internal code on the server path
        EXPECT_EQ(move.w[1], 33);
        EXPECT_EQ(move.W64(6), 0);
        EXPECT_STREQ(move.textA, "cam-1");
    }
    // A new held command replaces the old one in the running thread.
    ASSERT_EQ(P_Client_PTZControl("cam-1", 8, 9, 0, 0, false), 0);
    ASSERT_TRUE(WaitReceived(kCodePtzLens, 2));
    EXPECT_EQ(Received(kCodePtzLens).back().w[0], 9);
    ASSERT_EQ(P_Client_PTZControl("cam-1", 8, 9, 0, 0, true), 0);
    EXPECT_FALSE(CAppPTZProcessor::Instance().IsRunning());
    // Any other server-path command stops a held one too.
    ASSERT_EQ(P_Client_PTZControl("cam-1", 1, 1, 0, 0, false), 0);
    ASSERT_EQ(P_Client_PTZControl("cam-1", 14, 1, 0, 0, false), 0);
    EXPECT_FALSE(CAppPTZProcessor::Instance().IsRunning());
}

// The server link drops during a hold: the stop is refused like any call, but the repeats end.
TEST_F(PtzExportsTest, HeldMoveStopsWhileLoggedOut) {
    Timeouts().ptzRepeatMs = 1;
    ASSERT_EQ(P_Client_PTZControl("cam-1", 0, 5, 0, 0, false), 0);
    ASSERT_TRUE(CAppPTZProcessor::Instance().IsRunning());
    m_core->Store().loggedIn = 0;
    EXPECT_EQ(P_Client_PTZControl("cam-1", 14, 1, 0, 0, false), P_CLIENT_ERR_NOT_LOGGED_IN);
    EXPECT_TRUE(CAppPTZProcessor::Instance().IsRunning()) << "only a stop ends the hold";
    EXPECT_EQ(P_Client_PTZControl("cam-1", 0, 5, 0, 0, true), P_CLIENT_ERR_NOT_LOGGED_IN);
    EXPECT_FALSE(CAppPTZProcessor::Instance().IsRunning());
}

TEST_F(PtzExportsTest, CruiseEditsSaveAndMapTheAnswer) {
    AnswerSaves(0);
    EXPECT_EQ(P_Client_PTZControl("cam-1", 19, 3, 7, 4, false), -400);
    EXPECT_EQ(P_Client_PTZControl("cam-1", 19, 3, 7, 601, false), -400);
    EXPECT_EQ(Received(kCodeSaveCruises).size(), 0u);
    ASSERT_EQ(P_Client_PTZControl("cam-1", 19, 3, 7, 5, false), 0);
    CruiseRunInfo* cruise = Cruise("cam-1", 3);
    ASSERT_NE(cruise, nullptr);
    EXPECT_STREQ(cruise->GetName(), "1");
    ASSERT_EQ(cruise->GetPointCount(), 1);
    EXPECT_EQ(cruise->GetFirstPoint()->GetId(), 1);
    EXPECT_EQ(cruise->GetFirstPoint()->GetCode(), 7);
    EXPECT_EQ(cruise->GetFirstPoint()->GetStay(), 5);
    const LogicMsgBody save = Received(kCodeSaveCruises).at(0);
    EXPECT_STREQ(save.textA, "cam-1");
    EXPECT_EQ(save.w[0], 0);

    // A refused save leaves the list as it was read: the refused point is not sent with the
    // next edit.
    AnswerSaves(kBusNotHandled);
    EXPECT_EQ(P_Client_PTZControl("cam-1", 19, 3, 8, 10, false), -409);
    ASSERT_NE(Cruise("cam-1", 3), nullptr);
    EXPECT_EQ(Cruise("cam-1", 3)->GetPointCount(), 1);
    // Saves go unanswered, loads are answered.
    m_ptz->SetOnRequest([](ScriptedProcessor& self, const LogicMsg& msg) {
        if (msg.body.code == kCodeLoadCruises) {
            self.Answer(msg, kBusOk, 0);
        }
        return 0;
    });
    Timeouts().cruiseSaveMs = 20;
    EXPECT_EQ(P_Client_PTZControl("cam-1", 20, 3, 1, 0, false), -408);
    EXPECT_EQ(Cruise("cam-1", 3)->GetPointCount(), 1) << "as read: the save's outcome is unknown";
    // The call gave up waiting; its save may reach the module only now.
    ASSERT_TRUE(WaitReceived(kCodeSaveCruises, 3u));
    // Nothing to remove: no save is sent, but the list is read from the server first.
    const size_t saves = Received(kCodeSaveCruises).size();
    const size_t loads = Received(kCodeLoadCruises).size();
    EXPECT_EQ(P_Client_PTZControl("cam-1", 20, 9, 1, 0, false), 0);
    EXPECT_EQ(Received(kCodeLoadCruises).size(), loads + 1) << "every edit reads the list first";
    // A channel without a list loads it before a removal; unanswered, nothing is removed.
    m_ptz->SetOnRequest(nullptr);
    Timeouts().cruiseLoadMs = 20;
    EXPECT_EQ(P_Client_PTZControl("cam-2", 21, 9, 0, 0, false), -405);
    EXPECT_EQ(P_Client_PTZControl("cam-2", 20, 9, 1, 0, false), -405);
    EXPECT_TRUE(WaitReceived(kCodeLoadCruises, loads + 3));  // unanswered loads may come late
    EXPECT_EQ(Received(kCodeLoadCruises).size(), loads + 3);
    EXPECT_EQ(Received(kCodeSaveCruises).size(), saves);
}

// Every edit loads the channel's cruises first (also when the store holds a list), so that the
// save keeps the cruises the server has; without a list the edit is refused and nothing is saved.
TEST_F(PtzExportsTest, AddingAPointLoadsTheChannelsCruisesFirst) {
    enum LoadAnswer { kAnswerOk, kAnswerRefused, kNoAnswer, kListHeld };
    struct Case {
        LoadAnswer load;
        int result;
        size_t loads;
        size_t saves;
    } cases[] = {
        {kAnswerOk, 0, 1, 1},
        {kAnswerRefused, -405, 1, 0},
        {kNoAnswer, -405, 1, 0},
        {kListHeld, 0, 1, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Only the unanswered load waits its time-out out; answered ones never meet it.
        Timeouts().cruiseLoadMs = c.load == kNoAnswer ? 50 : 600000;
        const std::string channel = "cam-" + std::to_string(++n);
        m_ptz->SetOnRequest([load = c.load](ScriptedProcessor& self, const LogicMsg& msg) {
            if (msg.body.code == kCodeSaveCruises) {
                self.Answer(msg, kBusOk, 0);
            } else if (msg.body.code == kCodeLoadCruises && load != kNoAnswer) {
                self.Answer(msg, load == kAnswerRefused ? kBusHttpStatus : kBusOk, 0);
            }
            return 0;
        });
        if (c.load == kListHeld) {
            auto list = std::make_unique<XMLCruiseConfigParser>();
            list->AddCruise(7, "kept");
            m_core->Store().SetCruiseList(channel, std::move(list));
        }
        const size_t loads = Received(kCodeLoadCruises).size();
        const size_t saves = Received(kCodeSaveCruises).size();
        EXPECT_EQ(P_Client_PTZControl(channel.c_str(), 19, 3, 7, 5, false), c.result) << n;
        // A load the call gave up on may reach the module after the call returned.
        EXPECT_TRUE(WaitReceived(kCodeLoadCruises, loads + c.loads)) << n;
        EXPECT_TRUE(WaitReceived(kCodeSaveCruises, saves + c.saves)) << n;
        EXPECT_EQ(Received(kCodeLoadCruises).size() - loads, c.loads) << n;
        EXPECT_EQ(Received(kCodeSaveCruises).size() - saves, c.saves) << n;
        EXPECT_EQ(m_core->Store().HasCruiseList(channel), c.result == 0) << n;
        if (c.loads) {
            EXPECT_STREQ(Received(kCodeLoadCruises).back().textA, channel.c_str());
        }
        if (c.load == kListHeld) {
            EXPECT_NE(Cruise(channel.c_str(), 7), nullptr) << "the held list was edited";
            EXPECT_NE(Cruise(channel.c_str(), 3), nullptr);
        }
    }
}

// Requests that no call waits for (movements, presets, cruise steps) are not kept in the
// library's request table, so a server that never answers them leaves nothing behind.
TEST_F(PtzExportsTest, UnansweredPtzRequestsLeaveNothingKept) {
    AnswerSaves(0);
    ASSERT_EQ(P_Client_PTZControl("cam-1", 19, 1, 7, 5, false), 0);
    m_ptz->SetOnRequest(nullptr);  // from here on module 3 answers nothing
    const size_t kept = CSDKContext::Instance().RequestCount();
    for (int visit : {0, 1}) {
        m_core->Store().visitType = visit;
        for (int command : {14, 15, 16, 22}) {
            const int expected = visit == 1 && command == 22 ? -400 : 0;  // server path only
            ASSERT_EQ(P_Client_PTZControl("cam-1", command, 2, 0, 0, false), expected) << command;
        }
        ASSERT_EQ(P_Client_PTZControl("cam-1", 3, 9, 0, 0, false), 0);
        ASSERT_EQ(P_Client_PTZControl("cam-1", 3, 9, 0, 0, true), 0);
    }
    m_core->Store().visitType = 0;
    ASSERT_EQ(P_Client_PTZControl("cam-1", 17, 1, 0, 0, false), 0);  // the cruise's first step
    ASSERT_TRUE(WaitReceived(kCodePresetAction, 4));
    ASSERT_TRUE(WaitReceived(kCodeGotoPreset, 3));
    ASSERT_TRUE(WaitReceived(kCodePtzMove, 2));
    EXPECT_EQ(CSDKContext::Instance().RequestCount(), kept);
}

TEST_F(PtzExportsTest, CruiseStartChecks) {
    AnswerSaves(0);
    EXPECT_EQ(P_Client_PTZControl("cam-1", 17, 1, 0, 0, false), -405);  // no list
    ASSERT_EQ(P_Client_PTZControl("cam-1", 19, 1, 7, 5, false), 0);
    EXPECT_EQ(P_Client_PTZControl("cam-1", 17, 2, 0, 0, false), -405);  // no such cruise
    ASSERT_EQ(P_Client_PTZControl("cam-1", 20, 1, 1, 0, false), 0);     // now empty
    EXPECT_EQ(P_Client_PTZControl("cam-1", 17, 1, 0, 0, false), -406);
    EXPECT_EQ(m_core->Store().GetRunningCruise("cam-1"), nullptr);
}

TEST_F(PtzExportsTest, RunningCruiseStepsOnTheCruiseClock) {
    Timeouts().cruisePassMs = 3600000;  // the thread's own passes: only its first one
    // Static: the cruise thread may read its clock until TearDown takes the clock back.
    static std::atomic<int64_t> now;
    now = 1000;
    CAppPTZCruiseProcess::Instance().SetClock([] { return now.load(); });
    AnswerSaves(0);
    // Presets 11, 12, 13 with dwells 2, 3 and 1 seconds.
    ASSERT_EQ(P_Client_PTZControl("cam-1", 19, 4, 11, 5, false), 0);
    CruiseRunInfo* cruise = Cruise("cam-1", 4);
    ASSERT_NE(cruise, nullptr);
    cruise->GetFirstPoint()->SetStay(2);
    cruise->AddPoint(12, 3);
    cruise->AddPoint(13, 1);

    ASSERT_EQ(P_Client_PTZControl("cam-1", 17, 4, 0, 0, false), 0);
    ASSERT_TRUE(WaitReceived(kCodeGotoPreset, 1));
    EXPECT_EQ(m_core->Store().GetRunningCruise("cam-1"), cruise);
    struct Step {
        int64_t at;
        size_t sent;     // go-to-preset requests in all after this time
        int32_t preset;  // the last one
    } steps[] = {
        {1000, 1, 11}, {2999, 1, 11}, {3000, 2, 12}, {5999, 2, 12},
        {6000, 3, 13}, {6999, 3, 13}, {7000, 4, 11}, {9000, 5, 12},
    };
    for (const Step& step : steps) {
        now = step.at;
        CAppPTZCruiseProcess::Pass(m_core->Store(), m_core.get(), [&] { return now.load(); });
        ASSERT_TRUE(WaitReceived(kCodeGotoPreset, step.sent)) << step.at;
        std::vector<LogicMsgBody> sent = Received(kCodeGotoPreset);
        EXPECT_EQ(sent.size(), step.sent) << step.at;
        EXPECT_EQ(sent.back().w[0], step.preset) << step.at;
        EXPECT_EQ(sent.back().w[1], 0);
        EXPECT_EQ(sent.back().W64(6), 2);
    }
    // Stopping leaves the cruise in the list; deleting a running cruise takes it out first.
    ASSERT_EQ(P_Client_PTZControl("cam-1", 18, 4, 0, 0, true), 0);
    EXPECT_EQ(m_core->Store().GetRunningCruise("cam-1"), nullptr);
    EXPECT_NE(Cruise("cam-1", 4), nullptr);
    ASSERT_EQ(P_Client_PTZControl("cam-1", 17, 4, 0, 0, false), 0);
    ASSERT_EQ(P_Client_PTZControl("cam-1", 21, 4, 0, 0, false), 0);
    EXPECT_EQ(m_core->Store().GetRunningCruise("cam-1"), nullptr);
    EXPECT_EQ(Cruise("cam-1", 4), nullptr);
    now = 100000;
    EXPECT_EQ(CAppPTZCruiseProcess::Pass(m_core->Store(), m_core.get(), [&] { return now.load(); }),
              0);
}

TEST_F(PtzExportsTest, PresetAnswersKeepTheTable) {
    std::atomic<int32_t> answerResult{0};
    std::atomic<int32_t> answerWord{0};
    m_ptz->SetOnRequest([&](ScriptedProcessor& self, const LogicMsg& msg) {
        if (msg.body.code == kCodePresetAction) {
            // As the PTZ processor: a success carries the request's words back.
            self.Answer(msg, answerResult, answerResult == 0 ? msg.body.w[0] : answerWord.load());
        }
        return 0;
    });
    ASSERT_EQ(P_Client_PTZControl("cam-1", 15, 9, 0, 0, false), 0);
    ASSERT_EQ(P_Client_PTZControl("cam-1", 15, 4, 0, 0, false), 0);
    ASSERT_TRUE(WaitUntil([&] { return m_status.Count() == 2; }));
    int out[1 + 9 * 3] = {};
    out[19] = -7;  // after two records
    ASSERT_EQ(P_Client_GetPrePonitData("cam-1", out), 0);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 4);  // ascending preset numbers
    EXPECT_STREQ(reinterpret_cast<const char*>(&out[2]), "cam-1");
    EXPECT_EQ(out[10], 9);
    EXPECT_EQ(out[19], -7);
    ASSERT_EQ(P_Client_PTZControl("cam-1", 16, 9, 0, 0, false), 0);
    ASSERT_TRUE(WaitUntil([&] { return m_status.Count() == 3; }));
    ASSERT_EQ(P_Client_GetPrePonitData("cam-1", out), 0);
    EXPECT_EQ(out[0], 1);
    answerResult = 6;
    answerWord = 524;
    ASSERT_EQ(P_Client_PTZControl("cam-1", 15, 5, 0, 0, false), 0);
    ASSERT_TRUE(WaitUntil([&] { return m_status.Count() == 4; }));
    std::lock_guard<std::mutex> guard(m_status.lock);
    EXPECT_EQ(m_status.presets[0], (std::pair<int, std::string>{2, "cam-1"}));
    EXPECT_EQ(m_status.presets[2], (std::pair<int, std::string>{3, "cam-1"}));
    EXPECT_EQ(m_status.presets[3], (std::pair<int, std::string>{-410, "(null)"}));
}

TEST_F(PtzExportsTest, PresetReadsAtMost256) {
    int untouched[4] = {-1, -1, -1, -1};
    EXPECT_EQ(P_Client_GetPrePonitData("cam-1", untouched), 0);  // no table: out untouched
    EXPECT_EQ(untouched[0], -1);
    EXPECT_EQ(P_Client_GetPrePonitData("cam-1", nullptr), -52);
    std::vector<PresetRecord> many(300);
    for (int i = 0; i < 300; ++i) {
        many[static_cast<size_t>(i)].number = i + 1;
    }
    m_core->Store().SetPresets("cam-1", many);
    std::vector<int> out(1 + 9 * 256 + 1, -5);
    ASSERT_EQ(P_Client_GetPrePonitData("cam-1", out.data()), 0);
    EXPECT_EQ(out[0], 256);
    EXPECT_EQ(out[1 + 9 * 255], 256);
    EXPECT_EQ(out.back(), -5);
}

TEST_F(PtzExportsTest, TourDataIsTheCruiseDocument) {
    EXPECT_EQ(P_Client_GetPTZTourData("cam-1", nullptr), 0);
    AnswerSaves(0);
    ASSERT_EQ(P_Client_PTZControl("cam-1", 19, 2, 6, 15, false), 0);
    EXPECT_EQ(P_Client_GetPTZTourData("cam-1", nullptr), 7168);
    std::vector<char> buffer(7168);
    const int length = P_Client_GetPTZTourData("cam-1", buffer.data());
    ASSERT_GT(length, 0);
    const std::string text(buffer.data(), static_cast<size_t>(length));
    EXPECT_NE(text.find("<Cruise id=\"2\" name=\"1\" pointId=\"1\""), std::string::npos) << text;
    EXPECT_NE(text.find("<PrePoint id=\"1\" code=\"6\" stay=\"15\""), std::string::npos) << text;
}

}  // namespace
