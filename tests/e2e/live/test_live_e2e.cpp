// Live video through the real SDK against the simulated platform: login to the simulated CMS,
// P_Client_ConnectRealPlay on windows with capturing sinks, the stream from the simulated media
// server, and what the caller sees: status messages, pictures, snapshots, recordings.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>

#include "sdk/core/bus/Clock.h"
#include "sdk/media/decode/DecodePortPool.h"
#include "sdk/protocol/messages/CYQCmsSessionMessages.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/platform/players/PlayerTestSupport.h"
#include "tests/platform/players/RecordingCheck.h"
#include "tests/sdk/core/BusTestSupport.h"
#include "tests/sdk/media/LiveWindowTestSupport.h"
#include "tests/support/SessionFixture.h"
#include "tests/support/WaitUntil.h"
#include "tests/tools/platform-sim/media/MediaTestSupport.h"
#include "tools/platform-sim/media/SimMediaServer.h"

using livewindow::ExpectBars;
using livewindow::FileBytes;
using livewindow::kClipHeight;
using livewindow::kClipWidth;
using livewindow::kRecordedGroupBytes;
using livewindow::OpenLive;
using livewindow::Window;
using sendral::test::SessionTest;
using sendral::test::StatusEvent;
using sendral::test::StatusLog;

namespace {

int Methods(const CSimMediaServer& server, const std::string& method) {
    int n = 0;
    for (const SimRtspRequest& r : server.Requests()) {
        n += r.method == method ? 1 : 0;
    }
    return n;
}

class LiveE2eTest : public SessionTest {
protected:
    void SetUp() override {
        m_savedTimeouts = Timeouts();
        ASSERT_FALSE(mediatest::ClipPath().empty());
        SimMediaStream stream;
        stream.path = "/live/a1";
        stream.clipPath = mediatest::ClipPath();
        stream.token = 4242;
        ASSERT_TRUE(m_media.AddStream(stream));
        ASSERT_TRUE(m_media.Start());
        SessionTest::SetUp();
        ASSERT_EQ(Login(), 0);
        // Live video needs the recorder online: its status follows the login.
        ASSERT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_DEVICE, 1, "a1-1")));
    }
    void TearDown() override {
        SessionTest::TearDown();
        m_media.Stop();
        EXPECT_EQ(DecodePortsInUse(), 0);
        Timeouts() = m_savedTimeouts;
    }
    void Configure(SimCmsConfig& config) override {
        // Both cameras of recorder a1-1 are served by the one stream.
        config.videoUrls["a1-1$0"] = m_media.Url("/live/a1");
        config.videoUrls["a1-1$1"] = m_media.Url("/live/a1");
        config.videoToken = 4242;
    }
    static StatusLog::Match Live(int param, int id) {
        return [=](const StatusEvent& e) {
            return e.type == P_CLIENT_STATUS_LIVE && e.param == param && e.value == id;
        };
    }

    CSimMediaServer m_media;
    SdkTimeouts m_savedTimeouts;
};

}  // namespace

