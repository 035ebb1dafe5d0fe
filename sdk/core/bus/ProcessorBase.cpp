// A participant's queue, its dispatch by message kind, and its tables of kept requests.

#include "sdk/core/bus/ProcessorBase.h"

#include <chrono>

#include "sdk/protocol/base/SyncPrimitives.h"

namespace {
// Moves messages from Post through a locked queue to ProcessOne, which hands each one to a handler
// chosen by its kind, or to Route for a router. Send files a request as pending under a fresh
// number, and the response carrying that number takes the entry out again. Pending requests and
// contexts share Keep and Take, whose callers hold the lock of the table they pass. Queue, tables,
// counters and clock have separate mutexes, and handlers run with the queue unlocked.
constexpr int64_t kPurgeIntervalMs = 1000;
}  // namespace

CProcessorBase::CProcessorBase(CProcessorBase* parent, Mode mode)
    : m_parent(parent), m_mode(mode) {}

CProcessorBase::~CProcessorBase() {
    // Comes first because the loops below walk the queue and both tables without their locks.
    Stop();
    for (const LogicMsg& msg : m_queue) {
        DropMsg(msg);
    }
    for (const KeptTable* table : {&m_pending, &m_contexts}) {
        for (const auto& kept : *table) {
            Forget(kept.second);
        }
    }
}

int CProcessorBase::Run() {
    // After a handled message the pass ends without waiting, so a backlog drains one message per
    // pass.
    if (ProcessOne() == 0) {
        return 0;
    }
    // Asked before m_queueLock is taken, so an override may call QueueLength or Post without
    // locking that mutex twice.
    const int dutyMs = NextDutyInMs();
    std::unique_lock<std::mutex> lock(m_queueLock);
    // Checked before sleeping too, so a message posted since ProcessOne found the queue empty ends
    // the wait at once.
    const auto woken = [this] { return !m_queue.empty() || IsStopped(); };
    if (dutyMs < 0) {
        m_queueCond.wait(lock, woken);
    } else {
        m_queueCond.wait_for(lock, std::chrono::milliseconds(dutyMs), woken);
    }
    return 0;
}

bool CProcessorBase::Stop() {
    Kill();
    return ThreadBase::Stop();
}

bool CProcessorBase::Kill(int unused) {
    ThreadBase::Kill(unused);
    {
        // Taken once the flag is set: a waiter has either seen it or is waiting and is woken.
        std::lock_guard<std::mutex> lock(m_queueLock);
    }
    m_queueCond.notify_all();
    return true;
}

int CProcessorBase::Post(const LogicMsg& msg) {
    IPostWaker* waker;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_queue.push_back(msg);
        // Copied under the lock but called after it, so m_queueLock is not held while the waker
        // takes locks of its own.
        waker = m_postWaker;
    }
    m_queueCond.notify_one();
    if (waker) {
        waker->OnPosted();
    }
    return 0;
}

void CProcessorBase::SetPostWaker(IPostWaker* waker) {
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_postWaker = waker;
}

int CProcessorBase::Send(LogicMsg& msg, CProcessorBase* target) {
    if (!target) {
        target = m_parent;
    }
    if (!target) {
        return -1;
    }
    if (msg.body.kind == kLogicRequest) {
        msg.body.seq = NextRequestId();
        // Filed before the post: the target may answer from another thread before Post returns,
        // and that answer must find its entry.
        AddPending(msg);
    }
    return target->Post(msg);
}

int CProcessorBase::ProcessOne() {
    LogicMsg msg;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        if (m_queue.empty()) {
            return 1;
        }
        msg = m_queue.front();
        m_queue.pop_front();
    }
    if (m_mode == kRouter) {
        Route(msg);
        return 0;
    }
    switch (msg.body.kind) {
        case kLogicRequest: {
            int result = OnRequest(msg);
            // The refusal goes straight to the parent's queue, so it gets no new request number;
            // without a parent no answer is sent.
            if (result != kBusOk && m_parent) {
                LogicMsg response;
                MakeResponseMsg(&response, msg, result);
                m_parent->Post(response);
            }
            break;
        }
        case kLogicResponse: {
            LogicMsg request;
            if (TakePending(msg.body.seq, &request) == 0) {
                OnResponse(msg, request);
            } else {
                OnUnmatchedResponse(msg);
            }
            break;
        }
        case kLogicNotify:
            OnNotify(msg);
            break;
        default:
            DropMsg(msg);
            break;
    }
    return 0;
}

int CProcessorBase::OnRequest(const LogicMsg&) {
    return kBusOk;
}

// ProcessOne releases nothing after this call, so an override takes over the release of the
// response.
int CProcessorBase::OnResponse(const LogicMsg& response, const LogicMsg&) {
    DropMsg(response);
    return 0;
}

