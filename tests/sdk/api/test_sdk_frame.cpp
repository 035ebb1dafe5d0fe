// The exported-interface frame: start and clear-up, the initialised and logged-in checks, the
// request table, and waiting calls that get exactly their own answer over the running bus.

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "sdk/api/ApiFrame.h"
#include "sdk/core/bus/Clock.h"
#include "sdk/core/bus/RequestWaiter.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/store/DataStore.h"
#include "tests/sdk/core/BusTestSupport.h"
#include "tests/support/WaitUntil.h"

using bustest::Body;
using bustest::ScriptedParts;
using bustest::ScriptedProcessor;
using bustest::WaitUntil;

namespace {

// Exercises the exported calls and the request table against the single CSDKContext instance that
// tests in one process share. Some tests call the exports directly and compare return codes.
// Others post a CApiCall to the running core, where either the bus itself or a scripted PTZ
// processor answers, and check that the waiting call gets the answer carrying its own sequence
// number. ScriptedParts must exist before P_Client_Init, because the core takes its media
// processors from the parts in place when it is built. What one test leaves in the context could
// reach the next, so the fixture clears up after each one.
class SdkFrameTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT has ended the test early. Tests that never started the SDK, or
    // already cleared it up, can share it because clear-up returns 0 in those states too.
    void TearDown() override { P_Client_ClearUp(); }
};

// One exported call with its arguments already bound, so a loop can run unlike signatures the same
// way; the name only labels a failure.
struct ExportCase {
    const char* name;
    std::function<int()> call;
};

// The arguments are static because the lambdas run after this function has returned, and lambdas
// may use statics without capturing them. They are also shared: what one call writes is still
// there for the next call and the next round.
std::vector<ExportCase> CoreExports() {
    static char buffer[64];
    static int word;
    static unsigned int uword;
    static OrvDevice_Info device;
    static OrvChannel_Info channel;
    static P_Client_RealPlayParam live{};
    static P_Client_QueryRecordParam query{};
    // Only an opaque non-null value, with no real window behind it. It is a plain local, so the
    // lambdas that use it must capture it by value.
    HWND window = reinterpret_cast<HWND>(0x1234);
    return {
        {"LoginServer", [] { return P_Client_LoginServer("cms", 8000, "u", "p", 0); }},
        {"GetDevicesLen", [] { return P_Client_GetDevicesLen(); }},
        {"GetDevices", [] { return P_Client_GetDevices(buffer, sizeof buffer); }},
        {"GetDeviceCount", [] { return P_Client_GetDeviceCount(&word); }},
        {"GetDeviceList",
         [] {
             // The count is set right before the call because other cases also pass word and may
             // have changed it, while device has room for a single entry.
             word = 1;
             return P_Client_GetDeviceList(&device, &word);
         }},
        {"GetChannelInfo", [] { return P_Client_GetChannelInfo("c", &channel); }},
        {"GetDeviceStatus", [] { return P_Client_GetDeviceStatus("d"); }},
        {"SetVisitType", [] { return P_Client_SetVisitType(1); }},
        {"SetMediaProtocol", [] { return P_Client_SetMediaProtocol(1); }},
        {"ConnectRealPlay", [] { return P_Client_ConnectRealPlay(&live); }},
        {"StopRealPlay", [window] { return P_Client_StopRealPlay(window, false); }},
        {"Capture", [window] { return P_Client_Capture(window, "/tmp/x.jpg"); }},
        {"StartTalk", [] { return P_Client_StartTalk("d", 0, 0); }},
        {"StopTalk", [] { return P_Client_StopTalk(200443); }},
        {"QueryRecord", [] { return P_Client_QueryRecord(&query); }},
        {"PTZControl", [] { return P_Client_PTZControl("c", 1, 1, 0, 0, false); }},
        {"GetPrePonitData", [] { return P_Client_GetPrePonitData("c", &word); }},
        {"GetDataInfo", [] { return P_Client_GetDataInfo(3, nullptr, 0); }},
        {"SaveDataInfo", [] { return P_Client_SaveDataInfo(3, "x", 1); }},
        {"ReloadDataInfo", [] { return P_Client_ReloadDataInfo(3, 1000); }},
        {"SetDeviceConfig", [] { return P_Client_SetDeviceConfig(0, "d", 0, buffer, 4); }},
        {"GetDeviceConfig",
         [] { return P_Client_GetDeviceConfig(0, "d", 0, buffer, sizeof buffer, &uword); }},
        {"ModifyPassword", [] { return P_Client_ModifyPassword("a", "b"); }},
        {"GetFenceList", [] { return P_Client_GetFenceList(buffer, &word, 1000); }},
        {"UpdateEmapInfo", [] { return P_Client_UpdateEmapInfo(); }},
        {"StopDownloadByTime", [] { return P_Client_StopDownloadByTime(300664, 1); }},
    };
}

