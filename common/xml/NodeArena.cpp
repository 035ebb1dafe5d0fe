// Node memory in blocks: each allocation is preceded by a header naming its block (null for one
// from the heap); a block counts the nodes carved from it plus one while its batch carves from it.

#include "common/xml/NodeArena.h"

#include <atomic>
#include <new>

namespace nodearena {

namespace {

constexpr std::size_t kAlign = 16;
constexpr std::size_t kFirstBlockSize = 64 * 1024;  // a small tree keeps a small block
constexpr std::size_t kLargestBlockSize = 1024 * 1024;

constexpr std::size_t RoundUp(std::size_t n) {
    return (n + kAlign - 1) & ~(kAlign - 1);
}

thread_local Batch* t_batch = nullptr;

}  // namespace

struct alignas(kAlign) Block {
    std::atomic<std::size_t> holds{1};  // nodes in it, plus the batch's while it carves
    std::size_t used = 0;               // bytes carved, from the first byte after the block
    std::size_t size = 0;               // bytes after the block
};

namespace {

struct alignas(kAlign) Header {
    Block* block;  // null: the node came from the heap
};
static_assert(sizeof(Header) == kAlign);

void Drop(Block* block) noexcept {
    if (block->holds.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block->~Block();
        ::operator delete(static_cast<void*>(block));
    }
}

}  // namespace

Batch::Batch() : m_outer(t_batch), m_nextBlockSize(kFirstBlockSize) {
    t_batch = this;
}

Batch::~Batch() {
    Retire();
    t_batch = m_outer;
}

void Batch::Retire() {
    if (m_block) {
        Drop(m_block);
        m_block = nullptr;
    }
}

void* Batch::Carve(std::size_t need) {
    if (!m_block || m_block->size - m_block->used < need) {
        Retire();
        const std::size_t size = m_nextBlockSize;
        void* memory = ::operator new(sizeof(Block) + size);
        m_block = new (memory) Block;
        m_block->size = size;
        if (m_nextBlockSize < kLargestBlockSize) {
            m_nextBlockSize *= 2;
        }
    }
    char* at = reinterpret_cast<char*>(m_block + 1) + m_block->used;
    m_block->used += need;
    m_block->holds.fetch_add(1, std::memory_order_relaxed);
    return new (at) Header{m_block};
}

void* Allocate(std::size_t size) {
    const std::size_t need = sizeof(Header) + RoundUp(size);
    Header* header;
    if (t_batch && need <= kFirstBlockSize / 4) {
        header = static_cast<Header*>(t_batch->Carve(need));
    } else {
        header = new (::operator new(need)) Header{nullptr};
    }
    return header + 1;
}

void Release(void* node) noexcept {
    if (!node) {
        return;
    }
    Header* header = static_cast<Header*>(node) - 1;
    if (Block* block = header->block) {
        Drop(block);
    } else {
        ::operator delete(static_cast<void*>(header));
    }
}

}  // namespace nodearena
