// The GUI thread against a slow platform, on the offscreen platform through the real SDK and the
// simulated platform: how long a 10-ms timer on the GUI thread waits at most between two ticks
//   BM_MapLoadsFences/<ms>: while the live page's map loads 50 fences from its first load on;
//   BM_AlarmPageApplies/<ms>: from a click on the alarm page's Apply with the global document
//     changed until the page says it was saved (the server holds the saved text: a row whose
//     save did not happen fails);
//   BM_AlarmPageAppliesOnASlowDisk/<ms>: the same Apply, with prompt answers, a changed alarm
//     sound (sound.ini is written) and a disk whose every sync sleeps <ms> first;
//   BM_LocalSettingsAppliesOnASlowDisk/<ms>: the local settings page's Apply with a changed
//     record length (Config.ini is written) on a disk whose every sync sleeps <ms> first;
//   BM_FenceDialogOpens/<ms>: from the fence device dialog's opening until it shows the server's
//     record of the fence;
//   BM_FenceDialogSaves/<ms>: from a click on its OK with one more device ticked until it closed
//     (the server holds the device: a row whose save did not happen fails);
// with the CMS answering every request <ms> late. The rows of 0 ms are the baseline of the same
// run (what the page's own work costs); the goal for the rows of 300 ms is a longest gap of at
// most 100 ms: a GUI thread that waited for the server would show a gap of at least the delay.
// The closing lines give each row's longest gap beside its baseline.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/QtRunUntil.h"
#include "client/alarm/config/AlarmConfigPanel.h"
#include "client/controller/Client.h"
#include "client/controller/ClientCodes.h"
#include "client/controller/devices/DeviceTreeModel.h"
#include "client/controller/documents/ClientDocuments.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/foundation/AppFolders.h"
#include "client/foundation/IniSettings.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemRoles.h"
#include "client/foundation/ModalBox.h"
#include "client/live/MonitorPanel.h"
#include "client/map/FenceInfoManager.h"
#include "client/map/FenceList.h"
#include "client/map/MapView.h"
#include "client/shell/pages/LocalConfigPanel.h"
#include "common/xml/AlarmGlobal.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/support/TempFolder.h"
#include "tools/platform-sim/app/SimPlatform.h"

// The slow disk: while it is set, every sync of a file or a folder by this process (the client's
// writers, Qt's settings) sleeps that long before it syncs.
std::atomic<int> g_syncSleepMs{0};

namespace {

int slowSync(const char* name, int fd) {
    using Sync = int (*)(int);
    const auto real = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, name));
    if (const int ms = g_syncSleepMs.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    return real ? real(fd) : -1;
}

}  // namespace

// Seen by the libraries too (Qt syncs the settings files it writes).
extern "C" __attribute__((visibility("default"))) int fsync(int fd) {
    return slowSync("fsync", fd);
}

extern "C" __attribute__((visibility("default"))) int fdatasync(int fd) {
    return slowSync("fdatasync", fd);
}