// Runs the same table in three states. A new export that needs a started SDK belongs in
// CoreExports, which covers it before the start, while running and after clear-up.
TEST_F(SdkFrameTest, CoreExportsAnswerMinus50BeforeInitAndAfterClearUp) {
    for (const ExportCase& c : CoreExports()) {
        EXPECT_EQ(c.call(), P_CLIENT_ERR_NOT_INITIALISED) << c.name << " before init";
    }
    ASSERT_EQ(P_Client_Init(nullptr, nullptr), 0);
    for (const ExportCase& c : CoreExports()) {
        // Only the not-initialised code is ruled out here. Without a completed login or a real
        // device, many of these calls may still fail for reasons of their own, so no exact result
        // is expected.
        EXPECT_NE(c.call(), P_CLIENT_ERR_NOT_INITIALISED) << c.name << " after init";
    }
    ASSERT_EQ(P_Client_ClearUp(), 0);
    for (const ExportCase& c : CoreExports()) {
        EXPECT_EQ(c.call(), P_CLIENT_ERR_NOT_INITIALISED) << c.name << " after clear-up";
    }
    EXPECT_EQ(P_Client_ClearUp(), 0) << "a second clear-up is harmless";
}

// The start comes first because the initialised check is made before the login check: without it
// these calls would answer -50 and never show -51. No login is attempted, so the session stays
// closed throughout.
TEST_F(SdkFrameTest, SessionExportsAnswerMinus51UntilLoggedIn) {
    ASSERT_EQ(P_Client_Init(nullptr, nullptr), 0);
    static char buffer[16];
    static int count;
    const ExportCase cases[] = {
        {"GetDevicesLen", [] { return P_Client_GetDevicesLen(); }},
        {"GetDevices", [] { return P_Client_GetDevices(buffer, sizeof buffer); }},
        {"GetDeviceCount", [] { return P_Client_GetDeviceCount(&count); }},
        {"GetDataInfo", [] { return P_Client_GetDataInfo(1, nullptr, 0); }},
        {"StartTalk", [] { return P_Client_StartTalk("d", 0, 0); }},
        {"PTZControl", [] { return P_Client_PTZControl("c", 0, 1, 0, 0, false); }},
    };
    for (const ExportCase& c : cases) {
        EXPECT_EQ(c.call(), P_CLIENT_ERR_NOT_LOGGED_IN) << c.name;
    }
}

// P_Client_Init is never called here, so whatever these calls store has to live in the context
// itself and not in a running core.
TEST_F(SdkFrameTest, VersionAndCallbackSettersWorkAtAnyTime) {
    EXPECT_STREQ(P_Client_Version(), "V1.00.T.20150530");
    EXPECT_EQ(P_Client_ClearUp(), 0) << "clear-up without a start";
    auto alarm = [](int, const char*, int, int, int, void*) {};
    int user = 0;
    EXPECT_EQ(P_Client_SetAlarmCallBack(alarm, &user), 0);
    EXPECT_EQ(CSDKContext::Instance().AlarmCallback().user, &user);
    // A null function removes the callback. It also makes the context let go of the address of
    // user, a local that ends with this test.
    EXPECT_EQ(P_Client_SetAlarmCallBack(nullptr, nullptr), 0);
    EXPECT_EQ(CSDKContext::Instance().AlarmCallback().fn, nullptr);
    P_Client_SetCustomerID(42);
    EXPECT_EQ(CSDKContext::Instance().CustomerId(), 42);
    EXPECT_EQ(P_Client_SetVolumeByID(300664, 5), 0);
    EXPECT_STREQ(P_Client_Version(), "V1.00.T.20150530");
}

