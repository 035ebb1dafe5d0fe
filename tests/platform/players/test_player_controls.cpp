// What the decode channels do to a playing port: snapshots, raw recording, colour, display
// region, on-screen text, pause and steps, file playback, info frames and stream headers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "platform/players/OsdFont.h"
#include "platform/players/PictureOutput.h"
#include "platform/players/PlayerPort.h"
#include "platform/players/StreamRecorder.h"
#include "tests/platform/players/PlayerTestSupport.h"
#include "tests/platform/players/RecordingCheck.h"
#include "tests/support/FileSizeLimit.h"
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
using playertest::RunCommand;
using playertest::TempPath;
using playertest::WindowFixture;

namespace {

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

class PlayingPortTest : public WindowFixture {
protected:
    // Opens `port` of the H264_PLAY family in realtime mode, draws into the window, feeds the
    // clip and waits for its pictures.
    void PlayClip(int port, Clip clip = Clip::Ps264) {
        ASSERT_TRUE(OpenFamilyStream(kFamilies[0], port, PLAYER_STREAM_REALTIME));
        ASSERT_EQ(H264_PLAY_Play(port, window()), 1);
        Feed(port, clip);
    }
    void Feed(int port, Clip clip, size_t pictures = kFrames - 2) {
        size_t before = m_sink.Count();
        FeedAll(kFamilies[0], port, ReadBytes(ClipPath(clip)));
        ASSERT_TRUE(m_sink.WaitFor(before + pictures)) << m_sink.Count();
    }
    void Close(int port) {
        EXPECT_EQ(H264_PLAY_Stop(port), 1);
        EXPECT_EQ(H264_PLAY_CloseStream(port), 1);
    }
};

// A snapshot is a 24-bit bottom-up BMP of the picture's size with the picture's colours.
TEST_F(PlayingPortTest, SnapshotIsABmpOfThePicture) {
    const int port = 100;
    std::string path = TempPath("snap.bmp");
    ASSERT_EQ(H264_PLAY_OpenStream(port, nullptr, 0, 4096000), 1);
    EXPECT_EQ(H264_PLAY_CatchPic(port, path.c_str(), 0), 0) << "no picture yet";
    ASSERT_EQ(H264_PLAY_Play(port, window()), 1);
    Feed(port, Clip::Ps264);
    struct Row {
        const char* name;
        int (*capture)(int, const char*);
    } rows[] = {{"H264_PLAY", [](int p, const char* f) { return H264_PLAY_CatchPic(p, f, 0); }},
                {"PLAY", PLAY_CatchPic}};
    for (const Row& r : rows) {
        ASSERT_EQ(r.capture(port, path.c_str()), 1) << r.name;
        std::vector<uint8_t> bmp = ReadBytes(path);
        const size_t rowBytes = (kWidth * 3 + 3) & ~3;
        ASSERT_EQ(bmp.size(), 54 + rowBytes * kHeight) << r.name;
        EXPECT_EQ(bmp[0], 'B');
        EXPECT_EQ(bmp[1], 'M');
        EXPECT_EQ(Le32(bmp, 2), bmp.size());
        EXPECT_EQ(Le32(bmp, 10), 54u);
        EXPECT_EQ(Le32(bmp, 18), static_cast<uint32_t>(kWidth));
        EXPECT_EQ(Le32(bmp, 22), static_cast<uint32_t>(kHeight));
        EXPECT_EQ(bmp[28], 24);
        for (int bar = 0; bar < 7; ++bar) {
            int x = (2 * bar + 1) * kWidth / 14, y = kHeight / 3;
            const uint8_t* px = &bmp[54 + (kHeight - 1 - y) * rowBytes + x * 3];
            EXPECT_TRUE(Near(Rgb{px[2], px[1], px[0]}, kBars[bar])) << r.name << " bar " << bar;
        }
    }
    EXPECT_EQ(H264_PLAY_CatchPic(port, "/nonexistent-dir/x.bmp", 0), 0);
    Close(port);
}

// A recording started mid-stream begins at a point a player can start from and opens in
// ffprobe with the stream's codec.
TEST_F(PlayingPortTest, RecordingOpensInFfprobeWithTheStreamsCodec) {
    struct Case {
        Clip clip;
        const char* codec;
        const char* family;
    } cases[] = {{Clip::Ps264, "h264", "H264_PLAY"}, {Clip::Es265, "hevc", "PLAY"}};
    for (const Case& c : cases) {
        bool h264Play = std::strcmp(c.family, "H264_PLAY") == 0;
        const Family& f = kFamilies[h264Play ? 0 : 1];
        const int port = 110;
        std::string path = TempPath(std::string("record-") + c.codec);
        ASSERT_TRUE(OpenFamilyStream(f, port, PLAYER_STREAM_REALTIME));
        std::vector<uint8_t> clip = ReadBytes(ClipPath(c.clip));
        size_t third = clip.size() / 3;
        ASSERT_EQ(f.inputData(port, clip.data(), static_cast<int>(third)), 1);
        auto start = h264Play ? H264_PLAY_StartDataRecord : PLAY_StartDataRecord;
        auto stop = h264Play ? H264_PLAY_StopDataRecord : PLAY_StopDataRecord;
        ASSERT_EQ(start(port, path.c_str(), 0), 1);
        ASSERT_EQ(f.inputData(port, clip.data() + third, static_cast<int>(clip.size() - third)), 1);
        ASSERT_EQ(stop(port), 1);
        EXPECT_EQ(stop(port), 0) << "nothing left to stop";
        EXPECT_EQ(f.closeStream(port), 1);
        std::vector<uint8_t> recorded = ReadBytes(path);
        ASSERT_GT(recorded.size(), 0u);
        EXPECT_LT(recorded.size(), clip.size() - third + 1);
        EXPECT_TRUE(recorded[0] == 0 && recorded[1] == 0 && recorded[2] == 1) << c.codec;
        std::string probed = RunCommand(
            "ffprobe -v error -show_entries stream=codec_name "
            "-of csv=p=0 '" +
            path + "' 2>/dev/null");
        EXPECT_NE(probed.find(c.codec), std::string::npos) << c.codec << ": " << probed;
    }
}

// A recording whose file cannot grow (a disk that fills) is told at its first failed write, once,
// on the feeding thread; nothing more is written, and its stop fails with the file error.
TEST_F(PlayingPortTest, ARecordingThatCannotBeWrittenIsToldAtItsFirstFailedWrite) {
    struct Told {
        int calls = 0;
        int port = -1;
        std::thread::id thread;
        long bytesThen = -1;
        std::string path;
    } told;
    const int port = 113;
    told.path = TempPath("record-full");
    const auto onError = [](int p, void* user) {
        auto* t = static_cast<Told*>(user);
        ++t->calls;
        t->port = p;
        t->thread = std::this_thread::get_id();
        t->bytesThen = static_cast<long>(ReadBytes(t->path).size());
    };
    ASSERT_TRUE(OpenFamilyStream(kFamilies[0], port, PLAYER_STREAM_REALTIME));
    ASSERT_EQ(H264_PLAY_SetRecordErrorCallBack(port, onError, &told), 1);
    const std::vector<uint8_t> clip = ReadBytes(ClipPath(Clip::Ps264));
    constexpr long kRoom = 4 * 1024;
    constexpr size_t kBlock = 1024;
    ASSERT_GT(clip.size(), 2 * static_cast<size_t>(kRoom));
    ASSERT_EQ(H264_PLAY_StartDataRecord(port, told.path.c_str(), 0), 1);
    {
        sendral::test::FileSizeLimit full(kRoom);
        ASSERT_TRUE(full.Valid());
        // The clip twice: the writes go on past the first that failed.
        for (int round = 0; round < 2; ++round) {
            for (size_t at = 0; at < clip.size(); at += kBlock) {
                const int n = static_cast<int>(std::min(kBlock, clip.size() - at));
                EXPECT_EQ(H264_PLAY_InputData(port, clip.data() + at, n), 1);
            }
        }
        EXPECT_EQ(told.calls, 1);
        EXPECT_EQ(told.port, port);
        EXPECT_EQ(told.thread, std::this_thread::get_id());
        EXPECT_EQ(told.bytesThen, kRoom) << "told when the file reached the limit";
        EXPECT_EQ(H264_PLAY_StopDataRecord(port), 0);
        EXPECT_EQ(H264_PLAY_GetLastError(port), static_cast<unsigned>(PLAYER_ERR_FILE));
    }
    EXPECT_EQ(static_cast<long>(ReadBytes(told.path).size()), kRoom);
    EXPECT_EQ(told.calls, 1);
    EXPECT_EQ(H264_PLAY_CloseStream(port), 1);
}

// Where a recording starts: at the parameter sets (in a program stream at the pack that
// carries them), so that the file decodes from its first picture; a pack that waits for them
// in the next block is kept.
TEST(RecordStart, AtTheParameterSets) {
    using sendral::players::FindRecordStart;
    using Bytes = std::vector<uint8_t>;
    const Bytes pack = {0, 0, 1, 0xBA, 0x44}, video = {0, 0, 1, 0xE0, 0, 9};
    const Bytes slice = {0, 0, 1, 0x41, 0x9A}, sps = {0, 0, 1, 0x67, 0x42};
    const Bytes vps = {0, 0, 1, 0x40, 0x01}, audio = {0, 0, 1, 0xC0, 0, 4}, talk = {0, 0, 1, 0xFA};
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts) {
            out.insert(out.end(), p.begin(), p.end());
        }
        return out;
    };
    struct Case {
        const char* name;
        Bytes data;
        long start;
    } cases[] = {
        {"program stream joined mid-picture", join({pack, video, slice, pack, video, sps, slice}),
         16},
        {"elementary H.264", join({slice, sps}), 5},
        {"elementary H.265", join({slice, vps}), 5},
        {"packs without parameter sets", join({pack, audio, pack, video, slice}), -1},
        {"talk frame", join({talk, slice}), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindRecordStart(c.data.data(), c.data.size()), c.start) << c.name;
    }

    const std::string path = TempPath("record-start.ps");
    sendral::players::StreamRecorder recorder;
    ASSERT_TRUE(recorder.Start(path));
    const Bytes first = join({pack, video, slice, pack, video}), second = join({sps, slice});
    recorder.Write(first.data(), first.size());
    recorder.Write(second.data(), second.size());
    ASSERT_TRUE(recorder.Stop());
    EXPECT_EQ(ReadBytes(path), join({pack, video, sps, slice}));
}

