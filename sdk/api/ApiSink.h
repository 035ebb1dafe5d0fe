#pragma once
// Module 7's receiver: answers and notifications addressed to the exported functions.

#include <cstdint>

#include "sdk/core/bus/LogicMsg.h"

// Installed as the core's API sink; runs on the bus thread with the sink lock held and never
// waits. A response is matched with its kept request by sequence number (no kept request: it is
// dropped) and handed to the call that waits for it; the live handler sees its answers and
// events first. Notifications and requests that no family takes are dropped. user: the core
// (CLogicMdl*) whose bus delivers the message.
void OnApiMessage(int32_t value, const LogicMsg& msg, void* user);
