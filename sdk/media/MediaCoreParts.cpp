/*
 * Builds the set of entry points through which the core reaches the media layer. A module number
 * is looked up in a constant table that pairs it with a factory, and a null processor tells the
 * core that no row matched. The decode channel entries forward to the one shared pool, so the core
 * needs no knowledge of the pool's type.
 */
#include "sdk/media/MediaCoreParts.h"

#include "sdk/core/bus/LogicMdl.h"
#include "sdk/media/decode/DecodeChannelPool.h"
#include "sdk/media/device/DeviceDirectRequests.h"
#include "sdk/media/device/DeviceLiveVisitor.h"
#include "sdk/media/device/PTZProcessor.h"
#include "sdk/media/live/RealMonitorProcessor.h"
#include "sdk/media/playback/PlaybackProcessor.h"
#include "sdk/media/talk/DevTalkProcessor.h"

namespace {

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

std::unique_ptr<CProcessorBase> CreateProcessor(int module, CLogicMdl* core) {
    for (const ProcessorRow& row : kProcessors) {
        if (row.module == module) {
            return row.create(module, core);
        }
    }
    return nullptr;
}

}  // namespace

CoreParts MediaCoreParts() {
    CoreParts parts;
    parts.createProcessor = &CreateProcessor;
    parts.stopTalkSession = &StopTalkProcessorSession;
    // The lambda looks the pool up when it is called, so putting the parts together creates no
    // channels.
    parts.createDecodeChannels = [](int count) { CDecodeChannelPool::Instance().Create(count); };
    parts.destroyDecodeChannels = [] { CDecodeChannelPool::Instance().Destroy(); };
    AddDeviceAccessParts(&parts);
    parts.directDeviceRequest = &DirectDeviceRequest;
    return parts;
}
