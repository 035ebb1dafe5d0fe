// Decode channels over the real player engine: every player type draws the clip into its
// window; a channel without display hands BGR pictures and the caller's user word to the frame
// callback; snapshots per type; the kept on-screen text appears on the pictures.

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "sdk/media/decode/DecodeChannel.h"
#include "sdk/media/decode/DecodeChannelPool.h"
#include "tests/platform/players/PlayerTestSupport.h"
#include "tests/support/WaitUntil.h"

using playertest::CapturingSink;
using playertest::Clip;
using playertest::ClipPath;
using playertest::kBars;
using playertest::kFrames;
using playertest::kHeight;
using playertest::kWidth;
using playertest::Near;
using playertest::ReadBytes;
using playertest::Rgb;
using playertest::TempPath;
using playertest::WindowFixture;

namespace {

// Drives decode channels with a recorded clip of colour bars and checks what comes out: window
// pictures, callback pictures, snapshots, on-screen text and data recordings. A channel is given
// its window, callback or text first, then opened, played and fed, and is stopped before its
// stream is closed. Feeding happens on the test's thread while pictures arrive from decoding, so
// the tests wait for a picture count before they look at one. The last test covers only the
// lifetime of the channel pool.
void Feed(CDecodeChannel& channel, const std::vector<uint8_t>& bytes, size_t chunk = 4096) {
    for (size_t at = 0; at < bytes.size();) {
        const size_t n = std::min(chunk, bytes.size() - at);
        // A result of 0 means the chunk was not taken, so the same bytes are offered again. The
        // channel must already be playing, or nothing would drain the buffer and this loop would
        // never end.
        if (channel.InputData(bytes.data() + at, static_cast<int>(n)) != 0) {
            at += n;
        } else {
            std::this_thread::yield();  // source buffer full: the decoder drains it
        }
    }
}

// Describes the clip to OpenStream up front; the tests that pass a null header leave the channel
// to do without it.
std::vector<uint8_t> PsHeader() {
    std::vector<uint8_t> h(PLAYER_HEADER_SIZE);
    PlayerMakeStreamHeader(reinterpret_cast<PlayerStreamHeader*>(h.data()), PLAYER_CONTAINER_PS,
                           PLAYER_VIDEO_H264, PLAYER_AUDIO_MPEG, kWidth, kHeight, 25);
    return h;
}

void ExpectBars(const CapturingSink::Picture& p, const char* what) {
    ASSERT_EQ(p.width, kWidth) << what;
    ASSERT_EQ(p.height, kHeight) << what;
    // Samples the middle of each of seven equal bars, away from blurred edges: at a width of 140
    // the points are x = 10, 30 and so on up to 130.
    for (int bar = 0; bar < 7; ++bar) {
        EXPECT_TRUE(Near(p.At((2 * bar + 1) * kWidth / 14, kHeight / 3), kBars[bar]))
            << what << " bar " << bar;
    }
}

class ChannelPlayTest : public WindowFixture {};

// Collects the pictures of a frame callback.
struct FrameCollector {
    // Guards the fields below, which the callback writes while the test thread waits or reads.
    std::mutex mutex;
    std::condition_variable arrived;
    int count = 0;
    void* user = nullptr;
    int width = 0, height = 0;
    std::vector<uint8_t> bgr;

    static void OnFrame(int reserved, const unsigned char* bgr, int w, int h, void* user) {
        auto* self = static_cast<FrameCollector*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->user = user;
        self->width = w;
        self->height = h;
        // Keeps a copy of the latest picture only, taking rows as packed, w * 3 bytes each with no
        // padding.
        self->bgr.assign(bgr, bgr + static_cast<size_t>(w) * h * 3);
        ++self->count;
        self->arrived.notify_all();
    }
    bool WaitFor(int n) {
        std::unique_lock<std::mutex> lock(mutex);
        // Counts from the start of the collector, so pictures that came before the wait are
        // included.
        return sendral::test::WaitOn(arrived, lock, [&] { return count >= n; });
    }
};

}  // namespace

TEST_F(ChannelPlayTest, EveryPlayerTypeDrawsTheClipIntoItsWindow) {
    const std::vector<uint8_t> clip = ReadBytes(ClipPath(Clip::Ps264));
    const std::vector<uint8_t> header = PsHeader();
    for (int type = 0; type < 3; ++type) {
        CDecodeSoftChannel channel(1, 20 + type);
        channel.SetPlayWnd(window());
        ASSERT_NE(channel.OpenStream(type, 1, header.data(), PLAYER_HEADER_SIZE), 0) << type;
        ASSERT_NE(channel.Play(), 0) << type;
        // The sink is shared by all three player types and its count keeps growing, so each round
        // waits relative to this value. Up to two pictures of the clip may be missing.
        const size_t before = m_sink.Count();
        Feed(channel, clip);
        ASSERT_TRUE(m_sink.WaitFor(before + kFrames - 2)) << type;
        ExpectBars(m_sink.Last(), channel.Type() == 2 ? "PlayM4" : "H264_PLAY/PLAY");

        const std::string snap = TempPath("snap-" + std::to_string(type) + ".bmp");
        const int captured = channel.Capture(snap.c_str());
        const std::vector<uint8_t> bmp = ReadBytes(snap);
        if (type == 2) {
            EXPECT_EQ(captured, 0) << "this family takes no snapshots";
            EXPECT_TRUE(bmp.empty());
        } else {
            EXPECT_EQ(captured, 1) << type;
            // 54 bytes are the two BMP headers (14 + 40), so a larger file also holds pixels.
            ASSERT_GT(bmp.size(), 54u) << type;
            EXPECT_EQ(bmp[0], 'B');
            EXPECT_EQ(bmp[1], 'M');
        }
        EXPECT_NE(channel.Stop(), 0);
        EXPECT_NE(channel.CloseStream(), 0);
        EXPECT_EQ(channel.IsOpened(), 0);
    }
}

