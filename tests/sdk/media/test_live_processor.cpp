// The live-video processor with real sessions, RTSP modules, decoders and the simulated media
// server; the CMS and the interface are played by a router. Pictures are checked at a
// capturing sink per window.

#include <gtest/gtest.h>

#include <list>
#include <map>

#include "sdk/media/decode/DecodePortPool.h"
#include "sdk/media/device/DeviceLiveAccess.h"
#include "tests/platform/players/PlayerTestSupport.h"
#include "tests/sdk/media/LiveProcessorTestSupport.h"
#include "tests/sdk/media/LiveWindowTestSupport.h"
#include "tests/tools/platform-sim/media/MediaTestSupport.h"

using liverig::BusRouter;
using liverig::LoadOrganization;
using liverig::Seen;
using livewindow::ExpectBars;
using livewindow::FileBytes;
using livewindow::kClipHeight;
using livewindow::kClipWidth;
using livewindow::kRecordedGroupBytes;
using livewindow::Window;
using playertest::CapturingSink;
using playertest::Rgb;

namespace {

struct StatusLog {
    // Guards both lists, since the callback may run on an SDK thread while the test reads them.
    std::mutex lock;
    std::vector<std::vector<int>> seen;  // type, param, value
    std::vector<std::string> paths;
    static void Callback(int type, int param, const char*, int, int value, const void* extra,
                         void* user) {
        auto* self = static_cast<StatusLog*>(user);
        std::lock_guard<std::mutex> guard(self->lock);
        self->seen.push_back({type, param, value});
        // Adds an entry for each call, empty if there is no path, so that both lists keep the same
        // index.
        self->paths.push_back(
            type == P_CLIENT_STATUS_SNAPSHOT_EMAP && extra ? static_cast<const char*>(extra) : "");
    }
    // Returns a copy, so a test can walk through it without holding the lock that the callback
    // needs.
    std::vector<std::vector<int>> Copy() {
        std::lock_guard<std::mutex> guard(lock);
        return seen;
    }
};

int Count(const std::vector<SimRtspRequest>& requests, const std::string& method) {
    int n = 0;
    for (const SimRtspRequest& r : requests) {
        n += r.method == method ? 1 : 0;
    }
    return n;
}

class LiveProcessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A port still in use here was left over from earlier work, and the port counts in the
        // tests would be wrong from the start.
        ASSERT_EQ(DecodePortsInUse(), 0);
        LoadOrganization(m_core.Store());
        ASSERT_FALSE(mediatest::ClipPath().empty());
        // Both streams play the same clip, so the same picture checks fit both. They differ in the
        // path and in the 40 bytes set before each block of the second.
        SimMediaStream live;
        live.path = "/live/bus";
        live.clipPath = mediatest::ClipPath();
        ASSERT_TRUE(m_server.AddStream(live));
        live.path = "/live/hik";
        live.framePrefix = std::string(40, 'H');  // that family's per-block header
        ASSERT_TRUE(m_server.AddStream(live));
        ASSERT_TRUE(m_server.Start());
        // Plays the CMS: it looks up the request stored under the play number and chooses the
        // stream by whether the channel id starts with "hik".
        m_router.SetCms([this](int32_t play) {
            P_Client_RealPlayParam q;
            m_core.Store().RealPlays().Get(play, &q);
            BusRouter::VideoAnswer a;
            a.url = m_server.Url(std::string(q.channelId).rfind("hik", 0) == 0 ? "/live/hik"
                                                                               : "/live/bus");
            // Ties the video number to the play, so a test can tell whose video was handed back:
            // play 1 has 701.
            a.session = 700 + play;
            a.token = 55;
            return a;
        });
        // The processor needs the router as its parent, and the router needs the processor to
        // deliver to, so both are linked before either of them starts.
        m_processor = std::make_unique<CRealMonitorProcessor>(&m_core, &m_router);
        m_router.SetLive(m_processor.get());
        m_router.Start();
        m_processor->Start();
        CSDKContext::Instance().SetStatusCallback(&StatusLog::Callback, &m_status);
    }
    // The processor goes first, as it still uses the router and the server while it ends. The
    // callback is removed before the log it points to is destroyed.
    void TearDown() override {
        m_processor.reset();
        m_router.Stop();
        m_server.Stop();
        CSDKContext::Instance().SetStatusCallback(nullptr, nullptr);
        EXPECT_EQ(DecodePortsInUse(), 0) << "every port went back";
    }
    // Starts a play as the interface does. The start message carries just the play number, so the
    // request has to be in the store before the message is posted.
    void Open(int32_t play, const char* channel, HWND window, uint8_t display = 1) {
        P_Client_RealPlayParam request{};
        std::strncpy(request.channelId, channel, sizeof request.channelId - 1);
        request.streamType = 1;
        request.window = window;
        request.display = display;
        m_core.Store().RealPlays().Put(play, request);
        // Sent as a notification, so the outcome comes later as a result event, which Result
        // reads.
        Post(kLiveStart, kLogicNotify, [&](LogicMsgBody& b) { b.w[0] = play; });
    }
    void Post(int32_t code, int32_t kind, const std::function<void(LogicMsgBody&)>& fill) {
        LogicMsg msg;
        msg.body.code = code;
        msg.body.kind = kind;
        // Gives each message a new sequence number. The fill function runs after these fields are
        // set and so could still change them.
        msg.body.seq = ++m_seq;
        fill(msg.body);
        msg.src.module = kModuleApi;
        msg.dst.module = kModuleLiveVideo;
        m_processor->Post(msg);
    }
    // Returns the result reported for the play; if none came, the test fails and the value stays
    // -999.
    int32_t Result(int32_t play) {
        int32_t result = -999;
        EXPECT_TRUE(m_router.ResultOf(play, &result)) << "no result for play " << play;
        return result;
    }
    // Stops a play and returns the answer's result.
    int32_t Stop(int32_t play) {
        return Request(kLiveStop, [&](LogicMsgBody& b) { b.w[0] = play; });
    }
    int32_t Request(int32_t code, const std::function<void(LogicMsgBody&)>& fill) {
        // Counted before posting, so an answer to an earlier request with the same code is not
        // taken for the new one.
        const size_t before = Answers(m_router.Api(), code).size();
        Post(code, kLogicRequest, fill);
        int32_t result = -999;
        m_router.WaitApi([&](const std::vector<Seen>& api) {
            std::vector<Seen> answers = Answers(api, code);
            if (answers.size() > before) {
                // The first answer beyond the old count belongs to this request. That holds as
                // long as a test has one request of a code open at a time.
                result = answers[before].result;
                return true;
            }
            return false;
        });
        return result;
    }
    static std::vector<Seen> Answers(const std::vector<Seen>& api, int32_t code) {
        std::vector<Seen> out;
        for (const Seen& s : api) {
            if (s.code == code) {
                out.push_back(s);
            }
        }
        return out;
    }
    // Waits until the CMS has been told to stop the video with this number, which is 700 plus the
    // play that asked for it.
    bool Stopped(uint32_t cmsVideo) {
        return m_router.WaitCms([&](const std::vector<Seen>& cms) {
            for (const Seen& s : cms) {
                if (s.code == kCmsStopVideo && static_cast<uint32_t>(s.w0) == cmsVideo) {
                    return true;
                }
            }
            return false;
        });
    }

    // The store and the router come before the processor, which keeps pointers to both, so they
    // are also destroyed after it.
    CLogicMdl m_core;
    CSimMediaServer m_server;
    BusRouter m_router;
    std::unique_ptr<CRealMonitorProcessor> m_processor;
    StatusLog m_status;
    int32_t m_seq = 0;
};

}  // namespace

