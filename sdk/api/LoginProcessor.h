#pragma once
// One login run of P_Client_LoginServer: the login steps (log in, the user's servers, each
// server's organisation, the user data and the four configuration documents), one per pass of
// its thread, walked by the login step runner with the login's own time-outs.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "sdk/core/bus/LogicMsg.h"
#include "sdk/core/bus/LoginCredentials.h"
#include "sdk/core/servers/LoginSteps.h"
#include "sdk/protocol/base/ThreadBase.h"

class CLogicMdl;

// Threads: created, started, waited for and destroyed by the calling thread of
// P_Client_LoginServer; Run on the run's own thread; OnAnswer on the bus thread (the login sink).
// The caller uninstalls the sink before destroying the run, so no answer reaches a freed run.
class LoginProcessor : public ThreadBase {
public:
    static constexpr int kStepDone = 9;

    LoginProcessor(std::shared_ptr<CLogicMdl> core, const char* server, int port, const char* user,
                   const char* password);
    ~LoginProcessor() override;

    // Step 1, not timed out, a fresh result semaphore, starts the thread; false when it cannot
    // start.
    bool Begin();
    bool Stop() override;
    int Run() override;
    // The answer to a step (login sink, bus thread).
    void OnAnswer(const LogicMsgBody& answer);
    // Waits for the outcome; false when none came within timeoutMs.
    bool WaitResult(int timeoutMs);
    // The login code of the outcome (0 when every step succeeded).
    int Code() const;

    int Step() const;

private:
    // The login's steps: its credentials, time-outs and way onto the bus.
    LoginStepPlan Plan();
    void Finish();  // releases the result semaphore

    std::shared_ptr<CLogicMdl> m_core;
    LoginCredentials m_credentials;  // handed on with step 1, so wiped here from then on
    char m_server[256] = {};
    int32_t m_port = 0;
    CLoginStepRunner m_steps;

    mutable std::mutex m_lock;
    std::condition_variable m_cond;
    bool m_finished = false;  // the result semaphore
    bool m_timedOut = false;
};

// The login code for a run that ended at `step`: table of the result and error word of the
// last answer, or the step that timed out.
int LoginCodeOf(int step, bool timedOut, int32_t result, int32_t error);

// The API sink while a login runs: hands the answers of the login steps to the run (user).
void LoginSink(int32_t value, const LogicMsg& msg, void* user);
