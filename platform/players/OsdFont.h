#pragma once
// A 5 x 7 pixel font for the printable ASCII characters, used for on-screen text.

#include <cstdint>

namespace sendral::players {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kGlyphAdvance = 6;

// Five column bytes for the character (bit 0 = top row); a blank for anything not printable.
const uint8_t* Glyph(unsigned char c);

}  // namespace sendral::players
