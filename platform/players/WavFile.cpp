// Reading and writing 16-bit PCM WAV files, and their samples as mono at a given rate.

#include "platform/players/WavFile.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace sendral::players {
namespace {

// Parses a WAV image held whole in memory, walking its chunks until the samples turn up, and
// builds one in memory before writing it out in a single call. Header numbers go through byte-wise
// little-endian helpers, but samples are copied as raw memory, which relies on a little-endian
// host. Reading fills the struct that writing and resampling take, and a failed read may leave it
// partly filled.
uint32_t Le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void Put32(std::string* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}
void Put16(std::string* out, uint16_t v) {
    out->push_back(static_cast<char>(v & 0xFF));
    out->push_back(static_cast<char>(v >> 8));
}

constexpr uint16_t kFormatPcm = 1;

}  // namespace

bool ReadWavFile(const std::string& path, WavSamples* out) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    // A file that could not be opened gives zero bytes and ends here too. The RIFF size at offset
    // 4 is not checked.
    if (bytes.size() < 12 || memcmp(bytes.data(), "RIFF", 4) != 0 ||
        memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        return false;
    }
    bool haveFormat = false;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const unsigned char* chunk = bytes.data() + at;
        const size_t size = Le32(chunk + 4);
        const size_t available = bytes.size() - at - 8;
        // A size larger than the rest of the file is cut to what is there: 1000 announced with 600
        // left gives 300 samples.
        const size_t body = size < available ? size : available;
        if (memcmp(chunk, "fmt ", 4) == 0 && body >= 16) {
            if (Le16(chunk + 8) != kFormatPcm || Le16(chunk + 22) != 16) {
                return false;
            }
            out->channels = Le16(chunk + 10);
            out->sampleRate = static_cast<int>(Le32(chunk + 12));
            // A data chunk that comes before a usable format chunk is skipped.
            haveFormat = out->channels > 0 && out->sampleRate > 0;
        } else if (memcmp(chunk, "data", 4) == 0 && haveFormat) {
            out->samples.resize(body / 2);
            memcpy(out->samples.data(), chunk + 8, out->samples.size() * 2);
            return true;
        }
        // Chunks are padded to an even length: a size of 5 moves on by 14. The announced size
        // counts here, not the cut one, so an overlong chunk ends the loop.
        at += 8 + size + (size & 1);
    }
    return false;
}

bool WriteWavFile(const std::string& path, const WavSamples& wav) {
    const uint32_t dataBytes = static_cast<uint32_t>(wav.samples.size() * 2);
    std::string out("RIFF");
    // 36 is what follows this field besides the samples: 4 for WAVE, 24 for the format chunk, 8
    // for the data chunk's header.
    Put32(&out, 36 + dataBytes);
    out += "WAVEfmt ";
    Put32(&out, 16);
    Put16(&out, kFormatPcm);
    Put16(&out, static_cast<uint16_t>(wav.channels));
    Put32(&out, static_cast<uint32_t>(wav.sampleRate));
    Put32(&out, static_cast<uint32_t>(wav.sampleRate * wav.channels * 2));
    Put16(&out, static_cast<uint16_t>(wav.channels * 2));
    Put16(&out, 16);
    out += "data";
    Put32(&out, dataBytes);
    out.append(reinterpret_cast<const char*>(wav.samples.data()), dataBytes);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

std::vector<int16_t> ResampleMono(const WavSamples& wav, int sampleRate) {
    std::vector<int16_t> mono;
    if (wav.channels <= 0 || wav.sampleRate <= 0 || sampleRate <= 0) {
        return mono;
    }
    const size_t frames = wav.samples.size() / static_cast<size_t>(wav.channels);
    // Multiplies before dividing, in 64 bits: 441 frames at 44100 give 80 at 8000. Rounding down
    // keeps each source index inside the input; the last one, 79, reads frame 435.
    const size_t outFrames = static_cast<size_t>(static_cast<uint64_t>(frames) * sampleRate /
                                                 static_cast<uint64_t>(wav.sampleRate));
    mono.reserve(outFrames);
    for (size_t i = 0; i < outFrames; ++i) {
        const size_t from = static_cast<size_t>(static_cast<uint64_t>(i) * wav.sampleRate /
                                                static_cast<uint64_t>(sampleRate));
        mono.push_back(wav.samples[from * static_cast<size_t>(wav.channels)]);
    }
    return mono;
}

}  // namespace sendral::players
