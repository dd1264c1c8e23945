// Counts the heap allocations the process makes inside a scope, for the native tests that show a
// piece of the plugin allocates nothing and the benchmark's heap calls per update. operator new is always
// counted; malloc and its kin are counted too where the C library can be interposed (not under
// AddressSanitizer, which owns malloc itself).
#pragma once

#include <stddef.h>

struct AllocationCounts {
    long operatorNewCalls = 0;  // every form of operator new and operator new[]
    long mallocCalls = 0;       // malloc, calloc and realloc, the C runtime's own buffers included
    long mallocOutstanding = 0; // blocks taken by those calls minus blocks given back by free
    size_t largestMalloc = 0;   // the largest single request to malloc, calloc or realloc
};

// Whether this build counts malloc; when false, only operatorNewCalls is meaningful.
bool MallocIsCounted();

// Counts from zero while it lives; scopes do not nest.
class ScopedAllocationCounter {
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();
    ScopedAllocationCounter(const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator=(const ScopedAllocationCounter&) = delete;

    // What was counted so far; the counting itself allocates nothing.
    AllocationCounts Counts() const;
};
