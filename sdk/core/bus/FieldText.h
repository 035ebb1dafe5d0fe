#pragma once
// Filling fixed-size text fields: the text is cut to fit (at most max characters and one less
// than the field), never refused, and always terminated.

#include <cstddef>
#include <cstring>

template <size_t N>
void CopyField(char (&field)[N], const char* text, size_t max = N - 1) {
    const size_t limit = max < N - 1 ? max : N - 1;
    const size_t n = text ? strnlen(text, limit) : 0;
    if (n) {
        memcpy(field, text, n);
    }
    field[n] = '\0';
}

// Local file paths travel in 256-byte fields. A path that does not fit whole is refused rather
// than cut (a cut path names another file), and so is a missing or empty one.
constexpr size_t kLocalPathBytes = 256;
inline bool IsUsableLocalPath(const char* path) {
    return path != nullptr && path[0] != '\0' && strnlen(path, kLocalPathBytes) < kLocalPathBytes;
}