// A recording started and stopped anywhere in a stream fed as the network delivers it: its
// first video bytes are the parameter sets, and the real decoder reads every picture of it
// whole (the picture being fed at the stop is left out, never written in part).
TEST(RecordingFile, WholePicturesFromTheParameterSets) {
    struct Case {
        const char* name;
        Clip clip;
    } clips[] = {{"ps264", Clip::Ps264},
                 {"ps265", Clip::Ps265},
                 {"es264", Clip::Es264},
                 {"es265", Clip::Es265}};
    // Where the recording starts and stops, as parts of the clip.
    const std::pair<double, double> spans[] = {{0.02, 0.3}, {0.12, 0.41}, {0.2, 1.0}};
    constexpr size_t kBlock = 1316;  // a network packet's worth, across every boundary
    for (const Case& c : clips) {
        const std::vector<uint8_t> clip = ReadBytes(ClipPath(c.clip));
        for (const auto& span : spans) {
            SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(span.first));
            const std::string path = TempPath(std::string("whole-") + c.name);
            sendral::players::StreamRecorder recorder;
            const size_t from = static_cast<size_t>(clip.size() * span.first);
            const size_t to = static_cast<size_t>(clip.size() * span.second);
            ASSERT_TRUE(recorder.Start(path));
            for (size_t at = from; at < to; at += kBlock) {
                recorder.Write(clip.data() + at, std::min(kBlock, to - at));
            }
            ASSERT_TRUE(recorder.Stop());
            const std::vector<uint8_t> file = ReadBytes(path);
            EXPECT_TRUE(playertest::OpensWithParameterSets(file));
            const playertest::RecordingCheck check = playertest::CheckRecording(path);
            ASSERT_TRUE(check.opened);
            EXPECT_TRUE(playertest::ParameterSetsFirst(check));
            EXPECT_EQ(check.damaged, 0);
            EXPECT_GT(check.pictures, 0);
            EXPECT_EQ(check.pictures, check.packets);
        }
    }
}