// The main road: progress, the open result, the clip's pictures; a second window on the same
// channel shares the RTSP session; stopping one keeps the other; the last stop sends TEARDOWN
// and ends the video at the CMS.
TEST_F(LiveE2eTest, TwoWindowsShareOneSessionUntilTheLastStops) {
    Window first(101), second(102);
    const int id1 = OpenLive("a1-1-1", first.handle);
    ASSERT_GT(id1, P_CLIENT_LIVE_ID_BASE);
    ASSERT_TRUE(m_status.WaitFor(Live(0, id1)));
    for (int progress : {2, 3, 4}) {
        EXPECT_EQ(m_status.Count(Live(progress, id1)), 1u) << "progress " << progress;
    }
    ASSERT_TRUE(first.More(5));
    ExpectBars(first.sink.Last(), "first window");

    const int id2 = OpenLive("a1-1-1", second.handle);
    ASSERT_TRUE(m_status.WaitFor(Live(0, id2)));
    ASSERT_TRUE(second.More(5));
    ExpectBars(second.sink.Last(), "second window");
    EXPECT_EQ(m_media.Accepted(), 1);
    EXPECT_EQ(Methods(m_media, "SETUP"), 1);
    EXPECT_EQ(m_cms->VideoSessions().size(), 1u);
    for (const SimRtspRequest& r : m_media.Requests()) {
        EXPECT_TRUE(r.hasToken && r.token == 4242) << r.method << " carries the token";
    }

    EXPECT_EQ(P_Client_StopRealPlay(first.handle, true), 0);
    EXPECT_TRUE(m_status.WaitFor(Live(1, id1)));
    ASSERT_TRUE(second.More(10)) << "the other window keeps playing";
    EXPECT_EQ(Methods(m_media, "TEARDOWN"), 0);

    EXPECT_EQ(P_Client_StopRealPlayByID(id2, true), 0);
    EXPECT_TRUE(m_media.WaitUntil([&] { return Methods(m_media, "TEARDOWN") == 1; }));
    const uint32_t video = m_cms->VideoSessions().at(0);
    EXPECT_TRUE(bustest::WaitUntil([&] {
        std::vector<uint32_t> stopped = m_cms->StoppedVideos();
        return !stopped.empty() && stopped[0] == video;
    })) << "the CMS is told that the video ended";
    EXPECT_EQ(P_Client_StopRealPlay(second.handle, false), P_CLIENT_ERR_NOT_LIVE_WINDOW);
}

// A re-login whose status queries the CMS refuses: a refusal tells nothing of a device, so the
// recorder keeps the state it had (online) and its live video plays; each refused query is
// asked again, after its back-off, until an answer tells the state once more.
TEST_F(LiveE2eTest, RefusedStatusQueriesOfAReloginKeepTheStatesAndAreAskedAgain) {
    const auto asked = [this](const std::string& device) {
        size_t n = 0;
        for (const SimRecord& r : m_cms->Log().OfOperation(CYQOP_cuGetDeviceStatus)) {
            const auto* query = r.As<CYQCUGetDeviceStatusRequest>();
            n += query && device == query->id ? 1 : 0;
        }
        return n;
    };
    const size_t before = asked("a1-1");
    // The re-login's round (three recorders) and the first time each is asked again.
    m_cms->RefuseNext(CYQOP_cuGetDeviceStatus, 500, 6);
    m_status.Clear();
    m_cms->DropConnections();
    ASSERT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_CMS_LINK, 1)));
    EXPECT_EQ(P_Client_GetDeviceStatus("a1-1"), 1);
    Window window(104);
    const int id = OpenLive("a1-1-1", window.handle);
    ASSERT_GT(id, P_CLIENT_LIVE_ID_BASE);
    ASSERT_TRUE(m_status.WaitFor(Live(0, id)));
    ASSERT_TRUE(window.More(3));
    ExpectBars(window.sink.Last(), "after the re-login");
    ASSERT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_DEVICE, 1, "a1-1")));
    EXPECT_GE(asked("a1-1"), before + 3) << "the re-login's query and two more";
    EXPECT_EQ(m_status.Count(StatusLog::Is(P_CLIENT_STATUS_DEVICE, 0)), 0u);
    EXPECT_EQ(P_Client_StopRealPlay(window.handle, true), 0);
}

namespace {

// A caller that takes a live stream through its stream-data callback only, with no window.
struct StreamTap {
    static void P_CLIENT_CALL Callback(int, int, const char*, int length, void* user) {
        static_cast<StreamTap*>(user)->bytes += static_cast<size_t>(length);
    }
    // True once `n` more bytes than now have arrived.
    bool More(size_t n) {
        const size_t from = bytes;
        return sendral::test::WaitUntil([&] { return bytes >= from + n; });
    }
    int Open(const char* channel) {
        P_Client_RealPlayParam request{};
        std::strcpy(request.channelId, channel);
        request.streamType = 1;
        request.streamCallback = &StreamTap::Callback;
        request.user = this;
        return P_Client_ConnectRealPlay(&request);
    }
    std::atomic<size_t> bytes{0};
};

}  // namespace

