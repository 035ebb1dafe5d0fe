// The logic bus: routing, unroutable requests, forwarding with kept contexts, pending matching,
// the DMS table and the expiry of kept entries. Cores here are not started: the test pumps
// their queues, so every step is deterministic.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "sdk/core/bus/DevicePushView.h"
#include "sdk/core/bus/ProcessorManager.h"
#include "sdk/core/store/DataStoreRecords.h"
#include "sdk/protocol/base/SyncPrimitives.h"
#include "tests/sdk/core/BusTestSupport.h"

using bustest::ApiCapture;
using bustest::Body;
using bustest::Pump;
using bustest::ScriptedParts;
using bustest::ScriptedProcessor;
using bustest::WaitUntil;

namespace {

// A message a request carries; counts how many went.
struct Counted : PQ_IAddRefAble {
    // A new object starts with one reference that belongs to its creator, so a single Release
    // destroys it. The counter is bumped in the destructor and must therefore outlive the object.
    explicit Counted(int* gone) : gone(gone) { AddRef(); }
    ~Counted() override { ++*gone; }
    int* gone;
};

TEST(LogicBus, CodeRangesChooseTheirModuleAtEveryBoundary) {
    struct Case {
        int32_t code;
        LogicModule module;
    };
    // Each range is probed on its first and last code and on the neighbours outside. Live video,
    // for example, starts at 1002 and ends at 1199, so 1001 and 1200 have no module. The negative
    // code checks that the sign is not dropped.
    const Case cases[] = {
        {0, kModuleNone},           {951, kModuleNone},         {1001, kModuleNone},
        {1002, kModuleLiveVideo},   {1199, kModuleLiveVideo},   {1200, kModuleNone},
        {1201, kModuleNone},        {1202, kModulePlayback},    {1399, kModulePlayback},
        {1400, kModuleNone},        {1401, kModuleNone},        {1402, kModulePtz},
        {1599, kModulePtz},         {1600, kModuleNone},        {1601, kModuleNone},
        {1602, kModuleCms},         {1799, kModuleCms},         {1800, kModuleNone},
        {1801, kModuleNone},        {1802, kModuleDms},         {1899, kModuleDms},
        {1900, kModuleNone},        {2101, kModuleNone},        {2102, kModuleTalk},
        {2199, kModuleTalk},        {2200, kModuleNone},        {2301, kModuleNone},
        {2302, kModuleAlarmSearch}, {2399, kModuleAlarmSearch}, {2400, kModuleNone},
        {-1002, kModuleNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ModuleForCode(c.code), c.module) << "code " << c.code;
    }
}

TEST(LogicBus, ResponseSwapsRoutesAndKeepsTheBody) {
    LogicMsg request;
    request.body = Body(1404, kLogicRequest, 31);
    request.body.w[0] = 5;
    request.body.w[1] = 2;
    // The two 32-bit halves differ, so a copy that lost or swapped one of them would show.
    request.body.SetW64(6, 0x1122334455667788LL);
    request.body.SetTextA("chan-A");
    request.body.SetTextB("chan-B");
    request.body.contextId = 9;
    // The last value of a route is its key and the middle one is reserved. Key 4 must come back as
    // the source key of the response, while 77 and 88 are not carried over and read 0.
    request.src = {kModuleApi, 77, 0};
    request.dst = {kModuleDms, 88, 4};

    LogicMsg response;
    MakeResponseMsg(&response, request, 6);
    EXPECT_EQ(response.body.kind, kLogicResponse);
    EXPECT_EQ(response.body.result, 6);
    EXPECT_EQ(response.body.seq, 31);
    EXPECT_EQ(response.body.w[0], 5);
    EXPECT_EQ(response.body.w[1], 2);
    EXPECT_EQ(response.body.W64(6), 0x1122334455667788LL);
    EXPECT_STREQ(response.body.textA, "chan-A");
    EXPECT_STREQ(response.body.textB, "chan-B");
    EXPECT_EQ(response.body.contextId, 9);
    EXPECT_EQ(response.src.module, kModuleDms);
    EXPECT_EQ(response.src.key, 4);
    EXPECT_EQ(response.src.reserved, 0);
    EXPECT_EQ(response.dst.module, kModuleApi);
    EXPECT_EQ(response.dst.key, 0);
    EXPECT_EQ(response.dst.reserved, 0);
}

TEST(LogicBus, TextFieldsAreCutAndTerminated) {
    LogicMsgBody body;
    std::string longText(300, 'x');
    // 300 characters are cut to 255, leaving the last byte for the terminator.
    body.SetTextA(longText.c_str());
    EXPECT_EQ(strlen(body.textA), 255u);
    body.SetTextB(nullptr);
    EXPECT_STREQ(body.textB, "");
}

TEST(LogicBus, DevicePushDataIsCutToWhatTextBHolds) {
    struct Case {
        size_t given;
        size_t transportStored;  // raw bytes: all of text B
        size_t uploadStored;     // text: one byte less, for its terminator
    };
    const Case cases[] = {
        {0, 0, 0}, {10, 10, 10}, {255, 255, 255}, {256, 256, 255}, {400, 256, 255}};
    // One buffer as long as the largest case serves them all, because the length passed in decides
    // how much is taken. It has no terminator, so the setters must not look for one.
    std::vector<char> bytes(400, 'x');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        LogicMsgBody transport;
        DevicePushView(transport).SetTransport(7, bytes.data(), c.given);
        EXPECT_EQ(DevicePushView(transport).TransportLength(),
                  static_cast<int64_t>(c.transportStored));
        EXPECT_EQ(transport.W64(6), 7);
        LogicMsgBody upload;
        DevicePushView(upload).SetUpload(3, bytes.data(), c.given);
        EXPECT_EQ(DevicePushView(upload).UploadLength(), static_cast<int32_t>(c.uploadStored));
        // The bounded search keeps the check inside text B: without a terminator it would return
        // the full field size, which differs from every stored length expected here.
        EXPECT_EQ(strnlen(upload.textB, sizeof upload.textB), c.uploadStored);
    }
}

