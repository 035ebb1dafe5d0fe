#include "sdk/core/servers/ReLoginThread.h"

#include <chrono>

#include "sdk/core/servers/CMSCommMdl.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/core/bus/SessionTimings.h"

namespace {
constexpr int32_t kErrorAlreadyLoggedIn = 427;
}  // namespace

CReLoginThread::CReLoginThread(CCMSCommMdl* cms) : m_cms(cms) {}

CReLoginThread::~CReLoginThread() {
    Stop();
}

bool CReLoginThread::Start() {
    Stop();  // a run of the previous connection ends here
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = false;
        m_answered = false;
    }
    m_step = 1;
    m_serverIndex = 0;
    m_retries = 0;
    return ThreadBase::Start();
}

bool CReLoginThread::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
    }
    m_cond.notify_all();
    return ThreadBase::Stop();
}

void CReLoginThread::OnAnswer(const LogicMsg& answer) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (answer.body.seq != m_expected) {
            return;  // an answer to a run of an earlier connection
        }
        m_answer = answer;
        m_answered = true;
    }
    m_cond.notify_all();
}

CReLoginThread::Wait CReLoginThread::WaitForAnswer(int timeoutMs, LogicMsg* answer) {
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
    *answer = m_answer;
    return Wait::kAnswered;
}

bool CReLoginThread::Pause(int ms) {
    std::unique_lock<std::mutex> lock(m_lock);
    return !m_cond.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

int CReLoginThread::Run() {
    CDataStore& store = m_cms->Store();
    LogicMsg request;
    request.body.kind = kLogicRequest;
    request.src.module = kModuleCms;
    request.dst.module = kModuleCms;
    bool lastServer = false;
    switch (m_step) {
        case 1:
            request.body.code = 1603;
            request.body.w[1] = 1;
            break;
        case 2:
            request.body.code = 1604;
            break;
        case 3:
            request.body.code = 1605;
            request.body.w[0] = static_cast<int32_t>(store.ServerId(m_serverIndex));
            ++m_serverIndex;
            lastServer = m_serverIndex >= store.ServerCount();
            break;
        default:
            return -1;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_answered = false;
        m_expected = request.body.seq = m_cms->NextRequestId();
    }
    m_cms->AddPending(request);
    m_cms->Parent()->Post(request);  // through the router, as CProcessorBase::Send does
    LogicMsg answer;
    switch (WaitForAnswer(Timings().reloginAnswerMs, &answer)) {
        case Wait::kStopped:
            return -1;
        case Wait::kTimedOut:
            Report(kBusFailed, 0, true);
            return -2;
        case Wait::kAnswered:
            break;
    }
    const int32_t result = answer.body.result;
    const int32_t error = answer.body.w[0];
    if (result != 0) {
        if (m_step == 1 && error == kErrorAlreadyLoggedIn &&
            ++m_retries < Timings().reloginRetries) {
            return Pause(Timings().reloginRetryMs) ? 0 : -1;
        }
        Report(result, error, true);
        return -1;
    }
    if (m_step == 3 && lastServer) {
        Report(0, 0, false);
        return -1;
    }
    if (m_step != 3) {
        ++m_step;
    }
    return 0;
}

void CReLoginThread::Report(int32_t result, int32_t error, bool gaveUp) {
    LogicMsg note;
    note.body.code = kCodeReloginResult;
    note.body.kind = kLogicNotify;
    note.body.w[0] = result;
    if (gaveUp) {
        note.body.w[1] = error;
        note.body.SetW64(4, m_step);
        note.body.SetW64(6, 0);
    }
    note.body.w[kReloginConnectionWord] = static_cast<int32_t>(m_connection);
    note.src.module = kModuleCms;
    note.dst.module = kModuleCms;
    m_cms->Send(note);
}
