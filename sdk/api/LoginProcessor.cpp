#include "sdk/api/LoginProcessor.h"

#include <string.h>

#include <chrono>
#include <cstdio>

#include "sdk/core/store/DataStore.h"
#include "sdk/core/bus/FieldText.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/bus/SessionTimings.h"
#include "sdk/protocol/base/SyncPrimitives.h"

namespace {

// The configuration documents of steps 5 to 8.
const char* const kDocuments[] = {"global.xml", "enable.xml", "link.xml", "nvrscreenLayout.xml"};

constexpr int32_t kErrorNoSuchFile = 531;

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
    : m_core(std::move(core)), m_port(port) {
    fieldtext::CutToFit(m_server, server);
    fieldtext::CutToFit(m_user, user);
    fieldtext::CutToFit(m_password, password);
}

LoginProcessor::~LoginProcessor() {
    Stop();
    explicit_bzero(m_password, sizeof m_password);
}

bool LoginProcessor::Begin() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_step = 1;
        m_serverIndex = 0;
        m_timedOut = 0;
        m_answered = false;
        m_finished = false;
        m_stopping = false;
    }
    return Start();
}

bool LoginProcessor::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
    }
    m_cond.notify_all();
    return ThreadBase::Stop();
}

void LoginProcessor::OnAnswer(const LogicMsgBody& answer) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (answer.seq != m_expected) {
            return;  // a late answer to a step of an earlier run
        }
        m_answer = answer;
        m_answer.message = nullptr;
        m_answered = true;
    }
    m_cond.notify_all();
}

LoginProcessor::Wait LoginProcessor::WaitForAnswer(int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                    [this] { return m_answered || m_stopping; });
    if (m_stopping) {
        return Wait::kStopped;
    }
    if (!m_answered) {
        return Wait::kTimedOut;
    }
    m_answered = false;
    return Wait::kAnswered;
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
    std::lock_guard<std::mutex> lock(m_lock);
    return m_step;
}

int LoginProcessor::Code() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return LoginCodeOf(m_step, m_timedOut != 0, m_answer.result, m_answer.w[0]);
}

int LoginProcessor::Run() {
    CDataStore& store = m_core->Store();
    const SessionTimings& timings = Timings();
    LogicMsgBody body;
    body.kind = kLogicRequest;
    int timeoutMs = timings.loginStepMs;
    bool lastServer = false;
    const int step = Step();
    switch (step) {
        case 1:
            body.code = 1603;
            body.w[0] = m_port;
            body.SetTextA(m_server);
            memcpy(body.textB, m_user, 64);
            memcpy(body.textB + 128, m_password, 64);
            break;
        case 2:
            body.code = 1604;
            break;
        case 3:
            body.code = 1605;
            body.w[0] = static_cast<int32_t>(store.ServerId(m_serverIndex));
            ++m_serverIndex;
            lastServer = m_serverIndex >= store.ServerCount();
            timeoutMs = timings.organisationStepMs;
            break;
        case 5:
        case 6:
        case 7:
        case 8:
            body.code = 1608;
            snprintf(body.textA, sizeof body.textA, "%lu-%s", 1UL, kDocuments[step - 5]);
            break;
        case 4:
            body.code = 1606;
            break;
        default:
            return -1;
    }
    body.seq = CSDKContext::Instance().NextSeq();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_expected = body.seq;
        m_answered = false;
    }
    PostLogicMsg(body, m_core.get());
    explicit_bzero(body.textB, sizeof body.textB);
    switch (WaitForAnswer(timeoutMs)) {
        case Wait::kStopped:
            return -1;
        case Wait::kTimedOut: {
            std::lock_guard<std::mutex> lock(m_lock);
            m_timedOut = 1;
        }
            printf("login process, m_SemAck tye acquire timeout\n");
            Finish();
            return -1;
        case Wait::kAnswered:
            break;
    }
    int32_t result;
    int32_t error;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        result = m_answer.result;
        error = m_answer.w[0];
    }
    // A configuration file or data block that does not exist on the server is no failure.
    const bool missingFile = error == kErrorNoSuchFile && step >= 4 && step <= 8;
    if (result != 0 && !missingFile) {
        printf("login process, response failed\n");
        Finish();
        return -1;
    }
    if (step == 3 && !lastServer) {
        return 0;  // the next server's organisation
    }
    std::lock_guard<std::mutex> lock(m_lock);
    if (++m_step == kStepDone) {
        m_finished = true;
        m_cond.notify_all();
        return -1;
    }
    return 0;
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
