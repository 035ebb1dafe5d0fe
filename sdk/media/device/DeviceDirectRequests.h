#pragma once
// The device-server requests that a directly reached recorder serves itself: the transparent
// serial channel (open 1804, close 1805, write 1806) and the configuration block (1809, which a
// recorder does not take).

#include <cstdint>

class CLogicMdl;
struct LogicMsgBody;

// Runs one request on the device's visitor (logged in when needed). Serial data the recorder
// sends afterwards reaches the API as notifications 2004 from the DMS module of dmsKey, for as
// long as that module exists. A bus result: 0 done; 1 the recorder refused, or a configuration
// block (nothing is sent); 8 the device is unknown; 28 the login failed; 2 another code.
// Threads: the DMS module's thread.
int DirectDeviceRequest(CLogicMdl* core, int64_t dmsKey, const LogicMsgBody& request);

// Forgets the serial-data sinks. Call after the visitors were cleaned up (no serial callback
// runs any more).
void ClearDirectSerialSinks();
