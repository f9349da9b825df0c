/*
 * Checks the arithmetic that shares a number of indices among jobs, and the bookkeeping for blocks
 * that are only partly filled. The split rounds the range size up, so the last range may be short
 * and there may be fewer ranges than jobs. The other functions append to blocks, take elements
 * from the end and find the end of the used part, working only on arrays the caller passes in.
 */
#include "Runtime/Jobs/BlockRange.h"

#include <gtest/gtest.h>

namespace
{
TEST(BlockRange, CalculateJobCount)
{
    struct Case
    {
        int workers, indices, minimum, expected;
    };
    // The result is the smallest of 2 x workers + 2, the indices over the minimum rounded up, and
    // 16, but at least 1. With 20 workers the first would be 42, so 16 wins.
    const Case cases[] = {
        {3, 1000, 10, 8},   // 2 × 3 + 2
        {0, 1000, 10, 1},   // no workers
        {3, 5, 10, 1},      // m > N
        {3, 35, 10, 4},     // ⌈35 / 10⌉
        {20, 100000, 1, 16}, // never above 16
        {3, 0, 10, 1},      // no indices
        {3, 100, 0, 1},     // m = 0: one job, no division
        {3, 100, -4, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalculateJobCount(c.workers, c.indices, c.minimum), c.expected)
            << c.workers << " workers, N " << c.indices << ", m " << c.minimum;
}

TEST(BlockRange, SplitIntoBlockRanges)
{
    BlockRange ranges[16];
    ASSERT_EQ(SplitIntoBlockRanges(ranges, 10, 3), 3);
    // 10 over 3 rounds up to 4, which leaves 2 for the last range.
    const int expected[3][2] = {{0, 4}, {4, 4}, {8, 2}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(ranges[i].startIndex, expected[i][0]);
        EXPECT_EQ(ranges[i].rangeSize, expected[i][1]);
        EXPECT_EQ(ranges[i].rangesTotal, 3);
    }
    // Fewer ranges than jobs when the sizes round up: 10 into 4 jobs gives sizes 3, 3, 3, 1.
    EXPECT_EQ(SplitIntoBlockRanges(ranges, 10, 4), 4);
    // 9 over 4 rounds up to 3, so three ranges already hold everything and no empty fourth one is
    // made.
    EXPECT_EQ(SplitIntoBlockRanges(ranges, 9, 4), 3);
    EXPECT_EQ(ranges[2].rangeSize, 3);
    EXPECT_EQ(SplitIntoBlockRanges(ranges, 3, 16), 3);

    EXPECT_EQ(SplitIntoBlockRanges(ranges, 0, 3), 0);
    EXPECT_EQ(SplitIntoBlockRanges(ranges, 10, 0), 0);
    EXPECT_EQ(SplitIntoBlockRanges(ranges, -1, 3), 0);

    // Without a job system there are no workers: one range.
    ASSERT_EQ(SplitIntoBlockRangesWithMinIndices(ranges, 1000, 10), 1);
    EXPECT_EQ(ranges[0].rangeSize, 1000);
}

TEST(BlockRange, BlockBookkeeping)
{
    // Four blocks with room for 5 items each. Each piece tells which block it went to, where in
    // that block it starts and how many items it holds.
    int counts[4] = {0, 0, 0, 0};
    BlockRangeAppend pieces[4];
    ASSERT_EQ(AppendToBlocks(counts, 4, 5, 3, pieces, 4), 1);
    EXPECT_EQ(pieces[0].start, 0);
    EXPECT_EQ(pieces[0].count, 3);
    EXPECT_EQ(pieces[0].group, 0);

    // 9 more: 2 fill block 0, 5 fill block 1, 2 open block 2.
    ASSERT_EQ(AppendToBlocks(counts, 4, 5, 9, pieces, 4), 3);
    EXPECT_EQ(pieces[0].start, 3);
    EXPECT_EQ(pieces[0].count, 2);
    EXPECT_EQ(pieces[1].group, 1);
    EXPECT_EQ(pieces[1].count, 5);
    EXPECT_EQ(pieces[2].group, 2);
    EXPECT_EQ(pieces[2].count, 2);
    // Block 2 is the last one in use and holds 2: 2 x 5 + 2 = 12.
    EXPECT_EQ(BlocksEndIndex(counts, 4, 5), 12);

    // Returns the block that lost an item, here the last non-empty one after block 0.
    EXPECT_EQ(RemoveLastFromBlocksAbove(counts, 4, 0), 2);
    EXPECT_EQ(counts[2], 1);
    // Only block 3 lies above block 2 and it is empty, so there is nothing to remove.
    EXPECT_EQ(RemoveLastFromBlocksAbove(counts, 4, 2), -1);

    // Items beyond the last block are not placed.
    int small[1] = {4};
    // Only 1 of the 3 items fits; the call still reports one piece.
    EXPECT_EQ(AppendToBlocks(small, 1, 5, 3, pieces, 4), 1);
    EXPECT_EQ(small[0], 5);
    int empty[2] = {0, 0};
    EXPECT_EQ(BlocksEndIndex(empty, 2, 5), 0);
}

TEST(BlockRange, CompactingRangesTakesFromTheLastNonEmptyLaterRange)
{
    // Three blocks of ten that hold 10, 4 and 3 elements.
    BlockRange ranges[3] = {{0, 10, 3}, {10, 4, 3}, {20, 3, 3}};
    EXPECT_EQ(GetBlockRangesEnd(ranges, 3), 23);
    // Returns the last index in use, 20 + 3 - 1, and shortens that range by one, so each call
    // changes what the next one finds.
    EXPECT_EQ(PopLastIndexOfLaterRange(ranges, 3, 1), 22);
    EXPECT_EQ(PopLastIndexOfLaterRange(ranges, 3, 0), 21);
    EXPECT_EQ(PopLastIndexOfLaterRange(ranges, 3, 0), 20);
    EXPECT_EQ(ranges[2].rangeSize, 0);
    EXPECT_EQ(PopLastIndexOfLaterRange(ranges, 3, 0), 13) << "the empty last block is passed over";
    EXPECT_EQ(PopLastIndexOfLaterRange(ranges, 3, 1), -1);
    // Range 1 is down to 3 elements: 10 + 3 = 13.
    EXPECT_EQ(GetBlockRangesEnd(ranges, 3), 13);
    BlockRange none[2] = {{0, 0, 2}, {5, 0, 2}};
    // Empty ranges do not count, even one that starts at 5.
    EXPECT_EQ(GetBlockRangesEnd(none, 2), 0);
}
}
