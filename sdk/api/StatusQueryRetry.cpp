// The back-off of refused or unanswered device status queries.

#include "sdk/api/StatusQueryRetry.h"

#include <algorithm>

#include "sdk/core/bus/SessionTimings.h"

void CStatusQueryRetry::Asked(const std::string& deviceId, int64_t nowMs, bool newRound) {
    std::lock_guard<std::mutex> lock(m_lock);
    Entry& entry = m_entries[deviceId];
    if (newRound) {
        entry.refusals = 0;
    }
    entry.waiting = true;
    entry.dueMs = nowMs + Timings().statusAnswerMs;
}

void CStatusQueryRetry::Answered(const std::string& deviceId) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_entries.erase(deviceId);
}

void CStatusQueryRetry::Refused(const std::string& deviceId, int64_t nowMs) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_entries.find(deviceId);
    if (it == m_entries.end()) {
        return;  // answered or pushed since, or left out of the round now owed (a device gone)
    }
    if (!it->second.waiting) {
        return;  // a late refusal of a query asked again already
    }
    ScheduleAgain(it->second, nowMs);
}

void CStatusQueryRetry::ScheduleAgain(Entry& entry, int64_t nowMs) {
    const int64_t first = std::max(1, static_cast<int>(Timings().statusRetryFirstMs));
    const int64_t longest = std::max<int64_t>(first, Timings().statusRetryMaxMs);
    int64_t delay = first;
    for (int i = 0; i < entry.refusals && delay < longest; ++i) {
        delay *= 2;
    }
    ++entry.refusals;
    entry.waiting = false;
    entry.dueMs = nowMs + std::min(delay, longest);
}

std::vector<std::string> CStatusQueryRetry::TakeDue(int64_t nowMs) {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::string> due;
    for (auto& [id, entry] : m_entries) {
        if (entry.dueMs > nowMs) {
            continue;
        }
        if (entry.waiting) {
            ScheduleAgain(entry, nowMs);  // no answer in time: told like a refusal
            continue;
        }
        entry.waiting = true;
        entry.dueMs = nowMs + Timings().statusAnswerMs;
        due.push_back(id);
    }
    return due;
}

void CStatusQueryRetry::Clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_entries.clear();
}

size_t CStatusQueryRetry::Count() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_entries.size();
}
