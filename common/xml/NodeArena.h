#pragma once
// Memory for the nodes of an organisation tree read from one text: while a NodeArena::Batch
// lives on a thread, the nodes that thread makes are carved one after another out of large
// blocks instead of being asked of the heap one by one. A large organisation is tens of thousands
// of nodes of a few hundred bytes to two kilobytes; asked for one by one, a thread's heap grows a
// page at a time.
//
// Every node may still be freed on its own, on any thread, in any order, whether or not a batch
// is running: a block goes back to the heap when the last node carved from it is freed (and its
// batch has moved on or ended). Nodes made outside a batch come from the heap as before. The
// memory of a node freed early is not reused before its whole block goes.

#include <cstddef>

namespace nodearena {

struct Block;

// Makes the calling thread's node allocations come from blocks until it is destroyed; batches
// nest (the inner one is used). Used by one thread, on the stack.
class Batch {
public:
    Batch();
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

private:
    friend void* Allocate(std::size_t size);
    void* Carve(std::size_t size);
    void Retire();

    Batch* m_outer;
    Block* m_block = nullptr;
    std::size_t m_nextBlockSize;
};

// Memory for one node (16-byte aligned): from the running batch's block, or from the heap when
// none runs. Throws std::bad_alloc like operator new.
void* Allocate(std::size_t size);
// Frees what Allocate gave; null is ignored. Safe from any thread.
void Release(void* node) noexcept;

}  // namespace nodearena
