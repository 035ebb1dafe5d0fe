// The device-list exports: they answer from the organisation the library holds.

#include <cstring>
#include <memory>

#include "sdk/api/ApiFrame.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/include/Sendral.h"
#include "sdk/protocol/base/FieldText.h"

namespace {

// A record without a node still fills the entry: both alarm counts become 0 and the title an empty
// text.
void FillDeviceInfo(const DeviceRecord& record, OrvDevice_Info* info) {
    fieldtext::CutToFitZeroed(info->deviceId, record.id);
    info->vendor = record.vendor;
    info->deviceType = record.deviceType;
    info->channelCount = record.channelCount;
    info->alarmInCount = record.node ? record.node->GetAlarmCount() : 0;
    info->alarmOutCount = record.node ? record.node->GetAlarmoutCount() : 0;
    fieldtext::CutToFitZeroed(info->title, record.node ? record.node->title : "");
    ChannelIdsOf(record, info->channelIds);
}

}  // namespace

int P_Client_GetDevicesLen(void) {
    std::shared_ptr<CLogicMdl> core;
    // A non-zero result is the refusal and goes to the caller unchanged. The local shared_ptr then
    // keeps the module alive until the export returns.
    if (int r = AcquireCore(ApiNeeds::kLoggedIn, &core)) {
        return r;
    }
    return core->Store().OrganizationBufferLength();
}

int P_Client_GetDevices(char* buffer, int size) {
    std::shared_ptr<CLogicMdl> core;
    if (int r = AcquireCore(ApiNeeds::kLoggedIn, &core)) {
        return r;
    }
    return core->Store().PrintOrganization(buffer, size);
}

int P_Client_GetDeviceCount(int* count) {
    std::shared_ptr<CLogicMdl> core;
    // The pointer test travels with the state test; the write through count below relies on a
    // non-zero result when either fails.
    if (int r = AcquireCore(ApiNeeds::kLoggedIn, count != nullptr, &core)) {
        return r;
    }
    CDataStore& store = core->Store();
    // The mutex is recursive, so a store call that takes it again on this thread does not block
    // itself.
    std::lock_guard<std::recursive_mutex> lock(store.OrganizationLock());
    *count = store.DeviceCount();
    return 0;
}

int P_Client_GetDeviceList(OrvDevice_Info* list, int* count) {
    std::shared_ptr<CLogicMdl> core;
    if (int r = AcquireCore(ApiNeeds::kLoggedIn, list && count, &core)) {
        return r;
    }
    // On entry *count is the room in list, on return the number of entries written. Room for 8
    // with three devices visited comes back as 3; a negative count is treated as room for 0.
    int capacity = *count > 0 ? *count : 0;
    int filled = 0;
    // The callback does not test the bound itself: the capacity handed over here is what keeps
    // filled inside the caller's array.
    core->Store().ForEachDevice(
        capacity, [&](const DeviceRecord& record) { FillDeviceInfo(record, &list[filled++]); });
    *count = filled;
    return 0;
}

int P_Client_GetChannelInfo(const char* channelId, OrvChannel_Info* info) {
    std::shared_ptr<CLogicMdl> core;
    if (int r = AcquireCore(ApiNeeds::kInitialised, channelId && info, &core)) {
        return r;
    }
    CDataStore& store = core->Store();
    // Held from the lookup to the last copy, so that the id, index and title describe the same
    // state of the organisation.
    std::lock_guard<std::recursive_mutex> lock(store.OrganizationLock());
    ChannelRecord channel;
    if (store.GetChannel(channelId, &channel) != 0) {
        return P_CLIENT_ERR_GENERAL;
    }
    fieldtext::CutToFitZeroed(info->channelId, channel.id);
    info->index = channel.index;
    fieldtext::CutToFitZeroed(info->deviceId, channel.deviceId);
    fieldtext::CutToFitZeroed(info->title, channel.node ? channel.node->title : "");
    return 0;
}

int P_Client_GetDeviceStatus(const char* deviceId) {
    std::shared_ptr<CLogicMdl> core;
    // Unlike the list exports, this one asks only for an initialised library, so it also answers
    // without a login, from what the store holds.
    if (int r = AcquireCore(ApiNeeds::kInitialised, deviceId != nullptr, &core)) {
        return r;
    }
    CDataStore& store = core->Store();
    if (!store.IsDevice(deviceId)) {
        return P_CLIENT_ERR_NO_SUCH_DEVICE;
    }
    // Only the stored state 1 counts as online; any other value is reported as 0, so callers never
    // see the store's own state numbers.
    return store.GetDeviceStatus(deviceId) == 1 ? 1 : 0;
}
