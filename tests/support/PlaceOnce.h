// Files made at test time and shared by the test programs of one build (generated clips).
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string>

namespace sendral::test {

// Puts the finished file `made` at `path` unless another program got there first; the first
// copy wins and `made` is removed either way. Encoders need not give the same bytes twice, so a
// copy must never replace one that a running program has already read. True when `path` holds
// a complete file.
inline bool PlaceOnce(const std::string& made, const std::string& path) {
    const bool placed = link(made.c_str(), path.c_str()) == 0 || errno == EEXIST;
    unlink(made.c_str());
    return placed;
}

}  // namespace sendral::test
