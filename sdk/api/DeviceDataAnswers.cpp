// The device-data handler's answers: presets and the upload switch.

#include "sdk/api/DeviceDataHandler.h"

#include "sdk/core/bus/DmsCodes.h"
#include "sdk/core/bus/FieldText.h"
#include "sdk/core/bus/PtzCommands.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/store/DataStore.h"

namespace {
constexpr int32_t kPresetSet = 2;
constexpr int32_t kPresetClear = 3;
constexpr int32_t kErrorHeldByOther = 524;
}  // namespace

void CDeviceDataHandler::PresetAnswer(CDataStore& store, const LogicMsgBody& request,
                                      const LogicMsgBody& answer) {
    CSDKContext& context = CSDKContext::Instance();
    if (answer.result != kBusOk) {
        if (answer.w[0] == kErrorHeldByOther) {
            context.SendStatus(P_CLIENT_STATUS_PRESET, P_CLIENT_ERR_PRESET_REFUSED, nullptr, 0,
                               nullptr);
        }
        return;
    }
    const int32_t action = request.w[1];
    if (action == kPresetClear) {
        store.RemovePreset(request.textB, request.w[0]);
    } else if (action == kPresetSet && request.W64(6) == 1) {
        PresetRecord preset;
        preset.number = request.w[0];
        fieldtext::CutToFitZeroed(preset.name, request.textA);
        store.PutPreset(request.textB, preset);
    }
    context.SendStatus(P_CLIENT_STATUS_PRESET, action, nullptr, 0, request.textB);
}

void CDeviceDataHandler::OnResponse(CDataStore& store, const LogicMsgBody& request,
                                    const LogicMsgBody& answer) {
    switch (answer.code) {
        case kDmsUploadSwitch:
            if (request.w[0] == 0 || answer.result == kBusOk) {
                store.SetUploadEnable(request.textA, request.w[0]);
            }
            break;
        default:
            break;
    }
}
