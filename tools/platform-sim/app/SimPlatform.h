#pragma once
// The simulated platform as one unit, for the demo program and for tests and benchmarks that
// want the whole of it: a CMS with one user and a sample organisation, the DMS its grants
// point at, and a media server that streams a generated test-pattern clip as the live video of
// every camera.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/platform-sim/app/SimVehicles.h"
#include "tools/platform-sim/cms/SimCms.h"
#include "tools/platform-sim/dms/SimDms.h"
#include "tools/platform-sim/media/SimMediaServer.h"
#include "tools/platform-sim/pictures/SimPictureServer.h"

struct SimPlatformOptions {
    int cmsPort = 0;  // 0 = a free port
    int dmsPort = 0;
    int mediaPort = 0;
    // Live video for every camera (the program turns it on): the clip it streams; empty = one
    // made with ffmpeg at start in a private temporary folder (without ffmpeg, no video).
    bool video = false;
    std::string clipPath;
    uint32_t videoToken = 5150;  // the token of every live address handed out
    std::string user = "admin";
    std::string password = "admin";
    std::string orgFile;  // Organization XML of server 1; empty = the sample organisation
    int devices = 0;      // > 0: an organisation of that many recorders instead of the sample
    // The first `vehicles` recorders of the organisation drive a short closed route, each
    // pushing an upload text with its position every vehicleIntervalMs.
    int vehicles = 0;
    int vehicleIntervalMs = 1000;
    // Base-map tiles of the town around the vehicles' routes over HTTP (SimMapTiles.h), on
    // tilePort (0 = a free port).
    bool tiles = false;
    int tilePort = 0;
    // Changes the CMS's configuration before it starts (media addresses, presets, ...).
    std::function<void(SimCmsConfig&)> configureCms;
};

class CSimPlatform {
public:
    explicit CSimPlatform(const SimPlatformOptions& options);
    ~CSimPlatform();

    // Starts the servers and the moving vehicles; false (and a line on stderr) when a port or the
    // file failed.
    bool Start();
    void Stop();

    CSimCms& Cms() { return *m_cms; }
    CSimDms& Dms() { return m_dms; }
    // Serves the live video; not started when the platform runs without it.
    CSimMediaServer& Media() { return m_media; }
    bool HasVideo() const { return m_hasVideo; }
    const std::vector<std::string>& DeviceIds() const { return m_deviceIds; }
    // The recorders that drive (the first `vehicles` of the organisation), in route order.
    const std::vector<std::string>& VehicleIds() const { return m_vehicleIds; }
    // Serves the generated map tiles; not started when the platform runs without them.
    CSimPictureServer& Tiles() { return m_tiles; }
    // The XYZ address template of the tiles ("http://127.0.0.1:<port>/tiles/{z}/{x}/{y}.png");
    // empty without them.
    std::string TileUrlTemplate() const;

private:
    // Makes or takes the clip and starts the media server. Without a clip the platform runs
    // without video (a line on stderr); false only when the media port is not available.
    bool StartVideo();

    SimPlatformOptions m_options;
    CSimDms m_dms;
    CSimMediaServer m_media;
    CSimPictureServer m_tiles;
    bool m_hasTiles = false;
    bool m_hasVideo = false;
    std::string m_clipFolder;  // made by StartVideo, removed by Stop
    std::unique_ptr<CSimCms> m_cms;
    std::vector<std::string> m_deviceIds;
    std::vector<std::string> m_vehicleIds;
    CSimVehicles m_vehicles;  // stopped before the DMS
};

// The URL path of the live stream every camera is handed.
constexpr const char kSimLivePath[] = "/live/sample";

// The command line of the platform-sim program: options as above, then runs until SIGINT or
// SIGTERM. Returns the exit code.
int RunPlatformSim(int argc, char** argv);
