#pragma once
// The thread that reacts to the CMS's notices that data on the server changed (notification 8),
// away from the bus thread, since a reaction may wait for answers.

#include <condition_variable>
#include <deque>
#include <mutex>

#include "sdk/core/bus/LogicMsg.h"
#include "sdk/protocol/base/ThreadBase.h"

// Threads: Push from the bus thread (the API sink); Run on its own thread. One instance for the
// library, started by P_Client_Init and stopped by P_Client_ClearUp.
class DealMsgProcessor : public ThreadBase {
public:
    static DealMsgProcessor& Instance();
    ~DealMsgProcessor() override;

    // Appends a copy of the notification body.
    void Push(const LogicMsgBody& body);
    int Run() override;
    bool Stop() override;

private:
    std::mutex m_lock;
    std::condition_variable m_cond;
    std::deque<LogicMsgBody> m_bodies;
};
