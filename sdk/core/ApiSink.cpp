/*
 * Receives the messages addressed to the API and hands each response to the call waiting for it,
 * matched by sequence number. A message object that no waiter takes over is released here, as are
 * those of all other kinds.
 */
#include "sdk/core/ApiSink.h"

#include <memory>

#include "sdk/core/RequestWaiter.h"
#include "sdk/core/SDKContext.h"
#include "sdk/protocol/SyncPrimitives.h"

namespace {

void ReleaseMessage(const LogicMsgBody& body) {
    if (body.message) {
        body.message->Release();
    }
}

void OnApiResponse(const LogicMsg& msg) {
    LogicMsgBody request;
    std::shared_ptr<CRequestWaiter> waiter;
    if (CSDKContext::Instance().TakeRequest(msg.body.seq, &request, &waiter) != 0) {
        ReleaseMessage(msg.body);  // its caller has stopped waiting
        return;
    }
    // Once Complete returns true the waiter owns the message's reference; releasing it here too
    // would drop it twice.
    if (!waiter || !waiter->Complete(msg.body)) {
        ReleaseMessage(msg.body);
    }
}

}  // namespace

void OnApiMessage(int32_t, const LogicMsg& msg, void*) {
    if (msg.body.kind == kLogicResponse) {
        OnApiResponse(msg);
        return;
    }
    ReleaseMessage(msg.body);
}
