#pragma once
// Direct device access in the core's parts: the device path of live video (IDeviceLiveAccess
// over the recorder visitors) and the start and stop of the recorder library with the bus.

#include "sdk/core/bus/CoreParts.h"

// Installs the live device path and sets the start and stop of direct device access in `parts`
// (the library starts with CLogicMdl::Init; the visitor table is cleaned up and the manager
// deleted at the end of CLogicMdl::UnInit, after every processor has stopped).
void AddDeviceAccessParts(CoreParts* parts);
