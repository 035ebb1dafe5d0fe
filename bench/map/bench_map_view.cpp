// The map view on the real map page (offscreen, shown): a playback track of a tenth of a day and
// of a day drawn whole, and a day's track reaching the page while a 10-ms timer ticks on the GUI
// thread; a zoom step on a track of a million points; a position of a vehicle with an eight-hour
// trail against one without a trail, each drawn and painted; and the share of the GUI thread
// that 1,000 vehicles of a simulated platform reporting once a second take through the real SDK
// (its callbacks, the sentence parser and the view, as in the program). The goals are printed
// beside the figures of the same run, from the GUI thread's CPU time (the CPU column), which a
// loaded machine stretches less than the real time. The fleet and the day's track with a timer
// run twice: as the machine is, then with a load the bench starts itself (one busy process for
// every two cores, or BENCH_MAP_LOAD_PROCESSES); each beside its goal and its baseline under the
// same load (the timer alone on an idle GUI thread; the map shown with the fleet online before
// any vehicle reports).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/controller/Client.h"
#include "client/foundation/AppFolders.h"
#include "client/foundation/InitLanguage.h"
#include "client/map/MapView.h"
#include "client/map/bridge/GoogleMapView.h"
#include "client/services/map/GPSRMCParse.h"
#include "tests/support/TempFolder.h"
#include "tools/platform-sim/app/SimPlatform.h"
#include "tools/platform-sim/app/SimVehicles.h"

namespace {

constexpr int kFleet = 1000;
constexpr int kDayPoints = 86400;
constexpr int kEightHours = 8 * 3600;
constexpr int kTrackCap = 1000000;  // the controller's cap of a track
constexpr int kTickMs = 10;

// Busy processes, one for every two cores (or BENCH_MAP_LOAD_PROCESSES), while it lives: each
// spins without a pause, as other programs of a loaded machine would.
class BusyLoad {
public:
    static int countWanted() {
        bool given = false;
        const int wanted = qEnvironmentVariableIntValue("BENCH_MAP_LOAD_PROCESSES", &given);
        return given ? wanted : int(std::max(1u, std::thread::hardware_concurrency() / 2));
    }
    BusyLoad() {
        for (int i = 0, count = countWanted(); i < count; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                for (volatile unsigned long spin = 0;; spin = spin + 1) {
                }
            }
            if (child > 0) {
                m_children.push_back(child);
            }
        }
    }
    ~BusyLoad() {
        for (pid_t child : m_children) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }
    BusyLoad(const BusyLoad&) = delete;
    BusyLoad& operator=(const BusyLoad&) = delete;

private:
    std::vector<pid_t> m_children;
};

// Whether a run is the baseline or under the bench's own load (the benchmark's argument).
enum class Load { Baseline = 0, Busy = 1 };

const char* loadName(int64_t arg) {
    return Load(arg) == Load::Busy ? "loaded" : "baseline";
}

// The load a run asks for: none for the baseline.
std::unique_ptr<BusyLoad> loadFor(const benchmark::State& state) {
    return Load(state.range(0)) == Load::Busy ? std::make_unique<BusyLoad>() : nullptr;
}

// Figures of this run, by name, printed with their goals at the end.
std::map<std::string, double>& Figures() {
    static std::map<std::string, double> figures;
    return figures;
}

QVariant Evaluate(CMapView& view, const QString& script) {
    view.webView()->flushCalls();
    return view.webView()->page()->mainFrame()->evaluateJavaScript(script);
}

