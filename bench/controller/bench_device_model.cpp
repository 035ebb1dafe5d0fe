// The controller's device-list update: the organisation text read straight into the device
// model and its top-level departments placed in the three tree models, for 100, 1,000
// and 10,000 recorders of 16 channels each (100 to a department). The first build starts from an
// empty model; the rebuild reads an organisation in which 1 % of the recorders changed (new
// title, one channel fewer) into a model that holds the previous one, as the controller does:
// the top departments placed in the three tree models. Reports time and the peak heap of one
// update above what was held before it (the whole C heap: nodes, texts and containers' data;
// and apart, as printed before the C heap was counted, what went through operator new alone),
// and at the end, from the same run, the growth of the
// first build from 1,000 to 10,000 recorders (linear: 10) and each rebuild's share of the first
// build of its size, beside its floor: one pass over the text, which an update must read whole.
//
// Every first build starts from a heap that has given its free pages back to the system, as the
// client's start does: on a warm heap the 1,000 row reuses the pages of its previous iteration
// while the 10,000 row (one iteration) pays for fresh ones, and the growth reads far above linear.
// Fresh memory is what a first build mostly pays for, so each first build also reports the fresh
// pages it touched (freed memory taken again is not fresh) and, as its floor,
// the time this process takes to write that much fresh memory.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/controller/BenchMain.h"
#include "bench/support/HeapWatch.h"
#include "client/controller/devices/DeviceManager.h"
#include "client/controller/devices/DeviceTreeModel.h"
#include "common/xml/OrganizationTree.h"

namespace {

constexpr int kChannels = 16;
constexpr int kPerDepartment = 100;
const char kRights[] = "9001:1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16$9002:1,2,3,4$9007:1";

// Organization XML of `devices` recorders; every hundredth one changed when `changed` is set.
std::string OrganizationText(int devices, bool changed) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Organization grade=\"1\">";
    for (int i = 0; i < devices; ++i) {
        if (i % kPerDepartment == 0) {
            xml += (i ? "</Department>" : "") + std::string("<Department id=\"") +
                   std::to_string(i / kPerDepartment + 1) + "\" name=\"fleet\" type=\"1\">";
        }
        const bool differs = changed && i % 100 == 0;
        const std::string id = "bus" + std::to_string(i);
        const int channels = differs ? kChannels - 1 : kChannels;
        xml += "<Device id=\"" + id + "\" title=\"" + (differs ? "renamed " : "bus ") +
               std::to_string(i) +
               "\" desc=\"\" ip=\"10.1.1.1\" type=\"device.type.Bus\" manufacturer=\"0\" "
               "model=\"m\" channel=\"" +
               std::to_string(channels) + "\" alertout=\"0\" alert=\"1\" rights=\"" + kRights +
               "\" port=\"34567\" user=\"u\" password=\"p\" typeid=\"1\">";
        for (int c = 1; c <= channels; ++c) {
            xml += "<Channel id=\"" + id + "-" + std::to_string(c) + "\" num=\"" +
                   std::to_string(c) + "\" title=\"camera " + std::to_string(c) +
                   "\" camera=\"1\" type=\"0\"/>";
        }
        xml += "<Alarm num=\"1\" title=\"door\" alertgrade=\"1\" alerttype=\"2\"/></Device>";
    }
    return xml + "</Department></Organization>";
}

// What the controller does with the organisation text it fetched.
class DeviceList {
public:
    DeviceList() {
        m_manager.context().deviceStatus = [](const QString&) { return 1; };
    }
    bool Update(const std::string& text) {
        if (!m_manager.build(text.c_str(), text.size())) {
            return false;  // the bench's texts are all read straight into the model
        }
        m_manager.placeTopDepartments(m_trees);
        return m_trees[0].rowCount() > 0;
    }

private:
    CDeviceTreeModel m_trees[3];
    CDeviceManager m_manager;
};

// Mean milliseconds of one update, by benchmark and recorder count, for the closing summary.
std::map<std::string, std::map<int, double>>& Means() {
    static std::map<std::string, std::map<int, double>> means;
    return means;
}

class UpdateClock {
public:
    void Start() { m_start = std::chrono::steady_clock::now(); }
    void Stop() {
        m_totalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start)
                .count();
        ++m_count;
    }
    void Keep(const char* name, int devices) const {
        if (m_count > 0) {
            Means()[name][devices] = m_totalMs / m_count;
        }
    }

private:
    std::chrono::steady_clock::time_point m_start;
    double m_totalMs = 0;
    int m_count = 0;
};

