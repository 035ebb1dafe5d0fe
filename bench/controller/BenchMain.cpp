// The main() of the controller's benchmark programs: an offscreen GUI application and the UI
// texts in a private folder, then the benchmarks that the command line selects.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include "client/foundation/InitLanguage.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    QGuiApplication app(argc, argv);
    CInitLanguage::instance()->init(home.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