namespace {

constexpr int kFences = 50;
constexpr qint64 kLimitMs = 120000;
constexpr char kGlobalBlock[] = "1-global.xml";

// The longest gap of each row (name, delay), for the closing lines.
std::map<std::pair<std::string, int64_t>, qint64>& longestGaps() {
    static std::map<std::pair<std::string, int64_t>, qint64> gaps;
    return gaps;
}

// The longest gap between two ticks of a 10-ms timer on the GUI thread while it lives.
class TickGaps {
public:
    TickGaps() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longestMs = std::max(m_longestMs, m_sinceLast.restart()); });
        m_sinceLast.start();
        m_timer.start();
    }
    qint64 longestMs() const { return std::max(m_longestMs, m_sinceLast.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    qint64 m_longestMs = 0;
};

// The simulated platform with 50 fences and the alarm documents, the controller logged in to it.
class SlowPlatform {
public:
    SlowPlatform() : m_platform(options()) {}
    // The session ends before the platform does, and the next row starts a controller afresh
    // (one cleared up stays so).
    ~SlowPlatform() {
        CClient::release();
        m_platform.Stop();
    }
    bool start() {
        if (!m_platform.Start()) {
            return false;
        }
        for (int i = 0; i < kFences; ++i) {
            SimFence fence;
            fence.name = "fence " + std::to_string(i);
            fence.type = static_cast<uint32_t>(i % 2);
            fence.data = "{(110,30)(111,30)(111,31)}";
            m_platform.Cms().AddFence(fence);
        }
        CClient* client = CClient::instance();
        client->init();
        if (client->login(QStringLiteral("127.0.0.1"), QString::number(m_platform.Cms().Port()),
                          QStringLiteral("admin"), QStringLiteral("admin")) != 0) {
            return false;
        }
        client->updateDeviceInfo();
        return true;
    }
    // Every answer of the CMS from now on leaves `ms` late.
    void answerLate(int ms) {
        m_platform.Cms().ReleaseAnswers();
        if (ms > 0) {
            m_platform.Cms().DelayAnswers(CSimServer::kEveryOperation, ms, -1);
        }
    }
    // The block's text as the CMS holds it, and the saves it was asked for.
    std::string block(const std::string& name) { return m_platform.Cms().DataBlock(name); }
    size_t saves() { return m_platform.Cms().Log().Count(CYQOP_cuSaveData); }
    // The first fence's id and the devices the server links to it.
    uint32_t firstFence() { return m_platform.Cms().Fences().begin()->first; }
    std::vector<std::string> fenceDevices(uint32_t id) {
        return m_platform.Cms().Fences()[id].devices;
    }

private:
    static SimPlatformOptions options() {
        SimPlatformOptions options;
        options.configureCms = [](SimCmsConfig& config) {
            // Whole: a document read only in part is never saved.
            config.dataBlocks[kGlobalBlock] =
                "<AlarmGlobal><Notice><MotionDetect sound=\"1\" view=\"1\" file=\"\" />"
                "<VideoLost sound=\"0\" view=\"1\" file=\"\" /><VAnalyze sound=\"0\" "
                "view=\"0\" file=\"\" /><ExternalAlarm sound=\"0\" view=\"1\" file=\"\" />"
                "<VideoShelter sound=\"0\" view=\"1\" file=\"\" /></Notice><Other><VideoStay "
                "value=\"30\" /><AlarmStay value=\"60\" /><CoverPrevious value=\"0\" /></Other>"
                "<AlarmPeriod><Period begintime=\"08:00\" endtime=\"18:00\" schemeId=\"0\" />"
                "<Period begintime=\"20:00\" endtime=\"06:00\" schemeId=\"0\" /></AlarmPeriod>"
                "</AlarmGlobal>";
            config.dataBlocks["1-enable.xml"] = "<AlarmEnable />";
            config.dataBlocks["1-link.xml"] = "<AlarmLink />";
        };
        return options;
    }

    CSimPlatform m_platform;
};

void BM_MapLoadsFences(benchmark::State& state) {
    SlowPlatform platform;
    if (!platform.start()) {
        state.SkipWithError("the simulated platform did not start or refused the login");
        return;
    }
    platform.answerLate(int(state.range(0)));
    qint64 longest = 0;
    for (auto _ : state) {
        CMonitorPanel page;
        std::unique_ptr<TickGaps> gaps;
        // From the map page's first load on: the fences are asked for then.
        QObject::connect(page.mapView(), &CMapView::loadFinished, &page, [&gaps] {
            if (!gaps) {
                gaps = std::make_unique<TickGaps>();
            }
        });
        bool loaded = false;
        QObject::connect(page.fenceList(), &CFenceList::fencesLoaded, &page,
                         [&] { loaded = page.fenceList()->list()->count() == kFences; });
        page.resize(1100, 760);
        page.setupLayouts(CMonitorPanel::MapMode);
        page.show();
        if (!benchsupport::runUntil([&] { return loaded; }, kLimitMs) || !gaps) {
            state.SkipWithError("the fences were not drawn");
            break;
        }
        longest = std::max(longest, gaps->longestMs());
    }
    state.counters["longest_gap_ms"] = double(longest);
    longestGaps()[{"map loads 50 fences, answers", state.range(0)}] = longest;
}
BENCHMARK(BM_MapLoadsFences)
    ->Arg(0)
    ->Arg(300)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Where the Apply rows wait: on the server, or on the disk.
enum class Slow { Server, Disk };

void alarmPageRow(benchmark::State& state, Slow slow, const char* row) {
    SlowPlatform platform;
    if (!platform.start()) {
        state.SkipWithError("the simulated platform did not start or refused the login");
        return;
    }
    int boxes = 0;
    const ModalBoxPresenter previous = setModalBoxPresenter([&boxes](const ModalBoxRequest&) {
        ++boxes;
        return ModalBoxButton::Ok;
    });
    CClient* client = CClient::instance();
    client->loadAlarmConfig();
    CAlarmConfigPanel page(nullptr);
    page.resize(1100, 760);
    page.show();
    // The first show reads the documents from the server: Apply waits for that.
    if (!benchsupport::runUntil([&] { return !page.working(); }, kLimitMs)) {
        state.SkipWithError("the page's first read did not end");
        setModalBoxPresenter(previous);
        return;
    }
    if (slow == Slow::Server) {
        platform.answerLate(int(state.range(0)));
    } else {
        g_syncSleepMs = int(state.range(0));
    }
    qint64 longest = 0;
    int videoStay = client->documents()->alarmGlobal()->GetVideoStay();
    for (auto _ : state) {
        const int before = boxes;
        const size_t savesBefore = platform.saves();
        // A value the server does not hold yet: the save carries a change of its own.
        client->documents()->alarmGlobal()->SetVideoStay(++videoStay);
        client->documents()->setAlarmEdited(AlarmBlock::Global, true);
        if (slow == Slow::Disk) {
            // A sound of its own: sound.ini is written.
            client->alarmSoundFiles()[AlarmKindMotion] =
                QStringLiteral("/sounds/motion-%1.wav").arg(videoStay);
        }
        TickGaps gaps;
        page.applyButton()->click();
        if (!benchsupport::runUntil([&] { return boxes > before; }, kLimitMs)) {
            state.SkipWithError("the page said nothing of the save");
            break;
        }
        longest = std::max(longest, gaps.longestMs());
        XMLAlarmGlobalParser held;
        if (platform.saves() != savesBefore + 1 ||
            held.Parse(platform.block(kGlobalBlock).c_str()) != 0 ||
            held.GetVideoStay() != videoStay) {
            state.SkipWithError("the server does not hold the saved document");
            break;
        }
    }
    state.counters["longest_gap_ms"] = double(longest);
    longestGaps()[{row, state.range(0)}] = longest;
    g_syncSleepMs = 0;
    setModalBoxPresenter(previous);
}

void BM_AlarmPageApplies(benchmark::State& state) {
    alarmPageRow(state, Slow::Server, "alarm page applies, answers");
}
BENCHMARK(BM_AlarmPageApplies)
    ->Arg(0)
    ->Arg(300)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_AlarmPageAppliesOnASlowDisk(benchmark::State& state) {
    alarmPageRow(state, Slow::Disk, "alarm page applies, disk syncs");
}
BENCHMARK(BM_AlarmPageAppliesOnASlowDisk)
    ->Arg(0)
    ->Arg(300)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The local settings page's Apply, a record length changed each time (Config.ini is written),
// on a disk whose every sync sleeps <ms> first: from the click until the page says it saved (a
// row whose value the file does not hold fails).
void BM_LocalSettingsAppliesOnASlowDisk(benchmark::State& state) {
    int boxes = 0;
    QString told;
    const ModalBoxPresenter previous =
        setModalBoxPresenter([&boxes, &told](const ModalBoxRequest& box) {
            ++boxes;
            told = box.text;
            return ModalBoxButton::Ok;
        });
    CClient::instance();
    qint64 longest = 0;
    {
        CLocalConfigPanel page(nullptr);
        page.show();
        g_syncSleepMs = int(state.range(0));
        int minutes = 1;
        for (auto _ : state) {
            const int before = boxes;
            minutes = minutes % 100 + 1;
            page.m_leRecordLength->setText(QString::number(minutes));
            TickGaps gaps;
            page.m_btnApply->click();
            if (!benchsupport::runUntil([&] { return boxes > before; }, kLimitMs)) {
                state.SkipWithError("the page said nothing of the save");
                break;
            }
            longest = std::max(longest, gaps.longestMs());
            const QString config = localsettings::configFile(CInitLanguage::instance()->appPath());
            if (told != uiText("Tip.Save success!") ||
                CIniSettings(config).value(QStringLiteral("LocalSet_Info/RecordSize")).toInt() !=
                    minutes * 60) {
                state.SkipWithError("Config.ini does not hold the saved record length");
                break;
            }
        }
        g_syncSleepMs = 0;
    }
    state.counters["longest_gap_ms"] = double(longest);
    longestGaps()[{"local settings apply, disk syncs", state.range(0)}] = longest;
    CClient::release();
    setModalBoxPresenter(previous);
}
BENCHMARK(BM_LocalSettingsAppliesOnASlowDisk)
    ->Arg(0)
    ->Arg(300)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The first device row of the dialog's tree that is not ticked, or null.
QStandardItem* untickedDevice(QStandardItem* parent) {
    for (int r = 0; r < parent->rowCount(); ++r) {
        QStandardItem* child = parent->child(r);
        if (child->data(itemrole::NodeType).toInt() > nodetype::Department) {
            if (child->isCheckable() && child->checkState() == Qt::Unchecked) {
                return child;
            }
        } else if (QStandardItem* below = untickedDevice(child)) {
            return below;
        }
    }
    return nullptr;
}

// The fence device dialog's open (Open) or its OK with one device more (Save).
enum class FenceDialogStep { Open, Save };

void fenceDialogRow(benchmark::State& state, FenceDialogStep step, const char* row) {
    SlowPlatform platform;
    if (!platform.start()) {
        state.SkipWithError("the simulated platform did not start or refused the login");
        return;
    }
    CClient* client = CClient::instance();
    bool refreshed = false;
    const auto connection = QObject::connect(client->gps(), &CGpsTracks::fencesRefreshed,
                                             [&refreshed](int) { refreshed = true; });
    client->gps()->refreshFences();
    const bool read = benchsupport::runUntil([&] { return refreshed; }, kLimitMs);
    QObject::disconnect(connection);
    if (!read) {
        state.SkipWithError("the fences were not read");
        return;
    }
    // The tree copies the controller's device tree: the organisation's devices first.
    if (!benchsupport::runUntil([client] { return client->getDeviceModel()->rowCount() > 0; },
                                kLimitMs)) {
        state.SkipWithError("the organisation's devices were not read");
        return;
    }
    const uint32_t fence = platform.firstFence();
    platform.answerLate(int(state.range(0)));
    qint64 longest = 0;
    for (auto _ : state) {
        CFenceInfoManager dialog;
        std::unique_ptr<TickGaps> gaps;
        if (step == FenceDialogStep::Open) {
            gaps = std::make_unique<TickGaps>();
        }
        dialog.setFence(fence);
        dialog.show();
        if (!benchsupport::runUntil([&] { return !dialog.working(); }, kLimitMs)) {
            state.SkipWithError("the fence's record was not read");
            break;
        }
        if (step == FenceDialogStep::Save) {
            QStandardItem* device = untickedDevice(dialog.model()->invisibleRootItem());
            if (!device) {
                state.SkipWithError("the tree shows no device left to tick");
                break;
            }
            device->setCheckState(Qt::Checked);
            const std::string id = device->data(itemrole::NodeId).toString().toStdString();
            gaps = std::make_unique<TickGaps>();
            dialog.findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
            if (!benchsupport::runUntil([&] { return !dialog.isVisible(); }, kLimitMs)) {
                state.SkipWithError("the dialog did not close");
                break;
            }
            const std::vector<std::string> held = platform.fenceDevices(fence);
            if (std::find(held.begin(), held.end(), id) == held.end()) {
                state.SkipWithError("the server does not hold the ticked device");
                break;
            }
        }
        longest = std::max(longest, gaps->longestMs());
    }
    state.counters["longest_gap_ms"] = double(longest);
    longestGaps()[{row, state.range(0)}] = longest;
}

void BM_FenceDialogOpens(benchmark::State& state) {
    fenceDialogRow(state, FenceDialogStep::Open, "fence device dialog opens, answers");
}
BENCHMARK(BM_FenceDialogOpens)
    ->Arg(0)
    ->Arg(300)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_FenceDialogSaves(benchmark::State& state) {
    fenceDialogRow(state, FenceDialogStep::Save, "fence device dialog OK, answers");
}
BENCHMARK(BM_FenceDialogSaves)
    ->Arg(0)
    ->Arg(300)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const sendral::test::TempFolder home("bench-slow-server");
    // The built resources beside the program: the map page with its library, the skin.
    CInitLanguage::instance()->init(QString::fromStdString(home.Path()), resourceFolder());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Each delayed row beside its baseline (the same row with prompt answers).
    for (const auto& [row, longest] : longestGaps()) {
        if (row.second == 0) {
            continue;
        }
        const auto baseline = longestGaps().find({row.first, 0});
        std::printf(
            "goal: %s %lld ms late: longest gap at most 100 ms: %lld ms "
            "(baseline %s ms)\n",
            row.first.c_str(), static_cast<long long>(row.second), static_cast<long long>(longest),
            baseline == longestGaps().end() ? "not run" : std::to_string(baseline->second).c_str());
    }
    CClient::release();
    CInitLanguage::release();
    return 0;
}
