/*
 * Checks aligned allocation, the registry that recognises its blocks, and page mapping. Allocation
 * enters a block in the registry, size lookups and frees go through it by address, and a free
 * takes the block out again. The live count is shared by the process, so the tests give their
 * blocks back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/Memory/PlatformMemory.h"

TEST(PlatformMemory, AlignedBlocksOfAnyMultipleOfSixteen)
{
    const size_t before = platform::AlignedBlockCount();
    struct Case { size_t align; size_t expected; };
    // Below 16 the alignment is raised to 16. Multiples of 16 such as 48 and 80 hold although they
    // are not powers of two, and 50 goes up to 64.
    const Case cases[] = {{0, 16}, {1, 16}, {8, 16}, {16, 16}, {48, 48}, {64, 64}, {80, 80}, {4096, 4096}, {50, 64}};
    std::vector<void*> blocks;
    for (const Case& c : cases)
    {
        void* p = platform::AlignedAllocate(200, c.align);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.expected, 0u) << c.align;
        memset(p, 1, 200);
        EXPECT_EQ(platform::AlignedBlockSize(p), 200u);
        blocks.push_back(p);
    }
    EXPECT_EQ(platform::AlignedBlockCount(), before + blocks.size());
    for (void* p : blocks)
    {
        EXPECT_TRUE(platform::AlignedFree(p));
        EXPECT_EQ(platform::AlignedBlockSize(p), 0u);
    }
    EXPECT_EQ(platform::AlignedBlockCount(), before);
    // Adding 16 bytes of padding to this size would wrap round to 7, so the request has to fail
    // before any such sum is used.
    EXPECT_EQ(platform::AlignedAllocate(SIZE_MAX - 8, 16), nullptr);
}

TEST(PlatformMemory, BlockSizeIsZeroForPointersItDidNotHandOut)
{
    void* mine = platform::AlignedAllocate(64, 16);
    void* foreign = calloc(1, 64);
    int local = 0;
    EXPECT_EQ(platform::AlignedBlockSize(foreign), 0u);
    EXPECT_EQ(platform::AlignedBlockSize(&local), 0u);
    // Aligned and inside a live block, yet unknown: lookups match the start address alone.
    EXPECT_EQ(platform::AlignedBlockSize(static_cast<char*>(mine) + 16), 0u);
    EXPECT_EQ(platform::AlignedBlockSize(nullptr), 0u);
    EXPECT_FALSE(platform::AlignedFree(foreign));
    EXPECT_FALSE(platform::AlignedFree(nullptr));
    free(foreign);
    platform::AlignedFree(mine);
}

TEST(PlatformMemory, RegistryGrowsPastItsFirstTables)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 50000; ++i)
        blocks.push_back(platform::AlignedAllocate(16, 16));
    for (void* p : blocks)
        ASSERT_EQ(platform::AlignedBlockSize(p), 16u);
    // Removing every other block must leave its neighbours findable, which the next loop checks.
    for (size_t i = 0; i < blocks.size(); i += 2)
        platform::AlignedFree(blocks[i]);
    for (size_t i = 1; i < blocks.size(); i += 2)
        ASSERT_EQ(platform::AlignedBlockSize(blocks[i]), 16u);
    for (size_t i = 1; i < blocks.size(); i += 2)
        platform::AlignedFree(blocks[i]);
}

TEST(PlatformMemory, MappingsAndProtection)
{
    const size_t page = platform::PageSize();
    EXPECT_GE(page, 4096u);
    char* p = static_cast<char*>(platform::MapAnonymous(nullptr, 2 * page));
    ASSERT_NE(p, nullptr);
    p[0] = 1;
    p[page] = 2;
    EXPECT_TRUE(platform::Protect(p + page, page, platform::PageAccess::kReadOnly));
    EXPECT_EQ(p[page], 2);
    EXPECT_TRUE(platform::AdviseNotNeeded(p, page));
    EXPECT_EQ(p[0], 0); // anonymous pages read back as zero once dropped
    EXPECT_TRUE(platform::Unmap(p, 2 * page));
}