TEST_F(SdkFrameTest, StatusMessagesReachTheCallbackGivenToInit) {
    struct Seen {
        std::vector<std::string> lines;
    } seen;
    // A lambda without captures converts to the plain function pointer the interface takes, so the
    // list has to travel through the user pointer. Null text or extra is written as "-", and extra
    // is read as a C string, which holds only because this test sends strings there.
    auto callback = [](int type, int param, const char* text, int reserved, int value,
                       const void* extra, void* user) {
        static_cast<Seen*>(user)->lines.push_back(
            std::to_string(type) + "," + std::to_string(param) + "," + (text ? text : "-") + "," +
            std::to_string(reserved) + "," + std::to_string(value) + "," +
            (extra ? static_cast<const char*>(extra) : "-"));
    };
    CSDKContext::Instance().SendStatus(2, 1, "dev", 0, nullptr);  // no callback yet: nothing
    ASSERT_EQ(P_Client_Init(callback, &seen), 0);
    CSDKContext::Instance().SendStatus(2, 1, "dev", 0, nullptr);
    CSDKContext::Instance().SendStatus(12, 2, nullptr, 0, "ch-1");
    // The exact list also proves that the message sent before the start was dropped, not queued,
    // and that the start itself reported nothing. Reading it without a lock relies on SendStatus
    // running the callback on the calling thread before it returns.
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"2,1,dev,0,0,-", "12,2,-,0,0,ch-1"}));
    P_Client_ClearUp();
    CSDKContext::Instance().SendStatus(2, 0, "dev", 0, nullptr);
    EXPECT_EQ(seen.lines.size(), 2u) << "clear-up forgets the callback";
}

// The expected numbers 1, 2 and 3 hold only if nothing has drawn from the counter since it began.
TEST_F(SdkFrameTest, RequestTableNumbersKeepsAndGivesBack) {
    CSDKContext& context = CSDKContext::Instance();
    LogicMsgBody first = Body(1615);
    LogicMsgBody second = Body(1610);
    second.SetTextA("dev-7");
    EXPECT_EQ(context.PutRequest(&first), 1);
    EXPECT_EQ(context.NextSeq(), 2) << "live ids share the counter";
    EXPECT_EQ(context.PutRequest(&second), 3);
    // PutRequest writes the number it returns into the caller's own body as well, so the sender
    // knows which answer is its own.
    EXPECT_EQ(second.seq, 3);
    LogicMsgBody out;
    EXPECT_EQ(context.TakeRequest(3, &out), 0);
    EXPECT_STREQ(out.textA, "dev-7");
    EXPECT_EQ(out.seq, 3);
    // Taking an entry removes it, so a second answer with the same number finds nothing to match.
    EXPECT_EQ(context.TakeRequest(3, &out), -1);
    EXPECT_TRUE(context.DropRequest(1));
    EXPECT_EQ(context.RequestCount(), 0u);
}

// A request posted without a waiter whose answer never comes (a device status query the CMS
// leaves unanswered, asked again and again) does not stay in the table for the session: it goes
// once no participant can still answer it. A waited request stays until its call drops it.
TEST_F(SdkFrameTest, UnansweredRequestsWithoutAWaiterLeaveTheTable) {
    CSDKContext& context = CSDKContext::Instance();
    // Puts the shared settings back however the test ends. It saves the lifetime when constructed,
    // so it must be declared before the line that changes it. The clock has to go as well, because
    // it refers to a local of this test.
    struct Restore {
        int lifetimeMs = Timeouts().busEntryLifetimeMs;
        ~Restore() {
            CSDKContext::Instance().SetRequestClock(nullptr);
            Timeouts().busEntryLifetimeMs = lifetimeMs;
        }
    } restore;
    Timeouts().busEntryLifetimeMs = 1000;
    int64_t now = 50000;
    context.SetRequestClock([&now] { return now; });
    LogicMsgBody unanswered = Body(1615);
    LogicMsgBody dated = Body(1615);
    dated.deadlineMs = now + 5000;
    LogicMsgBody waited = Body(1610);
    const int32_t first = context.PutRequest(&unanswered);
    const int32_t second = context.PutRequest(&dated);
    // Passing a waiter is what marks this request as waited, which exempts it from ageing.
    const int32_t third = context.PutRequest(&waited, std::make_shared<CRequestWaiter>());

    // The clock now reads 51999. The first request was put at 50000 and is kept for twice 1000 ms,
    // until 52000, so it has one millisecond left.
    now += 1999;
    LogicMsgBody later = Body(1615);
    context.PutRequest(&later);
    EXPECT_EQ(context.RequestCount(), 4u) << "kept while a participant may still answer";

    // At 53000 the first request is past 52000, while the dated one counts from its deadline of
    // 55000. Still in the table are second, third and the two puts of later; the take and the drop
    // below leave 2.
    now += 1001;  // the table is looked over once a second
    context.PutRequest(&later);
    LogicMsgBody out;
    EXPECT_EQ(context.TakeRequest(first, &out), -1) << "twice the entry lifetime after it was put";
    EXPECT_EQ(context.TakeRequest(second, &out), 0) << "counted from its deadline";
    EXPECT_TRUE(context.DropRequest(third)) << "the waiting call drops its own";
    EXPECT_EQ(context.RequestCount(), 2u);

    // At 153000 both earlier puts of later, made at 51999 and 53000, have outlived their 2000 ms.
    // Putting a request is what sets off the look over the table, so the new one is the only one
    // left.
    now += 100000;
    context.PutRequest(&later);
    EXPECT_EQ(context.RequestCount(), 1u) << "only the request put last is kept";
}

