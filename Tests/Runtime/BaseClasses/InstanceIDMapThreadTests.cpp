// The instance-id map's concurrent lookup against a main thread that inserts, erases and grows
// the map meanwhile (also built into the thread-sanitizer program).
#include "Runtime/BaseClasses/Object.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// Distinct, never dereferenced values for the map.
Object* FakeObject(int32_t id)
{
    return reinterpret_cast<Object*>(static_cast<uintptr_t>(static_cast<uint32_t>(id)) * 16 + 16);
}

// Lookups of `stable` ids (always present) and `churned` ids (coming and going) until told to
// stop; counts every wrong answer.
struct Readers
{
    const InstanceIDMap& map;
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::atomic<int64_t> lookups{0};
    std::vector<std::thread> threads;

    Readers(const InstanceIDMap& m, int count, int32_t stableCount, int32_t churnFirst, int32_t churnCount) : map(m)
    {
        for (int t = 0; t < count; ++t)
        {
            threads.emplace_back([this, t, stableCount, churnFirst, churnCount] {
                uint32_t step = 0;
                int64_t done = 0;
                while (!stop.load(std::memory_order_acquire))
                {
                    const int32_t stableID = 2 + 2 * int32_t((step * 7919u + uint32_t(t)) % uint32_t(stableCount));
                    if (map.FindConcurrent(stableID) != FakeObject(stableID))
                        wrong.fetch_add(1);
                    const int32_t churnID = churnFirst - 2 * int32_t(step % uint32_t(churnCount));
                    Object* found = map.FindConcurrent(churnID);
                    if (found != nullptr && found != FakeObject(churnID))
                        wrong.fetch_add(1);
                    ++step;
                    done += 2;
                    if (done == 128)
                    {
                        lookups.fetch_add(done);
                        done = 0;
                    }
                }
                lookups.fetch_add(done);
            });
        }
    }
    void Join()
    {
        stop.store(true, std::memory_order_release);
        for (std::thread& thread : threads)
            thread.join();
    }
};

// Waits (up to 10 s) until the readers have made at least `count` lookups in all.
void WaitForLookups(const Readers& readers, int64_t count)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (readers.lookups.load() < count && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
}
} // namespace

TEST(InstanceIDMapThreads, ConcurrentLookupsSeeEveryStableEntryWhileTheMainThreadChurnsAndGrowsTheMap)
{
    InstanceIDMap map(kMemBaseObject);
    constexpr int32_t kStable = 2000;
    for (int32_t i = 0; i < kStable; ++i)
        map.Insert(2 + 2 * i, FakeObject(2 + 2 * i));
    constexpr int32_t kChurnFirst = -12;
    constexpr int32_t kChurn = 512;

    Readers readers(map, 4, kStable, kChurnFirst, kChurn);
    WaitForLookups(readers, 1000);
    // Churn: ids come and go (deleted markers force rebuilds at the same size), then a run of
    // insertions grows the map past its first bucket array.
    for (int round = 0; round < 200; ++round)
    {
        for (int32_t i = 0; i < kChurn; ++i)
            map.Insert(kChurnFirst - 2 * i, FakeObject(kChurnFirst - 2 * i));
        for (int32_t i = 0; i < kChurn; ++i)
        {
            if ((i + round) % 3 != 0)
                map.EraseIfMapsTo(kChurnFirst - 2 * i, FakeObject(kChurnFirst - 2 * i));
            else
                map.Erase(kChurnFirst - 2 * i);
        }
    }
    const uint32_t firstCapacity = map.Capacity();
    for (int32_t i = 0; i < 60000; ++i)
        map.Insert(1000000 + 2 * i, FakeObject(1000000 + 2 * i));
    EXPECT_GT(map.Capacity(), firstCapacity);
    for (int32_t i = 0; i < 60000; ++i)
        map.Erase(1000000 + 2 * i);
    WaitForLookups(readers, 10000);
    readers.Join();

    EXPECT_EQ(readers.wrong.load(), 0);
    EXPECT_GE(readers.lookups.load(), 10000);
    EXPECT_EQ(map.Size(), uint32_t(kStable));
}

// More threads than reader slots: those without one read as a writer would, and answer the same.
TEST(InstanceIDMapThreads, ThreadsBeyondTheReaderSlotsStillReadCorrectly)
{
    InstanceIDMap map(kMemBaseObject);
    for (int32_t i = 0; i < 100; ++i)
        map.Insert(2 + 2 * i, FakeObject(2 + 2 * i));
    constexpr int kThreads = InstanceIDMap::kReaderSlots + 8;
    std::atomic<int> started{0};
    std::atomic<bool> release{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            const int32_t id = 2 + 2 * (t % 100);
            if (map.FindConcurrent(id) != FakeObject(id))
                wrong.fetch_add(1);
            // Every thread keeps its slot until all have read once.
            started.fetch_add(1);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!release.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            for (int i = 0; i < 100; ++i)
            {
                const int32_t other = 2 + 2 * ((t + i) % 100);
                if (map.FindConcurrent(other) != FakeObject(other))
                    wrong.fetch_add(1);
            }
            if (map.FindConcurrent(-1) != nullptr)
                wrong.fetch_add(1);
        });
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (started.load() < kThreads && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    EXPECT_EQ(started.load(), kThreads);
    // Writers interleave with slotless and slotted readers.
    release.store(true);
    for (int32_t i = 0; i < 200; ++i)
    {
        map.Insert(-12 - 2 * i, FakeObject(-12 - 2 * i));
        map.Erase(-12 - 2 * i);
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);

    // The slots came back when their threads ended: a fresh round of threads reads as before.
    std::vector<std::thread> again;
    for (int t = 0; t < 8; ++t)
        again.emplace_back([&, t] {
            if (map.FindConcurrent(2 + 2 * t) != FakeObject(2 + 2 * t))
                wrong.fetch_add(1);
        });
    for (std::thread& thread : again)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
