#pragma once
// Base of every bus participant: a queue of messages, the table that matches answers to the
// requests it sent, and the table of requests it keeps while it forwards their work.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>

#include "sdk/core/bus/Clock.h"
#include "sdk/core/bus/LogicMsg.h"
#include "sdk/protocol/base/ThreadBase.h"

// Threads: Post may be called from any thread; ProcessOne runs on the participant's own thread
// (or the processor manager's), one message at a time, and calls the On* handlers there.
// The pending and context tables are safe from any thread. A kept entry expires when its
// requester's deadline (LogicMsgBody::deadlineMs) has passed, or, without a deadline, after
// Timeouts().busEntryLifetimeMs; an expired entry no longer matches.
class CProcessorBase : public ThreadBase {
public:
    enum Mode { kParticipant = 0, kRouter = 1 };

    // parent: the participant that receives what this one sends without a target (null for the
    // router, which is its own parent).
    CProcessorBase(CProcessorBase* parent, Mode mode);
    ~CProcessorBase() override;

    // One pass: ProcessOne, then, when the queue was empty, a wait that ends with the next posted
    // message, a stop, or when the participant's next timed duty is due (NextDutyInMs).
    int Run() override;
    // Both also end the idle wait at once.
    bool Stop() override;
    bool Kill(int unused = 0) override;
    // Appends a copy of the message to the queue; 0.
    virtual int Post(const LogicMsg& msg);
    // Sends to target (null: the parent; -1 when there is none). A request first gets this
    // participant's next request number and is remembered as pending. 0.
    virtual int Send(LogicMsg& msg, CProcessorBase* target = nullptr);
    // Handles the first queued message; 1 when the queue was empty, else 0.
    virtual int ProcessOne();

    // A non-zero result answers the request at once with that result.
    virtual int OnRequest(const LogicMsg& msg);
    // An answer and the pending request it matched.
    virtual int OnResponse(const LogicMsg& response, const LogicMsg& request);
    virtual int OnNotify(const LogicMsg& msg);
    // The router's dispatch (mode 1 only).
    virtual int Route(const LogicMsg& msg);
    // Called by the core's Init before any participant starts: a media processor opens what it
    // holds for the library's run (the talk processor its encoder state). The base does nothing.
    virtual void OnCoreStarting() {}
    // Called by the core's UnInit once its router has stopped and before any participant stops:
    // a media processor ends what it runs over other participants (the talk processor its voice
    // talk) and closes what OnCoreStarting opened. The base does nothing.
    virtual void OnCoreStopping() {}
    // Media sessions this processor stopped whose TEARDOWN has not gone out yet. Any thread.
    virtual size_t StreamsClosing() const { return 0; }

    void AddPending(const LogicMsg& msg);
    int TakePending(int32_t seq, LogicMsg* out);
    // Whether a kept request owns the reference its `message` names.
    enum class KeptMessage { kBorrowed, kOwned };
    // Keeps a copy of a received request; returns the id its forwarded message carries. An owned
    // message is released when the entry expires or the participant goes; PopContext hands it
    // (with its reference) to the caller, who releases it.
    int32_t PushContext(const LogicMsg& msg, KeptMessage keep = KeptMessage::kBorrowed);
    int PopContext(int32_t id, LogicMsg* out);
    // The next request number of this participant (1, 2, ...).
    int32_t NextRequestId();

    CProcessorBase* Parent() const { return m_parent; }
    size_t QueueLength() const;
    size_t PendingCount() const;
    size_t ContextCount() const;
    // Replaces the clock that dates kept entries (tests move it by hand).
    void SetClock(TickClock clock);

    // Told of every message posted to this participant (any thread): the thread that runs a
    // participant without a thread of its own. Null: nobody.
    class IPostWaker {
    public:
        virtual ~IPostWaker() = default;
        virtual void OnPosted() = 0;
    };
    void SetPostWaker(IPostWaker* waker);
    // Milliseconds until this participant's next timed duty, which the pass after the wait
    // carries out; below 0: none (an idle participant then waits for a message or a stop).
    // Called on the thread that runs the participant.
    virtual int NextDutyInMs() { return -1; }

protected:
    void SetParent(CProcessorBase* parent) { m_parent = parent; }
    // Milliseconds of the clock that dates kept entries.
    int64_t Now() const;
    // An answer that matches no pending request (it came after its entry expired); the base
    // drops it.
    virtual void OnUnmatchedResponse(const LogicMsg& response);
    // Releases the decoded message a dropped message carries, if any.
    static void DropMsg(const LogicMsg& msg);

private:
    struct KeptEntry {
        LogicMsg msg;
        int64_t expiresAt;
        KeptMessage keep;
    };
    using KeptTable = std::map<int32_t, KeptEntry>;
    int64_t ExpiryOf(const LogicMsg& msg) const;
    void Keep(KeptTable& table, int64_t& nextPurge, int32_t key, const LogicMsg& msg,
              KeptMessage keep = KeptMessage::kBorrowed);
    int Take(KeptTable& table, int32_t key, LogicMsg* out);
    // Releases the message an entry owns (nothing for a borrowed one).
    static void Forget(const KeptEntry& entry);

    CProcessorBase* m_parent;
    const Mode m_mode;

    mutable std::mutex m_queueLock;
    std::condition_variable m_queueCond;
    std::deque<LogicMsg> m_queue;
    IPostWaker* m_postWaker = nullptr;  // under m_queueLock

    mutable std::mutex m_pendingLock;
    KeptTable m_pending;
    int64_t m_nextPendingPurge = 0;
    std::mutex m_requestIdLock;
    int32_t m_requestId = 0;

    mutable std::mutex m_contextLock;  // taken before m_contextIdLock
    KeptTable m_contexts;
    int64_t m_nextContextPurge = 0;
    std::mutex m_contextIdLock;
    int32_t m_contextId = 0;

    mutable std::mutex m_clockLock;
    TickClock m_clock;
};
