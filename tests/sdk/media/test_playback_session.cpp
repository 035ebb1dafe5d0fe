// A playback session on its own: the events it raises while playing into a real decode channel
// and while saving, the stream header of type 2 in a saved file, seeks, and a full disk.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sdk/core/bus/PlaybackCodes.h"
#include "sdk/media/decode/DecodeChannelPool.h"
#include "sdk/media/playback/PlaybackSession.h"
#include "tests/platform/players/PlayerTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"
#include "tests/tools/platform-sim/media/MediaTestSupport.h"

namespace {

// Records events and answers flow control with "sent".
class EventLog : public IPlaybackListener {
public:
    int OnSessionEvent(int event, CPlaybackSession*, int64_t value) override {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_events.push_back({event, value});
        }
        m_changed.notify_all();
        return 0;
    }
    int OnFlowControl(CPlaybackSession*, int pause) override {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_flow.push_back(pause);
        }
        m_changed.notify_all();
        return 1;
    }
    bool WaitFlow(size_t count) {
        std::unique_lock<std::mutex> lock(m_lock);
        return sendral::test::WaitOn(m_changed, lock, [&] { return m_flow.size() >= count; });
    }
    int OnUploadData(int32_t, const char*, int) override { return 0; }

    bool WaitFor(int event) {
        std::unique_lock<std::mutex> lock(m_lock);
        return sendral::test::WaitOn(m_changed, lock, [&] { return HasLocked(event); });
    }
    bool Has(int event) {
        std::lock_guard<std::mutex> lock(m_lock);
        return HasLocked(event);
    }
    std::vector<std::pair<int, int64_t>> Events() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_events;
    }
    std::vector<int> Flow() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_flow;
    }

private:
    bool HasLocked(int event) const {
        for (const auto& e : m_events) {
            if (e.first == event) {
                return true;
            }
        }
        return false;
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::pair<int, int64_t>> m_events;
    std::vector<int> m_flow;
};

class PlaybackSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(mediatest::ClipPath().empty());
        clip = mediatest::ReadFile(mediatest::ClipPath());
        CDecodeChannelPool::Instance().Create(1);
        sendral::render::FrameRegistry::Instance().Register(window, &sink);
        ASSERT_TRUE(temp.Made());
        folder = temp.Path();
    }
    void TearDown() override {
        session.reset();
        sendral::render::FrameRegistry::Instance().Unregister(window);
        CDecodeChannelPool::Instance().Destroy();
        PlaybackLimits() = PlaybackSessionLimits{};
        PlaybackBeforeOpenHook() = nullptr;
    }
    // A playing session on channel 0 of the pool, drawing into the window.
    void MakePlaying() {
        session = std::make_unique<CPlaybackSession>("cam", 0, 1, false, 1, nullptr, &events);
        session->decodeSlot = 0;
        CDecodeChannelPool::Instance().GetChannel(0)->SetPlayWnd(window);
    }
    void Feed(const std::string& bytes, size_t piece = 16384) {
        for (size_t at = 0; at < bytes.size(); at += piece) {
            const std::string part = bytes.substr(at, piece);
            ASSERT_EQ(session->OnData(part.data(), static_cast<int>(part.size())), 0);
        }
    }

    std::string clip;
    const sendral::test::TempFolder temp{"playback-session"};
    std::string folder;
    HWND window = reinterpret_cast<HWND>(0x5150);
    playertest::CapturingSink sink;
    EventLog events;
    std::unique_ptr<CPlaybackSession> session;
};

}  // namespace

// The source's end is reported at once (7); completion (3) only once the player has shown what
// the buffer and the player still held.
TEST_F(PlaybackSessionTest, EndOfStreamCompletesAfterThePlayerDrains) {
    MakePlaying();
    Feed(clip);
    session->EndOfStream();
    ASSERT_TRUE(events.Has(kEventSourceEnded));
    EXPECT_FALSE(events.Has(kEventComplete)) << "the player has not shown the clip yet";
    EXPECT_LT(sink.Count(), static_cast<size_t>(playertest::kFrames) / 2);
    ASSERT_TRUE(events.WaitFor(kEventComplete));
    EXPECT_GE(sink.Count(), 40u) << "most of the 50 pictures were shown before completion";
    session->EndOfStream();
    int completions = 0;
    for (const auto& e : events.Events()) {
        completions += e.first == kEventComplete ? 1 : 0;
    }
    EXPECT_EQ(completions, 1) << "the end is handled once";
    EXPECT_EQ(session->Reset(0), 2) << "a seek on an ended session";
    EXPECT_EQ(session->Reset(0), 1) << "a seek on a running one";
}

