#pragma once
// What the API sink does with the session's notifications and with answers that no call waits
// for: connection and re-login state, grant results, device status, server-side changes.

#include "sdk/core/bus/LogicMsg.h"

// A notification (kind 2) addressed to the API. Bus thread, sink lock held; never waits.
void OnSessionNotice(const LogicMsgBody& notice);
// The answer to a request the SDK posted without a waiting call (device status queries).
void OnUnwaitedAnswer(const LogicMsgBody& request, const LogicMsgBody& answer);
// An answer whose call stopped waiting before it came (the request is no longer known).
void OnLateAnswer(const LogicMsgBody& answer);
