#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <vector>

#include "Runtime/Allocator/AllocationHeader.h"
#include "Runtime/Allocator/OndrelDefaultAllocator.h"

using DefaultAllocator = OndrelDefaultAllocator<LowLevelAllocator>;

TEST(OndrelDefaultAllocator, AlignedBlockHasGapFillAndHeader)
{
    DefaultAllocator allocator("TEST");
    for (size_t align : {16, 48, 64, 256})
    {
        unsigned char* p = static_cast<unsigned char*>(allocator.Allocate(100, align));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u) << align;
        EXPECT_EQ(allocation_header::Size(p), 100u);
        EXPECT_EQ(allocator.GetPtrSize(p), 100u);
        size_t gap = allocation_header::Gap(p);
        unsigned char* raw = static_cast<unsigned char*>(allocation_header::Raw(p));
        EXPECT_EQ(raw + gap + 8, p);
        for (size_t i = 0; i + 4 < gap; ++i)
            EXPECT_EQ(raw[i], 0xAA) << "align " << align << " byte " << i;
        EXPECT_EQ(allocator.GetAllocatedMemorySize(), 100u);
        allocator.Deallocate(p);
    }
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), 100u);
}

TEST(OndrelDefaultAllocator, ReallocateKeepsDataWhenTheGapChanges)
{
    DefaultAllocator allocator("TEST");
    char* p = static_cast<char*>(allocator.Allocate(64, 16));
    for (int i = 0; i < 64; ++i)
        p[i] = static_cast<char>(i);
    char* q = static_cast<char*>(allocator.Reallocate(p, 4000, 64));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 64, 0u);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(q[i], static_cast<char>(i));
    char* r = static_cast<char*>(allocator.Reallocate(q, 10, 16));
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(r[i], static_cast<char>(i));
    EXPECT_FALSE(allocator.Contains(q == r ? nullptr : q));
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 10u);
    allocator.Deallocate(r);
}

TEST(OndrelDefaultAllocator, TablesAreReleasedAsTheyEmpty)
{
    DefaultAllocator allocator("TEST");
    // Asking about an address in a region never seen claims nothing.
    EXPECT_FALSE(allocator.Contains(reinterpret_cast<void*>(uintptr_t(0x5000) << 32)));
    EXPECT_EQ(allocator.GetRegionCount(), 0);
    std::vector<void*> blocks;
    for (int i = 0; i < 200; ++i)
        blocks.push_back(allocator.Allocate(16 + i * 8, 16));
    size_t tables = allocator.GetBookKeepingMemorySize() - 200 * DefaultAllocator::kBookKeepingPerBlock;
    EXPECT_GE(tables, DefaultAllocator::kRootTableSize + DefaultAllocator::kSecondTableSize + DefaultAllocator::kThirdTableSize + DefaultAllocator::kLeafTableSize);
    EXPECT_EQ(allocator.GetReservedMemorySize(), allocator.GetAllocatedMemorySize() + 200 * DefaultAllocator::kBookKeepingPerBlock);

    void* foreign = calloc(1, 64);
    EXPECT_FALSE(allocator.Contains(foreign));
    EXPECT_FALSE(allocator.Contains(static_cast<char*>(blocks[0]) + 16));
    EXPECT_FALSE(allocator.Contains(nullptr));
    free(foreign);

    for (void* p : blocks)
    {
        EXPECT_TRUE(allocator.Contains(p));
        allocator.Deallocate(p);
        EXPECT_FALSE(allocator.Contains(p));
    }
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetRegionCount(), 0);
    allocator.Deallocate(nullptr);
}

namespace
{
    // Hands out each block in a 4 GiB region of its own, far from the ordinary heap.
    struct SpreadPolicy
    {
        static inline int next = 0;
        static void* Malloc(size_t size)
        {
            for (int attempt = 0; attempt < 64; ++attempt)
            {
                uintptr_t address = (uintptr_t(0x3000) + uintptr_t(next++)) << 32;
                void* p = mmap(reinterpret_cast<void*>(address), size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
                if (p != MAP_FAILED && p == reinterpret_cast<void*>(address))
                    return p;
                if (p != MAP_FAILED)
                    munmap(p, size);
            }
            return nullptr;
        }
        static void* Realloc(void*, size_t, size_t) { return nullptr; }
        static void* Calloc(size_t count, size_t size) { return calloc(count, size); }
        static void Free(void* p, size_t size)
        {
            if (!p)
                return;
            uintptr_t region = reinterpret_cast<uintptr_t>(p) >> 32;
            if (region >= 0x3000 && region < 0x3100)
                munmap(p, size);
            else
                free(p);
        }
    };
}

TEST(OndrelDefaultAllocator, EveryRegionIsRecognisedBeyondTheFirstFive)
{
    OndrelDefaultAllocator<SpreadPolicy> allocator("SPREAD");
    std::vector<void*> blocks;
    for (int i = 0; i < 9; ++i)
    {
        void* p = allocator.Allocate(100, 16);
        if (!p)
            GTEST_SKIP() << "no free 4 GiB regions to map into";
        blocks.push_back(p);
    }
    EXPECT_EQ(allocator.GetRegionCount(), 9);
    for (void* p : blocks)
        EXPECT_TRUE(allocator.Contains(p));
    for (void* p : blocks)
        allocator.Deallocate(p);
    EXPECT_EQ(allocator.GetRegionCount(), 0);
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
}