// Two windows on one channel share one RTSP session; stopping one keeps the other playing and
// gives its port back at once; stopping the last sends TEARDOWN and tells the CMS.
TEST_F(LiveProcessorTest, WindowsShareOneStreamUntilTheLastStops) {
    Window w1(1), w2(2);
    Open(1, "bus-01-c1", w1.handle);
    ASSERT_EQ(Result(1), kLiveOk);
    ASSERT_TRUE(w1.More(5));
    ExpectBars(w1.sink.Last(), "first window");
    std::vector<std::vector<int>> progress;
    // Other kinds of status arrive through the same callback, so only the live ones are compared.
    for (const auto& s : m_status.Copy()) {
        if (s[0] == P_CLIENT_STATUS_LIVE) {
            progress.push_back({s[1], s[2]});
        }
    }
    const int id1 = 1 + P_CLIENT_LIVE_ID_BASE;
    // The start is reported in the steps 2, 3 and 4, each once and in this order, with the id that
    // the interface knows the play by.
    EXPECT_EQ(progress, (std::vector<std::vector<int>>{{2, id1}, {3, id1}, {4, id1}}));

    Open(2, "bus-01-c1", w2.handle);
    ASSERT_EQ(Result(2), kLiveOk);
    ASSERT_TRUE(w2.More(5));
    ExpectBars(w2.sink.Last(), "second window");
    // The second window joined the running stream: no new connection, no second SETUP and no
    // second PLAY, but a decoder port of its own.
    EXPECT_EQ(m_server.Accepted(), 1);
    EXPECT_EQ(Count(m_server.Requests(), "SETUP"), 1);
    EXPECT_EQ(Count(m_server.Requests(), "PLAY"), 1);
    EXPECT_EQ(DecodePortsInUse(), 2);

    EXPECT_EQ(Stop(1), kLiveOk);
    EXPECT_EQ(DecodePortsInUse(), 1) << "the stopped window's port is free at once";
    ASSERT_TRUE(w2.More(10)) << "the other window keeps playing";
    EXPECT_EQ(Count(m_server.Requests(), "TEARDOWN"), 0);

    EXPECT_EQ(Stop(2), kLiveOk);
    // Waits for it, as the stop may be answered before the request has reached the server.
    EXPECT_TRUE(m_server.WaitUntil([&] { return Count(m_server.Requests(), "TEARDOWN") == 1; }));
    // 701 belongs to play 1, which asked for the video, although play 2 was the last to stop.
    EXPECT_TRUE(Stopped(701)) << "the CMS is told that the video ended";
    EXPECT_EQ(Stop(2), kLiveNoSession) << "nothing left to stop";
    EXPECT_EQ(m_core.Store().GetChannelState("bus-01-c1"), 1);
}

