// Counts every allocation of the C heap (malloc and its kin: operator new, and the data of Qt's
// texts and containers, go through them) and, apart, those made through operator new, for
// HeapWatch to report peaks and holdings.

#include "bench/support/HeapWatch.h"

#include <errno.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);
}

namespace {

// One kind of allocation: bytes held now and the most held since the last reset.
struct Tally {
    std::atomic<long long> now{0};
    std::atomic<long long> peak{0};

    void add(long long bytes) {
        const long long held = now += bytes;
        long long top = peak.load(std::memory_order_relaxed);
        while (held > top && !peak.compare_exchange_weak(top, held)) {
        }
    }
    void remove(long long bytes) { now -= bytes; }
};

Tally gHeap;  // the C heap
Tally gNew;   // operator new

long long sizeOf(void* p) {
    return p ? static_cast<long long>(malloc_usable_size(p)) : 0;
}

void* counted(void* p) {
    gHeap.add(sizeOf(p));
    return p;
}

void* Allocate(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    gNew.add(sizeOf(p));
    return p;
}

void Release(void* p) {
    if (!p)
        return;
    gNew.remove(sizeOf(p));
    std::free(p);
}

}  // namespace

// ---- the C heap: every allocation of the process goes through these ------------------------

extern "C" {

void* malloc(size_t size) {
    return counted(__libc_malloc(size));
}

void* calloc(size_t count, size_t size) {
    return counted(__libc_calloc(count, size));
}

void* realloc(void* p, size_t size) {
    const long long before = sizeOf(p);
    void* moved = __libc_realloc(p, size);
    if (moved || size == 0) {
        gHeap.remove(before);  // taken back, or moved and counted again below
    }
    return counted(moved);
}

void free(void* p) {
    gHeap.remove(sizeOf(p));
    __libc_free(p);
}

void* memalign(size_t alignment, size_t size) {
    return counted(__libc_memalign(alignment, size));
}

void* aligned_alloc(size_t alignment, size_t size) {
    return counted(__libc_memalign(alignment, size));
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    void* p = __libc_memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *out = counted(p);
    return 0;
}

void* valloc(size_t size) {
    return counted(__libc_memalign(4096, size));
}

}  // extern "C"

// ---- operator new, counted apart (as the figures printed before the C heap was counted) ----

void* operator new(std::size_t n) {
    return Allocate(n);
}
void* operator new[](std::size_t n) {
    return Allocate(n);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}

HeapWatch::HeapWatch() : m_base(gHeap.now.load()), m_newBase(gNew.now.load()) {
    gHeap.peak = m_base;
    gNew.peak = m_newBase;
}

double HeapWatch::PeakMiB() const {
    return static_cast<double>(gHeap.peak.load() - m_base) / (1 << 20);
}

double HeapWatch::HeldMiB() const {
    return static_cast<double>(gHeap.now.load() - m_base) / (1 << 20);
}

double HeapWatch::NewPeakMiB() const {
    return static_cast<double>(gNew.peak.load() - m_newBase) / (1 << 20);
}