// A stopped session waits for its TEARDOWN answer before it is destroyed, and its slot may
// serve the next play meanwhile: destroying it leaves the next play's channel open and playing.
TEST_F(PlaybackSessionTest, AStoppedSessionLeavesItsChannelToTheNextPlay) {
    MakePlaying();
    Feed(clip.substr(0, 32768));
    ASSERT_TRUE(session->Stop());
    auto next = std::make_unique<CPlaybackSession>("cam", 0, 1, false, 2, nullptr, &events);
    next->decodeSlot = 0;
    ASSERT_EQ(next->OnData(clip.data(), 16384), 0);
    session.reset();
    EXPECT_NE(CDecodeChannelPool::Instance().GetChannel(0)->IsOpened(), 0);
    for (size_t at = 16384; at < clip.size(); at += 16384) {
        const std::string part = clip.substr(at, 16384);
        ASSERT_EQ(next->OnData(part.data(), static_cast<int>(part.size())), 0);
    }
    next->EndOfStream();
    ASSERT_TRUE(events.WaitFor(kEventComplete));
    EXPECT_GE(sink.Count(), 40u) << "the next play was shown";
    next.reset();
}

// A play stopped just as its first packet arrives: stopped before the packet opens the decode
// channel (on the source's thread), or from another thread while it does. Either way no channel
// is left open once Stop has returned, so none can call into the session after it is freed.
TEST_F(PlaybackSessionTest, StopAtTheFirstPacketLeavesNoChannelOpen) {
    CDecodeSoftChannel* channel = CDecodeChannelPool::Instance().GetChannel(0);
    for (const bool fromAnotherThread : {false, true}) {
        SCOPED_TRACE(fromAnotherThread ? "stopped from another thread" : "stopped first");
        MakePlaying();
        std::thread stopper;
        std::atomic<int> hookCalls{0};
        PlaybackBeforeOpenHook() = [&](CPlaybackSession& opening) {
            ++hookCalls;
            if (fromAnotherThread) {
                stopper = std::thread([&opening] { opening.Stop(); });
            } else {
                opening.Stop();
            }
        };
        Feed(clip.substr(0, 32768));
        if (stopper.joinable()) {
            stopper.join();
        }
        PlaybackBeforeOpenHook() = nullptr;
        EXPECT_EQ(hookCalls.load(), 1);
        EXPECT_EQ(channel->IsOpened(), 0) << "the channel stays closed after the stop";
        session.reset();
    }
    EXPECT_FALSE(events.Has(kEventDecodeFailed));
    // The channel serves the next play.
    MakePlaying();
    Feed(clip);
    session->EndOfStream();
    ASSERT_TRUE(events.WaitFor(kEventComplete));
}

// A session without a decode channel refuses data; one with an unknown stream type drops it.
TEST_F(PlaybackSessionTest, DataWithoutAPlayer) {
    session = std::make_unique<CPlaybackSession>("cam", 0, 1, false, 1, nullptr, &events);
    EXPECT_EQ(session->OnData(clip.data(), 100), -1);
    session = std::make_unique<CPlaybackSession>("cam", 7, 2, false, 1, nullptr, &events);
    session->decodeSlot = 0;
    EXPECT_EQ(session->OnData(clip.data(), 100), 0);
    EXPECT_EQ(session->BytesReceived(), 0);
}

// A type-2 stream saved to a file: one 40-byte header, then every packet without its own.
TEST_F(PlaybackSessionTest, SavedType2StreamKeepsOneHeader) {
    session = std::make_unique<CPlaybackSession>("cam", 2, 1, true, 1, nullptr, &events);
    const std::string path = folder + "/saved.bin";
    session->SetFile(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    const std::string header(40, 'H');
    std::string expected = header;
    for (int i = 0; i < 12; ++i) {
        const std::string body(100 + i, static_cast<char>('a' + i));
        const std::string packet = header + body;
        session->OnData(packet.data(), static_cast<int>(packet.size()));
        expected += body;
    }
    session->EndOfStream();
    EXPECT_TRUE(events.Has(kEventComplete));
    EXPECT_EQ(mediatest::ReadFile(path), expected);
    const auto all = events.Events();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front().first, kEventProgress) << "the tenth packet reports progress";
}