TEST(LogicBus, RouterDeliversByDestination) {
    CLogicMdl core;
    ApiCapture api;
    core.SetApiSink(&ApiCapture::Sink, &api);
    for (int32_t module : {kModuleLiveVideo, kModulePlayback, kModulePtz, kModuleCms, kModuleTalk,
                           kModuleAlarmSearch}) {
        LogicMsg msg;
        // The code lies outside the ranges checked above, so the destination alone can bring the
        // message to its participant.
        msg.body = Body(12345, kLogicNotify);
        msg.dst.module = module;
        core.Post(msg);
        ASSERT_EQ(core.ProcessOne(), 0);
        // The core has passed the message on, but the participant is not pumped, so it must still
        // be waiting in that participant's queue.
        EXPECT_EQ(core.Participant(module)->QueueLength(), 1u) << "module " << module;
    }
    LogicMsg toApi;
    toApi.body = Body(5, kLogicNotify);
    toApi.dst.module = kModuleApi;
    core.Post(toApi);
    core.ProcessOne();
    ASSERT_EQ(api.Count(), 1u);
    EXPECT_EQ(api.Take()[0].body.code, 5);
}

TEST(LogicBus, RequestsWithoutAModuleAreAnsweredWithResult2) {
    CLogicMdl core;
    ApiCapture api;
    core.SetApiSink(&ApiCapture::Sink, &api);
    for (int32_t code : {1900, 1200, 2400, 1001}) {
        // The sequence number is derived from the code, so an answer left over from another round
        // would not match.
        LogicMsgBody body = Body(code, kLogicRequest, 400 + code);
        body.w[3] = 33;
        ASSERT_EQ(PostLogicMsg(body, &core), 0);
        Pump(core);
        std::vector<LogicMsg> got = api.Take();
        ASSERT_EQ(got.size(), 1u) << "code " << code;
        EXPECT_EQ(got[0].body.kind, kLogicResponse);
        EXPECT_EQ(got[0].body.result, kBusNotHandled);
        EXPECT_EQ(got[0].body.code, code);
        EXPECT_EQ(got[0].body.seq, 400 + code);
        EXPECT_EQ(got[0].body.w[3], 33);
        EXPECT_EQ(got[0].dst.module, kModuleApi);
    }
    // Module 4 has no participant either; the message the request carries goes with it (the
    // answer carries none).
    int gone = 0;
    LogicMsgBody carrying = Body(1402, kLogicRequest, 8);
    carrying.message = new Counted(&gone);
    // The explicit destination overrides the code's range: 1402 would otherwise go to the PTZ
    // module.
    ASSERT_EQ(PostLogicMsgTo(carrying, &core, kModuleUnused4, 0), 0);
    Pump(core);
    std::vector<LogicMsg> got = api.Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].body.result, kBusNotHandled);
    EXPECT_EQ(got[0].body.message, nullptr);
    // The bus took over the creator's reference and dropped it. Since the answer has a null
    // message, its receiver cannot release the same object a second time.
    EXPECT_EQ(gone, 1);
}

