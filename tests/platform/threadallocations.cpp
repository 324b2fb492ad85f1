// The replaced heap entry points of test_platform. They only count and pass on to
// the C library; nothing here allocates, so they are safe inside the allocator too.
#include "threadallocations.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Sanitizer builds leave malloc, calloc, realloc and free unreplaced, so there only operator new
// and delete are counted.
#define QUARVEL_COUNT_MALLOC 0
#else
#define QUARVEL_COUNT_MALLOC 1
#endif

namespace {

// gWatched holds the pthread id whose calls also go to the shared totals; 0 means that no thread
// is watched.
std::atomic<unsigned long> gWatched{0};
std::atomic<uint64_t> gNews{0}, gDeletes{0}, gMallocs{0}, gFrees{0};
// Trivially initialised, so reading it never runs a constructor (nor allocates).
thread_local TThreadAllocations tOwn;

// This is true only on the watched thread. The relaxed loads are enough because the id is only
// compared here.
bool watched() {
    const unsigned long w = gWatched.load(std::memory_order_relaxed);
    return w != 0 && w == static_cast<unsigned long>(pthread_self());
}

void countNew() {
    ++tOwn.news;
    if (watched()) gNews.fetch_add(1, std::memory_order_relaxed);
}

void countDelete(void* p) {
    if (!p) return;
    ++tOwn.deletes;
    if (watched()) gDeletes.fetch_add(1, std::memory_order_relaxed);
}

// A zero-size request becomes malloc(1), so new still returns a usable pointer. Outside sanitizer
// builds, std::malloc is the replaced one below, so each new there also adds one to mallocs.
void* allocate(std::size_t size) {
    countNew();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

// posix_memalign needs an alignment that is a multiple of sizeof(void*). A smaller one, such as 4
// on a 64-bit build, is raised to 8. The memory is later released by free in release().
void* allocateAligned(std::size_t size, std::align_val_t align) {
    countNew();
    const std::size_t a = static_cast<std::size_t>(align);
    void* p = nullptr;
    if (posix_memalign(&p, a < sizeof(void*) ? sizeof(void*) : a, size ? size : 1) != 0)
        throw std::bad_alloc();
    return p;
}

// Every delete form ends here and calls free, which matches both malloc and posix_memalign memory.
void release(void* p) {
    countDelete(p);
    std::free(p);
}

} // namespace

// The order matters. Watching is turned off first, so the old thread cannot add to totals half
// reset. The new id is stored last. Passing 0 only zeroes the totals.
void watchThreadAllocations(unsigned long thread) {
    gWatched.store(0);
    gNews.store(0);
    gDeletes.store(0);
    gMallocs.store(0);
    gFrees.store(0);
    gWatched.store(thread);
}

// Each total is loaded on its own, so a read taken while the watched thread runs may mix two
// moments.
TThreadAllocations watchedThreadAllocations() {
    return {gNews.load(), gDeletes.load(), gMallocs.load(), gFrees.load()};
}

TThreadAllocations currentThreadAllocations() {
    return tOwn;
}

bool mallocIsCounted() {
    return QUARVEL_COUNT_MALLOC != 0;
}

// clang-format off
void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
// The nothrow forms reuse the throwing helpers and turn bad_alloc into nullptr. A failed attempt
// is still counted as a new.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try { return allocate(n); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try { return allocate(n); } catch (...) { return nullptr; }
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    try { return allocateAligned(n, a); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    try { return allocateAligned(n, a); } catch (...) { return nullptr; }
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
// clang-format on

#if QUARVEL_COUNT_MALLOC
// The C library's own entry points, which every program may call under these names.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);

namespace {
void countMalloc() {
    ++tOwn.mallocs;
    if (watched()) gMallocs.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

// Forwarding to __libc_malloc rather than malloc keeps the replacement from calling itself.
void* malloc(std::size_t n) {
    countMalloc();
    return __libc_malloc(n);
}
void* calloc(std::size_t count, std::size_t n) {
    countMalloc();
    return __libc_calloc(count, n);
}
// Any realloc counts as one malloc, including realloc(p, 0) and realloc(nullptr, n).
void* realloc(void* p, std::size_t n) {
    countMalloc();
    return __libc_realloc(p, n);
}
// free(nullptr) is still passed on but not counted, in line with the frees field.
void free(void* p) {
    if (p) {
        ++tOwn.frees;
        if (watched()) gFrees.fetch_add(1, std::memory_order_relaxed);
    }
    __libc_free(p);
}
}
#endif
