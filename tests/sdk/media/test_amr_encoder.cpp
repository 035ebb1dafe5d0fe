// The AMR-NB encoder entry points: real encoding, checked by the frame layout and by decoding.

#include <gtest/gtest.h>
#include <opencore-amrnb/interf_dec.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sdk/include/Sendral.h"
#include "sdk/media/talk/AmrState.h"

namespace {

// Checks AMR encoding of synthetic 8 kHz tones, one 160-sample (20 ms) frame at a time. The tests
// cover frame sizes and header bytes per mode, the loudness left after decoding with
// opencore-amrnb, refused arguments, and the shared library state. Apart from that shared state,
// each test opens its own encoder and closes it at the end.
constexpr int kFrameSamples = 160;

// The phase runs on over the whole buffer, so frames join without clicks. The peak of 8000 stays
// well inside the range of a short.
std::vector<short> Tone(int frames, double hz) {
    std::vector<short> pcm(static_cast<size_t>(frames * kFrameSamples));
    for (size_t i = 0; i < pcm.size(); ++i) {
        pcm[i] = static_cast<short>(8000.0 *
                                    std::sin(2.0 * M_PI * hz * static_cast<double>(i) / 8000.0));
    }
    return pcm;
}

TEST(AmrEncoder, EveryModeWritesItsStorageFrame) {
    // Frame bytes, header included, of modes 0 (4.75 kbps) to 7 (12.2 kbps).
    const int kBytes[] = {13, 14, 16, 18, 20, 21, 27, 32};
    void* state = nullptr;
    ASSERT_EQ(AMR_Encode_Init(&state, 0), 0);
    ASSERT_NE(state, nullptr);
    std::vector<short> pcm = Tone(1, 440.0);
    for (int mode = 0; mode <= 7; ++mode) {
        unsigned char out[64] = {};
        int n = AMR_Encode_Frame(state, pcm.data(), out, mode, 0);
        EXPECT_EQ(n, kBytes[mode]) << "mode " << mode;
        // The header byte carries the mode from bit 3 up and the good-quality flag in bit 2: mode
        // 7 gives 0x38 | 0x04 = 0x3C.
        EXPECT_EQ(out[0], (mode << 3) | 0x04) << "mode " << mode;
    }
    EXPECT_EQ(AMR_Encode_Exit(state), 0);
}

TEST(AmrEncoder, DecodedToneKeepsItsEnergy) {
    void* encoder = nullptr;
    ASSERT_EQ(AMR_Encode_Init(&encoder, 0), 0);
    void* decoder = Decoder_Interface_init();
    const int frames = 50;
    std::vector<short> pcm = Tone(frames, 440.0);
    double inEnergy = 0, outEnergy = 0;
    for (int f = 0; f < frames; ++f) {
        unsigned char coded[64];
        const short* frame = pcm.data() + f * kFrameSamples;
        std::vector<short> copy(frame, frame + kFrameSamples);
        // Mode 6 must give 27 bytes, as in the size table of the test above.
        ASSERT_EQ(AMR_Encode_Frame(encoder, frame, coded, 6, 0), 27);
        ASSERT_TRUE(std::equal(copy.begin(), copy.end(), frame)) << "input left as it was";
        short decoded[kFrameSamples];
        Decoder_Interface_Decode(decoder, coded, decoded, 0);
        // Leaves out the first 200 ms, so 40 of the 50 frames count.
        if (f < 10) {
            continue;  // let the codec settle
        }
        for (int i = 0; i < kFrameSamples; ++i) {
            inEnergy += double(frame[i]) * frame[i];
            outEnergy += double(decoded[i]) * decoded[i];
        }
    }
    Decoder_Interface_exit(decoder);
    AMR_Encode_Exit(encoder);
    // Energy is compared, not samples, because a lossy codec with delay does not return the same
    // waveform. The bounds allow about 3 dB either way.
    double ratio = outEnergy / inEnergy;
    EXPECT_GT(ratio, 0.5);
    EXPECT_LT(ratio, 2.0);
}

TEST(AmrEncoder, RefusesWhatItCannotEncode) {
    void* state = nullptr;
    ASSERT_EQ(AMR_Encode_Init(&state, 1), 0);
    std::vector<short> pcm = Tone(1, 440.0);
    unsigned char out[64];
    // 8 and -1 lie just outside the valid modes 0 to 7; a refusal may be zero or negative.
    EXPECT_LE(AMR_Encode_Frame(state, pcm.data(), out, 8, 0), 0);
    EXPECT_LE(AMR_Encode_Frame(state, pcm.data(), out, -1, 0), 0);
    EXPECT_LE(AMR_Encode_Frame(state, pcm.data(), out, 6, 1), 0);
    EXPECT_LE(AMR_Encode_Frame(nullptr, pcm.data(), out, 6, 0), 0);
    EXPECT_LE(AMR_Encode_Frame(state, nullptr, out, 6, 0), 0);
    EXPECT_EQ(AMR_Encode_Init(nullptr, 0), -1);
    EXPECT_EQ(AMR_Encode_Exit(nullptr), -1);
    // The refused calls must leave the state fit to be closed normally.
    EXPECT_EQ(AMR_Encode_Exit(state), 0);
}

TEST(AmrEncoder, TheLibraryStateOpensOnceAndCloses) {
    OpenLibraryAmrEncoder();
    void* first = LibraryAmrEncoder();
    ASSERT_NE(first, nullptr);
    OpenLibraryAmrEncoder();
    EXPECT_EQ(LibraryAmrEncoder(), first) << "already open: kept";
    CloseLibraryAmrEncoder();
    EXPECT_EQ(LibraryAmrEncoder(), nullptr);
    // Closing again with nothing open must be harmless.
    CloseLibraryAmrEncoder();
}

}  // namespace