// A disk that refuses the data ends the download with the write failure, never completion.
TEST_F(PlaybackSessionTest, FullDiskFailsTheDownload) {
    session = std::make_unique<CPlaybackSession>("cam", 0, 1, true, 1, nullptr, &events);
    session->SetFile(::open("/dev/full", O_WRONLY));
    session->OnData(clip.data(), 4096);
    session->OnData(clip.data(), 4096);
    session->EndOfStream();
    EXPECT_TRUE(events.Has(kEventWriteFailed));
    EXPECT_FALSE(events.Has(kEventComplete));
    EXPECT_EQ(session->BytesReceived(), 0);
}

// A download's file is complete only once it is closed: a file whose sync and close fail at the
// end (here its descriptor is gone) ends the download as a failure, never as complete.
TEST_F(PlaybackSessionTest, ADownloadWhoseFileCannotBeClosedFails) {
    session = std::make_unique<CPlaybackSession>("cam", 0, 1, true, 1, nullptr, &events);
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    session->SetFile(fd);
    ASSERT_EQ(::close(fd), 0);
    session->EndOfStream();
    EXPECT_TRUE(events.Has(kEventWriteFailed));
    EXPECT_FALSE(events.Has(kEventComplete));
}

// Recorder progress: every tenth call reports the kilobytes done as bytes; -1 is the end. A
// dropped recorder or a broken-off stream ends it as a failure, once, and is no failure after
// the end.
TEST_F(PlaybackSessionTest, RecorderProgress) {
    session = std::make_unique<CPlaybackSession>("cam", 0, 1, true, 1, nullptr, &events);
    for (int i = 0; i < 10; ++i) {
        session->OnDevProgress(0, 100, 5);
    }
    const auto all = events.Events();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].first, kEventProgress);
    EXPECT_EQ(all[0].second, 5120);
    session->OnDevProgress(0, 100, -1);
    EXPECT_TRUE(events.Has(kEventComplete));
    session->OnDevEvent(1);
    EXPECT_FALSE(events.Has(kEventRecorderDropped)) << "the stream had ended";

    EventLog dropped;
    CPlaybackSession running("cam", 0, 2, true, 2, nullptr, &dropped);
    running.OnDevEvent(1);
    running.OnDevEvent(1);
    running.OnDevProgress(0, 100, -1);
    const auto seen = dropped.Events();
    ASSERT_EQ(seen.size(), 1u) << "one failure, and no end after it";
    EXPECT_EQ(seen[0].first, kEventRecorderDropped);

    // -2: the stream broke off (the recorder failed, or the library could not write the file).
    EventLog broken;
    CPlaybackSession download("cam", 0, 3, true, 3, nullptr, &broken);
    download.OnDevProgress(0, 100, -2);
    download.OnDevProgress(0, 100, -1);
    const auto ends = broken.Events();
    ASSERT_EQ(ends.size(), 1u) << "one failure, and no end after it";
    EXPECT_EQ(ends[0].first, kEventRecorderDropped);
}

// While the player holds back (paused), the buffer fills to the pause level and the source is
// paused; once the player takes the blocks again it is resumed.
TEST_F(PlaybackSessionTest, FillLevelPausesAndResumesTheSource) {
    PlaybackLimits().pauseBlocks = 8;
    PlaybackLimits().resumeBlocks = 2;
    MakePlaying();
    Feed(clip.substr(0, 16384));
    CDecodeSoftChannel* channel = CDecodeChannelPool::Instance().GetChannel(0);
    ASSERT_TRUE(channel->IsOpened());
    channel->Pause(1);
    // The player's own source buffer (4 MB) takes blocks until it is full; repeat the clip.
    for (int i = 0; i < 100 && !session->Paused(); ++i) {
        Feed(clip);
    }
    ASSERT_TRUE(session->Paused());
    // Pauses and resumes alternate (the player may still take blocks after a pause).
    const std::vector<int> flow = events.Flow();
    ASSERT_FALSE(flow.empty());
    for (size_t i = 0; i < flow.size(); ++i) {
        EXPECT_EQ(flow[i], i % 2 == 0 ? 1 : 0) << i;
    }
    ASSERT_EQ(flow.back(), 1);
    channel->ResetAllBuffers();
    channel->Pause(0);
    ASSERT_TRUE(events.WaitFlow(flow.size() + 1));
    EXPECT_EQ(events.Flow()[flow.size()], 0) << "the emptied buffer resumes the source";
}
