// Building a picture-map document of 50 maps with 500 markers each into the view's scenes on
// the GUI thread, picture downloads left out.
#include <benchmark/benchmark.h>

#include <tinyxml.h>

#include <QApplication>

#include <string>
#include <vector>

#include "client/controller/devices/DeviceManager.h"
#include "client/foundation/InitLanguage.h"
#include "common/xml/OrganizationTree.h"
#include "embed/picturemaps/view/EMapView.h"
#include "embed/picturemaps/view/MapScene.h"
#include "tests/support/TempFolder.h"
#include "tools/platform-sim/cms/SimSampleOrg.h"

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
