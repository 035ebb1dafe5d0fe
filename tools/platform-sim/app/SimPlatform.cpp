// Starting and stopping the whole simulated platform, and the command line of its program.
// It runs past 60 lines: Start starts each server in turn and hands the ports on, and
// RunPlatformSim reads the program's options, a line each.

#include "tools/platform-sim/app/SimPlatform.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/platform-sim/app/SimMapTiles.h"
#include "tools/platform-sim/cms/SimSampleOrg.h"
#include "tools/platform-sim/media/SimMediaClip.h"

// Brings the simulated servers up in the order of their dependencies, takes them down again, and
// wraps both in a command-line program. Start opens the DMS first because its port goes into the
// CMS configuration, then the media server, then settles the organisation text, from which the
// decoder blocks and the driving recorders follow; the CMS is created once its configuration is
// complete, and the vehicles start last. Stop may run repeatedly and is also called by the
// destructor. RunPlatformSim parses options, starts one platform and waits for a stop signal.
CSimPlatform::CSimPlatform(const SimPlatformOptions& options) : m_options(options) {}

CSimPlatform::~CSimPlatform() {
    Stop();
}

// A failing step returns at once and leaves the servers started before it running; Stop or the
// destructor takes them down.
bool CSimPlatform::Start() {
    const int dmsPort = m_dms.Start(m_options.dmsPort);
    if (dmsPort < 0) {
        std::fprintf(stderr, "platform-sim: DMS port %d not available\n", m_options.dmsPort);
        return false;
    }
    SimCmsConfig config;
    config.users.push_back(SimCmsUser{m_options.user, m_options.password, 1001, {1}});
    // The port the DMS reports, not the requested one: with dmsPort 0 a free port is chosen, and
    // the CMS must point clients at the real number.
    config.dms.port = static_cast<uint16_t>(dmsPort);
    if (m_options.video && !StartVideo()) {
        return false;
    }
    // Tests m_hasVideo rather than the option, since StartVideo also returns true when it had to
    // go on without a clip.
    if (m_hasVideo) {
        config.defaultVideoUrl = m_media.Url(kSimLivePath);
        config.videoToken = m_options.videoToken;
    }
    m_deviceIds.clear();
    // A positive device count wins over an organisation file; zero or a negative count falls
    // through to the file, and without a file to the sample.
    if (m_options.devices > 0) {
        config.organisations[1] = BuildOrganizationOfSize(m_options.devices, &m_deviceIds);
    } else if (m_options.orgFile.empty()) {
        config.organisations[1] = BuildSampleOrganization(SimOrgShape{}, &m_deviceIds);
    } else {
        std::ifstream in(m_options.orgFile, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "platform-sim: cannot read %s\n", m_options.orgFile.c_str());
            return false;
        }
        std::ostringstream text;
        text << in.rdbuf();
        config.organisations[1] = text.str();
        // The order of the Device elements in the file becomes the order of the ids, and so
        // decides which recorders drive.
        m_deviceIds = SimRecorderIds(config.organisations[1]);
    }
    // Every decoder of the organisation answers for each of its outputs with its own block
    // until a client writes one.
    for (const auto& [decoder, outputs] : SimDecoderOutputs(config.organisations[1])) {
        for (int output = 0; output < outputs; ++output) {
            m_dms.SetConfig(decoder, kSimDecoderBlockType, output,
                            SimDecoderBlock(decoder, output));
        }
    }
    // The hook runs after the ids and decoder blocks were derived, so an organisation changed here
    // reaches the CMS but alters neither m_deviceIds nor the blocks already given to the DMS.
    if (m_options.configureCms) {
        m_options.configureCms(config);
    }
    if (m_options.tiles) {
        // A path that is no tile yields an empty string. For example "/tiles/3/8/0.png" does,
        // because zoom 3 has columns 0 to 7.
        m_tiles.SetPictureMaker([](const std::string& path) {
            int z = 0, x = 0, y = 0;
            return SimMapTileCoordinates(path, &z, &x, &y) ? SimMapTilePng(z, x, y) : std::string();
        });
        if (!m_tiles.Start(static_cast<uint16_t>(m_options.tilePort))) {
            std::fprintf(stderr, "platform-sim: tile port %d not available\n", m_options.tilePort);
            return false;
        }
        m_hasTiles = true;
    }
    // m_cms is null until this line, so Cms() must not be used before Start has come this far.
    m_cms = std::make_unique<CSimCms>(config);
    if (m_cms->Start(m_options.cmsPort) < 0) {
        std::fprintf(stderr, "platform-sim: CMS port %d not available\n", m_options.cmsPort);
        return false;
    }
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge number
    // and make every recorder drive. The count is then capped by the list: 5 vehicles with 3
    // recorders give 3.
    const size_t vehicles = static_cast<size_t>(std::max(m_options.vehicles, 0));
    m_vehicleIds.assign(m_deviceIds.begin(),
                        m_deviceIds.begin() + std::min(vehicles, m_deviceIds.size()));
    m_vehicles.Start(m_dms, m_vehicleIds, m_options.vehicleIntervalMs);
    return true;
}

void CSimPlatform::Stop() {
    // The vehicles' thread pushes into m_dms, so it is joined before the DMS stops.
    m_vehicles.Stop();
    if (m_cms) {
        m_cms->Stop();
    }
    m_dms.Stop();
    m_media.Stop();
    m_tiles.Stop();
    m_hasTiles = false;
    m_hasVideo = false;
    // The folder name is set just for a clip made by StartVideo, so a clip named in the options is
    // not deleted. The error_code form keeps a failed removal from throwing out of the destructor.
    if (!m_clipFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_clipFolder, ignored);
        m_clipFolder.clear();
    }
}