// A recording whose bytes could not all be written is not reported as saved, even when the
// failed write happened before the file's last flush.
TEST(RecordingFile, AFailedWriteIsNotReportedAsSaved) {
    const std::vector<uint8_t> clip = ReadBytes(ClipPath(Clip::Es264));
    sendral::players::StreamRecorder recorder;
    ASSERT_TRUE(recorder.Start("/dev/full"));
    recorder.Write(clip.data(), clip.size());
    EXPECT_FALSE(recorder.Stop());
}

// A recording that holds no whole picture at its stop is not saved and leaves no file under
// its name: a stream that never shows its parameter sets, or whose first picture never ends.
TEST(RecordingFile, WithoutAWholePictureNothingIsSaved) {
    using Bytes = std::vector<uint8_t>;
    using End = sendral::players::StreamRecorder::End;
    const Bytes pack = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0, 0, 3, 0xF8};
    const Bytes video = {0, 0, 1, 0xE0, 0, 9, 0x80, 0, 0};  // a slice of six bytes follows
    const Bytes slice = {0, 0, 1, 0x41, 0x9A, 0x20}, sps = {0, 0, 0, 1, 0x67, 0x42, 0, 0x1E};
    const Bytes pps = {0, 0, 0, 1, 0x68, 0xCE, 0x38}, idr = {0, 0, 1, 0x65, 0x88, 0x84};
    const Bytes idrRest = {0, 0, 1, 0x65, 0x08, 0x84};  // a later slice of the same picture
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts) {
            out.insert(out.end(), p.begin(), p.end());
        }
        return out;
    };
    struct Case {
        const char* name;
        Bytes fed;
        End end;
    } cases[] = {
        {"nothing fed", {}, End::NothingRecorded},
        {"program stream without parameter sets",
         join({pack, video, slice, pack, video, slice, pack, video, slice}), End::NothingRecorded},
        {"parameter sets and one picture that never ends", join({sps, pps, idr, idrRest}),
         End::NothingRecorded},
        {"a picture ended by the next one", join({sps, pps, idr, slice}), End::Saved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TempPath("no-picture.ps");
        sendral::players::StreamRecorder recorder;
        ASSERT_TRUE(recorder.Start(path));
        recorder.Write(c.fed.data(), c.fed.size());
        EXPECT_EQ(recorder.Finish(), c.end);
        std::FILE* left = std::fopen(path.c_str(), "rb");
        EXPECT_EQ(left != nullptr, c.end == End::Saved);
        if (left != nullptr) {
            std::fclose(left);
        }
        std::remove(path.c_str());
    }
}

