#pragma once
// Filling fixed-size text fields: every routine that writes text into a char array of the SDK's
// records and messages. Each says what happens to text that does not fit.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fieldtext {

// Cuts text to fit a field of size bytes: copies at most max characters (stopping at a NUL)
// and never more than size - 1, then terminates. A null text gives an empty field; a null field
// or size 0 is left alone. The bytes after the terminator are left as they were.
inline void CutToFit(char* field, size_t size, const char* text, size_t max = SIZE_MAX) {
    if (!field || size == 0) {
        return;
    }
    const size_t n = text ? strnlen(text, max < size - 1 ? max : size - 1) : 0;
    if (n) {
        memcpy(field, text, n);
    }
    field[n] = '\0';
}

template <size_t N>
void CutToFit(char (&field)[N], const char* text, size_t max = N - 1) {
    CutToFit(field, N, text, max);
}

// Cuts text to fit like CutToFit and zeroes every byte after it, for records that are handed
// out or compared whole.
inline void CutToFitZeroed(char* field, size_t size, const char* text, size_t max = SIZE_MAX) {
    if (!field || size == 0) {
        return;
    }
    memset(field, 0, size);
    CutToFit(field, size, text, max);
}

template <size_t N>
void CutToFitZeroed(char (&field)[N], const char* text) {
    CutToFitZeroed(field, N, text);
}

// Refuses text that does not fit whole: copies the length bytes at text and terminates them
// when length is at most max and less than the field; otherwise returns false and leaves the
// field as it was.
template <size_t N>
bool CopyWhole(char (&field)[N], const char* text, size_t length, size_t max = N - 1) {
    const size_t limit = max < N - 1 ? max : N - 1;
    if (length > limit) {
        return false;
    }
    if (length) {
        memcpy(field, text, length);
    }
    field[length] = '\0';
    return true;
}

}  // namespace fieldtext

// Local file paths travel in 256-byte fields (P_CLIENT_LOCAL_PATH_BYTES and a zero). A path that
// does not fit whole is refused rather than cut (a cut path names another file), and so is a
// missing or empty one.
constexpr size_t kLocalPathBytes = 256;
inline bool IsUsableLocalPath(const char* path) {
    return path != nullptr && path[0] != '\0' && strnlen(path, kLocalPathBytes) < kLocalPathBytes;
}