TEST(LogicBus, UnbuiltParticipantsAnswerEveryRequestWithResult2) {
    CLogicMdl core;
    ApiCapture api;
    core.SetApiSink(&ApiCapture::Sink, &api);
    for (int32_t code : {1002, 1008, 1202, 1404, 2102}) {
        LogicMsgBody body = Body(code, kLogicRequest, code);
        body.w[0] = 7;
        body.w[1] = 2;
        body.w[6] = 1;
        body.SetTextA("ch-1");
        body.SetTextB("ch-1");
        PostLogicMsg(body, &core);
        Pump(core);
        // Take also empties the capture. The zero count after the notification below relies on
        // that.
        std::vector<LogicMsg> got = api.Take();
        ASSERT_EQ(got.size(), 1u) << "code " << code;
        EXPECT_EQ(got[0].body.result, kBusNotHandled);
        EXPECT_EQ(got[0].body.seq, code);
        EXPECT_EQ(got[0].src.module, ModuleForCode(code));
        // The body comes back unchanged (the preset answer reads w0, w1, w6 and both texts).
        EXPECT_EQ(got[0].body.w[0], 7);
        EXPECT_EQ(got[0].body.w[1], 2);
        EXPECT_EQ(got[0].body.w[6], 1);
        EXPECT_STREQ(got[0].body.textA, "ch-1");
        EXPECT_STREQ(got[0].body.textB, "ch-1");
    }
    // Notifications get no answer.
    PostLogicMsg(Body(1008, kLogicNotify), &core);
    Pump(core);
    EXPECT_EQ(api.Count(), 0u);
}

