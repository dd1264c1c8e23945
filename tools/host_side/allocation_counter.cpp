// Counting versions of the global allocation functions for the program that links them. They
// forward to the C library's allocator, so the program behaves as before; only while a
// ScopedAllocationCounter lives are the calls counted.
#include "tools/host_side/allocation_counter.h"

#include <stdlib.h>

#include <atomic>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
// Replaces the global operator new and delete and, with glibc and no AddressSanitizer, malloc,
// calloc, realloc and free as well. Each replacement passes the request to the C library and notes
// it in process-wide atomic counters, but only while the counting flag is set. A
// ScopedAllocationCounter zeroes the counters and raises the flag, Counts reads them, and the
// destructor lowers the flag. An unaligned operator new reaches the replaced malloc, so where
// malloc is counted one such call shows in both operatorNewCalls and mallocCalls.
#define ZV_COUNT_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZV_COUNT_MALLOC 0
#endif
#endif
#if !defined(ZV_COUNT_MALLOC)
#if defined(__GLIBC__)
// __GLIBC__ comes from the C library's own headers, so this test has to stay below the include of
// stdlib.h.
#define ZV_COUNT_MALLOC 1
#else
#define ZV_COUNT_MALLOC 0
#endif
#endif

namespace {

// These are constant-initialised, so an allocation made before main, during another file's static
// initialisation, already finds them valid. They are atomic because a heap call can come from any
// thread.
std::atomic<bool> counting{false};
std::atomic<long> operatorNewCalls{0};
std::atomic<long> mallocCalls{0};
std::atomic<long> mallocOutstanding{0};
std::atomic<size_t> largestMalloc{0};

void NoteOperatorNew() {
    if (counting.load(std::memory_order_relaxed)) {
        operatorNewCalls.fetch_add(1, std::memory_order_relaxed);
    }
}

// Asks again after each run of the new handler, which is expected to free memory, throw or not
// return; with no handler installed the failure becomes bad_alloc.
void* NewBlock(size_t size) {
    NoteOperatorNew();
    for (;;) {
        // malloc(0) may return null, which would look like exhaustion here, so an empty request
        // asks for one byte.
        if (void* block = malloc(size == 0 ? 1 : size)) {
            return block;
        }
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

void* NewAlignedBlock(size_t size, std::align_val_t alignment) {
    NoteOperatorNew();
    // posix_memalign accepts only powers of two that are multiples of the pointer size, so with
    // 8-byte pointers an alignment of 4 is raised to 8.
    size_t align =
        static_cast<size_t>(alignment) < sizeof(void*) ? sizeof(void*) : static_cast<size_t>(alignment);
    for (;;) {
        void* block = nullptr;
        if (posix_memalign(&block, align, size == 0 ? 1 : size) == 0) {
            return block;
        }
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

#if ZV_COUNT_MALLOC
// A failed request still counts as a call and for the largest size, but with taken 0. Nothing in
// here may allocate, since it runs inside malloc itself.
void NoteMalloc(size_t size, long taken) {
    if (!counting.load(std::memory_order_relaxed)) {
        return;
    }
    mallocCalls.fetch_add(1, std::memory_order_relaxed);
    mallocOutstanding.fetch_add(taken, std::memory_order_relaxed);
    size_t largest = largestMalloc.load(std::memory_order_relaxed);
    // A failed exchange reloads largest. With 100 stored and a size of 300, another thread may
    // store 400 first; the exchange then fails, largest becomes 400 and the loop ends without
    // lowering it.
    while (size > largest && !largestMalloc.compare_exchange_weak(largest, size, std::memory_order_relaxed)) {
    }
}
#endif

} // namespace

bool MallocIsCounted() {
    return ZV_COUNT_MALLOC != 0;
}

ScopedAllocationCounter::ScopedAllocationCounter() {
    // The counters are cleared before the flag goes up, so no call is counted and then wiped.
    operatorNewCalls = 0;
    mallocCalls = 0;
    mallocOutstanding = 0;
    largestMalloc = 0;
    counting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter() {
    counting = false;
}

// The counters are read one after another, so calls from other threads may fall between two reads.
AllocationCounts ScopedAllocationCounter::Counts() const {
    AllocationCounts counts;
    counts.operatorNewCalls = operatorNewCalls;
    counts.mallocCalls = mallocCalls;
    counts.mallocOutstanding = mallocOutstanding;
    counts.largestMalloc = largestMalloc;
    return counts;
}

void* operator new(size_t size) {
    return NewBlock(size);
}
void* operator new[](size_t size) {
    return NewBlock(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    // Catches what a new handler throws as well as bad_alloc, since nothing may leave a noexcept
    // function.
    try {
        return NewBlock(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    try {
        return NewBlock(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(size_t size, std::align_val_t alignment) {
    return NewAlignedBlock(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment) {
    return NewAlignedBlock(size, alignment);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return NewAlignedBlock(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return NewAlignedBlock(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

// Blocks from both malloc and posix_memalign go back through free, so the delete forms need
// neither size nor alignment.
void operator delete(void* block) noexcept {
    free(block);
}
void operator delete[](void* block) noexcept {
    free(block);
}
void operator delete(void* block, size_t) noexcept {
    free(block);
}
void operator delete[](void* block, size_t) noexcept {
    free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    free(block);
}
void operator delete(void* block, size_t, std::align_val_t) noexcept {
    free(block);
}
void operator delete[](void* block, size_t, std::align_val_t) noexcept {
    free(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    free(block);
}

#if ZV_COUNT_MALLOC
// glibc lets a program replace malloc, calloc, realloc and free, and calls them itself for its own
// buffers (fopen's stream, for one); its __libc_ entry points are the allocator underneath.
extern "C" {
// The replacements must call these names: calling malloc from within malloc would recurse without
// end.
void* __libc_malloc(size_t size) noexcept;
void* __libc_calloc(size_t count, size_t size) noexcept;
void* __libc_realloc(void* block, size_t size) noexcept;
void __libc_free(void* block) noexcept;

void* malloc(size_t size) noexcept {
    void* block = __libc_malloc(size);
    NoteMalloc(size, block != nullptr ? 1 : 0);
    return block;
}

void* calloc(size_t count, size_t size) noexcept {
    void* block = __libc_calloc(count, size);
    NoteMalloc(count * size, block != nullptr ? 1 : 0);
    return block;
}

void* realloc(void* block, size_t size) noexcept {
    void* moved = __libc_realloc(block, size);
    // Resizing or moving a block leaves the number held unchanged, and a failed resize leaves the
    // old block in place, so both keep taken at 0.
    long taken = 0;
    if (block == nullptr && moved != nullptr) {
        taken = 1;
    } else if (block != nullptr && size == 0 && moved == nullptr) {
        taken = -1; // glibc frees the block
    }
    NoteMalloc(size, taken);
    return moved;
}

void free(void* block) noexcept {
    // free(nullptr) gives nothing back and is not subtracted. A block taken before the scope began
    // is, so the balance can fall below zero.
    if (block != nullptr && counting.load(std::memory_order_relaxed)) {
        mallocOutstanding.fetch_sub(1, std::memory_order_relaxed);
    }
    __libc_free(block);
}
}
#endif
