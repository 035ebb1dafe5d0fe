// The live-video exports over the running bus: what each export posts to the live-video
// module, what it answers for live and other windows, the stop bookkeeping, and what the live
// events and answers turn into at the status callback. Module 1 is a scripted participant.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sdk/api/ApiFrame.h"
#include "sdk/api/DeviceDataHandler.h"
#include "sdk/api/RealPlayHandler.h"
#include "sdk/core/bus/Clock.h"
#include "sdk/core/bus/LiveCodes.h"
#include "sdk/core/bus/NoticeCodes.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/bus/SessionTimings.h"
#include "sdk/core/store/DataStore.h"
#include "tests/sdk/core/BusTestSupport.h"
#include "tests/sdk/core/OrgTestSupport.h"

using bustest::ScriptedParts;
using bustest::ScriptedProcessor;
using bustest::WaitUntil;

namespace {

// Runs the live exports against the real bus with a scripted participant in the live-video
// module's place. An export call posts a message, the participant records it and may answer, and
// answers or events come back through the API sink to the status callback, which stores them in a
// log. Much of this happens on other threads, so the tests poll for messages and statuses before
// checking them. State is shared between the window records, the store's list of plays and the
// pending stops, and many tests check that these agree after a call. Timeouts and library state
// are global, so the fixture sets them up and restores them around each test.
struct Status {
    int type, param, value;
    std::string text;
    const void* extra;
};

// The callback may run on a library thread while the test reads, so both sides take the lock, and
// Of hands out a copy that stays valid while more statuses arrive.
struct StatusLog {
    std::mutex lock;
    std::vector<Status> seen;
    static void Callback(int type, int param, const char* text, int, int value, const void* extra,
                         void* user) {
        auto* self = static_cast<StatusLog*>(user);
        std::lock_guard<std::mutex> guard(self->lock);
        // A null text is stored as an empty string, since building a std::string from null is
        // undefined. The extra pointer is kept only for comparison with a window handle and is
        // never dereferenced.
        self->seen.push_back({type, param, value, text ? text : "", extra});
    }
    std::vector<Status> Of(int type) {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<Status> out;
        for (const Status& s : seen) {
            if (s.type == type) {
                out.push_back(s);
            }
        }
        return out;
    }
};

// The handles are plain numbers that name no real window. The offset keeps them apart from null,
// which is itself a tested case of opening without a window.
HWND Window(intptr_t n) {
    return reinterpret_cast<HWND>(0x7000 + n);
}

class LiveExportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Timeouts() gives access to shared settings, so they are copied here and put back in
        // TearDown; otherwise a shortened limit would leak into later tests.
        m_saved = Timeouts();
        Timeouts().liveStopMs = 100;  // answers that never come end quickly
        ASSERT_EQ(P_Client_Init(&StatusLog::Callback, &m_status), 0);
        m_core = CSDKContext::Instance().GetLogicMdl();
        // No login takes place, and without this flag the connect export answers
        // P_CLIENT_ERR_NOT_LOGGED_IN.
        m_core->Store().loggedIn = 1;
        m_live = m_parts.Get(kModuleLiveVideo);
    }
    void TearDown() override {
        // A notification may carry a reference-counted block, such as a caption. The scripted
        // participant only records messages, so the references are released here in place of the
        // real receiver.
        for (const LogicMsg& m : m_live->Notifications()) {
            if (m.body.message) {
                m.body.message->Release();
            }
        }
        // The fixture's reference goes before the shutdown, so that it does not keep the logic
        // module alive across it.
        m_core.reset();
        P_Client_ClearUp();
        Timeouts() = m_saved;
    }
    int Open(HWND window, const char* channel = "cam-1") {
        P_Client_RealPlayParam request{};
        std::strcpy(request.channelId, channel);
        request.streamType = 1;
        request.window = window;
        request.display = 1;
        return P_Client_ConnectRealPlay(&request);
    }
    // The notifications (requests) module 1 received with this code, once `count` arrived.
    std::vector<LogicMsg> Posted(int32_t code, size_t count = 1) {
        return Received([this] { return m_live->Notifications(); }, code, count);
    }
    std::vector<LogicMsg> Requested(int32_t code, size_t count = 1) {
        return Received([this] { return m_live->Requests(); }, code, count);
    }
    // Polls a list of received messages until enough of them have the wanted code. If the wait
    // runs out it returns what there is, so callers must check the size before indexing. A count
    // of 0 is met at the first look and so does not wait.
    static std::vector<LogicMsg> Received(const std::function<std::vector<LogicMsg>()>& all,
                                          int32_t code, size_t count) {
        std::vector<LogicMsg> found;
        WaitUntil([&] {
            // Each poll reads the complete list again, so the earlier matches must be dropped or
            // they would be counted twice.
            found.clear();
            for (const LogicMsg& m : all()) {
                if (m.body.code == code) {
                    found.push_back(m);
                }
            }
            return found.size() >= count;
        });
        return found;
    }
    // Sends an event of the live-video processor to the interface.
    void Event(int32_t code, int32_t w0, int32_t w1, int64_t play, const char* text = "") {
        LogicMsg msg;
        msg.body.code = code;
        msg.body.kind = kLogicNotify;
        msg.body.w[0] = w0;
        msg.body.w[1] = w1;
        // The play number is a 64-bit value starting at word 4. It is the bare number, without the
        // base that the exports add to the ids they return.
        msg.body.SetW64(4, play);
        msg.body.SetTextA(text);
        // The sender has to be set, because the sink uses it to tell some notifications apart.
        msg.src.module = kModuleLiveVideo;
        msg.dst.module = kModuleApi;
        m_live->Send(msg);
    }

    SdkTimeouts m_saved;
    ScriptedParts m_parts;
    StatusLog m_status;
    std::shared_ptr<CLogicMdl> m_core;
    ScriptedProcessor* m_live = nullptr;
};

}  // namespace

