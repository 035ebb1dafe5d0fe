// The playback block buffer: writing into blocks, reading them out, and its fill level.

#include "sdk/media/playback/ListBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

// Queues playback bytes in fixed-size blocks between a writer and a reader, reusing emptied blocks
// through a free list. Write cuts its input into blocks and appends them together or not at all;
// the reader takes the front block with Peek and PeekLength, then calls PopBlock. One lock guards
// both lists and the byte count, but it is released between calls, so a peeked pointer holds only
// until that block is popped or the buffer cleared.
CListBuffer::CListBuffer(unsigned freeCap, unsigned blockCap, size_t pauseBlocks,
                         size_t resumeBlocks)
    : m_freeCap(freeCap),
      m_blockCap(blockCap),
      m_pauseBlocks(pauseBlocks),
      m_resumeBlocks(resumeBlocks) {}

CListBuffer::~CListBuffer() = default;

// Called with the lock held. pending counts blocks taken by the current write but not yet queued:
// with a cap of 10 and 9 queued, the first piece passes (9 + 0) and the second is refused (9 + 1).
// Null also means that allocation failed.
std::unique_ptr<CListBuffer::Block> CListBuffer::TakeBlock(size_t pending) {
    if (m_data.size() + pending >= m_blockCap) {
        return nullptr;
    }
    if (!m_free.empty()) {
        std::unique_ptr<Block> block = std::move(m_free.front());
        m_free.pop_front();
        return block;
    }
    return std::unique_ptr<Block>(new (std::nothrow) Block);
}

int CListBuffer::Write(const char* data, int length) {
    if (length < 0 || (data == nullptr && length > 0)) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    std::list<std::unique_ptr<Block>> pieces;
    for (int at = 0; at < length; at += kBlockBytes) {
        std::unique_ptr<Block> block = TakeBlock(pieces.size());
        if (!block) {
            // Nothing of this write is kept: a retry must not store its first pieces twice.
            for (auto& piece : pieces) {
                if (m_free.size() < m_freeCap) {
                    m_free.push_back(std::move(piece));
                }
            }
            return 0;
        }
        block->used = std::min(kBlockBytes, length - at);
        block->offset = 0;
        memcpy(block->data, data + at, static_cast<size_t>(block->used));
        pieces.push_back(std::move(block));
    }
    // Splicing moves the list nodes without allocating, so the finished write joins the queue
    // whole. A zero length adds nothing and still returns 1.
    m_data.splice(m_data.end(), pieces);
    m_stored += length;
    return 1;
}

const char* CListBuffer::Peek() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_data.empty() ? nullptr : m_data.front()->data + m_data.front()->offset;
}

int CListBuffer::PeekLength() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_data.empty() ? 0 : m_data.front()->used - m_data.front()->offset;
}

void CListBuffer::PopBlock() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_data.empty()) {
        return;
    }
    std::unique_ptr<Block> block = std::move(m_data.front());
    m_data.pop_front();
    // Takes off the block's full size; until this point a partly read block counts whole in the
    // stored bytes.
    m_stored -= block->used;
    if (m_free.size() < m_freeCap) {
        m_free.push_back(std::move(block));
    }
}

void CListBuffer::Clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_data.clear();
    m_free.clear();
    m_stored = 0;
}

// With pause at 8 and resume at 3, 8 blocks or more is high, 3 or fewer is low, and 4 to 7 is
// middle. High is tested first, so it wins if the limits overlap.
int CListBuffer::FillLevel() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_data.size() >= m_pauseBlocks) {
        return kFillHigh;
    }
    return m_data.size() <= m_resumeBlocks ? kFillLow : kFillMiddle;
}

size_t CListBuffer::DataBlocks() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_data.size();
}

size_t CListBuffer::FreeBlocks() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_free.size();
}

int CListBuffer::StoredBytes() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_stored;
}
