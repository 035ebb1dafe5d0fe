// Upload texts parsed and corrected per second: the simulator's vehicle texts through the GPS
// sentence parser and a correction grid read from a generated file of the full size.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "client/services/map/CoordinateFixGrid.h"
#include "client/services/map/GPSRMCParse.h"
#include "tests/client/services/map/CoordinateFixTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tools/platform-sim/app/SimVehicles.h"

namespace {

// The grid of a shifted file, read once for the whole program.
const CCoordinateFixGrid& Grid() {
    static const CCoordinateFixGrid grid = [] {
        const sendral::test::TempFolder folder("bench-coordinate-fix");
        const std::string path = folder.File("CoordinateFixResource.txt");
        CCoordinateFixGrid loaded;
        if (!sendral::test::WriteFile(path,
                                      coordinatefixtest::Text(coordinatefixtest::Shifted(0.005))) ||
            loaded.load(path) != CoordinateFixLoad::Loaded) {
            std::fprintf(stderr, "bench_gps_correct: the generated grid did not load\n");
        }
        return loaded;
    }();
    return grid;
}

// One lap of texts for each of ten vehicles.
std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (int vehicle = 0; vehicle < 10; ++vehicle) {
        for (int step = 0; step < kSimRouteSteps; ++step) {
            texts.push_back(
                SimVehicleUploadText(SimVehicleRoutePoint(vehicle, step), 1796083199LL + step));
        }
    }
    return texts;
}

void BM_ParseAndCorrect(benchmark::State& state) {
    const CCoordinateFixGrid& grid = Grid();
    const std::vector<std::string> texts = Texts();
    const CGPSRMCParse parser;
    size_t next = 0;
    for (auto _ : state) {
        const std::string& text = texts[next];
        next = (next + 1) % texts.size();
        GpsPosition position{};
        parser.parse(text.data(), static_cast<int>(text.size()), &position, nullptr, nullptr,
                     nullptr);
        const CoordinatePair corrected = grid.correct(position.latitude, position.longitude);
        benchmark::DoNotOptimize(corrected);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["grid_usable"] = grid.usable() ? 1 : 0;
}
BENCHMARK(BM_ParseAndCorrect);

// The correction alone, for the share of the parser in the above.
void BM_CorrectOnly(benchmark::State& state) {
    const CCoordinateFixGrid& grid = Grid();
    double latitude = 39.9;
    for (auto _ : state) {
        latitude = latitude > 40.0 ? 39.9 : latitude + 1e-4;
        benchmark::DoNotOptimize(grid.correct(latitude, 116.4));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CorrectOnly);

}  // namespace

BENCHMARK_MAIN();