// The live-video processor forwards the work of a request to the PTZ processor, keeping the
// request as a context, and answers it when the forwarded request is answered.
TEST(LogicBus, ForwardedRequestIsAnsweredToItsRequester) {
    // Declared before the core and so destroyed after it, which keeps the scripted parts alive for
    // as long as the core exists.
    ScriptedParts parts;
    CLogicMdl core(0, &parts);
    ApiCapture api;
    core.SetApiSink(&ApiCapture::Sink, &api);
    ScriptedProcessor* live = parts.Get(kModuleLiveVideo);
    ScriptedProcessor* ptz = parts.Get(kModulePtz);
    live->SetOnRequest([](ScriptedProcessor& self, const LogicMsg& request) {
        LogicMsg forward;
        forward.body = Body(1407);
        // The id of the kept request travels in the forwarded body. It is the one link from the
        // later answer back to the requester, so the context has to be pushed before the message
        // is sent.
        forward.body.contextId = self.PushContext(request);
        forward.body.w[0] = request.body.w[0] * 10;
        forward.src.module = kModuleLiveVideo;
        forward.dst.module = kModulePtz;
        self.Send(forward);
        return 0;
    });
    // The third argument is the request this processor sent, found again by the answer's sequence
    // number. Its context id leads to the original request, and popping removes that entry, so
    // nothing is left at the end.
    live->SetOnResponse([](ScriptedProcessor& self, const LogicMsg& answer, const LogicMsg& sent) {
        LogicMsg original;
        ASSERT_EQ(self.PopContext(sent.body.contextId, &original), 0);
        LogicMsg response;
        // Built from the original and not from the answer, so that code, sequence number and route
        // are those the requester knows. Just the result and w[0] are taken from the PTZ answer.
        MakeResponseMsg(&response, original, answer.body.result);
        response.body.w[0] = answer.body.w[0];
        self.Send(response);
    });
    ptz->SetOnRequest([](ScriptedProcessor& self, const LogicMsg& request) {
        self.Answer(request, 0, request.body.w[0] + 1);
        return 0;
    });

    // In round 2, w[0] is sent as 2, forwarded as 20 and answered as 21, while the requester's
    // sequence number 502 comes back although the forwarded request was number 2. A second round
    // also shows that the first left nothing behind.
    for (int round = 1; round <= 2; ++round) {
        LogicMsgBody body = Body(1002, kLogicRequest, 500 + round);
        body.w[0] = round;
        PostLogicMsg(body, &core);
        Pump(core);
        std::vector<LogicMsg> got = api.Take();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].body.code, 1002);
        EXPECT_EQ(got[0].body.seq, 500 + round);
        EXPECT_EQ(got[0].body.result, 0);
        EXPECT_EQ(got[0].body.w[0], round * 10 + 1);
        // The forwarded request carried the forwarder's own numbering, 1 then 2.
        EXPECT_EQ(ptz->Requests().back().body.seq, round);
    }
    // Both tables must be empty: a pending entry goes when its answer arrives, a context when it
    // is popped.
    EXPECT_EQ(live->PendingCount(), 0u);
    EXPECT_EQ(live->ContextCount(), 0u);
}

TEST(LogicBus, AnswersMatchTheirPendingRequestsBySequence) {
    ScriptedParts parts;
    CLogicMdl core(0, &parts);
    ScriptedProcessor* playback = parts.Get(kModulePlayback);
    ScriptedProcessor* talk = parts.Get(kModuleTalk);
    // The markers tell the two otherwise equal requests apart, so the pairing can be checked on
    // the kept request as well as on the sequence number.
    for (int32_t marker : {11, 22}) {
        LogicMsg request;
        request.body = Body(2102);
        request.body.w[5] = marker;
        request.src.module = kModulePlayback;
        request.dst.module = kModuleTalk;
        // Sending assigns the sequence number and keeps a pending copy, whose number the answer
        // must repeat.
        ASSERT_EQ(playback->Send(request), 0);
    }
    EXPECT_EQ(playback->PendingCount(), 2u);
    Pump(core);
    std::vector<LogicMsg> received = talk->Requests();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].body.seq, 1);
    EXPECT_EQ(received[1].body.seq, 2);

    // Answer in reverse order, plus one answer that matches nothing.
    talk->Answer(received[1], 0, 0);
    // A copy of a real request with a number that was not sent. Its answer reaches playback but
    // finds no pending entry, so it must not show up among the matched responses.
    LogicMsg stray = received[0];
    stray.body.seq = 99;
    talk->Answer(stray, 0, 0);
    talk->Answer(received[0], 0, 0);
    Pump(core);
    auto matched = playback->Responses();
    ASSERT_EQ(matched.size(), 2u);
    // In each pair the first is the answer and the second the request kept for it. The answers
    // arrive in the order 2, 1, so a match by arrival order would pair number 2 with marker 11.
    EXPECT_EQ(matched[0].first.body.seq, 2);
    EXPECT_EQ(matched[0].second.body.w[5], 22);
    EXPECT_EQ(matched[1].first.body.seq, 1);
    EXPECT_EQ(matched[1].second.body.w[5], 11);
    EXPECT_EQ(playback->PendingCount(), 0u);
}

TEST(LogicBus, SendWithoutTargetOrParentFails) {
    // Without a parent and without a target there is nowhere to deliver to. The failed send must
    // also leave no pending entry, since no answer could come to remove it.
    bustest::ScriptedProcessor orphan(nullptr);
    LogicMsg msg;
    msg.body = Body(1402);
    EXPECT_EQ(orphan.Send(msg), -1);
    EXPECT_EQ(orphan.PendingCount(), 0u);
}

