#pragma once
// Raw recording of the bytes fed to a port, starting at the first point a player can decode
// from (an H.264 SPS / H.265 VPS, or the pack header of the pack that carries it, or a talk
// frame), so the file plays alone from its first picture.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace sendral::players {

// Thread: used under the owning port's record lock.
class StreamRecorder {
public:
    ~StreamRecorder() { Stop(); }
    bool Start(const std::string& path);
    bool Stop();
    bool Active() const { return m_file != nullptr; }
    void Write(const uint8_t* data, size_t length);

private:
    FILE* m_file = nullptr;
    bool m_synced = false;
    std::vector<uint8_t> m_tail;  // last bytes before sync, for a start code split across blocks
};

// Offset of the first point a recording can start from, or -1. A program stream without
// parameter sets in the data (before the first key picture) gives -1.
long FindRecordStart(const uint8_t* data, size_t length);

}  // namespace sendral::players
