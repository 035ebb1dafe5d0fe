#include "sdk/media/device/DeviceSerialPost.h"

#include <algorithm>
#include <cstring>

#include "sdk/core/bus/LogicMsg.h"
#include "sdk/core/bus/ProcessorBase.h"

void PostTransportData(int64_t length, const char* deviceId, CProcessorBase* processor,
                       int64_t type, const void* data) {
    if (!processor || length <= 0 || !data) {
        return;
    }
    const auto* bytes = static_cast<const char*>(data);
    for (int64_t offset = 0; offset < length; offset += kSerialPieceBytes) {
        const int64_t piece = std::min<int64_t>(kSerialPieceBytes, length - offset);
        LogicMsg msg;
        msg.body.code = kNoticeSerialData;
        msg.body.kind = kLogicNotify;
        msg.body.SetW64(4, piece);
        msg.body.SetW64(6, type);
        msg.body.SetTextA(deviceId);
        memcpy(msg.body.textB, bytes + offset, static_cast<size_t>(piece));
        msg.src.module = kModuleDms;
        msg.dst.module = kModuleApi;
        processor->Send(msg);
    }
}
