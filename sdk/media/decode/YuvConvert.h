#pragma once
// YV12 to 24-bit BGR conversion for the decoded-frame callback: integer-only, BT.601 studio
// range, through five lookup tables built once per process.

#include <cstddef>
#include <cstdint>

// The five tables in 13-bit fixed point (scale 8192), indexed by the 8-bit sample.
struct YuvTables {
    int32_t y[256];          // 9535 * (Y - 16)
    int32_t cbToBlue[256];   // 16531 * (Cb - 128)
    int32_t cbToGreen[256];  // 3203 * (Cb - 128)
    int32_t crToGreen[256];  // 6660 * (Cr - 128)
    int32_t crToRed[256];    // 13074 * (Cr - 128)
};

// The process-wide tables, built on the first call (thread-safe).
const YuvTables& BuildYuvTables();

// Bytes of a YV12 picture of width x height (|height| rows); 0 for a width or height below 2.
// Computed in 64 bits.
int64_t Yv12Size(int width, int height);
// Bytes of its BGR24 conversion (|width| * |height| * 3), in 64 bits.
int64_t Bgr24Size(int width, int height);

// Converts a YV12 picture (Y plane, then the Cr plane, then the Cb plane, chroma rows width/2
// bytes apart) into width x |height| pixels of blue, green, red, rows width*3 bytes apart, top
// row first; a negative height writes the rows bottom-up. The caller checks the sizes (width
// and |height| at least 2). Each chroma sample covers two pixels of two rows.
void Yv12ToBgr24(const uint8_t* yv12, int width, int height, uint8_t* bgr);