// Through the port: the stop of a recording of a stream that showed no parameter sets fails
// with "no picture" and leaves no file.
TEST(Ports, StopOfARecordingWithoutAPictureFails) {
    const int port = 111;
    const std::string path = TempPath("port-no-picture.ps");
    ASSERT_TRUE(OpenFamilyStream(kFamilies[0], port, PLAYER_STREAM_REALTIME));
    ASSERT_EQ(H264_PLAY_StartDataRecord(port, path.c_str(), 0), 1);
    const std::vector<uint8_t> audio = {0, 0,    1, 0xBA, 0x44, 0,    4, 0, 4,    1, 0, 0,
                                        3, 0xF8, 0, 0,    1,    0xC0, 0, 3, 0x80, 0, 0};
    ASSERT_EQ(kFamilies[0].inputData(port, audio.data(), static_cast<int>(audio.size())), 1);
    EXPECT_EQ(H264_PLAY_StopDataRecord(port), 0);
    EXPECT_EQ(H264_PLAY_GetLastError(port),
              static_cast<unsigned>(sendral::players::PortError::NoPicture));
    std::FILE* left = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(left, nullptr);
    if (left != nullptr) {
        std::fclose(left);
    }
    EXPECT_EQ(kFamilies[0].closeStream(port), 1);
}

// Colour: 64 each leaves the picture alone; each value moves the picture its own way.
TEST_F(PlayingPortTest, ColourValuesChangeTheShownPicture) {
    struct Case {
        const char* name;
        int b, c, s, h;
        bool (*check)(const Rgb& grey, const Rgb& yellow);
    } cases[] = {
        {"neutral", 64, 64, 64, 64,
         [](const Rgb& g, const Rgb& y) { return Near(g, kBars[0]) && Near(y, kBars[1]); }},
        {"bright", 128, 64, 64, 64,
         [](const Rgb& g, const Rgb&) { return g.r > 240 && g.b > 240; }},
        {"dark", 0, 64, 64, 64, [](const Rgb& g, const Rgb&) { return g.r < 80 && g.g < 80; }},
        {"flat contrast", 64, 0, 64, 64,
         [](const Rgb& g, const Rgb& y) { return std::abs(g.g - y.g) < 30 && g.r < 150; }},
        {"grey", 64, 64, 0, 64,
         [](const Rgb&, const Rgb& y) {
             return std::abs(y.r - y.b) < 20 && std::abs(y.g - y.b) < 20;
         }},
        {"hue half turn", 64, 64, 64, 128, [](const Rgb&, const Rgb& y) { return y.b > y.r + 60; }},
    };
    int port = 120;
    for (const Case& c : cases) {
        ASSERT_EQ(H264_PLAY_OpenStream(port, nullptr, 0, 4096000), 1);
        ASSERT_EQ(H264_PLAY_SetColor(port, 0, c.b, c.c, c.s, c.h), 1) << c.name;
        int b = 0, co = 0, s = 0, h = 0;
        ASSERT_EQ(H264_PLAY_GetColor(port, 0, &b, &co, &s, &h), 1);
        EXPECT_EQ(b + co * 1000 + s * 1000000, c.b + c.c * 1000 + c.s * 1000000);
        EXPECT_EQ(h, c.h);
        ASSERT_EQ(H264_PLAY_Play(port, window()), 1);
        Feed(port, Clip::Ps264);
        CapturingSink::Picture p = m_sink.Last();
        Rgb grey = p.At(kWidth / 14, kHeight / 3), yellow = p.At(3 * kWidth / 14, kHeight / 3);
        EXPECT_TRUE(c.check(grey, yellow))
            << c.name << ": grey " << grey.r << "," << grey.g << "," << grey.b << " yellow "
            << yellow.r << "," << yellow.g << "," << yellow.b;
        Close(port);
    }
    ASSERT_EQ(H264_PLAY_OpenStream(port, nullptr, 0, 4096000), 1);
    EXPECT_EQ(H264_PLAY_SetColor(port, 0, 129, 64, 64, 64), 0);
    EXPECT_EQ(H264_PLAY_SetColor(port, 0, 64, -1, 64, 64), 0);
    EXPECT_EQ(H264_PLAY_CloseStream(port), 1);
}

