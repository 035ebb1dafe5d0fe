#pragma once
// What live video needs of direct device access: the operations that start and stop a
// recorder's live stream into a live session (its IDevMonitorListener). Direct
// device access installs its implementation with SetDeviceLiveAccess; until then every device
// answers as missing.

#include <string>

#include "sdk/media/device/DeviceListeners.h"

class CDataStore;

// Threads: called on the live-video processor's thread.
class IDeviceLiveAccess {
public:
    virtual ~IDeviceLiveAccess() = default;
    // Finds the device's visitor, or logs in with the address, port, user name and password of
    // the device's organisation node, then starts the live stream of the channel number into the
    // listener. 0 with *handle set; 8 when the device is not in the store; 28 when no visitor
    // results; 1 when the recorder refuses the stream.
    virtual int StartLive(CDataStore& store, const std::string& deviceId, int channel,
                          IDevMonitorListener* listener, int* handle) = 0;
    // Stops a stream started by StartLive; -1 when the device has no visitor any more.
    virtual int StopLive(const std::string& deviceId, int handle) = 0;
};

// The installed access (never null: a stand-in answers every device as missing). Install
// before the library starts; the object must outlive every live-video processor.
IDeviceLiveAccess& DeviceLiveAccess();
void SetDeviceLiveAccess(IDeviceLiveAccess* access);