// A play stopped while its SETUP is unanswered tears down the session the late answer makes,
// and its module goes once the TEARDOWN is answered; a refused late SETUP leaves nothing to
// tear down.
TEST_F(LiveProcessorTest, StopDuringSetupTearsDownTheLateSession) {
    struct Case {
        const char* name;
        bool refuse;
    };
    const Case cases[] = {{"answered", false}, {"refused", true}};
    int32_t play = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w(play);
        // The server keeps its requests across both cases, so each case compares with the counts
        // it started from.
        const int setups = Count(m_server.Requests(), "SETUP");
        const int teardowns = Count(m_server.Requests(), "TEARDOWN");
        // Keeps the SETUP unanswered, so that the stop below is sure to arrive in the middle of
        // the setup.
        m_server.HoldSetups(true);
        if (c.refuse) {
            m_server.RefuseSetups(1);
        }
        Open(play, "bus-01-c1", w.handle);
        ASSERT_TRUE(
            m_server.WaitUntil([&] { return Count(m_server.Requests(), "SETUP") == setups + 1; }));
        // The stop is answered while the SETUP is still open; it does not wait for the server.
        EXPECT_EQ(Stop(play), kLiveOk);
        EXPECT_TRUE(Stopped(700 + static_cast<uint32_t>(play)));
        // Now the late answer arrives, for a play that has already been stopped.
        m_server.HoldSetups(false);
        if (!c.refuse) {
            ASSERT_TRUE(m_server.WaitUntil(
                [&] { return Count(m_server.Requests(), "TEARDOWN") == teardowns + 1; }));
            for (const SimRtspRequest& r : m_server.Requests()) {
                if (r.method == "TEARDOWN") {
                    // A session number can only come from the late SETUP answer, so the stopped
                    // play must have waited for it before sending the TEARDOWN.
                    EXPECT_FALSE(r.session.empty()) << "the session the SETUP made";
                }
            }
        }
        EXPECT_TRUE(m_server.WaitUntil([&] { return m_server.Connections() == 0; }))
            << "the stopped session's module is freed";
        // Checked after the connection has closed, when no more requests can come: one more
        // TEARDOWN if a session was made and none if it was refused.
        EXPECT_EQ(Count(m_server.Requests(), "TEARDOWN"), teardowns + (c.refuse ? 0 : 1));
        EXPECT_EQ(Stop(play), kLiveNoSession);
        // A new play number also gives a new video number, so the first case's stop notice cannot
        // satisfy the second.
        ++play;
    }
}

// Windows that join while the channel is still being set up each get their decoder and their
// own result once PLAY succeeds.
TEST_F(LiveProcessorTest, JoinersDuringSetupGetDecodersAndResults) {
    Window w1(3), w2(4), w3(5);
    // Without an answer from the CMS the channel stays in its setup, which gives the other two
    // windows time to join.
    m_router.HoldCms(true);
    Open(10, "bus-01-c2", w1.handle);
    Open(11, "bus-01-c2", w2.handle);
    Open(12, "bus-01-c2", w3.handle);
    // Waits until the channel's request has reached the CMS, so the answer is held back while the
    // plays are waiting.
    ASSERT_TRUE(m_router.WaitCms([](const std::vector<Seen>& cms) { return cms.size() == 1; }));
    m_router.HoldCms(false);
    EXPECT_EQ(Result(10), kLiveOk);
    EXPECT_EQ(Result(11), kLiveOk);
    EXPECT_EQ(Result(12), kLiveOk);
    // Each window shows pictures of its own, so each joiner really got a decoder and not just a
    // result.
    for (Window* w : {&w1, &w2, &w3}) {
        ASSERT_TRUE(w->More(5));
        ExpectBars(w->sink.Last(), "joined window");
    }
    EXPECT_EQ(Count(m_server.Requests(), "SETUP"), 1);
    EXPECT_EQ(m_router.Cms().size(), 1u) << "one video request for the channel";
    for (int32_t play : {10, 11, 12}) {
        EXPECT_EQ(Stop(play), kLiveOk);
    }
}