TEST_F(SdkFrameTest, WaitingCallGetsItsAnswerOverTheRunningBus) {
    ASSERT_EQ(P_Client_Init(nullptr, nullptr), 0);
    std::shared_ptr<CLogicMdl> core = CSDKContext::Instance().GetLogicMdl();
    // No module takes 1900: the bus answers it with result 2.
    LogicMsgBody body = Body(1900);
    // A marker that the answer must bring back, showing that the response carries the words of its
    // request.
    body.w[2] = 5;
    CApiCall call(&body, 5000);
    ASSERT_EQ(call.Post(core.get()), 0);
    LogicMsgBody answer;
    ASSERT_TRUE(call.Wait(&answer));
    EXPECT_EQ(answer.kind, kLogicResponse);
    EXPECT_EQ(answer.result, kBusNotHandled);
    EXPECT_EQ(answer.seq, call.Seq());
    EXPECT_EQ(answer.w[2], 5);
    // The answered request has left the table by the time the wait returns, so completed calls do
    // not pile up there.
    EXPECT_EQ(CSDKContext::Instance().RequestCount(), 0u);
}

// Call A of a family times out; its answer arrives while call B of the same family waits.
// B must get its own answer and A's must be dropped.
TEST_F(SdkFrameTest, LateAnswerNeverReachesTheNextCallOfTheFamily) {
    // Declared before the start so that the new core gets scripted media processors; parts put in
    // place later would not reach a core already built.
    ScriptedParts parts;
    ASSERT_EQ(P_Client_Init(nullptr, nullptr), 0);
    std::shared_ptr<CLogicMdl> core = CSDKContext::Instance().GetLogicMdl();
    ScriptedProcessor* ptz = parts.Get(kModulePtz);  // holds every request until told

    LogicMsgBody a = Body(1404);
    a.w[0] = 1;
    // Nothing answers this request, so the 10 ms only need to run out. The second call gets 10
    // seconds, so that a slow machine does not turn the check into a timeout.
    CApiCall callA(&a, 10);
    callA.Post(core.get());
    LogicMsgBody answer;
    EXPECT_FALSE(callA.Wait(&answer));
    EXPECT_EQ(CSDKContext::Instance().RequestCount(), 0u) << "a timed-out request is dropped";

    LogicMsgBody b = Body(1404);
    b.w[0] = 2;
    CApiCall callB(&b, 10000);
    callB.Post(core.get());
    // Both requests must have reached the processor before either is answered. The timed-out one
    // arrives too: dropping it from the table does not recall the message already posted.
    ASSERT_TRUE(WaitUntil([&] { return ptz->Requests().size() == 2; }));
    std::vector<LogicMsg> held = ptz->Requests();
    ASSERT_EQ(held[0].body.w[0], 1);
    // The late answer is sent first on purpose. If answers were matched by code 1404 alone, the
    // second call would wake with 111 instead of 222.
    ptz->Answer(held[0], 0, 111);  // A's answer, late
    ptz->Answer(held[1], 0, 222);
    ASSERT_TRUE(callB.Wait(&answer));
    EXPECT_EQ(answer.w[0], 222);
    EXPECT_EQ(answer.seq, callB.Seq());
    EXPECT_NE(callA.Seq(), callB.Seq());
}

