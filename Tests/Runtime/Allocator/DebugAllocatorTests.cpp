/*
 * Checks that a debug block ends against a guard page, so that a stray access faults at the
 * faulting instruction. The first test measures where blocks end and follows the counters back to
 * zero. The death tests then run the same 64-byte block under guard modes 2, 1 and 0, which stop
 * reads and writes, writes only, and neither.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "Platform/Memory/PlatformMemory.h"
#include "Runtime/Allocator/DebugAllocator.h"

TEST(DebugAllocator, BlocksEndAtTheGuardPage)
{
    DebugAllocator allocator("ALLOC_DEBUG");
    const size_t page = platform::PageSize();
    // Sizes are multiples of the alignment, so the block's end is aligned too. For 16 and 64 that
    // leaves no slack before the page; 48 does not divide a page, so up to 47 bytes may remain.
    for (size_t align : {16, 48, 64})
    {
        size_t size = align * 5;
        char* p = static_cast<char*>(allocator.Allocate(size, align));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u);
        size_t slack = (page - reinterpret_cast<uintptr_t>(p + size) % page) % page;
        EXPECT_LT(slack, align);
        memset(p, 7, size);
        EXPECT_TRUE(allocator.Contains(p));
        EXPECT_EQ(allocator.GetPtrSize(p), size);
        EXPECT_EQ(allocator.GetAllocatedMemorySize(), size);
        EXPECT_GE(allocator.GetReservedMemorySize(), size + page + 16);
        char* q = static_cast<char*>(allocator.Reallocate(p, size * 2, align));
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q[size - 1], 7);
        allocator.Deallocate(q);
    }
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 0u);
    void* foreign = calloc(1, 64);
    EXPECT_FALSE(allocator.Contains(foreign));
    EXPECT_FALSE(allocator.Contains(nullptr));
    free(foreign);
}

namespace
{
    // With 64 bytes at alignment 16 there is no slack, so p[64] is the first byte of the guard
    // page.
    char* BlockEndingAtGuard(DebugAllocator& allocator, int mode)
    {
        allocator.SetGuardMode(mode);
        return static_cast<char*>(allocator.Allocate(64, 16));
    }
}

TEST(DebugAllocatorDeathTest, GuardPageCatchesAccessPastTheEnd)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DebugAllocator allocator("ALLOC_DEBUG");
    EXPECT_DEATH({ volatile char* p = BlockEndingAtGuard(allocator, 2); (void)p[64]; }, "");
    EXPECT_DEATH({ volatile char* p = BlockEndingAtGuard(allocator, 2); p[64] = 1; }, "");
    EXPECT_DEATH({ volatile char* p = BlockEndingAtGuard(allocator, 1); p[64] = 1; }, "");

    // Read-only guard: reading past the end is allowed; writable guard: writing too.
    volatile char* readOnly = BlockEndingAtGuard(allocator, 1);
    EXPECT_EQ(readOnly[64], 0);
    volatile char* writable = BlockEndingAtGuard(allocator, 0);
    writable[64] = 1;
    EXPECT_EQ(writable[64], 1);
    allocator.Deallocate(const_cast<char*>(readOnly));
    allocator.Deallocate(const_cast<char*>(writable));
}
