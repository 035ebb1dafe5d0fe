#pragma once
// What every exported function shares: the initialised and logged-in checks, and the frame of
// a call that posts a request on the bus and waits for its answer.

#include <cstdint>
#include <memory>

#include "sdk/core/bus/LogicMsg.h"

class CLogicMdl;
class CRequestWaiter;

// The library's initialised flag: set as the last step of P_Client_Init, cleared as the first
// step of P_Client_ClearUp.
bool IsLibraryInitialised();
void SetLibraryInitialised(bool initialised);

enum class ApiNeeds { kInitialised, kLoggedIn };

// The core for an export: 0 with *core set (held for the whole call, so a concurrent clear-up
// never frees it under the caller); -50 when the library is not initialised; -51 when the call
// needs a session and the user is not logged in.
int AcquireCore(ApiNeeds needs, std::shared_ptr<CLogicMdl>* core);
// Runs fn(core) when the library is ready for the call; else -50 or -51.
template <typename F>
int WithCore(ApiNeeds needs, F&& fn) {
    std::shared_ptr<CLogicMdl> core;
    if (int r = AcquireCore(needs, &core)) {
        return r;
    }
    return fn(*core);
}
// The same, then -52 when the call's arguments are not valid.
int AcquireCore(ApiNeeds needs, bool argumentsValid, std::shared_ptr<CLogicMdl>* core);

// A request posted by an export whose caller waits for the answer. The request is kept in the
// context's request table under its own sequence number with a waiter of its own, so only its
// answer can wake it; when the wait ends without one, the kept request is dropped and a late
// answer is ignored.
class CApiCall {
public:
    // A time-out that waits for the answer itself, however long the work takes: for requests
    // the module always answers, whose work a loaded machine may slow down but never fails by
    // taking long. Only the library's clean-up ends such a wait without an answer.
    static constexpr int kUntilAnswered = -1;

    // Registers the body (its sequence number is written into it) with a deadline of now +
    // timeoutMs (none with kUntilAnswered).
    CApiCall(LogicMsgBody* body, int timeoutMs);
    ~CApiCall();
    CApiCall(const CApiCall&) = delete;
    CApiCall& operator=(const CApiCall&) = delete;

    int32_t Seq() const { return m_seq; }
    // Posts to the module of the body's code, or to one module and key (a device server).
    int Post(CLogicMdl* core);
    int PostTo(CLogicMdl* core, int32_t module, int64_t key);
    // Waits up to the time-out (or for the answer); true with *answer filled. The answer's decoded
    // message, if any, is the caller's to release.
    bool Wait(LogicMsgBody* answer);

private:
    LogicMsgBody* m_body;
    int m_timeoutMs;
    int32_t m_seq;
    std::shared_ptr<CRequestWaiter> m_waiter;
};

// A failed answer as the interface's result code (message code, result and error word; the
// live-video and playback events by their event words); -1 for every combination not listed.
int MapAnswerResult(const LogicMsgBody& answer);
