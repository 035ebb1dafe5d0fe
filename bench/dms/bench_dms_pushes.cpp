// Pushed data from one DMS connection to the caller's callbacks, through the whole library:
// the simulated DMS pushes, the DMS module decodes, the bus routes, the alarm handler calls back.
// The pushes of a run are encoded beforehand and written to the connection in one go, so that
// the figure is the library's and not the simulator's.
//   BM_AlarmPushes/<n>:  n alarms written back to back; items/s delivered to the alarm callback.
//   BM_GpsPushes/<n>:    n vehicle uploads (GPS sentences); items/s to the upload callback.
//   BM_PushDecodeFloor/<n>: the baseline of the same run: the same n alarms decoded by the
//                        command-stream parser alone, in this thread; items/s.
//   BM_PushLatency:      one alarm at a time; the time from its write to its callback, with
//                        latency_us_p50/p99/max over the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/support/CountingCmdListener.h"
#include "sdk/core/bus/Clock.h"
#include "sdk/core/bus/SessionTimings.h"
#include "sdk/include/Sendral.h"
#include "sdk/protocol/messages/CYQDmsMessages.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tools/platform-sim/cms/SimCms.h"
#include "tools/platform-sim/cms/SimSampleOrg.h"
#include "tools/platform-sim/dms/SimDms.h"

namespace {

using BenchClock = std::chrono::steady_clock;

// Counts callbacks, notes when the last one came and wakes a waiter at a target.
struct Counter {
    std::mutex lock;
    std::condition_variable changed;
    int64_t count = 0;
    BenchClock::time_point last;

    void Add() {
        const BenchClock::time_point now = BenchClock::now();
        {
            std::lock_guard<std::mutex> guard(lock);
            ++count;
            last = now;
        }
        changed.notify_all();
    }
    BenchClock::time_point Last() {
        std::lock_guard<std::mutex> guard(lock);
        return last;
    }
    bool WaitFor(int64_t target) {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(30), [&] { return count >= target; });
    }
    int64_t Value() {
        std::lock_guard<std::mutex> guard(lock);
        return count;
    }
};

void OnAlarm(int, const char*, int, int, int, void* user) {
    static_cast<Counter*>(user)->Add();
}
void OnUpload(const char*, int, const char*, int, void* user) {
    static_cast<Counter*>(user)->Add();
}
void OnStatus(int type, int param, const char*, int, int, const void*, void* user) {
    if (type == P_CLIENT_STATUS_GRANT && param == 0) {
        static_cast<Counter*>(user)->Add();
    }
}

// The library logged in to a simulated CMS whose only recorder is served by the simulated DMS.
class Platform {
public:
    Platform() {
        SessionTimings& t = Timings();
        t.grantIntervalMs = 20;
        t.connectWaitMs = 1000;
        dms.Start();
        SimOrgShape shape;
        shape.departments = 1;
        shape.recordersPerDepartment = 1;
        shape.decoders = 0;
        shape.idPrefix = "p";
        SimCmsConfig config;
        config.users.push_back(SimCmsUser{"bench", "pw", 1, {1}});
        config.organisations[1] = BuildSampleOrganization(shape);
        config.dms.port = static_cast<uint16_t>(dms.Port());
        cms = std::make_unique<CSimCms>(config);
        cms->Start();
        P_Client_Init(&OnStatus, &grants);
        ok = P_Client_LoginServer("127.0.0.1", cms->Port(), "bench", "pw", 0) == 0 &&
             grants.WaitFor(1) && dms.Log().WaitForOperation(CYQOP_cuConnectToDMS, 1, 30000);
        P_Client_SetAlarmCallBack(&OnAlarm, &alarms);
        P_Client_SetUploadDataCallBack(&OnUpload, &uploads);
    }
    ~Platform() {
        P_Client_ClearUp();
        cms->Stop();
        dms.Stop();
    }

    CSimDms dms;
    std::unique_ptr<CSimCms> cms;
    Counter grants, alarms, uploads;
    bool ok = false;
};