TEST_F(LiveExportsTest, ConnectRecordsTheRequestAndPostsStartPresetsAndCruises) {
    // A negative value exposes a wrong widening: without sign extension, -3 would arrive as
    // 4294967293.
    m_core->Store().mediaProtocol = -3;
    const int first = Open(Window(1));
    // A null window is allowed: the play gets its own id and start message although there is no
    // window to show it in.
    const int second = Open(nullptr, "cam-2");
    ASSERT_GE(first, P_CLIENT_LIVE_ID_BASE + 1);
    EXPECT_NE(first, second);

    std::vector<LogicMsg> starts = Posted(kLiveStart, 2);
    ASSERT_EQ(starts.size(), 2u);
    // The bus carries play numbers, while callers get ids. An id is P_CLIENT_LIVE_ID_BASE plus the
    // number, so the base is subtracted in each comparison.
    EXPECT_EQ(starts[0].body.w[0], first - P_CLIENT_LIVE_ID_BASE);
    EXPECT_EQ(starts[0].body.W64(4), -3) << "the protocol word travels sign-extended";
    EXPECT_EQ(starts[1].body.w[0], second - P_CLIENT_LIVE_ID_BASE);
    const P_Client_RealPlayParam* kept =
        m_core->Store().RealPlays().Find(first - P_CLIENT_LIVE_ID_BASE);
    ASSERT_NE(kept, nullptr);
    EXPECT_STREQ(kept->channelId, "cam-1");

    PlayWindowRecord* record = CSDKContext::Instance().FindLiveWindow(Window(1));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->kind, 1);
    EXPECT_EQ(record->playNumber, first - P_CLIENT_LIVE_ID_BASE);
    EXPECT_EQ(record->channelId, "cam-1");

    // Presets and cruises of each channel are asked for at the PTZ module.
    ScriptedProcessor* ptz = m_parts.Get(kModulePtz);
    // Two channels with two requests each make four. They are sent from the connect call but
    // arrive on another thread, hence the wait.
    ASSERT_TRUE(WaitUntil([&] { return ptz->Requests().size() >= 4; }));
    std::vector<std::string> asked;
    for (const LogicMsg& m : ptz->Requests()) {
        asked.push_back(std::to_string(m.body.code) + ":" + m.body.textA);
    }
    // The order is part of the check: for each channel the presets (1402) are asked for before the
    // cruises (1403), and the first channel comes before the second.
    EXPECT_EQ(asked,
              (std::vector<std::string>{"1402:cam-1", "1403:cam-1", "1402:cam-2", "1403:cam-2"}));

    // A second video in the same window: the first is stopped (no wait), the record moves on.
    const int third = Open(Window(1), "cam-3");
    std::vector<LogicMsg> stops = Requested(kLiveStop);
    ASSERT_EQ(stops.size(), 1u);
    // The stop must name the play that was replaced. Taking the number from the record after it
    // had moved on would stop the new video instead.
    EXPECT_EQ(stops[0].body.w[0], first - P_CLIENT_LIVE_ID_BASE);
    EXPECT_EQ(stops[0].body.window, Window(1));
    // The pointer fetched before the third open is used again: the window's record is updated in
    // place, not replaced by a new one.
    EXPECT_EQ(record->playNumber, third - P_CLIENT_LIVE_ID_BASE);
    EXPECT_EQ(record->channelId, "cam-3");

    P_Client_RealPlayParam null{};
    EXPECT_EQ(P_Client_ConnectRealPlay(nullptr), P_CLIENT_ERR_BAD_ARGUMENT);
    // The flag is cleared only now, so that the null request above is refused for its argument and
    // this one for the login.
    m_core->Store().loggedIn = 0;
    EXPECT_EQ(P_Client_ConnectRealPlay(&null), P_CLIENT_ERR_NOT_LOGGED_IN);
}

