/*
 * Tests a pool that takes memory in large bubbles and cuts them into blocks of one size. A bubble
 * is added only when a request finds no free block, so the count starts at 0 and returns there
 * after Release. The tests cover the size arithmetic, the order in which blocks are handed out,
 * and the refusal of requests that are too large.
 */
#include "Runtime/Utilities/MemoryPool.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <vector>

#include "Tests/Runtime/Logging/ConsoleCapture.h"

namespace
{
TEST(MemoryPool, BlockAndBubbleSizes)
{
    struct Case
    {
        uint32_t block, bubble;
        uint32_t expectedBlock, expectedBubble, expectedBlocksPerBubble;
    };
    // Bubbles round up to a multiple of 4,096 and hold whole blocks only: 4,096 / 320 is 12.8, so
    // 12 fit. A 10,000-byte block needs three times 4,096, and a bubble size of 0 becomes 4,096.
    const Case cases[] = {
        {4, 4096, 8, 4096, 512},      // blocks hold at least the free-list link
        {320, 3600, 320, 4096, 12},   // bubble rounded up to 4,096
        {320, 4096, 320, 4096, 12},
        {100, 4097, 100, 8192, 81},
        {10000, 4096, 10000, 12288, 1}, // block larger than the bubble: the bubble takes one block
        {12, 0, 12, 4096, 341},
    };
    for (const Case& c : cases)
    {
        MemoryPool pool(kMemDefault, false, "test", c.block, c.bubble);
        EXPECT_EQ(pool.GetBlockSize(), c.expectedBlock) << c.block << "/" << c.bubble;
        EXPECT_EQ(pool.GetBubbleSize(), c.expectedBubble) << c.block << "/" << c.bubble;
        EXPECT_EQ(pool.GetBlocksPerBubble(), c.expectedBlocksPerBubble) << c.block << "/" << c.bubble;
        EXPECT_EQ(pool.GetBubbleCount(), 0u);
        // Every pool can hand out and take back blocks, whatever its shape.
        void* block = pool.Allocate();
        ASSERT_NE(block, nullptr);
        // Filling the whole block overwrites any free-list link kept in it, so Deallocate has to
        // work without the old contents.
        std::memset(block, 0xAB, pool.GetBlockSize());
        pool.Deallocate(block);
    }
}

TEST(MemoryPool, ThirteenthBlockAddsABubbleAndFreedBlocksComeBackFirst)
{
    MemoryPool pool(kMemDefault, false, "test", 320, 3600);
    std::vector<void*> blocks;
    for (int i = 0; i < 12; ++i)
        blocks.push_back(pool.Allocate(320));
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
    // Blocks of a fresh bubble come in address order, 320 bytes apart.
    for (int i = 1; i < 12; ++i)
        EXPECT_EQ(static_cast<char*>(blocks[i]) - static_cast<char*>(blocks[i - 1]), 320);
    // The first bubble holds 12 blocks, so this request needs a second.
    blocks.push_back(pool.Allocate());
    EXPECT_EQ(pool.GetBubbleCount(), 2u);
    // A set drops duplicates, so a size of 13 proves that no block was handed out twice.
    EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), 13u);

    pool.Deallocate(blocks[3]);
    pool.Deallocate(blocks[7]);
    // The block freed last comes back first.
    EXPECT_EQ(pool.Allocate(), blocks[7]);
    EXPECT_EQ(pool.Allocate(), blocks[3]);
    pool.Deallocate(nullptr);

    // Release frees the bubbles although blocks are still handed out, so the pointers in blocks
    // must not be used from here on.
    pool.Release();
    EXPECT_EQ(pool.GetBubbleCount(), 0u);
    EXPECT_NE(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
}

TEST(MemoryPool, OversizedRequestsAreReportedAndRefused)
{
    ConsoleCapture log;
    MemoryPool pool(kMemDefault, false, "test", 320, 3600);
    EXPECT_EQ(pool.Allocate(321), nullptr);
    EXPECT_NE(log.console.find("requested larger amount than block size! requested: 321, blocksize: 320"), std::string::npos);
    // The refusal comes before a bubble is allocated.
    EXPECT_EQ(pool.GetBubbleCount(), 0u);
    EXPECT_NE(pool.Allocate(320), nullptr); // the pool stays usable
}
}
