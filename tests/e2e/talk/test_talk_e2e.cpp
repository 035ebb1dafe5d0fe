// Voice talk through the real SDK against the simulated platform: login to the simulated CMS,
// P_Client_StartTalk with the operator's voice taken from a WAV file, the talk frames at the
// simulated media server (which echoes them), and what the caller sees: the talk result, the
// echoed audio in its callback, the stop at the media server and the CMS.

#include <gtest/gtest.h>
#include <opencore-amrnb/interf_dec.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/players/WavFile.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/media/talk/TalkAudio.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/platform/players/PlayerTestSupport.h"
#include "tests/support/SessionFixture.h"
#include "tests/support/WaitUntil.h"
#include "tools/platform-sim/media/SimMediaServer.h"

using sendral::test::SessionTest;
using sendral::test::StatusEvent;
using sendral::test::StatusLog;

namespace {

constexpr uint32_t kTalkToken = 7171;
constexpr int kWavSamples = 8100;  // 50 whole AMR frames and 100 samples more

// What the caller's talk-audio callback received.
class TalkAudioLog {
public:
    static void Callback(const char* data, int length, void* user) {
        auto* log = static_cast<TalkAudioLog*>(user);
        std::lock_guard<std::mutex> lock(log->m_lock);
        log->m_frames.emplace_back(data, static_cast<size_t>(length));
    }
    bool WaitCount(size_t count) {
        return sendral::test::WaitUntil([&] { return Frames().size() >= count; });
    }
    std::vector<std::string> Frames() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_frames;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_frames;
};

std::vector<int16_t> ToneSamples(int count) {
    std::vector<int16_t> samples(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        samples[static_cast<size_t>(i)] =
            static_cast<int16_t>(9000.0 * std::sin(2.0 * M_PI * 440.0 * i / 8000.0));
    }
    return samples;
}

class TalkE2eTest : public SessionTest {
protected:
    void SetUp() override {
        m_savedTimeouts = Timeouts();
        m_samples = ToneSamples(kWavSamples);
        m_wav = playertest::TempPath("talk_voice.wav");
        ASSERT_TRUE(sendral::players::WriteWavFile(m_wav, {8000, 1, m_samples}));
        setenv("SENDRAL_CAPTURE_WAV", m_wav.c_str(), 1);
        setenv("SENDRAL_CAPTURE_PACE", "0", 1);
        SimMediaStream talk;
        talk.kind = SimMediaStream::kTalk;
        talk.path = "/talk/a1";
        talk.token = kTalkToken;
        ASSERT_TRUE(m_media.AddStream(talk));
        ASSERT_TRUE(m_media.Start());
        SessionTest::SetUp();
        ASSERT_EQ(Login(), 0);
    }
    void TearDown() override {
        SessionTest::TearDown();
        m_media.Stop();
        Timeouts() = m_savedTimeouts;
    }
    void Configure(SimCmsConfig& config) override {
        config.talkUrls["a1-1"] = m_media.Url("/talk/a1");
        config.talkToken = kTalkToken;
        config.talkAudioType = m_audioType;
    }
    // The talk frames the media server received on the talk stream.
    std::vector<std::string> Received() const {
        std::vector<std::string> frames;
        for (const SimReceivedFrame& f : m_media.ReceivedFrames()) {
            if (f.path == "/talk/a1") {
                frames.push_back(f.payload);
            }
        }
        return frames;
    }
    bool WaitReceived(size_t count) {
        return sendral::test::WaitUntil([&] { return Received().size() >= count; });
    }
    static StatusLog::Match TalkResult(int param, int id) {
        return [=](const StatusEvent& e) {
            return e.type == P_CLIENT_STATUS_TALK && e.param == param && e.value == id;
        };
    }
    int Methods(const std::string& method) const {
        int n = 0;
        for (const SimRtspRequest& r : m_media.Requests()) {
            n += r.method == method ? 1 : 0;
        }
        return n;
    }

