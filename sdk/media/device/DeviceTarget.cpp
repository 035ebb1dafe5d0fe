// Which device a PTZ or talk target names, and whether its requests take the platform path.

#include "sdk/media/device/DeviceTarget.h"

#include <cstring>
#include <mutex>

#include "common/xml/OrganizationTree.h"
#include "sdk/core/store/DataStore.h"

namespace {
constexpr int kServerOnlyTypeId = 5;
}  // namespace

// On failure nothing is written to out, so the caller's earlier values stay.
bool ResolveDeviceTarget(CDataStore& store, const std::string& id, int isDevice,
                         DeviceTarget* out) {
    DeviceRecord device;
    int index = 0;
    // Held until return, since device.node is still read after the lookup.
    std::lock_guard<std::recursive_mutex> lock(store.OrganizationLock());
    if (store.ResolveDevice(id, isDevice, &device, &index) != 0) {
        return false;
    }
    // strnlen stops at the array size, so an id that fills the field without a terminator is not
    // overrun.
    out->deviceId.assign(device.id, strnlen(device.id, sizeof device.id));
    out->channel = index;
    out->makerCode = device.vendor;
    // A device without a node counts as not server-only.
    out->serverOnly = device.node != nullptr && device.node->typeId == kServerOnlyTypeId;
    return true;
}

bool UsesServerPath(CDataStore& store, const DeviceTarget& target) {
    // The visit type is loaded afresh on each call, not kept in the target.
    return store.visitType.load() == 0 || target.serverOnly;
}
