#pragma once
// Bounded text fields and the number readers of the XML documents. Document texts are 8-bit
// bytes (GB18030) that are copied, never converted; numbers follow C's strtoul/atoi rules with
// 32-bit longs, as the documents were written for.

#include <cstddef>
#include <cstdint>
#include <string>

namespace xmltext {

// Copies at most min(size - 1, maxLen) bytes of `src` into `dst` and terminates it; a null
// `src` gives an empty text. Never writes beyond `size` bytes.
void CopyBounded(char* dst, std::size_t size, const char* src, std::size_t maxLen = SIZE_MAX);

// Fills a fixed text field, cutting what does not fit.
template <std::size_t N>
void CopyField(char (&dst)[N], const char* src, std::size_t maxLen = SIZE_MAX) {
    CopyBounded(dst, N, src, maxLen);
}

// How many bytes of the GB18030 text `src` a field of `size` bytes keeps when it may only cut
// between characters: the longest whole-character prefix of at most size - 1 bytes (a lead
// byte 0x81..0xFE starts a 4-byte character when a digit follows it, else a 2-byte one). A null
// `src` keeps 0.
std::size_t Gb18030KeptLength(const char* src, std::size_t size);

// Fills a fixed field with the GB18030 text, cutting between characters (Gb18030KeptLength).
template <std::size_t N>
void CopyGb18030Field(char (&dst)[N], const char* src) {
    CopyBounded(dst, N, src, Gb18030KeptLength(src, N));
}

// What a field of `size` bytes keeps of `src` (CopyBounded's cut), for looking up records by the
// text they hold; a null `src` gives an empty text.
std::string FieldText(const char* src, std::size_t size);

// C strtoul(text, 0, 10) with a 32-bit unsigned long: leading blanks, an optional sign (a minus
// negates modulo 2^32), digits up to the first other byte; 0 without digits; 4294967295 when
// the magnitude does not fit. A null text reads as 0.
uint32_t ReadUInt32(const char* text);
// The same over at most `length` bytes at `text` (no terminator needed past them).
uint32_t ReadUInt32(const char* text, std::size_t length);

// The same rules for an unsigned 64-bit number (strtoull).
uint64_t ReadUInt64(const char* text);

// C atoi with a 32-bit long: like ReadUInt32 but signed, clamped to the int32 range.
int32_t ReadInt32(const char* text);

}  // namespace xmltext
