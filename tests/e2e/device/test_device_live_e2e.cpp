// Live video over direct device access through the real SDK: the visit type set for direct
// access, login to the simulated CMS whose organisation points recorder a1-1 at the simulated
// recorder, P_Client_ConnectRealPlay on windows with capturing sinks, and what the caller sees
// when the recorder refuses the login, drops the connection, or the SDK ends under a stream.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sdk/media/decode/DecodePortPool.h"
#include "tests/sdk/core/BusTestSupport.h"
#include "tests/sdk/media/LiveWindowTestSupport.h"
#include "tests/support/RecorderSessionFixture.h"
#include "tests/support/RefusingPort.h"
#include "tests/tools/platform-sim/media/MediaTestSupport.h"

using livewindow::ExpectBars;
using livewindow::OpenLive;
using livewindow::Window;
using sendral::test::StatusEvent;
using sendral::test::StatusLog;

namespace {

constexpr char kRecorderPassword[] = "rec-pass";

// Requests of that name the recorder received.
int Count(const CSimRecorder& recorder, const std::string& name) {
    const std::vector<SimRequest> requests = recorder.Requests();
    return static_cast<int>(std::count_if(requests.begin(), requests.end(),
                                          [&](const SimRequest& r) { return r.name == name; }));
}

CSimRecorder::Options LiveOptions() {
    CSimRecorder::Options options;
    options.liveIntervalMs = 10;
    return options;
}

class DeviceLiveE2eTest
    : public sendral::test::RecorderSessionFixture<sendral::test::DirectSessionTest> {
protected:
    DeviceLiveE2eTest() : RecorderSessionFixture(3, kRecorderPassword, LiveOptions()) {}
    void PrepareRecorder(CSimRecorder& recorder) override {
        recorder.SetLiveClip(0, mediatest::ClipPath());
        recorder.SetLiveClip(1, mediatest::ClipPath());
    }
    void SetUp() override {
        ASSERT_FALSE(mediatest::ClipPath().empty());
        m_other = std::make_unique<CSimRecorder>(LiveOptions());
        m_other->AddUser("admin", kRecorderPassword);
        m_other->SetLiveClip(0, mediatest::ClipPath());
        ASSERT_TRUE(m_other->Start());
        RecorderSessionFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_DEVICE, 1, "a1-1")));
    }
    void TearDown() override {
        RecorderSessionFixture::TearDown();
        EXPECT_TRUE(m_other->WaitUntil([&] { return m_other->Connections() == 0; }))
            << "the SDK's end logs out of every recorder";
        m_other->Stop();
        EXPECT_EQ(DecodePortsInUse(), 0);
    }
    void Configure(SimCmsConfig& config) override {
        // Recorder a1-1 is reached directly at the simulated recorder; the CMS has no video
        // address for its cameras, so a server-path open of them would fail.
        RecorderSessionFixture::Configure(config);
        std::string org = config.organisations[1];
        // Recorder a1-2 is always served through the servers ("typeid" 5); the CMS hands out
        // an address for its first camera on which no media server listens.
        const size_t device = org.find("<Device id=\"a1-2\"");
        const size_t typeId = org.find("typeid=\"1\"", device);
        org.replace(typeId, 10, "typeid=\"5\"");
        // Recorder a1-3 is a second recorder of its own.
        const size_t third = org.find("<Device id=\"a1-3\"");
        const std::string port = "port=\"" + std::to_string(m_recorder.Port()) + "\"";
        org.replace(org.find(port, third), port.size(),
                    "port=\"" + std::to_string(m_other->Port()) + "\"");
        config.organisations[1] = org;
        config.videoUrls["a1-2$0"] =
            "rtsp://127.0.0.1:" + std::to_string(m_deadPort.port()) + "/live/a1-2";
        config.videoToken = 11;
    }
    static StatusLog::Match Live(int param, int id) {
        return [=](const StatusEvent& e) {
            return e.type == P_CLIENT_STATUS_LIVE && e.param == param && e.value == id;
        };
    }
    int Logins() const { return Count(m_recorder, "Login"); }

    std::unique_ptr<CSimRecorder> m_other;
    const sendral::test::RefusingPort m_deadPort;  // the media address no server listens on
};

