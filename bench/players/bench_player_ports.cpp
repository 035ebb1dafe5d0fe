// Decoding cost of the player engine: N ports each fed the same 720p H.264 program stream and
// drawing into a window with a counting sink, beside `ffmpeg -i clip -f null -` on the same clip
// (the floor). Reports CPU time per decoded picture and pictures delivered per second.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/CpuTime.h"
#include "bench/support/FfmpegFloor.h"
#include "platform/players/PlayerApi.h"
#include "platform/render/FrameRegistry.h"

namespace {

constexpr int kClipFrames = 100;  // 4 s at 25 pictures per second
// Far beyond what decoding 64 streams of 4 s takes on a slow machine; a stalled port ends the
// run with an error instead of a hang.
constexpr std::chrono::minutes kDeliveryLimit{5};

const std::string& ClipPath() {
    static const std::string path = [] {
        std::string p = "/tmp/bench-player-720p-" + std::to_string(getpid()) + ".mpg";
        std::string cmd =
            "ffmpeg -hide_banner -loglevel error -y -f lavfi "
            "-i testsrc=size=1280x720:rate=25 -t 4 -g 25 -bf 0 -pix_fmt yuv420p "
            "-c:v libx264 -f mpeg " +
            p;
        if (std::system(cmd.c_str()) != 0) {
            std::abort();
        }
        return p;
    }();
    return path;
}

std::vector<uint8_t> ClipBytes() {
    std::ifstream in(ClipPath(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct CountingSink : sendral::render::IFrameSink {
    void OnFrame(const sendral::render::VideoFrame&) override {
        if (++count == target) {
            std::lock_guard<std::mutex> lock(mutex);
            done.notify_all();
        }
    }
    std::atomic<int> count{0};
    int target = 0;
    std::mutex mutex;
    std::condition_variable done;
};

void BM_PlayerPorts(benchmark::State& state) {
    const int windows = static_cast<int>(state.range(0));
    const std::vector<uint8_t> clip = ClipBytes();
    double cpu = 0, wall = 0;
    long pictures = 0;
    for (auto _ : state) {
        CountingSink sink;
        // Every picture but the last of each stream (held until the next one starts) arrives.
        sink.target = windows * (kClipFrames - 1);
        std::vector<void*> handles;
        for (int i = 0; i < windows; ++i) {
            void* window = reinterpret_cast<void*>(static_cast<intptr_t>(0x9000 + i));
            sendral::render::FrameRegistry::Instance().Register(window, &sink);
            handles.push_back(window);
            H264_PLAY_SetStreamOpenMode(200 + i, PLAYER_STREAM_REALTIME);
            H264_PLAY_OpenStream(200 + i, nullptr, 0, 4096000);
            H264_PLAY_Play(200 + i, window);
        }
        double cpu0 = RusageCpuSeconds(RUSAGE_SELF);
        auto t0 = std::chrono::steady_clock::now();
        bool fed = true;
        for (int i = 0; i < windows && fed; ++i) {
            fed = H264_PLAY_InputData(200 + i, clip.data(), static_cast<int>(clip.size())) == 1;
        }
        bool delivered = false;
        if (fed) {
            std::unique_lock<std::mutex> lock(sink.mutex);
            delivered =
                sink.done.wait_for(lock, kDeliveryLimit, [&] { return sink.count >= sink.target; });
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu += RusageCpuSeconds(RUSAGE_SELF) - cpu0;
        pictures += sink.count;
        for (int i = 0; i < windows; ++i) {
            H264_PLAY_Stop(200 + i);
            H264_PLAY_CloseStream(200 + i);
            sendral::render::FrameRegistry::Instance().Unregister(handles[i]);
        }
        if (!fed) {
            state.SkipWithError("a port refused the clip (source buffer too small)");
            return;
        }
        if (!delivered) {
            state.SkipWithError("the pictures did not all arrive");
            return;
        }
    }
    state.counters["cpu_us_per_picture"] = cpu / pictures * 1e6;
    state.counters["pictures_per_s"] = pictures / wall;
}
BENCHMARK(BM_PlayerPorts)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Iterations(1)->UseRealTime();

// The floor: the ffmpeg command decoding the same clip with nothing shown, without its start.
void BM_FfmpegFloor(benchmark::State& state) {
    double cpu = 0;
    long pictures = 0;
    for (auto _ : state) {
        const FfmpegFloor floor = MeasureFfmpegFloor(ClipPath());
        if (!floor.ok) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        cpu += floor.cpuSeconds;
        pictures += floor.pictures;
    }
    state.counters["cpu_us_per_picture"] = pictures ? cpu / pictures * 1e6 : 0;
}
BENCHMARK(BM_FfmpegFloor)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
