// The TCP endpoint's shared state: lock guard, send queue drops, timers, buffers and clock.

#include "sdk/protocol/tcp/ITPObject.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <new>

namespace {

// Keeps the state a TCP endpoint needs between calls: queued rows, timers, the receive buffer and
// settings, which its methods change under one lock. Clearing the queue and checking timers work
// in two steps: they collect what to report in a local vector under the lock, then let go of it
// and call the listener. As a listener may delete the object, those loops check a shared alive
// token after each call before going on. Timers run on a replaceable clock, by default the steady
// one.
int64_t SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

ITPObject::ScopedObjectLock::ScopedObjectLock(CNewMutex* lock) : m_lock(lock) {
    m_lock->AddRef();
    Relock();
}

ITPObject::ScopedObjectLock::~ScopedObjectLock() {
    Unlock();
    // Comes after Unlock, because this may be the last reference and free the mutex.
    m_lock->Release();
}

void ITPObject::ScopedObjectLock::Unlock() {
    // The flag lets a caller unlock early without the destructor unlocking a second time.
    if (m_held) {
        m_held = false;
        m_lock->Unlock();
    }
}

void ITPObject::ScopedObjectLock::Relock() {
    if (!m_held) {
        m_lock->Lock();
        m_held = true;
    }
}

ITPObject::ITPObject(CNewMutex* lock, ITPListener* listener, int engineId)
    : m_listener(listener),
      m_lock(lock != nullptr ? lock : new CNullMutex()),
      m_engineId(engineId),
      m_recvBuffer(new char[kDefaultRecvBufferSize]),
      m_clock(SteadyMilliseconds),
      m_alive(std::make_shared<std::atomic<bool>>(true)) {
    m_lock->AddRef();
}

ITPObject::~ITPObject() {
    // A loop in ReportDropped or CheckTimers may be further up the stack; it holds its own copy of
    // the token and learns of the deletion here.
    m_alive->store(false);
    for (DataRow* row : m_queue) {
        row->Release();
    }
    m_queue.clear();
    delete[] m_recvBuffer;
    m_lock->Release();
}

void ITPObject::DropQueuedRows(std::vector<DroppedRow>* dropped) {
    while (!m_queue.empty()) {
        DataRow* row = m_queue.front();
        m_queue.pop_front();
        // Copied out before Release, after which the row must not be read.
        dropped->push_back({row->id, static_cast<int>(row->sequence), row->remainingLength});
        row->Release();
    }
}

void ITPObject::ReportDropped(const std::vector<DroppedRow>& dropped) {
    if (m_listener == nullptr) {
        return;
    }
    const auto alive = AliveToken();
    ITPListener* listener = m_listener;
    const int engineId = m_engineId;
    for (const DroppedRow& row : dropped) {
        listener->onSendDropped(engineId, row.id, row.sequence, row.unsentBytes);
        if (!alive->load()) {
            return;  // deleted by the listener: the remaining rows are already released
        }
    }
}

int ITPObject::ClearSendQueue() {
    std::vector<DroppedRow> dropped;
    {
        ScopedObjectLock guard(m_lock);
        DropQueuedRows(&dropped);
    }
    ReportDropped(dropped);
    return 0;
}

int ITPObject::SetSelectTimeout(int seconds, int microseconds) {
    if (seconds < 0 || microseconds < 0) {
        return -1;
    }
    ScopedObjectLock guard(m_lock);
    m_timeoutSeconds = seconds;
    // The unit is applied when the timeout is stored, and SetTimeoutUnit converts nothing already
    // set, so choose the unit first. With WholeSeconds, 2 and 500000 are kept as 2 and 0.
    m_timeoutMicroseconds = m_timeoutUnit == TimeoutUnit::WholeSeconds ? 0 : microseconds;
    return 0;
}

void ITPObject::SetTimeoutUnit(TimeoutUnit unit) {
    ScopedObjectLock guard(m_lock);
    m_timeoutUnit = unit;
}

timespec ITPObject::PollTimeout() const {
    timespec ts;
    // Moves full seconds out of the microseconds, as tv_nsec must stay below one billion: 1 s and
    // 2500000 us become 3 s and 500000000 ns.
    ts.tv_sec = m_timeoutSeconds + m_timeoutMicroseconds / 1000000;
    ts.tv_nsec = static_cast<long>(m_timeoutMicroseconds % 1000000) * 1000;
    return ts;
}

int ITPObject::EnlargeRecvBuffer() {
    ScopedObjectLock guard(m_lock);
    char* larger = new (std::nothrow) char[kLargeRecvBufferSize];
    if (larger == nullptr) {
        return -2;
    }
    // The old contents are not carried over, and pointers into the old buffer become invalid.
    delete[] m_recvBuffer;
    m_recvBuffer = larger;
    m_recvSize = kLargeRecvBufferSize;
    return 0;
}

int ITPObject::SetTimer(int64_t intervalMs, int64_t firstDelayMs, int userValue) {
    if (intervalMs < 0 || firstDelayMs < 0) {
        return -1;
    }
    ScopedObjectLock guard(m_lock);
    const int id = m_timerIdCounter.fetch_add(1) + 1;
    m_timers[id] = Timer{firstDelayMs, intervalMs, userValue, Now(), 0, false};
    return id;
}

int ITPObject::KillTimer(int timerId) {
    ScopedObjectLock guard(m_lock);
    return m_timers.erase(timerId) > 0 ? 0 : -1;
}

void ITPObject::CheckTimers() {
    if (m_listener == nullptr) {
        return;
    }
    std::vector<std::pair<int, int>> due;  // timer id, user value
    {
        ScopedObjectLock guard(m_lock);
        const int64_t now = Now();
        for (auto& [id, timer] : m_timers) {
            // Later firings count from the pass that last fired, not from a fixed grid. With a
            // first delay of 100 and an interval of 50, a pass at 130 fires and the next is due at
            // 180; missed intervals are not made up.
            const bool isDue = timer.fired ? now - timer.lastFiredAt >= timer.intervalMs
                                           : now - timer.createdAt >= timer.firstDelayMs;
            if (isDue) {
                timer.fired = true;
                timer.lastFiredAt = now;
                due.emplace_back(id, timer.userValue);
            }
        }
    }
    const auto alive = AliveToken();
    ITPListener* listener = m_listener;
    for (const auto& [id, userValue] : due) {
        const int answer = listener->onTimer(id, userValue);
        if (!alive->load()) {
            return;
        }
        if (answer == 1) {
            // Takes the lock again; if the listener already removed the timer, the -1 is simply
            // ignored.
            KillTimer(id);
        }
    }
}

int64_t ITPObject::NextTimerInMs() const {
    ScopedObjectLock guard(m_lock);
    if (m_timers.empty()) {
        return -1;
    }
    const int64_t now = Now();
    int64_t earliest = std::numeric_limits<int64_t>::max();
    for (const auto& [id, timer] : m_timers) {
        // Must follow the same rule as CheckTimers, or an owner would sleep past a due timer or
        // wake too early.
        const int64_t due = timer.fired ? timer.lastFiredAt + timer.intervalMs
                                        : timer.createdAt + timer.firstDelayMs;
        earliest = std::min(earliest, due);
    }
    return earliest > now ? earliest - now : 0;
}

void ITPObject::SetClock(Clock clock) {
    ScopedObjectLock guard(m_lock);
    // Now calls m_clock without testing it, so an empty function is replaced by the default. Times
    // stored in existing timers are not converted, so set the clock before adding timers.
    m_clock = clock ? std::move(clock) : Clock(SteadyMilliseconds);
}

int64_t ITPObject::Now() const {
    // Takes no lock itself; the timer methods call it with the lock held, which keeps SetClock
    // from replacing the function meanwhile.
    return m_clock();
}

void ITPObject::SetSocketBufferSizes(int recvBytes, int sendBytes) {
    ScopedObjectLock guard(m_lock);
    m_socketRecvBufferSize = recvBytes;
    m_socketSendBufferSize = sendBytes;
}

void ITPObject::SetQueueReportStep(int step) {
    ScopedObjectLock guard(m_lock);
    m_queueReportStep = step;
}