// Failures of a start report their result once and leave nothing behind; a granted video is
// handed back to the CMS.
TEST_F(LiveProcessorTest, StartFailuresReportTheirResults) {
    Window w(6);
    // The CMS hands out the stream's address with these bytes after it.
    auto addressWith = [this](const std::string& suffix) {
        // Returns a function that installs the answer when it is run. Installing it while the
        // table is being built would leave the last suffix in force for all cases.
        return [this, suffix] {
            m_router.SetCms([this, suffix](int32_t play) {
                BusRouter::VideoAnswer a;
                a.url = m_server.Url("/live/bus") + suffix;
                a.session = 700 + play;
                return a;
            });
        };
    };
    struct Case {
        const char* name;
        // Changes made here stay in force for the cases after it, so the order of the table
        // matters. A null entry keeps things as they are.
        std::function<void()> prepare;
        const char* channel;
        int32_t result;
        // True where the CMS had granted a video before the start failed. Such a video must be
        // given back, even if its address was unusable.
        bool videoHandedBack;
    } cases[] = {
        {"refused SETUP", [&] { m_server.RefuseSetups(1); }, "bus-01-c1", kBusRtspStatus, true},
        {"blank in the CMS address", addressWith(" x"), "bus-01-c1", kLiveMissing, true},
        {"control character in the CMS address", addressWith("\r\nX-Injected: 1"), "bus-01-c1",
         kLiveMissing, true},
        {"CMS refusal",
         [&] { m_router.SetCms([](int32_t) { return BusRouter::VideoAnswer::Refused(6); }); },
         "bus-01-c1", 6, false},
        {"no such channel", nullptr, "nowhere", kLiveMissing, false},
        {"device offline", [&] { m_core.Store().SetDeviceStatus("bus-01", 0); }, "bus-01-c1",
         kLiveDeviceOffline, false},
        {"direct access without a device",
         [&] {
             // Puts the device back online, so that the missing device access is the reason for
             // the failure and not the state left by the case before.
             m_core.Store().SetDeviceStatus("bus-01", 1);
             m_core.Store().visitType = 1;
         },
         "bus-01-c1", kLiveMissing, false},
    };
    // Raised before each start, so the seven cases use the plays 21 to 27.
    int32_t play = 20;
    for (const Case& c : cases) {
        if (c.prepare) {
            c.prepare();
        }
        ++play;
        Open(play, c.channel, w.handle);
        EXPECT_EQ(Result(play), c.result) << c.name;
        if (c.videoHandedBack) {
            EXPECT_TRUE(Stopped(700 + play)) << c.name;
        }
        EXPECT_EQ(DecodePortsInUse(), 0) << c.name;
        EXPECT_EQ(Stop(play), kLiveNoSession) << c.name << ": no channel record is left";
    }
    // Done after all cases have run, so a second result that came late for an earlier play would
    // still be counted.
    for (int32_t p = 21; p <= play; ++p) {
        int results = 0;
        for (const Seen& seen : m_router.Api()) {
            results += seen.code == kLiveEventResult && seen.play == p ? 1 : 0;
        }
        EXPECT_EQ(results, 1) << "play " << p << " gets one result";
    }

    // With every port taken the window cannot get a decoder.
    m_core.Store().visitType = 0;
    m_core.Store().SetDeviceStatus("bus-01", 1);
    // Replaces the refusing CMS that the cases above left behind.
    m_router.SetCms([this](int32_t p) {
        BusRouter::VideoAnswer a;
        a.url = m_server.Url("/live/bus");
        a.session = static_cast<uint32_t>(700 + p);
        return a;
    });
    std::list<int> all;
    // Takes ports until none is left, which the allocator reports with a negative number.
    for (int port; (port = AllocDecodePort()) >= 0;) {
        all.push_back(port);
    }
    Open(40, "bus-01-c3", w.handle);
    EXPECT_EQ(Result(40), kLiveNoPort);
    // The video of play 40 had been granted before the missing port was noticed, so number 740 has
    // to go back.
    EXPECT_TRUE(Stopped(740));
    ReleaseDecodePorts(all);
    // The request is removed right after the start was posted, so the processor may find it gone.
    // The next play must work either way.
    Open(41, "no-request", nullptr);
    m_core.Store().RealPlays().Remove(41);
    Open(42, "bus-01-c3", w.handle);
    EXPECT_EQ(Result(42), kLiveOk) << "the channel opens again afterwards";
    EXPECT_EQ(Stop(42), kLiveOk);
}

