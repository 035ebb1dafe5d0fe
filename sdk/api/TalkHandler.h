#pragma once
// The interface side of voice talk: what the interface sink does with the talk processor's
// answers. Runs on the core's bus thread.

#include <cstdint>

#include "sdk/core/bus/LogicMsg.h"

class CLogicMdl;

// 2102: status message 11 with the mapped result and the talk id, while the talk record exists;
// 2103: the talk record is removed.
void OnTalkAnswer(CLogicMdl& core, const LogicMsgBody& answer);
// Event 10 of the talk processor: the talk has ended without a stop (its connection dropped, or
// all media stopped). The caller gets status 11 with the failure, and a new talk may start.
void OnTalkEnded(CLogicMdl& core, const LogicMsgBody& event);