// A shown map view on the loaded page, or null when the page does not report within 30 s.
std::unique_ptr<CMapView> ReadyView(bool live) {
    auto view = std::make_unique<CMapView>();
    if (live) {
        // As the monitor page sets it up: only the first vehicle leaves a trail.
        view->connectLiveGps();
        view->setShowPathEnable(false);
    } else {
        view->connectPlaybackGps();
    }
    view->resize(800, 600);
    view->show();
    QElapsedTimer clock;
    clock.start();
    while (!view->isReady() && clock.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    if (!view->isReady()) {
        view.reset();
    }
    return view;
}

// The page has every call and has drawn it.
void DrawnAndPainted(CMapView& view) {
    while (view.trackPointsPending() > 0) {
        QCoreApplication::processEvents();
    }
    Evaluate(view, QStringLiteral("drawNow()"));
    while (
        Evaluate(view, QStringLiteral("layers.tracks[0] && layers.tracks[0].drawing")).toBool()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    QCoreApplication::processEvents();
}

// ---- A playback track ----

void BM_PlaybackTrack(benchmark::State& state) {
    std::unique_ptr<CMapView> view = ReadyView(false);
    if (!view) {
        state.SkipWithError("the map page did not report its load");
        return;
    }
    const int points = int(state.range(0));
    for (auto _ : state) {
        view->cleanGpsPath(QString());
        view->setCenter(39.9, 116.4);
        for (int i = 0; i < points; ++i) {
            // A drive around the town, one point a second.
            view->setGpsPath(QString(), 39.9 + 0.05 * std::sin(i * 1e-4),
                             116.4 + 0.05 * std::cos(i * 7e-5));
        }
        DrawnAndPainted(*view);
    }
    const int drawn = Evaluate(*view, QStringLiteral("tracks[0] ? tracks[0].length : 0")).toInt();
    if (drawn != points) {
        state.SkipWithError("the page did not get every point");
    }
    state.SetItemsProcessed(state.iterations() * points);
}
BENCHMARK(BM_PlaybackTrack)
    ->Arg(kDayPoints / 10)
    ->Arg(kDayPoints)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A point of a drive around the town, one a second.
void PushDrivePoint(CMapView& view, int i) {
    view.setGpsPath(QString(), 39.9 + 0.05 * std::sin(i * 1e-4), 116.4 + 0.05 * std::cos(i * 7e-5));
}

// The longest gap between two ticks of a 10-ms timer on the GUI thread while it lives.
class Ticker {
public:
    Ticker() {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longestMs = std::max(m_longestMs, m_sinceLast.restart()); });
        m_sinceLast.start();
        m_timer.start(kTickMs);
    }
    qint64 longestGapMs() const { return std::max(m_longestMs, m_sinceLast.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    qint64 m_longestMs = 0;
};

// The longest gap of the same timer on an idle GUI thread for that long: what the machine's load
// alone makes of it (the baseline beside the track's figure).
qint64 IdleTickerGapMs(int ms) {
    const Ticker ticker;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return ticker.longestGapMs();
}

// A day's track from the playback page's calls until the page holds and has drawn every point,
// the event loop running with a 10-ms timer on the GUI thread.
void BM_DayTrackWithTicker(benchmark::State& state) {
    std::unique_ptr<CMapView> view = ReadyView(false);
    if (!view) {
        state.SkipWithError("the map page did not report its load");
        return;
    }
    qint64 longestGapMs = 0;
    const std::unique_ptr<BusyLoad> load = loadFor(state);
    for (auto _ : state) {
        view->cleanGpsPath(QString());
        QCoreApplication::processEvents();
        const Ticker ticker;
        view->setCenter(39.9, 116.4);
        for (int i = 0; i < kDayPoints; ++i) {
            PushDrivePoint(*view, i);
        }
        while (view->trackPointsPending() > 0) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        Evaluate(*view, QStringLiteral("drawNow()"));
        // The page draws a long track over several frames.
        while (Evaluate(*view, QStringLiteral("layers.tracks[0].drawing")).toBool()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        QCoreApplication::processEvents();
        longestGapMs = std::max(longestGapMs, ticker.longestGapMs());
    }
    if (Evaluate(*view, QStringLiteral("tracks[0] ? tracks[0].length : 0")).toInt() != kDayPoints) {
        state.SkipWithError("the page did not get every point");
    }
    const qint64 idleGapMs = IdleTickerGapMs(1000);
    state.counters["longest_tick_gap_ms"] = double(longestGapMs);
    state.counters["idle_tick_gap_ms"] = double(idleGapMs);
    Figures()[std::string("day_track_longest_gap_ms ") + loadName(state.range(0))] =
        double(longestGapMs);
    Figures()[std::string("idle_tick_gap_ms ") + loadName(state.range(0))] = double(idleGapMs);
}
BENCHMARK(BM_DayTrackWithTicker)
    ->Arg(int(Load::Baseline))
    ->Arg(int(Load::Busy))
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One zoom step, in and out in turn, on a track at the controller's cap, the page drawn and the
// view painted.
void BM_ZoomStepOnAMillionPointTrack(benchmark::State& state) {
    std::unique_ptr<CMapView> view = ReadyView(false);
    if (!view) {
        state.SkipWithError("the map page did not report its load");
        return;
    }
    view->setCenter(39.9, 116.4);
    for (int i = 0; i < kTrackCap; ++i) {
        PushDrivePoint(*view, i);
    }
    DrawnAndPainted(*view);
    int step = 0;
    for (auto _ : state) {
        const int zoom = 12 + (step++ % 2);
        Evaluate(*view, QStringLiteral("map.setZoom(%1); drawNow();").arg(zoom));
        view->webView()->repaint();
    }
    if (Evaluate(*view, QStringLiteral("tracks[0] ? tracks[0].length : 0")).toInt() != kTrackCap) {
        state.SkipWithError("the page did not get every point");
    }
}
BENCHMARK(BM_ZoomStepOnAMillionPointTrack)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- One position, with and without a trail ----

// Positions of one vehicle moving round its block, the page drawn and the view painted after
// each; `trail` gives the vehicle its eight-hour trail first.
void Positions(benchmark::State& state, bool trail) {
    std::unique_ptr<CMapView> view = ReadyView(true);
    if (!view) {
        state.SkipWithError("the map page did not report its load");
        return;
    }
    GpsPosition position{};
    position.speed = 40;
    long long n = 0;
    const auto move = [&](const QString& id, int step) {
        position.latitude = 39.9 + 0.003 * std::cos(step * 0.05);
        position.longitude = 116.4 + 0.004 * std::sin(step * 0.05);
        position.course = float((step * 3) % 360);
        view->setGpsLocation(id, &position);
    };
    // Marker 0 leaves a trail; marker 1 does not.
    move(QStringLiteral("trailed"), 0);
    move(QStringLiteral("plain"), 0);
    const QString id = trail ? QStringLiteral("trailed") : QStringLiteral("plain");
    if (trail) {
        for (int step = 1; step <= kEightHours; ++step) {
            move(id, step);
        }
    }
    DrawnAndPainted(*view);
    n = trail ? kEightHours : 0;
    for (auto _ : state) {
        move(id, int(++n));
        DrawnAndPainted(*view);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PositionNoTrail(benchmark::State& state) {
    Positions(state, false);
}
BENCHMARK(BM_PositionNoTrail)->Iterations(500)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PositionEightHourTrail(benchmark::State& state) {
    Positions(state, true);
}
BENCHMARK(BM_PositionEightHourTrail)->Iterations(500)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---- A fleet ----

// The calling thread's CPU time.
double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The controller logged in to a simulated platform of kFleet recorders, each online, or an
// error text.
std::string LogInToFleet(CSimPlatform& platform) {
    if (!platform.Start()) {
        return "the simulated platform did not start";
    }
    CClient* client = CClient::instance();
    client->init();
    if (client->login(QStringLiteral("127.0.0.1"), QString::number(platform.Cms().Port()),
                      QStringLiteral("admin"), QStringLiteral("admin")) != 0) {
        return "the log-in failed";
    }
    client->updateDeviceInfo();
    const QString last = QString::fromStdString(platform.DeviceIds().back());
    QElapsedTimer clock;
    clock.start();
    while (client->getDeviceStatus(last) != 1 && clock.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return client->getDeviceStatus(last) == 1 ? std::string() : "the recorders did not come online";
}

// Pushes the vehicles' upload texts from the simulated device server, kFleet a second spread
// evenly over the second, on a thread of its own while it lives.
class FleetFeeder {
public:
    explicit FleetFeeder(CSimPlatform& platform) : m_platform(platform) {}
    ~FleetFeeder() { stop(); }
    void start() {
        m_stop = false;
        m_thread = std::thread([this] { run(); });
    }
    void stop() {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    long long pushed() const { return m_pushed; }
    // One text from every vehicle, at once.
    void pushRound() {
        for (int vehicle = 0; vehicle < kFleet; ++vehicle) {
            push(vehicle, 0);
        }
    }

private:
    void push(int vehicle, int step) {
        m_platform.Dms().PushCarInfo(
            m_platform.DeviceIds()[size_t(vehicle)], 0,
            SimVehicleUploadText(SimVehicleRoutePoint(vehicle, step), 1796083199LL + step));
        ++m_pushed;
    }
    void run() {
        const auto start = std::chrono::steady_clock::now();
        for (long long n = 0; !m_stop; ++n) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(n * 1000000 / kFleet));
            push(int(n % kFleet), int(1 + n / kFleet));
        }
    }

    CSimPlatform& m_platform;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_pushed{0};
};

// 1,000 vehicles each reporting once a second for five seconds, through the real SDK: the texts
// reach the GUI thread as the SDK's callbacks post them, where the controller parses and stores
// them and the live map draws them. The GUI thread's busy share (its CPU time over the real time)
// is the figure.
void BM_FleetOfAThousand(benchmark::State& state) {
    SimPlatformOptions options;
    options.devices = kFleet;
    CSimPlatform platform(options);
    const std::string failed = LogInToFleet(platform);
    if (!failed.empty()) {
        state.SkipWithError(failed.c_str());
        return;
    }
    std::unique_ptr<CMapView> view = ReadyView(true);
    if (!view) {
        state.SkipWithError("the map page did not report its load");
        return;
    }
    const std::unique_ptr<BusyLoad> load = loadFor(state);
    // The GUI thread's share with the map shown and the fleet online, before any vehicle
    // reports (the baseline).
    double idle = 0;
    {
        const double cpuBefore = ThreadCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 2000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        idle = 100.0 * (ThreadCpuSeconds() - cpuBefore) * 1e9 / double(clock.nsecsElapsed());
    }
    FleetFeeder feeder(platform);
    // Every vehicle on the map first.
    int fixes = 0;
    QObject::connect(CClient::instance(), &CClient::setGPS, view.get(),
                     [&](QString, void*) { ++fixes; });
    feeder.pushRound();
    QElapsedTimer wait;
    wait.start();
    while (fixes < kFleet && wait.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    DrawnAndPainted(*view);
    double busy = 0;
    for (auto _ : state) {
        constexpr int kSeconds = 5;
        const int fixesBefore = fixes;
        const double cpuBefore = ThreadCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        feeder.start();
        while (clock.elapsed() < kSeconds * 1000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        feeder.stop();
        const double elapsedNs = double(clock.nsecsElapsed());
        busy = 100.0 * (ThreadCpuSeconds() - cpuBefore) * 1e9 / elapsedNs;
        state.counters["fixes_per_s"] = double(fixes - fixesBefore) * 1e9 / elapsedNs;
    }
    state.counters["gui_busy_percent"] = busy;
    state.counters["gui_idle_percent"] = idle;
    Figures()[std::string("fleet_busy_percent ") + loadName(state.range(0))] = busy;
    Figures()[std::string("fleet_idle_percent ") + loadName(state.range(0))] = idle;
    view.reset();
    // The session ends before the platform does.
    CClient::release();
}
BENCHMARK(BM_FleetOfAThousand)
    ->Arg(int(Load::Baseline))
    ->Arg(int(Load::Busy))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Keeps each run's time per iteration for the goals.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!run.error_occurred) {
                Figures()[run.benchmark_name()] =
                    run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void PrintGoals() {
    std::map<std::string, double>& f = Figures();
    const auto have = [&](const char* name) { return f.count(name) > 0; };
    const char* small = "BM_PlaybackTrack/8640/iterations:3/real_time";
    const char* day = "BM_PlaybackTrack/86400/iterations:3/real_time";
    if (have(small) && have(day)) {
        std::printf("goal: a day's track in at most 12x a tenth's and at most 1 s: %.2fx, %.3f s\n",
                    f[day] / f[small], f[day]);
    }
    const char* plain = "BM_PositionNoTrail/iterations:500/real_time";
    const char* trailed = "BM_PositionEightHourTrail/iterations:500/real_time";
    if (have(plain) && have(trailed)) {
        std::printf("goal: a position with an 8-hour trail at most 1.5x one without: %.2fx\n",
                    f[trailed] / f[plain]);
    }
    for (const char* load : {"baseline", "loaded"}) {
        const std::string ticked = std::string("BM_DayTrackWithTicker/") +
                                   (load[0] == 'b' ? "0" : "1") + "/iterations:3/real_time";
        const std::string gap = std::string("day_track_longest_gap_ms ") + load;
        const std::string idle = std::string("idle_tick_gap_ms ") + load;
        if (have(ticked.c_str()) && have(gap.c_str())) {
            std::printf(
                "goal: a day's track at the page in at most 0.5 s with a 10-ms timer "
                "ticking, its longest gap under 100 ms (%s): %.3f s, %.0f ms; the timer alone "
                "on an idle GUI thread: %.0f ms\n",
                load, f[ticked], f[gap], f[idle]);
        }
    }
    const char* zoom = "BM_ZoomStepOnAMillionPointTrack/iterations:20/real_time";
    if (have(zoom)) {
        std::printf(
            "goal: a zoom step on a 1,000,000-point track at most 100 ms of the GUI "
            "thread: %.0f ms\n",
            f[zoom] * 1000);
    }
    for (const char* load : {"baseline", "loaded"}) {
        const std::string busy = std::string("fleet_busy_percent ") + load;
        const std::string idle = std::string("fleet_idle_percent ") + load;
        if (have(busy.c_str())) {
            std::printf(
                "goal: 1,000 vehicles once a second, the SDK's callbacks and the parser "
                "included, at most 10%% of the GUI thread (%s): %.1f%%; the map shown with the "
                "fleet online before any vehicle reports: %.1f%%\n",
                load, f[busy], f[idle]);
        }
    }
    double average[3] = {};
    getloadavg(average, 3);
    std::printf("loaded: %d busy processes beside the machine's own; load average now %.1f\n",
                BusyLoad::countWanted(), average[0]);
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const sendral::test::TempFolder home("bench-map-view");
    // The built resources beside the program: the page with its map library.
    CInitLanguage::instance()->init(QString::fromStdString(home.Path()), resourceFolder());
    CClient::instance();
    benchmark::Initialize(&argc, argv);
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintGoals();
    CClient::release();
    CInitLanguage::release();
    return 0;
}
