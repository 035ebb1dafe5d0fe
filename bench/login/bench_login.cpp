// Login time through the exported functions against the simulated CMS, for organisations of
// 100, 1,000 and 10,000 recorders: from P_Client_LoginServer's call to its return (the login
// steps, the organisation parse and merge, and the device index).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/include/Sendral.h"
#include "tools/platform-sim/cms/SimCms.h"
#include "tools/platform-sim/cms/SimSampleOrg.h"
#include "tools/platform-sim/dms/SimDms.h"

namespace {

void BM_Login(benchmark::State& state) {
    // The login writes its file-server list into the working folder.
    char dir[] = "/tmp/bench_login_XXXXXX";
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0) {
        state.SkipWithError("no working folder");
        return;
    }
    const int devices = static_cast<int>(state.range(0));
    CSimDms dms;
    dms.Start();
    SimCmsConfig config;
    config.users.push_back(SimCmsUser{"op", "secret", 1001, {1}});
    config.organisations[1] = BuildOrganizationOfSize(devices);
    config.dms.port = static_cast<uint16_t>(dms.Port());
    const size_t orgBytes = config.organisations[1].size();
    CSimCms cms(config);
    cms.Start();
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        P_Client_Init(nullptr, nullptr);
        state.ResumeTiming();
        const int code = P_Client_LoginServer("127.0.0.1", cms.Port(), "op", "secret", 0);
        state.PauseTiming();
        if (code != 0 || P_Client_GetDeviceCount(&count) != 0 || count != devices) {
            state.SkipWithError("login failed");
        }
        P_Client_ClearUp();
        state.ResumeTiming();
    }
    state.counters["devices/s"] = benchmark::Counter(static_cast<double>(devices),
                                                     benchmark::Counter::kIsIterationInvariantRate);
    state.counters["org_bytes"] = static_cast<double>(orgBytes);
    cms.Stop();
    dms.Stop();
    std::system((std::string("rm -rf ") + dir).c_str());
}

BENCHMARK(BM_Login)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
