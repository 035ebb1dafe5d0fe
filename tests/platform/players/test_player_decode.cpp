// Real decoding through each player family: pictures, display callback, snapshots, recording,
// the bounded source buffer and the after-stop guarantee.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "platform/players/SourceBuffer.h"
#include "tests/platform/players/PlayerTestSupport.h"
#include "tests/support/WaitUntil.h"

using playertest::CapturingSink;
using playertest::Clip;
using playertest::ClipPath;
using playertest::Family;
using playertest::FeedAll;
using playertest::kBars;
using playertest::kFamilies;
using playertest::kFrames;
using playertest::kHeight;
using playertest::kWidth;
using playertest::Near;
using playertest::OpenFamilyStream;
using playertest::ReadBytes;
using playertest::Rgb;
using playertest::WindowFixture;

namespace {

struct DecodeCase {
    const char* name;
    int family;  // index into kFamilies
    Clip clip;
};

class DecodeTest : public WindowFixture, public ::testing::WithParamInterface<DecodeCase> {};

// Feeding a whole clip shows pictures of the clip's size whose colour bars are where the
// test pattern has them.
TEST_P(DecodeTest, ShowsTheColourBarsOfTheClip) {
    const DecodeCase& c = GetParam();
    const Family& f = kFamilies[c.family];
    const int port = 40 + c.family;
    ASSERT_TRUE(OpenFamilyStream(f, port, PLAYER_STREAM_REALTIME));
    ASSERT_EQ(f.play(port, window()), 1);
    FeedAll(f, port, ReadBytes(ClipPath(c.clip)));
    ASSERT_TRUE(m_sink.WaitFor(kFrames - 2)) << "pictures: " << m_sink.Count();
    CapturingSink::Picture p = m_sink.Last();
    ASSERT_EQ(p.width, kWidth);
    ASSERT_EQ(p.height, kHeight);
    for (int bar = 0; bar < 7; ++bar) {
        int x = (2 * bar + 1) * kWidth / 14;
        Rgb got = p.At(x, kHeight / 3);
        EXPECT_TRUE(Near(got, kBars[bar]))
            << f.name << " bar " << bar << ": " << got.r << "," << got.g << "," << got.b;
    }
    EXPECT_EQ(f.playedTime(port), 1u);  // the last picture is at 1.8 s or later
    EXPECT_EQ(f.stop(port), 1);
    EXPECT_EQ(f.closeStream(port), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DecodeTest,
                         ::testing::Values(DecodeCase{"PsH264ThroughH264Play", 0, Clip::Ps264},
                                           DecodeCase{"PsH265ThroughPlay", 1, Clip::Ps265},
                                           DecodeCase{"PsH264ThroughPlayM4", 2, Clip::Ps264},
                                           DecodeCase{"AnnexBH264ThroughPlay", 1, Clip::Es264},
                                           DecodeCase{"AnnexBH265ThroughH264Play", 0, Clip::Es265}),
                         [](const auto& info) { return std::string(info.param.name); });

// The display callback gets YV12 pictures of the clip without any window.
TEST(DisplayCallback, DeliversYv12PicturesWithTheirStamps) {
    struct Seen {
        std::mutex mutex;
        std::condition_variable cv;
        std::vector<int64_t> stamps;
        int width = 0, height = 0, size = 0, kind = 0;
        int y = 0, v = 0, u = 0;  // samples of the yellow bar
    } seen;
    auto callback = [](int, const unsigned char* pic, int size, int w, int h, int64_t stamp,
                       int kind, void* user) {
        auto* s = static_cast<Seen*>(user);
        std::lock_guard<std::mutex> lock(s->mutex);
        s->width = w;
        s->height = h;
        s->size = size;
        s->kind = kind;
        int x = 3 * w / 14, row = h / 3;  // centre of the second (yellow) bar
        s->y = pic[row * w + x];
        s->v = pic[w * h + (row / 2) * (w / 2) + x / 2];
        s->u = pic[w * h + (w / 2) * (h / 2) + (row / 2) * (w / 2) + x / 2];
        s->stamps.push_back(stamp);
        s->cv.notify_all();
    };
    const int port = 50;
    ASSERT_EQ(H264_PLAY_SetStreamOpenMode(port, PLAYER_STREAM_REALTIME), 1);
    ASSERT_EQ(H264_PLAY_OpenStream(port, nullptr, 0, 4096000), 1);
    ASSERT_EQ(H264_PLAY_SetDisplayCallBack(port, callback, &seen), 1);
    ASSERT_EQ(H264_PLAY_Play(port, nullptr), 1);
    FeedAll(kFamilies[0], port, ReadBytes(ClipPath(Clip::Ps264)));
    {
        std::unique_lock<std::mutex> lock(seen.mutex);
        ASSERT_TRUE(sendral::test::WaitOn(seen.cv, lock, [&] { return seen.stamps.size() >= 10; }));
    }
    ASSERT_EQ(H264_PLAY_Stop(port), 1);
    ASSERT_EQ(H264_PLAY_CloseStream(port), 1);
    EXPECT_EQ(seen.width, kWidth);
    EXPECT_EQ(seen.height, kHeight);
    EXPECT_EQ(seen.size, kWidth * kHeight * 3 / 2);
    EXPECT_EQ(seen.kind, PLAYER_PICTURE_YV12);
    // 75% yellow in studio range: Y 162, U (Cb) 44, V (Cr) 142.
    EXPECT_NEAR(seen.y, 162, 12);
    EXPECT_NEAR(seen.u, 44, 12);
    EXPECT_NEAR(seen.v, 142, 12);
    for (size_t i = 1; i < seen.stamps.size(); ++i) {
        EXPECT_EQ(seen.stamps[i] - seen.stamps[i - 1], 40) << "picture " << i;
    }
}

// A block that does not fit the source buffer is refused whole; reading it out or resetting
// makes room again.
TEST(SourceBuffer, RefusesABlockThatDoesNotFit) {
    for (const Family& f : kFamilies) {
        const int port = 60;
        ASSERT_TRUE(OpenFamilyStream(f, port, PLAYER_STREAM_REALTIME, 1000)) << f.name;
        std::vector<uint8_t> block(600, 0xAB);
        EXPECT_EQ(f.inputData(port, block.data(), 600), 1) << f.name;
        EXPECT_EQ(f.inputData(port, block.data(), 600), 0) << f.name;
        EXPECT_EQ(f.sourceRemain(port), 600u) << f.name;
        EXPECT_EQ(f.inputData(port, block.data(), 400), 1) << f.name;
        EXPECT_EQ(f.inputData(port, block.data(), 1), 0) << f.name;
        EXPECT_EQ(f.resetSource(port), 1) << f.name;
        EXPECT_EQ(f.sourceRemain(port), 0u) << f.name;
        EXPECT_EQ(f.inputData(port, block.data(), 600), 1) << f.name;
        EXPECT_EQ(f.closeStream(port), 1) << f.name;
        EXPECT_EQ(f.inputData(port, block.data(), 1), 0) << f.name << " after close";
    }
}

// Bytes come out in the order they went in, whether a block wraps round the end of the queue
// or the queue ran empty in between; a full queue refuses and a read makes room.
TEST(SourceBuffer, KeepsTheOrderAcrossTheEndAndAfterRunningEmpty) {
    sendral::players::SourceBuffer buffer(10);
    std::string read;
    auto take = [&](size_t n) {
        uint8_t out[16];
        const size_t got = buffer.TryRead(out, n);
        read.assign(reinterpret_cast<const char*>(out), got);
        return read;
    };
    auto put = [&](const std::string& bytes) {
        return buffer.Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    };
    ASSERT_TRUE(put("abcdef"));
    EXPECT_EQ(take(4), "abcd");
    ASSERT_TRUE(put("ghijklmn"));  // wraps: 8 of 10 bytes held
    EXPECT_FALSE(put("opq"));
    EXPECT_EQ(take(16), "efghijklmn");
    EXPECT_EQ(buffer.Size(), 0u);
    ASSERT_TRUE(put("0123456789"));  // all of it, from wherever the queue starts now
    EXPECT_FALSE(put("x"));
    EXPECT_EQ(take(3), "012");
    ASSERT_TRUE(put("abc"));
    EXPECT_EQ(take(16), "3456789abc");
    EXPECT_EQ(buffer.TotalWritten(), 27u);
}

// Stop waits for a display callback in progress; once it returns, no callback follows.
TEST(AfterStop, NoCallbackRunsForThePort) {
    struct State {
        std::atomic<int> calls{0};
        std::atomic<bool> stopped{false};
        std::atomic<int> afterStop{0};
        std::promise<void> entered, release;
        std::mutex logMutex;
        std::vector<std::string> log;
        void Log(const char* s) {
            std::lock_guard<std::mutex> lock(logMutex);
            log.push_back(s);
        }
    } st;
    auto callback = [](int, const unsigned char*, int, int, int, int64_t, int, void* user) {
        auto* s = static_cast<State*>(user);
        if (s->stopped) {
            ++s->afterStop;
        }
        if (s->calls++ == 0) {
            s->entered.set_value();
            s->release.get_future().wait();
            s->Log("callback returned");
        }
    };
    const int port = 70;
    ASSERT_EQ(H264_PLAY_OpenStream(port, nullptr, 0, 4096000), 1);
    ASSERT_EQ(H264_PLAY_SetDisplayCallBack(port, callback, &st), 1);
    ASSERT_EQ(H264_PLAY_Play(port, nullptr), 1);
    std::vector<uint8_t> clip = ReadBytes(ClipPath(Clip::Ps264));
    ASSERT_EQ(H264_PLAY_InputData(port, clip.data(), static_cast<int>(clip.size())), 1);
    st.entered.get_future().wait();

    std::atomic<bool> stopCalled{false};
    std::thread stopper([&] {
        stopCalled = true;
        EXPECT_EQ(H264_PLAY_Stop(port), 1);
        st.stopped = true;
        st.Log("stop returned");
    });
    while (!stopCalled) {
        std::this_thread::yield();
    }
    st.release.set_value();
    stopper.join();
    // More data and a second look: the port stays silent until it plays again.
    H264_PLAY_InputData(port, clip.data(), static_cast<int>(clip.size()));
    EXPECT_EQ(H264_PLAY_CloseStream(port), 1);
    ASSERT_EQ(st.log.size(), 2u);
    EXPECT_EQ(st.log[0], "callback returned");
    EXPECT_EQ(st.log[1], "stop returned");
    EXPECT_EQ(st.afterStop.load(), 0);
}

// The end of a fed stream as the playback pump judges it: the source empty, nothing held by the
// reader and decoders, no picture waiting, read one after another.
bool PumpSeesTheEnd(int port) {
    return H264_PLAY_GetSourceBufferRemain(port) == 0 &&
           H264_PLAY_GetBufferValue(port, PLAYER_BUF_DECODER) == 0 &&
           H264_PLAY_GetBufferValue(port, PLAYER_BUF_VIDEO_FRAMES) == 0;
}

// That end is never seen while a picture is on its way to the display (not even from inside
// the display callback of the last one), and no picture follows once it was seen.
TEST(FedStreamEnd, IsSeenOnlyOnceEveryPictureWasShown) {
    struct Seen {
        std::atomic<int> pictures{0};
        std::atomic<int> endSeenWhileShowing{0};
    } seen;
    auto callback = [](int port, const unsigned char*, int, int, int, int64_t, int, void* user) {
        auto* s = static_cast<Seen*>(user);
        if (PumpSeesTheEnd(port)) {
            ++s->endSeenWhileShowing;
        }
        ++s->pictures;
    };
    const int port = 71;
    ASSERT_EQ(H264_PLAY_OpenStream(port, nullptr, 0, 4096000), 1);
    ASSERT_EQ(H264_PLAY_SetDisplayCallBack(port, callback, &seen), 1);
    ASSERT_EQ(H264_PLAY_Play(port, nullptr), 1);
    std::vector<uint8_t> clip = ReadBytes(ClipPath(Clip::Ps264));
    ASSERT_EQ(H264_PLAY_InputData(port, clip.data(), static_cast<int>(clip.size())), 1);
    ASSERT_TRUE(sendral::test::WaitUntil([&] { return PumpSeesTheEnd(port); }));
    const int shown = seen.pictures.load();
    EXPECT_GE(shown, kFrames - 2);
    EXPECT_EQ(H264_PLAY_Stop(port), 1);
    EXPECT_EQ(seen.pictures.load(), shown) << "a picture was still on its way";
    EXPECT_EQ(seen.endSeenWhileShowing.load(), 0);
    EXPECT_EQ(H264_PLAY_CloseStream(port), 1);
}

}  // namespace
