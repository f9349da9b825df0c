// The single-producer, single-consumer block queue: order, growth, blocks that elements do not
// fill, the byte limit, and two threads at once.
#include "Runtime/SceneManager/BlockFifo.h"

#include <cstdint>
#include <thread>

#include <gtest/gtest.h>

namespace
{
// Twelve bytes do not divide a power-of-two block, so elements leave a gap at its end.
struct Twelve
{
    int32_t a, b, c;
};
} // namespace

TEST(BlockFifo, KeepsOrderAcrossBlocksAndDoublesItsCapacity)
{
    // 12-byte elements leave 8 empty bytes at the end of a 32-byte block, 4 in a 64-byte one.
    const struct
    {
        uint32_t firstBlock;
        int count;
        // With 32 bytes first, the blocks are 32, 32, 64, 128, 256, 512 and 1024 bytes and hold 2,
        // 2, 5, 10, 21, 42 and 85 elements. Five elements therefore reach the third block; the
        // first six hold 82, so 100 elements need the seventh.
        uint32_t blocksWhenFull;
    } cases[] = {{32, 2, 1}, {32, 5, 3}, {32, 100, 7}, {4096, 10, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.firstBlock << " bytes, " << c.count << " elements");
        BlockFifo fifo(kMemSerialization, c.firstBlock);
        for (int i = 0; i < c.count; ++i)
            ASSERT_TRUE(fifo.Push(Twelve{i, -i, i * 3}));
        EXPECT_EQ(fifo.GetBlockCount(), c.blocksWhenFull);
        // Each new block is the size of all before it.
        uint32_t capacity = c.firstBlock;
        for (uint32_t i = 1; i < c.blocksWhenFull; ++i)
            capacity *= 2;
        EXPECT_EQ(fifo.GetCapacity(), capacity);
        for (int i = 0; i < c.count; ++i)
        {
            Twelve value{};
            ASSERT_TRUE(fifo.Peek(value));
            EXPECT_EQ(value.a, i);
            EXPECT_EQ(value.b, -i);
            EXPECT_EQ(value.c, i * 3);
            // Peek leaves the element in place, so without this Pop the next round would read the
            // same one again.
            fifo.Pop<Twelve>();
        }
        Twelve none{};
        EXPECT_FALSE(fifo.Peek(none));
        EXPECT_TRUE(fifo.IsEmpty<Twelve>());
        EXPECT_EQ(fifo.GetUsedBytes(), 0u);
        // The consumer never frees the block the producer writes to.
        EXPECT_EQ(fifo.GetBlockCount(), 1u);
        EXPECT_TRUE(fifo.Push(Twelve{7, 8, 9}));
        ASSERT_TRUE(fifo.Peek(none));
        EXPECT_EQ(none.a, 7);
    }
}

TEST(BlockFifo, AConsumerThatKeepsUpReusesOneBlockAndReleaseStartsOver)
{
    // The 1000 values take 4000 bytes in total, yet 64 are enough because each value is popped
    // before the next push.
    BlockFifo fifo(kMemSerialization, 64);
    for (int32_t i = 0; i < 1000; ++i)
    {
        ASSERT_TRUE(fifo.Push(i));
        int32_t value = -1;
        ASSERT_TRUE(fifo.Peek(value));
        EXPECT_EQ(value, i);
        fifo.Pop<int32_t>();
    }
    EXPECT_EQ(fifo.GetBlockCount(), 1u);
    EXPECT_EQ(fifo.GetCapacity(), 64u);

    // Leaves one unread value, so Release has to drop data and not just an empty block.
    fifo.Push(int32_t{1});
    fifo.Release();
    EXPECT_EQ(fifo.GetBlockCount(), 0u);
    EXPECT_EQ(fifo.GetCapacity(), 0u);
    EXPECT_TRUE(fifo.IsEmpty<int32_t>());
    fifo.Pop<int32_t>(); // nothing to pop: nothing happens
    EXPECT_TRUE(fifo.Push(int32_t{5}));
    int32_t value = 0;
    ASSERT_TRUE(fifo.Peek(value));
    EXPECT_EQ(value, 5);
}

TEST(BlockFifo, TheByteLimitRefusesPushesAndNeverPads)
{
    BlockFifo fifo(kMemSerialization, 16, 48);
    int pushed = 0;
    while (fifo.Push(Twelve{pushed, 0, 0}))
        ++pushed;
    EXPECT_EQ(pushed, 3) << "each of the first three after 4 empty bytes at a block end but the first; a fourth passes 48";
    // Elements lie at 0 to 12, 16 to 28 and 32 to 44. A fourth would end at 56, past 48, and the
    // refused push leaves the count at 44.
    EXPECT_EQ(fifo.GetUsedBytes(), 44u);
    Twelve value{};
    for (int i = 0; i < pushed; ++i)
    {
        ASSERT_TRUE(fifo.Peek(value));
        EXPECT_EQ(value.a, i);
        fifo.Pop<Twelve>();
    }
    // Draining the queue makes room under the limit again.
    EXPECT_TRUE(fifo.Push(Twelve{9, 0, 0}));
}

TEST(BlockFifo, TwoThreadsPassTenMillionValuesInOrder)
{
    constexpr int32_t kCount = 10000000;
    BlockFifo fifo(kMemSerialization, 4096);
    std::thread producer([&fifo]() {
        for (int32_t i = 0; i < kCount; ++i)
        {
            while (!fifo.Push(i))
                std::this_thread::yield();
        }
    });
    int32_t expected = 0;
    // Kept as a flag because an ASSERT would leave the test while the producer is still joinable,
    // which ends the process. A wrong value still lets the loop drain the queue.
    bool inOrder = true;
    while (expected < kCount)
    {
        int32_t value = 0;
        if (!fifo.Peek(value))
        {
            std::this_thread::yield();
            continue;
        }
        inOrder = inOrder && value == expected;
        fifo.Pop<int32_t>();
        ++expected;
    }
    // Joined before the queue goes out of scope, as the producer uses it by reference.
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(fifo.IsEmpty<int32_t>());
    EXPECT_EQ(fifo.GetUsedBytes(), 0u);
}
