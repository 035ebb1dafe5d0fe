#pragma once
// Bounded byte queue between the feeding thread and a port's decoding thread.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace sendral::players {

// Thread: Write/Clear/Abort from any thread, Read from the one decoding thread.
class SourceBuffer {
public:
    explicit SourceBuffer(size_t capacity);

    // All or nothing: false (nothing stored) when the block does not fit in the free space.
    bool Write(const uint8_t* data, size_t length);
    // Blocks until some bytes are there or the buffer is aborted; 0 only when aborted.
    size_t Read(uint8_t* out, size_t length);
    // Returns at once: whatever is stored now, at most `length` bytes (0 when empty).
    size_t TryRead(uint8_t* out, size_t length);
    void Clear();
    // Wakes the reader; Read returns 0 until ClearAbort.
    void Abort();
    void ClearAbort();
    size_t Size() const;
    // True while Read waits on an empty buffer: the reader has taken every byte it can use.
    bool ReaderWaiting() const;
    size_t Capacity() const { return m_capacity; }
    uint64_t TotalWritten() const;

private:
    size_t ReadLocked(uint8_t* out, size_t length);

    mutable std::mutex m_mutex;
    std::condition_variable m_readable;
    // Not cleared on creation: a byte is read only after it was written, and a page is touched
    // only once the queue reaches it.
    std::unique_ptr<uint8_t[]> m_data;
    size_t m_capacity = 0;
    size_t m_head = 0;  // next byte to read; back to 0 whenever the queue runs empty
    size_t m_size = 0;
    uint64_t m_written = 0;
    bool m_aborted = false;
    bool m_readerWaiting = false;
};

}  // namespace sendral::players