TEST(LogicBus, StopAllMediaOnlyFor951ThatNoModuleTakes) {
    struct Case {
        int32_t code;
        int32_t dst;
        bool stops;
    };
    // An unknown destination such as 42 counts as no module, so 951 still stops the media. Sent to
    // live video, 951 is an ordinary notification for that processor and the other two hear
    // nothing.
    const Case cases[] = {{951, kModuleNone, true},
                          {950, kModuleNone, false},
                          {951, kModuleLiveVideo, false},
                          {951, 42, true}};
    for (const Case& c : cases) {
        // Fresh parts and a fresh core for each case, so notifications recorded in one do not
        // count in the next.
        ScriptedParts parts;
        CLogicMdl core(0, &parts);
        LogicMsg msg;
        msg.body = Body(c.code, kLogicNotify);
        msg.dst.module = c.dst;
        core.Post(msg);
        Pump(core);
        std::vector<int32_t> live, playback, talk;
        for (auto& m : parts.Get(kModuleLiveVideo)->Notifications()) live.push_back(m.body.code);
        for (auto& m : parts.Get(kModulePlayback)->Notifications()) playback.push_back(m.body.code);
        for (auto& m : parts.Get(kModuleTalk)->Notifications()) talk.push_back(m.body.code);
        if (c.stops) {
            // Processors do not receive 951 itself: each gets the stop code of its own range,
            // once.
            EXPECT_EQ(live, std::vector<int32_t>{1018}) << c.code << " to " << c.dst;
            EXPECT_EQ(playback, std::vector<int32_t>{1209});
            EXPECT_EQ(talk, std::vector<int32_t>{2104});
        } else {
            EXPECT_EQ(playback.size() + talk.size(), 0u) << c.code << " to " << c.dst;
            EXPECT_EQ(live, c.dst == kModuleLiveVideo ? std::vector<int32_t>{951}
                                                      : std::vector<int32_t>{});
        }
    }
}

TEST(LogicBus, ResponseToNoModuleOnlyClearsThePendingRequest) {
    CLogicMdl core;
    ApiCapture api;
    core.SetApiSink(&ApiCapture::Sink, &api);
    LogicMsg sent;
    sent.body = Body(1700, kLogicRequest, 5);
    // The entry is put into the core's own table by hand, with the sequence number the response
    // will carry.
    core.AddPending(sent);
    LogicMsg answer;
    answer.body = Body(1700, kLogicResponse, 5);
    // With no destination the response is matched against the core's table and goes no further.
    // Its code lies in the CMS range, but that must not route it there or to the API.
    answer.dst.module = kModuleNone;
    core.Post(answer);
    Pump(core);
    EXPECT_EQ(core.PendingCount(), 0u);
    EXPECT_EQ(api.Count(), 0u);
}

DeviceServerRecord Server(const char* address, uint16_t port, const char* address2,
                          uint16_t port2) {
    DeviceServerRecord r;
    // strncpy fills the rest of the field with zeros, so the short addresses used here are
    // terminated, and an empty alternate address leaves that field all zero.
    strncpy(r.address, address, sizeof(r.address) - 1);
    strncpy(r.address2, address2, sizeof(r.address2) - 1);
    r.port = port;
    r.port2 = port2;
    return r;
}

