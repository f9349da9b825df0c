#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include "Tests/Runtime/Memory/LogCapture.h"
#include "Tests/Runtime/Memory/ManagerFixture.h"

TEST(StackAllocator, OutOfOrderFreesAreReclaimedWhenTheTopPops)
{
    ManagedMemory manager;
    StackAllocator stack(4096, kMemTempOverflow, "STACK", manager.get());
    void* a = stack.Allocate(100, 16);
    void* b = stack.Allocate(200, 16);
    void* c = stack.Allocate(300, 16);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 3);
    EXPECT_EQ(stack.GetBookKeepingMemorySize(), 48u);
    stack.Deallocate(a);
    stack.Deallocate(b);
    EXPECT_FALSE(stack.IsEmpty());
    // b's space is not reusable while c sits above it.
    void* d = stack.Allocate(16, 16);
    EXPECT_GT(d, c);
    stack.Deallocate(d);
    stack.Deallocate(c);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 0);
    EXPECT_EQ(stack.Allocate(100, 16), a); // the whole block is free again
    stack.Deallocate(a);
    EXPECT_EQ(stack.GetPeakAllocatedMemorySize(), 600u);
    EXPECT_EQ(stack.GetReservedMemorySize(), 4096u);
}

TEST(StackAllocator, TopGrowsInPlaceLowerBlocksMove)
{
    ManagedMemory manager;
    StackAllocator stack(4096, kMemTempOverflow, "STACK", manager.get());
    char* low = static_cast<char*>(stack.Allocate(64, 16));
    char* top = static_cast<char*>(stack.Allocate(64, 16));
    strcpy(low, "low");
    strcpy(top, "top");
    EXPECT_EQ(stack.Reallocate(top, 1000, 16), top);
    EXPECT_EQ(stack.GetPtrSize(top), 1000u);
    EXPECT_EQ(stack.Reallocate(low, 32, 16), low); // shrinking never moves
    char* moved = static_cast<char*>(stack.Reallocate(low, 128, 16));
    EXPECT_NE(moved, low);
    EXPECT_STREQ(moved, "low");
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 1128u);
    stack.Deallocate(top);
    stack.Deallocate(moved);
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(StackAllocator, RequestsLargerThanTheBlockUseTheFallbackLabel)
{
    ManagedMemory manager;
    BaseAllocator* overflow = manager->GetAllocator(kMemTempOverflow);
    const int before = overflow->GetNumberOfAllocations();
    StackAllocator stack(4096, kMemTempOverflow, "STACK", manager.get());
    void* inside = stack.Allocate(1000, 16);
    void* big = stack.Allocate(10000, 64);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(big) % 64, 0u);
    EXPECT_FALSE(stack.InBlock(big));
    EXPECT_TRUE(stack.Contains(big));
    EXPECT_EQ(overflow->GetNumberOfAllocations(), before + 1);
    void* grown = stack.Reallocate(big, 20000, 64);
    EXPECT_EQ(stack.GetPtrSize(grown), 20000u);
    stack.Deallocate(grown);
    EXPECT_EQ(overflow->GetNumberOfAllocations(), before);
    stack.Deallocate(inside);
    EXPECT_TRUE(stack.IsEmpty());
}

namespace
{
    struct JobAllocatorTest : testing::Test
    {
        static constexpr int kBlock = 4096;
        ManagedMemory manager;
        ThreadsafeLinearAllocator job{kBlock, 2, "JOB", manager.get()};
    };
}

TEST_F(JobAllocatorTest, ExactFitStaysInTheBlockOneByteMoreOverflows)
{
    struct Case { size_t size; size_t align; bool overflow; };
    const Case cases[] = {{kBlock - 16 - 16, 16, false}, {kBlock - 16 - 16 + 1, 16, true},
                          {kBlock - 64 - 16, 64, false}, {kBlock - 64 - 16 + 1, 64, true}};
    for (const Case& c : cases)
    {
        void* p = job.Allocate(c.size, c.align);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.align, 0u);
        memset(p, 3, c.size);
        EXPECT_EQ(job.GetOverflowCount(), c.overflow ? 1 : 0) << c.size;
        EXPECT_TRUE(job.Contains(p));
        EXPECT_EQ(job.GetPtrSize(p), c.size);
        job.Deallocate(p);
        EXPECT_EQ(job.GetOverflowCount(), 0);
    }
}

TEST_F(JobAllocatorTest, BlocksAreRecycledAndExhaustionOverflows)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 6; ++i)
        blocks.push_back(job.Allocate(1500, 16));
    EXPECT_EQ(job.GetBlockCount(), 2);
    EXPECT_EQ(job.GetOverflowCount(), 2); // two per block, two blocks at most
    EXPECT_EQ(job.GetReservedMemorySize(), 2u * kBlock);
    for (void* p : blocks)
        job.Deallocate(p);
    EXPECT_EQ(job.GetOverflowCount(), 0);
    EXPECT_GE(job.GetCurrentBlockIndex(), 0);
    EXPECT_EQ(job.GetAllocatedMemorySize(), 0u);
    void* again = job.Allocate(1500, 16);
    EXPECT_EQ(job.GetOverflowCount(), 0);
    job.Deallocate(again);
}

TEST_F(JobAllocatorTest, DoubleFreeAndStaleAllocationsAreReported)
{
    LogCapture log;
    void* p = job.Allocate(100, 16);
    job.Deallocate(p);
    job.Deallocate(p);
    EXPECT_EQ(log.Count("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!"), 1);

    void* old = job.Allocate(100, 16);
    for (int frame = 0; frame < 3; ++frame)
        job.FrameMaintenance(false);
    EXPECT_EQ(log.Count("more than 4 frames old"), 0);
    job.FrameMaintenance(false);
    EXPECT_EQ(log.Count("Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak"), 1);
    for (int frame = 0; frame < 8; ++frame)
        job.FrameMaintenance(false);
    EXPECT_EQ(log.Count("more than 4 frames old"), 1);
    job.FrameMaintenance(true);
    EXPECT_EQ(log.Count("Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance"), 1);
    job.Deallocate(old);
    job.FrameMaintenance(true);
    EXPECT_EQ(log.Count("remaining Allocations"), 1);
}

TEST_F(JobAllocatorTest, ManyThreadsNeverShareMemory)
{
    ThreadsafeLinearAllocator shared(16 * 1024, 4, "SHARED", manager.get());
    std::atomic<int> corrupt{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back([&, t] {
            std::mt19937 random(t);
            std::vector<std::pair<unsigned char*, size_t>> live;
            for (int i = 0; i < 20000; ++i)
            {
                if (live.size() < 8)
                {
                    size_t size = 16 + random() % 600;
                    auto* p = static_cast<unsigned char*>(shared.Allocate(size, 16));
                    memset(p, t + 1, size);
                    live.emplace_back(p, size);
                }
                else
                {
                    auto [p, size] = live[random() % live.size()];
                    for (size_t k = 0; k < size; ++k)
                        if (p[k] != t + 1)
                            corrupt++;
                    shared.Deallocate(p);
                    live.erase(std::find(live.begin(), live.end(), std::make_pair(p, size)));
                }
            }
            for (auto& [p, size] : live)
                shared.Deallocate(p);
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(corrupt, 0);
    EXPECT_EQ(shared.GetOverflowCount(), 0);
    EXPECT_EQ(shared.GetAllocatedMemorySize(), 0u);
}