// The last viewer leaves while the CMS answer is awaited: the answer is handed back, and the
// play gets no result of its own.
TEST_F(LiveProcessorTest, StopWhileTheAddressIsAwaited) {
    m_router.HoldCms(true);
    // Needs no window, because the play ends before there is a picture to show.
    Open(50, "bus-01-c1", nullptr);
    // The stop has to come after the request has gone out; an earlier one would leave no answer to
    // hand back.
    ASSERT_TRUE(m_router.WaitCms([](const std::vector<Seen>& cms) { return cms.size() == 1; }));
    EXPECT_EQ(Stop(50), kLiveOk);
    m_core.Store().RealPlays().Remove(50);  // as the interface does with the stop's answer
    m_router.HoldCms(false);
    // The grant arrives after the last viewer has left and is returned at once under its number,
    // 700 + 50.
    EXPECT_TRUE(Stopped(750));
    for (const Seen& s : m_router.Api()) {
        EXPECT_NE(s.code, kLiveEventResult) << "no result for a stopped play";
    }
    // The address from the late answer is not used, so the media server saw no connection.
    EXPECT_EQ(m_server.Accepted(), 0);
}

// A media connection that drops under a running stream is reported as a video exception, and
// the channel's resources are freed.
TEST_F(LiveProcessorTest, DroppedMediaConnectionIsReported) {
    Window w(7);
    Open(60, "bus-01-c1", w.handle);
    ASSERT_EQ(Result(60), kLiveOk);
    ASSERT_TRUE(w.More(3));
    m_server.DropConnections();
    ASSERT_TRUE(m_router.WaitApi([](const std::vector<Seen>& api) {
        for (const Seen& s : api) {
            if (s.code == kLiveEventException && s.text == "bus-01-c1") {
                // Decides on the first exception for this channel: a code other than 0 there makes
                // the wait fail.
                return s.w0 == 0;
            }
        }
        return false;
    }));
    EXPECT_TRUE(Stopped(760));
    EXPECT_TRUE(m_server.WaitUntil([] { return DecodePortsInUse() == 0; }));
    EXPECT_EQ(Stop(60), kLiveNoSession);
}

