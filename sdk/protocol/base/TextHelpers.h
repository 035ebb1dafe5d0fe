#pragma once
// Bounded routines on 8-bit, NUL-terminated text. Positions are byte indexes; "not found" is -1.
// Every routine that writes takes the destination size and never writes past it.

#include <cstddef>
#include <cstdint>
#include <string>

// Size of a message serialisation buffer (the packet of the HTTP framing).
constexpr int kPacketBufferSize = 9216;

// Index of the first c in text; -1 when none (also for an empty or null text).
int FindChar(char c, const char* text);
// Index of the n-th c in text (n from 1); -1 when there are fewer than n, or n < 1.
int FindNthChar(char c, const char* text, int n);
// Index of the first occurrence of needle in text; -1 when none.
int FindString(const char* needle, const char* text);
// Value of the run of decimal digits at the start of text (no sign, no blanks); reading stops
// at the first other character. Empty text gives 0. A value above INT32_MAX gives -1.
int ParseDecimal(const char* text);

// Copies at most size-1 characters and terminates when size > 0; returns the count copied.
// A null source leaves an empty destination; a null destination returns 0.
int CopyString(int size, const char* source, char* destination);
// Copies at most min(count, size-1) characters and terminates; returns the count copied.
int CopyStringN(int count, int size, const char* source, char* destination);
// Copies source up to (not including) the first stop character or the first CR LF, whichever
// comes first (the whole source when neither occurs), bounded by size. Returns 0.
int CopyUntil(const char* source, char stop, char* destination, int size);
// Copies the n-th separator-delimited token (n from 1) of the source's first line; the token
// ends at the next separator or CR LF. With fewer than n-1 separators on the first line the
// first token is copied. Returns 0.
int GetToken(int size, int n, char* destination, const char* source, char separator);
// When c occurs in source, copies everything after its first occurrence (bounded by size);
// otherwise leaves the destination untouched. Returns 0.
int CopyAfter(const char* source, char c, char* destination, int size);
// When the line holds a colon, copies the text before the first colon (at most 127 characters
// into a 128-byte destination) and returns 0; otherwise leaves the destination untouched and
// returns -1.
int GetHeaderName(const char* line, char* destination);
// When data holds CR LF CR LF at an index above 0, copies everything up to and including it
// (bounded by size) and returns 0; otherwise -1. length bounds the search for data that is not
// NUL-terminated; a negative length means data is NUL-terminated.
int CopyHead(const char* data, char* destination, int size, int length = -1);
// The first CR LF in the len bytes at data, or null.
const char* FindLineBreak(const char* data, size_t len);
// The first CR LF CR LF in the len bytes at data, or null.
const char* FindBlankLine(const char* data, size_t len);
// Strips, in place, trailing and then leading space, TAB, CR, LF, FF and BS (not VT).
// Returns text.
char* TrimString(char* text);
// Appends text to the NUL-terminated content of a kPacketBufferSize-byte packet buffer without
// ever writing past its last byte; returns the number of characters appended.
int AppendString(char* packet, const char* text);

// A heap text block holding one signed 64-bit value printed in decimal (a message field that
// travels as text).
class CFormattedText {
public:
    static constexpr int kCapacity = 1024;

    CFormattedText() = default;
    CFormattedText(const CFormattedText&) = delete;
    CFormattedText& operator=(const CFormattedText&) = delete;
    ~CFormattedText() { Free(); }

    // Prints value into the block (allocated on first use); returns the length written.
    int Format(int64_t value);
    // Releases the block and zeroes every field.
    void Free();
    // A copy of the text up to its terminator (empty when nothing was printed).
    std::string TakeString() const;
    int Length() const { return m_length; }

private:
    char* m_block = nullptr;
    int m_capacity = 0;
    int m_length = 0;
};