// Two callers take one channel through stream-data callbacks, without windows: each counts as a
// viewer, so whichever leaves first, the other keeps receiving and the stream stays up until
// the last one leaves.
TEST_F(LiveE2eTest, StreamOnlyViewersKeepTheStreamForEachOther) {
    for (int leaving : {0, 1}) {
        SCOPED_TRACE(leaving == 0 ? "the first viewer leaves" : "the second viewer leaves");
        const int teardowns = Methods(m_media, "TEARDOWN");
        StreamTap taps[2];
        int ids[2];
        for (int i = 0; i < 2; ++i) {
            ids[i] = taps[i].Open("a1-1-1");
            ASSERT_GT(ids[i], P_CLIENT_LIVE_ID_BASE);
            ASSERT_TRUE(m_status.WaitFor(Live(0, ids[i])));
        }
        const int staying = 1 - leaving;
        ASSERT_TRUE(taps[1].More(4096)) << "the latest viewer receives";
        EXPECT_EQ(P_Client_StopRealPlayByID(ids[leaving], true), 0);
        EXPECT_TRUE(taps[staying].More(64 * 1024)) << "the other viewer keeps receiving";
        EXPECT_EQ(Methods(m_media, "TEARDOWN"), teardowns) << "the stream stays up";
        EXPECT_EQ(P_Client_StopRealPlayByID(ids[staying], true), 0);
        EXPECT_TRUE(m_media.WaitUntil([&] {
            return Methods(m_media, "TEARDOWN") == teardowns + 1;
        })) << "the last viewer's stop ends the stream";
    }
}

// A snapshot of a live window is a BMP of the picture's size; a local recording of it opens in
// ffprobe as H.264.
TEST_F(LiveE2eTest, SnapshotAndLocalRecording) {
    Window window(103);
    const int id = OpenLive("a1-1-2", window.handle);
    ASSERT_TRUE(m_status.WaitFor(Live(0, id)));
    ASSERT_TRUE(window.More(3));

    const std::string snap = playertest::TempPath("e2e.bmp");
    ASSERT_EQ(P_Client_Capture(window.handle, snap.c_str()), 0);
    ASSERT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_SNAPSHOT_EMAP, 0)));
    std::vector<uint8_t> bmp = playertest::ReadBytes(snap);
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(bmp[18] | bmp[19] << 8, kClipWidth);
    EXPECT_EQ(bmp[22] | bmp[23] << 8, kClipHeight);
    EXPECT_EQ(bmp.size(), 54u + ((kClipWidth * 3 + 3) & ~3) * kClipHeight);
    std::string probed = playertest::RunCommand(
        "ffprobe -v error -show_entries stream=codec_name,width -of csv=p=0 '" + snap +
        "' 2>/dev/null");
    EXPECT_NE(probed.find("bmp"), std::string::npos) << probed;

    const std::string record = playertest::TempPath("e2e.ps");
    ASSERT_EQ(P_Client_StartLocalRecord(window.handle, record.c_str()), 0);
    ASSERT_TRUE(window.More(25));
    // Pictures shown may still come from data buffered before the start: wait for the file.
    ASSERT_TRUE(m_media.WaitUntil([&] { return FileBytes(record) >= kRecordedGroupBytes; }));
    ASSERT_EQ(P_Client_StopLocalRecord(window.handle), 0);
    probed =
        playertest::RunCommand("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" +
                               record + "' 2>/dev/null");
    EXPECT_NE(probed.find("h264"), std::string::npos) << probed;
    // Read back by the real decoder: the parameter sets come first, and every picture of the
    // file decodes whole (a file ends after its last whole picture).
    EXPECT_TRUE(playertest::OpensWithParameterSets(playertest::ReadBytes(record)));
    const playertest::RecordingCheck check = playertest::CheckRecording(record);
    ASSERT_TRUE(check.opened);
    EXPECT_TRUE(playertest::ParameterSetsFirst(check)) << ::testing::PrintToString(check.leading);
    EXPECT_EQ(check.damaged, 0);
    EXPECT_GE(check.pictures, 25) << "at least the group of pictures waited for";
    EXPECT_EQ(check.pictures, check.packets);
    EXPECT_EQ(P_Client_StopRealPlay(window.handle, true), 0);
}