// The main road: the recorder's clip reaches the window; a second window on the channel shares
// the one recorder stream, a second camera of the recorder shares the one login; the last stop
// of a channel stops its recorder stream. The CMS is never asked for a video address.
TEST_F(DeviceLiveE2eTest, RecorderVideoReachesTheWindowsOverOneLogin) {
    Window first(201), second(202), other(203);
    const int id1 = OpenLive("a1-1-1", first.handle);
    ASSERT_GT(id1, P_CLIENT_LIVE_ID_BASE);
    ASSERT_TRUE(m_status.WaitFor(Live(0, id1)));
    ASSERT_TRUE(first.More(5));
    ExpectBars(first.sink.Last(), "first window");

    const int id2 = OpenLive("a1-1-1", second.handle);
    ASSERT_TRUE(m_status.WaitFor(Live(0, id2)));
    ASSERT_TRUE(second.More(5));
    ExpectBars(second.sink.Last(), "second window");
    const int id3 = OpenLive("a1-1-2", other.handle);
    ASSERT_TRUE(m_status.WaitFor(Live(0, id3)));
    ASSERT_TRUE(other.More(5));
    ExpectBars(other.sink.Last(), "second camera");

    EXPECT_EQ(Logins(), 1) << "one recorder login shared by every stream";
    EXPECT_EQ(Count(m_recorder, "StartLive"), 2) << "one stream per channel";
    std::vector<int> channels;
    std::string user;
    for (const SimRequest& r : m_recorder.Requests()) {
        if (r.name == "StartLive") {
            channels.push_back(r.channel);
        } else if (r.name == "Login") {
            user = r.text;
        }
    }
    EXPECT_EQ(channels, (std::vector<int>{0, 1})) << "cameras 1 and 2 are recorder channels 0, 1";
    EXPECT_EQ(user, "admin");
    EXPECT_TRUE(m_cms->VideoSessions().empty()) << "the device path asks the CMS for nothing";

    EXPECT_EQ(P_Client_StopRealPlay(first.handle, true), 0);
    EXPECT_TRUE(m_status.WaitFor(Live(1, id1)));
    ASSERT_TRUE(second.More(10)) << "the other window keeps playing";
    EXPECT_EQ(Count(m_recorder, "StopStream"), 0);
    EXPECT_EQ(P_Client_StopRealPlayByID(id2, true), 0);
    EXPECT_TRUE(m_recorder.WaitUntil([&] {
        return Count(m_recorder, "StopStream") == 1 && m_recorder.RunningStreams() == 1;
    })) << "the first camera's stream stops, the second camera's goes on";
    ASSERT_TRUE(other.More(5));
    EXPECT_EQ(P_Client_StopRealPlayByID(id3, true), 0);
    EXPECT_TRUE(m_recorder.WaitUntil([&] { return m_recorder.RunningStreams() == 0; }));
}

// A forced disconnect of the recorder reaches the caller as a stream exception (broken stream,
// status 4); the next open of the channel logs in anew and plays.
TEST_F(DeviceLiveE2eTest, ForcedDisconnectReportsTheStreamException) {
    Window window(204);
    const int id = OpenLive("a1-1-1", window.handle);
    ASSERT_TRUE(m_status.WaitFor(Live(0, id)));
    ASSERT_TRUE(window.More(3));

    m_recorder.DropConnections();
    ASSERT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_VIDEO_EXCEPTION, 4)));
    // The caller closes the window as it does on any exception, and opens it again.
    EXPECT_EQ(P_Client_StopRealPlay(window.handle, true), 0);
    EXPECT_TRUE(m_recorder.WaitUntil([&] { return m_recorder.Connections() == 0; }));

    const int again = OpenLive("a1-1-1", window.handle);
    ASSERT_TRUE(m_status.WaitFor(Live(0, again)));
    ASSERT_TRUE(window.More(5));
    ExpectBars(window.sink.Last(), "after the new login");
    EXPECT_EQ(Logins(), 2);
    EXPECT_EQ(P_Client_StopRealPlay(window.handle, true), 0);
}

