// Clips the simulated media server streams: MPEG program streams with H.264 video of a test
// pattern, made with the ffmpeg command when a test or the demo needs them (never kept in the
// tree), and the pack table that lets the server pace and seek them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SimMediaClipOptions {
    int seconds = 2;
    int width = 320;
    int height = 240;
    int fps = 25;
    int kbps = 1000;     // constant video bit rate
    bool audio = false;  // an MP2 tone beside the video
};

// Writes the clip to path (replacing it) by running ffmpeg without a shell. False when ffmpeg
// is missing or fails.
bool SimMakeMediaClip(const std::string& path,
                      const SimMediaClipOptions& clip = SimMediaClipOptions());
// The same with a lavfi source graph in place of the colour bars (size and rate of the clip are
// not applied to it), e.g. two colours one after the other to tell the parts of a clip apart.
bool SimMakeMediaClip(const std::string& path, const SimMediaClipOptions& clip,
                      const std::string& source);

// One pack of a program stream: where it starts and its system clock in milliseconds.
struct SimPack {
    size_t offset = 0;
    int64_t timeMs = 0;
};

// The packs of an MPEG-1 or MPEG-2 program stream, in file order. Bytes before the first pack
// header belong to no pack.
std::vector<SimPack> SimScanPacks(const std::string& bytes);

// A clip loaded into memory with its packs; shared read-only by every connection that streams it.
class CSimMediaClip {
public:
    // Null when the file cannot be read or holds no pack.
    static std::shared_ptr<const CSimMediaClip> Load(const std::string& path);
    explicit CSimMediaClip(std::string bytes);

    const std::string& Bytes() const { return m_bytes; }
    const std::vector<SimPack>& Packs() const { return m_packs; }
    // Time from the first pack to the end of the clip: the last pack's time plus one average
    // pack interval, so that a looped clip keeps its pace.
    int64_t DurationMs() const { return m_durationMs; }
    // Offset of the first pack at or after timeMs (counted from the first pack); the clip's size
    // when there is none.
    size_t OffsetAt(int64_t timeMs) const;

private:
    std::string m_bytes;
    std::vector<SimPack> m_packs;
    int64_t m_durationMs = 0;
};
