// Whether the SDK of this process knows the device server of each of a few devices.
#pragma once

#include <initializer_list>
#include <memory>

#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/store/DataStore.h"

namespace sendral::test {

// True once the CMS granted each device and the SDK named its device server (and asked that
// server's connection, which the device server's module serves before any later request). A
// device request (configuration, transparent channel, uploads) asked earlier is refused with
// P_CLIENT_ERR_NO_DEVICE_SERVER; a test that asks one right after the login waits for this.
inline bool DeviceServersKnown(std::initializer_list<const char*> deviceIds) {
    const std::shared_ptr<CLogicMdl> core = CSDKContext::Instance().GetLogicMdl();
    if (!core) {
        return false;
    }
    DeviceServerRecord record;
    for (const char* id : deviceIds) {
        if (core->Store().GetDeviceServer(id, &record) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace sendral::test
