/*
 * Holds the process-wide sleep function used between large-allocation probes, swapped atomically,
 * with null restoring the default, and instantiates the allocator template for LowLevelAllocator.
 */
#include "Runtime/Allocator/DynamicHeapAllocator.h"

#include <atomic>

#include "Runtime/Threads/Thread.h"

namespace
{
    std::atomic<AllocatorProbeSleeper> g_ProbeSleeper{&DefaultAllocatorProbeSleeper};
}

void DefaultAllocatorProbeSleeper(double seconds)
{
    Thread::Sleep(seconds);
}

void SetAllocatorProbeSleeper(AllocatorProbeSleeper sleeper)
{
    g_ProbeSleeper.store(sleeper ? sleeper : &DefaultAllocatorProbeSleeper, std::memory_order_relaxed);
}

AllocatorProbeSleeper GetAllocatorProbeSleeper()
{
    return g_ProbeSleeper.load(std::memory_order_relaxed);
}

template class DynamicHeapAllocator<LowLevelAllocator>;
