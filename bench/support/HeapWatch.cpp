// Counts every allocation through operator new, for HeapWatch to report peaks and holdings.

#include "bench/support/HeapWatch.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

// ---- every allocation of the process goes through these ------------------------------------

namespace {
std::atomic<long long> gHeapNow{0};
std::atomic<long long> gHeapPeak{0};

void* Allocate(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    const long long now = gHeapNow += static_cast<long long>(malloc_usable_size(p));
    long long peak = gHeapPeak.load();
    while (now > peak && !gHeapPeak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void Release(void* p) {
    if (!p)
        return;
    gHeapNow -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
}  // namespace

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

HeapWatch::HeapWatch() : m_base(gHeapNow.load()) {
    gHeapPeak = m_base;
}

double HeapWatch::PeakMiB() const {
    return static_cast<double>(gHeapPeak.load() - m_base) / (1 << 20);
}

double HeapWatch::HeldMiB() const {
    return static_cast<double>(gHeapNow.load() - m_base) / (1 << 20);
}
