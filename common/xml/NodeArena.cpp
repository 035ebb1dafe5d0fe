// Node memory in blocks: each allocation is preceded by a header naming its block (null for one
// from the heap) and the node's size; a block counts the nodes carved from it plus one while its
// batch carves from it.
//
// Under AddressSanitizer the nodes of a block are fenced like heap nodes: every byte of a block
// that is not inside a live node (the headers, the rounding after a node, a freed node, the room
// not yet carved) is poisoned, so that an overflow into a neighbour or a use after free is caught
// although the block is one heap allocation.

#include "common/xml/NodeArena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define NODEARENA_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NODEARENA_POISONS 1
#endif
#endif

#ifdef NODEARENA_POISONS
#include <sanitizer/asan_interface.h>
#define NODEARENA_POISON(at, size) ASAN_POISON_MEMORY_REGION(at, size)
#define NODEARENA_UNPOISON(at, size) ASAN_UNPOISON_MEMORY_REGION(at, size)
#else
#define NODEARENA_POISON(at, size) ((void)(at), (void)(size))
#define NODEARENA_UNPOISON(at, size) ((void)(at), (void)(size))
#endif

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
    Block* block;      // null: the node came from the heap
    std::size_t size;  // bytes asked for the node
};
static_assert(sizeof(Header) == kAlign);

// Maps the whole pages of fresh memory in one call. A new block is written from end to end as
// nodes are carved; page by page, the first write to each page stops the thread for a fault,
// which is most of the time a large tree takes to read. Where the call is not known (an older
// kernel), the pages fault in as before.
void MapPages(void* memory, std::size_t size) noexcept {
#ifdef MADV_POPULATE_WRITE
    static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin =
        (reinterpret_cast<std::uintptr_t>(memory) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(memory) + size) & ~(page - 1);
    if (end > begin) {
        (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
    }
#else
    (void)memory;
    (void)size;
#endif
}

void Drop(Block* block) noexcept {
    if (block->holds.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        NODEARENA_UNPOISON(block + 1, block->size);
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
        MapPages(memory, sizeof(Block) + size);
        NODEARENA_POISON(m_block + 1, size);
        if (m_nextBlockSize < kLargestBlockSize) {
            m_nextBlockSize *= 2;
        }
    }
    char* at = reinterpret_cast<char*>(m_block + 1) + m_block->used;
    m_block->used += need;
    m_block->holds.fetch_add(1, std::memory_order_relaxed);
    NODEARENA_UNPOISON(at, sizeof(Header));
    return new (at) Header{m_block, 0};
}

void* Allocate(std::size_t size) {
    const std::size_t need = sizeof(Header) + RoundUp(size);
    Header* header;
    if (t_batch && need <= kFirstBlockSize / 4) {
        header = static_cast<Header*>(t_batch->Carve(need));
    } else {
        header = new (::operator new(need)) Header{nullptr, 0};
    }
    header->size = size;
    NODEARENA_POISON(header, need);
    NODEARENA_UNPOISON(header + 1, size);
    return header + 1;
}

void Release(void* node) noexcept {
    if (!node) {
        return;
    }
    Header* header = static_cast<Header*>(node) - 1;
    NODEARENA_UNPOISON(header, sizeof(Header));
    if (Block* block = header->block) {
        // The memory stays in the block until the block goes: fenced off like freed heap memory.
        NODEARENA_POISON(header, sizeof(Header) + RoundUp(header->size));
        Drop(block);
    } else {
        NODEARENA_UNPOISON(header + 1, RoundUp(header->size));
        ::operator delete(static_cast<void*>(header));
    }
}

}  // namespace nodearena
