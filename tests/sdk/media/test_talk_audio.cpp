// Talk audio: G.711 companding against hand-typed reference values and against the ffmpeg
// command's own encoders, the talk frame of every audio format, and the AMR-NB buffer that must
// become one frame per 160 samples.

#include <gtest/gtest.h>
#include <opencore-amrnb/interf_dec.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sdk/include/Sendral.h"
#include "sdk/media/talk/AmrState.h"
#include "sdk/media/talk/TalkAudio.h"
#include "tests/platform/players/PlayerTestSupport.h"

namespace {

// Builds captured-style PCM in memory and follows it through the talk encoder to the frames that
// would go out. A generated sine goes into EncodeTalkBuffer, which passes each finished frame to a
// sink; Frames keeps copies, and the tests compare their count, size, header and payload. AMR runs
// through a callback around an encoder state, which each test must initialise first and release
// last. The companding tests skip the framing and call LinearToAlaw and LinearToMulaw directly;
// one of them exchanges temporary raw files with the ffmpeg command, which must therefore be
// installed.
std::vector<uint8_t> Tone(int samples, double hz, double amplitude = 9000.0) {
    std::vector<uint8_t> bytes(static_cast<size_t>(samples) * 2);
    for (int i = 0; i < samples; ++i) {
        const int16_t s = static_cast<int16_t>(amplitude * std::sin(2.0 * M_PI * hz * i / 8000.0));
        bytes[2 * i] = static_cast<uint8_t>(s & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>((s >> 8) & 0xFF);
    }
    return bytes;
}

struct Frames {
    std::vector<std::vector<uint8_t>> list;
    // The returned callback holds this object's address, so the Frames must stay in place while
    // encoding runs. Bytes are copied, so the list does not depend on the encoder's buffer
    // afterwards.
    std::function<void(const uint8_t*, size_t)> Sink() {
        return [this](const uint8_t* f, size_t n) { list.emplace_back(f, f + n); };
    }
};

// Only the pointer is captured: the state must stay initialised until the last call, and
// consecutive frames share it.
AmrFrameEncoder RealAmr(void* state) {
    return [state](const int16_t* pcm, uint8_t* out) {
        return AMR_Encode_Frame(state, pcm, out, kAmrMode102, 0);
    };
}

// The frame must hold at least kTalkHeaderBytes bytes, as the copy does not check.
std::vector<uint8_t> Head(const std::vector<uint8_t>& frame) {
    return std::vector<uint8_t>(frame.begin(), frame.begin() + kTalkHeaderBytes);
}

}  // namespace

// Values of the ITU reference coder (the G.191 tools' compress routines).
TEST(TalkAudio, G711ReferenceValues) {
    struct Row {
        int16_t sample;
        uint8_t alaw;
        uint8_t mulaw;
    };
    // 0 and 8 share an A-law code but not a mu-law one, because A-law's smallest step is 16 on
    // this scale. -32768 is included because its magnitude does not fit in 16 bits.
    const Row kRows[] = {
        {0, 0xD5, 0xFF},     {-1, 0x55, 0x7F},     {8, 0xD5, 0xFE},    {100, 0xD3, 0xF2},
        {1000, 0xFA, 0xCE},  {-1000, 0x7A, 0x4E},  {4096, 0x85, 0xAF}, {-4096, 0x1A, 0x2F},
        {32767, 0xAA, 0x80}, {-32768, 0x2A, 0x00},
    };
    for (const Row& row : kRows) {
        EXPECT_EQ(LinearToAlaw(row.sample), row.alaw) << row.sample;
        EXPECT_EQ(LinearToMulaw(row.sample), row.mulaw) << row.sample;
    }
}

// Against the ffmpeg command's own coders, over every 16-bit value: the levels our codes decode
// to rise with the sample, and our code is ffmpeg's or the next level up or down (the two
// coders cut a few values at each interval edge differently), the latter for under 2% of values.
TEST(TalkAudio, G711AgreesWithFfmpegOverEverySample) {
    const std::string codes = playertest::TempPath("g711_codes.raw");
    const std::string samples = playertest::TempPath("g711_samples.raw");
    std::vector<int16_t> all;
    // The counter is an int because an int16_t could never pass 32767 to end the loop. Rising
    // order is what lets the later check compare each level with the one before.
    for (int v = -32768; v <= 32767; ++v) {
        all.push_back(static_cast<int16_t>(v));
    }
    FILE* f = fopen(samples.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Written in host byte order, which matches the s16le given to ffmpeg on a little-endian
    // machine.
    fwrite(all.data(), 2, all.size(), f);
    fclose(f);
    f = fopen(codes.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (int c = 0; c < 256; ++c) {
        fputc(c, f);
    }
    fclose(f);
    for (const std::string format : {"alaw", "mulaw"}) {
        const std::string levelsPath = playertest::TempPath("g711_levels." + format);
        const std::string theirsPath = playertest::TempPath("g711_theirs." + format);
        playertest::RunCommand("ffmpeg -v error -y -f " + format + " -ar 8000 -ac 1 -i '" + codes +
                               "' -f s16le '" + levelsPath + "'");
        playertest::RunCommand("ffmpeg -v error -y -f s16le -ar 8000 -ac 1 -i '" + samples +
                               "' -f " + format + " '" + theirsPath + "'");
        const std::vector<uint8_t> levelBytes = playertest::ReadBytes(levelsPath);
        const std::vector<uint8_t> theirs = playertest::ReadBytes(theirsPath);
        // One 16-bit level for each of the 256 codes.
        ASSERT_EQ(levelBytes.size(), 512u) << format;
        ASSERT_EQ(theirs.size(), all.size()) << format;
        int level[256];
        std::vector<int> sorted;
        for (int c = 0; c < 256; ++c) {
            // The cast restores the sign: bytes 0x00 0x80 combine to 32768 and become -32768.
            level[c] = static_cast<int16_t>(levelBytes[2 * c] | levelBytes[2 * c + 1] << 8);
            sorted.push_back(level[c]);
        }
        std::sort(sorted.begin(), sorted.end());
        // Mu-law has two codes for zero; without removing duplicates, they would distort the
        // ranks.
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        // Distance is counted in distinct levels, not amplitude, so neighbours are 1 apart whether
        // the step there is small or large.
        auto rank = [&](int value) {
            return std::lower_bound(sorted.begin(), sorted.end(), value) - sorted.begin();
        };
        // Starting at INT32_MIN means the first sample cannot count as a fall.
        int previous = INT32_MIN, edges = 0, faults = 0;
        for (size_t i = 0; i < all.size(); ++i) {
            const uint8_t ours = format == "alaw" ? LinearToAlaw(all[i]) : LinearToMulaw(all[i]);
            const int mine = level[ours];
            const auto apart = std::abs(rank(mine) - rank(level[theirs[i]]));
            const bool fault = mine < previous || apart > 1;
            edges += apart == 1 ? 1 : 0;
            // Every fault is counted, but only the first four per format print a message.
            if (fault && ++faults < 5) {
                ADD_FAILURE() << format << " " << all[i] << " -> " << int(ours) << " (" << mine
                              << "), ffmpeg " << int(theirs[i]);
            }
            previous = mine;
        }
        EXPECT_EQ(faults, 0) << format;
        // 2% of 65536 values is 1310.72, so at most 1310 may differ by one level.
        EXPECT_LT(edges, 1311) << format << ": values coded one level apart";
    }
}

TEST(TalkAudio, CaptureLengthByFormat) {
    // Lengths are in bytes: format 3's 1280 are 640 samples, exactly four AMR frames of 160.
    const int kLengths[][2] = {{0, 1024}, {1, 1024}, {2, 640}, {3, 1280},
                               {4, 320},  {5, 320},  {6, 1024}};
    for (const auto& row : kLengths) {
        EXPECT_EQ(TalkCaptureLength(row[0]), row[1]) << "format " << row[0];
    }
}

// One captured buffer of each format and what goes out: frame count, size and header.
TEST(TalkAudio, FramingOfEachFormat) {
    void* amr = nullptr;
    ASSERT_EQ(AMR_Encode_Init(&amr, 0), 0);
    struct Row {
        int format;
        int bits;
        int length;
        size_t frames;
        size_t frameBytes;
        std::vector<uint8_t> header;
    };
    // Each frame is an 8-byte header plus payload, and the header's last two bytes give the
    // payload length, low byte first: 0x40 0x01 is 320, in a frame of 328. For AMR, 0x1B is 27, in
    // a frame of 35. Format 5 yields no frame.
    const Row kRows[] = {
        {2, 16, 640, 1, 328, {0x00, 0x00, 0x01, 0xFA, 0x0E, 0x02, 0x40, 0x01}},
        {4, 16, 320, 1, 168, {0x00, 0x00, 0x01, 0xFA, 0x0E, 0x02, 0xA0, 0x00}},
        {3, 16, 1280, 4, 35, {0x00, 0x00, 0x01, 0xFA, 0x14, 0x02, 0x1B, 0x00}},
        {0, 16, 1024, 1, 1032, {0x00, 0x00, 0x01, 0xFA, 0x0C, 0x02, 0x00, 0x04}},
        {1, 8, 1024, 1, 1032, {0x00, 0x00, 0x01, 0xFA, 0x07, 0x02, 0x00, 0x04}},
        {5, 16, 320, 0, 0, {}},
    };
    for (const Row& row : kRows) {
        // Tone counts samples while the row's length is in bytes, hence the halving.
        const std::vector<uint8_t> pcm = Tone(row.length / 2, 440.0);
        Frames sent;
        const int n = EncodeTalkBuffer(row.format, row.bits, pcm.data(), row.length, RealAmr(amr),
                                       sent.Sink());
        EXPECT_EQ(static_cast<size_t>(n), row.frames) << "format " << row.format;
        ASSERT_EQ(sent.list.size(), row.frames) << "format " << row.format;
        for (const std::vector<uint8_t>& frame : sent.list) {
            EXPECT_EQ(frame.size(), row.frameBytes) << "format " << row.format;
            EXPECT_EQ(Head(frame), row.header) << "format " << row.format;
        }
    }
    AMR_Encode_Exit(amr);
}

TEST(TalkAudio, PayloadBytesOfG711AndPcm) {
    const std::vector<uint8_t> pcm = Tone(320, 1000.0, 20000.0);
    Frames alaw, mulaw, plain;
    // These three formats are encoded without an AMR encoder, so none is supplied.
    EncodeTalkBuffer(kTalkAlaw, 16, pcm.data(), 640, nullptr, alaw.Sink());
    EncodeTalkBuffer(kTalkMulaw, 16, pcm.data(), 640, nullptr, mulaw.Sink());
    EncodeTalkBuffer(kTalkPcm0, 16, pcm.data(), 640, nullptr, plain.Sink());
    ASSERT_EQ(alaw.list.size(), 1u);
    ASSERT_EQ(mulaw.list.size(), 1u);
    ASSERT_EQ(plain.list.size(), 1u);
    for (int i = 0; i < 320; ++i) {
        const int16_t s = static_cast<int16_t>(pcm[2 * i] | pcm[2 * i + 1] << 8);
        ASSERT_EQ(alaw.list[0][kTalkHeaderBytes + i], LinearToAlaw(s)) << i;
        ASSERT_EQ(mulaw.list[0][kTalkHeaderBytes + i], LinearToMulaw(s)) << i;
    }
    for (int i = 0; i < 640; ++i) {
        // The offset applies to each byte, not each 16-bit sample, and wraps modulo 256: 0 becomes
        // 128 and 200 becomes 72.
        ASSERT_EQ(plain.list[0][kTalkHeaderBytes + i], static_cast<uint8_t>(pcm[i] + 128)) << i;
    }
}

// A whole AMR capture is sent, each frame decodable; a partial frame at the end is not sent and
// a frame the encoder refuses is left out without stopping the rest.
TEST(TalkAudio, AmrBufferSendsEveryWholeFrame) {
    void* amr = nullptr;
    ASSERT_EQ(AMR_Encode_Init(&amr, 0), 0);
    void* decoder = Decoder_Interface_init();
    // 740 samples hold four frames of 160, with 100 samples left over.
    const std::vector<uint8_t> pcm = Tone(640 + 100, 300.0);
    Frames sent;
    EXPECT_EQ(EncodeTalkBuffer(kTalkAmrNb, 16, pcm.data(), static_cast<int>(pcm.size()),
                               RealAmr(amr), sent.Sink()),
              4);
    ASSERT_EQ(sent.list.size(), 4u);
    for (const std::vector<uint8_t>& frame : sent.list) {
        ASSERT_EQ(frame.size(), 35u);
        // The first payload byte carries the mode from bit 3 upwards, and 0x04 is the bit marking
        // a good frame.
        EXPECT_EQ(frame[kTalkHeaderBytes], (kAmrMode102 << 3) | 0x04) << "storage frame header";
        short decoded[kAmrFrameSamples];
        Decoder_Interface_Decode(decoder, frame.data() + kTalkHeaderBytes, decoded, 0);
    }
    int calls = 0;
    AmrFrameEncoder refuseSecond = [&](const int16_t* in, uint8_t* out) {
        // The count rises before the test, so exactly the second frame is refused, with -1 as the
        // refusal.
        return ++calls == 2 ? -1 : AMR_Encode_Frame(amr, in, out, kAmrMode102, 0);
    };
    Frames partial;
    EXPECT_EQ(EncodeTalkBuffer(kTalkAmrNb, 16, pcm.data(), 1280, refuseSecond, partial.Sink()), 3);
    // Four calls but three frames sent show that encoding went on after the refusal.
    EXPECT_EQ(calls, 4);
    Decoder_Interface_exit(decoder);
    AMR_Encode_Exit(amr);
}
