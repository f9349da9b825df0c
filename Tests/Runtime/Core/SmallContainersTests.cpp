#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Runtime/Core/AllocationLayout.h"
#include "Runtime/Core/DynamicBitset.h"
#include "Runtime/Core/PageAllocator.h"
#include "Runtime/Core/TempMemoryScope.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"

TEST(DynamicBitset, GrowWithTrueFillsOnlyTheNewBits)
{
    dynamic_bitset bits(33, false, kMemTest);
    bits.set(3);
    bits.resize(70, true);
    ASSERT_EQ(bits.num_words(), 3u);
    EXPECT_TRUE(bits.test(3));
    EXPECT_FALSE(bits.test(4));
    for (size_t i = 33; i < 70; ++i)
        EXPECT_TRUE(bits.test(i)) << i;
    EXPECT_EQ(bits.words()[2], (1u << 6) - 1); // bits 64..69 set, 70 and above clear
    bits.resize(40);
    EXPECT_EQ(bits.words()[1], 0xFEu); // bit 32 was clear before the growth
    bits.resize(0);
    EXPECT_EQ(bits.words(), nullptr);
}

TEST(AllocationLayout, PlacesAlignedRegionsInOneBlock)
{
    struct Header
    {
        float* floats;
        uint8_t* bytes;
    };
    int* ints = nullptr;
    Header* header = nullptr;
    AllocationLayout layout;
    layout.Add(&ints, 3, 4);
    const int headerEntry = layout.Add(&header, 1, 16);
    layout.Add(reinterpret_cast<void*>(offsetof(Header, floats)), headerEntry, 2, sizeof(float), 4);
    EXPECT_EQ(layout.GetEntry(1).offset, 16u);
    EXPECT_EQ(layout.GetAlignment(), 16u);
    void* block = layout.Allocate(kMemTest);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(static_cast<void*>(ints), block);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(header) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<char*>(header->floats), reinterpret_cast<char*>(block) + 32);
    layout.AlignTo64();
    EXPECT_EQ(layout.GetTotalSize(), 64u);
    EXPECT_EQ(layout.GetAlignment(), 64u);
    FreeMemory(block, kMemTest);
}

namespace
{
bool ScratchIsOnHeap(size_t bytes)
{
    TempMemoryScope scope;
    void* p = TEMP_MEMORY_SCOPE_ALLOC(scope, bytes);
    static_cast<char*>(p)[bytes - 1] = 1;
    return scope.GetHeapPointer() != nullptr;
}
} // namespace

TEST(TempMemoryScope, StackBelowTwoThousandBytes)
{
    EXPECT_FALSE(ScratchIsOnHeap(1999));
    EXPECT_TRUE(ScratchIsOnHeap(2000));
}

TEST(PageAllocator, LimitMessageAndLargeBlocks)
{
    ConsoleCapture capture;
    PageAllocator allocator("Frame", kMemTest);
    for (int i = 0; i < PageAllocator::kMaxPages; ++i)
        ASSERT_NE(allocator.AllocatePage(16), nullptr);
    EXPECT_EQ(allocator.AllocatePage(16), nullptr);
    EXPECT_NE(capture.console.find("Frame Page Allocator out of memory. Maximum allowed memory: 256.0 MB"), std::string::npos);
    allocator.FreeAllPages();
    EXPECT_EQ(allocator.GetPageCount(), 0);

    LinearBlockBuffer buffer(allocator);
    EXPECT_EQ(allocator.GetPageCount(), 1); // a buffer starts with its first page
    void* small = buffer.Allocate(5);
    EXPECT_EQ(buffer.GetPageSize(), 32768u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(small) % 64, 0u);
    EXPECT_EQ(static_cast<char*>(buffer.Allocate(1)), static_cast<char*>(small) + 8);
    buffer.Allocate(40000);
    EXPECT_EQ(buffer.GetPageSize(), 40000u);
    EXPECT_EQ(allocator.GetPageCount(), 2);
}

// Blocks near a page's end: a block that fits (after rounding to 8) comes from the page, one that
// does not starts a new page; an empty block is the current position; a size that cannot be
// rounded is refused without a page.
TEST(PageAllocator, LinearBlocksAtThePageEnd)
{
    struct Case
    {
        uint32_t remaining; // bytes left in the page before the block
        size_t size;
        bool samePage;
    };
    const Case cases[] = {{16, 16, true}, {16, 9, true}, {16, 17, false}, {8, 8, true}, {8, 1, true}, {8, 9, false},
        {0, 1, false}, {0, 0, true}, {32768, 32768, true}, {32768, 32769, false}};
    for (const Case& c : cases)
    {
        PageAllocator allocator("Frame", kMemTest);
        LinearBlockBuffer buffer(allocator);
        char* const page = static_cast<char*>(static_cast<void*>(buffer.GetPage()));
        if (c.remaining < 32768)
            buffer.Allocate(32768 - c.remaining);
        char* const block = static_cast<char*>(buffer.Allocate(c.size));
        if (c.samePage)
        {
            EXPECT_EQ(block, page + (32768 - c.remaining)) << c.remaining << " " << c.size;
            EXPECT_EQ(buffer.GetUsed(), 32768 - c.remaining + ((c.size + 7) & ~size_t(7))) << c.remaining << " " << c.size;
            EXPECT_EQ(allocator.GetPageCount(), 1) << c.remaining << " " << c.size;
        }
        else
        {
            EXPECT_EQ(block, static_cast<char*>(static_cast<void*>(buffer.GetPage()))) << c.remaining << " " << c.size;
            EXPECT_EQ(allocator.GetPageCount(), 2) << c.remaining << " " << c.size;
            EXPECT_EQ(buffer.GetUsed(), (c.size + 7) & ~size_t(7)) << c.remaining << " " << c.size;
        }
    }
    PageAllocator allocator("Frame", kMemTest);
    LinearBlockBuffer buffer(allocator);
    EXPECT_EQ(buffer.Allocate(SIZE_MAX), nullptr);
    EXPECT_EQ(allocator.GetPageCount(), 1);
}
