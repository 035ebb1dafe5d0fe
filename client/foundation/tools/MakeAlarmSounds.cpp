// Writes the default alarm sounds of the client, our own short tones, as 16-bit mono PCM WAV
// files: lost.wav, outAlarm.wav, motion.wav, cover.wav and analyze.wav. Run by the build:
//   make_alarm_sounds <built resources>/sound
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 8000;
constexpr double kPi = 3.14159265358979323846;
constexpr double kLevel = 0.45;  // of full scale

// One piece of a tone: a frequency sweep (from, to in Hz; 0 is silence) over a duration.
struct Piece {
    double fromHz;
    double toHz;
    int ms;
};

struct Sound {
    const char* file;
    std::vector<Piece> pieces;
};

// Each kind of alarm gets a pattern of its own, so an operator tells them apart by ear.
const Sound kSounds[] = {
    {"lost.wav", {{880, 880, 180}, {0, 0, 70}, {660, 660, 180}, {0, 0, 70}, {440, 440, 300}}},
    {"outAlarm.wav",
     {{950, 950, 150},
      {650, 650, 150},
      {950, 950, 150},
      {650, 650, 150},
      {950, 950, 150},
      {650, 650, 150}}},
    {"motion.wav", {{1200, 1200, 90}, {0, 0, 60}, {1200, 1200, 90}, {0, 0, 60}, {1200, 1200, 90}}},
    {"cover.wav", {{220, 220, 450}, {0, 0, 80}, {220, 220, 450}}},
    {"analyze.wav", {{500, 1500, 400}, {0, 0, 80}, {500, 1500, 400}}},
};

std::vector<int16_t> render(const std::vector<Piece>& pieces) {
    std::vector<int16_t> samples;
    double phase = 0;
    for (const Piece& piece : pieces) {
        const int count = piece.ms * kRate / 1000;
        const int ramp = kRate / 200;  // 5 ms fade at both ends: no clicks
        for (int i = 0; i < count; ++i) {
            if (piece.fromHz <= 0) {
                samples.push_back(0);
                continue;
            }
            const double hz = piece.fromHz + (piece.toHz - piece.fromHz) * i / count;
            phase += 2 * kPi * hz / kRate;
            double envelope = 1.0;
            if (i < ramp) {
                envelope = static_cast<double>(i) / ramp;
            } else if (count - i < ramp) {
                envelope = static_cast<double>(count - i) / ramp;
            }
            samples.push_back(
                static_cast<int16_t>(std::lround(32767 * kLevel * envelope * std::sin(phase))));
        }
    }
    return samples;
}

void put16(std::FILE* out, uint16_t value) {
    const unsigned char bytes[] = {static_cast<unsigned char>(value & 0xFF),
                                   static_cast<unsigned char>(value >> 8)};
    std::fwrite(bytes, 1, 2, out);
}

void put32(std::FILE* out, uint32_t value) {
    put16(out, static_cast<uint16_t>(value & 0xFFFF));
    put16(out, static_cast<uint16_t>(value >> 16));
}

bool writeWav(const std::string& path, const std::vector<int16_t>& samples) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, out);
    put32(out, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, out);
    put32(out, 16);         // fmt chunk size
    put16(out, 1);          // PCM
    put16(out, 1);          // mono
    put32(out, kRate);      // sample rate
    put32(out, kRate * 2);  // bytes per second
    put16(out, 2);          // bytes per frame
    put16(out, 16);         // bits per sample
    std::fwrite("data", 1, 4, out);
    put32(out, dataBytes);
    for (int16_t sample : samples) {
        put16(out, static_cast<uint16_t>(sample));
    }
    return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    for (const Sound& sound : kSounds) {
        const std::string path = std::string(argv[1]) + "/" + sound.file;
        if (!writeWav(path, render(sound.pieces))) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
