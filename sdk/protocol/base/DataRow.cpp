// A send row's release back to its pool, and the pool's free list.

#include "sdk/protocol/base/DataRow.h"

#include <new>

// Recycles send rows: the last Release hands a row to its pool, and Get gives out the oldest free
// row before it allocates a new one. A reused row keeps the field values of its last use.
int DataRow::Release() {
    const int count = DropRef();
    if (count > 0) {
        return count;
    }
    if (pool == nullptr) {
        delete this;
        return 0;
    }
    // Another thread may get the row as soon as Put unlocks, so only the local count is used
    // afterwards.
    pool->Put(this);
    return count;
}

DataRowPool::~DataRowPool() {
    std::lock_guard<std::mutex> guard(m_lock);
    for (DataRow* row : m_free) {
        delete row;
    }
    m_free.clear();
}

DataRow* DataRowPool::Get() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_free.empty()) {
            DataRow* row = m_free.front();
            m_free.pop_front();
            return row;
        }
    }
    return new (std::nothrow) DataRow(this);
}

int DataRowPool::Put(DataRow* row) {
    // Must precede the push: once listed, the row can be taken and referenced by another thread.
    row->ResetCount();
    std::lock_guard<std::mutex> guard(m_lock);
    m_free.push_back(row);
    return 0;
}

size_t DataRowPool::FreeCount() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_free.size();
}
