// YV12 to BGR24 reference vectors, and the live windows' port pool.

#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <vector>

#include "sdk/media/decode/DecodePortPool.h"
#include "sdk/media/decode/YuvConvert.h"

namespace {

// A YV12 picture of one colour.
std::vector<uint8_t> Flat(int w, int h, uint8_t y, uint8_t cb, uint8_t cr) {
    const size_t luma = static_cast<size_t>(w) * h, chroma = static_cast<size_t>(w / 2) * (h / 2);
    std::vector<uint8_t> p(static_cast<size_t>(Yv12Size(w, h)));
    for (size_t i = 0; i < p.size(); ++i) {
        p[i] = i < luma ? y : i < luma + chroma ? cr : cb;  // V plane first
    }
    return p;
}

}  // namespace

TEST(YuvTables, FixedPointBt601Coefficients) {
    const YuvTables& t = BuildYuvTables();
    EXPECT_EQ(&t, &BuildYuvTables()) << "built once";
    EXPECT_EQ(t.y[16], 0);
    EXPECT_EQ(t.y[235], 9535 * 219);
    EXPECT_EQ(t.cbToBlue[0], -16531 * 128);
    EXPECT_EQ(t.cbToGreen[255], 3203 * 127);
    EXPECT_EQ(t.crToGreen[100], 6660 * -28);
    EXPECT_EQ(t.crToRed[128], 0);
}

// Flat 2 x 2 pictures: black, white, clipping, and the primaries against floating-point BT.601.
TEST(YuvConvert, ReferenceVectors) {
    struct Case {
        uint8_t y, cb, cr;
        uint8_t b, g, r;
    } cases[] = {
        {16, 128, 128, 0, 0, 0},        {235, 128, 128, 254, 254, 254},
        {236, 128, 128, 255, 255, 255}, {255, 128, 128, 255, 255, 255},
        {0, 128, 128, 0, 0, 0},         {81, 90, 240, 0, 0, 254},   // red
        {145, 54, 34, 0, 254, 0},       {41, 240, 110, 254, 0, 0},  // green, blue
        {126, 128, 128, 128, 128, 128},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> in = Flat(2, 2, c.y, c.cb, c.cr), out(12, 0xEE);
        Yv12ToBgr24(in.data(), 2, 2, out.data());
        for (int px = 0; px < 4; ++px) {
            // The table's integer result, and within one step of the exact formula.
            EXPECT_NEAR(out[px * 3 + 0], c.b, 1)
                << int(c.y) << "," << int(c.cb) << "," << int(c.cr);
            EXPECT_NEAR(out[px * 3 + 1], c.g, 1)
                << int(c.y) << "," << int(c.cb) << "," << int(c.cr);
            EXPECT_NEAR(out[px * 3 + 2], c.r, 1)
                << int(c.y) << "," << int(c.cb) << "," << int(c.cr);
        }
        const double yy = 1.164 * (c.y - 16);
        const double exact[3] = {yy + 2.018 * (c.cb - 128),
                                 yy - 0.391 * (c.cb - 128) - 0.813 * (c.cr - 128),
                                 yy + 1.596 * (c.cr - 128)};
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(out[k], std::fmin(255, std::fmax(0, exact[k])), 1.5) << k;
        }
    }
    // The exact boundary values of the fixed-point tables.
    std::vector<uint8_t> out(12);
    Yv12ToBgr24(Flat(2, 2, 16, 128, 128).data(), 2, 2, out.data());
    EXPECT_EQ(out, std::vector<uint8_t>(12, 0));
    Yv12ToBgr24(Flat(2, 2, 235, 128, 128).data(), 2, 2, out.data());
    EXPECT_EQ(out, std::vector<uint8_t>(12, 254));
    Yv12ToBgr24(Flat(2, 2, 236, 128, 128).data(), 2, 2, out.data());
    EXPECT_EQ(out, std::vector<uint8_t>(12, 255));
}

