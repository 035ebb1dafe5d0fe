#pragma once
// The parts live video, playback and voice talk share for their media-server sessions: the
// routing of the SETUP, PLAY and TEARDOWN answers of a session's RTSP module, and the stopped
// sessions kept until their TEARDOWN has gone out.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "sdk/core/bus/Clock.h"
#include "sdk/core/bus/LogicMsg.h"
#include "sdk/core/bus/RtspCodes.h"

// What a media processor does with the answers its sessions' RTSP modules give. Called on the
// processor's thread; `request` is the request the answer completes.
class IRtspAnswerHandler {
public:
    virtual ~IRtspAnswerHandler() = default;
    virtual void OnSetupAnswer(const LogicMsg& answer, const LogicMsg& request) = 0;
    virtual void OnPlayAnswer(const LogicMsg& answer, const LogicMsg& request) = 0;
    // The TEARDOWN has gone out (or could not): the session it was sent for may go.
    virtual void OnTeardownAnswer(const LogicMsg& answer) = 0;
};

// Hands a SETUP, PLAY or TEARDOWN answer to the handler; false for any other code (the answer
// is the caller's).
inline bool RouteRtspAnswer(const LogicMsg& answer, const LogicMsg& request,
                            IRtspAnswerHandler& handler) {
    switch (answer.body.code) {
        case kCodeRtspSetup:
            handler.OnSetupAnswer(answer, request);
            return true;
        case kCodeRtspPlay:
            handler.OnPlayAnswer(answer, request);
            return true;
        case kCodeRtspTeardown:
            handler.OnTeardownAnswer(answer);
            return true;
        default:
            return false;
    }
}

// Stopped media-server sessions of one processor, each kept under a key (its RTSP module's key,
// or the sequence of the request that made it) until the TEARDOWN sent for it has gone out, for
// its RTSP module must live until then, or until its wait is over. A session stopped while its
// SETUP was unanswered waits here for that answer, to tear down what the SETUP makes.
// Session: a session type with a `std::string rtspSession` (empty before SETUP is answered).
// Threads: the processor's own (the talk processor's session lock held).
template <class Session>
class CClosingSessions {
public:
    using SessionPtr = std::unique_ptr<Session>;

    // Null clock: GetTickCountMs.
    void SetClock(TickClock clock) { m_clock = std::move(clock); }

    // Keeps a stopped session whose TEARDOWN has been sent (it has an RTSP session) or whose
    // SETUP is unanswered; any other is freed here, for nothing was set up at the media server.
    // A session kept under the same key before is freed.
    void Close(int64_t key, SessionPtr session, bool setupUnanswered) {
        if (!session->rtspSession.empty() || setupUnanswered) {
            m_sessions[key] = Entry{std::move(session), Now() + m_waitMs};
            Count();
        }
    }

    // The TEARDOWN sent under key has gone out: its session is freed.
    void Release(int64_t key) {
        m_sessions.erase(key);
        Count();
    }

    // How many sessions are kept; any thread (a clear-up waits for none to be left).
    size_t Kept() const { return m_kept.load(); }

    // A SETUP answer for the session kept under key. awaited(session) says whether the session
    // waited for this answer and marks its SETUP answered. What the SETUP made is torn down
    // (teardown(session) sends the TEARDOWN; the session then waits for it anew); when it made
    // nothing, the session is freed. False when no kept session waited for the answer.
    template <class Awaited, class Teardown>
    bool CloseLateSetup(int64_t key, const LogicMsg& answer, Awaited awaited, Teardown teardown) {
        auto it = m_sessions.find(key);
        if (it == m_sessions.end() || !awaited(*it->second.session)) {
            return false;
        }
        const RtspView<const LogicMsgBody> words(answer.body);
        if (answer.body.result != kBusOk || words.AnsweredSession()[0] == '\0') {
            m_sessions.erase(it);  // nothing was set up at the media server
            Count();
            return true;
        }
        Session& session = *it->second.session;
        session.rtspSession = words.AnsweredSession();
        teardown(session);
        it->second.deadlineMs = Now() + m_waitMs;
        return true;
    }

    // Frees the sessions whose wait is over, or all of them; gone(session) sees each first.
    template <class Gone>
    void FreeExpired(bool all, Gone gone) {
        const int64_t now = Now();
        for (auto it = m_sessions.begin(); it != m_sessions.end();) {
            if (!all && now < it->second.deadlineMs) {
                ++it;
                continue;
            }
            gone(*it->second.session);
            it = m_sessions.erase(it);
        }
        Count();
    }
    void FreeExpired(bool all) {
        FreeExpired(all, [](Session&) {});
    }

    // Milliseconds until the first kept session's wait is over (0: over already; below 0: no
    // session is kept). A clock set by hand is looked at again after at most kHandClockLookMs,
    // for it moves without the wait's knowledge.
    int DueInMs() const {
        if (m_sessions.empty()) {
            return -1;
        }
        int64_t first = m_sessions.begin()->second.deadlineMs;
        for (const auto& entry : m_sessions) {
            first = std::min(first, entry.second.deadlineMs);
        }
        const int64_t due = std::max<int64_t>(0, first - Now());
        return static_cast<int>(m_clock ? std::min<int64_t>(due, kHandClockLookMs) : due);
    }

private:
    struct Entry {
        SessionPtr session;
        int64_t deadlineMs;
    };

    int64_t Now() const { return m_clock ? m_clock() : GetTickCountMs(); }
    void Count() { m_kept.store(m_sessions.size()); }

    static constexpr int64_t kHandClockLookMs = 5;

    std::map<int64_t, Entry> m_sessions;
    std::atomic<size_t> m_kept{0};
    int m_waitMs = 3000;
    TickClock m_clock;
};