    uint32_t m_audioType = kTalkAmrNb;
    std::string m_wav;
    std::vector<int16_t> m_samples;
    CSimMediaServer m_media;
    TalkAudioLog m_audio;
    SdkTimeouts m_savedTimeouts;
};

class TalkE2eAlawTest : public TalkE2eTest {
protected:
    TalkE2eAlawTest() { m_audioType = kTalkAlaw; }
};

// How well `decoded` reproduces `original` (1: exactly, up to scale): the best normalised
// correlation over the codec's delay, skipping the decoder's first frames while it settles.
double ToneMatch(const std::vector<int16_t>& original, const std::vector<int16_t>& decoded) {
    constexpr size_t kSettle = 2 * kAmrFrameSamples;
    constexpr size_t kMaxDelay = kAmrFrameSamples;
    double best = 0.0;
    for (size_t delay = 0; delay <= kMaxDelay; ++delay) {
        double cross = 0.0;
        double energyOriginal = 0.0;
        double energyDecoded = 0.0;
        for (size_t i = kSettle; i + delay < decoded.size() && i < original.size(); ++i) {
            const double a = original[i];
            const double b = decoded[i + delay];
            cross += a * b;
            energyOriginal += a * a;
            energyDecoded += b * b;
        }
        if (energyOriginal > 0.0 && energyDecoded > 0.0) {
            best = std::max(best, cross / std::sqrt(energyOriginal * energyDecoded));
        }
    }
    return best;
}

std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

}  // namespace

// Every AMR frame of the file reaches the media server, one 35-byte talk frame each, and
// decodes back to the file's length; every frame comes back to the caller's callback; a second
// talk is refused; the stop tears the session down at the media server and the CMS.
TEST_F(TalkE2eTest, AmrTalkDeliversEveryFrameAndEchoReachesTheCaller) {
    const int id = P_Client_StartTalk("a1-1", &TalkAudioLog::Callback, &m_audio);
    ASSERT_GT(id, P_CLIENT_TALK_ID_BASE);
    ASSERT_TRUE(m_status.WaitFor(TalkResult(0, id)));
    EXPECT_EQ(P_Client_StartTalk("a1-2", nullptr, nullptr), P_CLIENT_ERR_TALK_RUNNING);

    const size_t expected = kWavSamples / kAmrFrameSamples;
    ASSERT_TRUE(WaitReceived(expected));
    const std::vector<std::string> frames = Received();
    ASSERT_EQ(frames.size(), expected);
    std::vector<int16_t> decoded;
    void* decoder = Decoder_Interface_init();
    for (const std::string& frame : frames) {
        const std::vector<uint8_t> bytes = Bytes(frame);
        ASSERT_EQ(bytes.size(), 35u);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
                  (std::vector<uint8_t>{0x00, 0x00, 0x01, 0xFA, 0x14, 0x02, 0x1B, 0x00}));
        short pcm[kAmrFrameSamples];
        Decoder_Interface_Decode(decoder, bytes.data() + 8, pcm, 0);
        decoded.insert(decoded.end(), pcm, pcm + kAmrFrameSamples);
    }
    Decoder_Interface_exit(decoder);
    EXPECT_GT(ToneMatch(m_samples, decoded), 0.9) << "the frames decode back to the file's tone";
    ASSERT_TRUE(m_audio.WaitCount(expected));
    EXPECT_EQ(m_audio.Frames(), frames) << "the echo reaches the callback frame by frame";

    for (const SimRtspRequest& r : m_media.Requests()) {
        EXPECT_TRUE(r.method == "GET_PARAMETER" || (r.hasToken && r.token == kTalkToken))
            << r.method << " carries the token";
    }
    ASSERT_EQ(m_cms->Talks().size(), 1u);
    EXPECT_EQ(m_cms->Talks()[0].target, "a1-1");
    EXPECT_EQ(m_cms->Talks()[0].askedType, 2u);

    // A stop with a wrong id unblocks the interface; the processor still refuses a second talk.
    EXPECT_EQ(P_Client_StopTalk(id + 1000), P_CLIENT_ERR_NO_SUCH_TALK);
    const int second = P_Client_StartTalk("a1-2", nullptr, nullptr);
    ASSERT_TRUE(m_status.WaitFor(TalkResult(P_CLIENT_ERR_TALK_RUNNING, second)));
    EXPECT_EQ(Methods("TEARDOWN"), 0) << "the running talk goes on";
    EXPECT_EQ(m_cms->Talks().size(), 1u);

    EXPECT_EQ(P_Client_StopTalk(id), 0);
    EXPECT_TRUE(sendral::test::WaitUntil([&] { return Methods("TEARDOWN") == 1; }));
    EXPECT_TRUE(sendral::test::WaitUntil([&] {
        std::vector<CSimCms::Talk> stopped = m_cms->StoppedTalks();
        return stopped.size() == 1 && stopped[0].session == m_cms->Talks()[0].session &&
               stopped[0].target == "a1-1";
    })) << "the CMS is told that the talk ended";
    // The talk's record goes when the stop's answer is handled, which may follow the CMS's stop.
    EXPECT_TRUE(sendral::test::WaitUntil([&] {
        return !CSDKContext::Instance().GetLogicMdl()->Store().Talks().Has(id -
                                                                           P_CLIENT_TALK_ID_BASE);
    }));
    EXPECT_EQ(P_Client_StopTalk(id), P_CLIENT_ERR_NO_SUCH_TALK);
}

