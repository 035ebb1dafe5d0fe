// The video wall under load, on the offscreen platform:
//   BM_WallFeed/16 and /64: every window fed 25 pictures a second (640 x 360 BGRA) from its own
//     decoding thread for one second; GUI-thread CPU time per painted picture and pictures
//     painted per second.
//   BM_LayoutChange: a live wall going 4 -> 64 -> 4 windows (the pool reused after the first
//     round).
#include <benchmark/benchmark.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "client/foundation/InitLanguage.h"
#include "client/wall/RenderFrame.h"
#include "client/wall/VideoWnd.h"
#include "platform/render/FrameRegistry.h"

namespace {

constexpr int kFps = 25;
constexpr int kWidth = 640, kHeight = 360;

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

long paintedTotal(const CVideoWnd& wall) {
    long n = 0;
    for (int i = 0; i < wall.GetWndCount(); ++i) {
        n += wall.GetWidget(wall.GetWndHandle(i))->renderFrame()->paintedPictures();
    }
    return n;
}

void BM_WallFeed(benchmark::State& state) {
    const int windows = static_cast<int>(state.range(0));
    CVideoWnd wall;
    wall.InitWnd(CVideoWnd::kLiveWindows, 256, true);
    wall.SetShowWndNum(windows, 0);
    wall.resize(1280, 720);
    wall.show();
    QApplication::processEvents();
    std::vector<uint8_t> picture(static_cast<size_t>(kWidth) * kHeight * 4, 0x80);
    sendral::render::VideoFrame frame;
    frame.width = kWidth;
    frame.height = kHeight;
    frame.stride = kWidth * 4;
    frame.data = picture.data();

    double guiSeconds = 0;
    long painted = 0;
    long delivered = 0;
    for (auto _ : state) {
        std::atomic<bool> run{true};
        std::atomic<long> sent{0};
        std::vector<std::thread> decoders;
        for (int i = 0; i < windows; ++i) {
            void* handle = wall.GetWndHandle(i);
            decoders.emplace_back([&, handle] {
                auto next = std::chrono::steady_clock::now();
                while (run.load()) {
                    sendral::render::FrameRegistry::Instance().Deliver(handle, frame);
                    sent.fetch_add(1);
                    next += std::chrono::milliseconds(1000 / kFps);
                    std::this_thread::sleep_until(next);
                }
            });
        }
        const long paintedBefore = paintedTotal(wall);
        const double cpuBefore = threadCpuSeconds();
        QElapsedTimer second;
        second.start();
        while (second.elapsed() < 1000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        guiSeconds += threadCpuSeconds() - cpuBefore;
        painted += paintedTotal(wall) - paintedBefore;
        run = false;
        for (std::thread& t : decoders) {
            t.join();
        }
        delivered += sent.load();
    }
    state.counters["gui_us_per_painted"] = painted > 0 ? guiSeconds * 1e6 / painted : 0;
    state.counters["painted_per_s"] =
        benchmark::Counter(static_cast<double>(painted), benchmark::Counter::kIsRate);
    state.counters["delivered_per_s"] =
        benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WallFeed)
    ->Arg(16)
    ->Arg(64)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_LayoutChange(benchmark::State& state) {
    CVideoWnd wall;
    wall.InitWnd(CVideoWnd::kLiveWindows, 256, true);
    wall.SetShowWndNum(4, 0);
    wall.resize(1280, 720);
    wall.show();
    QApplication::processEvents();
    for (auto _ : state) {
        wall.SetShowWndNum(64, 0);
        QApplication::processEvents();
        wall.SetShowWndNum(4, 0);
        QApplication::processEvents();
    }
    state.counters["windows_created"] = wall.GetCreatedCount();
}
BENCHMARK(BM_LayoutChange)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    CInitLanguage::instance()->init(QString());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    CInitLanguage::release();
    return 0;
}