// The display region shows part of the picture; disabling it shows the whole picture again.
TEST_F(PlayingPortTest, DisplayRegionShowsThePartAsked) {
    const int port = 130;
    PlayerRect right{PLAYER_REGION_SPACE / 2, 0, PLAYER_REGION_SPACE, PLAYER_REGION_SPACE};
    ASSERT_EQ(H264_PLAY_OpenStream(port, nullptr, 0, 4096000), 1);
    ASSERT_EQ(H264_PLAY_SetDisplayRegion(port, 0, &right, nullptr, 1), 1);
    ASSERT_EQ(H264_PLAY_Play(port, window()), 1);
    Feed(port, Clip::Ps264);
    CapturingSink::Picture p = m_sink.Last();
    EXPECT_EQ(p.width, kWidth / 2);
    EXPECT_EQ(p.height, kHeight);
    EXPECT_TRUE(Near(p.At(22, kHeight / 3), kBars[4]));  // x 102 of the picture: magenta
    EXPECT_TRUE(Near(p.At(70, kHeight / 3), kBars[6]));  // x 150: blue

    ASSERT_EQ(H264_PLAY_SetDisplayRegion(port, 0, &right, nullptr, 0), 1);
    Feed(port, Clip::Ps264);
    EXPECT_EQ(m_sink.Last().width, kWidth);
    EXPECT_EQ(H264_PLAY_SetDisplayRegion(port, 0, nullptr, nullptr, 1), 0);
    Close(port);
}

// On-screen text is drawn on the window's pictures until it is deleted.
TEST_F(PlayingPortTest, OnScreenTextIsDrawnUntilDeleted) {
    auto whitePixels = [](const CapturingSink::Picture& p) {
        int n = 0;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 80; ++x) {
                Rgb c = p.At(x, y);
                n += (c.r == 255 && c.g == 255 && c.b == 255) ? 1 : 0;
            }
        }
        return n;
    };
    const int port = 140;
    PlayerOsdText text{};
    text.x = 10;
    text.y = 10;
    text.color = 0x00FFFFFF;
    std::strcpy(text.text, "HI:CAM");
    text.size = 10;
    text.visible = 1;
    ASSERT_EQ(H264_PLAY_OpenStream(port, nullptr, 0, 4096000), 1);
    int handle = H264_PLAY_SetOsdTex(port, &text);
    ASSERT_GT(handle, 0);
    ASSERT_EQ(H264_PLAY_Play(port, window()), 1);
    Feed(port, Clip::Ps264);
    EXPECT_GT(whitePixels(m_sink.Last()), 40);
    ASSERT_EQ(H264_PLAY_DeleteOsdTex(port, handle), 1);
    EXPECT_EQ(H264_PLAY_DeleteOsdTex(port, handle), 0);
    Feed(port, Clip::Ps264);
    EXPECT_EQ(whitePixels(m_sink.Last()), 0);
    Close(port);
}

