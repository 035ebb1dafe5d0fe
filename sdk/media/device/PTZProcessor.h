#pragma once
// The PTZ processor (bus module 3): pan, tilt, zoom, focus and iris, presets and cruises of a
// camera channel. On the platform path it forwards the requests to the CMS (presets and cruises
// kept on the server) or to the DMS serving the device (commands the platform carries out) and
// answers each request with the server's result; on the direct path it carries them out on the
// recorder through its visitor.

#include <cstdint>
#include <memory>
#include <string>

#include "sdk/core/bus/ProcessorBase.h"

class CLogicMdl;
class CDataStore;
struct DeviceTarget;

// Recorder PTZ codes the processor sends itself.
enum RecorderPtzCode : int {
    kRecorderSetPreset = 17,
    kRecorderClearPreset = 18,
    kRecorderGotoPreset = 19,
    kRecorderSwitchOn = 24,
    kRecorderSwitchOff = 25,
};

// Threads: everything runs on the processor manager's thread; direct calls into the recorder
// library block it until the recorder answers.
class CPTZProcessor : public CProcessorBase {
public:
    explicit CPTZProcessor(CLogicMdl* owner, CProcessorBase* parent = nullptr);
    ~CPTZProcessor() override;

    int OnRequest(const LogicMsg& msg) override;
    int OnResponse(const LogicMsg& response, const LogicMsg& request) override;

private:
    CDataStore& Store();
    int CmsRequest(const LogicMsg& msg);
    int DeviceRequest(const LogicMsg& msg);
    // The recorder call of a request on the direct path: 0, 1 refused, or the visitor's error.
    int RunOnRecorder(const LogicMsg& msg, const DeviceTarget& target);
    void Forward(const LogicMsg& msg, int32_t module, int64_t key, const DeviceTarget& target);
    void OnCmsAnswer(const LogicMsg& answer, const LogicMsg& origin);
    // The answer to a cruise load: the loaded list goes to the store (unless the channel's list
    // changed after the load was asked for). The result the load is answered with: 0 also for a
    // camera without a cruise document on the server (an empty list), 1 for an unreadable one.
    int32_t TakeCruises(const LogicMsg& answer, const LogicMsg& origin, const std::string& channel);
    void OnDmsAnswer(const LogicMsg& answer, const LogicMsg& forwarded, const LogicMsg& origin);
    void Answer(const LogicMsg& request, int32_t result);

    CLogicMdl* m_owner;
};

// The processor of module 3 for the core (IMediaParts::CreateProcessor); null for other modules.
std::unique_ptr<CProcessorBase> CreatePtzProcessor(int module, CLogicMdl* core);
