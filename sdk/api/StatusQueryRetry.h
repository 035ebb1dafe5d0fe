#pragma once
// The book of device status queries still owed a readable answer, and when each is asked again.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// A device whose status query the CMS refused, or left unanswered past the answer deadline,
// keeps the state the data store last held and is asked again after a back-off that doubles
// from the first interval up to the longest (Timings().statusRetryFirstMs, statusRetryMaxMs,
// statusAnswerMs); a readable answer, or a state the DMS pushes, ends its entry.
// Threads: every member is safe from any thread (one lock).
class CStatusQueryRetry {
public:
    // A query of the device went out now (a new round of queries starts the back-off afresh).
    void Asked(const std::string& deviceId, int64_t nowMs, bool newRound);
    // The device's state was read: nothing more is owed.
    void Answered(const std::string& deviceId);
    // The query was refused: asked again once the back-off has passed.
    void Refused(const std::string& deviceId, int64_t nowMs);
    // The devices to ask again now; each counts as asked at nowMs. A query whose answer
    // deadline passed counts as refused (and is asked after its back-off).
    std::vector<std::string> TakeDue(int64_t nowMs);
    // Nothing owed any more (the library stops).
    void Clear();
    size_t Count() const;

private:
    struct Entry {
        int refusals = 0;
        bool waiting = true;  // a query is out; dueMs is its answer deadline
        int64_t dueMs = 0;    // else the time to ask again
    };
    void ScheduleAgain(Entry& entry, int64_t nowMs);

    mutable std::mutex m_lock;
    std::map<std::string, Entry> m_entries;
};
