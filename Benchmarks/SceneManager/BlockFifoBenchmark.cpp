// 10,000,000 int32 values from one thread to another through the block queue, beside a
// std::deque under a std::mutex doing the same hand-over.
#include <benchmark/benchmark.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "Runtime/SceneManager/BlockFifo.h"

namespace
{
// Streams the integers from 0 up from a producer thread to the benchmark thread, which sums them.
// Each iteration builds its own queue and thread, so their setup is part of the time. The producer
// is joined before the queue goes out of scope, because its lambda holds a reference to it.
constexpr int32_t kValues = 10000000;

void BM_BlockFifoTwoThreads_Engine(benchmark::State& state)
{
    for (auto _ : state)
    {
        BlockFifo fifo(kMemSerialization, 4096);
        std::thread producer([&fifo]() {
            for (int32_t i = 0; i < kValues; ++i)
                while (!fifo.Push(i))
                    std::this_thread::yield();
        });
        // The total is 49,999,995,000,000, far beyond 32 bits.
        int64_t sum = 0;
        for (int32_t received = 0; received < kValues;)
        {
            int32_t value;
            // Peek copies the value but leaves it queued, so Pop must follow to advance. An empty
            // queue just spins without counting.
            if (!fifo.Peek(value))
                continue;
            fifo.Pop<int32_t>();
            sum += value;
            ++received;
        }
        producer.join();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_BlockFifoTwoThreads_Engine)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlockFifoTwoThreads_Baseline(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::deque<int32_t> queue;
        std::mutex mutex;
        std::thread producer([&]() {
            for (int32_t i = 0; i < kValues; ++i)
            {
                std::lock_guard<std::mutex> lock(mutex);
                queue.push_back(i);
            }
        });
        int64_t sum = 0;
        for (int32_t received = 0; received < kValues;)
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Continuing leaves the scope and releases the lock, which lets the producer push
            // before the next try.
            if (queue.empty())
                continue;
            sum += queue.front();
            queue.pop_front();
            ++received;
        }
        producer.join();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_BlockFifoTwoThreads_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
