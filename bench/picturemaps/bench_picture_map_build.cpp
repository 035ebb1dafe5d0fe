// Building a picture-map document of 50 maps with 500 markers each into the view's scenes on
// the GUI thread, picture downloads left out; the GUI thread's longest hold while the shown
// map's 8192 x 8192 picture is downloaded and decoded, and while a video window's picture
// record of that size is decoded, shown and let go (the goal: at most 100 ms each), beside
// what the same picture costs the GUI thread when loaded and freed there.
#include <benchmark/benchmark.h>

#include <tinyxml.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/controller/devices/DeviceManager.h"
#include "client/foundation/InitLanguage.h"
#include "client/wall/SubWidget.h"
#include "client/wall/VideoWidgetKinds.h"
#include "common/xml/OrganizationTree.h"
#include "embed/picturemaps/view/EMapView.h"
#include "embed/picturemaps/view/MapScene.h"
#include "tests/support/PictureAtTheBound.h"
#include "tests/support/TempFolder.h"
#include "tools/platform-sim/cms/SimSampleOrg.h"
#include "tools/platform-sim/pictures/SimPictureServer.h"

namespace {

constexpr int kMaps = 50;
constexpr int kMarkersPerMap = 500;
constexpr int kChannelsPerRecorder = 4;

// 50 maps, each with 500 markers of known channels (a quarter of them alarm inputs' devices
// as "Device" markers), spread over the picture.
std::string mapDocument(const std::vector<std::string>& recorders) {
    std::string images = "<Images imgRoot=\"http://127.0.0.1:1/maps/\">";
    std::string maps = "<Maps>";
    for (int m = 0; m < kMaps; ++m) {
        const std::string id = "map" + std::to_string(m);
        images += "<Image id=\"" + id + "\" name=\"Floor " + std::to_string(m) + "\" image=\"" +
                  id + ".png\"/>";
        maps += "<Map id=\"" + id + "\">";
        for (int k = 0; k < kMarkersPerMap; ++k) {
            const std::string& recorder = recorders[size_t(k / kChannelsPerRecorder)];
            const std::string pos =
                std::to_string((k * 37) % 1920) + ":" + std::to_string((k * 53) % 1080);
            if (k % 4 == 0) {
                maps += "<Device id=\"" + recorder + "\" pos=\"" + pos + "\"/>";
            } else {
                maps += "<Camera id=\"" + recorder + "-" +
                        std::to_string(k % kChannelsPerRecorder + 1) + "\" pos=\"" + pos + "\"/>";
            }
        }
        maps += "</Map>";
    }
    return "<EMap>" + images + "</Images>" + maps + "</Maps></EMap>";
}

void BM_BuildFiftyMapsOfFiveHundredMarkers(benchmark::State& state) {
    std::vector<std::string> recorders;
    const std::string organisation =
        BuildOrganizationOfSize(kMarkersPerMap / kChannelsPerRecorder, &recorders);
    CYQOrganization org;
    if (org.Parse(organisation.c_str()) != 0) {
        state.SkipWithError("organisation does not parse");
        return;
    }
    CDeviceManager devices;
    devices.build(&org);
    TiXmlDocument doc;
    doc.Parse(mapDocument(recorders).c_str(), nullptr, TIXML_ENCODING_LEGACY);
    TiXmlElement* root = doc.RootElement();
    CEMapView view(false);
    MapPictureOptions options;
    options.download = false;
    view.setPictureOptions(options);
    for (auto _ : state) {
        view.setMapData(root->FirstChildElement("Maps"), root->FirstChildElement("Images"));
    }
    const int markers = view.scenes().isEmpty() ? 0 : view.scenes().first()->items().size();
    state.counters["maps"] = view.scenes().size();
    state.counters["markers_per_map"] = markers;
    state.counters["markers_per_s"] =
        benchmark::Counter(double(kMaps) * markers, benchmark::Counter::kIsIterationInvariantRate);
    if (markers != kMarkersPerMap) {
        state.SkipWithError("not every marker was built");
    }
}
BENCHMARK(BM_BuildFiftyMapsOfFiveHundredMarkers)->Unit(benchmark::kMillisecond);

// The GUI thread's own processor time so far, in ms: what it spent, apart from the time a busy
// machine kept it waiting for a core.
double guiThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// One map whose picture is at the pixel bound, shown: the longest single pass of the GUI
// thread's event loop until the picture is on the map, as time passed and as the thread's own
// processor time (the first is the second on an idle machine).
void BM_ShowAPictureAtThePixelBound(benchmark::State& state) {
    CSimPictureServer server;
    if (!server.Start()) {
        state.SkipWithError("the picture server did not start");
        return;
    }
    server.AddPicture("/maps/big.png", sendral::test::pictureAtTheBound());
    const std::string text = "<EMap><Images imgRoot=\"" + server.Url("/maps/") +
                             "\"><Image id=\"m1\" name=\"Big\" image=\"big.png\"/></Images>"
                             "<Maps><Map id=\"m1\"/></Maps></EMap>";
    const sendral::test::TempFolder maps("bench-picture-maps");
    qint64 longestMs = 0;
    double longestCpuMs = 0;
    for (auto _ : state) {
        TiXmlDocument doc;
        doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
        TiXmlElement* root = doc.RootElement();
        CEMapView view(false);
        MapPictureOptions options;
        options.mapsFolder = QString::fromStdString(maps.Path());
        view.setPictureOptions(options);
        QElapsedTimer pass;
        pass.start();
        double cpuAt = guiThreadCpuMs();
        const auto passEnded = [&] {
            longestMs = std::max(longestMs, pass.restart());
            const double cpu = guiThreadCpuMs();
            longestCpuMs = std::max(longestCpuMs, cpu - cpuAt);
            cpuAt = cpu;
        };
        view.setMapData(root->FirstChildElement("Maps"), root->FirstChildElement("Images"));
        view.showMap(QStringLiteral("m1"));
        passEnded();
        while (view.mapScene(QStringLiteral("m1"))->picture().isNull()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            passEnded();
        }
    }
    state.counters["longest_gui_gap_ms"] = double(longestMs);
    state.counters["longest_gui_cpu_ms"] = longestCpuMs;
}
BENCHMARK(BM_ShowAPictureAtThePixelBound)->Unit(benchmark::kMillisecond)->Iterations(3);

// A picture record at the pixel bound shown in a video window, then stopped: the longest single
// pass of the GUI thread's event loop from the showing until the picture is shown, and the
// stop's own time (its pixels are freed off the thread). The baselines, from the same run: the
// same file loaded on the GUI thread (how pictures were shown before) and its pixels freed there.
void BM_ShowAPictureRecordAtThePixelBound(benchmark::State& state) {
    const sendral::test::TempFolder folder("bench-picture-record");
    const QString file = QString::fromStdString(folder.Path() + "/big.png");
    {
        QFile out(file);
        const std::string& png = sendral::test::pictureAtTheBound();
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(png.data(), qint64(png.size())) != qint64(png.size())) {
            state.SkipWithError("the picture could not be written");
            return;
        }
    }
    qint64 longestMs = 0;
    double longestCpuMs = 0;
    qint64 stopMs = 0;
    double stopCpuMs = 0;
    qint64 loadOnGuiMs = 0;
    qint64 freeOnGuiMs = 0;
    for (auto _ : state) {
        QWidget host;
        host.resize(400, 300);
        auto* window = new CMonitorWidget(&host, 7);
        window->setGeometry(0, 0, 202, 202);
        host.show();
        QElapsedTimer pass;
        pass.start();
        double cpuAt = guiThreadCpuMs();
        const auto passEnded = [&] {
            longestMs = std::max(longestMs, pass.restart());
            const double cpu = guiThreadCpuMs();
            longestCpuMs = std::max(longestCpuMs, cpu - cpuAt);
            cpuAt = cpu;
        };
        if (window->showPicture(file) != 0) {
            state.SkipWithError("the picture was not taken");
            return;
        }
        passEnded();
        while (!window->surface()->hasPicture()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            passEnded();
        }
        pass.restart();
        cpuAt = guiThreadCpuMs();
        window->stopPicture();
        stopMs = std::max(stopMs, pass.elapsed());
        stopCpuMs = std::max(stopCpuMs, guiThreadCpuMs() - cpuAt);
        QImage loaded;
        pass.restart();
        loaded.load(file);
        loadOnGuiMs = std::max(loadOnGuiMs, pass.restart());
        loaded = QImage();
        freeOnGuiMs = std::max(freeOnGuiMs, pass.elapsed());
    }
    state.counters["longest_gui_gap_ms"] = double(longestMs);
    state.counters["longest_gui_cpu_ms"] = longestCpuMs;
    state.counters["stop_ms"] = double(stopMs);
    state.counters["stop_cpu_ms"] = stopCpuMs;
    state.counters["baseline_load_on_gui_ms"] = double(loadOnGuiMs);
    state.counters["baseline_free_on_gui_ms"] = double(freeOnGuiMs);
}
BENCHMARK(BM_ShowAPictureRecordAtThePixelBound)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const sendral::test::TempFolder home("bench-picture-map");
    CInitLanguage::instance()->init(QString::fromStdString(home.Path()),
                                    QStringLiteral(SENDRAL_SOURCE_DIR "/resources"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    CInitLanguage::release();
    return 0;
}
