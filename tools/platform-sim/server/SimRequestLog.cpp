// The log of decoded messages: adding, matching, counting and waiting for them.

#include "tools/platform-sim/server/SimRequestLog.h"

#include <chrono>

#include "sdk/protocol/messages/CYQMessage.h"

namespace {

// Keeps decoded messages in arrival order and lets other threads search, count and wait for them.
// Add builds a record, appends it under the mutex and wakes the waiters, which count the matches
// again. The readers return copies of the records, which share the kept messages.
int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The reference taken here is given back by the deleter, when the last copy of the record goes.
std::shared_ptr<CYQMessage> Keep(CYQMessage* msg) {
    msg->AddRef();
    return std::shared_ptr<CYQMessage>(msg, [](CYQMessage* m) { m->Release(); });
}

}  // namespace

void CSimRequestLog::Add(int connection, CYQMessage* msg, const char* body, int bodyLength) {
    SimRecord record;
    record.connection = connection;
    record.kind = msg->GetKind();
    record.operation = msg->operation;
    record.sequence = msg->sequence;
    record.session = msg->session;
    record.id = msg->id;
    record.receivedMs = SteadyMs();
    if (body != nullptr && bodyLength > 0) {
        record.body.assign(body, static_cast<size_t>(bodyLength));
    }
    record.message = Keep(msg);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Numbered under the same lock as the append, so index order is list order.
        record.index = m_next++;
        m_records.push_back(std::move(record));
    }
    m_changed.notify_all();
}

void CSimRequestLog::Clear() {
    // Declared before the lock and so destroyed after it: the messages are released with the mutex
    // free. Numbering goes on after a clear.
    std::vector<SimRecord> dropped;
    std::lock_guard<std::mutex> lock(m_lock);
    dropped.swap(m_records);
}

std::vector<SimRecord> CSimRequestLog::Snapshot() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_records;
}

std::vector<SimRecord> CSimRequestLog::Matching(const Predicate& match) const {
    std::vector<SimRecord> out;
    std::lock_guard<std::mutex> lock(m_lock);
    for (const SimRecord& r : m_records) {
        // The predicate runs with the mutex held, so it must not call the log.
        if (match(r)) {
            out.push_back(r);
        }
    }
    return out;
}

std::vector<SimRecord> CSimRequestLog::OfOperation(int32_t operation) const {
    return Matching([operation](const SimRecord& r) { return r.operation == operation; });
}

size_t CSimRequestLog::Count(int32_t operation) const {
    std::lock_guard<std::mutex> lock(m_lock);
    return CountLocked([operation](const SimRecord& r) { return r.operation == operation; });
}

size_t CSimRequestLog::Size() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_records.size();
}

// The caller must hold m_lock.
size_t CSimRequestLog::CountLocked(const Predicate& match) const {
    size_t n = 0;
    for (const SimRecord& r : m_records) {
        n += match(r) ? 1 : 0;
    }
    return n;
}

bool CSimRequestLog::WaitFor(const Predicate& match, size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_lock);
    // Records already present count too, so a wait can succeed at once; those dropped by Clear no
    // longer do.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return CountLocked(match) >= count; });
}

bool CSimRequestLog::WaitForOperation(int32_t operation, size_t count, int timeoutMs) const {
    return WaitFor([operation](const SimRecord& r) { return r.operation == operation; }, count,
                   timeoutMs);
}
