// The client's start, on the offscreen platform, for organisations of 100, 1,000 and 10,000
// recorders (the organisation `platform-sim --devices N` serves): from the controller's start
// through the automatic login from the remembered settings to the main window shown with the
// live page's tree holding the organisation. The window is closed and the controller released
// outside the timing.
// Counters:
//   sdk_login_ms   the SDK's own login of the same organisation from the same platform, in the
//                  same run (P_Client_LoginServer's call to its return, as bench_login times it),
//                  outside the timing;
//   x_sdk_login    the start's time / the SDK's login (the goal at 10,000 is at most 4): what
//                  the client adds to the login before its window is usable.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <memory>

#include "bench/support/QtRunUntil.h"
#include "client/app/StartUp.h"
#include "client/controller/Client.h"
#include "client/controller/devices/DeviceTreeModel.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/foundation/FoundationResources.h"
#include "client/foundation/IniSettings.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemRoles.h"
#include "client/foundation/PasswordCipher.h"
#include "client/live/DeviceTree.h"
#include "client/live/MonitorPanel.h"
#include "client/shell/LoginDlg.h"
#include "client/shell/MainWindow.h"
#include "client/widgets/DeviceTreeView.h"
#include "sdk/include/Sendral.h"
#include "tools/platform-sim/app/SimPlatform.h"

namespace {

constexpr qint64 kLimitMs = 120000;

template <typename Condition>
bool runUntil(Condition condition) {
    return benchsupport::runUntil(condition, kLimitMs);
}

// Milliseconds of the SDK's own login to the platform (init and clean-up outside), or a
// negative value when it failed or did not list every recorder.
double sdkLoginMs(CSimPlatform& platform, int devices) {
    P_Client_Init(nullptr, nullptr);
    QElapsedTimer timer;
    timer.start();
    const int code = P_Client_LoginServer("127.0.0.1", platform.Cms().Port(), "admin", "admin", 0);
    const double ms = timer.nsecsElapsed() / 1e6;
    int count = 0;
    const bool listed = code == 0 && P_Client_GetDeviceCount(&count) == 0 && count == devices;
    P_Client_ClearUp();
    return listed ? ms : -1;
}

int deviceRows(const QAbstractItemModel* model, const QModelIndex& parent = QModelIndex()) {
    int n = 0;
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        n += index.data(itemrole::NodeType).toInt() == nodetype::Device ? 1
                                                                        : deviceRows(model, index);
    }
    return n;
}

void BM_StartToMainWindow(benchmark::State& state) {
    const int devices = static_cast<int>(state.range(0));
    QTemporaryDir temp;
    QDir::setCurrent(temp.path());
    qputenv("SENDRAL_HOME", temp.path().toUtf8());
    CInitLanguage::release();
    CInitLanguage::instance()->init(temp.path(), QStringLiteral(SENDRAL_SOURCE_DIR "/resources"));
    SimPlatformOptions options;
    options.devices = devices;
    CSimPlatform platform(options);
    if (!platform.Start()) {
        state.SkipWithError("the simulated platform did not start");
        return;
    }
    {
        CIniSettings ini(temp.path() + QStringLiteral("/Config.ini"));
        QByteArray password;
        encryptPassword(QStringLiteral("admin"), password);
        ini.setValue(QStringLiteral("Login_Info/ServerIP"), QStringLiteral("127.0.0.1"));
        ini.setValue(QStringLiteral("Login_Info/ServerPort"),
                     QString::number(platform.Cms().Port()));
        ini.setValue(QStringLiteral("Login_Info/UserName"), QStringLiteral("admin"));
        ini.setValue(QStringLiteral("Login_Info/Check"), true);
        ini.setValue(QStringLiteral("Login_Info/AutoLogin"), true);
        ini.setValue(QStringLiteral("Login_Info/Password"), QString::fromLatin1(password));
    }
    double sdkMs = 0;
    double startMs = 0;  // the timed part of each iteration, as the benchmark times it
    for (auto _ : state) {
        state.PauseTiming();
        const double ms = sdkLoginMs(platform, devices);
        state.ResumeTiming();
        if (ms < 0) {
            state.SkipWithError("the SDK's own login failed");
            break;
        }
        sdkMs += ms;
        QElapsedTimer started;
        started.start();
        CClient* client = CClient::instance();
        client->init();
        bool shown = false;
        {
            CLoginDlg login(nullptr);
            const bool loggedIn = loginAtStart(login, client->localSettings()->autoLogin,
                                               temp.path() + QStringLiteral("/Config.ini"),
                                               [](QDialog&) { return 0; });
            // Closed after the timing, with the dialog: taking the pages down is no part of the
            // start. The flag it sets while it lives outlives it.
            bool changed = true;
            std::unique_ptr<CMainWindow> window;
            if (loggedIn) {
                window = std::make_unique<CMainWindow>(nullptr);
                window->show();
                QAbstractItemModel* tree =
                    window->monitorPanel()->deviceTree()->treeView()->model();
                // Usable: the whole organisation is listed, not just its first rows. The rows
                // are counted again only after the model changed (counting walks them all).
                QAbstractItemModel* model = client->getDeviceModel();
                const auto markChanged = [&changed] { changed = true; };
                QObject::connect(model, &QAbstractItemModel::rowsInserted, window.get(),
                                 markChanged);
                QObject::connect(model, &QAbstractItemModel::rowsRemoved, window.get(),
                                 markChanged);
                QObject::connect(model, &QAbstractItemModel::rowsMoved, window.get(), markChanged);
                QObject::connect(model, &QAbstractItemModel::modelReset, window.get(), markChanged);
                QObject::connect(model, &QAbstractItemModel::layoutChanged, window.get(),
                                 markChanged);
                bool complete = false;
                shown = runUntil([&] {
                    if (changed) {
                        changed = false;
                        complete = deviceRows(model) == devices;
                    }
                    return window->isVisible() && tree->rowCount() > 0 && complete;
                });
            }
            startMs += started.nsecsElapsed() / 1e6;
            state.PauseTiming();
        }
        CClient::release();
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("no main window with the organisation");
            break;
        }
    }
    state.counters["devices"] = devices;
    const double iterations = static_cast<double>(state.iterations());
    if (iterations > 0 && sdkMs > 0) {
        state.counters["sdk_login_ms"] = sdkMs / iterations;
        state.counters["x_sdk_login"] = startMs / sdkMs;
    }
    platform.Stop();
}
BENCHMARK(BM_StartToMainWindow)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    initFoundationResources();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    CInitLanguage::release();
    return 0;
}
