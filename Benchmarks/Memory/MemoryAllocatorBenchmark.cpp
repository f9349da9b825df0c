// Allocator speed beside the system heap: the default allocator (one thread, and eight threads
// that free a quarter of their blocks on another thread), a fresh thread's first 1 MiB block,
// TempAlloc in stack order, job memory from eight threads and the TLSF heap on a mixed workload.
#include <benchmark/benchmark.h>

#include <sys/mman.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <memory>
#include <random>
#include <vector>

#include "Runtime/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
    // One set-up manager shared by every benchmark and thread of this program.
    MemoryManager& Manager()
    {
        // The initialiser runs once, on whichever thread calls first; C++ makes other threads wait
        // for it, so the multi-threaded cases may all call this at once. The manager is never
        // deleted, which keeps it usable however late a block is returned.
        static MemoryManager* manager = [] {
            MemoryManager* m = new MemoryManager();
            m->ThreadInitialize(MemoryManager::kMainThreadTempBlockSize);
            return m;
        }();
        return *manager;
    }

    // Must stay a power of two: the loops wrap their index with & (kSizeCount - 1), which turns 64
    // into 0 and 65 into 1.
    constexpr int kSizeCount = 64;
    // Sizes drawn ahead of time, so the timed loops do no random draw for them and an allocator
    // and its baseline see the same sequence.
    struct SizeTable
    {
        size_t sizes[kSizeCount];
        SizeTable(size_t lo, size_t hi, unsigned seed)
        {
            std::mt19937 random(seed);
            // Both ends are included. For 16 to 1024 the modulus is 1009, so a remainder of 0
            // gives 16 and one of 1008 gives 1024.
            for (size_t& s : sizes)
                s = lo + random() % (hi - lo + 1);
        }
    };
    const SizeTable kSmall(16, 1024, 1);
    const SizeTable kMixed(16, 4096, 2);
}

static void BM_DefaultAllocatorPairs_Engine(benchmark::State& state)
{
    MemoryManager& m = Manager();
    int i = 0;
    for (auto _ : state)
    {
        // Each block is freed before the next is requested, so this loop holds at most one live
        // block at a time.
        void* p = m.Allocate(kSmall.sizes[i++ & (kSizeCount - 1)], 16, kMemDefault);
        benchmark::DoNotOptimize(p);
        m.Deallocate(p, kMemDefault);
    }
}
BENCHMARK(BM_DefaultAllocatorPairs_Engine);

static void BM_DefaultAllocatorPairs_Baseline(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state)
    {
        void* p = malloc(kSmall.sizes[i++ & (kSizeCount - 1)]);
        benchmark::DoNotOptimize(p);
        free(p);
    }
}
BENCHMARK(BM_DefaultAllocatorPairs_Baseline);

static void BM_TempAllocStackOrder_Engine(benchmark::State& state)
{
    MemoryManager& m = Manager();
    void* blocks[8];
    int i = 0;
    for (auto _ : state)
    {
        // The index carries on between passes, so eight passes of eight blocks go through the
        // whole table before it repeats.
        for (void*& p : blocks)
            p = m.Allocate(kSmall.sizes[i++ & (kSizeCount - 1)], 16, kMemTempAlloc);
        benchmark::DoNotOptimize(blocks);
        // Frees the newest block first, the reverse of the order of allocation, which is what a
        // stack-like allocator expects.
        for (int k = 7; k >= 0; --k)
            m.Deallocate(blocks[k], kMemTempAlloc);
    }
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_TempAllocStackOrder_Engine);

static void BM_TempAllocStackOrder_Baseline(benchmark::State& state)
{
    void* blocks[8];
    int i = 0;
    for (auto _ : state)
    {
        for (void*& p : blocks)
            p = malloc(kSmall.sizes[i++ & (kSizeCount - 1)]);
        benchmark::DoNotOptimize(blocks);
        for (int k = 7; k >= 0; --k)
            free(blocks[k]);
    }
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_TempAllocStackOrder_Baseline);

