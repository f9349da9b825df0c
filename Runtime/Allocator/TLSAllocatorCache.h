// The calling thread's cached entry of the thread-local allocator: which allocator instance it
// belongs to and that thread's own allocator. Read by the TempAlloc fast path on every call;
// written only by the thread itself (TLSAllocator::ThreadInitialize and ThreadCleanup).
#pragma once

#include <cstdint>

struct TLSAllocatorCache
{
    uint32_t owner; // allocator identifier of the TLSAllocator, 0 for none
    void* allocator;
};

// Initial-exec: the engine is linked into its executables, so this is one %fs-relative load
// rather than a call that makes every caller save its registers.
inline thread_local TLSAllocatorCache t_TLSAllocatorCache __attribute__((tls_model("initial-exec"))) = {0, nullptr};