// Two calls of one family at once each get their own answer, whatever the order.
TEST_F(SdkFrameTest, ConcurrentCallsOfOneFamilyAreNotCrossed) {
    ScriptedParts parts;
    ASSERT_EQ(P_Client_Init(nullptr, nullptr), 0);
    std::shared_ptr<CLogicMdl> core = CSDKContext::Instance().GetLogicMdl();
    ScriptedProcessor* ptz = parts.Get(kModulePtz);
    // Returning 0 without sending an answer leaves the request held, the same as having no script,
    // so the test decides when and in which order answers go out.
    ptz->SetOnRequest([](ScriptedProcessor&, const LogicMsg&) { return 0; });

    auto run = [&core](int32_t marker) {
        LogicMsgBody body = Body(1404);
        body.w[0] = marker;
        CApiCall call(&body, 10000);
        call.Post(core.get());
        LogicMsgBody answer;
        // A timeout gives -1, which cannot be mistaken for the expected 100 or 200.
        return call.Wait(&answer) ? answer.w[0] : -1;
    };
    // If a later ASSERT ends the test, the futures are destroyed before core, which run uses by
    // reference. Their destructors wait for the threads, so neither thread outlives it.
    auto first = std::async(std::launch::async, run, 1);
    auto second = std::async(std::launch::async, run, 2);
    ASSERT_TRUE(WaitUntil([&] { return ptz->Requests().size() == 2; }));
    std::vector<LogicMsg> held = ptz->Requests();
    // Answers go out in reverse order of arrival. Either thread may have posted first, so each
    // value comes from the request's own marker: 1 gives 100 and 2 gives 200, whatever the order.
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
        ptz->Answer(*it, 0, it->body.w[0] * 100);
    }
    EXPECT_EQ(first.get(), 100);
    EXPECT_EQ(second.get(), 200);
}

TEST_F(SdkFrameTest, ClearUpWakesACallThatStillWaits) {
    ScriptedParts parts;
    ASSERT_EQ(P_Client_Init(nullptr, nullptr), 0);
    std::shared_ptr<CLogicMdl> core = CSDKContext::Instance().GetLogicMdl();
    auto waiting = std::async(std::launch::async, [&core] {
        LogicMsgBody body = Body(1404);
        CApiCall call(&body, 60000);  // the PTZ stand-in holds it: no answer ever comes
        call.Post(core.get());
        LogicMsgBody answer;
        return call.Wait(&answer);
    });
    // The clear-up must come after the request has arrived, or it could run before there is a call
    // to wake. It also makes the reset below sound, since the thread reads core by reference only
    // to post. The processor is looked up now because parts keeps a plain pointer to an object it
    // does not own.
    ASSERT_TRUE(WaitUntil([&] { return parts.Get(kModulePtz)->Requests().size() == 1; }));
    // Gives up this test's share of the core, which would otherwise keep it alive beyond the
    // clear-up.
    core.reset();
    EXPECT_EQ(P_Client_ClearUp(), 0);
    // The future must be ready well before the call's own 60 seconds are over, which shows that
    // the clear-up woke it and not the timeout. The wait then reports false, as it does for a
    // timeout.
    ASSERT_TRUE(sendral::test::WaitReady(waiting));
    EXPECT_FALSE(waiting.get());
}

// These setters need a start but no login. They write to the store of the running core, so the
// values are read back through that same core.
TEST_F(SdkFrameTest, SettersStoreTheirWordsInTheDataStore) {
    ASSERT_EQ(P_Client_Init(nullptr, nullptr), 0);
    EXPECT_EQ(P_Client_SetVisitType(3), 0);
    EXPECT_EQ(P_Client_SetMediaProtocol(1), 0);
    std::shared_ptr<CLogicMdl> core = CSDKContext::Instance().GetLogicMdl();
    EXPECT_EQ(core->Store().visitType.load(), 3);
    EXPECT_EQ(core->Store().mediaProtocol.load(), 1);
}

}  // namespace
