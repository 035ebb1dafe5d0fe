// Makes a test-pattern clip with ffmpeg, and reads its pack table to pace and seek it.

#include "tools/platform-sim/media/SimMediaClip.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <iterator>

// Runs ffmpeg as a child process to write an MPEG program stream, and turns such a stream into a
// table of pack offsets and clock times. Load reads a whole file and the constructor scans it
// once; after that the bytes and the table do not change, and OffsetAt answers from the table
// alone. Making and loading are separate steps that share only the file's path, so a clip has to
// be fully written before it is loaded. environ is declared here to hand the child this process's
// environment.
extern char** environ;

namespace {

constexpr uint8_t kPackCode = 0xBA;
constexpr uint8_t kEndCode = 0xB9;
constexpr uint8_t kFirstPacketCode = 0xBB;  // system header and every PES stream id above it
constexpr int kScrTicksPerMs = 90;

bool StartCodeAt(const std::string& b, size_t i) {
    // The bound covers the code byte as well as the prefix, so the scanner may read b[i + 3] after
    // a match.
    return i + 4 <= b.size() && b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1;
}

uint8_t At(const std::string& b, size_t i) {
    return static_cast<uint8_t>(b[i]);
}

// Length of the pack header at i and its clock; 0 when the header is cut short or malformed.
size_t ReadPackHeader(const std::string& b, size_t i, int64_t* scr) {
    const size_t p = i + 4;
    // p is just past the start code; 8 more bytes complete the shorter MPEG-1 header. The MPEG-2
    // branch checks for its 10 on its own.
    if (p + 8 > b.size()) {
        return 0;
    }
    const uint64_t b0 = At(b, p), b1 = At(b, p + 1), b2 = At(b, p + 2), b3 = At(b, p + 3),
                   b4 = At(b, p + 4);
    if ((b0 & 0xC0) == 0x40 && p + 10 <= b.size()) {  // MPEG-2: 14 bytes and stuffing
        *scr = static_cast<int64_t>(((b0 >> 3) & 7) << 30 |
                                    (((b0 & 3) << 13) | (b1 << 5) | (b2 >> 3)) << 15 |
                                    (((b2 & 3) << 13) | (b3 << 5) | (b4 >> 3)));
        // The low three bits of the last byte count stuffing bytes, so the header is 14 to 21
        // bytes long.
        return 14 + (At(b, p + 9) & 7);
    }
    if ((b0 & 0xF0) == 0x20) {  // MPEG-1: 12 bytes
        *scr = static_cast<int64_t>(((b0 >> 1) & 7) << 30 | ((b1 << 7) | (b2 >> 1)) << 15 |
                                    ((b3 << 7) | (b4 >> 1)));
        return 12;
    }
    return 0;
}

}  // namespace

bool SimMakeMediaClip(const std::string& path, const SimMediaClipOptions& clip) {
    return SimMakeMediaClip(path, clip, std::string());
}

bool SimMakeMediaClip(const std::string& path, const SimMediaClipOptions& clip,
                      const std::string& source) {
    const std::string size = std::to_string(clip.width) + "x" + std::to_string(clip.height);
    std::vector<std::string> args = {
        "ffmpeg",
        "-nostdin",
        "-hide_banner",
        "-loglevel",
        "error",
        "-y",
        "-f",
        "lavfi",
        "-i",
        source.empty() ? "smptebars=size=" + size + ":rate=" + std::to_string(clip.fps) : source};
    if (clip.audio) {
        args.insert(args.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=16000"});
    }
    args.insert(args.end(), {"-t", std::to_string(clip.seconds), "-c:v", "libx264", "-preset",
                             "ultrafast", "-profile:v", "baseline", "-bf", "0", "-pix_fmt",
                             "yuv420p", "-g", std::to_string(clip.fps)});
    // A constant rate (with filler) so that the still test pattern makes a stream of a real
    // size and many packs.
    const std::string rate = std::to_string(clip.kbps) + "k";
    args.insert(args.end(), {"-b:v", rate, "-minrate", rate, "-maxrate", rate, "-bufsize",
                             std::to_string(clip.kbps / 2) + "k", "-x264-params", "nal-hrd=cbr"});
    if (clip.audio) {
        args.insert(args.end(), {"-c:a", "mp2", "-b:a", "64k"});
    } else {
        args.push_back("-an");
    }
    args.insert(args.end(), {"-f", "mpeg", path});
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change or go away until the child is
    // spawned.
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<SimPack> SimScanPacks(const std::string& b) {
    std::vector<SimPack> packs;
    size_t i = 0;
    while (i + 4 <= b.size()) {
        if (!StartCodeAt(b, i)) {
            ++i;  // between units: look for the next start code
            continue;
        }
        const uint8_t code = At(b, i + 3);
        if (code == kPackCode) {
            int64_t scr = 0;
            const size_t length = ReadPackHeader(b, i, &scr);
            if (length == 0) {
                ++i;
                continue;
            }
            packs.push_back({i, scr / kScrTicksPerMs});
            i += length;
        } else if (code == kEndCode) {
            i += 4;
        } else if (code >= kFirstPacketCode && i + 6 <= b.size()) {
            // Skipping by the packet's own length keeps payload bytes that look like a start code
            // out of the table. Length bytes 07 EC mean 2028, so i moves on by 2034; going past
            // the end just stops the loop.
            i += 6 + (static_cast<size_t>(At(b, i + 4)) << 8 | At(b, i + 5));
        } else {
            ++i;
        }
    }
    return packs;
}

std::shared_ptr<const CSimMediaClip> CSimMediaClip::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return nullptr;
    }
    auto clip = std::make_shared<CSimMediaClip>(
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    if (clip->Packs().empty()) {
        return nullptr;
    }
    return clip;
}

CSimMediaClip::CSimMediaClip(std::string bytes) : m_bytes(std::move(bytes)) {
    m_packs = SimScanPacks(m_bytes);
    if (m_packs.size() >= 2) {
        const int64_t span = m_packs.back().timeMs - m_packs.front().timeMs;
        // Packs at 0, 40 and 80 ms give a span of 80 and an average interval of 40, so 120 ms.
        // With fewer than two packs the duration stays 0.
        m_durationMs = span + span / static_cast<int64_t>(m_packs.size() - 1);
    }
}

size_t CSimMediaClip::OffsetAt(int64_t timeMs) const {
    if (m_packs.empty()) {
        return m_bytes.size();
    }
    // The stream's clock need not start at zero: with the first pack at 500 ms, timeMs 100 looks
    // for 600. A negative timeMs finds the first pack.
    const int64_t target = m_packs.front().timeMs + timeMs;
    auto it = std::find_if(m_packs.begin(), m_packs.end(),
                           [target](const SimPack& p) { return p.timeMs >= target; });
    return it == m_packs.end() ? m_bytes.size() : it->offset;
}
