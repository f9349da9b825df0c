// Monitors and interlocked operations against the standard library: an uncontended
// Enter/Exit pair against std::recursive_mutex, and CompareExchange against std::atomic.
#include "Benchmarks/Support/ManagedRuntimeStart.h"
#include "Platform/ManagedRuntime/Interlocked.h"
#include "Platform/ManagedRuntime/Monitor.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <mutex>

static void BM_EnterExit_Engine(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    // One object is locked throughout by a single thread, so no Enter has to wait. Each Enter is
    // matched by an Exit, which leaves the object unlocked after each pass.
    mr::Ref<mr::Object> obj = mr::New<mr::Object>();
    for (auto _ : state) {
        mr::Monitor::Enter(obj);
        mr::Monitor::Exit(obj);
    }
}
BENCHMARK(BM_EnterExit_Engine);

static void BM_EnterExit_Baseline(benchmark::State& state)
{
    // A recursive mutex is the fair counterpart because a monitor may also be entered again by the
    // thread that holds it.
    std::recursive_mutex mutex;
    for (auto _ : state) {
        mutex.lock();
        mutex.unlock();
    }
}
BENCHMARK(BM_EnterExit_Baseline);

static void BM_CompareExchange_Engine(benchmark::State& state)
{
    int32_t value = 0;
    for (auto _ : state) {
        int32_t seen = value;
        // The new value comes before the expected one. With a single thread, seen still equals
        // value, so each exchange succeeds and value goes 0, 1, 2.
        benchmark::DoNotOptimize(mr::Interlocked::CompareExchange(value, seen + 1, seen));
    }
    benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_CompareExchange_Engine);

static void BM_CompareExchange_Baseline(benchmark::State& state)
{
    std::atomic<int32_t> value{0};
    for (auto _ : state) {
        int32_t seen = value.load(std::memory_order_relaxed);
        // Here the expected value comes first, the reverse of the managed call. The exchange uses
        // the default sequentially consistent order although the load before it is relaxed.
        benchmark::DoNotOptimize(value.compare_exchange_strong(seen, seen + 1));
    }
    benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_CompareExchange_Baseline);