// Every per-window export posts its code with the window, the window's channel and its words.
TEST_F(LiveExportsTest, WindowActionsCarryTheirWords) {
    const HWND w = Window(2);
    Open(w, "cam-9");
    P_CLIENT_OSD_INFO_TXT text{};
    std::strcpy(text.text, "caption");
    // An empty check means that only the common fields are compared: the message kind, the window
    // and the channel id.
    struct Case {
        const char* name;
        std::function<int()> call;
        int32_t code;
        std::function<void(const LogicMsgBody&)> check;
    } cases[] = {
        {"Capture", [&] { return P_Client_Capture(w, "/tmp/snap.bmp"); }, kLiveCapture,
         [](const LogicMsgBody& b) { EXPECT_STREQ(b.textB, "/tmp/snap.bmp"); }},
        {"OpenSound", [&] { return P_Client_OpenSound(w); }, kLiveSoundOn, nullptr},
        {"CloseSound", [&] { return P_Client_CloseSound(w); }, kLiveSoundOff, nullptr},
        {"AdjustColor", [&] { return P_Client_AdjustColor(w, 1, 2, 3, 4); }, kLiveColor,
         [](const LogicMsgBody& b) {
             EXPECT_EQ(b.w[0], 1);
             EXPECT_EQ(b.w[1], 2);
             EXPECT_EQ(b.W64(4), 3);
             EXPECT_EQ(b.W64(6), 4);
         }},
        {"SetFluency", [&] { return P_Client_SetFluency(w, 5); }, kLiveFluency,
         [](const LogicMsgBody& b) { EXPECT_EQ(b.w[0], 5); }},
        {"SelectedRangeVideo",
         [&] { return P_Client_SelectedRangeVideo(w, 100, 90, 20, 10, 640, 480, 1); },
         kLiveDisplayRegion,
         [](const LogicMsgBody& b) {
             EXPECT_EQ(b.w[0], 640);
             EXPECT_EQ(b.w[1], 480);
             EXPECT_EQ(b.W64(4), 1);
             // The call passes (100, 90) and (20, 10), the lower right corner first. The message
             // holds the smaller values first, in words 6 to 9, so the receiver gets 20, 10, 100,
             // 90.
             EXPECT_EQ((std::vector<int>{b.w[6], b.w[7], b.w[8], b.w[9]}),
                       (std::vector<int>{20, 10, 100, 90}))
                 << "corners ordered";
         }},
        {"SetOSDEnable", [&] { return P_Clinet_SetOSDEnalble(w, true); }, kLiveOsd,
         [](const LogicMsgBody& b) {
             // The three caption exports share one code, and word 0 separates them: 0 switches the
             // display with the flag in word 4, while 1 sets the text. With 1, an attached block
             // carries the new text and a null block clears it.
             EXPECT_EQ(b.w[0], 0);
             EXPECT_EQ(b.W64(4), 1);
             EXPECT_EQ(b.message, nullptr);
         }},
        {"SetOSDText", [&] { return P_Client_SetOSDText(w, &text); }, kLiveOsd,
         [](const LogicMsgBody& b) {
             EXPECT_EQ(b.w[0], 1);
             auto* block = dynamic_cast<COsdTextBlock*>(b.message);
             ASSERT_NE(block, nullptr);
             EXPECT_STREQ(block->record.text, "caption");
         }},
        {"ClearOSDText", [&] { return P_Client_ClearOSDText(w); }, kLiveOsd,
         [](const LogicMsgBody& b) {
             EXPECT_EQ(b.w[0], 1);
             EXPECT_EQ(b.message, nullptr);
         }},
    };
    size_t osdSeen = 0;
    for (const Case& c : cases) {
        // Messages pile up in the participant's list, and three cases post kLiveOsd. The counter
        // gives them the indexes 0, 1 and 2; the other codes occur once each and use index 0.
        const size_t before = c.code == kLiveOsd ? osdSeen++ : 0;
        ASSERT_EQ(c.call(), 0) << c.name;
        std::vector<LogicMsg> posted = Posted(c.code, before + 1);
        // This must stop the test on a shortfall, because the next line indexes the list.
        ASSERT_GT(posted.size(), before) << c.name;
        const LogicMsgBody& b = posted[before].body;
        EXPECT_EQ(b.kind, kLogicNotify) << c.name;
        EXPECT_EQ(b.window, w) << c.name;
        EXPECT_STREQ(b.textA, "cam-9") << c.name;
        if (c.check) {
            c.check(b);
        }
    }
}

