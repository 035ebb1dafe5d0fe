#pragma once
// The login steps that a login and a re-login walk alike: log in, the user's servers, each
// server's organisation, then (a login only) the user data and the four configuration documents.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "sdk/core/bus/LogicMsg.h"

class CDataStore;
class CRequestWaiter;

// What a run of the steps needs from its owner.
struct LoginStepPlan {
    // The last step the run walks: 3 (organisations) for a re-login, 8 for a login.
    int lastStep = 3;
    // How long each step waits for its answer.
    std::function<int(int step)> timeoutMs;
    // Step 1's request words beyond its code (the credentials block, or the word that asks for
    // the kept ones). A `message` it attaches holds one reference, which post hands on.
    std::function<void(LogicMsgBody* request)> fillLogin;
    // A fresh sequence number for a request.
    std::function<int32_t()> nextSeq;
    // Sends a request on the bus (its sequence number is set).
    std::function<void(const LogicMsgBody& request)> post;
};

// Walks the steps one request at a time, each answer awaited on a request waiter of its own.
// Threads: RunStep and Pause on the owner's worker thread; OnAnswer on the thread that receives
// the answers; Begin while no step runs; Stop from any thread, and it wakes a wait at once.
class CLoginStepRunner {
public:
    static constexpr int kStepLogin = 1;
    static constexpr int kStepServers = 2;
    static constexpr int kStepOrganisations = 3;

    enum class StepOutcome {
        kNext,      // the step was answered well; RunStep again
        kDone,      // the last step was answered well (Step() is one past it)
        kRefused,   // the answer carried a failure (Answer() holds it)
        kTimedOut,  // no answer came in time
        kStopped,   // Stop was called
    };

    CLoginStepRunner(CDataStore& store, LoginStepPlan plan);
    ~CLoginStepRunner();
    CLoginStepRunner(const CLoginStepRunner&) = delete;
    CLoginStepRunner& operator=(const CLoginStepRunner&) = delete;

    // Step 1, the first server, not stopped.
    void Begin();
    // Sends the current step's request and waits for its answer. Step 3 is run once per server
    // of the store's list; a failed step stays current.
    StepOutcome RunStep();
    // The answer to the request waited for; false when it answers another request (one of an
    // earlier step or run).
    bool OnAnswer(const LogicMsgBody& answer);
    // Ends a wait and every later one (until Begin).
    void Stop();
    // Waits ms unless stopped; false when stopped.
    bool Pause(int ms);

    int Step() const;
    // The last answer received (its message pointer cleared).
    LogicMsgBody Answer() const;

private:
    // The current step's request; false past the last step.
    bool BuildRequest(LogicMsgBody* request, bool* lastServer);

    CDataStore& m_store;
    const LoginStepPlan m_plan;
    mutable std::mutex m_lock;
    std::condition_variable m_stopped;
    bool m_stopping = false;
    int m_step = kStepLogin;
    int32_t m_serverIndex = 0;
    int32_t m_expected = -1;                   // sequence number of the request waited for
    std::shared_ptr<CRequestWaiter> m_waiter;  // the waiter of that request
    LogicMsgBody m_answer;
};