// A forced disconnect of one recorder breaks only its own streams: the other recorder's camera
// keeps playing over its own login.
TEST_F(DeviceLiveE2eTest, DisconnectOfOneRecorderLeavesTheOtherPlaying) {
    ASSERT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_DEVICE, 1, "a1-3")));
    Window dropped(208), kept(209);
    const int id1 = OpenLive("a1-1-1", dropped.handle);
    const int id2 = OpenLive("a1-3-1", kept.handle);
    ASSERT_TRUE(m_status.WaitFor(Live(0, id1)));
    ASSERT_TRUE(m_status.WaitFor(Live(0, id2)));
    ASSERT_TRUE(dropped.More(3));
    ASSERT_TRUE(kept.More(3));
    EXPECT_EQ(Count(*m_other, "Login"), 1);

    m_recorder.DropConnections();
    ASSERT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_VIDEO_EXCEPTION, 4)));
    ASSERT_TRUE(kept.More(10)) << "the other recorder's camera keeps playing";
    ExpectBars(kept.sink.Last(), "other recorder");
    EXPECT_EQ(m_status.Count(
                  [](const StatusEvent& e) { return e.type == P_CLIENT_STATUS_VIDEO_EXCEPTION; }),
              1u);
    EXPECT_EQ(m_other->RunningStreams(), 1);
    EXPECT_EQ(m_other->Connections(), 1);
    EXPECT_EQ(P_Client_StopRealPlay(dropped.handle, true), 0);
    EXPECT_EQ(P_Client_StopRealPlay(kept.handle, true), 0);
    EXPECT_TRUE(m_other->WaitUntil([&] { return m_other->RunningStreams() == 0; }));
}

// The SDK ends while a recorder stream runs: the stream and the login end with it, and the
// visitor is freed only after the live-video processor has stopped using it.
TEST_F(DeviceLiveE2eTest, ClearUpUnderARunningStream) {
    Window window(205);
    const int id = OpenLive("a1-1-1", window.handle);
    ASSERT_TRUE(m_status.WaitFor(Live(0, id)));
    ASSERT_TRUE(window.More(3));
    ASSERT_EQ(m_recorder.RunningStreams(), 1);
    P_Client_ClearUp();
    EXPECT_TRUE(m_recorder.WaitUntil(
        [&] { return m_recorder.RunningStreams() == 0 && m_recorder.Connections() == 0; }));
}

// With the visit type set, a recorder that is always served through the servers still takes
// the server path: the CMS is asked for its video and the recorder is never contacted.
TEST_F(DeviceLiveE2eTest, ServerOnlyRecorderTakesTheServerPath) {
    ASSERT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_DEVICE, 1, "a1-2")));
    Window window(207);
    const int id = OpenLive("a1-2-1", window.handle);
    ASSERT_TRUE(m_status.WaitFor([&](const StatusEvent& e) {
        return e.type == P_CLIENT_STATUS_LIVE && e.value == id && e.param < 0;
    })) << "no media server listens at the address";
    EXPECT_EQ(m_cms->VideoSessions().size(), 1u);
    EXPECT_EQ(Logins(), 0);
}

class DeviceLiveRefusedE2eTest : public DeviceLiveE2eTest {
protected:
    void SetUp() override {
        m_organisationPassword = "not-the-password";
        DeviceLiveE2eTest::SetUp();
    }
};

// The recorder refuses the organisation's credentials: the open fails with the device-login
// result and nothing is left to stop.
TEST_F(DeviceLiveRefusedE2eTest, RefusedRecorderLoginFailsTheOpen) {
    Window window(206);
    const int id = OpenLive("a1-1-1", window.handle);
    ASSERT_TRUE(m_status.WaitFor([&](const StatusEvent& e) {
        return e.type == P_CLIENT_STATUS_LIVE && e.value == id && e.param < 0;
    }));
    EXPECT_EQ(m_status.Count(Live(-115, id)), 1u) << "device login failed";
    EXPECT_EQ(Logins(), 1);
    EXPECT_EQ(m_recorder.RunningStreams(), 0);
    EXPECT_EQ(P_Client_StopRealPlay(window.handle, false), P_CLIENT_ERR_NOT_LIVE_WINDOW);
    EXPECT_EQ(window.sink.Count(), 0u);
}

}  // namespace