// What the exports answer for a live window and for a window that shows nothing.
TEST_F(LiveExportsTest, AnswersForLiveAndOtherWindows) {
    const HWND live = Window(3), other = Window(4);
    Open(live);
    // The value -9 is not one the getters would be expected to return, so it shows whether an
    // output was written.
    int volume = -9, a = -9;
    char buffer[8];
    // Each call is made on both windows. A 14-wide region is refused on the live window when the
    // last argument is 1 and accepted when it is 0. A null caption gives -52 on both windows,
    // which shows that the argument is checked before the window.
    struct Case {
        const char* name;
        std::function<int(HWND)> call;
        int onLive;
        int onOther;
    } cases[] = {
        {"Capture", [](HWND w) { return P_Client_Capture(w, "/tmp/x.bmp"); }, 0, -111},
        {"OpenSound", [](HWND w) { return P_Client_OpenSound(w); }, 0, -111},
        {"SetFluency", [](HWND w) { return P_Client_SetFluency(w, 1); }, 0, -111},
        {"ClearOSDText", [](HWND w) { return P_Client_ClearOSDText(w); }, 0, -111},
        {"AdjustColor", [](HWND w) { return P_Client_AdjustColor(w, 64, 64, 64, 64); }, 0, -203},
        {"GetColor", [&](HWND w) { return P_Client_GetColor(w, &a, &a, &a, &a); }, -1, -203},
        {"SetVolume", [](HWND w) { return P_Client_SetVolume(w, 10); }, 0, -203},
        {"GetVolume", [&](HWND w) { return P_Client_GetVolume(w, &volume); }, 0, -203},
        // A region refused by the live side falls back to the playback side, which knows
        // neither window.
        {"narrow region",
         [](HWND w) { return P_Client_SelectedRangeVideo(w, 0, 0, 14, 100, 1, 1, 1); }, -111, -111},
        {"narrow region, no minimum",
         [](HWND w) { return P_Client_SelectedRangeVideo(w, 0, 0, 14, 100, 1, 1, 0); }, 0, -111},
        {"SetOSDText null", [](HWND w) { return P_Client_SetOSDText(w, nullptr); }, -52, -52},
        {"GetDeviceUploadData",
         [&](HWND w) { return P_Client_GetDeviceUploadData(w, buffer, sizeof buffer); }, -1, -111},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(live), c.onLive) << c.name << " on a live window";
        EXPECT_EQ(c.call(other), c.onOther) << c.name << " on another window";
    }
    EXPECT_EQ(a, -9) << "live colours are not read back";
    // GetVolume answers 0 for a live window yet leaves the output alone, so success here does not
    // mean that a volume was delivered.
    EXPECT_EQ(volume, -9);
    // Upload data is stored by channel and asked for by window, so the window's record has to lead
    // to cam-1. It is added only after the loop, which expects -1 while the channel has none.
    m_core->Store().SetLiveUploadData("cam-1", "GPS", 3);
    EXPECT_EQ(P_Client_GetDeviceUploadData(live, buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(buffer, 3), "GPS");
    EXPECT_EQ(P_Client_StopRealPlay(other, false), -111);
}