// Without display the pictures go to the frame callback as BGR24 with the caller's user word.
TEST_F(ChannelPlayTest, FrameCallbackGetsBgrPicturesAndTheUserWord) {
    // Declared before the channel so that it is destroyed after it; the channel holds a raw
    // pointer to it as the user word.
    FrameCollector collector;
    CDecodeSoftChannel channel(0, 30);
    // A window is set although the channel has display off, so that the empty sink checked below
    // proves the flag and not a missing window.
    channel.SetPlayWnd(window());
    // The callback setters report success as 0, while OpenStream and Play report it as non-zero.
    ASSERT_EQ(channel.SetFrameCallBack(&FrameCollector::OnFrame, &collector, 100222), 0);
    ASSERT_NE(channel.OpenStream(kPlayerH264Play, 1, nullptr, 0), 0);
    ASSERT_NE(channel.Play(), 0);
    Feed(channel, ReadBytes(ClipPath(Clip::Ps264)));
    ASSERT_TRUE(collector.WaitFor(kFrames - 2));
    {
        // The wait ends up to two pictures early, so the decoder may still be replacing the
        // picture while it is checked.
        std::lock_guard<std::mutex> lock(collector.mutex);
        EXPECT_EQ(collector.user, &collector);
        ASSERT_EQ(collector.width, kWidth);
        ASSERT_EQ(collector.height, kHeight);
        for (int bar = 0; bar < 7; ++bar) {
            const int x = (2 * bar + 1) * kWidth / 14, y = kHeight / 3;
            // Pixels are stored as blue, green, red, hence the swapped indexes below. At width
            // 320, the point x = 22, y = 80 starts at byte (80 * 320 + 22) * 3 = 76866.
            const uint8_t* px = &collector.bgr[(static_cast<size_t>(y) * kWidth + x) * 3];
            EXPECT_TRUE(Near(Rgb{px[2], px[1], px[0]}, kBars[bar])) << "bar " << bar;
        }
    }
    EXPECT_EQ(m_sink.Count(), 0u) << "a channel without display draws nothing";
    EXPECT_EQ(channel.ClearFrameCallBack(), 0);
    const int seen = collector.count;
    // Feeds the whole clip once more: a callback still in place would raise the count.
    Feed(channel, ReadBytes(ClipPath(Clip::Ps264)));
    channel.Stop();  // joins the decoding thread: every picture fed has been handled
    EXPECT_EQ(collector.count, seen) << "no callback after it was cleared";
    channel.CloseStream();
}

// The on-screen text kept before the stream opens is drawn on the window's pictures (red, top
// left), and a disable and an enable on the playing stream hide and show it again; the PLAY
// family has no on-screen text.
TEST_F(ChannelPlayTest, KeptOnScreenTextAppearsWithTheStream) {
    // Counts nearly pure red pixels in the top left 100 x 30 corner, where the caption is placed.
    // The clip has none there itself, so 0 means no text.
    auto redPixels = [](const CapturingSink::Picture& p) {
        int n = 0;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 100; ++x) {
                Rgb c = p.At(x, y);
                n += (c.r > 230 && c.g < 40 && c.b < 40) ? 1 : 0;
            }
        }
        return n;
    };
    struct Case {
        int type;
        bool drawn;
    } cases[] = {{kPlayerH264Play, true}, {kPlayerPlay, false}};
    for (const Case& c : cases) {
        CDecodeSoftChannel channel(1, 40 + c.type);
        OsdTextRecord caption{};
        caption.x = caption.y = 10;
        // Red sits in the lowest byte of the colour, so 255 is pure red.
        caption.color = 255;
        std::strcpy(caption.text, "DEV:CAM");
        caption.size = 10;
        caption.visible = 1;
        channel.SetOsd(1, &caption);
        channel.SetPlayWnd(window());
        ASSERT_NE(channel.OpenStream(c.type, 1, nullptr, 0), 0);
        ASSERT_NE(channel.Play(), 0);
        const size_t before = m_sink.Count();
        Feed(channel, ReadBytes(ClipPath(Clip::Ps264)));
        ASSERT_TRUE(m_sink.WaitFor(before + kFrames - 2));
        if (c.drawn) {
            EXPECT_GT(redPixels(m_sink.Last()), 20) << c.type;
            // Hiding comes first because the text is already showing; enabling first would prove
            // nothing.
            for (const uint8_t enable : {0, 1}) {
                // A null record changes only the visibility: the text given before opening must
                // survive to be shown again.
                channel.SetOsd(enable, nullptr);
                const size_t shown = m_sink.Count();
                // Only the last picture after a full new clip is judged, so pictures decoded
                // before the switch do not disturb the result.
                Feed(channel, ReadBytes(ClipPath(Clip::Ps264)));
                ASSERT_TRUE(m_sink.WaitFor(shown + kFrames - 2));
                if (enable != 0) {
                    EXPECT_GT(redPixels(m_sink.Last()), 20) << "shown again";
                } else {
                    EXPECT_EQ(redPixels(m_sink.Last()), 0) << "hidden while it plays";
                }
            }
        } else {
            EXPECT_EQ(redPixels(m_sink.Last()), 0) << c.type;
        }
        channel.Stop();
        channel.CloseStream();
    }
}

