// The device-data handler's answers: presets and the upload switch.

#include "sdk/api/DeviceDataHandler.h"

#include "sdk/core/bus/AnswerWords.h"
#include "sdk/core/bus/DeviceRequestView.h"
#include "sdk/core/bus/DmsCodes.h"
#include "sdk/core/bus/PtzCommands.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/protocol/base/FieldText.h"

namespace {
// Applies answered preset and upload-switch requests to the store, taking the details from the
// request because the answer is consulted only for its code, result and status word.
constexpr int32_t kPresetSet = 2;
constexpr int32_t kPresetClear = 3;
constexpr int32_t kErrorHeldByOther = 524;
}  // namespace

void CDeviceDataHandler::PresetAnswer(CDataStore& store, const LogicMsgBody& request,
                                      const LogicMsgBody& answer) {
    CSDKContext& context = CSDKContext::Instance();
    if (answer.result != kBusOk) {
        // Only status 524 is passed on to the application; another failure ends here with no
        // status sent and the store unchanged.
        if (AnswerView(answer).StatusWord() == kErrorHeldByOther) {
            context.SendStatus(P_CLIENT_STATUS_PRESET, P_CLIENT_ERR_PRESET_REFUSED, nullptr, 0,
                               nullptr);
        }
        return;
    }
    const PtzView asked(request);
    const int32_t action = asked.PresetAction();
    if (action == kPresetClear) {
        store.RemovePreset(asked.PresetChannelId(), asked.Preset());
    } else if (action == kPresetSet && asked.StopFlag() == 1) {
        // A set request without stop flag 1 stores nothing, yet its status still goes out below.
        PresetRecord preset;
        preset.number = asked.Preset();
        fieldtext::CutToFitZeroed(preset.name, asked.PresetName());
        store.PutPreset(asked.PresetChannelId(), preset);
    }
    context.SendStatus(P_CLIENT_STATUS_PRESET, action, nullptr, 0, asked.PresetChannelId());
}

void CDeviceDataHandler::OnResponse(CDataStore& store, const LogicMsgBody& request,
                                    const LogicMsgBody& answer) {
    switch (answer.code) {
        case kDmsUploadSwitch:
            // Switching off is recorded even if the device answers with a failure, switching on
            // only with kBusOk. P_Client_SetDeviceUploadData chooses its return value by the same
            // rule, so the two must change together.
            if (const DeviceRequestView upload(request);
                upload.UploadFlag() == 0 || answer.result == kBusOk) {
                store.SetUploadEnable(upload.DeviceId(), upload.UploadFlag());
            }
            break;
        default:
            break;
    }
}
