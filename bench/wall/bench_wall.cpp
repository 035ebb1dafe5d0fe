// The video wall under load, on the offscreen platform:
//   BM_WallFeed/16 and /64: every window fed 25 pictures a second (640 x 360 BGRA) from its own
//     decoding thread for one second while the GUI thread runs its event loop (it sleeps when
//     there is nothing to do). Counters:
//       gui_us_per_painted  GUI-thread CPU time per painted picture;
//       floor_us            copying one window's pixels once (a window-sized picture into a
//                           wall-sized image at the window's place), measured in the same run,
//                           from a picture already in the cache;
//       floor_cold_us       the same copy from a picture in no cache (a picture made on a
//                           decoding thread is at best in another core's cache): what the one
//                           copy the GUI thread must make can cost at worst;
//       x_floor             gui_us_per_painted / floor_us (the goal is at most 5);
//       gui_busy            share of the second the GUI thread was on the CPU (the goal at 64
//                           windows is at most 0.5, so clicks and drags stay immediate);
//       painted_per_s, delivered_per_s  pictures painted and delivered per second (painted
//                           below delivered: pictures replaced before the GUI thread took them).
//   BM_LayoutChange: a live wall going 4 -> 64 -> 4 windows (the pool reused after the first
//     round).
#include <benchmark/benchmark.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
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

// The floors: microseconds to copy one window's pixels once, row by row into a wall-sized image
// at the window's place, for every window in turn. Cold: each copy reads a picture that is in
// no cache (as a picture made on a decoding thread is not in the GUI thread's): the pictures
// cycled through add up to more than the last-level cache. Warm: the same picture each time.
struct CopyFloors {
    double coldUs = 0;
    double warmUs = 0;
};

CopyFloors copyFloors(const CVideoWnd& wall) {
    constexpr size_t kColdBytes = size_t{128} << 20;
    QImage screen(wall.size(), QImage::Format_RGB32);
    screen.fill(Qt::black);
    std::vector<QRect> places;
    for (int i = 0; i < wall.GetWndCount(); ++i) {
        const CRenderFrame* frame = wall.GetWidget(wall.GetWndHandle(i))->renderFrame();
        places.push_back(QRect(frame->mapTo(&wall, QPoint(0, 0)), frame->size()) & screen.rect());
    }
    size_t windowBytes = 0;
    for (const QRect& r : places) {
        windowBytes += static_cast<size_t>(r.width()) * r.height() * 4;
    }
    const size_t rounds = std::max<size_t>(1, kColdBytes / std::max<size_t>(1, windowBytes));
    std::vector<QImage> pictures;  // rounds x windows, each of its window's size
    for (size_t k = 0; k < rounds; ++k) {
        for (const QRect& r : places) {
            QImage picture(r.size(), QImage::Format_RGB32);
            picture.fill(QColor(0x80, 0x80, static_cast<int>(k & 0xff)));
            pictures.push_back(picture);
        }
    }
    auto copyAll = [&](size_t round) {
        for (size_t i = 0; i < places.size(); ++i) {
            const QRect& r = places[i];
            const QImage& picture = pictures[round * places.size() + i];
            for (int y = 0; y < r.height(); ++y) {
                std::memcpy(screen.scanLine(r.y() + y) + r.x() * 4, picture.constScanLine(y),
                            static_cast<size_t>(r.width()) * 4);
            }
        }
        benchmark::DoNotOptimize(screen.constBits());
    };
    auto perCopyUs = [&](bool cold) {
        long copies = 0;
        QElapsedTimer timer;
        timer.start();
        for (size_t round = 0; timer.elapsed() < 200; ++round) {
            copyAll(cold ? round % rounds : 0);
            copies += static_cast<long>(places.size());
        }
        return copies > 0 ? timer.nsecsElapsed() / 1e3 / copies : 0;
    };
    CopyFloors floors;
    floors.coldUs = perCopyUs(true);
    floors.warmUs = perCopyUs(false);
    return floors;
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

    const CopyFloors floors = copyFloors(wall);
    double guiSeconds = 0;
    double wallSeconds = 0;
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
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        guiSeconds += threadCpuSeconds() - cpuBefore;
        wallSeconds += second.nsecsElapsed() / 1e9;
        painted += paintedTotal(wall) - paintedBefore;
        run = false;
        for (std::thread& t : decoders) {
            t.join();
        }
        delivered += sent.load();
    }
    const double perPainted = painted > 0 ? guiSeconds * 1e6 / painted : 0;
    state.counters["gui_us_per_painted"] = perPainted;
    state.counters["floor_us"] = floors.warmUs;
    state.counters["floor_cold_us"] = floors.coldUs;
    state.counters["x_floor"] = floors.warmUs > 0 ? perPainted / floors.warmUs : 0;
    state.counters["gui_busy"] = wallSeconds > 0 ? guiSeconds / wallSeconds : 0;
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
