// Sends a recorder's serial bytes to the interface as serial-data notices, piece by piece.

#include "sdk/media/device/DeviceSerialPost.h"

#include <algorithm>

#include "sdk/core/bus/DevicePushView.h"
#include "sdk/core/bus/LogicMsg.h"
#include "sdk/core/bus/ProcessorBase.h"

void PostTransportData(int64_t length, const char* deviceId, CProcessorBase* processor,
                       int64_t type, const void* data) {
    if (!processor || length <= 0 || !data) {
        return;
    }
    // One piece is what one push carries.
    constexpr int64_t kPieceBytes = DevicePushView<LogicMsgBody>::kMaxDataBytes;
    const auto* bytes = static_cast<const char*>(data);
    for (int64_t offset = 0; offset < length; offset += kPieceBytes) {
        const int64_t piece = std::min<int64_t>(kPieceBytes, length - offset);
        LogicMsg msg;
        msg.body.code = kNoticeSerialData;
        msg.body.kind = kLogicNotify;
        DevicePushView push(msg.body);
        push.SetTransport(type, bytes + offset, static_cast<size_t>(piece));
        push.SetDeviceId(deviceId);
        msg.src.module = kModuleDms;
        msg.dst.module = kModuleApi;
        processor->Send(msg);
    }
}
