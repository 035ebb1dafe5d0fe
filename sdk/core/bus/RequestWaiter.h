#pragma once
// The waiter of one exported call: the API sink hands it the answer to that call's request.

#include <condition_variable>
#include <mutex>

#include "sdk/core/bus/LogicMsg.h"

// Each waiting call owns one, registered with its request's sequence number, so an answer can
// only ever reach the call that asked for it. Thread-safe: Complete and Cancel run on the bus
// or clean-up thread while the caller waits.
class CRequestWaiter {
public:
    // Hands over the answer; false when the call no longer waits (it timed out or was
    // cancelled), in which case the answer's decoded message stays with the giver.
    bool Complete(const LogicMsgBody& answer);
    // Wakes the call without an answer (library clean-up).
    void Cancel();
    // Waits at most timeoutMs; true with *answer filled when the answer came. After false,
    // a later Complete is refused.
    bool Wait(int timeoutMs, LogicMsgBody* answer);
    // Waits until the answer comes or the call is cancelled; true with *answer filled when the
    // answer came.
    bool WaitUntilAnswered(LogicMsgBody* answer);

private:
    enum class State { kWaiting, kAnswered, kAbandoned };
    std::mutex m_mutex;
    std::condition_variable m_cond;
    State m_state = State::kWaiting;
    LogicMsgBody m_answer;
};
