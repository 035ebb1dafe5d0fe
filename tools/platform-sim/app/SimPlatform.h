#pragma once
// The simulated platform as one unit, for the demo program and for tests and benchmarks that
// want the whole of it: a CMS with one user and a sample organisation, and the DMS its grants
// point at.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/platform-sim/cms/SimCms.h"
#include "tools/platform-sim/dms/SimDms.h"

struct SimPlatformOptions {
    int cmsPort = 0;  // 0 = a free port
    int dmsPort = 0;
    std::string user = "admin";
    std::string password = "admin";
    std::string orgFile;  // Organization XML of server 1; empty = the sample organisation
    int devices = 0;      // > 0: an organisation of that many recorders instead of the sample
    // Changes the CMS's configuration before it starts (media addresses, presets, ...).
    std::function<void(SimCmsConfig&)> configureCms;
};

class CSimPlatform {
public:
    explicit CSimPlatform(const SimPlatformOptions& options);
    ~CSimPlatform();

    // Starts both servers; false (and a line on stderr) when a port or the file failed.
    bool Start();
    void Stop();

    CSimCms& Cms() { return *m_cms; }
    CSimDms& Dms() { return m_dms; }
    const std::vector<std::string>& DeviceIds() const { return m_deviceIds; }

private:
    SimPlatformOptions m_options;
    CSimDms m_dms;
    std::unique_ptr<CSimCms> m_cms;
    std::vector<std::string> m_deviceIds;
};

// The command line of the platform-sim program: options as above, then runs until SIGINT or
// SIGTERM. Returns the exit code.
int RunPlatformSim(int argc, char** argv);
