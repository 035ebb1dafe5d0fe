#pragma once
// The floor the decoding benchmarks compare with: the ffmpeg command decoding the same clip with
// nothing shown, on one thread; optionally also converting every picture to the pixel format a
// window is given (the work the player does for each picture it shows). The cost of starting the
// program and opening the clip is taken out: a run that decodes one picture is subtracted from a
// run that decodes them all, and the pictures are those ffmpeg reports it decoded. That run
// plays the clip kFloorPlays times over, so that the start it subtracts (about as much CPU as
// decoding a short clip once, and as unsteady) is a small part of what it measures.

#include <string>

constexpr int kFloorPlays = 10;

struct FfmpegFloor {
    bool ok = false;        // false as well when ffmpeg did not report every play of the clip
    double cpuSeconds = 0;  // of the pictures beyond the first
    long pictures = 0;      // decoded beyond the first
    double CpuMicrosPerPicture() const { return pictures > 0 ? cpuSeconds / pictures * 1e6 : 0; }
};

// pixelFormat: empty for decoding alone, or an ffmpeg pixel format name ("bgra") that every
// picture is converted to with the bilinear scaler on one thread.
FfmpegFloor MeasureFfmpegFloor(const std::string& clipPath, const std::string& pixelFormat = "");
