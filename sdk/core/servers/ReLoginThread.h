#pragma once
// Logs in again over a regained CMS connection: the login itself, the user's servers and each
// server's organisation, then tells the API side how it went.

#include <cstdint>

#include "sdk/core/bus/LogicMsg.h"
#include "sdk/core/servers/LoginSteps.h"
#include "sdk/protocol/base/ThreadBase.h"

class CCMSCommMdl;

// Threads: Start and Stop run on the CMS module's thread (which owns the object); Run on the
// thread's own; OnAnswer on the CMS module's thread. The thread talks to the module only by
// bus messages. Stop interrupts a wait, so it returns at once.
class CReLoginThread : public ThreadBase {
public:
    explicit CReLoginThread(CCMSCommMdl* cms);
    ~CReLoginThread() override;

    // Step 1, server index 0, retry count 0; starts the thread when it is not running.
    bool Start() override;
    // The connection the next run logs in over; its result carries it back to the module. Set
    // only while the thread is stopped (the running thread reads it when it reports).
    void SetConnection(uint32_t generation) { m_connection = generation; }
    bool Stop() override;
    int Run() override;
    // The answer of the request the thread waits for.
    void OnAnswer(const LogicMsg& answer);

private:
    // The result goes to the CMS module, which tells the API side (code 3) while the connection
    // the run logged in over still stands, and on failure closes it so that the re-connect
    // cycle tries again.
    void Report(int32_t result, int32_t error, bool gaveUp);

    CCMSCommMdl* const m_cms;
    CLoginStepRunner m_steps;
    int32_t m_retries = 0;
    uint32_t m_connection = 0;
};
