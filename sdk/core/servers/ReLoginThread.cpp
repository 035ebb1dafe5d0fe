// The re-login thread: login, servers and organisations again, then the result to the API side.

#include "sdk/core/servers/ReLoginThread.h"

#include "sdk/core/bus/AnswerWords.h"
#include "sdk/core/bus/CmsCodes.h"
#include "sdk/core/bus/LoginCodes.h"
#include "sdk/core/bus/SessionTimings.h"
#include "sdk/core/servers/CMSCommMdl.h"
#include "sdk/core/store/DataStore.h"

namespace {
// The re-login's steps: up to the organisations, with the login the CMS module keeps, sent
// through the module.
LoginStepPlan Plan(CCMSCommMdl* cms) {
    LoginStepPlan plan;
    plan.lastStep = CLoginStepRunner::kStepOrganisations;
    plan.timeoutMs = [](int) { return Timings().reloginAnswerMs; };
    plan.fillLogin = [](LogicMsgBody* request) { LoginView(*request).SetLoginAgain(); };
    plan.nextSeq = [cms] { return cms->NextRequestId(); };
    plan.post = [cms](const LogicMsgBody& body) {
        LogicMsg request;
        request.body = body;
        request.src.module = kModuleCms;
        request.dst.module = kModuleCms;
        cms->AddPending(request);
        cms->Parent()->Post(request);  // through the router, as CProcessorBase::Send does
    };
    return plan;
}

}  // namespace

CReLoginThread::CReLoginThread(CCMSCommMdl* cms) : m_cms(cms), m_steps(cms->Store(), Plan(cms)) {}

CReLoginThread::~CReLoginThread() {
    Stop();
}

bool CReLoginThread::Start() {
    Stop();  // a run of the previous connection ends here
    m_steps.Begin();
    m_retries = 0;
    return ThreadBase::Start();
}

bool CReLoginThread::Stop() {
    m_steps.Stop();
    return ThreadBase::Stop();
}

void CReLoginThread::OnAnswer(const LogicMsg& answer) {
    m_steps.OnAnswer(answer.body);  // an answer to a run of an earlier connection is dropped
}

int CReLoginThread::Run() {
    switch (m_steps.RunStep()) {
        case CLoginStepRunner::StepOutcome::kNext:
            return 0;
        case CLoginStepRunner::StepOutcome::kDone:
            Report(0, 0, false);
            return -1;
        case CLoginStepRunner::StepOutcome::kStopped:
            return -1;
        case CLoginStepRunner::StepOutcome::kTimedOut:
            Report(kBusFailed, 0, true);
            return -2;
        case CLoginStepRunner::StepOutcome::kRefused:
            break;
    }
    const LogicMsgBody answer = m_steps.Answer();
    const AnswerView words(answer);
    if (m_steps.Step() == CLoginStepRunner::kStepLogin &&
        words.StatusWord() == kLoginErrorAlreadyLoggedIn &&
        ++m_retries < Timings().reloginRetries) {
        return m_steps.Pause(Timings().reloginRetryMs) ? 0 : -1;
    }
    Report(words.Result(), words.StatusWord(), true);
    return -1;
}

void CReLoginThread::Report(int32_t result, int32_t error, bool gaveUp) {
    LogicMsg note;
    note.body.code = kCodeReloginResult;
    note.body.kind = kLogicNotify;
    ReloginResultView words(note.body);
    words.SetResult(result);
    if (gaveUp) {
        words.SetGaveUp(error, m_steps.Step());
    }
    words.SetConnection(m_connection);
    note.src.module = kModuleCms;
    note.dst.module = kModuleCms;
    m_cms->Send(note);
}