static void BM_TempJobAllocEightThreads_Engine(benchmark::State& state)
{
    MemoryManager& m = Manager();
    void* blocks[4];
    // Offsets each thread's place in the table, so the threads do not ask for equal sizes in step:
    // thread 3 starts at entry 21.
    int i = state.thread_index() * 7;
    for (auto _ : state)
    {
        for (void*& p : blocks)
            p = m.Allocate(kSmall.sizes[i++ & (kSizeCount - 1)], 16, kMemTempJobAlloc);
        benchmark::DoNotOptimize(blocks);
        // Blocks go back in the order they were taken, unlike the stack-order case above.
        for (void* p : blocks)
            m.Deallocate(p, kMemTempJobAlloc);
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
// UseRealTime bases the rates on wall-clock time, so time the threads spend waiting on one another
// counts.
BENCHMARK(BM_TempJobAllocEightThreads_Engine)->Threads(8)->UseRealTime();

static void BM_TempJobAllocEightThreads_Baseline(benchmark::State& state)
{
    void* blocks[4];
    int i = state.thread_index() * 7;
    for (auto _ : state)
    {
        for (void*& p : blocks)
            p = malloc(kSmall.sizes[i++ & (kSizeCount - 1)]);
        benchmark::DoNotOptimize(blocks);
        for (void* p : blocks)
            free(p);
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_TempJobAllocEightThreads_Baseline)->Threads(8)->UseRealTime();

namespace
{
    // Keeps 256 live blocks and replaces one at random per step.
    template <typename Alloc, typename Free>
    void MixedWorkload(benchmark::State& state, Alloc allocate, Free release)
    {
        // Must be a power of two, because the random slot is masked with kLive - 1.
        constexpr int kLive = 256;
        void* live[kLive];
        std::mt19937 random(3);
        // Fills every slot before timing, going through the size table four times, so the first
        // timed step already works on a populated heap.
        for (int k = 0; k < kLive; ++k)
            live[k] = allocate(kMixed.sizes[k & (kSizeCount - 1)]);
        int i = 0;
        for (auto _ : state)
        {
            int slot = static_cast<int>(random() & (kLive - 1));
            // Releasing before allocating keeps the count of live blocks from ever passing 256.
            // The random slot leaves gaps of varying size among live blocks, which the allocator
            // then has to reuse or split.
            release(live[slot]);
            live[slot] = allocate(kMixed.sizes[i++ & (kSizeCount - 1)]);
            benchmark::DoNotOptimize(live[slot]);
        }
        // Everything is returned before the function ends, since the caller's heap may be a local
        // that is destroyed soon after.
        for (void* p : live)
            release(p);
    }
}

static void BM_TlsfMixed_Engine(benchmark::State& state)
{
    // A heap private to this run, declared before the workload so that it outlives every block the
    // lambdas take from it.
    DynamicHeapAllocator<LowLevelAllocator> heap(MemoryManager::kFallbackPoolSize, 0, true, "BENCH");
    MixedWorkload(state, [&](size_t s) { return heap.Allocate(s, 16); }, [&](void* p) { heap.Deallocate(p); });
}
BENCHMARK(BM_TlsfMixed_Engine);

static void BM_TlsfMixed_Baseline(benchmark::State& state)
{
    MixedWorkload(state, [](size_t s) { return malloc(s); }, [](void* p) { free(p); });
}
BENCHMARK(BM_TlsfMixed_Baseline);

namespace
{
    // One exchange slot per thread: each step a thread frees one of its four blocks on the next
    // thread, by leaving it in that thread's slot and freeing whatever it found there.
    constexpr int kCrossThreads = 8;
    // The alignment gives each slot its own 64-byte unit, so threads working on neighbouring slots
    // do not contend for one cache line.
    struct alignas(64) Slot
    {
        std::atomic<void*> block{nullptr};
    };
    // Shared by the engine and malloc cases, so each run must leave the slots empty; a leftover
    // block would be released through the wrong allocator.
    Slot g_Slots[kCrossThreads];

    template <typename Alloc, typename Free>
    void CrossThreadPairs(benchmark::State& state, Alloc allocate, Free release)
    {
        void* blocks[4];
        const int self = state.thread_index();
        int i = self * 7;
        Slot& next = g_Slots[(self + 1) % kCrossThreads];
        for (auto _ : state)
        {
            for (void*& p : blocks)
                p = allocate(kSmall.sizes[i++ & (kSizeCount - 1)]);
            benchmark::DoNotOptimize(blocks);
            if (void* old = next.block.exchange(blocks[0], std::memory_order_acq_rel))
                release(old);
            // Starts at 1 because blocks[0] now belongs to the slot, and releasing it here as well
            // would free it twice.
            for (int k = 1; k < 4; ++k)
                release(blocks[k]);
        }
        // The library lets no thread leave the timed loop until all have finished it, so nothing
        // more can be put in the slot now. Taking the last block out leaves the slot empty for the
        // next run.
        if (void* old = g_Slots[self].block.exchange(nullptr))
            release(old);
        state.SetItemsProcessed(state.iterations() * 4);
    }
}

static void BM_DefaultAllocatorCrossThread_Engine(benchmark::State& state)
{
    MemoryManager& m = Manager();
    CrossThreadPairs(state, [&](size_t s) { return m.Allocate(s, 16, kMemDefault); }, [&](void* p) { m.Deallocate(p, kMemDefault); });
}
// The thread count must equal the number of slots. With four threads, thread 3 would fill slot 4
// and no thread would empty it; with more than eight, g_Slots[self] would run past the array.
BENCHMARK(BM_DefaultAllocatorCrossThread_Engine)->Threads(kCrossThreads)->UseRealTime();

static void BM_DefaultAllocatorCrossThread_Baseline(benchmark::State& state)
{
    CrossThreadPairs(state, [](size_t s) { return malloc(s); }, [](void* p) { free(p); });
}
BENCHMARK(BM_DefaultAllocatorCrossThread_Baseline)->Threads(kCrossThreads)->UseRealTime();

namespace
{
    constexpr size_t kFirstBlock = size_t(1) << 20;

    // Runs work on a thread started for the iteration and times only the work (manual time).
    template <typename Work>
    void OnFreshThread(benchmark::State& state, Work work)
    {
        for (auto _ : state)
        {
            double seconds = 0.0;
            // The clock is read inside the new thread, so starting and joining it are not part of
            // the result.
            std::thread thread([&] {
                const auto start = std::chrono::steady_clock::now();
                work();
                seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            });
            // The join must come before seconds is read: it ends the thread's use of the captured
            // local and makes its write visible here.
            thread.join();
            state.SetIterationTime(seconds);
        }
    }
}

// The first 1 MiB block of a thread that never allocated, written whole and freed, through the
// process-wide manager, against mapping and touching 1 MiB.
static void BM_FirstAllocationOnFreshThread_Engine(benchmark::State& state)
{
    OnFreshThread(state, [] {
        void* p = GetMemoryManager().Allocate(kFirstBlock, 16, kMemDefault);
        if (p)
            memset(p, 1, kFirstBlock);
        benchmark::DoNotOptimize(p);
        GetMemoryManager().Deallocate(p, kMemDefault);
    });
}
// UseManualTime makes the library report the value given to SetIterationTime instead of its own
// measurement.
BENCHMARK(BM_FirstAllocationOnFreshThread_Engine)->UseManualTime()->Unit(benchmark::kMicrosecond);

static void BM_FirstAllocationOnFreshThread_Baseline(benchmark::State& state)
{
    OnFreshThread(state, [] {
        void* p = mmap(nullptr, kFirstBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // mmap reports failure as MAP_FAILED, not as null, hence a different test from the engine
        // case.
        if (p != MAP_FAILED)
        {
            // Anonymous pages get memory on first write, so this is where most page-fault cost
            // falls; with 4 KiB pages the block spans 256 of them.
            memset(p, 1, kFirstBlock);
            benchmark::DoNotOptimize(p);
            munmap(p, kFirstBlock);
        }
    });
}
BENCHMARK(BM_FirstAllocationOnFreshThread_Baseline)->UseManualTime()->Unit(benchmark::kMicrosecond);
