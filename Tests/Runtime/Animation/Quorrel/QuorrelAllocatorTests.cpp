// Quorrel allocators: chained block sizes and growth, reserve, free-all, the in-place bump
// allocator's bounds and the forwarding allocator.
#include <gtest/gtest.h>

#include "Runtime/Animation/Quorrel/Memory/ChainedAllocator.h"
#include "Runtime/Animation/Quorrel/Memory/InPlaceAllocator.h"
#include "Runtime/Animation/Quorrel/Memory/QuorrelAllocator.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

using quorrel::memory::ChainedAllocator;
using quorrel::memory::InPlaceAllocator;
using quorrel::memory::QuorrelAllocator;

TEST(QuorrelChainedAllocator, BlockRequestSizes)
{
    struct Case
    {
        uint64_t size, align, request;
    };
    // Requests below 4096 bytes get a capacity of 4096: at alignment 64 the data starts at 64, and
    // 64 + 4096 = 4160. Larger ones set the capacity themselves: 32 + 10001 = 10033, rounded up to
    // 10048.
    ChainedAllocator allocator(kMemAnimation);
    // Header 24, padding to align the data, capacity, padding to align the end.
    for (Case c : {Case{10, 4, 4128}, Case{4096, 16, 4128}, Case{10, 64, 4160}, Case{10000, 16, 10032}, Case{10001, 16, 10048}})
        EXPECT_EQ(allocator.BlockRequestSize(c.size, c.align), c.request) << c.size << " " << c.align;
    // A size of 2^60 is answered with 0, which stands for a refused request and not for an empty
    // block.
    EXPECT_EQ(allocator.BlockRequestSize(uint64_t(1) << 60, 16), 0u);
}

TEST(QuorrelChainedAllocator, GrowsByBlocksAndFreesAll)
{
    ChainedAllocator allocator(kMemAnimation);
    allocator.FreeAll(); // never allocated: nothing happens
    EXPECT_EQ(allocator.GetHead(), nullptr);

    void* first = allocator.Allocate(10, 4);
    ASSERT_NE(first, nullptr);
    const ChainedAllocator::Block* head = allocator.GetHead();
    EXPECT_EQ(head->capacity, 4096u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first), head->dataStart);
    EXPECT_EQ(head->dataStart, quorrel::memory::AlignAddress(reinterpret_cast<uintptr_t>(head) + 24, 4));

    // Freeing a single pointer leaves the cursor in place; the memory comes back only with
    // FreeAll.
    const uintptr_t cursor = allocator.GetCursor();
    allocator.Deallocate(first);
    EXPECT_EQ(allocator.GetCursor(), cursor);

    // The first 10 bytes put the next 4-aligned offset at 12, and 12 + 4090 = 4102 exceeds 4096. A
    // second block is chained on, while the head stays the first one.
    void* second = allocator.Allocate(4090, 4);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(allocator.GetTail(), head);
    EXPECT_EQ(head->next, allocator.GetTail());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(second), allocator.GetTail()->dataStart);

    // Larger than the usual 4096, so the new block's capacity is exactly the requested size.
    void* big = allocator.Allocate(10000, 16);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(allocator.GetTail()->capacity, 10000u);

    allocator.FreeAll();
    EXPECT_EQ(allocator.GetHead(), nullptr);
    EXPECT_EQ(allocator.GetTail(), nullptr);
    EXPECT_EQ(allocator.GetCursor(), 0u);

    // After FreeAll the allocator can be used again and starts a new chain.
    void* aligned = allocator.Allocate(8, 64);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
    // Has to exist before the failing call, or the error message would not be captured.
    LogCapture log;
    EXPECT_EQ(allocator.Allocate(8, 3), nullptr); // not a power of two
    EXPECT_EQ(log.CountContaining("alignment must be a power of two"), 1u);
}

TEST(QuorrelChainedAllocator, Reserve)
{
    ChainedAllocator allocator(kMemAnimation);
    EXPECT_TRUE(allocator.Reserve(0));
    EXPECT_EQ(allocator.GetHead(), nullptr);

    ASSERT_TRUE(allocator.Reserve(100));
    const ChainedAllocator::Block* reserved = allocator.GetHead();
    EXPECT_EQ(allocator.GetTail(), reserved);
    EXPECT_EQ(reserved->capacity, 100u);
    EXPECT_EQ(reserved->next, nullptr);
    // The 24-byte header is padded to 32, so reserved data starts on a 16-byte boundary.
    EXPECT_EQ(reserved->dataStart, reinterpret_cast<uintptr_t>(reserved) + 32);
    EXPECT_EQ(allocator.GetCursor(), reserved->dataStart);

    // Fills the reserved block, then continues in an ordinary block.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(allocator.Allocate(96, 16)), reserved->dataStart);
    // 96 of the 100 reserved bytes are taken, and 16 more would end at 112, so an ordinary block
    // of 4096 follows.
    allocator.Allocate(16, 16);
    EXPECT_EQ(allocator.GetTail()->capacity, 4096u);

    // A reserve on a chain appends after the tail, with exactly the reserved capacity.
    const ChainedAllocator::Block* before = allocator.GetTail();
    ASSERT_TRUE(allocator.Reserve(40));
    EXPECT_EQ(before->next, allocator.GetTail());
    EXPECT_EQ(allocator.GetTail()->capacity, 40u);

    // Sizes that cannot be real are refused and change nothing.
    EXPECT_FALSE(allocator.Reserve(uint64_t(1) << 60));
    EXPECT_EQ(allocator.GetTail()->capacity, 40u);
}

TEST(QuorrelInPlaceAllocator, ServesItsBufferExactly)
{
    alignas(16) unsigned char buffer[96];
    InPlaceAllocator allocator(buffer, sizeof(buffer));
    EXPECT_EQ(allocator.Allocate(96, 8), buffer);
    const uintptr_t cursor = allocator.GetCursor();
    // The buffer is exactly full, so even one byte is refused, and the cursor check below shows
    // that a failed request uses up nothing.
    EXPECT_EQ(allocator.Allocate(1, 1), nullptr);
    EXPECT_EQ(allocator.GetCursor(), cursor);

    // Starting 4 bytes into the aligned buffer makes the allocator skip ahead to offset 16 for a
    // 16-byte alignment. The 8 bytes end at 24.
    InPlaceAllocator second(buffer + 4, 92);
    EXPECT_EQ(second.Allocate(8, 16), buffer + 16);
    EXPECT_EQ(second.Allocate(80, 4), nullptr); // 24 + 80 > 96
    // 24 + 72 = 96 reaches the end exactly. It succeeds because the refused request before it did
    // not move the cursor.
    EXPECT_EQ(second.Allocate(72, 4), buffer + 24);
}

TEST(QuorrelAllocatorForwarding, AllocatesUnderItsLabel)
{
    QuorrelAllocator allocator(kMemAnimation);
    void* p = allocator.Allocate(100, 64);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    allocator.Deallocate(p);
}
