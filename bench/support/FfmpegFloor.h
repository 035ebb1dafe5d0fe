#pragma once
// The floor the decoding benchmarks compare with: the ffmpeg command decoding the same clip with
// nothing shown, on one thread; optionally also converting every picture to the pixel format a
// window is given (the work the player does for each picture it shows). The cost of starting the
// program and opening the clip is taken out: a run that decodes one picture is subtracted from a
// run that decodes them all, and the pictures are those ffmpeg reports it decoded. That run
// plays the clip kFloorPlays times over, so that the start it subtracts (about as much CPU as
// decoding a short clip once, and as unsteady) is a small part of what it measures.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kFloorPlays = 10;

struct FfmpegFloor {
    bool ok = false;        // false as well when ffmpeg did not report every play of the clip
    double cpuSeconds = 0;  // of the pictures measured: beyond the first, or within the window
    long pictures = 0;      // decoded beyond the first (paced: within the measured window)
    double CpuMicrosPerPicture() const { return pictures > 0 ? cpuSeconds / pictures * 1e6 : 0; }
};

// pixelFormat: empty for decoding alone, or an ffmpeg pixel format name ("bgra") that every
// picture is converted to with the bilinear scaler on one thread.
FfmpegFloor MeasureFfmpegFloor(const std::string& clipPath, const std::string& pixelFormat = "");

// One piece of a stream fed to ffmpeg at its pace: bytes [offset, offset + length) of the clip,
// written dueMs after the first piece.
struct PacedPiece {
    size_t offset = 0;
    size_t length = 0;
    int64_t dueMs = 0;
};

// The same command reading the clip from a pipe that the caller's schedule fills at the stream's
// own pace, as a live stream reaches a player: ffmpeg waits for bytes between pictures, as the
// player does. Measured between two of ffmpeg's progress reports, the first at least skipMs after
// the first piece (past its start and the stream's opening burst), the last when the clip ends.
FfmpegFloor MeasurePacedFfmpegFloor(const std::string& clipPath, const std::string& pixelFormat,
                                    const std::vector<PacedPiece>& schedule, int64_t skipMs);
