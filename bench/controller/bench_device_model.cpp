// The controller's device-list update: the organisation text read into a tree, the device model
// rebuilt from it and its top-level departments placed in the three tree models, for 100, 1,000
// and 10,000 recorders of 16 channels each (100 to a department). The first build starts from an
// empty model; the rebuild reads an organisation in which 1 % of the recorders changed (new
// title, one channel fewer) into a model that holds the previous one. Reports time and the peak
// heap of one update above what was held before it.
#include <benchmark/benchmark.h>

#include <QStandardItemModel>

#include <algorithm>
#include <memory>
#include <string>

#include "bench/support/HeapWatch.h"
#include "client/controller/devices/DeviceManager.h"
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
    ~DeviceList() {
        for (QStandardItemModel& model : m_trees) {
            TakeRows(model);
        }
    }
    bool Update(const std::string& text) {
        CYQOrganization organization;
        if (organization.Parse(text.c_str()) != 0) {
            return false;
        }
        m_manager.build(&organization);
        int row = 0;
        for (QStandardItemModel& model : m_trees) {
            TakeRows(model);
        }
        for (CDepartment* department : m_manager.subDepartments) {
            for (int view = 0; view < 3; ++view) {
                m_trees[view].setItem(row, department->items[view]);
            }
            ++row;
        }
        return row > 0;
    }

private:
    static void TakeRows(QStandardItemModel& model) {
        while (model.rowCount() > 0) {
            model.takeRow(model.rowCount() - 1);
        }
    }
    QStandardItemModel m_trees[3];
    CDeviceManager m_manager;
};

void BM_FirstBuild(benchmark::State& state) {
    const std::string text = OrganizationText(static_cast<int>(state.range(0)), false);
    double peak = 0;
    for (auto _ : state) {
        auto list = std::make_unique<DeviceList>();
        HeapWatch watch;
        if (!list->Update(text)) {
            state.SkipWithError("update failed");
        }
        peak = std::max(peak, watch.PeakMiB());
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    state.counters["peak_heap_MiB"] = peak;
    state.counters["text_MiB"] = static_cast<double>(text.size()) / (1 << 20);
}

void BM_Rebuild1Percent(benchmark::State& state) {
    const int devices = static_cast<int>(state.range(0));
    const std::string texts[2] = {OrganizationText(devices, false),
                                  OrganizationText(devices, true)};
    DeviceList list;
    list.Update(texts[0]);
    double peak = 0;
    int next = 1;
    for (auto _ : state) {
        HeapWatch watch;
        if (!list.Update(texts[next])) {
            state.SkipWithError("update failed");
        }
        peak = std::max(peak, watch.PeakMiB());
        next = 1 - next;
    }
    state.counters["peak_heap_MiB"] = peak;
}

}  // namespace

BENCHMARK(BM_FirstBuild)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rebuild1Percent)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
