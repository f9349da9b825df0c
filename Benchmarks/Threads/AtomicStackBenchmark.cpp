// Push/pop pairs from 8 threads: the lock-free stack against a mutex-guarded std::vector.
#include <benchmark/benchmark.h>

#include <mutex>
#include <vector>

#include "Runtime/Threads/AtomicStack.h"

namespace
{
constexpr int kThreads = 8;
constexpr int kNodesPerThread = 4;

AtomicStack g_Stack;
std::mutex g_Mutex;
std::vector<void*> g_Vector;

void BM_StackPushPop8Threads_Engine(benchmark::State& state)
{
    AtomicNode nodes[kNodesPerThread]{};
    for (auto _ : state)
    {
        for (AtomicNode& node : nodes)
            g_Stack.Push(&node);
        for (int i = 0; i < kNodesPerThread; ++i)
            benchmark::DoNotOptimize(g_Stack.Pop());
    }
    // Each iteration counts eight operations per thread: four pushes and four pops.
    state.SetItemsProcessed(state.iterations() * kNodesPerThread * 2);
}
// Wall-clock time is what shows the cost of eight threads contending for one stack.
BENCHMARK(BM_StackPushPop8Threads_Engine)->Threads(kThreads)->UseRealTime();

void BM_StackPushPop8Threads_Baseline(benchmark::State& state)
{
    int items[kNodesPerThread]{};
    for (auto _ : state)
    {
        for (int& item : items)
        {
            // The lock is taken for each single operation, not once for the group of four, to
            // match the separate Push and Pop calls of the other benchmark.
            std::lock_guard<std::mutex> lock(g_Mutex);
            g_Vector.push_back(&item);
        }
        for (int i = 0; i < kNodesPerThread; ++i)
        {
            std::lock_guard<std::mutex> lock(g_Mutex);
            // The emptiness test and the removal share one lock, so no other thread can take the
            // last item between them; an empty vector yields null.
            void* top = g_Vector.empty() ? nullptr : g_Vector.back();
            if (!g_Vector.empty())
                g_Vector.pop_back();
            benchmark::DoNotOptimize(top);
        }
    }
    state.SetItemsProcessed(state.iterations() * kNodesPerThread * 2);
}
BENCHMARK(BM_StackPushPop8Threads_Baseline)->Threads(kThreads)->UseRealTime();
}
