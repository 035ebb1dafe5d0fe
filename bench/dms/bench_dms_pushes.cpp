// Pushed data from one DMS connection to the caller's callbacks, through the whole library:
// the simulated DMS pushes, the DMS module decodes, the bus routes, the alarm handler calls back.
//   BM_AlarmPushes/<n>:  n alarms pushed back to back; items/s delivered to the alarm callback.
//   BM_GpsPushes/<n>:    n vehicle uploads (GPS sentences); items/s to the upload callback.
//   BM_PushLatency:      one alarm at a time; the time from the push to its callback.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "sdk/core/Clock.h"
#include "sdk/core/SessionTimings.h"
#include "sdk/include/Sendral.h"
#include "sdk/protocol/CYQOperationList.h"
#include "tools/platform-sim/cms/SimCms.h"
#include "tools/platform-sim/cms/SimSampleOrg.h"
#include "tools/platform-sim/dms/SimDms.h"

namespace {

// Counts callbacks and wakes a waiter at a target.
struct Counter {
    std::mutex lock;
    std::condition_variable changed;
    int64_t count = 0;

    void Add() {
        {
            std::lock_guard<std::mutex> guard(lock);
            ++count;
        }
        changed.notify_all();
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

void BM_AlarmPushes(benchmark::State& state) {
    Platform& p = ThePlatform();
    if (!p.ok) {
        state.SkipWithError("login to the simulated platform failed");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const int64_t target = p.alarms.Value() + n;
        for (int i = 0; i < n; ++i) {
            p.dms.PushAlarm(kDevice, static_cast<uint8_t>(i % 4), 1, 1);
        }
        if (!p.alarms.WaitFor(target)) {
            state.SkipWithError("alarms lost");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AlarmPushes)->Arg(100)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_GpsPushes(benchmark::State& state) {
    Platform& p = ThePlatform();
    if (!p.ok) {
        state.SkipWithError("login to the simulated platform failed");
        return;
    }
    const std::string sentence =
        "$GPRMC,081836,A,3751.65,S,14507.36,E,000.0,360.0,130998,011.3,E*62";
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const int64_t target = p.uploads.Value() + n;
        for (int i = 0; i < n; ++i) {
            p.dms.PushCarInfo(kDevice, 1, sentence);
        }
        if (!p.uploads.WaitFor(target)) {
            state.SkipWithError("uploads lost");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_GpsPushes)->Arg(100)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PushLatency(benchmark::State& state) {
    Platform& p = ThePlatform();
    if (!p.ok) {
        state.SkipWithError("login to the simulated platform failed");
        return;
    }
    for (auto _ : state) {
        const int64_t target = p.alarms.Value() + 1;
        p.dms.PushAlarm(kDevice, 0, 1, 1);
        if (!p.alarms.WaitFor(target)) {
            state.SkipWithError("alarm lost");
            return;
        }
    }
}
BENCHMARK(BM_PushLatency)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
