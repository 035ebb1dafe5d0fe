#pragma once
// The pooled send row of the TCP client and its pool.

#include <cstdint>
#include <deque>
#include <mutex>

#include "sdk/protocol/base/SyncPrimitives.h"

class DataRowPool;

// One queued send: points into the caller's buffer (never owns or copies the bytes).
class DataRow : public PQ_IAddRefAble {
public:
    explicit DataRow(DataRowPool* owner = nullptr) : pool(owner) {}

    // Drops a reference. At 0 a row without a pool is destroyed (returns 0); a row with a pool
    // goes back to it and the new count is returned.
    int Release() override;
    // Sets the count back to 0 (the pool does this when the row returns to it).
    void ResetCount() { ResetRef(); }

    int remainingLength = 0;       // bytes still to send
    int id = 0;                    // the caller's message id, reported back with every result
    int socket = -1;               // the socket the row was queued for
    uint32_t sequence = 0;         // the 16-bit send sequence given at queueing
    const char* cursor = nullptr;  // next byte to send inside the caller's buffer
    DataRowPool* pool = nullptr;   // the pool that made the row, or none
};

// Free list of rows, so that steady traffic allocates none. Get and Put may be called from
// any thread. Rows handed out and not yet put back when the pool is destroyed are not touched.
class DataRowPool {
public:
    DataRowPool() = default;
    DataRowPool(const DataRowPool&) = delete;
    DataRowPool& operator=(const DataRowPool&) = delete;
    ~DataRowPool();

    // A row with count 0 bound to this pool (reused or new); null when memory is exhausted.
    DataRow* Get();
    // Returns a row to the free list; returns 0.
    int Put(DataRow* row);
    // Rows currently in the free list.
    size_t FreeCount();

private:
    std::mutex m_lock;
    std::deque<DataRow*> m_free;
};
