// The byte queue between feeder and decoder: write, blocking and non-blocking read, abort.

#include "platform/players/SourceBuffer.h"

#include <algorithm>
#include <cstring>

namespace sendral::players {

// A ring buffer of fixed capacity that hands bytes from a writing thread to a reading one. Write
// queues a block and wakes the reader; Read sleeps until there is data or an abort, while TryRead
// returns at once. An abort stays in force, making both reads return 0, until ClearAbort is
// called. One mutex guards all state.
SourceBuffer::SourceBuffer(size_t capacity)
    : m_data(new uint8_t[capacity > 0 ? capacity : 1]), m_capacity(capacity) {}

// Takes the whole block or nothing. With capacity 10, head 7 and size 2, four bytes go to index 9
// and then 0 to 2.
bool SourceBuffer::Write(const uint8_t* data, size_t length) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (length > m_capacity - m_size) {
            return false;
        }
        size_t tail = (m_head + m_size) % m_capacity;
        size_t first = std::min(length, m_capacity - tail);
        std::memcpy(m_data.get() + tail, data, first);
        std::memcpy(m_data.get(), data + first, length - first);
        m_size += length;
        m_written += length;
    }
    m_readable.notify_all();
    return true;
}

// The caller must hold m_mutex. May return fewer bytes than asked for.
size_t SourceBuffer::ReadLocked(uint8_t* out, size_t length) {
    size_t n = std::min(length, m_size);
    size_t first = std::min(n, m_capacity - m_head);
    std::memcpy(out, m_data.get() + m_head, first);
    std::memcpy(out + first, m_data.get(), n - first);
    m_size -= n;
    // An empty queue starts again at the front, whose bytes are still in the cache.
    m_head = m_size == 0 ? 0 : (m_head + n) % m_capacity;
    return n;
}

size_t SourceBuffer::Read(uint8_t* out, size_t length) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_readerWaiting = true;
    m_readable.wait(lock, [&] { return m_aborted || m_size > 0; });
    m_readerWaiting = false;
    // An abort wins even when bytes are queued; they stay in the queue.
    if (m_aborted) {
        return 0;
    }
    return ReadLocked(out, length);
}

size_t SourceBuffer::TryRead(uint8_t* out, size_t length) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_aborted ? 0 : ReadLocked(out, length);
}

// Leaves the abort flag and the total written as they are.
void SourceBuffer::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_head = 0;
    m_size = 0;
}

void SourceBuffer::Abort() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_aborted = true;
    }
    m_readable.notify_all();
}

void SourceBuffer::ClearAbort() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_aborted = false;
}

size_t SourceBuffer::Size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_size;
}

bool SourceBuffer::ReaderWaiting() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // After a write the flag stays set until the reader wakes, so the size is checked too.
    return m_readerWaiting && m_size == 0;
}

uint64_t SourceBuffer::TotalWritten() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_written;
}

}  // namespace sendral::players
