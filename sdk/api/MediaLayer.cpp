// The media layer's start and stop for the library's start and clear-up.

#include "sdk/api/MediaLayer.h"

#include <atomic>

#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/MediaParts.h"
#include "sdk/media/decode/DecodeChannelPool.h"
#include "sdk/media/device/DeviceDirectRequests.h"
#include "sdk/media/device/DeviceLiveVisitor.h"
#include "sdk/media/device/PTZProcessor.h"
#include "sdk/media/live/RealMonitorProcessor.h"
#include "sdk/media/playback/PlaybackProcessor.h"
#include "sdk/media/talk/DevTalkProcessor.h"

namespace {

constexpr int kDecodeChannels = 4;

// The processors of the media layer, by bus module; a module not listed runs the stand-in.
struct ProcessorRow {
    int module;
    std::unique_ptr<CProcessorBase> (*create)(int module, CLogicMdl* core);
};
constexpr ProcessorRow kProcessors[] = {
    {kModuleLiveVideo, &CreateLiveVideoProcessor},
    {kModulePtz, &CreatePtzProcessor},
    {kModuleTalk, &CreateTalkProcessor},
    {kModulePlayback, &CreatePlaybackProcessor},
};

class CMediaLayerParts : public IMediaParts {
public:
    std::unique_ptr<CProcessorBase> CreateProcessor(int module, CLogicMdl* core) override {
        for (const ProcessorRow& row : kProcessors) {
            if (row.module == module) {
                return row.create(module, core);
            }
        }
        return nullptr;
    }
    int DirectDeviceRequest(CLogicMdl* core, int64_t dmsKey, const LogicMsgBody& request) override {
        return ::DirectDeviceRequest(core, dmsKey, request);
    }
};

std::atomic<IMediaParts*> g_standIns{nullptr};
// Whether the media layer itself started (not stand-ins); under the start and clear-up lock.
bool g_started = false;

}  // namespace

namespace medialayer {

IMediaParts* Start() {
    if (IMediaParts* standIns = g_standIns.load()) {
        return standIns;
    }
    static CMediaLayerParts parts;
    if (!g_started) {
        StartDeviceAccess();
        g_started = true;
    }
    return &parts;
}

void StartDecoding() {
    if (g_started) {
        CDecodeChannelPool::Instance().Create(kDecodeChannels);
    }
}

void StopDeviceAccess() {
    if (g_started) {
        ::StopDeviceAccess();
    }
}

void StopDecoding() {
    if (g_started) {
        CDecodeChannelPool::Instance().Destroy();
        g_started = false;
    }
}

void UseStandIns(IMediaParts* parts) {
    g_standIns.store(parts);
}

}  // namespace medialayer