Platform& ThePlatform() {
    static Platform platform;
    return platform;
}

const char kDevice[] = "p1-1";

// The wire bytes of one push, as the DMS writes it.
std::string PushBytes(CYQMessage& push, uint32_t sequence) {
    push.unit = CYQUnitDMS;
    push.sequence = sequence;
    if (push.Encode() != 0) {
        return std::string();
    }
    return std::string(push.Http().GetPacket(), static_cast<size_t>(push.Http().GetPacketLength()));
}

std::string AlarmBytes(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        CYQCUAlarmRequest alarm;
        CopyString(sizeof alarm.id, kDevice, alarm.id);
        alarm.channelno = static_cast<uint8_t>(i % 4);
        alarm.type = 1;
        alarm.status = 1;
        bytes += PushBytes(alarm, static_cast<uint32_t>(i + 1));
    }
    return bytes;
}

std::string GpsBytes(int count) {
    const std::string sentence =
        "$GPRMC,081836,A,3751.65,S,14507.36,E,000.0,360.0,130998,011.3,E*62";
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        CYQCUCarInfoRequest car;
        CopyString(sizeof car.id, kDevice, car.id);
        car.type = 1;
        car.len = static_cast<uint32_t>(sentence.size());
        std::copy(sentence.begin(), sentence.end(), car.message);
        bytes += PushBytes(car, static_cast<uint32_t>(i + 1));
    }
    return bytes;
}

// Writes the pushes to the library's DMS connection and waits for n callbacks of counter.
void RunPushes(benchmark::State& state, const std::string& bytes, Counter& counter) {
    Platform& p = ThePlatform();
    if (!p.ok || bytes.empty()) {
        state.SkipWithError("login to the simulated platform failed");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const int64_t target = counter.Value() + n;
        p.dms.SendRaw(bytes);
        if (!counter.WaitFor(target)) {
            state.SkipWithError("pushes lost");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_AlarmPushes(benchmark::State& state) {
    RunPushes(state, AlarmBytes(static_cast<int>(state.range(0))), ThePlatform().alarms);
}
BENCHMARK(BM_AlarmPushes)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_GpsPushes(benchmark::State& state) {
    RunPushes(state, GpsBytes(static_cast<int>(state.range(0))), ThePlatform().uploads);
}
BENCHMARK(BM_GpsPushes)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

constexpr size_t kTransportPiece = 98304;

void BM_PushDecodeFloor(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string bytes = AlarmBytes(n);
    for (auto _ : state) {
        CountingCmdListener counter;
        CCmdStreamParser parser(&counter);
        // In the pieces the transport reads.
        for (size_t i = 0; i < bytes.size(); i += kTransportPiece) {
            const size_t piece = std::min(kTransportPiece, bytes.size() - i);
            parser.OnData(bytes.data() + i, static_cast<int>(piece));
        }
        if (counter.messages != n) {
            state.SkipWithError("pushes not decoded");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PushDecodeFloor)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PushLatency(benchmark::State& state) {
    Platform& p = ThePlatform();
    const std::string bytes = AlarmBytes(1);
    if (!p.ok || bytes.empty()) {
        state.SkipWithError("login to the simulated platform failed");
        return;
    }
    std::vector<double> latencies;
    for (auto _ : state) {
        const int64_t target = p.alarms.Value() + 1;
        const BenchClock::time_point sent = BenchClock::now();
        p.dms.SendRaw(bytes);
        if (!p.alarms.WaitFor(target)) {
            state.SkipWithError("alarm lost");
            return;
        }
        latencies.push_back(
            std::chrono::duration<double, std::micro>(p.alarms.Last() - sent).count());
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        state.counters["latency_us_p50"] = latencies[latencies.size() * 50 / 100];
        state.counters["latency_us_p99"] = latencies[latencies.size() * 99 / 100];
        state.counters["latency_us_max"] = latencies.back();
    }
}
BENCHMARK(BM_PushLatency)->Iterations(5000)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
