// The initialised flag, the checks every export makes, and the post-and-wait frame of a call.

#include "sdk/api/ApiFrame.h"

#include <atomic>

#include "sdk/core/bus/Clock.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/RequestWaiter.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/store/DataStore.h"

namespace {
// Checks that the library can take a call, then carries the call's request out and its answer
// back. AcquireCore hands out a shared core; a CApiCall then registers the body with a waiter,
// posts it and blocks on that same waiter. The order is construct, post, wait, and the body must
// live until the post, as only its pointer is kept.
std::atomic<bool> g_initialised{false};
}  // namespace

bool IsLibraryInitialised() {
    return g_initialised.load();
}

void SetLibraryInitialised(bool initialised) {
    g_initialised.store(initialised);
}

int AcquireCore(ApiNeeds needs, std::shared_ptr<CLogicMdl>* core) {
    if (!IsLibraryInitialised()) {
        return P_CLIENT_ERR_NOT_INITIALISED;
    }
    std::shared_ptr<CLogicMdl> held = CSDKContext::Instance().GetLogicMdl();
    if (!held) {
        return P_CLIENT_ERR_NOT_INITIALISED;
    }
    if (needs == ApiNeeds::kLoggedIn && held->Store().loggedIn.load() == 0) {
        return P_CLIENT_ERR_NOT_LOGGED_IN;
    }
    // A caller that wants just the checks may pass null.
    if (core) {
        *core = std::move(held);
    }
    return 0;
}

// State errors win over argument errors: a bad argument before login reports the missing login. On
// a bad argument *core is already set.
int AcquireCore(ApiNeeds needs, bool argumentsValid, std::shared_ptr<CLogicMdl>* core) {
    if (int r = AcquireCore(needs, core)) {
        return r;
    }
    return argumentsValid ? 0 : P_CLIENT_ERR_BAD_ARGUMENT;
}

CApiCall::CApiCall(LogicMsgBody* body, int timeoutMs)
    : m_body(body), m_timeoutMs(timeoutMs), m_waiter(std::make_shared<CRequestWaiter>()) {
    body->kind = kLogicRequest;
    // Deadline 0 stands for none; a time-out of 0, or a negative one other than kUntilAnswered,
    // gives a deadline of now.
    body->deadlineMs =
        timeoutMs == kUntilAnswered ? 0 : GetTickCountMs() + (timeoutMs > 0 ? timeoutMs : 0);
    // Registered before any post, so even an immediate answer finds its waiter.
    m_seq = CSDKContext::Instance().PutRequest(body, m_waiter);
}

// Also covers calls that never reach Wait, such as after a failed post.
CApiCall::~CApiCall() {
    CSDKContext::Instance().DropRequest(m_seq);
}

int CApiCall::Post(CLogicMdl* core) {
    return PostLogicMsg(*m_body, core);
}

int CApiCall::PostTo(CLogicMdl* core, int32_t module, int64_t key) {
    return PostLogicMsgTo(*m_body, core, module, key);
}

bool CApiCall::Wait(LogicMsgBody* answer) {
    const bool answered = m_timeoutMs == kUntilAnswered ? m_waiter->WaitUntilAnswered(answer)
                                                        : m_waiter->Wait(m_timeoutMs, answer);
    if (answered) {
        return true;
    }
    CSDKContext::Instance().DropRequest(m_seq);
    return false;
}
