#pragma once
// Small helpers of the data store and the exports: bounded text fields and map lookups.

#include <cstddef>
#include <cstring>

// Copies text into a fixed field: at most N - 1 characters, always terminated, rest zeroed.
template <size_t N>
void CopyField(char (&field)[N], const char* text) {
    size_t n = text ? strnlen(text, N - 1) : 0;
    memcpy(field, text ? text : "", n);
    memset(field + n, 0, N - n);
}

// Copies the value under key into *out (when out is not null); 0, or -1 when absent.
template <typename Map, typename Key, typename Value>
int CopyOut(const Map& table, const Key& key, Value* out) {
    auto it = table.find(key);
    if (it == table.end()) {
        return -1;
    }
    if (out) {
        *out = it->second;
    }
    return 0;
}
