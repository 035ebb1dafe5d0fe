#pragma once
// The block buffer between a playback's source and its player: a bounded list of 8192-byte
// blocks whose fill level pauses and resumes the source.

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>

// Threads: every operation takes the buffer's lock, so one writer (the source's thread) and one
// reader (the pump) may use it at once. The pointer Peek returns stays valid until the reader
// pops that block or clears the buffer.
class CListBuffer {
public:
    static constexpr int kBlockBytes = 8192;
    // Fill-level thresholds of a playback session: pause the source at this many blocks, resume
    // at that many or fewer.
    static constexpr size_t kPauseBlocks = 1500;
    static constexpr size_t kResumeBlocks = 200;

    enum FillLevel { kFillMiddle = 0, kFillHigh = 1, kFillLow = 2 };

    struct Block {
        char data[kBlockBytes];
        int used = 0;
        int offset = 0;  // bytes already read
    };

    // freeCap: blocks kept for reuse; blockCap: data blocks that may exist at once.
    CListBuffer(unsigned freeCap, unsigned blockCap, size_t pauseBlocks = kPauseBlocks,
                size_t resumeBlocks = kResumeBlocks);
    ~CListBuffer();
    CListBuffer(const CListBuffer&) = delete;
    CListBuffer& operator=(const CListBuffer&) = delete;

    // Cuts the data into blocks of at most kBlockBytes and appends them: 1 when all of it was
    // stored, 0 when the blocks would pass the block cap or could not be allocated (then
    // nothing of it is stored, so the caller may retry the whole write).
    int Write(const char* data, int length);
    // The unread part of the oldest block, or null; and its length (0 when empty).
    const char* Peek();
    int PeekLength();
    // Removes the oldest block; keeps it for reuse while fewer than freeCap are kept.
    void PopBlock();
    // Frees every block and sets the count to 0.
    void Clear();
    // kFillHigh at pauseBlocks data blocks or more, kFillLow at resumeBlocks or fewer, else
    // kFillMiddle.
    int FillLevel();

    size_t DataBlocks();
    size_t FreeBlocks();
    int StoredBytes();

private:
    // A block from the free list or a new one; null when none may or can be had. Lock held.
    std::unique_ptr<Block> TakeBlock(size_t pending);

    std::mutex m_lock;
    std::list<std::unique_ptr<Block>> m_free;
    std::list<std::unique_ptr<Block>> m_data;
    int m_stored = 0;
    const unsigned m_freeCap;
    const unsigned m_blockCap;
    const size_t m_pauseBlocks;
    const size_t m_resumeBlocks;
};
