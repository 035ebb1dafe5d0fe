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

// Where the sink's table sends a message.
enum class ApiSinkRoute {
    kNone,             // an answer that goes only to its waiting call, or a request (dropped)
    kSession,          // a notification that no row takes: the session notices
    kLiveAnswer,       // the live handler keeps its books (1002-1007, 1630, 1631)
    kTalkAnswer,       // 2102, 2103
    kPresetAnswer,     // 1404: the channel's preset table
    kPlaybackAnswer,   // 1202-1205 (by the kept request's code): the playback handler decides
    kLiveEvent,        // 4, 7, and 10 from live video
    kTalkEnded,        // 10 from the talk processor
    kTalkOrLiveEvent,  // the row of code 10 (resolved by the source module, never returned)
    kPlaybackEvent,    // 15
    kPushedData,       // 2002, 2004, 2005: the alarm handler's callbacks
};

// The row of the sink's table that takes a message of `kind` and `code` sent by module `source`.
ApiSinkRoute ApiSinkRouteOf(int32_t kind, int32_t code, int32_t source);
