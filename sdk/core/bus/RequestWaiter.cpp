// One call's wait for its answer: complete, cancel, and wait with a time-out.

#include "sdk/core/bus/RequestWaiter.h"

#include <chrono>

// Passes one answer from the thread that has it to the call blocked for it. The state leaves
// kWaiting once, under m_mutex, so whichever comes first of Complete, Cancel and an expired Wait
// settles the outcome for the others. An answer given before the wait begins is not lost, because
// both waits test the state before they sleep.
bool CRequestWaiter::Complete(const LogicMsgBody& answer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state != State::kWaiting) {
        return false;
    }
    m_answer = answer;
    m_state = State::kAnswered;
    m_cond.notify_all();
    return true;
}

void CRequestWaiter::Cancel() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state == State::kWaiting) {
        m_state = State::kAbandoned;
        m_cond.notify_all();
    }
}

bool CRequestWaiter::WaitUntilAnswered(LogicMsgBody* answer) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cond.wait(lock, [this] { return m_state != State::kWaiting; });
    if (m_state != State::kAnswered) {
        return false;
    }
    if (answer) {
        *answer = m_answer;
    }
    return true;
}

bool CRequestWaiter::Wait(int timeoutMs, LogicMsgBody* answer) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // A negative time-out counts as 0: an answer already there is taken, otherwise the call gives
    // up at once.
    m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0),
                    [this] { return m_state != State::kWaiting; });
    if (m_state != State::kAnswered) {
        m_state = State::kAbandoned;
        return false;
    }
    if (answer) {
        *answer = m_answer;
    }
    return true;
}
