#include "sdk/api/LoginProcessor.h"

#include <string.h>

#include <chrono>
#include <cstdio>

#include "sdk/core/bus/FieldText.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/bus/SessionTimings.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/protocol/base/SyncPrimitives.h"

namespace {

constexpr int32_t kErrorNoSuchFile = 531;

// The login's own time-outs: step 3 reads the organisations, which may be large.
int LoginStepTimeoutMs(int step) {
    const SessionTimings& timings = Timings();
    return step == CLoginStepRunner::kStepOrganisations ? timings.organisationStepMs
                                                        : timings.loginStepMs;
}

struct LoginCodeRow {
    int32_t result;
    int32_t error;  // -1: any
    int step;       // 0: any
    int code;
};

// Failed answers and their login codes, first match wins.
const LoginCodeRow kLoginCodes[] = {
    {3, -1, 0, -6},   // the CMS could not be resolved or reached
    {7, -1, 0, -9},   // an organisation could not be parsed
    {6, 423, 0, -3},  // no such user
    {6, kErrorNoSuchFile, 1, -3},
    {6, 424, 0, -4},   // wrong password
    {6, 427, 0, -5},   // already logged in
    {6, 533, 0, -10},  // locked
    {6, kErrorNoSuchFile, 2, -10},
    {6, 425, 0, -11},  // invalid user id
    {6, 428, 0, -12},
    {6, 426, 0, -13},  // locked
};

}  // namespace

int LoginCodeOf(int step, bool timedOut, int32_t result, int32_t error) {
    if (step == LoginProcessor::kStepDone) {
        return 0;
    }
    if (timedOut) {
        switch (step) {
            case 1:
                printf("Login timeout, Login_Step_Login timeout\n");
                return -2;
            case 2:
                return -7;
            case 3:
                return -8;
            default:
                return -1;
        }
    }
    for (const LoginCodeRow& row : kLoginCodes) {
        if (row.result == result && (row.error == -1 || row.error == error) &&
            (row.step == 0 || row.step == step)) {
            return row.code;
        }
    }
    return -1;
}

LoginProcessor::LoginProcessor(std::shared_ptr<CLogicMdl> core, const char* server, int port,
                               const char* user, const char* password)
    : m_core(std::move(core)), m_port(port), m_steps(m_core->Store(), Plan()) {
    fieldtext::CutToFit(m_server, server);
    fieldtext::CutToFit(m_user, user);
    fieldtext::CutToFit(m_password, password);
}

LoginStepPlan LoginProcessor::Plan() {
    LoginStepPlan plan;
    plan.lastStep = kStepDone - 1;
    plan.timeoutMs = &LoginStepTimeoutMs;
    plan.fillLogin = [this](LogicMsgBody* request) {
        request->w[0] = m_port;
        request->SetTextA(m_server);
        memcpy(request->textB, m_user, 64);
        memcpy(request->textB + 128, m_password, 64);
    };
    plan.nextSeq = [] { return CSDKContext::Instance().NextSeq(); };
    plan.post = [this](const LogicMsgBody& request) { PostLogicMsg(request, m_core.get()); };
    return plan;
}

LoginProcessor::~LoginProcessor() {
    Stop();
    explicit_bzero(m_password, sizeof m_password);
}

bool LoginProcessor::Begin() {
    m_steps.Begin();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_timedOut = false;
        m_finished = false;
    }
    return Start();
}

bool LoginProcessor::Stop() {
    m_steps.Stop();
    return ThreadBase::Stop();
}

void LoginProcessor::OnAnswer(const LogicMsgBody& answer) {
    m_steps.OnAnswer(answer);  // a late answer to a step of an earlier run is dropped
}

void LoginProcessor::Finish() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_finished = true;
    }
    m_cond.notify_all();
}

bool LoginProcessor::WaitResult(int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return m_finished; });
}

int LoginProcessor::Step() const {
    return m_steps.Step();
}

int LoginProcessor::Code() const {
    const LogicMsgBody answer = m_steps.Answer();
    std::lock_guard<std::mutex> lock(m_lock);
    return LoginCodeOf(m_steps.Step(), m_timedOut, answer.result, answer.w[0]);
}

int LoginProcessor::Run() {
    switch (m_steps.RunStep()) {
        case CLoginStepRunner::StepOutcome::kNext:
            return 0;
        case CLoginStepRunner::StepOutcome::kDone:
            Finish();
            return -1;
        case CLoginStepRunner::StepOutcome::kStopped:
            return -1;
        case CLoginStepRunner::StepOutcome::kTimedOut: {
            std::lock_guard<std::mutex> lock(m_lock);
            m_timedOut = true;
        }
            printf("login process, m_SemAck tye acquire timeout\n");
            Finish();
            return -1;
        case CLoginStepRunner::StepOutcome::kRefused:
            printf("login process, response failed\n");
            Finish();
            return -1;
    }
    return -1;
}

void LoginSink(int32_t, const LogicMsg& msg, void* user) {
    auto* run = static_cast<LoginProcessor*>(user);
    switch (msg.body.code) {
        case 1603:
        case 1604:
        case 1605:
        case 1606:
        case 1608:
            if (run) {
                run->OnAnswer(msg.body);
            }
            break;
        default:
            break;
    }
    if (msg.body.message) {
        msg.body.message->Release();
    }
}
