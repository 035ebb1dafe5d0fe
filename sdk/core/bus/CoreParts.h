#pragma once
// The parts of the library that live above the core: media processors, decode channels and
// direct device access. The shared library installs them once when it is loaded, before
// P_Client_Init; until then the core runs stand-ins (a participant that answers every request
// with result 2, and duties that do nothing).

#include <cstdint>
#include <memory>

class CLogicMdl;
class CProcessorBase;
struct LogicMsgBody;

struct CoreParts {
    // The processor of module 1 (live video), 2 (playback), 3 (PTZ) or 8 (talk), with the core
    // as its parent; null asks for the stand-in.
    std::unique_ptr<CProcessorBase> (*createProcessor)(int module, CLogicMdl* core) = nullptr;
    // Ends the running voice talk of the talk processor, if any.
    void (*stopTalkSession)(CProcessorBase* talk) = nullptr;
    // Starts and cleans up the direct device-access library.
    void (*startDeviceAccess)() = nullptr;
    void (*stopDeviceAccess)() = nullptr;
    // A device-server request (serial open 1804, close 1805, write 1806, configuration 1809)
    // for a device reached directly: finds or logs in the device's visitor and runs the serial
    // operation on it. Serial data the device sends afterwards goes to the API as notifications
    // 2004 of the DMS module of dmsKey while that module exists. A bus result: 0 done, 1 the
    // device refused or took nothing (a configuration block), 8 the device is unknown, 28 the
    // login failed. Runs on the DMS module's thread.
    int (*directDeviceRequest)(CLogicMdl* core, int64_t dmsKey,
                               const LogicMsgBody& request) = nullptr;
    // Creates and destroys the shared decode channels.
    void (*createDecodeChannels)(int count) = nullptr;
    void (*destroyDecodeChannels)() = nullptr;
};

void InstallCoreParts(const CoreParts& parts);
const CoreParts& InstalledCoreParts();