// Paused, each step shows exactly one more picture and holds the next; a step back shows the
// picture before; resuming plays the rest.
TEST_F(PlayingPortTest, PauseAndStepsShowOnePictureAtATime) {
    for (int family = 0; family < 3; ++family) {
        const Family& f = kFamilies[family];
        auto next = family == 0   ? H264_PLAY_NextFrame
                    : family == 1 ? PLAY_OneByOne
                                  : PlayM4_OneByOne;
        auto back = family == 0   ? H264_PLAY_PrevFrame
                    : family == 1 ? PLAY_OneByOneBack
                                  : PlayM4_OneByOneBack;
        auto waiting = family == 0   ? H264_PLAY_GetBufferValue
                       : family == 1 ? PLAY_GetBufferValue
                                     : PlayM4_GetBufferValue;
        const int port = 150;
        size_t base = m_sink.Count();
        ASSERT_TRUE(OpenFamilyStream(f, port, PLAYER_STREAM_REALTIME));
        ASSERT_EQ(f.play(port, window()), 1);
        ASSERT_EQ(f.pause(port, 1), 1);
        FeedAll(f, port, ReadBytes(ClipPath(Clip::Ps264)));
        for (int step = 1; step <= 3; ++step) {
            ASSERT_EQ(next(port), 1);
            ASSERT_TRUE(m_sink.WaitFor(base + step));
        }
        while (waiting(port, PLAYER_BUF_VIDEO_FRAMES) == 0) {
            std::this_thread::yield();  // the fourth picture is decoded and held
        }
        EXPECT_EQ(m_sink.Count(), base + 3) << f.name;
        ASSERT_EQ(back(port), 1);
        ASSERT_TRUE(m_sink.WaitFor(base + 4));
        EXPECT_EQ(m_sink.At(base + 3).timestampMs, m_sink.At(base + 1).timestampMs) << f.name;
        EXPECT_EQ(m_sink.At(base + 2).timestampMs - m_sink.At(base + 1).timestampMs, 40);
        ASSERT_EQ(f.pause(port, 0), 1);
        ASSERT_TRUE(m_sink.WaitFor(base + 4 + kFrames - 2 - 3)) << f.name;
        EXPECT_EQ(f.stop(port), 1);
        EXPECT_EQ(f.closeStream(port), 1);
    }
}

// A file plays paced by its timestamps (here sixteen times faster), reports its index and its
// end, and its position reaches the end.
TEST_F(PlayingPortTest, FilePlaysToItsEnd) {
    struct Calls {
        std::promise<void> ended;
        int refs = 0;
    } calls;
    const int port = 160;
    ASSERT_EQ(H264_PLAY_OpenFile(port, "/nonexistent.mpg"), 0);
    ASSERT_EQ(H264_PLAY_OpenFile(port, ClipPath(Clip::Ps264).c_str()), 1);
    ASSERT_EQ(H264_PLAY_SetFileRefCallBack(
                  port, [](int, void* u) { ++static_cast<Calls*>(u)->refs; }, &calls),
              1);
    ASSERT_EQ(H264_PLAY_SetFileEndCallBack(
                  port, [](int, void* u) { static_cast<Calls*>(u)->ended.set_value(); }, &calls),
              1);
    ASSERT_EQ(H264_PLAY_Play(port, window()), 1);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(H264_PLAY_Fast(port), 1);
    }
    EXPECT_EQ(H264_PLAY_Fast(port), 0) << "sixteen times is the limit";
    ASSERT_TRUE(sendral::test::WaitReady(calls.ended.get_future()));
    EXPECT_EQ(calls.refs, 1);
    EXPECT_EQ(m_sink.Count(), static_cast<size_t>(kFrames));
    EXPECT_FLOAT_EQ(H264_PLAY_GetPlayPos(port), 1.0f);
    EXPECT_EQ(H264_PLAY_GetPlayedTime(port), 1u);
    EXPECT_EQ(H264_PLAY_Stop(port), 1);
    EXPECT_EQ(H264_PLAY_CloseFile(port), 1);
}

// A stream whose time stamps jump back (its source starts the clip again) goes on counting its
// played time from where it was, not from zero until the stamps pass the first one again.
TEST_F(PlayingPortTest, PlayedTimeGoesOnWhenTimeStampsJumpBack) {
    const int port = 161;
    PlayClip(port);
    EXPECT_GE(H264_PLAY_GetPlayedTime(port), 1u);
    Feed(port, Clip::Ps264);  // the same clip again: its stamps start over
    EXPECT_GE(H264_PLAY_GetPlayedTime(port), 3u);
    Close(port);
}

// Info packets of a program stream reach the info-frame callback; the pictures still play.
TEST_F(PlayingPortTest, InfoFramesReachTheirCallback) {
    std::vector<uint8_t> clip = ReadBytes(ClipPath(Clip::Ps264));
    const uint8_t pack[4] = {0, 0, 1, 0xBA};
    auto second = std::search(clip.begin() + 4, clip.end(), pack, pack + 4);
    ASSERT_NE(second, clip.end());
    const std::string payload = "INFOGPS:30.5,114.2";
    std::vector<uint8_t> info = {0, 0, 1, 0xBF, 0, static_cast<uint8_t>(payload.size())};
    info.insert(info.end(), payload.begin(), payload.end());
    clip.insert(second, info.begin(), info.end());

    struct Seen {
        std::promise<std::string> text;
    } seen;
    const int port = 170;
    ASSERT_EQ(H264_PLAY_OpenStream(port, nullptr, 0, 4096000), 1);
    ASSERT_EQ(H264_PLAY_SetInfoFrameCallBack(
                  port,
                  [](int, const char* d, int n, void* u) {
                      static_cast<Seen*>(u)->text.set_value(std::string(d, static_cast<size_t>(n)));
                  },
                  &seen),
              1);
    ASSERT_EQ(H264_PLAY_Play(port, window()), 1);
    FeedAll(kFamilies[0], port, clip);
    auto text = seen.text.get_future();
    ASSERT_TRUE(sendral::test::WaitReady(text));
    EXPECT_EQ(text.get(), "GPS:30.5,114.2");
    EXPECT_TRUE(m_sink.WaitFor(kFrames - 2));
    Close(port);
}

