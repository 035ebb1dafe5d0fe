#pragma once
// Filling fixed-size text fields: every routine that writes text into a char array of the SDK's
// records and messages. Each says what happens to text that does not fit.

#include <cstddef>
#include <cstring>

namespace fieldtext {

// Cuts text to fit: copies at most max characters and never more than the field holds less
// its terminator, then terminates. A null text gives an empty field. The bytes after the
// terminator are left as they were.
template <size_t N>
void CutToFit(char (&field)[N], const char* text, size_t max = N - 1) {
    const size_t limit = max < N - 1 ? max : N - 1;
    const size_t n = text ? strnlen(text, limit) : 0;
    if (n) {
        memcpy(field, text, n);
    }
    field[n] = '\0';
}

// Cuts text to fit like CutToFit and zeroes every byte after it, for records that are handed
// out or compared whole.
template <size_t N>
void CutToFitZeroed(char (&field)[N], const char* text) {
    const size_t n = text ? strnlen(text, N - 1) : 0;
    if (n) {
        memcpy(field, text, n);
    }
    memset(field + n, 0, N - n);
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

// Local file paths travel in 256-byte fields. A path that does not fit whole is refused rather
// than cut (a cut path names another file), and so is a missing or empty one.
constexpr size_t kLocalPathBytes = 256;
inline bool IsUsableLocalPath(const char* path) {
    return path != nullptr && path[0] != '\0' && strnlen(path, kLocalPathBytes) < kLocalPathBytes;
}
