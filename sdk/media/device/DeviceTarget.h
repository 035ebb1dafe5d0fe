#pragma once
// What the PTZ and talk processors decide first: which device a target id names, and whether
// its requests go through the platform or straight to the recorder.

#include <string>

class CDataStore;

// The device a PTZ or talk target names and how it is reached.
struct DeviceTarget {
    std::string deviceId;
    int channel = 0;          // 0-based; 0 when the target is the device itself
    int makerCode = 0;        // the device's maker code (the player type of its video)
    bool serverOnly = false;  // "typeid" 5: always served through the platform
};

// Resolves an id (a device when isDevice is non-zero, else a camera channel) to its device;
// false when the store does not know it.
bool ResolveDeviceTarget(CDataStore& store, const std::string& id, int isDevice, DeviceTarget* out);
// Whether a target's requests go through the platform: the visit type asks for it (0) or the
// device is served by the platform only.
bool UsesServerPath(CDataStore& store, const DeviceTarget& target);
