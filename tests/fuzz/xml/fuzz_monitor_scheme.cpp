// The user's data block as the server hands it over: read into the monitor scheme, printed as a
// save sends it back, read again; then the tour runner's steps over every window.
#include "common/xml/MonitorScheme.h"
#include "tests/fuzz/xml/RoundTripTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A task whose window count reads negative is refused by the print (-202), nothing else.
    fuzzxml::CheckRoundTrip<XMLMonitorSchemeParser>(data, size, [](int rc) { return rc == -202; });
    std::string text(reinterpret_cast<const char*>(data), size);
    XMLMonitorSchemeParser doc;
    doc.Parse(text.c_str());
    for (MonitorTask* t = doc.GetFirstTask(); t; t = doc.GetNextTask()) {
        for (int i = 0; i < MonitorTask::kMaxWindows; ++i) {
            if (MonitorWindow* w = t->GetWindow(i)) {
                for (int step = 0; step < 3; ++step) w->GetNextTourChannel(step ? "x" : "");
            }
        }
        std::unique_ptr<MonitorTask> copy(t->Clone());
    }
    return 0;
}
