#pragma once
// The interface side of voice talk: what the interface sink does with the talk processor's
// answers. Runs on the core's bus thread.

#include <cstdint>

#include "sdk/core/LogicMsg.h"

class CLogicMdl;

// True for the answers OnTalkAnswer takes (2102, 2103).
bool IsTalkAnswer(int32_t code);
// 2102: status message 11 with the mapped result and the talk id, while the talk record exists;
// 2103: the talk record is removed.
void OnTalkAnswer(CLogicMdl& core, const LogicMsgBody& answer);