// With A-law the frames carry the file's samples, one byte each, in 640-byte captures.
TEST_F(TalkE2eAlawTest, AlawFramesCarryTheWholeFile) {
    const int id = P_Client_StartTalk("a1-1", nullptr, nullptr);
    ASSERT_TRUE(m_status.WaitFor(TalkResult(0, id)));
    const size_t expected = (kWavSamples + 319) / 320;
    ASSERT_TRUE(WaitReceived(expected));
    std::vector<uint8_t> payload;
    for (const std::string& frame : Received()) {
        const std::vector<uint8_t> bytes = Bytes(frame);
        ASSERT_GE(bytes.size(), 8u);
        const size_t length = bytes[6] | bytes[7] << 8;
        ASSERT_EQ(bytes.size(), 8 + length);
        EXPECT_EQ(bytes[4], kTalkCodecG711);
        payload.insert(payload.end(), bytes.begin() + 8, bytes.end());
    }
    ASSERT_EQ(payload.size(), m_samples.size());
    for (size_t i = 0; i < m_samples.size(); ++i) {
        ASSERT_EQ(payload[i], LinearToAlaw(m_samples[i])) << "sample " << i;
    }
    EXPECT_EQ(P_Client_StopTalk(id), 0);
}

// Failures reach the caller as the talk result: the CMS has no talk for the device, the media
// server refuses the SETUP. After a stop (of any id) a new talk may start.
TEST_F(TalkE2eTest, RefusedTalksAreReported) {
    const int noAddress = P_Client_StartTalk("a1-2", nullptr, nullptr);
    ASSERT_TRUE(m_status.WaitFor([&](const StatusEvent& e) {
        return e.type == P_CLIENT_STATUS_TALK && e.value == noAddress && e.param < 0;
    }));
    EXPECT_EQ(P_Client_StartTalk("a1-1", nullptr, nullptr), P_CLIENT_ERR_TALK_RUNNING);
    EXPECT_EQ(P_Client_StopTalk(noAddress), 0);

    m_media.RefuseSetups(1);
    const int refused = P_Client_StartTalk("a1-1", nullptr, nullptr);
    ASSERT_GT(refused, 0);
    ASSERT_TRUE(m_status.WaitFor([&](const StatusEvent& e) {
        return e.type == P_CLIENT_STATUS_TALK && e.value == refused && e.param < 0;
    }));
    EXPECT_TRUE(sendral::test::WaitUntil([&] { return m_cms->StoppedTalks().size() == 1; }))
        << "the CMS talk of a refused SETUP is ended";
    EXPECT_EQ(P_Client_StopTalk(12345), P_CLIENT_ERR_NO_SUCH_TALK);

    const int unknown = P_Client_StartTalk("no-such-device", nullptr, nullptr);
    ASSERT_TRUE(m_status.WaitFor(TalkResult(-303, unknown))) << "device not found";
}

// A media connection that drops during a talk ends it: the caller gets a failed talk status,
// the CMS is told, and a new talk starts.
TEST_F(TalkE2eAlawTest, DroppedMediaConnectionEndsTheTalkAndANewOneStarts) {
    const int id = P_Client_StartTalk("a1-1", nullptr, nullptr);
    ASSERT_TRUE(m_status.WaitFor(TalkResult(0, id)));
    m_media.DropConnections();
    ASSERT_TRUE(m_status.WaitFor([&](const StatusEvent& e) {
        return e.type == P_CLIENT_STATUS_TALK && e.value == id && e.param < 0;
    })) << "the lost talk is reported";
    EXPECT_TRUE(sendral::test::WaitUntil([&] { return m_cms->StoppedTalks().size() == 1; }))
        << "the CMS is told that the talk ended";
    const int next = P_Client_StartTalk("a1-1", nullptr, nullptr);
    ASSERT_GT(next, P_CLIENT_TALK_ID_BASE) << "no talk is left running";
    ASSERT_TRUE(m_status.WaitFor(TalkResult(0, next)));
    EXPECT_EQ(P_Client_StopTalk(next), 0);
}