std::string CSimPlatform::TileUrlTemplate() const {
    return m_hasTiles ? m_tiles.Url(kSimTilePathTemplate) : std::string();
}

bool CSimPlatform::StartVideo() {
    std::string clip = m_options.clipPath;
    if (clip.empty()) {
        std::error_code noTemp;
        std::filesystem::path base = std::filesystem::temp_directory_path(noTemp);
        if (noTemp) {
            base = "/tmp";
        }
        std::string pattern = (base / "platform-sim-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the string's own writable
        // buffer.
        char* folder = pattern.data();
        if (!mkdtemp(folder)) {
            std::fprintf(stderr, "platform-sim: no folder for the clip; no live video\n");
            return true;
        }
        // Recorded before the clip is made, so that Stop removes the folder even when ffmpeg
        // fails.
        m_clipFolder = folder;
        clip = m_clipFolder + "/live.mpg";
        SimMediaClipOptions options;
        options.seconds = 4;
        options.width = 640;
        options.height = 480;
        options.kbps = 1500;
        if (!SimMakeMediaClip(clip, options)) {
            std::fprintf(stderr, "platform-sim: ffmpeg could not make the clip; no live video\n");
            return true;
        }
    }
    SimMediaStream stream;
    stream.path = kSimLivePath;
    stream.clipPath = clip;
    // The same token goes into the CMS configuration in Start; the two must agree for the
    // addresses handed out to fit this stream.
    stream.token = m_options.videoToken;
    if (!m_media.AddStream(stream)) {
        std::fprintf(stderr, "platform-sim: cannot read the clip %s; no live video\n",
                     clip.c_str());
        return true;
    }
    if (!m_media.Start(static_cast<uint16_t>(m_options.mediaPort))) {
        std::fprintf(stderr, "platform-sim: media port %d not available\n", m_options.mediaPort);
        return false;
    }
    // Set after the media server has started, so every earlier return leaves HasVideo() false.
    m_hasVideo = true;
    return true;
}

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: platform-sim [--cms-port N] [--dms-port N] [--user NAME]"
                 " [--password TEXT] [--org FILE | --devices N] [--vehicles N]"
                 " [--media-port N] [--clip FILE | --no-video] [--tile-port N]\n");
}

}  // namespace

// Returns 2 for a bad command line, 1 when the platform did not start and 0 after a stop signal.
// Unlike the defaults of SimPlatformOptions, the program uses fixed ports and turns video on.
int RunPlatformSim(int argc, char** argv) {
    SimPlatformOptions options;
    options.cmsPort = 9000;
    options.dmsPort = 9001;
    options.mediaPort = 9002;
    options.video = true;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // The one option without a value, so it is handled before the next argument is taken as
        // one.
        if (!std::strcmp(arg, "--no-video")) {
            options.video = false;
            continue;
        }
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value) {
            Usage();
            return 2;
        }
        // Steps onto the value, so that the loop's own increment moves on to the next option.
        ++i;
        if (!std::strcmp(arg, "--cms-port")) {
            options.cmsPort = std::atoi(value);
        } else if (!std::strcmp(arg, "--dms-port")) {
            options.dmsPort = std::atoi(value);
        } else if (!std::strcmp(arg, "--user")) {
            options.user = value;
        } else if (!std::strcmp(arg, "--password")) {
            options.password = value;
        } else if (!std::strcmp(arg, "--org")) {
            options.orgFile = value;
        } else if (!std::strcmp(arg, "--devices")) {
            options.devices = std::atoi(value);
        } else if (!std::strcmp(arg, "--vehicles")) {
            options.vehicles = std::atoi(value);
        } else if (!std::strcmp(arg, "--media-port")) {
            options.mediaPort = std::atoi(value);
        } else if (!std::strcmp(arg, "--clip")) {
            options.clipPath = value;
        } else if (!std::strcmp(arg, "--tile-port")) {
            // Naming a port is what turns the tiles on; 0 still serves them, on a free port.
            options.tiles = true;
            options.tilePort = std::atoi(value);
        } else {
            Usage();
            return 2;
        }
    }
    // INT and TERM are blocked before any server thread starts, so every thread inherits
    // the mask and a stop request that arrives at any moment after this point is kept
    // pending until sigwait below takes it; the temporary clip folder is always removed.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    CSimPlatform platform(options);
    if (!platform.Start()) {
        return 1;
    }
    std::printf("platform-sim: CMS on 127.0.0.1:%d, DMS on 127.0.0.1:%d, user %s\n",
                platform.Cms().Port(), platform.Dms().Port(), options.user.c_str());
    if (platform.HasVideo()) {
        std::printf("platform-sim: media on 127.0.0.1:%d, live video on every camera\n",
                    platform.Media().Port());
    }
    if (!platform.TileUrlTemplate().empty()) {
        std::printf("platform-sim: map tiles %s\n", platform.TileUrlTemplate().c_str());
    }
    if (!platform.VehicleIds().empty()) {
        std::printf("platform-sim: moving vehicles: %zu, the first %s\n",
                    platform.VehicleIds().size(), platform.VehicleIds().front().c_str());
    }
    // The process now waits, and output to a pipe or file is buffered; without the flush a reader
    // would not learn the ports until exit.
    std::fflush(stdout);
    int received = 0;
    // A nonzero result is an error, not a signal, so the wait is repeated. Which signal came does
    // not matter.
    while (sigwait(&stopSignals, &received) != 0) {
    }
    platform.Stop();
    return 0;
}
