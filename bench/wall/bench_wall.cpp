// The video wall under load, on the offscreen platform:
//   BM_WallFeed/16 and /64: every window fed 25 pictures a second (640 x 360 BGRA) from its own
//     decoding thread for one second while the GUI thread runs its event loop (it sleeps when
//     there is nothing to do). Counters:
//       gui_us_per_painted  GUI-thread CPU time per painted picture;
//       floor_us, floor_cold_us, floor_shared_us
//                           three floors, each the time to copy one window's pixels once: a
//                           window-sized picture copied row by row into a wall-sized image at
//                           the window's place, every window's place in turn, measured in the
//                           same run on the GUI thread. They differ only in where the picture
//                           is when the copy starts:
//         floor_us          in this core's cache: the same picture copied again and again (what
//                           the copy costs when nothing has to come from memory);
//         floor_cold_us     in no cache at all: the pictures cycled through add up to more than
//                           the last-level cache;
//         floor_shared_us   just written by another thread on another core, as a decoding
//                           thread writes each fitted picture before the GUI thread copies it:
//                           the picture's lines sit in that core's cache and the window's place
//                           in the wall-sized image is not in this core's cache either. This is
//                           the cache state the wall's one copy of a picture meets, so it is the
//                           floor the wall can reach (the median copy, so that a copy the
//                           scheduler interrupted on a loaded machine does not count);
//       x_floor             gui_us_per_painted / floor_us (the goal is at most 5);
//       x_floor_shared      gui_us_per_painted / floor_shared_us: how many times its one copy
//                           the GUI thread spends on a picture;
//       gui_busy            share of the second the GUI thread was on the CPU (the goal at 64
//                           windows is at most 0.5, so clicks and drags stay immediate);
//       painted_per_s, delivered_per_s  pictures painted and delivered per second (painted
//                           below delivered: pictures replaced before the GUI thread took them).
//   BM_LayoutChange: a live wall going 4 -> 64 -> 4 windows (the pool reused after the first
//     round).
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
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

// The window's places on a wall-sized image, in the order of the windows.
std::vector<QRect> windowPlaces(const CVideoWnd& wall, const QRect& screen) {
    std::vector<QRect> places;
    for (int i = 0; i < wall.GetWndCount(); ++i) {
        const CRenderFrame* frame = wall.GetWidget(wall.GetWndHandle(i))->renderFrame();
        places.push_back(QRect(frame->mapTo(&wall, QPoint(0, 0)), frame->size()) & screen);
    }
    return places;
}

void copyToPlace(QImage& screen, const QRect& r, const QImage& picture) {
    for (int y = 0; y < r.height(); ++y) {
        std::memcpy(screen.scanLine(r.y() + y) + r.x() * 4, picture.constScanLine(y),
                    static_cast<size_t>(r.width()) * 4);
    }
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
    const std::vector<QRect> places = windowPlaces(wall, screen.rect());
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
            copyToPlace(screen, places[i], pictures[round * places.size() + i]);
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

// Pins a thread to one CPU; false when it may not run there.
bool pinTo(pthread_t thread, int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return pthread_setaffinity_np(thread, sizeof set, &set) == 0;
}

// The shared floor: microseconds to copy one window's pixels once, every window's place in
// turn, where each picture was written by another thread on another core just before the copy
// (the writer writes one picture, the copy follows, then the writer writes the next). The
// median copy, so that a copy interrupted by the scheduler does not count.
double sharedFloorUs(const CVideoWnd& wall) {
    QImage screen(wall.size(), QImage::Format_RGB32);
    screen.fill(Qt::black);
    const std::vector<QRect> places = windowPlaces(wall, screen.rect());
    if (places.empty()) {
        return 0;
    }
    struct Target {
        uchar* bits;
        qsizetype bytesPerLine;
        int width;
        int height;
    };
    std::vector<QImage> pictures;
    std::vector<Target> targets;  // what the writer writes, taken here: it never touches a QImage
    for (const QRect& r : places) {
        pictures.emplace_back(r.size(), QImage::Format_RGB32);
        QImage& picture = pictures.back();
        targets.push_back({picture.bits(), picture.bytesPerLine(), r.width(), r.height()});
    }
    // This thread stays on the core it is on, the writer runs on another one it may use.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int here = sched_getcpu();
    const bool pinned = here >= 0 &&
                        pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed) == 0 &&
                        pinTo(pthread_self(), here);
    int otherCpu = -1;
    for (int cpu = 0; pinned && cpu < CPU_SETSIZE && otherCpu < 0; ++cpu) {
        if (cpu != here && CPU_ISSET(cpu, &allowed)) {
            otherCpu = cpu;
        }
    }
    std::atomic<long> written{0};  // pictures written so far
    std::atomic<long> copied{0};   // pictures copied so far
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        if (otherCpu >= 0) {
            pinTo(pthread_self(), otherCpu);
        }
        for (long n = 0;; ++n) {
            while (copied.load(std::memory_order_acquire) < n) {
                if (stop.load()) {
                    return;
                }
                std::this_thread::yield();
            }
            const Target& t = targets[static_cast<size_t>(n) % targets.size()];
            const uint32_t pixel = 0xff000000u | static_cast<uint32_t>(n & 0xffffff);
            for (int y = 0; y < t.height; ++y) {
                std::fill_n(reinterpret_cast<uint32_t*>(t.bits + y * t.bytesPerLine), t.width,
                            pixel);
            }
            written.store(n + 1, std::memory_order_release);
        }
    });
    std::vector<double> copyUs;
    QElapsedTimer timer;
    timer.start();
    for (long n = 0; timer.elapsed() < 200 || n % static_cast<long>(places.size()) != 0; ++n) {
        while (written.load(std::memory_order_acquire) <= n) {
            std::this_thread::yield();
        }
        const size_t i = static_cast<size_t>(n) % places.size();
        const auto start = std::chrono::steady_clock::now();
        copyToPlace(screen, places[i], pictures[i]);
        const auto end = std::chrono::steady_clock::now();
        copied.store(n + 1, std::memory_order_release);
        copyUs.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    stop = true;
    writer.join();
    benchmark::DoNotOptimize(screen.constBits());
    if (pinned) {
        pthread_setaffinity_np(pthread_self(), sizeof allowed, &allowed);
    }
    std::nth_element(copyUs.begin(), copyUs.begin() + copyUs.size() / 2, copyUs.end());
    return copyUs[copyUs.size() / 2];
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
    const double sharedFloor = sharedFloorUs(wall);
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
    state.counters["floor_shared_us"] = sharedFloor;
    state.counters["x_floor"] = floors.warmUs > 0 ? perPainted / floors.warmUs : 0;
    state.counters["x_floor_shared"] = sharedFloor > 0 ? perPainted / sharedFloor : 0;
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
