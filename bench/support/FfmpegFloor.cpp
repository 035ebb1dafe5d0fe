// Measures the ffmpeg decoding floor of a clip: CPU time of all pictures less that of one.

#include "bench/support/FfmpegFloor.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

double ChildCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Run {
    bool ok = false;
    double cpuSeconds = 0;
    long pictures = 0;
};

// One ffmpeg run; the pictures are the last "frame=" of its progress report.
Run Decode(const std::string& clipPath, const std::string& input, const std::string& limit,
           const std::string& pixelFormat) {
    const std::string convert =
        pixelFormat.empty() ? "" : " -filter_threads 1 -sws_flags bilinear -pix_fmt " + pixelFormat;
    const std::string cmd = "ffmpeg -hide_banner -loglevel error -nostats -threads 1 " + input +
                            " -i '" + clipPath + "' " + limit + convert +
                            " -progress pipe:1 -f null - 2>/dev/null";
    Run run;
    const double before = ChildCpuSeconds();
    FILE* out = popen(cmd.c_str(), "r");
    if (out == nullptr) {
        return run;
    }
    char line[256];
    while (std::fgets(line, sizeof line, out) != nullptr) {
        if (std::strncmp(line, "frame=", 6) == 0) {
            run.pictures = std::atol(line + 6);
        }
    }
    run.ok = pclose(out) == 0 && run.pictures > 0;
    run.cpuSeconds = ChildCpuSeconds() - before;
    return run;
}

}  // namespace

FfmpegFloor MeasureFfmpegFloor(const std::string& clipPath, const std::string& pixelFormat) {
    FfmpegFloor floor;
    const Run all =
        Decode(clipPath, "-stream_loop " + std::to_string(kFloorPlays - 1), "", pixelFormat);
    const Run one = Decode(clipPath, "", "-frames:v 1", pixelFormat);
    if (!all.ok || !one.ok || all.pictures <= one.pictures) {
        return floor;
    }
    // Some clips (with pictures reordered) are decoded kFloorPlays times over but counted once;
    // their floor would then be kFloorPlays times too high, so it is refused instead.
    const Run once = Decode(clipPath, "", "", pixelFormat);
    if (!once.ok || all.pictures != once.pictures * kFloorPlays) {
        return floor;
    }
    floor.ok = true;
    floor.cpuSeconds = all.cpuSeconds > one.cpuSeconds ? all.cpuSeconds - one.cpuSeconds : 0;
    floor.pictures = all.pictures - one.pictures;
    return floor;
}
