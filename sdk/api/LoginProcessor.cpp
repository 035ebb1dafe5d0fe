// A login run: its steps on its own thread, their time-outs, and the code of a failed answer.

#include "sdk/api/LoginProcessor.h"

#include <chrono>
#include <cstdio>

#include "sdk/core/bus/AnswerWords.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/LoginCodes.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/bus/SessionTimings.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/include/Sendral.h"
#include "sdk/protocol/base/FieldText.h"
#include "sdk/protocol/base/SdkLog.h"
#include "sdk/protocol/base/SyncPrimitives.h"

namespace {

// The login's own time-outs: step 3 reads the organisations, which may be large.
int LoginStepTimeoutMs(int step) {
    const SessionTimings& timings = Timings();
    return step == CLoginStepRunner::kStepOrganisations ? timings.organisationStepMs
                                                        : timings.loginStepMs;
}

// One row of the table below. The values -1 and 0 are wildcards, so a row cannot ask for an error
// word of exactly -1.
struct LoginCodeRow {
    int32_t result;
    int32_t error;  // -1: any
    int step;       // 0: any
    int code;
};

// Failed answers and their login codes, first match wins.
const LoginCodeRow kLoginCodes[] = {
    // The CMS could not be resolved or reached; an organisation could not be parsed.
    {kBusUnreachable, -1, 0, P_CLIENT_ERR_CONNECT},
    {kBusNotParsable, -1, 0, P_CLIENT_ERR_ORGANIZATION_PARSE},
    {kBusHttpStatus, kLoginErrorNoUser, 0, P_CLIENT_ERR_NO_SUCH_USER},
    {kBusHttpStatus, kLoginErrorNoSuchFile, 1, P_CLIENT_ERR_NO_SUCH_USER},
    {kBusHttpStatus, kLoginErrorWrongPassword, 0, P_CLIENT_ERR_WRONG_PASSWORD},
    {kBusHttpStatus, kLoginErrorAlreadyLoggedIn, 0, P_CLIENT_ERR_ALREADY_LOGGED_IN},
    {kBusHttpStatus, kLoginErrorLocked, 0, P_CLIENT_ERR_USER_LOCKED},
    {kBusHttpStatus, kLoginErrorNoSuchFile, 2, P_CLIENT_ERR_USER_LOCKED},
    {kBusHttpStatus, kLoginErrorBadUserId, 0, P_CLIENT_ERR_INVALID_USER_ID},
    {kBusHttpStatus, kLoginErrorRefused, 0, P_CLIENT_ERR_LOGIN_REFUSED},
    {kBusHttpStatus, kLoginErrorLockedUser, 0, P_CLIENT_ERR_ACCOUNT_LOCKED},
};

}  // namespace

// Three sources in a fixed order: a finished run is a success, a timeout is judged by its step
// alone, and only then is the answer looked up in the table.
int LoginCodeOf(int step, bool timedOut, int32_t result, int32_t error) {
    if (step == LoginProcessor::kStepDone) {
        return P_CLIENT_OK;
    }
    if (timedOut) {
        switch (step) {
            case 1:
                sdklog::Line("Login timeout, Login_Step_Login timeout\n");
                return P_CLIENT_ERR_LOGIN_TIMEOUT;
            case 2:
                return P_CLIENT_ERR_USER_DATA_TIMEOUT;
            case 3:
                return P_CLIENT_ERR_ORGANIZATION_TIMEOUT;
            default:
                return P_CLIENT_ERR_GENERAL;
        }
    }
    for (const LoginCodeRow& row : kLoginCodes) {
        // The step can change the meaning of the same error: kLoginErrorNoSuchFile gives "no such
        // user" in step 1 and "user locked" in step 2. No row names it for step 3, so there it
        // ends as the general error.
        if (row.result == result && (row.error == -1 || row.error == error) &&
            (row.step == 0 || row.step == step)) {
            return row.code;
        }
    }
    return P_CLIENT_ERR_GENERAL;
}

LoginProcessor::LoginProcessor(std::shared_ptr<CLogicMdl> core, const char* server, int port,
                               const char* user, const char* password)
    : m_core(std::move(core)),
      m_credentials(user, password),
      m_port(port),
      m_steps(m_core->Store(), Plan()) {
    // Filled after m_steps was built from Plan, which works because the plan's callbacks read
    // m_server only when they are called.
    fieldtext::CutToFit(m_server, server);
}

