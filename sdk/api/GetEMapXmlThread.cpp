// The E-map fetch thread: asks the CMS for the document and reports the outcome as a status.

#include "sdk/api/GetEMapXmlThread.h"

#include "sdk/core/bus/AnswerWords.h"
#include "sdk/core/bus/Clock.h"
#include "sdk/core/bus/CmsCodes.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/RequestWaiter.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/protocol/base/SyncPrimitives.h"

namespace {
// Multiplies the configured emapWaitMs: a setting of 1000 would give the fetch 10000 ms in all.
constexpr int kEmapWaits = 10;
}  // namespace

CGetEMapXmlThread& CGetEMapXmlThread::Instance() {
    static CGetEMapXmlThread thread;
    return thread;
}

// The thread must end here, while m_lock and m_waiter, which Run uses, still exist; the base
// destructor would come too late.
CGetEMapXmlThread::~CGetEMapXmlThread() {
    Stop();
}

bool CGetEMapXmlThread::Start() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Cleared before the thread starts. Left set by an earlier Stop, it would make Run return
        // without asking; cleared later, it could wipe out a new Stop.
        m_cancel = false;
    }
    return ThreadBase::Start();
}

bool CGetEMapXmlThread::Stop() {
    std::shared_ptr<CRequestWaiter> waiter;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Flag and waiter are handled under one lock, as in Run: either Run sees the flag before
        // it publishes its waiter, or this call gets the waiter to cancel.
        m_cancel = true;
        waiter = m_waiter;
    }
    // Cancelled before the thread is waited for, so that Stop need not sit out the rest of the
    // fetch's wait.
    if (waiter) {
        waiter->Cancel();
    }
    return ThreadBase::Stop();
}

const char* CGetEMapXmlThread::OutcomeKey(bool timedOut, int result, int error) {
    // Tested first, because without an answer the result and error word say nothing.
    if (timedOut) {
        return "Tip.Query Timeout";
    }
    if (result == kBusOk) {
        return "";
    }
    if (result == kBusHttpStatus && error == kCmsErrorDatabase) {
        return "Tip.Access database failed";
    }
    if (result == kBusHttpStatus && error == kCmsErrorNoMap) {
        return "Tip.No map is allocated";
    }
    if (result == kCmsNoOrganization) {
        return "Tip.No organization";
    }
    return "Tip.UnKnow_Error.";
}

int CGetEMapXmlThread::Run() {
    std::shared_ptr<CLogicMdl> core = CSDKContext::Instance().GetLogicMdl();
    if (!core) {
        return -1;
    }
    LogicMsgBody body;
    body.code = kCmsGetEmap;
    body.kind = kLogicRequest;
    const int waitMs = kEmapWaits * Timeouts().emapWaitMs;
    body.deadlineMs = GetTickCountMs() + waitMs;
    auto waiter = std::make_shared<CRequestWaiter>();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // A Stop that came before the waiter was published ends the pass here, with nothing
        // posted.
        if (m_cancel) {
            return -1;
        }
        m_waiter = waiter;
    }
    CSDKContext& context = CSDKContext::Instance();
    const int32_t seq = context.PutRequest(&body, waiter);
    PostLogicMsg(body, core.get());
    LogicMsgBody answer;
    const bool arrived = waiter->Wait(waitMs, &answer);
    // Dropped whether or not an answer came, so a request that timed out does not stay kept.
    context.DropRequest(seq);
    if (answer.message) {
        answer.message->Release();
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_waiter.reset();
        // A cancelled wait also returns without an answer; without this second test a Stop would
        // be reported as a query timeout.
        if (m_cancel) {
            return -1;
        }
    }
    const int32_t error = AnswerView(answer).StatusWord();
    // A CMS that answers "no map" counts as a successful query: the status carries 1 with the text
    // "Tip.No map is allocated". A timeout carries 0 with "Tip.Query Timeout".
    const bool found = arrived && (answer.result == kBusOk ||
                                   (answer.result == kBusHttpStatus && error == kCmsErrorNoMap));
    const char* key = OutcomeKey(!arrived, answer.result, error);
    CSDKContext::Instance().SendStatus(P_CLIENT_STATUS_SNAPSHOT_EMAP, 1, nullptr, found ? 1 : 0,
                                       key);
    return -1;
}
