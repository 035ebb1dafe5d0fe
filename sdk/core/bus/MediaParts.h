#pragma once
// The media layer as the core reaches it while it runs. The core owns this seam because it
// creates the media modules' processors with itself and its DMS modules serve directly reached
// devices on their own threads; P_Client_Init hands the core it creates the media layer's
// implementation. A core without one runs stand-ins.

#include <cstdint>
#include <memory>

class CLogicMdl;
class CProcessorBase;
struct LogicMsgBody;

// Threads: CreateProcessor runs in the core's constructor; DirectDeviceRequest on a DMS module's
// thread. The object outlives every core that was given it.
class IMediaParts {
public:
    virtual ~IMediaParts() = default;
    // The processor of module 1 (live video), 2 (playback), 3 (PTZ) or 8 (talk), with the core
    // as its parent; null asks for the stand-in (a participant that answers every request with
    // result 2).
    virtual std::unique_ptr<CProcessorBase> CreateProcessor(int module, CLogicMdl* core) = 0;
    // A device-server request (serial open 1804, close 1805, write 1806, configuration 1809)
    // for a device reached directly: finds or logs in the device's visitor and runs the serial
    // operation on it. Serial data the device sends afterwards goes to the API as notifications
    // 2004 of the DMS module of dmsKey while that module exists. A bus result: 0 done, 1 the
    // device refused or took nothing (a configuration block), 8 the device is unknown, 28 the
    // login failed.
    virtual int DirectDeviceRequest(CLogicMdl* core, int64_t dmsKey,
                                    const LogicMsgBody& request) = 0;
};