// Pages the process has faulted in so far (each a fresh page of memory).
long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double PagesToMiB(long pages) {
    return static_cast<double>(pages) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// Milliseconds to write `mib` MiB of fresh heap in blocks of 64 KiB: the floor of a build that
// touches that much fresh memory.
double FreshMemoryFloorMs(double mib) {
    constexpr size_t kBlock = 64 << 10;
    const size_t blocks = static_cast<size_t>(mib * (1 << 20)) / kBlock;
    std::vector<void*> held;
    held.reserve(blocks);
    malloc_trim(0);
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < blocks; ++i) {
        held.push_back(std::malloc(kBlock));
        std::memset(held.back(), 1, kBlock);
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (void* block : held) {
        std::free(block);
    }
    malloc_trim(0);
    return ms;
}

void BM_FirstBuild(benchmark::State& state) {
    const int devices = static_cast<int>(state.range(0));
    const std::string text = OrganizationText(devices, false);
    double peak = 0;
    double newPeak = 0;
    double freshMiB = 0;
    UpdateClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        auto list = std::make_unique<DeviceList>();
        const long faults = MinorFaults();
        HeapWatch watch;
        state.ResumeTiming();
        clock.Start();
        if (!list->Update(text)) {
            state.SkipWithError("update failed");
        }
        clock.Stop();
        state.PauseTiming();
        freshMiB = std::max(freshMiB, PagesToMiB(MinorFaults() - faults));
        peak = std::max(peak, watch.PeakMiB());
        newPeak = std::max(newPeak, watch.NewPeakMiB());
        list.reset();
        state.ResumeTiming();
    }
    const double textMiB = static_cast<double>(text.size()) / (1 << 20);
    clock.Keep("first build", devices);
    Means()["fresh MiB"][devices] = freshMiB;
    Means()["fresh memory floor"][devices] = FreshMemoryFloorMs(freshMiB);
    state.counters["peak_heap_MiB"] = peak;
    state.counters["fresh_MiB"] = freshMiB;
    state.counters["text_MiB"] = textMiB;
    state.counters["heap_per_text"] = peak / textMiB;
    state.counters["new_peak_MiB"] = newPeak;
    state.counters["new_per_text"] = newPeak / textMiB;
    Means()["heap per text"][devices] = peak / textMiB;
    Means()["new per text"][devices] = newPeak / textMiB;
    state.counters["fresh_per_text"] = freshMiB / textMiB;
}

// Milliseconds of one pass over `text` (a search for a byte it lacks) right after one over
// `other`, as an update meets its text with the other text read last: the floor of an update,
// which must look at every byte of the text to find what changed.
double TextPassMs(const std::string& text, const std::string& other) {
    constexpr int kPasses = 10;
    double totalMs = 0;
    for (int i = 0; i < kPasses; ++i) {
        benchmark::DoNotOptimize(std::memchr(other.data(), 1, other.size()));
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(std::memchr(text.data(), 1, text.size()));
        totalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
    }
    return totalMs / kPasses;
}

void BM_Rebuild1Percent(benchmark::State& state) {
    const int devices = static_cast<int>(state.range(0));
    const std::string texts[2] = {OrganizationText(devices, false),
                                  OrganizationText(devices, true)};
    DeviceList list;
    list.Update(texts[0]);
    double peak = 0;
    int next = 1;
    UpdateClock clock;
    for (auto _ : state) {
        HeapWatch watch;
        clock.Start();
        if (!list.Update(texts[next])) {
            state.SkipWithError("update failed");
        }
        clock.Stop();
        peak = std::max(peak, watch.PeakMiB());
        next = 1 - next;
    }
    clock.Keep("1 % changed", devices);
    Means()["text pass"][devices] = TextPassMs(texts[1], texts[0]);
    state.counters["peak_heap_MiB"] = peak;
}

// The ratios the goals are read from, all from this run.
void PrintSummary() {
    const auto& first = Means()["first build"];
    const auto& changed = Means()["1 % changed"];
    const auto& textPass = Means()["text pass"];
    const auto& fresh = Means()["fresh MiB"];
    const auto& floor = Means()["fresh memory floor"];
    const auto& heapPerText = Means()["heap per text"];
    const auto& newPerText = Means()["new per text"];
    std::printf("\ndevice model, from this run:\n");
    for (const auto& [devices, ms] : first) {
        std::printf(
            "  first build, %d recorders: %.1f ms; fresh memory %.1f MiB, writing it "
            "takes %.1f ms (floor); peak heap %.1fx the text (operator new alone %.1fx)\n",
            devices, ms, fresh.at(devices), floor.at(devices), heapPerText.at(devices),
            newPerText.at(devices));
    }
    if (first.count(1000) && first.count(10000)) {
        std::printf("  first build 10,000 / 1,000 recorders: %.1fx (linear: 10x)\n",
                    first.at(10000) / first.at(1000));
    }
    for (const auto& [devices, ms] : changed) {
        if (first.count(devices)) {
            std::printf(
                "  %d recorders, 1 %% changed: %.2f ms = %.1f %% of a first build (%.2f ms); "
                "one pass over its text takes %.3f ms (floor)\n",
                devices, ms, 100.0 * ms / first.at(devices), first.at(devices),
                textPass.at(devices));
        }
    }
}

}  // namespace

BENCHMARK(BM_FirstBuild)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rebuild1Percent)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Printed after the benchmarks of this run.
const bool kSummary = (addClosingSummary(PrintSummary), true);
