// PTZ and voice talk over direct device access through the real SDK: the visit type set for
// direct access, recorder a1-1 of the simulated CMS's organisation at the simulated recorder.
// PTZ requests go on the bus as the PTZ exports post them and reach the recorder with its own
// command codes; a talk from a WAV file sends A-law talk frames to the recorder's voice channel,
// whose echo reaches the caller's callback.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/players/WavFile.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/PtzCommands.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/media/device/PTZProcessor.h"
#include "sdk/media/talk/TalkAudio.h"
#include "tests/platform/players/PlayerTestSupport.h"
#include "tests/sdk/core/BusTestSupport.h"
#include "tests/support/RecorderSessionFixture.h"

using sendral::test::StatusEvent;
using sendral::test::StatusLog;

namespace {

constexpr char kRecorderPassword[] = "rec-pass";

class DevicePtzTalkE2eTest
    : public sendral::test::RecorderSessionFixture<sendral::test::DirectSessionTest> {
protected:
    DevicePtzTalkE2eTest() : RecorderSessionFixture(1, kRecorderPassword) {}
    void SetUp() override {
        std::vector<int16_t> samples(1600);
        for (size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<int16_t>(8000.0 * std::sin(0.3 * static_cast<double>(i)));
        }
        m_samples = samples;
        const std::string wav = playertest::TempPath("device_talk.wav");
        ASSERT_TRUE(sendral::players::WriteWavFile(wav, {8000, 1, samples}));
        setenv("SENDRAL_CAPTURE_WAV", wav.c_str(), 1);
        setenv("SENDRAL_CAPTURE_PACE", "0", 1);
        RecorderSessionFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // Direct PTZ needs the device's server record, which its grant brings.
        ASSERT_TRUE(m_status.WaitFor(StatusLog::Is(P_CLIENT_STATUS_GRANT, 0, "a1-1")));
    }
    // Posts a PTZ request as the exports do (kept in the request table, nobody waits).
    void PostPtz(int32_t code, int32_t w0, int32_t w1, int64_t stop, const char* channel) {
        LogicMsgBody body;
        body.code = code;
        body.w[0] = w0;
        body.w[1] = w1;
        body.SetW64(6, stop);
        body.SetTextA(channel);
        body.SetTextB(channel);
        CSDKContext::Instance().PutRequest(&body);
        ASSERT_EQ(PostLogicMsg(body, CSDKContext::Instance().GetLogicMdl().get()), 0);
    }

    std::vector<int16_t> m_samples;
};

struct Echo {
    std::mutex lock;
    std::string bytes;
    static void Callback(const char* data, int length, void* user) {
        auto* echo = static_cast<Echo*>(user);
        std::lock_guard<std::mutex> guard(echo->lock);
        echo->bytes.append(data, static_cast<size_t>(length));
    }
    size_t Size() {
        std::lock_guard<std::mutex> guard(lock);
        return bytes.size();
    }
};

}  // namespace

// Internal command codes (as the PTZ workers post them) and the recorder codes that arrive: pan
// and tilt keep their order, zoom out is the recorder's 9, iris open its 12; a preset set is 17,
// a clear 18, a go-to 19; a function switched off is 25.
TEST_F(DevicePtzTalkE2eTest, PtzRequestsReachTheRecorderWithItsCodes) {
    struct Row {
        int32_t code, w0, w1;
        int64_t stop;
        const char* channel;
        SimPtzCommand expected;
    };
    const Row kRows[] = {
        {kCodePtzMove, 1, 5, 0, "a1-1-1", {0, 0, 0, 0, 0, 0, 5}},
        {kCodePtzMove, 8, 3, 1, "a1-1-2", {1, 7, 0, 0, 0, 1, 3}},
        {kCodePtzLens, 12, 4, 0, "a1-1-1", {0, 9, 0, 0, 0, 0, 4}},
        {kCodePtzLens, 11, 2, 0, "a1-1-1", {0, 12, 0, 0, 0, 0, 2}},
        {kCodePresetAction, 7, 2, 1, "a1-1-3", {2, 17, 7, 0, 0, 0, 0}},
        {kCodePresetAction, 7, 3, 0, "a1-1-3", {2, 18, 7, 0, 0, 0, 0}},
        {kCodeGotoPreset, 4, 1, 1, "a1-1-1", {0, 19, 4, 0, 0, 0, 0}},
        {kCodeServerCruise, 0, 0, 0, "a1-1-4", {3, 25, 0, 0, 0, 0, 0}},
    };
    for (const Row& row : kRows) {
        PostPtz(row.code, row.w0, row.w1, row.stop, row.channel);
    }
    ASSERT_TRUE(m_recorder.WaitUntil([&] { return m_recorder.PtzLog().size() >= 8; }));
    const std::vector<SimPtzCommand> log = m_recorder.PtzLog();
    ASSERT_EQ(log.size(), 8u);
    for (size_t i = 0; i < log.size(); ++i) {
        const SimPtzCommand& e = kRows[i].expected;
        EXPECT_EQ(log[i].channel, e.channel) << "row " << i;
        EXPECT_EQ(log[i].command, e.command) << "row " << i;
        EXPECT_EQ(log[i].param1, e.param1) << "row " << i;
        EXPECT_EQ(log[i].stop, e.stop) << "row " << i;
        EXPECT_EQ(log[i].speed, e.speed) << "row " << i;
    }
}

