// A sequentially consistent fence that ThreadSanitizer understands. Any thread.
// ThreadSanitizer does not model stand-alone fences (GCC warns of each one under it), so in such a
// build the fence becomes a sequentially consistent read-modify-write of one shared word: every
// pair of such operations is ordered and the later one synchronises with the earlier, which gives
// the store-then-load patterns the fences guard the same guarantee, visible to the sanitizer.
#pragma once

#include <atomic>

#include "Platform/Threads/ThreadSanitizer.h"

#if defined(ONDREL_THREAD_SANITIZER)
inline std::atomic<unsigned> g_FullMemoryFenceWord{0};
#endif

inline void FullMemoryFence()
{
#if defined(ONDREL_THREAD_SANITIZER)
    g_FullMemoryFenceWord.fetch_add(0, std::memory_order_seq_cst);
#else
    std::atomic_thread_fence(std::memory_order_seq_cst);
#endif
}

// Acquire and release fences, with the same treatment under ThreadSanitizer (a read-modify-write
// of the shared word with that ordering) so that they compile and are seen there; elsewhere the
// plain fences, which cost nothing on this machine's processors.
inline void AcquireFence()
{
#if defined(ONDREL_THREAD_SANITIZER)
    g_FullMemoryFenceWord.fetch_add(0, std::memory_order_acq_rel);
#else
    std::atomic_thread_fence(std::memory_order_acquire);
#endif
}

inline void ReleaseFence()
{
#if defined(ONDREL_THREAD_SANITIZER)
    g_FullMemoryFenceWord.fetch_add(0, std::memory_order_acq_rel);
#else
    std::atomic_thread_fence(std::memory_order_release);
#endif
}