// Each 2 x 2 block takes its own chroma sample; rows go top first, or bottom-up for a negative
// height; an odd edge reuses the chroma before it.
TEST(YuvConvert, ChromaPlacementAndRowOrder) {
    const int w = 4, h = 4;
    std::vector<uint8_t> in(static_cast<size_t>(Yv12Size(w, h)), 0);
    for (int i = 0; i < w * h; ++i) {
        in[i] = static_cast<uint8_t>(i < w * 2 ? 235 : 16);  // top two rows white, rest black
    }
    uint8_t* cr = in.data() + w * h;
    uint8_t* cb = cr + 4;
    for (int i = 0; i < 4; ++i) {
        cr[i] = 128;
        cb[i] = 128;
    }
    cr[1] = 240;  // the top-right block turns reddish
    std::vector<uint8_t> out(w * h * 3);
    Yv12ToBgr24(in.data(), w, h, out.data());
    auto px = [&](int x, int y) { return &out[(y * w + x) * 3]; };
    EXPECT_EQ(px(0, 0)[2], 254);
    EXPECT_EQ(px(3, 1)[2], 255);
    EXPECT_LT(px(3, 1)[1], 200) << "top-right block has the red chroma";
    EXPECT_EQ(px(1, 1)[1], 254) << "top-left block is untouched";
    EXPECT_EQ(px(0, 3)[0], 0);
    Yv12ToBgr24(in.data(), w, -h, out.data());
    EXPECT_EQ(px(0, 0)[0], 0) << "bottom-up: the black rows come first";
    EXPECT_EQ(px(0, 3)[0], 254);

    // 3 x 3: chroma planes of 1 x 1; every pixel converts without reading past the picture.
    std::vector<uint8_t> odd = {235, 235, 235, 235, 235, 235, 235, 235, 235, 128, 128};
    std::vector<uint8_t> oddOut(27, 0xEE);
    ASSERT_EQ(Yv12Size(3, 3), static_cast<int64_t>(odd.size()));
    Yv12ToBgr24(odd.data(), 3, 3, oddOut.data());
    EXPECT_EQ(oddOut, std::vector<uint8_t>(27, 254));
}

TEST(YuvConvert, SizesIn64BitsWithAbsoluteValues) {
    EXPECT_EQ(Yv12Size(1920, 1080), 1920 * 1080 * 3 / 2);
    EXPECT_EQ(Yv12Size(1920, -1080), 1920 * 1080 * 3 / 2);
    EXPECT_EQ(Bgr24Size(-1920, 1080), 1920 * 1080 * 3);
    EXPECT_EQ(Bgr24Size(65536, 65536), int64_t{65536} * 65536 * 3) << "no 32-bit wrap";
    EXPECT_EQ(Yv12Size(1, 100), 0);
    EXPECT_EQ(Yv12Size(100, 0), 0);
}

// 300 ports from 10; the 301st fails; a released port is the next one handed out; numbers
// outside the pool are ignored on release.
TEST(DecodePorts, ExhaustionAndReuse) {
    ASSERT_EQ(DecodePortsInUse(), 0);
    std::list<int> taken;
    for (int i = 0; i < kDecodePortCount; ++i) {
        int port = AllocDecodePort();
        ASSERT_EQ(port, kDecodePortFirst + i);
        taken.push_back(port);
    }
    EXPECT_EQ(AllocDecodePort(), -1);
    EXPECT_EQ(DecodePortsInUse(), 300);

    std::list<int> some = {10, 200, 9, 310, -1, 0, 3};
    ReleaseDecodePorts(some);
    EXPECT_TRUE(some.empty()) << "the list is emptied";
    EXPECT_EQ(DecodePortsInUse(), 298);
    EXPECT_EQ(AllocDecodePort(), 10);
    EXPECT_EQ(AllocDecodePort(), 200);
    EXPECT_EQ(AllocDecodePort(), -1);

    ReleaseDecodePorts(taken);
    EXPECT_EQ(DecodePortsInUse(), 0);
    EXPECT_EQ(AllocDecodePort(), 10);
    std::list<int> last = {10};
    ReleaseDecodePorts(last);
}
