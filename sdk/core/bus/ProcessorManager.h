#pragma once
// One thread that runs the participants without a thread of their own (PTZ, talk, alarm search).

#include <mutex>
#include <vector>

#include "sdk/protocol/base/ThreadBase.h"

class CProcessorBase;

// Threads: Register from any thread (the core registers before starting it); Run on the
// manager's thread handles one message of each participant per pass, in registration order,
// holding the list lock, and waits 5 ms when every one of them was idle.
class CProcessorManager : public ThreadBase {
public:
    ~CProcessorManager() override;
    void Register(CProcessorBase* participant);
    int Run() override;
    // One pass without the idle wait; true when every participant was idle.
    bool RunOnce();

private:
    std::mutex m_lock;
    std::vector<CProcessorBase*> m_participants;
};