// The 40-byte header of the PlayM4 family: required, probed when not ours, refused when ours
// but unknown; our header in front of the data is skipped and its codec used.
TEST_F(PlayingPortTest, StreamHeaderOfThePlayM4Family) {
    PlayerStreamHeader ours{};
    ASSERT_EQ(PlayerMakeStreamHeader(&ours, PLAYER_CONTAINER_ANNEXB, PLAYER_VIDEO_H265,
                                     PLAYER_AUDIO_NONE, kWidth, kHeight, 25),
              1);
    EXPECT_EQ(PlayerMakeStreamHeader(&ours, 9, PLAYER_VIDEO_H265, PLAYER_AUDIO_NONE, 0, 0, 0), 0);
    PlayerStreamHeader unknown = ours;
    unknown.container = 9;
    unsigned char opaque[PLAYER_HEADER_SIZE];
    std::memset(opaque, 0x5A, sizeof opaque);
    const auto* oursBytes = reinterpret_cast<const unsigned char*>(&ours);
    struct Case {
        const char* name;
        const unsigned char* header;
        int length;
        int expected;
    } cases[] = {{"none", nullptr, 0, 0},
                 {"short", opaque, PLAYER_HEADER_SIZE - 1, 0},
                 {"opaque", opaque, PLAYER_HEADER_SIZE, 1},
                 {"ours", oursBytes, PLAYER_HEADER_SIZE, 1},
                 {"ours, unknown container", reinterpret_cast<const unsigned char*>(&unknown),
                  PLAYER_HEADER_SIZE, 0}};
    const int port = 180;
    for (const Case& c : cases) {
        EXPECT_EQ(PlayM4_OpenStream(port, c.header, c.length, 4096000), c.expected) << c.name;
        PlayM4_CloseStream(port);
    }
    EXPECT_EQ(H264_PLAY_OpenStream(port, nullptr, 0, 4096000), 1) << "no header needed";
    EXPECT_EQ(H264_PLAY_OpenStream(port, nullptr, 0, 4096000), 0) << "already open";
    EXPECT_EQ(H264_PLAY_CloseStream(port), 1);

    ASSERT_EQ(PlayM4_OpenStream(port, oursBytes, PLAYER_HEADER_SIZE, 4096000), 1);
    ASSERT_EQ(PlayM4_SetStreamOpenMode(port, PLAYER_STREAM_REALTIME), 1);
    ASSERT_EQ(PlayM4_Play(port, window()), 1);
    std::vector<uint8_t> data(oursBytes, oursBytes + PLAYER_HEADER_SIZE);
    std::vector<uint8_t> clip = ReadBytes(ClipPath(Clip::Es265));
    data.insert(data.end(), clip.begin(), clip.end());
    FeedAll(kFamilies[2], port, data);
    ASSERT_TRUE(m_sink.WaitFor(kFrames - 2));
    EXPECT_TRUE(Near(m_sink.Last().At(kWidth / 14, kHeight / 3), kBars[0]));
    EXPECT_EQ(PlayM4_Stop(port), 1);
    EXPECT_EQ(PlayM4_CloseStream(port), 1);
}

TEST(Ports, OutsideTheTableOrClosedFail) {
    for (int port : {-1, PLAYER_MAX_PORT + 1}) {
        const unsigned char byte = 0;
        EXPECT_EQ(H264_PLAY_OpenStream(port, nullptr, 0, 1000), 0);
        EXPECT_EQ(PLAY_InputData(port, &byte, 1), 0);
        EXPECT_EQ(PlayM4_Play(port, nullptr), 0);
        EXPECT_EQ(H264_PLAY_GetPlayedTime(port), 0u);
    }
    const int closed = 190;
    EXPECT_EQ(PLAY_Play(closed, nullptr), 0);
    EXPECT_EQ(PLAY_Pause(closed, 1), 0);
    EXPECT_EQ(PLAY_CloseStream(closed), 0);
    EXPECT_EQ(H264_PLAY_GetLastError(closed), 1u);
}

}  // namespace

