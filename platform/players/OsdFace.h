#pragma once
// On-screen text drawn with a scalable font that holds the Chinese characters as well as the
// Latin ones (the system's sans-serif font for Chinese, found through fontconfig); the 8-bit
// text is read as GB18030. Safe to call from every port's thread at once.

#include <cstdint>

namespace sendral::players {

// The size of the text's lines at that pixel height: false when no such font could be loaded
// (the caller then draws with the bitmap font).
bool MeasureOsdGlyphs(const char* text, int pixelHeight, int* width, int* height);

// Draws the text with its top-left corner at (x, y), in the colour (0x00BBGGRR), blending the
// glyphs' edges with the picture; false when no font could be loaded.
bool DrawOsdGlyphs(uint8_t* bgra, int width, int height, int stride, int x, int y, const char* text,
                   int pixelHeight, uint32_t colorRef);

}  // namespace sendral::players