TEST(LogicBus, DmsTableFindsModulesByEitherAddress) {
    CLogicMdl core;
    // Keys count up from 1, which leaves 0 free to mean that no module was found.
    EXPECT_EQ(core.CreateDMS(Server("10.0.0.1", 6000, "", 0)), 1);
    EXPECT_EQ(core.CreateDMS(Server("10.0.0.2", 6000, "", 0)), 2);

    struct Case {
        DeviceServerRecord server;
        int64_t key;
    };
    // A match needs address and port of the same pair. The last case has a known address as its
    // alternate but with port 7000 instead of 6000, so it finds nothing.
    const Case cases[] = {
        {Server("10.0.0.1", 6000, "", 0), 1},
        {Server("10.0.0.2", 6000, "", 0), 2},
        {Server("192.168.1.9", 6000, "10.0.0.2", 6000), 2},  // the alternate pair matches
        {Server("10.0.0.1", 6001, "", 0), 0},                // address alone is not enough
        {Server("10.0.0.9", 6000, "10.0.0.1", 7000), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core.FindDMS(c.server), c.key) << c.server.address << "|" << c.server.address2;
    }
    // Removal also goes by either pair: the first matches nothing, the alternate finds module 2,
    // and the key of the removed module is returned. Removing that key again gives -1.
    EXPECT_EQ(core.RemoveDMS("nowhere", 1, "10.0.0.2", 6000), 2);
    EXPECT_EQ(core.GetDMS(2), nullptr);
    EXPECT_EQ(core.RemoveDMSByKey(2), -1);
    EXPECT_EQ(core.CreateDMS(Server("10.0.0.3", 6000, "", 0)), 3);  // keys never repeat
    EXPECT_NE(core.GetDMS(1), nullptr);
    core.ClearDMS();
    EXPECT_EQ(core.DMSCount(), 0u);
}

TEST(LogicBus, DmsMessagesGoToTheModuleOfTheirKey) {
    CLogicMdl core;
    ApiCapture api;
    core.SetApiSink(&ApiCapture::Sink, &api);
    int64_t key = core.CreateDMS(Server("10.0.0.1", 6000, "", 0));
    // No module under key 9: dropped on the spot, nobody answers.
    PostLogicMsgTo(Body(1809, kLogicRequest, 1), &core, kModuleDms, 9);
    ASSERT_EQ(core.ProcessOne(), 0);
    EXPECT_EQ(core.QueueLength(), 0u);
    EXPECT_EQ(api.Count(), 0u);
    // The module of the key answers through the core (an arrange command outside 1..3: at once,
    // with result 1).
    LogicMsgBody arrange = Body(1406, kLogicRequest, 2);
    // Outside the accepted arrange commands, so the module can answer by itself and the test needs
    // no device server at the address.
    arrange.w[1] = 4;
    PostLogicMsgTo(arrange, &core, kModuleDms, key);
    // The answer comes back through the core's queue, and this core has no running thread, so the
    // wait itself has to keep pumping it until the answer reaches the API.
    ASSERT_TRUE(WaitUntil([&] {
        core.ProcessOne();
        return api.Count() == 1;
    }));
    LogicMsg answer = api.Take()[0];
    EXPECT_EQ(answer.body.seq, 2);
    EXPECT_EQ(answer.body.result, kBusFailed);
    EXPECT_EQ(answer.src.module, kModuleDms);
    EXPECT_EQ(answer.src.key, key);
}

TEST(LogicBus, StartedCoreRoutesOnItsThreadsAndStopsTwice) {
    CLogicMdl core;
    ApiCapture api;
    core.SetApiSink(&ApiCapture::Sink, &api);
    ASSERT_EQ(core.Init(), 0);
    ASSERT_EQ(core.Init(), 0) << "a second start does nothing";
    PostLogicMsg(Body(1402, kLogicRequest, 3), &core);  // PTZ stand-in, on the manager's thread
    PostLogicMsg(Body(1202, kLogicRequest, 4), &core);  // playback stand-in, its own thread
    // The two answers come from different threads and may arrive in either order, so the test
    // waits for their number and does not look at which came first.
    ASSERT_TRUE(WaitUntil([&] { return api.Count() == 2; }));
    EXPECT_EQ(core.UnInit(), 0);
    EXPECT_EQ(core.UnInit(), 0) << "a second stop does nothing";
    PostLogicMsg(Body(1402, kLogicRequest, 5), &core);
    // A stopped core still accepts the post into its queue. The message stays there because no
    // thread is left to take it.
    EXPECT_EQ(core.QueueLength(), 1u) << "nothing runs after the stop";
}

