// Freed memory of the TV-wall tests is overwritten, so that an item used after its deletion
// crashes the test instead of reading what it held before.
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SENDRAL_SANITIZED_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SENDRAL_SANITIZED_HEAP 1
#endif

#ifndef SENDRAL_SANITIZED_HEAP

namespace {

void* allocate(std::size_t size) {
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void scribbleAndFree(void* p) noexcept {
    if (!p)
        return;
    std::memset(p, 0xdd, malloc_usable_size(p));
    // Keeps the compiler from dropping the writes as dead before free().
    asm volatile("" : : "r"(p) : "memory");
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept {
    scribbleAndFree(p);
}
void operator delete[](void* p) noexcept {
    scribbleAndFree(p);
}
void operator delete(void* p, std::size_t) noexcept {
    scribbleAndFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    scribbleAndFree(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    scribbleAndFree(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    scribbleAndFree(p);
}

#endif