// Snapshot, local recording, colour and the channel caption of a live window.
TEST_F(LiveProcessorTest, WindowActionsActOnTheWindowsDecoder) {
    // The second window gets no play. It serves to show that an action on a window without a
    // decoder is refused.
    Window w(8), other(9);
    Open(70, "bus-01-c1", w.handle);
    ASSERT_EQ(Result(70), kLiveOk);
    ASSERT_TRUE(w.More(3));
    int red = 0;  // the caption "Bus 01:Cam1" in red at the top left
    CapturingSink::Picture p = w.sink.Last();
    // Looks at 92 by 16 pixels. The letters cover a small part of that, so more than 20 clearly
    // red ones are enough to show that the caption was drawn.
    for (int y = 8; y < 24; ++y) {
        for (int x = 8; x < 100; ++x) {
            Rgb c = p.At(x, y);
            red += c.r > 200 && c.g < 60 && c.b < 60 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 20);

    const std::string snap = playertest::TempPath("live.bmp");
    // A notification without an answer. Whether the picture was written is learned further down
    // from the file and from the status log.
    Post(kLiveCapture, kLogicNotify, [&](LogicMsgBody& b) {
        b.window = w.handle;
        b.SetTextA("bus-01-c1");
        b.SetTextB(snap.c_str());
    });
    const std::string record = playertest::TempPath("live.ps");
    auto recordWords = [&](HWND window, const std::string& path) {
        // Captures the window and the path by value, because the function that is returned
        // outlives the arguments it was made from.
        return [window, path](LogicMsgBody& b) {
            b.window = window;
            b.SetTextA("bus-01-c1");
            b.SetTextB(path.c_str());
        };
    };
    // The failed attempt must not leave the window marked as recording, since the same window
    // starts one successfully just below.
    EXPECT_EQ(Request(kLiveStartRecord, recordWords(w.handle, "/nonexistent/x.ps")), kLiveNoSession)
        << "the recording did not start";
    EXPECT_EQ(Request(kLiveStartRecord, recordWords(other.handle, record)), kLiveNoSession)
        << "no decoder for that window";
    EXPECT_EQ(Request(kLiveStartRecord, recordWords(w.handle, record)), kLiveOk);
    ASSERT_TRUE(w.More(30));
    // Waits until enough data has reached the file for the stream to be recognised; a stop right
    // after the start could leave too little.
    ASSERT_TRUE(m_server.WaitUntil([&] { return FileBytes(record) >= kRecordedGroupBytes; }));
    EXPECT_EQ(Request(kLiveStopRecord, recordWords(w.handle, "")), kLiveOk);
    EXPECT_EQ(Request(kLiveStopRecord, recordWords(w.handle, "")), kLiveNoSession)
        << "nothing is being recorded";

    std::vector<uint8_t> bmp = playertest::ReadBytes(snap);
    // A BMP file starts with 14 bytes of file header and 40 bytes of picture header, so anything
    // above 54 has pixel data too.
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp[0], 'B');
    // Width and height are stored with the low byte first, at offsets 18 and 22. Two bytes of each
    // are enough for the size of the clip.
    EXPECT_EQ(bmp[18] | bmp[19] << 8, kClipWidth);
    EXPECT_EQ(bmp[22] | bmp[23] << 8, kClipHeight);
    bool captured = false;
    for (const auto& s : m_status.Copy()) {
        captured = captured || (s[0] == P_CLIENT_STATUS_SNAPSHOT_EMAP && s[1] == 0 && s[2] == 1);
    }
    EXPECT_TRUE(captured) << "status 13 reports the written picture";
    const std::string codec =
        playertest::RunCommand("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" +
                               record + "' 2>/dev/null");
    EXPECT_NE(codec.find("h264"), std::string::npos) << codec;

    // A display region over the first bar fills the window with it; switched off, the whole
    // picture is shown again.
    auto region = [&](int64_t enable) {
        Post(kLiveDisplayRegion, kLogicNotify, [&](LogicMsgBody& b) {
            b.window = w.handle;
            b.SetTextA("bus-01-c1");
            b.SetW64(4, enable);
            // The full picture measures 8192 units each way. A bar is 8192 / 7 = 1170 wide, and
            // taking off 200 gives 970, which keeps the edge clear of the second bar.
            b.w[8] = 8192 / 7 - 200;  // left and top 0
            b.w[9] = 8192 / 2;
        });
    };
    auto shows = [](int bar) {
        return [bar](const CapturingSink::Picture& p) {
            // Samples a point near the right edge. The whole picture has the last bar there, and
            // the enlarged region has the first one.
            return playertest::Near(p.At(kClipWidth - 4, kClipHeight / 3), playertest::kBars[bar]);
        };
    };
    region(1);
    EXPECT_TRUE(w.Until(shows(0))) << "the region's bar fills the window";
    region(0);
    EXPECT_TRUE(w.Until(shows(6))) << "the last bar is back at the right";

    Post(kLiveColor, kLogicNotify, [&](LogicMsgBody& b) {
        b.window = w.handle;
        b.SetTextA("bus-01-c1");
        b.w[0] = 0;  // darkest
        b.w[1] = 64;
        b.SetW64(4, 64);
        b.SetW64(6, 64);
    });
    EXPECT_TRUE(w.Until([](const CapturingSink::Picture& p) {
        // A fourteenth of the width is the middle of the first of the seven bars.
        return p.At(kClipWidth / 14, kClipHeight / 2).r < 80;
    })) << "the colour takes effect with the data that follows";
    EXPECT_EQ(Stop(70), kLiveOk);
}

// A device of the family that opens streams with a header: its blocks lose their leading 40
// bytes and the pictures are the clip's.
TEST_F(LiveProcessorTest, HeaderFamilyStreamsDecode) {
    Window w(10);
    Open(80, "hik-01-c1", w.handle);
    ASSERT_EQ(Result(80), kLiveOk);
    ASSERT_TRUE(w.More(5));
    // The pictures come out right only if the 40 bytes before each block are removed ahead of the
    // decoder.
    ExpectBars(w.sink.Last(), "hik");
    EXPECT_EQ(Stop(80), kLiveOk);
}

