// Parse and print of a large organisation: 10,000 devices of 16 channels each under 100
// departments, as the SDK prints it for the client and the client reads it back. Reports time,
// the text size and the peak heap each step needs above what was held before it.
#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/HeapWatch.h"
#include "common/xml/OrganizationTree.h"
#include "common/xml/XmlDocument.h"
#include "common/xml/XmlText.h"

namespace {

constexpr int kDevices = 10000;
constexpr int kChannels = 16;
constexpr int kDepartments = 100;

void BuildOrganization(CYQOrganization& org) {
    using xmltext::CopyField;
    org.grade = 3;
    org.modifiedTime = 1700000000;
    for (int d = 0; d < kDepartments; ++d) {
        auto* dept = new CYQDepartment;
        dept->id = static_cast<uint32_t>(1000 + d);
        CopyField(dept->name, ("\xB6\xAB\xC7\xF8 fleet " + std::to_string(d)).c_str());
        CopyField(dept->type, "1");
        org.AddDepartment(dept->id, dept);
        for (int i = 0; i < kDevices / kDepartments; ++i) {
            const std::string id = "0012" + std::to_string(100000 + d * 1000 + i);
            auto* dev = new CYQDevice;
            CopyField(dev->id, id.c_str());
            CopyField(dev->title, ("\xD4\xC1 B" + std::to_string(10000 + i)).c_str());
            CopyField(dev->desc, "city bus");
            CopyField(dev->ip, "10.20.30.40");
            CopyField(dev->type, "mdvr");
            CopyField(dev->manufacturer, "0");
            CopyField(dev->model, "X8-16");
            CopyField(dev->user, "admin");
            CopyField(dev->password, "123456");
            dev->port = 34567;
            dev->channelCount = kChannels;
            dev->rights.Parse("9001:1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16$9002:1,2,3,4$9005");
            for (int c = 0; c < kChannels; ++c) {
                auto* ch = new CYQChannel;
                ch->index = c;
                CopyField(ch->id, (id + "0" + std::to_string(c + 10)).c_str());
                CopyField(ch->camera, ("CH" + std::to_string(c + 1)).c_str());
                CopyField(ch->title, ("\xC9\xE3\xCF\xF1\xCD\xB7 " + std::to_string(c + 1)).c_str());
                dev->AddChannel(c, ch);
            }
            dept->AddDevice(dev->id, dev);
        }
    }
}

std::string PrintToText(const CYQOrganization& org) {
    std::vector<char> out(64 << 20);
    int length = 0;
    if (org.Print(out.data(), static_cast<int>(out.size()), &length) != 0)
        return std::string();
    return std::string(out.data(), static_cast<std::size_t>(length));
}

void BM_PrintOrganization(benchmark::State& state) {
    CYQOrganization org;
    BuildOrganization(org);
    std::vector<char> out(64 << 20);
    double peak = 0;
    int length = 0;
    PrintToText(org);  // warm the allocator: steady state, not first-touch page faults
    for (auto _ : state) {
        HeapWatch watch;
        length = 0;
        if (org.Print(out.data(), static_cast<int>(out.size()), &length) != 0)
            state.SkipWithError("print failed");
        peak = std::max(peak, watch.PeakMiB());
    }
    state.SetBytesProcessed(state.iterations() * length);
    state.counters["text_MiB"] = static_cast<double>(length) / (1 << 20);
    state.counters["peak_heap_MiB"] = peak;
}

// Reads the printed organisation with `read` into a new tree per iteration: time, the tree and
// the peak heap of the read.
template <class Read>
void MeasureRead(benchmark::State& state, Read read) {
    std::string text;
    {
        CYQOrganization org;
        BuildOrganization(org);
        text = PrintToText(org);
    }
    double peak = 0;
    double tree = 0;
    {
        CYQOrganization warm;  // warm the allocator
        read(warm, text);
    }
    for (auto _ : state) {
        HeapWatch watch;
        auto org = std::make_unique<CYQOrganization>();
        if (!read(*org, text) || org->FindDepartment(1000) == nullptr)
            state.SkipWithError("parse failed");
        tree = watch.HeldMiB();
        peak = std::max(peak, watch.PeakMiB());
        state.PauseTiming();
        org.reset();  // destroying the tree is not part of the read
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
    state.counters["text_MiB"] = static_cast<double>(text.size()) / (1 << 20);
    state.counters["tree_MiB"] = tree;
    state.counters["peak_heap_MiB"] = peak;
}

void BM_ParseOrganization(benchmark::State& state) {
    MeasureRead(state, [](CYQOrganization& org, const std::string& text) {
        return org.Parse(text.c_str()) == 0;
    });
}

// The same text through a TinyXML document and FromXml, the reading that Parse leaves to texts
// outside the plain form: the baseline of BM_ParseOrganization in the same run.
void BM_ParseOrganizationThroughTree(benchmark::State& state) {
    MeasureRead(state, [](CYQOrganization& org, const std::string& text) {
        TiXmlDocument doc;
        return xmldoc::ParseXmlText(doc, text.c_str()) && org.FromXml(&doc) == 0;
    });
}

}  // namespace

BENCHMARK(BM_PrintOrganization)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseOrganization)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseOrganizationThroughTree)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