// Through the export on the direct path: interface command 0 (up) arrives as the recorder's 0,
// command 11 (zoom out) as its 9.
TEST_F(DevicePtzTalkE2eTest, PtzExportSendsTheRecorderCodesOnTheDirectPath) {
    ASSERT_EQ(P_Client_PTZControl("a1-1-1", 0, 5, 0, 0, false), 0);
    ASSERT_TRUE(m_recorder.WaitUntil([&] { return m_recorder.PtzLog().size() >= 1; }));
    ASSERT_EQ(P_Client_PTZControl("a1-1-1", 11, 4, 0, 0, false), 0);
    ASSERT_TRUE(m_recorder.WaitUntil([&] { return m_recorder.PtzLog().size() >= 2; }));
    const std::vector<SimPtzCommand> log = m_recorder.PtzLog();
    EXPECT_EQ(log[0].command, 0);
    EXPECT_EQ(log[0].speed, 5);
    EXPECT_EQ(log[1].command, 9);
    EXPECT_EQ(log[1].speed, 4);
}

// A direct talk: every captured buffer reaches the recorder's voice channel as one A-law talk
// frame, and the recorder's echo reaches the caller's callback; the stop ends the voice channel.
TEST_F(DevicePtzTalkE2eTest, TalkSendsAlawFramesToTheRecorderAndHearsItsEcho) {
    Echo echo;
    const int id = P_Client_StartTalk("a1-1", &Echo::Callback, &echo);
    ASSERT_TRUE(m_status.WaitFor([&](const StatusEvent& e) {
        return e.type == P_CLIENT_STATUS_TALK && e.value == id && e.param == 0;
    }));
    const size_t frames = m_samples.size() / 320;
    const size_t bytes = frames * (8 + 320);
    ASSERT_TRUE(m_recorder.WaitUntil([&] { return m_recorder.VoiceReceived().size() >= bytes; }));
    const std::string voice = m_recorder.VoiceReceived();
    ASSERT_EQ(voice.size(), bytes);
    for (size_t f = 0; f < frames; ++f) {
        const unsigned char* frame =
            reinterpret_cast<const unsigned char*>(voice.data()) + f * (8 + 320);
        ASSERT_EQ(frame[4], kTalkCodecG711);
        for (size_t i = 0; i < 320; ++i) {
            ASSERT_EQ(frame[8 + i], LinearToAlaw(m_samples[f * 320 + i])) << f << "/" << i;
        }
    }
    ASSERT_TRUE(bustest::WaitUntil([&] { return echo.Size() >= bytes; }));
    EXPECT_EQ(echo.bytes, voice);
    EXPECT_EQ(P_Client_StopTalk(id), 0);
    EXPECT_TRUE(m_recorder.WaitUntil([&] {
        for (const SimRequest& r : m_recorder.Requests()) {
            if (r.name == "StopStream") {
                return true;
            }
        }
        return false;
    }));
}

// A recorder that drops the connection during a talk ends it: the caller gets a failed talk
// status, and a new talk starts over a new login.
TEST_F(DevicePtzTalkE2eTest, DroppedRecorderEndsTheTalkAndANewOneStarts) {
    const int id = P_Client_StartTalk("a1-1", nullptr, nullptr);
    ASSERT_TRUE(m_status.WaitFor([&](const StatusEvent& e) {
        return e.type == P_CLIENT_STATUS_TALK && e.value == id && e.param == 0;
    }));
    m_recorder.DropConnections();
    ASSERT_TRUE(m_status.WaitFor([&](const StatusEvent& e) {
        return e.type == P_CLIENT_STATUS_TALK && e.value == id && e.param < 0;
    })) << "the lost talk is reported";
    const int next = P_Client_StartTalk("a1-1", nullptr, nullptr);
    ASSERT_GT(next, P_CLIENT_TALK_ID_BASE) << "no talk is left running";
    ASSERT_TRUE(m_status.WaitFor([&](const StatusEvent& e) {
        return e.type == P_CLIENT_STATUS_TALK && e.value == next && e.param == 0;
    }));
    EXPECT_EQ(P_Client_StopTalk(next), 0);
}