// A talk lost while it starts (its media connection dropped with the SETUP unanswered) or while
// it runs is reported once it no longer counts: a talk started from the loss notice itself (on
// the SDK's thread, as a client does) is accepted and runs.
TEST_F(TalkE2eTest, TalkStartedFromTheLossNoticeRuns) {
    enum class DropWhen { kStarting, kRunning };
    // Shared with the reaction, which may outlive a failed check of this test.
    struct Talks {
        std::atomic<int> lost{0};
        std::atomic<int> restarted{0};
    };
    const auto talks = std::make_shared<Talks>();
    m_status.SetReaction([talks](const StatusEvent& e) {
        if (e.type == P_CLIENT_STATUS_TALK && e.value == talks->lost && e.param < 0) {
            talks->restarted = P_Client_StartTalk("a1-1", nullptr, nullptr);
        }
    });
    for (const DropWhen when : {DropWhen::kStarting, DropWhen::kRunning}) {
        SCOPED_TRACE(when == DropWhen::kStarting ? "starting" : "running");
        talks->restarted = 0;
        const size_t setups = static_cast<size_t>(Methods("SETUP"));
        m_media.HoldSetups(when == DropWhen::kStarting);
        const int lost = P_Client_StartTalk("a1-1", nullptr, nullptr);
        talks->lost = lost;
        ASSERT_GT(lost, P_CLIENT_TALK_ID_BASE);
        if (when == DropWhen::kStarting) {
            ASSERT_TRUE(sendral::test::WaitUntil(
                [&] { return static_cast<size_t>(Methods("SETUP")) > setups; }));
        } else {
            ASSERT_TRUE(m_status.WaitFor(TalkResult(0, lost)));
        }
        m_media.DropConnections();  // lets a held SETUP go unanswered
        m_media.HoldSetups(false);
        ASSERT_TRUE(sendral::test::WaitUntil([&] { return talks->restarted.load() != 0; }))
            << "the loss is reported";
        const int next = talks->restarted.load();
        ASSERT_GT(next, P_CLIENT_TALK_ID_BASE) << "answered " << next;
        ASSERT_TRUE(m_status.WaitFor(TalkResult(0, next))) << "the new talk runs";
        EXPECT_EQ(m_status.Count([&](const StatusEvent& e) {
            return e.type == P_CLIENT_STATUS_TALK && e.value == lost && e.param == 0;
        }),
                  when == DropWhen::kStarting ? 0u : 1u);
        EXPECT_EQ(P_Client_StopTalk(next), 0);
        ASSERT_TRUE(sendral::test::WaitUntil([&] {
            return !CSDKContext::Instance().GetLogicMdl()->Store().Talks().Has(
                next - P_CLIENT_TALK_ID_BASE);
        }));
    }
}

// A talk start whose address the CMS never gives fails at its deadline as a refusal; after its
// stop a new talk starts at once, and the grant that comes late is stopped at the CMS.
TEST_F(TalkE2eTest, UnansweredTalkRequestFailsAtItsDeadline) {
    Timeouts().cmsMediaAnswerMs = 1000;
    m_cms->DelayAnswers(CYQOP_cuStartTalk, CSimServer::kHoldForever);
    const int id = P_Client_StartTalk("a1-1", nullptr, nullptr);
    ASSERT_GT(id, P_CLIENT_TALK_ID_BASE);
    ASSERT_TRUE(m_status.WaitFor([&](const StatusEvent& e) {
        return e.type == P_CLIENT_STATUS_TALK && e.value == id && e.param < 0;
    }));
    EXPECT_EQ(P_Client_StopTalk(id), 0);
    m_cms->ReleaseAnswers(CYQOP_cuStartTalk);
    EXPECT_TRUE(sendral::test::WaitUntil([&] { return m_cms->StoppedTalks().size() == 1; }))
        << "the late grant is stopped";
    EXPECT_EQ(m_media.Accepted(), 0);
    const int next = P_Client_StartTalk("a1-1", nullptr, nullptr);
    ASSERT_GT(next, P_CLIENT_TALK_ID_BASE);
    ASSERT_TRUE(m_status.WaitFor(TalkResult(0, next)));
    EXPECT_EQ(P_Client_StopTalk(next), 0);
}

