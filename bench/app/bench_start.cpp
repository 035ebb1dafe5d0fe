// The client's start, on the offscreen platform, for organisations of 100, 1,000 and 10,000
// recorders (the organisation `platform-sim --devices N` serves): from the controller's start
// through the automatic login from the remembered settings to the main window shown with the
// live page's tree holding the organisation. The controller is released outside the timing.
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
#include "tools/platform-sim/app/SimPlatform.h"

namespace {

constexpr qint64 kLimitMs = 120000;

template <typename Condition>
bool runUntil(Condition condition) {
    return benchsupport::runUntil(condition, kLimitMs);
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
    for (auto _ : state) {
        CClient* client = CClient::instance();
        client->init();
        bool shown = false;
        {
            CLoginDlg login(nullptr);
            const bool loggedIn = loginAtStart(login, client->localSettings()->autoLogin,
                                               temp.path() + QStringLiteral("/Config.ini"),
                                               [](QDialog&) { return 0; });
            if (loggedIn) {
                CMainWindow window(nullptr);
                window.show();
                QAbstractItemModel* tree = window.monitorPanel()->deviceTree()->treeView()->model();
                // Usable: the whole organisation is listed, not just its first rows.
                shown = runUntil([&] {
                    return window.isVisible() && tree->rowCount() > 0 &&
                           deviceRows(client->getDeviceModel()) == devices;
                });
                state.PauseTiming();
            } else {
                state.PauseTiming();
            }
        }
        CClient::release();
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("no main window with the organisation");
            break;
        }
    }
    state.counters["devices"] = devices;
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