// Stops: a second stop of the same play while the first is on its way answers -1000; a waiting
// stop whose answer never comes answers -107 and no longer blocks later stops; the answer
// reports "closed" and forgets the play.
TEST_F(LiveExportsTest, StopBookkeeping) {
    const HWND w = Window(5);
    const int id = Open(w);
    const int32_t number = id - P_CLIENT_LIVE_ID_BASE;

    // The participant has no reply set up, so this call waits out the 100 ms limit and gives up.
    EXPECT_EQ(P_Client_StopRealPlay(w, true), P_CLIENT_ERR_LIVE_STOP_TIMEOUT);
    EXPECT_FALSE(CRealPlayHandler::Instance().IsStopPending(number)) << "lost answer";
    EXPECT_EQ(P_Client_StopRealPlay(w, false), -111) << "the window record was reset";
    // The lost answer reset the window's record but left the play in the store, so it can still be
    // stopped by its id. This call does not wait, so its stop stays pending and the next two are
    // refused.
    EXPECT_EQ(P_Client_StopRealPlayByID(id, false), 0);
    EXPECT_EQ(P_Client_StopRealPlayByID(id, false), P_CLIENT_ERR_STOP_PENDING);
    EXPECT_EQ(P_Client_StopRealPlayByID(id, true), P_CLIENT_ERR_STOP_PENDING);

    // Two requests are expected from five calls: the one that timed out and the first by id. The
    // others are refused before anything is posted.
    std::vector<LogicMsg> stops = Requested(kLiveStop, 2);
    ASSERT_EQ(stops.size(), 2u);
    m_live->Answer(stops[1], 0, number);
    // The answer is handled on another thread, so the status has to be awaited before it can be
    // read.
    ASSERT_TRUE(WaitUntil([&] { return !m_status.Of(P_CLIENT_STATUS_LIVE).empty(); }));
    Status closed = m_status.Of(P_CLIENT_STATUS_LIVE)[0];
    EXPECT_EQ(closed.param, 1);
    EXPECT_EQ(closed.value, id);
    // The window still reaches the callback although its record was reset by the earlier stop, so
    // the handler cannot be taking it from that record.
    EXPECT_EQ(closed.extra, w);
    EXPECT_FALSE(CRealPlayHandler::Instance().IsStopPending(number));
    EXPECT_EQ(m_core->Store().RealPlays().Find(number), nullptr);
    // Now the play itself is forgotten, so the same id gives -111 where it gave the pending code
    // before.
    EXPECT_EQ(P_Client_StopRealPlayByID(id, false), -111);

    // A waiting stop gets its answer.
    const int again = Open(w);
    m_live->SetOnRequest([](ScriptedProcessor& self, const LogicMsg& m) {
        // The result 25 is deliberately not zero: a waiting stop returns 0 as soon as an answer
        // arrives, whatever result it carries.
        self.Answer(m, 25, m.body.w[0]);
        return 0;
    });
    // The limit goes up from 100 ms so that a slow machine does not turn the answered stop into a
    // time-out.
    Timeouts().liveStopMs = 5000;
    EXPECT_EQ(P_Client_StopRealPlay(w, true), 0) << "the answer's result is not read";
    EXPECT_EQ(m_core->Store().RealPlays().Find(again - P_CLIENT_LIVE_ID_BASE), nullptr);
}

// Live events: the open result reaches the status callback (failures mapped, the window record
// and the request dropped); exceptions are mapped to the interface's kinds.
TEST_F(LiveExportsTest, LiveEventsReachTheStatusCallback) {
    // The organization supplies the names for bus-01-c1, from which the caption checked further
    // down is built.
    const std::string one = orgfixture::ServerOne();
    ASSERT_EQ(m_core->Store().AddServerOrganization(1, orgfixture::Parse(one),
                                                    static_cast<int>(one.size())),
              0);
    m_core->Store().BuildIndex();
    const HWND ok = Window(6), bad = Window(7);
    const int okId = Open(ok, "bus-01-c1");
    const int badId = Open(bad, "cam-2");
    Event(kLiveEventResult, 0, 0, okId - P_CLIENT_LIVE_ID_BASE);
    // A failed open is reported with the interface's own number: kLiveNoPort arrives at the
    // callback as -105.
    Event(kLiveEventResult, kLiveNoPort, 0, badId - P_CLIENT_LIVE_ID_BASE);
    Event(kLiveEventResult, 0, 0, 999999);  // no such play: ignored
    ASSERT_TRUE(WaitUntil([&] { return m_status.Of(P_CLIENT_STATUS_LIVE).size() >= 2; }));
    std::vector<Status> opened = m_status.Of(P_CLIENT_STATUS_LIVE);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].param, 0);
    EXPECT_EQ(opened[0].value, okId);
    EXPECT_EQ(opened[0].extra, ok);
    EXPECT_EQ(opened[1].param, -105);
    EXPECT_EQ(opened[1].value, badId);
    EXPECT_EQ(opened[1].extra, bad);
    // The record itself remains for the window, and a play number of 0 marks it as showing
    // nothing.
    EXPECT_EQ(CSDKContext::Instance().FindLiveWindow(bad)->playNumber, 0) << "record reset";
    EXPECT_EQ(m_core->Store().RealPlays().Find(badId - P_CLIENT_LIVE_ID_BASE), nullptr);
    EXPECT_NE(m_core->Store().RealPlays().Find(okId - P_CLIENT_LIVE_ID_BASE), nullptr);
    EXPECT_EQ(CRealPlayHandler::Instance().LastLiveResult(), -105);
    // The opened window gets its channel's caption.
    std::vector<LogicMsg> osd = Posted(kLiveOsd);
    // Just one caption is posted although two windows had results, because the failed open gets
    // none.
    ASSERT_EQ(osd.size(), 1u);
    EXPECT_EQ(osd[0].body.window, ok);
    auto* caption = dynamic_cast<COsdTextBlock*>(osd[0].body.message);
    ASSERT_NE(caption, nullptr);
    EXPECT_STREQ(caption->record.text, "Bus 01:Front");
    EXPECT_EQ(caption->record.color, 255);

    // Each pair holds the kind the module sends and the kind the callback must report. Kinds 1 and
    // 6 share the result 1, and kinds outside 1 to 6, here 0 and 9, are reported as 0.
    const int32_t kinds[][2] = {{1, 1}, {6, 1}, {2, 2}, {3, 5}, {4, 3}, {5, 4}, {0, 0}, {9, 0}};
    for (const auto& k : kinds) {
        Event(kLiveEventException, k[0], 0, 0, "cam-1");
    }
    ASSERT_TRUE(
        WaitUntil([&] { return m_status.Of(P_CLIENT_STATUS_VIDEO_EXCEPTION).size() >= 8; }));
    std::vector<Status> exceptions = m_status.Of(P_CLIENT_STATUS_VIDEO_EXCEPTION);
    // Comparing by index relies on the events being reported in the order they were sent.
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(exceptions[i].param, kinds[i][1]) << "kind " << kinds[i][0];
    }
}

