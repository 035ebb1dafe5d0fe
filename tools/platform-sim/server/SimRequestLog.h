#pragma once
// What a simulated server received: every message it decoded, in arrival order, for tests to
// inspect and wait for.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CYQMessage;

// One decoded message. The message itself is kept (a reference is held until the record is
// dropped); tests cast it to its operation's class to read the fields.
struct SimRecord {
    int64_t index = 0;      // 0, 1, 2, ... over the life of the log
    int connection = 0;     // the server's id of the connection it came on
    int kind = 0;           // 1 request, 2 response (an answer to a push)
    int32_t operation = 0;  // operation id (CYQOP_*)
    uint32_t sequence = 0;
    uint32_t session = 0;
    uint32_t id = 0;
    int64_t receivedMs = 0;  // steady clock
    std::string body;        // the body bytes as received (large bodies included)
    std::shared_ptr<CYQMessage> message;

    // The message as its operation's class, or null when it is of another class.
    template <class T>
    const T* As() const {
        return dynamic_cast<const T*>(message.get());
    }
};

// Thread-safe: the server thread appends, any thread reads and waits.
class CSimRequestLog {
public:
    using Predicate = std::function<bool(const SimRecord&)>;

    // Keeps the message (adds a reference) with the body it came with.
    void Add(int connection, CYQMessage* msg, const char* body, int bodyLength);
    void Clear();

    std::vector<SimRecord> Snapshot() const;
    std::vector<SimRecord> Matching(const Predicate& match) const;
    std::vector<SimRecord> OfOperation(int32_t operation) const;
    size_t Count(int32_t operation) const;
    size_t Size() const;

    // Waits until at least `count` records match, at most timeoutMs; true when they do.
    // Tests pass a generous time-out: the wait ends as soon as the records are there.
    bool WaitFor(const Predicate& match, size_t count, int timeoutMs) const;
    bool WaitForOperation(int32_t operation, size_t count, int timeoutMs) const;

private:
    size_t CountLocked(const Predicate& match) const;

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<SimRecord> m_records;
    int64_t m_next = 0;
};
