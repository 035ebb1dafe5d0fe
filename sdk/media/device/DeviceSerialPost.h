#pragma once
// Hands bytes that arrived on a recorder's transparent serial port to the SDK's user: the sink
// processor sends notification 2004 (serial data) to the interface, one per piece of at most
// 256 bytes. Thread: any (the recorder library's callback thread).

#include <cstdint>

#include "sdk/core/bus/DmsCodes.h"

class CProcessorBase;

void PostTransportData(int64_t length, const char* deviceId, CProcessorBase* processor,
                       int64_t type, const void* data);
