#pragma once
// 16-bit PCM WAV files: the capture's file source reads them, tests write them.

#include <cstdint>
#include <string>
#include <vector>

namespace sendral::players {

struct WavSamples {
    int sampleRate = 0;
    int channels = 0;
    std::vector<int16_t> samples;  // interleaved
};

// Reads a RIFF/WAVE file of 16-bit PCM; false when it is not one (or cannot be read).
bool ReadWavFile(const std::string& path, WavSamples* out);
// Writes mono or interleaved 16-bit PCM; false when the file cannot be written.
bool WriteWavFile(const std::string& path, const WavSamples& wav);
// The first channel at the given rate (nearest earlier sample).
std::vector<int16_t> ResampleMono(const WavSamples& wav, int sampleRate);

}  // namespace sendral::players