// A running channel ends when its media server is lost (no TEARDOWN, no stop notice, exception
// 0), when the CMS stops its video (both sent, exception 4) and when the rights check fails
// (exception with the check's result; none for a device gone offline).
TEST_F(LiveProcessorTest, RunningChannelsEndOnServerEvents) {
    Window w(13);
    struct Case {
        const char* name;
        const char* channel;
        std::function<void(int32_t play)> act;
        int32_t exception;  // -1: none
        // Tells whether the end is expected to send a TEARDOWN and a stop notice to the CMS; the
        // two go together in these cases.
        bool teardown;
    } cases[] = {
        {"media server lost", "bus-01-c1",
         [&](int32_t) {
             // The lost server is named by port and address, and the channel playing from there
             // has to be found by them.
             Post(kLiveMediaServerLost, kLogicNotify, [&](LogicMsgBody& b) {
                 b.w[0] = m_server.Port();
                 b.SetTextA("127.0.0.1");
             });
         },
         0, false},
        {"video stopped by the CMS", "bus-01-c2",
         [&](int32_t play) {
             // The CMS names the video by the number it gave out, not by the play or the channel.
             Post(kLiveServerStopVideo, kLogicNotify,
                  [&](LogicMsgBody& b) { b.w[0] = 700 + play; });
         },
         4, true},
        {"rights gone", "hik-01-c1",
         [&](int32_t) {
             // Without the organization the channel is no longer known, so the next check of the
             // rights fails with kRightUnknown.
             m_core.Store().ClearOrganization();
             Post(kLiveRecheckRights, kLogicNotify, [](LogicMsgBody&) {});
         },
         kRightUnknown, true},
        {"device offline", "bus-01-c3",
         [&](int32_t) {
             m_core.Store().SetDeviceStatus("bus-01", 0);
             Post(kLiveRecheckRights, kLogicNotify, [](LogicMsgBody&) {});
         },
         -1, true},
    };
    // Collects all codes for one channel, so an exception that was reported twice is noticed as
    // well.
    auto exceptions = [](const std::vector<Seen>& api, const std::string& channel) {
        std::vector<int32_t> codes;
        for (const Seen& s : api) {
            if (s.code == kLiveEventException && s.text == channel) {
                codes.push_back(s.w0);
            }
        }
        return codes;
    };
    int32_t play = 100;
    for (const Case& c : cases) {
        if (std::string(c.name) == "device offline") {
            LoadOrganization(m_core.Store());  // back after the case before
        }
        ++play;
        Open(play, c.channel, w.handle);
        ASSERT_EQ(Result(play), kLiveOk) << c.name;
        ASSERT_TRUE(w.More(2)) << c.name;
        // Taken just before the event, since the log of the server also holds the requests of
        // earlier cases.
        const int teardowns = Count(m_server.Requests(), "TEARDOWN");
        c.act(play);
        EXPECT_TRUE(m_server.WaitUntil([] { return DecodePortsInUse() == 0; })) << c.name;
        if (c.exception >= 0) {
            EXPECT_TRUE(m_router.WaitApi([&](const std::vector<Seen>& api) {
                return !exceptions(api, c.channel).empty();
            })) << c.name;
        }
        if (c.teardown) {
            EXPECT_TRUE(m_server.WaitUntil([&] {
                return Count(m_server.Requests(), "TEARDOWN") == teardowns + 1;
            })) << c.name;
            EXPECT_TRUE(Stopped(700 + play)) << c.name;
        }
        EXPECT_EQ(Stop(play), kLiveNoSession) << c.name << ": the channel has ended";
        // Compares the whole list, so the channel has exactly the one expected exception or none.
        // Each case has a channel of its own, which keeps earlier exceptions out.
        EXPECT_EQ(exceptions(m_router.Api(), c.channel),
                  c.exception >= 0 ? std::vector<int32_t>{c.exception} : std::vector<int32_t>{})
            << c.name;
        if (!c.teardown) {
            EXPECT_EQ(Count(m_server.Requests(), "TEARDOWN"), teardowns) << c.name;
            for (const Seen& s : m_router.Cms()) {
                // With its server gone, the channel must end without telling the CMS to stop the
                // video.
                EXPECT_FALSE(s.code == kCmsStopVideo && s.w0 == 700 + play) << c.name;
            }
        }
    }
}

namespace {

// Direct device access as a recorder that starts and stops streams on request. Its stop hands
// the session one more block, as a recorder may until the stop returns: a session freed before
// its stream stopped is then used after being freed.
class RecorderAccess : public IDeviceLiveAccess {
public:
    int StartLive(CDataStore&, const std::string& deviceId, int channel,
                  IDevMonitorListener* listener, int* handle) override {
        std::lock_guard<std::mutex> guard(lock);
        // Noted before the refusal is looked at, so refused attempts are in the list too.
        starts.push_back(deviceId + "/" + std::to_string(channel));
        if (refuse) {
            return kLiveNoSession;
        }
        *handle = ++lastHandle;
        streams[*handle] = listener;
        return 0;
    }
    int StopLive(const std::string&, int handle) override {
        IDevMonitorListener* listener = nullptr;
        {
            // Held for the lookup only. The listener is called after the lock has been released,
            // so it could call back into this object without a deadlock.
            std::lock_guard<std::mutex> guard(lock);
            // Noted even for a handle that is not running, so a stop sent twice would appear in
            // the list.
            stops.push_back(handle);
            auto it = streams.find(handle);
            if (it == streams.end()) {
                return -1;
            }
            listener = it->second;
            streams.erase(it);
        }
        const char block[8] = {};
        listener->OnDevData(handle, block, sizeof block);
        return 0;
    }
    IDevMonitorListener* Stream(int handle) {
        std::lock_guard<std::mutex> guard(lock);
        return streams.count(handle) ? streams[handle] : nullptr;
    }
    std::vector<int> Stops() {
        std::lock_guard<std::mutex> guard(lock);
        return stops;
    }