// Local recording waits for the live-video module's answer and reports its failure.
TEST_F(LiveExportsTest, LocalRecordingAnswersWhatTheModuleDid) {
    const HWND w = Window(8);
    Open(w);
    m_live->SetOnRequest([](ScriptedProcessor& self, const LogicMsg& m) {
        // Only the path /tmp/ok.ps succeeds. A stop request does not carry that path, so it is
        // answered with 1 and its export returns the general error as well.
        self.Answer(m, std::strcmp(m.body.textB, "/tmp/ok.ps") == 0 ? 0 : 1, 0);
        return 0;
    });
    // The calls wait for the module's answer, not for the stop's time-out.
    Timeouts().liveStopMs = 0;
    EXPECT_EQ(P_Client_StartLocalRecord(w, "/tmp/ok.ps"), 0);
    EXPECT_EQ(P_Client_StartLocalRecord(w, "/nonexistent/x.ps"), P_CLIENT_ERR_GENERAL);
    EXPECT_EQ(P_Client_StopLocalRecord(w), P_CLIENT_ERR_GENERAL);
    // A window without a live video is refused with -111, although its path is one the module
    // would accept.
    EXPECT_EQ(P_Client_StartLocalRecord(Window(9), "/tmp/ok.ps"), -111);
    std::vector<LogicMsg> asked = Requested(kLiveStartRecord, 2);
    ASSERT_GE(asked.size(), 1u);
    EXPECT_EQ(asked[0].body.window, w);
    EXPECT_STREQ(asked[0].body.textA, "cam-1");
}