// An idle participant sleeps until a message, a stop or its next timed duty: the duty is carried
// out without any message, on the participant's own thread as on the manager's, and a message
// posted afterwards still wakes it.
TEST(LogicBus, IdleParticipantsWakeForTheirDutiesAndMessages) {
    class WithDuties : public ScriptedProcessor {
    public:
        using ScriptedProcessor::ScriptedProcessor;
        // The participant's thread calls the overrides below and uses duties, so it has to end
        // before this class's part of the object is destroyed. A stop in the base destructor would
        // come too late for that.
        ~WithDuties() override { Stop(); }
        int ProcessOne() override {
            const int idle = ScriptedProcessor::ProcessOne();
            // A non-zero return means the queue was empty. Counting the duty on such a pass alone
            // proves that the thread woke without a message.
            if (idle != 0 && duties > 0) {
                --duties;  // done on a pass that found no message
            }
            return idle;
        }
        // The wait until the next duty in milliseconds, with -1 for none. Once the three duties
        // are done, the participant can be woken by a message or a stop alone, which is the state
        // the later post is meant to test.
        int NextDutyInMs() override { return duties > 0 ? 1 : -1; }
        // Atomic because the test thread reads it while the thread running the participant counts
        // it down.
        std::atomic<int> duties{3};
    };
    for (const bool onManager : {false, true}) {
        SCOPED_TRACE(onManager ? "on the manager's thread" : "on its own thread");
        // Declared before the manager, so the manager is destroyed first and does not outlive a
        // participant registered with it.
        WithDuties participant(nullptr);
        CProcessorManager manager;
        if (onManager) {
            manager.Register(&participant);
            manager.Start();
        } else {
            participant.Start();
        }
        // Nothing has been posted yet, so the count can reach zero only if the thread wakes by
        // itself for its timed duties.
        ASSERT_TRUE(WaitUntil([&] { return participant.duties == 0; }));
        LogicMsg notice;
        notice.body = Body(1402, kLogicNotify);
        participant.Post(notice);
        ASSERT_TRUE(WaitUntil([&] { return participant.Notifications().size() == 1; }));
        manager.Stop();
        participant.Stop();
    }
}

// A participant registered with a running, idle manager has what was posted to it before
// handled without another post.
TEST(LogicBus, RunningManagerHandlesWhatWasPostedBeforeTheRegistration) {
    ScriptedProcessor first(nullptr);
    ScriptedProcessor later(nullptr);
    CProcessorManager manager;
    manager.Register(&first);
    manager.Start();
    LogicMsg notice;
    notice.body = Body(1402, kLogicNotify);
    first.Post(notice);
    // Handling this message proves that the manager's thread is running before the second
    // participant comes in.
    ASSERT_TRUE(WaitUntil([&] { return first.Notifications().size() == 1; }));  // then idle
    // Posted while no manager knows the participant, so this post cannot wake the manager's
    // thread. The registration that follows has to make it look at the queue, otherwise the
    // message would wait for some later post.
    later.Post(notice);
    manager.Register(&later);
    EXPECT_TRUE(WaitUntil([&] { return later.Notifications().size() == 1; }));
    manager.Stop();
}