namespace {

// Shown white on-screen text at (at, at) of that size, without a background.
PlayerOsdText WhiteText(const char* characters, int at, int size) {
    PlayerOsdText text{};
    text.x = at;
    text.y = at;
    text.color = 0x00FFFFFF;
    std::strcpy(text.text, characters);
    text.size = size;
    text.visible = 1;
    return text;
}

}  // namespace

// White text without a background over a white picture sits on a dark backing that reaches past
// its last character, Latin and Chinese (GB18030 "中文车") alike, so that any colour stays
// readable over any video; with a background the box is black.
TEST(OsdText, WhiteTextOverAWhitePictureKeepsADarkBacking) {
    constexpr int kSide = 96;
    const auto isDark = [](const std::vector<uint8_t>& bgra, int x, int y) {
        const uint8_t* p = &bgra[(static_cast<size_t>(y) * kSide + x) * 4];
        return p[0] < 64 && p[1] < 64 && p[2] < 64;
    };
    const auto isWhite = [](const std::vector<uint8_t>& bgra, int x, int y) {
        const uint8_t* p = &bgra[(static_cast<size_t>(y) * kSide + x) * 4];
        return p[0] > 200 && p[1] > 200 && p[2] > 200;
    };
    struct Case {
        const char* name;
        const char* text;  // 8-bit text as the SDK hands it on
        int characters;
    } cases[] = {
        {"latin", "HI", 2},
        {"chinese", "\xD6\xD0\xCE\xC4\xB3\xB5", 3},
        {"mixed", "A\xB3\xB5", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerOsdText text = WhiteText(c.text, 4, 14);
        std::vector<uint8_t> picture(kSide * kSide * 4, 255);
        sendral::players::DrawOsdTexts(picture.data(), kSide, kSide, kSide * 4, {text});
        int dark = 0, white = 0, rightmostDark = -1;
        for (int y = text.y; y < text.y + 14; ++y) {
            for (int x = 0; x < kSide; ++x) {
                if (isDark(picture, x, y)) {
                    ++dark;
                    rightmostDark = std::max(rightmostDark, x);
                } else if (x >= text.x && x <= rightmostDark && isWhite(picture, x, y)) {
                    ++white;
                }
            }
        }
        EXPECT_GT(dark, 100) << "a dark backing";
        EXPECT_GT(white, 10) << "white strokes on it";
        // Each character at least 6 px wide: the backing reaches past the last one.
        EXPECT_GE(rightmostDark, text.x + 6 * c.characters);
        text.background = 1;
        std::vector<uint8_t> boxed(kSide * kSide * 4, 255);
        sendral::players::DrawOsdTexts(boxed.data(), kSide, kSide, kSide * 4, {text});
        const uint8_t* corner = &boxed[(static_cast<size_t>(text.y) * kSide + text.x) * 4];
        EXPECT_EQ(corner[0] + corner[1] + corner[2], 0) << "the box is black";
    }
}

// A Chinese character is drawn as its glyph, not as a box: "中" has its vertical stroke through
// the middle of its inked area, "二" is open between its two strokes and at its left edge.
TEST(OsdText, ChineseCharactersDrawAsTheirGlyphs) {
    constexpr int kSide = 64;
    struct Case {
        const char* name;
        const char* text;
        bool middleInked;
    } cases[] = {{"zhong", "\xD6\xD0", true}, {"er", "\xB6\xFE", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerOsdText text = WhiteText(c.text, 8, 32);
        text.background = 1;
        std::vector<uint8_t> picture(kSide * kSide * 4, 0);
        sendral::players::DrawOsdTexts(picture.data(), kSide, kSide, kSide * 4, {text});
        const auto inked = [&](int x, int y) {
            return picture[(static_cast<size_t>(y) * kSide + x) * 4 + 1] > 128;
        };
        int left = kSide, right = -1, top = kSide, bottom = -1;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                if (inked(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        ASSERT_GT(right - left, 10) << "inked";
        ASSERT_GT(bottom - top, 10);
        const int cx = (left + right) / 2, cy = (top + bottom) / 2;
        bool middle = false;
        for (int dx = -2; dx <= 2; ++dx) {
            middle = middle || inked(cx + dx, cy);
        }
        EXPECT_EQ(middle, c.middleInked);
        if (!c.middleInked) {
            EXPECT_FALSE(inked(left, cy) || inked(left + 1, cy)) << "no box edge at the left";
        }
    }
}