    std::mutex lock;
    bool refuse = false;
    int lastHandle = 0;
    std::map<int, IDevMonitorListener*> streams;
    std::vector<std::string> starts;
    std::vector<int> stops;
};

}  // namespace

// The device path: one recorder stream per channel shared by its windows; every way a device
// session ends stops the recorder's stream before the session is freed.
TEST_F(LiveProcessorTest, DevicePathStopsTheRecorderStreamBeforeFreeingTheSession) {
    RecorderAccess recorder;
    SetDeviceLiveAccess(&recorder);
    // Takes the recorder out again however the test ends. A failed ASSERT returns early, and the
    // recorder is a local object that must not stay registered.
    struct Restore {
        ~Restore() { SetDeviceLiveAccess(nullptr); }
    } restore;
    // Switches the store to direct device access, so the plays below use the recorder and not the
    // media server.
    m_core.Store().visitType = 1;
    Window w1(11), w2(12);
    auto exceptionFor = [&](const char* channel, int32_t code) {
        return m_router.WaitApi([&](const std::vector<Seen>& api) {
            for (const Seen& s : api) {
                if (s.code == kLiveEventException && s.text == channel && s.w0 == code) {
                    return true;
                }
            }
            return false;
        });
    };

    Open(90, "bus-01-c1", w1.handle);
    EXPECT_EQ(Result(90), kLiveOk);
    Open(91, "bus-01-c1", w2.handle);
    EXPECT_EQ(Result(91), kLiveOk);
    EXPECT_EQ(recorder.starts, std::vector<std::string>{"bus-01/0"}) << "one stream, two windows";
    EXPECT_EQ(DecodePortsInUse(), 2);
    EXPECT_EQ(Stop(90), kLiveOk);
    // The stream belongs to the channel and not to the window, so it goes on until the last window
    // has stopped.
    EXPECT_TRUE(recorder.Stops().empty()) << "the other window still shows the channel";

    // The recorder connection drops: the stream is stopped, the ports go back, the channel
    // reports the broken stream.
    ASSERT_NE(recorder.Stream(1), nullptr);
    // Plays the recorder's report of a broken connection, arriving at the session from outside the
    // processor.
    recorder.Stream(1)->OnDevEvent(1);
    ASSERT_TRUE(exceptionFor("bus-01-c1", 5));
    EXPECT_EQ(recorder.Stops(), std::vector<int>{1});
    EXPECT_EQ(DecodePortsInUse(), 0);
    // The failure has already ended the channel, so the second window has nothing left to stop.
    EXPECT_EQ(Stop(91), kLiveNoSession);

    // No free port for the window: the new stream is stopped again.
    std::list<int> all;
    for (int port; (port = AllocDecodePort()) >= 0;) {
        all.push_back(port);
    }
    Open(92, "bus-01-c2", w1.handle);
    EXPECT_EQ(Result(92), kLiveNoPort);
    // Stream 2 had been started before the missing port was noticed, so it must be stopped and not
    // left running.
    EXPECT_EQ(recorder.Stops(), (std::vector<int>{1, 2}));
    ReleaseDecodePorts(all);

    recorder.refuse = true;
    Open(93, "bus-01-c2", w1.handle);
    // A refused start makes no handle, so there is nothing to stop, and the next stream gets
    // number 3.
    EXPECT_EQ(Result(93), kLiveNoSession) << "the recorder refused the stream";
    recorder.refuse = false;

    // The last viewer stops; and the processor ending stops what still runs.
    Open(94, "bus-01-c2", w1.handle);
    EXPECT_EQ(Result(94), kLiveOk);
    EXPECT_EQ(Stop(94), kLiveOk);
    EXPECT_EQ(recorder.Stops(), (std::vector<int>{1, 2, 3}));
    Open(95, "bus-01-c3", w2.handle);
    EXPECT_EQ(Result(95), kLiveOk);
    // Ends the processor while play 95 still runs. Its stream, number 4, has to be stopped before
    // the session is freed, because the stop delivers one more block to it.
    m_processor.reset();
    EXPECT_EQ(recorder.Stops(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(recorder.streams.empty());
}
