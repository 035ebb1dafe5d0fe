// The installed live device path, and the stand-in that answers every device as missing.

#include "sdk/media/device/DeviceLiveAccess.h"

#include <atomic>

#include "sdk/core/bus/LiveCodes.h"

namespace {

// Answers as if no device were known.
class CMissingDeviceAccess : public IDeviceLiveAccess {
public:
    int StartLive(CDataStore&, const std::string&, int, IDevMonitorListener*, int*) override {
        return kLiveMissing;
    }
    int StopLive(const std::string&, int) override { return -1; }
};

std::atomic<IDeviceLiveAccess*> g_access{nullptr};

// Made on first use and never destroyed: the library runs nothing when it is unloaded.
IDeviceLiveAccess& Missing() {
    static auto* const missing = new CMissingDeviceAccess;
    return *missing;
}

}  // namespace

IDeviceLiveAccess& DeviceLiveAccess() {
    IDeviceLiveAccess* access = g_access.load();
    return access ? *access : Missing();
}

void SetDeviceLiveAccess(IDeviceLiveAccess* access) {
    g_access.store(access);
}
