#pragma once
// One thread that runs the participants without a thread of their own (PTZ, talk, alarm search).

#include <condition_variable>
#include <mutex>
#include <vector>

#include "sdk/core/bus/ProcessorBase.h"
#include "sdk/protocol/base/ThreadBase.h"

// Threads: Register from any thread (the core registers before starting it); Run on the
// manager's thread handles one message of each participant per pass, in registration order,
// holding the list lock. When every one of them was idle it waits until a message is posted to
// one of them, it is stopped, or the earliest of their timed duties is due. The manager must
// outlive every post to a participant registered with it (the core frees its participants
// first).
class CProcessorManager : public ThreadBase, private CProcessorBase::IPostWaker {
public:
    ~CProcessorManager() override;
    void Register(CProcessorBase* participant);
    int Run() override;
    // One pass without the idle wait; true when every participant was idle.
    bool RunOnce();
    // Both also end the idle wait at once.
    bool Stop() override;
    bool Kill(int unused = 0) override;

private:
    void OnPosted() override;
    // The earliest timed duty of the participants, in ms (below 0: none).
    int NextDutyInMs();

    std::mutex m_lock;
    std::vector<CProcessorBase*> m_participants;
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    bool m_posted = false;  // under m_wakeLock
};
