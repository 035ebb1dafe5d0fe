// Measures the ffmpeg decoding floor of a clip: CPU time of all pictures less that of one.

#include "bench/support/FfmpegFloor.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/support/CpuTime.h"

extern char** environ;

namespace {

struct Run {
    bool ok = false;
    double cpuSeconds = 0;
    long pictures = 0;
};

// The pixel conversion options of a floor: none, or every picture to pixelFormat with the
// bilinear scaler on one thread.
std::string ConvertOptions(const std::string& pixelFormat) {
    return pixelFormat.empty() ? std::string()
                               : " -filter_threads 1 -sws_flags bilinear -pix_fmt " + pixelFormat;
}

// One ffmpeg run; the pictures are the last "frame=" of its progress report.
Run Decode(const std::string& clipPath, const std::string& input, const std::string& limit,
           const std::string& pixelFormat) {
    const std::string cmd = "ffmpeg -hide_banner -loglevel error -nostats -threads 1 " + input +
                            " -i '" + clipPath + "' " + limit + ConvertOptions(pixelFormat) +
                            " -progress pipe:1 -f null - 2>/dev/null";
    Run run;
    const double before = RusageCpuSeconds(RUSAGE_CHILDREN);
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
    run.cpuSeconds = RusageCpuSeconds(RUSAGE_CHILDREN) - before;
    return run;
}

// One of ffmpeg's progress reports: when it came, the pictures decoded by then and the CPU
// ffmpeg had used by then.
struct Report {
    std::chrono::steady_clock::time_point at;
    long pictures = 0;
    double cpuSeconds = 0;
};

// Writes all of [data, data + length) into fd; false when the reader has gone.
bool WriteAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Feeds ffmpeg (pid) the schedule's pieces through `in` at their times while reading its progress
// reports from `out`, all on the calling thread so that no other thread of this process works
// for the floor; closes both. Returns the reports, taken when each arrived.
std::vector<Report> FeedAndRead(pid_t pid, int in, int out, const std::string& bytes,
                                const std::vector<PacedPiece>& schedule,
                                std::chrono::steady_clock::time_point start) {
    using std::chrono::steady_clock;
    std::vector<Report> reports;
    long pictures = 0;
    std::string text;  // progress text not yet ended by a newline
    size_t next = 0;
    for (;;) {
        int waitMs = -1;
        if (in >= 0) {
            if (next == schedule.size() || schedule[next].offset > bytes.size() ||
                schedule[next].length > bytes.size() - schedule[next].offset) {
                close(in);  // all fed: ffmpeg sees the end of its input
                in = -1;
                continue;
            }
            const auto due = start + std::chrono::milliseconds(schedule[next].dueMs);
            const auto now = steady_clock::now();
            if (now >= due) {
                const PacedPiece& piece = schedule[next++];
                if (!WriteAll(in, bytes.data() + piece.offset, piece.length)) {
                    close(in);
                    in = -1;
                }
                continue;
            }
            waitMs =
                static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(due - now).count());
        }
        pollfd ready{out, POLLIN, 0};
        const int polled = poll(&ready, 1, waitMs);
        if (polled <= 0) {
            continue;  // a piece is due, or a signal came
        }
        char buffer[4096];
        const ssize_t n = read(out, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;  // ffmpeg has ended
        }
        text.append(buffer, static_cast<size_t>(n));
        size_t lineEnd;
        while ((lineEnd = text.find('\n')) != std::string::npos) {
            const std::string line = text.substr(0, lineEnd);
            text.erase(0, lineEnd + 1);
            if (line.compare(0, 6, "frame=") == 0) {
                pictures = std::atol(line.c_str() + 6);
            } else if (line.compare(0, 17, "progress=continue") == 0) {
                reports.push_back({steady_clock::now(), pictures, ProcessThreadsCpuSeconds(pid)});
            }
        }
    }
    if (in >= 0) {
        close(in);
    }
    close(out);
    return reports;
}

}  // namespace

FfmpegFloor MeasurePacedFfmpegFloor(const std::string& clipPath, const std::string& pixelFormat,
                                    const std::vector<PacedPiece>& schedule, int64_t skipMs) {
    FfmpegFloor floor;
    std::ifstream file(clipPath, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (bytes.empty() || schedule.empty()) {
        return floor;
    }
    // Small probes: a program stream names no streams up front, and ffmpeg would otherwise wait
    // for seconds of it before decoding the first picture.
    const std::string cmd =
        "exec ffmpeg -hide_banner -loglevel error -nostats -nostdin -threads 1 -probesize 32768 "
        "-analyzeduration 200000 -f mpeg -i pipe:0" +
        ConvertOptions(pixelFormat) + " -stats_period 0.2 -progress pipe:1 -f null - 2>/dev/null";
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) {
        return floor;
    }
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return floor;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const char* argv[] = {"sh", "-c", cmd.c_str(), nullptr};
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (spawned != 0) {
        close(in[1]);
        close(out[0]);
        return floor;
    }
    // ffmpeg ending early must not end this process on a write to its pipe.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    const auto start = std::chrono::steady_clock::now();
    const std::vector<Report> reports = FeedAndRead(pid, in[1], out[0], bytes, schedule, start);
    const auto fed = start + std::chrono::milliseconds(schedule.back().dueMs);
    int status = 0;
    const bool ended =
        waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    sigaction(SIGPIPE, &previous, nullptr);
    // From the first report past the start to the last one while the stream was still arriving.
    const Report* first = nullptr;
    const Report* last = nullptr;
    for (const Report& r : reports) {
        if (r.at >= start + std::chrono::milliseconds(skipMs) && r.at <= fed) {
            if (first == nullptr) {
                first = &r;
            }
            last = &r;
        }
    }
    if (!ended || first == nullptr || last->pictures <= first->pictures) {
        return floor;
    }
    floor.ok = true;
    floor.cpuSeconds = last->cpuSeconds - first->cpuSeconds;
    floor.pictures = last->pictures - first->pictures;
    return floor;
}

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
