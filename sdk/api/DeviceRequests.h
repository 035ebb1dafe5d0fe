#pragma once
// The frame the device-data exports share: a request posted on the bus, waited for by its own
// call, and the answer it brings back.

#include <cstdint>

#include "sdk/core/bus/LogicMsg.h"

class CLogicMdl;
class CDataStore;

// The answer of one waited request.
struct DeviceAnswer {
    bool arrived = false;
    int32_t seq = 0;  // the request's sequence number (answers kept in the store use it)
    LogicMsgBody body;
};

// Posts the request (to the module of its code, or to module 6 with dmsKey when it is not 0)
// and waits up to timeoutMs. The answer's decoded message, if any, is released.
DeviceAnswer AskBus(CLogicMdl* core, LogicMsgBody body, int timeoutMs, int64_t dmsKey = 0);
// Posts a request nobody waits for (to module 6 with dmsKey when it is not 0).
void PostUnwaited(CLogicMdl* core, LogicMsgBody body, int64_t dmsKey = 0);
// The key of the DMS module serving a device; false when the store has no device-server
// record for it.
bool DeviceServerKey(const CDataStore& store, const char* deviceId, int64_t* key);
// A device server's answer as the interface's result: 0, or the mapped failure.
int DeviceResult(const LogicMsgBody& answer);
// A CMS answer of the password and fence functions: 0; -4 (error 424), -5 (error 530) or -1.
int CmsDataResult(const LogicMsgBody& answer);