// The callbacks capture this, so they are valid only as long as the processor; m_steps, which
// holds them, is its own member.
LoginStepPlan LoginProcessor::Plan() {
    LoginStepPlan plan;
    plan.lastStep = kStepDone - 1;
    plan.timeoutMs = &LoginStepTimeoutMs;
    // The credentials are moved out here, so one processor can fill one login request. Another
    // login needs a new LoginProcessor, as P_Client_LoginServer creates for each call.
    plan.fillLogin = [this](LogicMsgBody* request) {
        LoginView(*request).SetNewLogin(m_server, m_port);
        // The credentials travel in a block of their own; from here on only the block holds them.
        request->message = new CLoginCredentialsBlock(std::move(m_credentials));
        // The reference that travels with the posted request; whoever finishes with the message
        // releases it.
        request->message->AddRef();
    };
    plan.nextSeq = [] { return CSDKContext::Instance().NextSeq(); };
    plan.post = [this](const LogicMsgBody& request) { PostLogicMsg(request, m_core.get()); };
    return plan;
}

// Ends the thread before the members it works on are destroyed. P_Client_LoginServer has usually
// called Stop already, so a second Stop must stay harmless.
LoginProcessor::~LoginProcessor() {
    Stop();
}

bool LoginProcessor::Begin() {
    // Steps and flags are reset before the thread starts; otherwise WaitResult could return on the
    // m_finished of an earlier run, or a fast first step could be overwritten.
    m_steps.Begin();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_timedOut = false;
        m_finished = false;
    }
    return Start();
}

bool LoginProcessor::Stop() {
    // The steps are stopped first so that a waiting RunStep can return kStopped; the base then
    // waits for a thread that is already on its way out.
    m_steps.Stop();
    return ThreadBase::Stop();
}

void LoginProcessor::OnAnswer(const LogicMsgBody& answer) {
    m_steps.OnAnswer(answer);  // a late answer to a step of an earlier run is dropped
}

void LoginProcessor::Finish() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Set under the lock that WaitResult tests it with, so the wake-up cannot fall between its
        // test and its sleep.
        m_finished = true;
    }
    m_cond.notify_all();
}

bool LoginProcessor::WaitResult(int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_lock);
    // The predicate covers a run that finished before the wait began as well as spurious wake-ups.
    // False means the time passed without a result, and Code should then not be used.
    return m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return m_finished; });
}

int LoginProcessor::Step() const {
    return m_steps.Step();
}

// Meant to be read after WaitResult returned true: by then the thread has recorded the step it
// ended in, its answer and any timeout.
int LoginProcessor::Code() const {
    const LogicMsgBody answer = m_steps.Answer();
    std::lock_guard<std::mutex> lock(m_lock);
    return LoginCodeOf(m_steps.Step(), m_timedOut, answer.result, AnswerView(answer).StatusWord());
}

// Each call handles one step. Returning 0 asks the thread for another pass, -1 ends it, and Finish
// comes before the -1 wherever the run has a result to report.
int LoginProcessor::Run() {
    switch (m_steps.RunStep()) {
        case CLoginStepRunner::StepOutcome::kNext:
            return 0;
        case CLoginStepRunner::StepOutcome::kDone:
            Finish();
            return -1;
        // No Finish here: a stopped run has no result, and a thread still in WaitResult would sit
        // out its time. Stop therefore belongs after the wait.
        case CLoginStepRunner::StepOutcome::kStopped:
            return -1;
        case CLoginStepRunner::StepOutcome::kTimedOut: {
            // The braces end this lock before Finish, which takes the same non-recursive mutex and
            // would otherwise block forever. The flag is set first so that the woken caller's Code
            // sees the timeout.
            std::lock_guard<std::mutex> lock(m_lock);
            m_timedOut = true;
        }
            sdklog::Line("login process, m_SemAck tye acquire timeout\n");
            Finish();
            return -1;
        // The refusing answer stays with m_steps, where Code fetches it and maps it through the
        // login table.
        case CLoginStepRunner::StepOutcome::kRefused:
            sdklog::Line("login process, response failed\n");
            Finish();
            return -1;
    }
    return -1;
}

// The user pointer is the run that was registered with SetApiSink, so the sink has to be replaced
// before that run is freed.
void LoginSink(int32_t, const LogicMsg& msg, void* user) {
    auto* run = static_cast<LoginProcessor*>(user);
    switch (msg.body.code) {
        case kCmsLogin:
        case kCmsGetUserData:
        case kCmsGetOrganization:
        case kCmsGetUserBlock:
        case kCmsGetConfigFile:
            if (run) {
                run->OnAnswer(msg.body);
            }
            break;
        default:
            break;
    }
    // Released for every code, including those the switch ignores, since the sink is the one that
    // gives back the message's reference.
    if (msg.body.message) {
        msg.body.message->Release();
    }
}