// A talk grant that comes after the start's entries on the bus expired (the bus lifetime
// shortened for the start alone) still reaches the talk processor, which stops it at the CMS
// with the talk's target.
TEST_F(TalkE2eTest, TalkGrantAfterTheBusEntryExpiredIsStopped) {
    Timeouts().cmsMediaAnswerMs = 300;
    Timeouts().busEntryLifetimeMs = 2000;
    m_cms->DelayAnswers(CYQOP_cuStartTalk, CSimServer::kHoldForever);
    const int id = P_Client_StartTalk("a1-1", nullptr, nullptr);
    ASSERT_GT(id, P_CLIENT_TALK_ID_BASE);
    ASSERT_TRUE(m_status.WaitFor([&](const StatusEvent& e) {
        return e.type == P_CLIENT_STATUS_TALK && e.value == id && e.param < 0;
    }));
    // Every entry the start made on the bus dates from before its failure was told.
    const int64_t expired = GetTickCountMs() + Timeouts().busEntryLifetimeMs;
    Timeouts().busEntryLifetimeMs = m_savedTimeouts.busEntryLifetimeMs;
    ASSERT_TRUE(sendral::test::WaitUntil([&] { return GetTickCountMs() > expired; }));
    m_cms->ReleaseAnswers(CYQOP_cuStartTalk);
    ASSERT_TRUE(sendral::test::WaitUntil([&] { return m_cms->StoppedTalks().size() == 1; }))
        << "the grant that came after the bus entry expired is stopped";
    ASSERT_EQ(m_cms->Talks().size(), 1u);
    EXPECT_EQ(m_cms->StoppedTalks()[0].session, m_cms->Talks()[0].session);
    EXPECT_EQ(m_cms->StoppedTalks()[0].target, "a1-1");
    EXPECT_EQ(m_media.Accepted(), 0);
    EXPECT_EQ(P_Client_StopTalk(id), 0);
}

// A media server that stops reading the talk's audio: once the frames to send have stayed at
// the client's cap for the stall bound, the running talk ends with a failed status, the CMS is
// told, and a new talk starts.
TEST_F(TalkE2eAlawTest, TalkEndsWhenItsServerStopsReading) {
    Timeouts().mediaStallMs = 500;
    // Voice enough to fill the sockets' buffers and the client's queue of frames several times
    // over, delivered 400 times as fast as it is spoken: the talk runs before the server stops
    // reading, and there is voice left to send then.
    ASSERT_TRUE(sendral::players::WriteWavFile(m_wav, {8000, 1, ToneSamples(6000000)}));
    setenv("SENDRAL_CAPTURE_PACE", "400", 1);
    const int id = P_Client_StartTalk("a1-1", nullptr, nullptr);
    ASSERT_GT(id, P_CLIENT_TALK_ID_BASE);
    ASSERT_TRUE(m_status.WaitFor(TalkResult(0, id)));
    m_media.StallAfterReceivedFrames(1);
    ASSERT_TRUE(m_status.WaitFor([&](const StatusEvent& e) {
        return e.type == P_CLIENT_STATUS_TALK && e.value == id && e.param < 0;
    })) << "the talk whose server reads nothing more ends";
    EXPECT_TRUE(sendral::test::WaitUntil([&] { return m_cms->StoppedTalks().size() == 1; }))
        << "the CMS is told that the talk ended";
    m_media.StallAfterReceivedFrames(0);
    setenv("SENDRAL_CAPTURE_PACE", "0", 1);
    ASSERT_TRUE(sendral::players::WriteWavFile(m_wav, {8000, 1, m_samples}));
    const int next = P_Client_StartTalk("a1-1", nullptr, nullptr);
    ASSERT_GT(next, P_CLIENT_TALK_ID_BASE);
    ASSERT_TRUE(m_status.WaitFor(TalkResult(0, next)));
    EXPECT_EQ(P_Client_StopTalk(next), 0);
}
