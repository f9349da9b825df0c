/*
 * Exercises two temporary allocators and checks their counters, addresses and log messages. The
 * stack tests free and resize blocks below the top, then ask for more than the block can hold. The
 * job tests share a fixture with two small blocks and add larger allocators, whose threads serve
 * small requests from chunks they hold. The last two tests free memory on other threads than the
 * one that allocated it, and read the totals once those threads are joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include "Tests/Runtime/Memory/MemoryLogCapture.h"
#include "Tests/Runtime/Memory/ManagerFixture.h"

TEST(StackAllocator, OutOfOrderFreesAreReclaimedWhenTheTopPops)
{
    // Declared before the allocator so that it is destroyed after it, since the allocator is built
    // from this manager.
    ManagedMemory manager;
    StackAllocator stack(4096, kMemTempOverflow, "STACK", manager.get());
    void* a = stack.Allocate(100, 16);
    void* b = stack.Allocate(200, 16);
    void* c = stack.Allocate(300, 16);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 3);
    // Three live allocations cost 48 bytes, so 16 each, reported apart from the requested sizes.
    EXPECT_EQ(stack.GetBookKeepingMemorySize(), 48u);
    stack.Deallocate(a);
    stack.Deallocate(b);
    EXPECT_FALSE(stack.IsEmpty());
    // b's space is not reusable while c sits above it.
    void* d = stack.Allocate(16, 16);
    EXPECT_GT(d, c);
    stack.Deallocate(d);
    // c is the top again, so popping it also sweeps away b and a, which were freed earlier.
    stack.Deallocate(c);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 0);
    EXPECT_EQ(stack.Allocate(100, 16), a); // the whole block is free again
    stack.Deallocate(a);
    // 100 + 200 + 300 = 600. A freed block leaves the total at once, even while its space is
    // stuck: with d the total is 300 + 16 = 316. Counting a and b until c pops would give a peak
    // of 616.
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
    // top lies above low, so growing to 128 bytes needs a new place and a copy of the contents.
    char* moved = static_cast<char*>(stack.Reallocate(low, 128, 16));
    EXPECT_NE(moved, low);
    EXPECT_STREQ(moved, "low");
    // 1000 + 128 = 1128: the place that low moved out of no longer counts.
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 1128u);
    stack.Deallocate(top);
    stack.Deallocate(moved);
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(StackAllocator, RequestsLargerThanTheBlockUseTheFallbackLabel)
{
    ManagedMemory manager;
    BaseAllocator* overflow = manager->GetAllocator(kMemTempOverflow);
    // The fallback allocator may already hold allocations, so later checks compare with this count
    // instead of zero.
    const int before = overflow->GetNumberOfAllocations();
    StackAllocator stack(4096, kMemTempOverflow, "STACK", manager.get());
    void* inside = stack.Allocate(1000, 16);
    void* big = stack.Allocate(10000, 64);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(big) % 64, 0u);
    // InBlock covers the stack's own memory, while Contains also recognises pointers that came
    // from the fallback.
    EXPECT_FALSE(stack.InBlock(big));
    EXPECT_TRUE(stack.Contains(big));
    EXPECT_EQ(overflow->GetNumberOfAllocations(), before + 1);
    void* grown = stack.Reallocate(big, 20000, 64);
    EXPECT_EQ(stack.GetPtrSize(grown), 20000u);
    // Free the pointer that Reallocate returned, since resizing may move the data. The count then
    // drops to its starting value, so the resize left no second allocation behind.
    stack.Deallocate(grown);
    EXPECT_EQ(overflow->GetNumberOfAllocations(), before);
    stack.Deallocate(inside);
    EXPECT_TRUE(stack.IsEmpty());
}

namespace
{
    // GoogleTest builds a new fixture for each test, so the counts start afresh. Members are
    // initialised in declaration order, so manager must stay above job.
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
    // A block serves at most its size less the alignment and 16 more bytes: 4096 - 16 - 16 = 4064
    // fits at alignment 16 and 4065 overflows; at alignment 64 the limit is 4016.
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
        // The count covers live overflow allocations and is no running total; the expected 1 or 0
        // of the next case relies on that.
        EXPECT_EQ(job.GetOverflowCount(), 0);
    }
}

TEST_F(JobAllocatorTest, BlocksAreRecycledAndExhaustionOverflows)
{
    std::vector<void*> blocks;
    // Two requests take 3000 of 4096 bytes and a third would need 4500, so the two blocks hold
    // four requests and the last two overflow.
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
    // Small blocks have no per-thread fronts; large ones serve these sizes from a chunk, whose
    // hold on its block must count neither as allocated memory nor as a leak.
    ThreadsafeLinearAllocator large(256 * 1024, 2, "LARGE", manager.get());
    // The loop is meant to cover both allocation paths, so stop if the block sizes no longer
    // select them.
    ASSERT_FALSE(job.HasThreadFronts());
    ASSERT_TRUE(large.HasThreadFronts());
    for (ThreadsafeLinearAllocator* a : {&job, &large})
    {
        MemoryLogCapture log;
        void* p = a->Allocate(100, 16);
        a->Deallocate(p);
        // A deliberate second free: it must be logged once and leave the accounting alone, which
        // the zero total further down confirms.
        a->Deallocate(p);
        EXPECT_EQ(log.Count("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!"), 1);

        void* old = a->Allocate(100, 16);
        void* young = a->Allocate(200, 16);
        // Leaves old as the one live allocation, so the age message can only be about it.
        a->Deallocate(young);
        for (int frame = 0; frame < 3; ++frame)
            a->FrameMaintenance(false);
        EXPECT_EQ(log.Count("more than 4 frames old"), 0);
        // The fourth maintenance call after the allocation triggers the message; the eight that
        // follow must not repeat it.
        a->FrameMaintenance(false);
        EXPECT_EQ(log.Count("Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak"), 1);
        for (int frame = 0; frame < 8; ++frame)
            a->FrameMaintenance(false);
        EXPECT_EQ(log.Count("more than 4 frames old"), 1);
        EXPECT_GT(a->GetAllocatedMemorySize(), 0u);
        a->FrameMaintenance(true);
        EXPECT_EQ(log.Count("Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance"), 1);
        // A reported allocation can still be freed normally, and the total then returns to zero.
        a->Deallocate(old);
        EXPECT_EQ(a->GetAllocatedMemorySize(), 0u) << a->GetName();
        a->FrameMaintenance(true);
        EXPECT_EQ(log.Count("remaining Allocations"), 1) << a->GetName();
        for (int frame = 0; frame < 8; ++frame)
            a->FrameMaintenance(false);
        EXPECT_EQ(log.Count("more than 4 frames old"), 1) << a->GetName();
    }
}

TEST_F(JobAllocatorTest, ChunksOfEndedThreadsAndForeignFreesReleaseTheirBlocks)
{
    // Two blocks of 256 KiB: each round needs more than one block, so a chunk left held by an
    // ended thread, or a block not released after frees from another thread, makes later rounds
    // overflow.
    ThreadsafeLinearAllocator large(256 * 1024, 2, "LARGE", manager.get());
    for (int round = 0; round < 6; ++round)
    {
        std::vector<void*> blocks;
        std::thread([&] {
            // The sizes add up to 311,500 bytes a round, more than one block of 262,144 but less
            // than two.
            for (int i = 0; i < 600; ++i)
                blocks.push_back(large.Allocate(16 + (i * 37) % 1000, 16));
        }).join();
        // The thread has ended; its last chunk is still partly live and now freed from here.
        for (void* p : blocks)
        {
            ASSERT_TRUE(large.Contains(p));
            large.Deallocate(p);
        }
        EXPECT_EQ(large.GetOverflowCount(), 0) << round;
        EXPECT_EQ(large.GetAllocatedMemorySize(), 0u) << round;
        EXPECT_EQ(large.GetBlockCount(), 2);
    }
    // Both blocks are free again: each takes a request of a whole block.
    void* whole[2] = {large.Allocate(256 * 1024 - 32, 16), large.Allocate(256 * 1024 - 32, 16)};
    // Each request is the largest that fits at alignment 16, so even one chunk still held in a
    // block would show up as an overflow.
    EXPECT_EQ(large.GetOverflowCount(), 0);
    large.Deallocate(whole[0]);
    large.Deallocate(whole[1]);
    // A chunk that the main thread keeps as its own, and frees from its own chunk.
    void* mine = large.Allocate(64, 16);
    std::thread([&] { large.Deallocate(mine); }).join();
    void* again = large.Allocate(64, 16);
    large.Deallocate(again);
    EXPECT_EQ(large.GetAllocatedMemorySize(), 0u);
}

TEST_F(JobAllocatorTest, ManyThreadsNeverShareMemory)
{
    // Small blocks (all direct) and large blocks (per-thread chunks); a quarter of the blocks
    // are handed to the next thread and freed there.
    for (int blockSize : {16 * 1024, 256 * 1024})
    {
        ThreadsafeLinearAllocator shared(blockSize, 4, "SHARED", manager.get());
        std::atomic<int> corrupt{0};
        constexpr int kThreads = 8;
        // One inbox per thread: the previous thread in the ring adds blocks under the mutex, and
        // the owner checks and frees them.
        struct Handoff
        {
            std::mutex mutex;
            std::vector<std::pair<unsigned char*, size_t>> items;
        };
        std::vector<Handoff> handoffs(kThreads);
        std::vector<std::thread> threads;
        // Each block is filled with one value from 1 to 8, the owner's index plus one, so a byte
        // that differs from the first was written through another allocation.
        auto check = [&](unsigned char* p, size_t size) {
            for (size_t k = 1; k < size; ++k)
                if (p[k] != p[0])
                    corrupt++;
        };
        for (int t = 0; t < kThreads; ++t)
        {
            threads.emplace_back([&, t] {
                std::mt19937 random(t);
                std::vector<std::pair<unsigned char*, size_t>> live;
                for (int i = 0; i < 20000; ++i)
                {
                    // Once eight blocks are live, steps alternate: i = 8 frees, 9 allocates, 10
                    // frees. Frees thus fall on even i, and those divisible by 4 (8, 12, 16) go to
                    // the next thread.
                    if (live.size() < 8)
                    {
                        size_t size = 16 + random() % 600;
                        auto* p = static_cast<unsigned char*>(shared.Allocate(size, 16));
                        memset(p, t + 1, size);
                        live.emplace_back(p, size);
                        continue;
                    }
                    size_t k = random() % live.size();
                    auto [p, size] = live[k];
                    live.erase(live.begin() + static_cast<std::ptrdiff_t>(k));
                    check(p, size);
                    if (i % 4 == 0)
                    {
                        Handoff& next = handoffs[(t + 1) % kThreads];
                        // This lock is released at the end of the inner scope, before the thread
                        // locks its own inbox. No thread holds two inbox locks, so the ring cannot
                        // deadlock.
                        std::lock_guard<std::mutex> lock(next.mutex);
                        next.items.emplace_back(p, size);
                    }
                    else
                        shared.Deallocate(p);
                    Handoff& own = handoffs[t];
                    std::lock_guard<std::mutex> lock(own.mutex);
                    for (auto& [q, qsize] : own.items)
                    {
                        check(q, qsize);
                        shared.Deallocate(q);
                    }
                    own.items.clear();
                }
                for (auto& [p, size] : live)
                    shared.Deallocate(p);
            });
        }
        for (auto& th : threads)
            th.join();
        // A neighbour may add blocks after the owner's last pass over its inbox. With the threads
        // joined, these can be freed without a lock.
        for (Handoff& h : handoffs)
            for (auto& [p, size] : h.items)
                shared.Deallocate(p);
        EXPECT_EQ(corrupt, 0) << blockSize;
        EXPECT_EQ(shared.GetOverflowCount(), 0) << blockSize;
        EXPECT_EQ(shared.GetAllocatedMemorySize(), 0u) << blockSize;
    }
}
