// The installed table of recorder library functions, the real library unless a test sets one.

#include "sdk/media/device/DeviceNetApi.h"

#include <atomic>

namespace {

const DeviceNetApi kReal = {
#define SENDRAL_DEVICE_NET_REAL(field, fn) &fn,
    SENDRAL_DEVICE_NET_CALLS(SENDRAL_DEVICE_NET_REAL)
#undef SENDRAL_DEVICE_NET_REAL
};

std::atomic<const DeviceNetApi*> g_api{nullptr};

}  // namespace

const DeviceNetApi& DeviceNet() {
    const DeviceNetApi* api = g_api.load();
    return api ? *api : kReal;
}

void SetDeviceNetApi(const DeviceNetApi* api) {
    g_api.store(api);
}