int CProcessorBase::OnNotify(const LogicMsg&) {
    return 0;
}

void CProcessorBase::OnUnmatchedResponse(const LogicMsg& response) {
    DropMsg(response);
}

int CProcessorBase::Route(const LogicMsg&) {
    return 0;
}

int64_t CProcessorBase::Now() const {
    std::lock_guard<std::mutex> lock(m_clockLock);
    // The clock runs under m_clockLock, so it must not call Now or SetClock itself.
    return m_clock ? m_clock() : GetTickCountMs();
}

int64_t CProcessorBase::ExpiryOf(const LogicMsg& msg) const {
    if (msg.body.deadlineMs > 0) {
        return msg.body.deadlineMs;
    }
    return Now() + Timeouts().busEntryLifetimeMs;
}

// Sweeps expired entries at most once per interval, then stores the copy. A sweep at 5000 sets the
// next to 6000: an entry expiring at 5200 stays in the table until a Keep at 6000 or later, though
// Take refuses it from 5200 on.
void CProcessorBase::Keep(KeptTable& table, int64_t& nextPurge, int32_t key, const LogicMsg& msg,
                          KeptMessage keep) {
    int64_t now = Now();
    if (now >= nextPurge) {
        for (auto it = table.begin(); it != table.end();) {
            if (it->second.expiresAt <= now) {
                Forget(it->second);
                it = table.erase(it);
            } else {
                ++it;
            }
        }
        nextPurge = now + kPurgeIntervalMs;
    }
    auto it = table.find(key);
    if (it != table.end()) {
        // A reused key overwrites its entry, so an owned message is released first or its
        // reference would be lost.
        Forget(it->second);
    }
    table[key] = KeptEntry{msg, ExpiryOf(msg), keep};
}

// A found entry leaves the table in every case. Missing and expired both give -1; a null out on a
// live entry releases what it owns and gives 0.
int CProcessorBase::Take(KeptTable& table, int32_t key, LogicMsg* out) {
    auto it = table.find(key);
    if (it == table.end()) {
        return -1;
    }
    bool expired = it->second.expiresAt <= Now();
    if (!expired && out) {
        *out = it->second.msg;  // an owned message's reference goes with it
    } else {
        Forget(it->second);
    }
    table.erase(it);
    return expired ? -1 : 0;
}

void CProcessorBase::AddPending(const LogicMsg& msg) {
    std::lock_guard<std::mutex> lock(m_pendingLock);
    Keep(m_pending, m_nextPendingPurge, msg.body.seq, msg);
}

int CProcessorBase::TakePending(int32_t seq, LogicMsg* out) {
    std::lock_guard<std::mutex> lock(m_pendingLock);
    return Take(m_pending, seq, out);
}

int32_t CProcessorBase::PushContext(const LogicMsg& msg, KeptMessage keep) {
    std::lock_guard<std::mutex> lock(m_contextLock);
    int32_t id;
    {
        std::lock_guard<std::mutex> idLock(m_contextIdLock);
        id = ++m_contextId;
    }
    Keep(m_contexts, m_nextContextPurge, id, msg, keep);
    return id;
}

int CProcessorBase::PopContext(int32_t id, LogicMsg* out) {
    std::lock_guard<std::mutex> lock(m_contextLock);
    return Take(m_contexts, id, out);
}

int32_t CProcessorBase::NextRequestId() {
    std::lock_guard<std::mutex> lock(m_requestIdLock);
    return ++m_requestId;
}

size_t CProcessorBase::QueueLength() const {
    std::lock_guard<std::mutex> lock(m_queueLock);
    return m_queue.size();
}

// Counts expired entries too, until a sweep or a Take removes them.
size_t CProcessorBase::PendingCount() const {
    std::lock_guard<std::mutex> lock(m_pendingLock);
    return m_pending.size();
}

size_t CProcessorBase::ContextCount() const {
    std::lock_guard<std::mutex> lock(m_contextLock);
    return m_contexts.size();
}

void CProcessorBase::SetClock(TickClock clock) {
    std::lock_guard<std::mutex> lock(m_clockLock);
    // Entries already kept hold their old expiry times, which are then compared with the new
    // clock.
    m_clock = std::move(clock);
}

void CProcessorBase::Forget(const KeptEntry& entry) {
    if (entry.keep == KeptMessage::kOwned) {
        DropMsg(entry.msg);
    }
}

// The pointer stays set in the message, so each reference must be dropped through one copy only.
void CProcessorBase::DropMsg(const LogicMsg& msg) {
    if (msg.body.message) {
        msg.body.message->Release();
    }
}