// The server ends the session while a local recording's start or stop waits for the live-video
// module (which waits for the disk however long it takes): the bus stops and nothing answers,
// so the call returns with the session's end; a call made afterwards returns at once.
TEST_F(LiveExportsTest, ARecordingCallWaitingWhenTheSessionEndsReturns) {
    const int savedPause = Timings().sessionEndPauseMs;
    // The pause at the end of a session is a shared setting, set to 0 here to keep the test short
    // and restored by hand once the notice has been handled.
    Timings().sessionEndPauseMs = 0;
    const HWND w = Window(8);
    Open(w);
    // The module never answers: the disk it writes to hangs.
    std::future<int> stop =
        std::async(std::launch::async, [w] { return P_Client_StopLocalRecord(w); });
    // Seeing the request at the module proves that the call on the other thread has posted it
    // before the session is ended.
    ASSERT_EQ(Requested(kLiveStopRecord).size(), 1u);
    LogicMsgBody ended;
    ended.code = kNoticeDataChanged;
    // The message code says only that data changed; the notice code inside the body makes it the
    // end of the session.
    SessionNoticeView(ended).SetNoticeCode(kCmsNoticeSessionEnded);
    // The handler is called directly on the test's thread, so no server connection is needed to
    // bring the notice in.
    CDeviceDataHandler::Instance().OnDataChanged(ended);
    Timings().sessionEndPauseMs = savedPause;
    // A zero wait asks for the state without blocking, so WaitUntil's own limit decides how long
    // the test waits.
    const bool returned = WaitUntil(
        [&] { return stop.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    // A future from std::async waits in its destructor. If the assertion below failed with the
    // call still blocked, leaving the test would hang, so the call is woken first.
    if (!returned) {
        P_Client_ClearUp();  // wakes the call, so that the test ends
    }
    ASSERT_TRUE(returned);
    EXPECT_EQ(stop.get(), P_CLIENT_ERR_NOT_LOGGED_IN);
    EXPECT_EQ(m_status.Of(P_CLIENT_STATUS_SESSION_ENDED).size(), 1u);
    EXPECT_EQ(P_Client_StartLocalRecord(w, "/tmp/ok.ps"), P_CLIENT_ERR_NOT_LOGGED_IN);
}

// A refused stop of a local recording says why: no whole picture, or a file not written; any
// other refusal stays the general failure.
TEST_F(LiveExportsTest, RecordingStopFailuresKeepTheirCause) {
    const HWND w = Window(8);
    Open(w);
    struct Case {
        int32_t answered;
        int result;
    } cases[] = {
        {kLiveOk, 0},
        {kLiveRecordNoPicture, P_CLIENT_ERR_NO_PICTURE},
        {kLiveRecordWriteFailed, P_CLIENT_ERR_LOCAL_FILE},
        {kLiveNoSession, P_CLIENT_ERR_GENERAL},
    };
    Timeouts().liveStopMs = 5000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answered);
        // The handler is replaced for each case. It accepts the start and applies the case's
        // answer to the stop only, so a failure can come from nowhere else.
        m_live->SetOnRequest([&c](ScriptedProcessor& self, const LogicMsg& m) {
            self.Answer(m, m.body.code == kLiveStopRecord ? c.answered : 0, 0);
            return 0;
        });
        EXPECT_EQ(P_Client_StartLocalRecord(w, "/tmp/ok.ps"), 0);
        EXPECT_EQ(P_Client_StopLocalRecord(w), c.result);
    }
}

// A snapshot or recording path that is missing, empty or too long for its 256-byte field is
// refused with the bad-argument code on a live window (nothing goes to the live-video module)
// and as an unknown window elsewhere.
TEST_F(LiveExportsTest, UnusablePathsAreRefused) {
    const HWND live = Window(10), other = Window(11);
    Open(live);
    // With its terminator this text needs 257 bytes, one more than the field holds; the 255-byte
    // path further down needs exactly 256.
    const std::string tooLong(256, 'p');
    struct Case {
        const char* name;
        std::function<int(HWND, const char*)> call;
    } cases[] = {
        {"Capture", [](HWND w, const char* p) { return P_Client_Capture(w, p); }},
        {"StartLocalRecord", [](HWND w, const char* p) { return P_Client_StartLocalRecord(w, p); }},
    };
    for (const Case& c : cases) {
        // The cast lets the list's element type be deduced as const char*; a bare nullptr among
        // the strings would not compile.
        for (const char* path : {static_cast<const char*>(nullptr), "", tooLong.c_str()}) {
            EXPECT_EQ(c.call(live, path), P_CLIENT_ERR_BAD_ARGUMENT) << c.name;
            // The window is checked before the path, so the same unusable path gives a different
            // code here.
            EXPECT_EQ(c.call(other, path), P_CLIENT_ERR_NOT_LIVE_WINDOW) << c.name;
        }
    }
    EXPECT_EQ(P_Client_Capture(live, std::string(255, 'p').c_str()), 0) << "255 bytes fit";
    const std::vector<LogicMsg> captures = Posted(kLiveCapture);
    // Just one capture arrived, the accepted one, so the refused calls posted nothing.
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(strlen(captures[0].body.textB), 255u);
    // A count of 0 looks once without waiting. The capture was posted after the refused calls and
    // has already arrived, so the look is not too early.
    EXPECT_TRUE(Requested(kLiveStartRecord, 0).empty());
}

TEST_F(LiveExportsTest, CentreRecordingNeedsAKnownChannel) {
    EXPECT_EQ(P_Client_StartCenterRecord(nullptr), P_CLIENT_ERR_BAD_ARGUMENT);
    EXPECT_EQ(P_Client_StartCenterRecord("nowhere"), -204);
    EXPECT_EQ(P_Client_StopCenterRecord("nowhere"), -204);
    // The library is closed in the middle of the test, so the same channel that gave -204 now
    // gives the initialisation error. TearDown calls the shutdown again, which must be harmless.
    P_Client_ClearUp();
    EXPECT_EQ(P_Client_StopCenterRecord("nowhere"), P_CLIENT_ERR_NOT_INITIALISED);
    EXPECT_EQ(P_Client_StopRealPlayByID(100222, false), P_CLIENT_ERR_NOT_INITIALISED);
}

