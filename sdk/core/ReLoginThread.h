#pragma once
// Logs in again over a regained CMS connection: the login itself, the user's servers and each
// server's organisation, then tells the API side how it went.

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "sdk/core/LogicMsg.h"
#include "sdk/protocol/ThreadBase.h"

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
    bool Stop() override;
    int Run() override;
    // The answer of the request the thread waits for.
    void OnAnswer(const LogicMsg& answer);

private:
    enum class Wait { kAnswered, kTimedOut, kStopped };
    Wait WaitForAnswer(int timeoutMs, LogicMsg* answer);
    bool Pause(int ms);  // false when stopped meanwhile
    // The result notification (code 3 to the API); on failure also closes the connection so
    // that the re-connect cycle tries again.
    void Report(int32_t result, int32_t error, bool gaveUp);

    CCMSCommMdl* const m_cms;
    std::mutex m_lock;
    std::condition_variable m_cond;
    bool m_answered = false;
    bool m_stopping = false;
    LogicMsg m_answer;
    int32_t m_expected = -1;  // sequence number of the request waited for
    int32_t m_step = 1;
    int32_t m_serverIndex = 0;
    int32_t m_retries = 0;
};