// A local recording's start and stop are told by what they did, however long the disk makes
// them take: with the wait of a stop shorter than any work (0 ms), both succeed and the file is
// saved.
TEST_F(LiveE2eTest, LocalRecordingSlowerThanTheStopWaitIsNotToldAsFailed) {
    Timeouts().liveStopMs = 0;
    Window window(112);
    const int id = OpenLive("a1-1-2", window.handle);
    ASSERT_TRUE(m_status.WaitFor(Live(0, id)));
    ASSERT_TRUE(window.More(3));
    const std::string record = playertest::TempPath("e2e-slow.ps");
    ASSERT_EQ(P_Client_StartLocalRecord(window.handle, record.c_str()), 0);
    ASSERT_TRUE(m_media.WaitUntil([&] { return FileBytes(record) >= kRecordedGroupBytes; }));
    ASSERT_EQ(P_Client_StopLocalRecord(window.handle), 0);
    EXPECT_TRUE(playertest::CheckRecording(record).opened);
    Timeouts().liveStopMs = m_savedTimeouts.liveStopMs;
    EXPECT_EQ(P_Client_StopRealPlay(window.handle, true), 0);
}

// Once the server has ended the session the library's bus is stopped: a local recording's stop
// or start, which waits for the live part's answer however long the disk takes, returns at
// once with the session's end instead of waiting for an answer nobody sends.
TEST_F(LiveE2eTest, ARecordingCallAfterTheServerEndedTheSessionReturns) {
    Window window(113);
    const int id = OpenLive("a1-1-2", window.handle);
    ASSERT_TRUE(m_status.WaitFor(Live(0, id)));
    ASSERT_TRUE(window.More(3));
    const std::string record = playertest::TempPath("e2e-ended.ps");
    ASSERT_EQ(P_Client_StartLocalRecord(window.handle, record.c_str()), 0);
    ASSERT_EQ(m_cms->PushFunMessage(2, 0), 1);
    ASSERT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_SESSION_ENDED, 0)));
    for (bool start : {false, true}) {
        SCOPED_TRACE(start ? "start" : "stop");
        std::future<int> call = std::async(std::launch::async, [&] {
            return start ? P_Client_StartLocalRecord(window.handle, record.c_str())
                         : P_Client_StopLocalRecord(window.handle);
        });
        const bool returned = sendral::test::WaitUntil(
            [&] { return call.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        if (!returned) {
            P_Client_ClearUp();  // wakes the call, so that the test ends
        }
        ASSERT_TRUE(returned);
        EXPECT_EQ(call.get(), P_CLIENT_ERR_NOT_LOGGED_IN);
    }
}

// Failures reach the caller: a refused SETUP as a failed open (status 8 with the mapped
// result), a dropped media connection as a stream exception (status 3, kind 0).
TEST_F(LiveE2eTest, RefusedSetupAndDroppedConnectionAreReported) {
    Window window(104);
    m_media.RefuseSetups(1);
    const int refused = OpenLive("a1-1-1", window.handle);
    ASSERT_TRUE(m_status.WaitFor([&](const StatusEvent& e) {
        return e.type == P_CLIENT_STATUS_LIVE && e.value == refused && e.param < 0;
    }));
    EXPECT_EQ(m_status.Count(Live(-101, refused)), 1u) << "RTSP status refused";
    EXPECT_EQ(m_status.Count(Live(0, refused)), 0u);
    EXPECT_EQ(P_Client_StopRealPlay(window.handle, false), P_CLIENT_ERR_NOT_LIVE_WINDOW)
        << "the failed open left nothing to stop";

    const int id = OpenLive("a1-1-1", window.handle);
    ASSERT_TRUE(m_status.WaitFor(Live(0, id)));
    ASSERT_TRUE(window.More(3));
    m_media.DropConnections();
    EXPECT_TRUE(m_status.WaitFor([](const StatusEvent& e) {
        return e.type == P_CLIENT_STATUS_VIDEO_EXCEPTION && e.param == 0;
    }));
    const int unknown = OpenLive("a1-2-1", nullptr);
    EXPECT_TRUE(m_status.WaitFor([&](const StatusEvent& e) {
        return e.type == P_CLIENT_STATUS_LIVE && e.value == unknown && e.param < 0;
    })) << "a camera the CMS has no address for fails its open";
}

// Centre recording at the CMS: the answer's result, mapped; a channel the CMS does not know of
// is refused before anything is sent.
TEST_F(LiveE2eTest, CentreRecordingAnswersWhatTheCmsSaid) {
    EXPECT_EQ(P_Client_StartCenterRecord("a1-9-9"), -204);
    m_cms->ScriptAnswer(CYQOP_cuStartCenterRec, "", 200);
    EXPECT_EQ(P_Client_StartCenterRecord("a1-1-1"), 0);
    m_cms->ScriptAnswer(CYQOP_cuStopCenterRec, "", 200);
    EXPECT_EQ(P_Client_StopCenterRecord("a1-1-1"), 0);
    m_cms->RefuseNext(CYQOP_cuStartCenterRec, 542);
    EXPECT_EQ(P_Client_StartCenterRecord("a1-1-1"), -503) << "a refusal the table names";
    EXPECT_EQ(P_Client_StartCenterRecord("a1-1-2"), P_CLIENT_ERR_GENERAL)
        << "an operation the CMS does not serve";
    EXPECT_EQ(P_Client_StopCenterRecord("a1-1-2"), P_CLIENT_ERR_GENERAL) << "a failed stop";
}

namespace {

StatusLog::Match LostMediaServer() {
    return [](const StatusEvent& e) {
        return e.type == P_CLIENT_STATUS_VIDEO_EXCEPTION && e.param == 0;
    };
}

}  // namespace

// A media server that stops sending and keeps the connection: once nothing has come for the
// stall bound the stream ends as a lost media server (status 3, kind 0, what the live window
// reopens on), and an open made when the server serves again plays.
TEST_F(LiveE2eTest, StalledStreamEndsAsALostMediaServerAndReopens) {
    Timeouts().mediaStallMs = 1000;
    Window window(105);
    const int id = OpenLive("a1-1-1", window.handle);
    ASSERT_TRUE(m_status.WaitFor(Live(0, id)));
    ASSERT_TRUE(window.More(3));
    m_media.StallConnections();
    ASSERT_TRUE(m_status.WaitFor(LostMediaServer()));
    EXPECT_EQ(m_status.Count(LostMediaServer()), 1u);
    EXPECT_EQ(Methods(m_media, "TEARDOWN"), 0);
    EXPECT_EQ(m_media.Accepted(), 1) << "no connection made again to end the stalled one";

    P_Client_StopRealPlay(window.handle, true);  // the client closes the window before it reopens
    const int reopened = OpenLive("a1-1-1", window.handle);
    ASSERT_TRUE(m_status.WaitFor(Live(0, reopened)));
    ASSERT_TRUE(window.More(5)) << "the server serves the new connection";
    EXPECT_EQ(P_Client_StopRealPlay(window.handle, true), 0);
}

// A SETUP the media server leaves unanswered fails at its deadline as refused (the window's
// countdown reopens on it); the session it makes when it answers late is torn down.
TEST_F(LiveE2eTest, UnansweredSetupFailsAtItsDeadlineAndALateOneIsTornDown) {
    Timeouts().rtspAnswerMs = 1000;
    m_media.HoldSetups(true);
    Window window(106);
    const int id = OpenLive("a1-1-1", window.handle);
    ASSERT_TRUE(m_status.WaitFor(Live(P_CLIENT_ERR_LIVE_REFUSED, id)));
    EXPECT_EQ(P_Client_StopRealPlay(window.handle, false), P_CLIENT_ERR_NOT_LIVE_WINDOW);
    m_media.HoldSetups(false);
    ASSERT_TRUE(m_media.WaitUntil([&] { return Methods(m_media, "TEARDOWN") == 1; }));
    const std::vector<SimRtspRequest> requests = m_media.Requests();
    EXPECT_EQ(requests.back().method, "TEARDOWN");
    EXPECT_EQ(requests.back().session, "20240037") << "the session of the late answer";
    EXPECT_EQ(Methods(m_media, "PLAY"), 0);
}

// Frames of another interleaved channel never reach the caller's stream callback.
TEST_F(LiveE2eTest, FramesOfAnotherChannelNeverReachTheStreamCallback) {
    struct Tap {
        static void P_CLIENT_CALL Callback(int, int, const char* data, int length, void* user) {
            auto* self = static_cast<Tap*>(user);
            self->junk += std::string(data, static_cast<size_t>(length)).find("ZZZZZZZZ") !=
                          std::string::npos;
            self->bytes += static_cast<size_t>(length);
        }
        std::atomic<int> junk{0};
        std::atomic<size_t> bytes{0};
    } tap;
    m_media.SendJunk(1, 512);
    P_Client_RealPlayParam request{};
    std::strcpy(request.channelId, "a1-1-1");
    request.streamType = 1;
    request.streamCallback = &Tap::Callback;
    request.user = &tap;
    const int id = P_Client_ConnectRealPlay(&request);
    ASSERT_TRUE(m_status.WaitFor(Live(0, id)));
    ASSERT_TRUE(m_media.WaitUntil([&] { return m_media.JunkBytesSent() >= 8 * 512; }));
    ASSERT_TRUE(sendral::test::WaitUntil([&] { return tap.bytes > 8 * 1024; }));
    EXPECT_TRUE(P_Client_StopRealPlayByID(id, true) == 0);
    EXPECT_EQ(tap.junk, 0);
}

// The CMS refuses the video address with an error and no body: the open fails with the code of
// that error at once.
TEST_F(LiveE2eTest, CmsRefusalWithoutABodyFailsTheOpenWithItsCode) {
    m_cms->RefuseNextWithoutBody(CYQOP_cuRequestVideo, 525);
    Window window(107);
    const int id = OpenLive("a1-1-1", window.handle);
    ASSERT_TRUE(m_status.WaitFor([&](const StatusEvent& e) {
        return e.type == P_CLIENT_STATUS_LIVE && e.value == id && e.param < 0;
    }));
    EXPECT_EQ(m_status.Count(Live(P_CLIENT_ERR_NO_MEDIA_SERVER, id)), 1u);
    EXPECT_EQ(m_media.Accepted(), 0);
}

// A media server that closes the connection at PLAY: the open fails as a lost media server and
// the stream ends as one (status 3, kind 0), what the live window reopens on.
TEST_F(LiveE2eTest, CloseAtPlayEndsAsALostMediaServer) {
    m_media.CloseAtPlays(1);
    Window window(108);
    const int id = OpenLive("a1-1-1", window.handle);
    ASSERT_TRUE(m_status.WaitFor([&](const StatusEvent& e) {
        return e.type == P_CLIENT_STATUS_LIVE && e.value == id && e.param < 0;
    }));
    EXPECT_EQ(m_status.Count(Live(P_CLIENT_ERR_MEDIA_SERVER_LOST, id)), 1u);
    EXPECT_TRUE(m_status.WaitFor(LostMediaServer()));
}

// A media server that never answers the keep-alive while its stream flows: only the stream's own
// data proves the server alive, so the picture plays on well past the first keep-alive and the
// stall bound after it, on the one connection.
TEST_F(LiveE2eTest, StreamPlaysOnWhileItsServerLeavesKeepAlivesUnanswered) {
    Timeouts().rtspKeepAliveMs = 200;
    Timeouts().mediaStallMs = 1000;
    m_media.AnswerKeepAlives(false);
    Window window(109);
    const int id = OpenLive("a1-1-1", window.handle);
    ASSERT_TRUE(m_status.WaitFor(Live(0, id)));
    // Eight keep-alives, each 200 ms after the one before: the last goes out more than the
    // bound after the first, whose answer never comes.
    ASSERT_TRUE(m_media.WaitUntil([&] { return Methods(m_media, "GET_PARAMETER") >= 8; }));
    ASSERT_TRUE(window.More(5));
    EXPECT_EQ(m_status.Count(LostMediaServer()), 0u);
    EXPECT_EQ(m_media.Accepted(), 1);
    EXPECT_EQ(P_Client_StopRealPlay(window.handle, true), 0);
}

// A live stream whose server sends an empty frame (what ends a recording) and then nothing: a
// live stream has no end, so the silence after the frame is told as a lost media server.
TEST_F(LiveE2eTest, EmptyFrameThenSilenceOnALiveStreamIsALostMediaServer) {
    Timeouts().mediaStallMs = 1000;
    m_media.MarkEndAndHoldMediaAfterFrames("/live/a1", 20);
    Window window(110);
    const int id = OpenLive("a1-1-1", window.handle);
    ASSERT_TRUE(m_status.WaitFor(Live(0, id)));
    ASSERT_TRUE(m_status.WaitFor(LostMediaServer()));
    EXPECT_EQ(Methods(m_media, "GET_PARAMETER"), 0) << "told by the silence, not a keep-alive";
    P_Client_StopRealPlay(window.handle, true);
}

// A video request that the CMS never answers fails at its deadline as a refusal (the live
// window's countdown reopens on that); the grant that comes after it is stopped at the CMS, also
// once the CMS part has forgotten the request (its keep ran out): the grant names its session.
// An open made afterwards plays.
TEST_F(LiveE2eTest, UnansweredVideoRequestFailsAtItsDeadlineAndALateGrantIsStopped) {
    struct Row {
        const char* name;
        int grantKeepMs;
    };
    const Row kRows[] = {{"while the CMS part keeps the request", m_savedTimeouts.mediaGrantKeepMs},
                         {"after the CMS part forgot the request", 1}};
    Timeouts().cmsMediaAnswerMs = 1000;
    Window window(111);
    size_t n = 0;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        ++n;
        Timeouts().mediaGrantKeepMs = row.grantKeepMs;
        m_cms->DelayAnswers(CYQOP_cuRequestVideo, CSimServer::kHoldForever);
        const int id = OpenLive("a1-1-1", window.handle);
        ASSERT_TRUE(m_status.WaitFor(Live(P_CLIENT_ERR_LIVE_REFUSED, id)));
        Timeouts().mediaGrantKeepMs = m_savedTimeouts.mediaGrantKeepMs;
        EXPECT_EQ(P_Client_StopRealPlay(window.handle, false), P_CLIENT_ERR_NOT_LIVE_WINDOW);
        m_cms->ReleaseAnswers(CYQOP_cuRequestVideo);
        ASSERT_TRUE(bustest::WaitUntil([&] {
            const std::vector<uint32_t> granted = m_cms->VideoSessions();
            const std::vector<uint32_t> stopped = m_cms->StoppedVideos();
            return granted.size() == n && stopped.size() == n && stopped.back() == granted.back();
        })) << "the late grant is stopped";
    }
    EXPECT_EQ(m_media.Accepted(), 0);

    const int reopened = OpenLive("a1-1-1", window.handle);
    ASSERT_TRUE(m_status.WaitFor(Live(0, reopened)));
    ASSERT_TRUE(window.More(3));
    EXPECT_EQ(P_Client_StopRealPlay(window.handle, true), 0);
}
