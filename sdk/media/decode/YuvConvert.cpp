// The lookup tables and the YV12 to BGR conversion of the decoded-frame callback.

#include "sdk/media/decode/YuvConvert.h"

#include <cstdlib>

namespace {

// Precomputes each product of the conversion so that a pixel costs additions and a shift. The
// extremes fit easily in 32 bits: 9535 * 239 + 16531 * 127 is about 4.4 million.
YuvTables MakeTables() {
    YuvTables t{};
    for (int i = 0; i < 256; ++i) {
        t.y[i] = 9535 * (i - 16);
        t.cbToBlue[i] = 16531 * (i - 128);
        t.cbToGreen[i] = 3203 * (i - 128);
        t.crToGreen[i] = 6660 * (i - 128);
        t.crToRed[i] = 13074 * (i - 128);
    }
    return t;
}

// Drops the 13 fraction bits, rounding down, then limits the result to a byte. Luma 235 without
// chroma gives 9535 * 219 = 2088165, which shifts to 254; luma 236 gives 256 and is cut to 255.
// Luma below 16 gives a negative sum and ends as 0.
inline uint8_t Clamp13(int32_t fixed) {
    int32_t v = fixed >> 13;
    return static_cast<uint8_t>(v >= 255 ? 255 : (v < 0 ? 0 : v));
}

// One pixel from its luma and the chroma terms shared by its 2 x 2 block.
inline void PutPixel(const YuvTables& t, uint8_t luma, int32_t blue, int32_t green, int32_t red,
                     uint8_t* out) {
    const int32_t y = t.y[luma];
    out[0] = Clamp13(y + blue);
    out[1] = Clamp13(y - green);
    out[2] = Clamp13(y + red);
}

}  // namespace

const YuvTables& BuildYuvTables() {
    static const YuvTables tables = MakeTables();
    return tables;
}

int64_t Yv12Size(int width, int height) {
    // The 64-bit absolute value is taken after widening, so even the most negative int has a valid
    // magnitude.
    const int64_t w = std::llabs(width), h = std::llabs(height);
    if (w < 2 || h < 2) {
        return 0;
    }
    // Chroma dimensions round down, as in Yv12ToBgr24: 5 x 3 needs 15 luma bytes plus two planes
    // of 2 x 1, 19 in all.
    return w * h + 2 * (w / 2) * (h / 2);
}

int64_t Bgr24Size(int width, int height) {
    return std::llabs(width) * std::llabs(height) * 3;
}

// Walks the picture in 2 x 2 blocks, computes the chroma terms once per block and applies them to
// up to four pixels.
void Yv12ToBgr24(const uint8_t* yv12, int width, int height, uint8_t* bgr) {
    const YuvTables& t = BuildYuvTables();
    const bool bottomUp = height < 0;
    const int w = width, h = std::abs(height);
    const int cw = w / 2, ch = h / 2;
    const uint8_t* yPlane = yv12;
    const uint8_t* crPlane = yv12 + static_cast<size_t>(w) * h;
    const uint8_t* cbPlane = crPlane + static_cast<size_t>(cw) * ch;
    const size_t outStride = static_cast<size_t>(w) * 3;

    auto outRow = [&](int row) {
        // For bottom-up output with h = 4, source row 0 goes to output row 3 and source row 3 to
        // output row 0. Just the destination is flipped; the planes are still read from the top.
        return bgr + outStride * static_cast<size_t>(bottomUp ? h - 1 - row : row);
    };
    for (int row = 0; row < h; row += 2) {
        // An odd last row and column reuse the chroma of the block before them.
        const int chromaRow = (row / 2 < ch ? row / 2 : ch - 1);
        const uint8_t* cr = crPlane + static_cast<size_t>(chromaRow) * cw;
        const uint8_t* cb = cbPlane + static_cast<size_t>(chromaRow) * cw;
        const int rows = row + 1 < h ? 2 : 1;
        for (int col = 0; col < w; col += 2) {
            // With w = 5 there are cw = 2 chroma columns; column 4 would ask for index 2 and is
            // held at 1. This needs cw of at least 1, hence the minimum width of 2.
            const int c = col / 2 < cw ? col / 2 : cw - 1;
            const int32_t blue = t.cbToBlue[cb[c]];
            const int32_t green = t.cbToGreen[cb[c]] + t.crToGreen[cr[c]];
            const int32_t red = t.crToRed[cr[c]];
            const int cols = col + 1 < w ? 2 : 1;
            for (int r = 0; r < rows; ++r) {
                const uint8_t* y = yPlane + static_cast<size_t>(row + r) * w + col;
                uint8_t* out = outRow(row + r) + static_cast<size_t>(col) * 3;
                for (int k = 0; k < cols; ++k) {
                    PutPixel(t, y[k], blue, green, red, out + k * 3);
                }
            }
        }
    }
}
