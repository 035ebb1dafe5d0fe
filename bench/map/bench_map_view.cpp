// The map view on the real map page (offscreen, shown): a playback track of a tenth of a day and
// of a day drawn whole; a position of a vehicle with an eight-hour trail against one without a
// trail, each drawn and painted; and the share of the GUI thread that 1,000 vehicles reporting
// once a second take. The goals are printed beside the figures of the same run, from the GUI
// thread's CPU time (the CPU column), which a loaded machine stretches less than the real time.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>

#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/controller/Client.h"
#include "client/foundation/AppFolders.h"
#include "client/foundation/InitLanguage.h"
#include "client/map/MapView.h"
#include "client/map/bridge/GoogleMapView.h"
#include "client/services/map/GPSRMCParse.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr int kFleet = 1000;
constexpr int kDayPoints = 86400;
constexpr int kEightHours = 8 * 3600;

// Figures of this run, by name, printed with their goals at the end.
std::map<std::string, double>& Figures() {
    static std::map<std::string, double> figures;
    return figures;
}

QVariant Evaluate(CMapView& view, const QString& script) {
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

// 1,000 vehicles each reporting once a second, spread evenly over the second, for five seconds;
// the GUI thread's busy share is the figure.
void BM_FleetOfAThousand(benchmark::State& state) {
    std::unique_ptr<CMapView> view = ReadyView(true);
    if (!view) {
        state.SkipWithError("the map page did not report its load");
        return;
    }
    std::vector<QString> ids;
    for (int i = 0; i < kFleet; ++i) {
        ids.push_back(QStringLiteral("v%1").arg(i));
    }
    GpsPosition position{};
    position.speed = 40;
    long long sent = 0;
    const auto report = [&] {
        const int vehicle = int(sent % kFleet);
        const long long round = sent / kFleet;
        position.latitude =
            39.85 + (vehicle % 40) * 0.004 + 0.001 * std::cos(round * 0.3 + vehicle);
        position.longitude =
            116.30 + (vehicle / 40) * 0.006 + 0.001 * std::sin(round * 0.3 + vehicle);
        position.course = float((round * 10 + vehicle) % 360);
        view->setGpsLocation(ids[size_t(vehicle)], &position);
        ++sent;
    };
    for (int i = 0; i < kFleet; ++i) {
        report();  // every vehicle on the map first
    }
    DrawnAndPainted(*view);
    double busy = 0;
    for (auto _ : state) {
        constexpr int kTickMs = 10;
        constexpr int kSeconds = 5;
        const double cpuBefore = ThreadCpuSeconds();
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QElapsedTimer clock;
        clock.start();
        const long long first = sent;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            // The reports due by now: kFleet a second.
            const long long due = first + clock.elapsed() * kFleet / 1000;
            while (sent < due) {
                report();
            }
        });
        tick.start(kTickMs);
        while (clock.elapsed() < kSeconds * 1000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        tick.stop();
        const double elapsedNs = double(clock.nsecsElapsed());
        busy = 100.0 * (ThreadCpuSeconds() - cpuBefore) * 1e9 / elapsedNs;
        state.counters["reports_per_s"] = double(sent - first) * 1e9 / elapsedNs;
    }
    state.counters["gui_busy_percent"] = busy;
    Figures()["fleet_busy_percent"] = busy;
}
BENCHMARK(BM_FleetOfAThousand)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    if (have("fleet_busy_percent")) {
        std::printf("goal: 1,000 vehicles once a second at most 25%% of the GUI thread: %.1f%%\n",
                    f["fleet_busy_percent"]);
    }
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
