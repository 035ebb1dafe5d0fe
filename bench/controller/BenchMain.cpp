// The main() of the controller's benchmark programs: an offscreen GUI application and the UI
// texts in a private folder, then the benchmarks that the command line selects and the
// programs' closing summaries.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include <vector>

#include "bench/controller/BenchMain.h"
#include "client/foundation/InitLanguage.h"

namespace {

std::vector<void (*)()>& closingSummaries() {
    static std::vector<void (*)()> printers;
    return printers;
}

}  // namespace

void addClosingSummary(void (*print)()) {
    closingSummaries().push_back(print);
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    QGuiApplication app(argc, argv);
    CInitLanguage::instance()->init(home.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (void (*print)() : closingSummaries()) {
        print();
    }
    return 0;
}