// The shared pool: four drawing channels on ports 0..3, nothing outside its count.
// The stop of a data record says how it ended, whichever family records: saved; nothing saved
// because no whole picture came (no file left); or a file that could not be written.
TEST(DecodeChannelRecord, AStopSaysWhyNothingWasSaved) {
    using End = CDecodeSoftChannel::DataRecordEnd;
    const std::vector<uint8_t> clip = ReadBytes(ClipPath(Clip::Ps264));
    struct Case {
        const char* name;
        int type;
        bool toDevice;  // recorded to /dev/full, which refuses every write
        bool fed;
        End end;
    } cases[] = {
        {"saved", kPlayerH264Play, false, true, End::Saved},
        {"no picture", kPlayerH264Play, false, false, End::NoPicture},
        {"write failed", kPlayerH264Play, true, true, End::WriteFailed},
        {"saved, plain family", kPlayerPlay, false, true, End::Saved},
        {"no picture, plain family", kPlayerPlay, false, false, End::NoPicture},
        {"write failed, plain family", kPlayerPlay, true, true, End::WriteFailed},
    };
    // Each case gets a port of its own, 60 to 65 for the six cases.
    int port = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On Linux /dev/full opens normally and fails on writing, so the start of the record
        // succeeds and the error has to surface when it is finished.
        const std::string path = c.toDevice ? std::string("/dev/full") : TempPath("finish.ps");
        CDecodeSoftChannel channel(0, port++);
        ASSERT_NE(channel.OpenStream(c.type, 1, nullptr, 0), 0);
        ASSERT_NE(channel.Play(), 0);  // the decoder drains the source buffer as it is fed
        // Started before feeding, so that the recording sees the clip from its first byte.
        ASSERT_NE(channel.StartDataRecord(path.c_str(), 0), 0);
        if (c.fed) {
            Feed(channel, clip);
        }
        EXPECT_EQ(channel.FinishDataRecord(), c.end);
        // The device always exists and must not be removed, so only real files are checked.
        if (!c.toDevice) {
            std::FILE* left = std::fopen(path.c_str(), "rb");
            // A record without a picture must leave no file behind, not even an empty one.
            EXPECT_EQ(left != nullptr, c.end == End::Saved);
            if (left != nullptr) {
                std::fclose(left);
            }
            // Clears the file away so that it cannot pass for the output of a later case using the
            // same name.
            std::remove(path.c_str());
        }
        channel.Stop();
        channel.CloseStream();
    }
}

TEST(DecodeChannelPool, CreateGetDestroy) {
    CDecodeChannelPool& pool = CDecodeChannelPool::Instance();
    // The pool is one shared instance, so this holds only if nothing before it in the process left
    // channels there.
    EXPECT_EQ(pool.GetChannel(0), nullptr);
    ASSERT_EQ(pool.Create(4), 1);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(pool.GetChannel(i), nullptr);
        EXPECT_EQ(pool.GetChannel(i)->Port(), i);
        EXPECT_EQ(pool.GetChannel(i)->DisplayFlag(), 1);
    }
    CDecodeSoftChannel* first = pool.GetChannel(0);
    EXPECT_EQ(pool.Create(4), 1);
    // Asking for the same count again must not rebuild the channels, as callers may still hold
    // pointers to them.
    EXPECT_EQ(pool.GetChannel(0), first) << "existing channels are kept";
    EXPECT_EQ(pool.GetChannel(4), nullptr);
    EXPECT_EQ(pool.GetChannel(-1), nullptr);
    // A count of 65 is over the pool's limit and is refused with 0.
    EXPECT_EQ(pool.Create(65), 0);
    // Empties the shared instance for whatever runs next; the pointer in first must not be used
    // after this.
    pool.Destroy();
    EXPECT_EQ(pool.GetChannel(0), nullptr);
    EXPECT_EQ(pool.Count(), 0);
}