// Every live export checks that the library is initialised before it touches anything.
TEST_F(LiveExportsTest, EveryLiveExportAnswersMinus50WithoutTheLibrary) {
    const HWND w = Window(10);
    // The window is opened before the shutdown, so the exports get a handle that really was live
    // and must still answer with the initialisation error.
    Open(w);
    P_Client_ClearUp();
    P_Client_RealPlayParam request{};
    P_CLIENT_OSD_INFO_TXT text{};
    int a = 0;
    char buffer[8];
    // The calls are wrapped so that a single loop can run exports with different parameters; the
    // name beside each one identifies it in a failure.
    const std::pair<const char*, std::function<int()>> exports[] = {
        {"ConnectRealPlay", [&] { return P_Client_ConnectRealPlay(&request); }},
        {"StopRealPlay", [&] { return P_Client_StopRealPlay(w, true); }},
        {"StopRealPlayByID", [&] { return P_Client_StopRealPlayByID(100222, false); }},
        {"Capture", [&] { return P_Client_Capture(w, "/tmp/x.bmp"); }},
        {"OpenSound", [&] { return P_Client_OpenSound(w); }},
        {"CloseSound", [&] { return P_Client_CloseSound(w); }},
        {"StartLocalRecord", [&] { return P_Client_StartLocalRecord(w, "/tmp/x.ps"); }},
        {"StopLocalRecord", [&] { return P_Client_StopLocalRecord(w); }},
        {"AdjustColor", [&] { return P_Client_AdjustColor(w, 1, 2, 3, 4); }},
        {"GetColor", [&] { return P_Client_GetColor(w, &a, &a, &a, &a); }},
        {"SetVolume", [&] { return P_Client_SetVolume(w, 1); }},
        {"GetVolume", [&] { return P_Client_GetVolume(w, &a); }},
        {"SelectedRangeVideo",
         [&] { return P_Client_SelectedRangeVideo(w, 0, 0, 99, 99, 1, 1, 1); }},
        {"SetOSDEnable", [&] { return P_Clinet_SetOSDEnalble(w, true); }},
        {"SetOSDText", [&] { return P_Client_SetOSDText(w, &text); }},
        {"ClearOSDText", [&] { return P_Client_ClearOSDText(w); }},
        {"SetFluency", [&] { return P_Client_SetFluency(w, 1); }},
        {"GetDeviceUploadData", [&] { return P_Client_GetDeviceUploadData(w, buffer, 8); }},
        {"StartTalk", [&] { return P_Client_StartTalk("bus-01", 0, 0); }},
        {"StopTalk", [&] { return P_Client_StopTalk(200443); }},
        {"StartCenterRecord", [&] { return P_Client_StartCenterRecord("cam-1"); }},
        {"StopCenterRecord", [&] { return P_Client_StopCenterRecord("cam-1"); }},
    };
    for (const auto& e : exports) {
        EXPECT_EQ(e.second(), P_CLIENT_ERR_NOT_INITIALISED) << e.first;
    }
}

// Callers on several threads open videos in one window while others act on it: the window's
// record always describes one whole request (its channel is the one of its play).
TEST_F(LiveExportsTest, WindowRecordStaysWholeUnderConcurrentCallers) {
    const HWND w = Window(11);
    std::vector<std::thread> callers;
    // Four threads with 40 rounds each make 160 opens in one window, and each open after the first
    // replaces a play that another thread may have started.
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([this, w, t] {
            // Each thread has its own channel, so a record mixed from two requests would pair one
            // thread's play number with another's channel.
            const std::string channel = "cam-" + std::to_string(t);
            for (int i = 0; i < 40; ++i) {
                Open(w, channel.c_str());
                P_Client_SetFluency(w, i);
            }
        });
    }
    for (std::thread& c : callers) {
        // The record is read through a bare pointer below, so the callers must have finished
        // first.
        c.join();
    }
    PlayWindowRecord* record = CSDKContext::Instance().FindLiveWindow(w);
    ASSERT_NE(record, nullptr);
    const P_Client_RealPlayParam* shown = m_core->Store().RealPlays().Find(record->playNumber);
    // The play named by the record must still be in the store; a stop aimed at the wrong play
    // during a replacement could have removed it.
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(record->channelId, shown->channelId);
    EXPECT_EQ(record->kind, 1);
}
