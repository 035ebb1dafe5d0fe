// One run of the login steps: the request of each step, its answer and the move to the next.

#include "sdk/core/servers/LoginSteps.h"

#include <chrono>
#include <cstdio>

#include "sdk/core/bus/AnswerWords.h"
#include "sdk/core/bus/LoginCodes.h"
#include "sdk/core/bus/RequestWaiter.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/protocol/base/SyncPrimitives.h"

namespace {

// The configuration documents of steps 5 to 8.
const char* const kDocuments[] = {"global.xml", "enable.xml", "link.xml", "nvrscreenLayout.xml"};
// A document's index is the step minus this: step 5 asks for global.xml, step 8 for
// nvrscreenLayout.xml.
constexpr int kFirstDocumentStep = 5;
constexpr int kUserDataStep = 4;

}  // namespace

CLoginStepRunner::CLoginStepRunner(CDataStore& store, LoginStepPlan plan)
    : m_store(store), m_plan(std::move(plan)) {}

CLoginStepRunner::~CLoginStepRunner() = default;

void CLoginStepRunner::Begin() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_stopping = false;
    m_step = kStepLogin;
    m_serverIndex = 0;
    m_expected = -1;
    // Without a waiter, OnAnswer turns every answer away until RunStep installs the next one.
    m_waiter.reset();
}

bool CLoginStepRunner::BuildRequest(LogicMsgBody* request, bool* lastServer) {
    request->kind = kLogicRequest;
    const int step = Step();
    // A re-login (lastStep 3) that has moved on to step 4 ends here, so RunStep reports kDone
    // without sending anything.
    if (step > m_plan.lastStep) {
        return false;
    }
    switch (step) {
        case kStepLogin:
            request->code = kCmsLogin;
            m_plan.fillLogin(request);
            return true;
        case kStepServers:
            request->code = kCmsGetUserData;
            return true;
        case kStepOrganisations:
            request->code = kCmsGetOrganization;
            LoginView(*request).SetServerId(static_cast<int32_t>(m_store.ServerId(m_serverIndex)));
            // With two servers the first request moves the index to 1 and lastServer stays false;
            // the second moves it to 2 and sets it.
            ++m_serverIndex;
            *lastServer = m_serverIndex >= m_store.ServerCount();
            return true;
        case kUserDataStep:
            request->code = kCmsGetUserBlock;
            return true;
        default:
            if (step < kFirstDocumentStep || step >= kFirstDocumentStep + 4) {
                return false;
            }
            request->code = kCmsGetConfigFile;
            LoginView(*request).SetConfigFile(kDocuments[step - kFirstDocumentStep]);
            return true;
    }
}

CLoginStepRunner::StepOutcome CLoginStepRunner::RunStep() {
    LogicMsgBody request;
    bool lastServer = false;
    if (!BuildRequest(&request, &lastServer)) {
        return StepOutcome::kDone;
    }
    const int step = Step();
    auto waiter = std::make_shared<CRequestWaiter>();
    {
        // The stop check and the new waiter share one lock hold: a concurrent Stop is either seen
        // here or finds the waiter to cancel.
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stopping) {
            // post would have handed this reference on; as nothing is posted, it is given up here.
            if (request.message) {
                request.message->Release();  // the login's credentials, wiped as they go
            }
            return StepOutcome::kStopped;
        }
        // Number and waiter are in place before post, so even an answer that arrives during post
        // is matched. post itself runs unlocked because OnAnswer takes m_lock.
        m_expected = request.seq = m_plan.nextSeq();
        m_waiter = waiter;
    }
    m_plan.post(request);
    LogicMsgBody answer;
    const bool answered = waiter->Wait(m_plan.timeoutMs(step), &answer);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // From here a late answer is refused, although m_expected still holds its number.
        m_waiter.reset();
        // A stop outranks an answer that came in just before it.
        if (m_stopping) {
            return StepOutcome::kStopped;
        }
    }
    if (!answered) {
        return StepOutcome::kTimedOut;
    }
    // A configuration file or data block that does not exist on the server is no failure.
    const bool missingFile =
        AnswerView(answer).StatusWord() == kLoginErrorNoSuchFile && step >= kUserDataStep;
    // At step 6 a missing file counts as answered and the run goes on; the same status at step 2
    // is a refusal.
    if (answer.result != kBusOk && !missingFile) {
        return StepOutcome::kRefused;
    }
    if (step == kStepOrganisations && !lastServer) {
        return StepOutcome::kNext;  // the next server's organisation
    }
    std::lock_guard<std::mutex> lock(m_lock);
    // After step 3 this gives 4: past the end for a re-login (kDone), the user data for a login
    // (kNext).
    ++m_step;
    return m_step > m_plan.lastStep ? StepOutcome::kDone : StepOutcome::kNext;
}

bool CLoginStepRunner::OnAnswer(const LogicMsgBody& answer) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (answer.seq != m_expected || !m_waiter) {
        return false;
    }
    // Stored before the waiter is completed, so Answer() already holds it when RunStep returns
    // kRefused.
    m_answer = answer;
    m_answer.message = nullptr;  // the decoded message stays with the giver
    return m_waiter->Complete(m_answer);
}

void CLoginStepRunner::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Set under the lock, so Pause cannot miss it between testing the flag and going to sleep.
        m_stopping = true;
        if (m_waiter) {
            m_waiter->Cancel();
        }
    }
    m_stopped.notify_all();
}

bool CLoginStepRunner::Pause(int ms) {
    std::unique_lock<std::mutex> lock(m_lock);
    // The predicate keeps a spurious wake-up from ending the pause early, and a runner already
    // stopped returns false without waiting.
    return !m_stopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

int CLoginStepRunner::Step() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_step;
}

LogicMsgBody CLoginStepRunner::Answer() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_answer;
}
