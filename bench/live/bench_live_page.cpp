// The live page under load, on the offscreen platform:
//   BM_OpenDevice16: a 16-channel recorder opened into the 16 windows of a page through the
//     display box, the real SDK and the simulated platform; time until every window has painted
//     its first picture (the device is closed again outside the timing).
//   BM_FilterTree/10000: one keystroke in the search line over a tree of 10,000 recorders of 16
//     channels (100 to a department): the filter applied to the whole tree.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "bench/support/QtRunUntil.h"
#include "client/controller/Client.h"
#include "client/controller/devices/DeviceManager.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemRoles.h"
#include "client/live/DisplayBox.h"
#include "client/wall/RenderFrame.h"
#include "client/wall/VideoWnd.h"
#include "client/widgets/DeviceTreeView.h"
#include "tests/tools/platform-sim/media/MediaTestSupport.h"
#include "tools/platform-sim/app/SimPlatform.h"
#include "tools/platform-sim/media/SimMediaServer.h"

namespace {

// The organisation text, the video addresses, the page size and the filter tree all count with
// this, but the recorder's channel attribute below is a literal 16 and has to be changed along
// with it.
constexpr int kChannels = 16;
// Given both to the media stream and to the CMS configuration, so the two agree.
constexpr uint32_t kToken = 4242;
// Applies to each wait on its own, not to a whole benchmark.
constexpr qint64 kLimitMs = 30000;

// Binds the shared helper to this file's limit; callers take false to mean that the condition did
// not come true in time.
template <typename Condition>
bool runUntil(Condition condition) {
    return benchsupport::runUntil(condition, kLimitMs);
}

std::string recorderOrganisation() {
    std::string rights = "9001:";
    for (int c = 1; c <= kChannels; ++c) {
        // The first channel gets no comma, so 16 channels give "9001:1,2,3" and so on up to 16.
        rights += (c > 1 ? "," : "") + std::to_string(c);
    }
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Organization grade=\"1\">"
        "<Department id=\"1\" name=\"fleet\" type=\"1\"><Device id=\"bus-1\" title=\"bus\" "
        "desc=\"\" "
        "ip=\"10.0.0.7\" type=\"device.type.Bus\" manufacturer=\"0\" model=\"m\" channel=\"16\" "
        "alertout=\"0\" alert=\"0\" rights=\"" +
        rights + "\" port=\"34567\" user=\"admin\" password=\"p\" typeid=\"1\">";
    for (int c = 1; c <= kChannels; ++c) {
        // Channel ids and numbers count from 1 here, bus-1-1 to bus-1-16, whereas the video
        // address keys further down count from 0.
        xml += "<Channel id=\"bus-1-" + std::to_string(c) + "\" num=\"" + std::to_string(c) +
               "\" title=\"camera\" camera=\"1\" type=\"0\"/>";
    }
    return xml + "</Device></Department></Organization>";
}

void BM_OpenDevice16(benchmark::State& state) {
    // Declared first and so destroyed last: the folder outlives the server and platform objects
    // that are given paths in it.
    QTemporaryDir temp;
    QDir::setCurrent(temp.path());
    CInitLanguage::instance()->init(temp.path(), QStringLiteral(SENDRAL_SOURCE_DIR "/resources"));
    CSimMediaServer media;
    SimMediaStream live;
    live.path = "/live/cam";
    live.clipPath = mediatest::ClipPath();
    live.token = kToken;
    media.AddStream(live);
    media.Start();
    const QString orgFile = temp.filePath(QStringLiteral("org.xml"));
    {
        // The inner scope closes the file, which flushes the text before the platform is given its
        // path.
        QFile file(orgFile);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray::fromStdString(recorderOrganisation()));
    }
    SimPlatformOptions options;
    options.orgFile = orgFile.toStdString();
    // Holds the media server by reference, which is why the server is declared before the platform
    // and outlives it.
    options.configureCms = [&](SimCmsConfig& config) {
        for (int c = 0; c < kChannels; ++c) {
            // Keys run from bus-1$0 to bus-1$15 and all lead to the one stream, so a single clip
            // feeds every window.
            config.videoUrls["bus-1$" + std::to_string(c)] = media.Url("/live/cam");
        }
        config.videoToken = kToken;
    };
    CSimPlatform platform(options);
    if (!platform.Start()) {
        state.SkipWithError("the simulated platform did not start");
        return;
    }
    CClient* client = CClient::instance();
    client->init();
    client->login(QStringLiteral("127.0.0.1"), QString::number(platform.Cms().Port()),
                  QStringLiteral("admin"), QStringLiteral("admin"));
    client->updateDeviceInfo();
    // Waiting for the recorder's status here keeps its coming online out of the measured time.
    if (!runUntil([] { return getDeviceStatus(QStringLiteral("bus-1")) == 1; })) {
        state.SkipWithError("the recorder did not come online");
        CClient::release();
        return;
    }
    {
        // The scope destroys the box and its windows before the controller is released below.
        CDisplayBox box;
        box.resize(1280, 800);
        box.show();
        box.changePageNo(kChannels);
        CVideoWnd* wall = box.wall();
        auto frame = [wall](int i) {
            return wall->GetWidget(wall->GetWndHandle(i))->renderFrame();
        };
        for (auto _ : state) {
            // A snapshot per iteration, because the frames live on between iterations: a window
            // that had already painted 40 pictures counts as showing only at 41.
            long before[kChannels];
            for (int i = 0; i < kChannels; ++i) {
                before[i] = frame(i)->paintedPictures();
            }
            box.onPlayDevice(QStringLiteral("bus-1"));
            const bool shown = runUntil([&] {
                for (int i = 0; i < kChannels; ++i) {
                    // One window that lags is enough to go on waiting, so the time measured is
                    // that of the slowest window.
                    if (frame(i)->paintedPictures() <= before[i]) {
                        return false;
                    }
                }
                return true;
            });
            state.PauseTiming();
            if (!shown) {
                state.SkipWithError("a window showed no picture");
            }
            box.onCloseDevice(QStringLiteral("bus-1"));
            // The next iteration must not begin while windows of this one still hold live handles.
            runUntil([] { return CPlayWndManager::instance()->liveHandles().isEmpty(); });
            state.ResumeTiming();
            // SkipWithError does not leave the loop by itself; the break comes this late so that a
            // failed iteration still closes its device and resumes the timer.
            if (!shown) {
                break;
            }
        }
    }
    // The controller goes first, while the platform it is logged in to still runs.
    CClient::release();
    platform.Stop();
    media.Stop();
}
// Wall-clock time, since the wait depends on work outside this thread's own CPU time.
BENCHMARK(BM_OpenDevice16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A tree of departments, recorders and channels as the device model shows it.
std::unique_ptr<QStandardItemModel> deviceTree(int recorders) {
    auto model = std::make_unique<QStandardItemModel>();
    QStandardItem* department = nullptr;
    for (int i = 0; i < recorders; ++i) {
        // True at recorder 0 too, so department is set before its first use; 10,000 recorders make
        // 100 departments and 160,000 channel rows.
        if (i % 100 == 0) {
            department = new QStandardItem(QStringLiteral("fleet %1").arg(i / 100));
            department->setData(nodetype::Department, itemrole::NodeType);
            model->appendRow(department);
        }
        auto* device = new QStandardItem(QStringLiteral("bus %1").arg(i));
        device->setData(nodetype::Device, itemrole::NodeType);
        for (int c = 1; c <= kChannels; ++c) {
            auto* channel = new QStandardItem(QStringLiteral("camera %1").arg(c));
            channel->setData(nodetype::Channel, itemrole::NodeType);
            device->appendRow(channel);
        }
        department->appendRow(device);
    }
    return model;
}

void BM_FilterTree(benchmark::State& state) {
    // Declared before the view, so the view is destroyed first and never outlives its model.
    std::unique_ptr<QStandardItemModel> model = deviceTree(int(state.range(0)));
    CMyFilterTreeView view;
    view.setModel(model.get());
    view.resize(200, 700);
    view.show();
    view.expand();
    const QString typed = QStringLiteral("bus 12");
    int length = 0;
    for (auto _ : state) {
        length = length % typed.size() + 1;  // b, bu, bus, "bus ", bus 1, bus 12, b, ...
        view.searchActived(typed.left(length));
        // Inside the timed loop, so events the filter posts, such as repaints, count towards the
        // keystroke.
        QApplication::processEvents();
    }
}
BENCHMARK(BM_FilterTree)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Has to happen before QApplication is constructed, which picks the platform then; a value set
    // by the caller wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The benchmarks create widgets, so this must exist before they run; it also takes Qt's own
    // options out of argv before the benchmark library reads the rest.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