// A participant whose requests nobody answers must not keep them for ever.
TEST(LogicBus, KeptEntriesExpireWithTheirRequester) {
    bustest::ScriptedProcessor sink(nullptr);
    // Messages without a destination go to the parent. The sink is not pumped and so answers
    // nothing, which leaves expiry as the way for entries to go.
    bustest::ScriptedProcessor sender(&sink);
    int64_t now = 1000000;
    // The clock reads the local variable by reference, so adding to now moves time forward at
    // once, without any sleeping.
    sender.SetClock([&now] { return now; });

    LogicMsg withDeadline;
    withDeadline.body = Body(1407);
    withDeadline.body.deadlineMs = now + 100;
    LogicMsg withoutDeadline;
    withoutDeadline.body = Body(1407);
    // Fills both tables with entries that share one deadline. The send without a deadline that
    // follows gets number 501 and stands for what a purge must spare.
    for (int i = 0; i < 500; ++i) {
        sender.Send(withDeadline);
        sender.PushContext(withDeadline);
    }
    sender.Send(withoutDeadline);  // seq 501
    EXPECT_EQ(sender.PendingCount(), 501u);
    EXPECT_EQ(sender.ContextCount(), 500u);

    now += 101;  // past the requester's deadline
    LogicMsg out;
    // The entry is refused by its own deadline, 100 ms after the start, with the clock now at 101.
    // No insert has happened since, so this does not depend on a purge.
    EXPECT_EQ(sender.TakePending(3, &out), -1) << "an expired entry no longer matches";
    EXPECT_EQ(sender.PopContext(4, &out), -1);
    now += 1000;  // a purge is due at the next insert
    sender.Send(withoutDeadline);
    sender.PushContext(withoutDeadline);
    // The 500 dated requests are gone. What remains is number 501 and the one just sent, 502, and
    // in the context table just the new entry.
    EXPECT_EQ(sender.PendingCount(), 2u);
    EXPECT_EQ(sender.ContextCount(), 1u);
    EXPECT_EQ(sender.TakePending(501, &out), 0) << "entries without deadline get the default";

    // One millisecond past the default lifetime, counted from the moment 502 was sent, so an entry
    // without a deadline expires too.
    now += Timeouts().busEntryLifetimeMs + 1;
    EXPECT_EQ(sender.TakePending(502, &out), -1);
}

// A kept request that owns its message hands the reference to whoever pops it, and releases it
// itself when it expires, is purged or goes with its participant; a borrowed one never does.
TEST(LogicBus, OwnedContextMessagesAreHandedOnOrReleasedOnce) {
    using Keep = CProcessorBase::KeptMessage;
    int gone = 0;
    int64_t now = 1000000;
    // Each call creates an object with one reference. With kOwned that reference passes to the
    // context table, so the test must not release it unless it gets it back by popping.
    auto withMessage = [&](int64_t deadlineMs) {
        LogicMsg msg;
        msg.body = Body(1615);
        msg.body.deadlineMs = deadlineMs;
        msg.body.message = new Counted(&gone);
        return msg;
    };
    // Created outside the block because the test keeps this reference and must still be able to
    // release it after the participant is gone.
    LogicMsg borrowed = withMessage(0);
    {
        bustest::ScriptedProcessor sender(nullptr);
        sender.SetClock([&now] { return now; });
        const int32_t popped = sender.PushContext(withMessage(now + 100), Keep::kOwned);
        const int32_t expired = sender.PushContext(withMessage(now + 10), Keep::kOwned);
        sender.PushContext(withMessage(now + 10), Keep::kOwned);  // purged
        sender.PushContext(withMessage(0), Keep::kOwned);         // goes with the participant
        // Kept without kOwned: the table holds the pointer but no reference, and must not release
        // it when the participant is destroyed.
        sender.PushContext(borrowed);

        // Passes the two deadlines at 10 ms but not the one at 100 ms, so the first context can
        // still be popped while the next two have expired.
        now += 11;
        LogicMsg out;
        ASSERT_EQ(sender.PopContext(popped, &out), 0);
        EXPECT_EQ(gone, 0) << "the popped reference is the caller's";
        out.body.message->Release();
        EXPECT_EQ(gone, 1);
        // Asking for an expired context gives nothing to the caller, so the table itself must
        // release the message here, which raises the count from 1 to 2.
        EXPECT_EQ(sender.PopContext(expired, &out), -1);
        EXPECT_EQ(gone, 2);
        now += 1000;  // a purge is due at the next insert
        LogicMsg plain;
        plain.body = Body(1407);
        // The new context carries no message. It is pushed to set off the purge, which releases
        // the expired entry nobody asked for and brings the count to 3.
        sender.PushContext(plain);
        EXPECT_EQ(gone, 3);
    }
    // Leaving the block destroyed the participant and with it the owned context that had no
    // deadline. The borrowed message was in the same table, so a count of 5 would mean it had been
    // released as well.
    EXPECT_EQ(gone, 4);
    // Release returns the references left. Zero shows that the test held the last one, so the
    // participant had not kept one of its own.
    EXPECT_EQ(borrowed.body.message->Release(), 0);
    EXPECT_EQ(gone, 5);
}

}  // namespace
