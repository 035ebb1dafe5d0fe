// Vehicle positions per second through the map view for a fleet of 1,000 vehicles: into the real
// offline map page, and with the page's calls dropped, so that the page's own evaluation cost is
// the difference; and the page's marker moves alone, straight through the bridge.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <memory>
#include <vector>

#include "client/controller/Client.h"
#include "client/foundation/InitLanguage.h"
#include "client/map/MapView.h"
#include "client/map/bridge/GoogleMapView.h"
#include "client/map/bridge/MapScriptSink.h"
#include "client/services/map/GPSRMCParse.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr int kVehicles = 1000;

// Drops every call: the view's own work only.
class NoPage : public IMapScriptSink {
public:
    void setMarker(double, double, int, bool) override {}
    void moveMarker(double, double, int) override {}
    void reSetMarker(int) override {}
    void showMarker(int) override {}
    void setCenterObj(int) override {}
    void setCenter(double, double) override {}
    void setCenterOnEnable(int) override {}
    void setMarkerDirection(int, int) override {}
    void pushPathPoint(int, double, double) override {}
    void resetPath(int) override {}
    void getAddress(int, double, double) override {}
    void getBoundary(int, const QString&) override {}
    void removeBoundary(int, const QString&) override {}
    void getPath(int, const QString&) override {}
    void drawPolygon(int, int, const QByteArray&, const QByteArray&) override {}
};

// A live map view on the loaded page, or null when the page does not report within 30 seconds.
std::unique_ptr<CMapView> ReadyView() {
    auto view = std::make_unique<CMapView>();
    view->resize(800, 600);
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

std::vector<QString> VehicleIds() {
    std::vector<QString> ids;
    for (int i = 0; i < kVehicles; ++i) {
        ids.push_back(QStringLiteral("v%1").arg(i));
    }
    return ids;
}

// One position after another, vehicle after vehicle, each a little further on.
void RunUpdates(benchmark::State& state, CMapView& view) {
    const std::vector<QString> ids = VehicleIds();
    GpsPosition position{};
    position.speed = 40;
    long long n = 0;
    for (auto _ : state) {
        const int vehicle = int(n % kVehicles);
        position.latitude = 39.5 + vehicle * 0.0008 + (n / kVehicles) * 0.00001;
        position.longitude = 116.0 + vehicle * 0.0008;
        position.course = float((n / kVehicles) % 360);
        view.setGpsLocation(ids[size_t(vehicle)], &position);
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PositionsIntoThePage(benchmark::State& state) {
    std::unique_ptr<CMapView> view = ReadyView();
    if (!view) {
        state.SkipWithError("the map page did not report its load");
        return;
    }
    RunUpdates(state, *view);
}
BENCHMARK(BM_PositionsIntoThePage)->Iterations(2 * kVehicles)->Unit(benchmark::kMicrosecond);

void BM_PositionsWithoutThePage(benchmark::State& state) {
    std::unique_ptr<CMapView> view = ReadyView();
    if (!view) {
        state.SkipWithError("the map page did not report its load");
        return;
    }
    NoPage none;
    view->setScriptSink(&none);
    RunUpdates(state, *view);
    view->setScriptSink(nullptr);
}
BENCHMARK(BM_PositionsWithoutThePage)->Iterations(2 * kVehicles)->Unit(benchmark::kMicrosecond);

// The page's share alone: 1,000 markers placed, then moved through the bridge.
void BM_PageMarkerMoves(benchmark::State& state) {
    std::unique_ptr<CMapView> view = ReadyView();
    if (!view) {
        state.SkipWithError("the map page did not report its load");
        return;
    }
    QGoogleMapView* page = view->webView();
    for (int i = 0; i < kVehicles; ++i) {
        page->setMarker(39.5 + i * 0.0008, 116.0 + i * 0.0008, i, false);
    }
    long long n = 0;
    for (auto _ : state) {
        const int marker = int(n % kVehicles);
        page->moveMarker(39.5 + marker * 0.0008 + n * 1e-7, 116.0 + marker * 0.0008, marker);
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PageMarkerMoves)->Iterations(2 * kVehicles)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const sendral::test::TempFolder home("bench-map-view");
    CInitLanguage::instance()->init(QString::fromStdString(home.Path()),
                                    QStringLiteral(SENDRAL_SOURCE_DIR "/resources"));
    CClient::instance();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    CClient::release();
    CInitLanguage::release();
    return 0;
}
