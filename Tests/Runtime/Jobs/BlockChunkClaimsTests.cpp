/*
 * Checks how blocks of indices are cut into chunks and how callers claim them. Reset takes the
 * block ranges and cuts the chunks, TakeAll hands the caller each chunk nobody has claimed yet,
 * and SetProduced keeps a number per chunk that can be read back afterwards. The first two tests
 * check the cutting and the claiming order on one thread, and the last runs a pass on the job
 * system, with one job per block.
 */
#include "Runtime/Jobs/BlockChunkClaims.h"

#include <atomic>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

#include "Runtime/Jobs/BlockRange.h"
#include "Tests/Runtime/Jobs/JobTestFixture.h"

namespace
{
// Block sizes around the chunk size and the chunk limit: each block is cut into whole chunks
// that cover it once, in order, none empty.
TEST(BlockChunkClaims, ChunksCoverEachBlockOnceInOrder)
{
    struct Case
    {
        int size;
        int chunks;
    };
    // The count is the size divided by 64, rounded up and held to 8: 129 gives 3 and 511 gives 8.
    // Past 512 the chunks grow instead, so 1000 is still cut into 8 of about 125 each. An empty
    // block has no chunks.
    const Case cases[] = {
        {0, 0}, {1, 1}, {63, 1}, {64, 1}, {65, 2}, {128, 2}, {129, 3}, {511, 8}, {512, 8}, {513, 8},
        {1000, 8}, {1001, 8}, {9, 1},
    };
    BlockRange ranges[std::size(cases)];
    int start = 0;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        // The blocks lie end to end, so most start at an index other than 0 and a chunk position
        // that forgot the block's start would show.
        ranges[i] = BlockRange{start, cases[i].size, int(std::size(cases))};
        start += cases[i].size;
    }
    BlockChunkClaims claims;
    claims.Reset(ranges, int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const int b = int(i);
        ASSERT_EQ(claims.GetChunkCount(b), cases[i].chunks) << "size " << cases[i].size;
        int at = ranges[i].startIndex;
        for (int c = 0; c < claims.GetChunkCount(b); ++c)
        {
            // Each chunk must begin where the one before ended, which rules out both gaps and
            // overlaps.
            EXPECT_EQ(claims.ChunkBegin(b, c), at) << "size " << cases[i].size << ", chunk " << c;
            EXPECT_GT(claims.ChunkEnd(b, c), at) << "size " << cases[i].size << ", chunk " << c;
            // Smaller blocks are left out, since they may hold too few indices for the bound: a
            // block of 1 has a chunk of 1.
            if (cases[i].size >= BlockChunkClaims::kMinChunkSize * 2)
            {
                EXPECT_GE(claims.ChunkEnd(b, c) - at, BlockChunkClaims::kMinChunkSize / 2);
            }
            at = claims.ChunkEnd(b, c);
        }
        EXPECT_EQ(at, ranges[i].startIndex + cases[i].size) << "size " << cases[i].size;
    }
}

// One caller takes its own block's chunks first, then the other blocks' from the next one on,
// wrapping round; a later caller finds nothing; a reset hands everything out again.
TEST(BlockChunkClaims, ACallerTakesItsOwnBlockFirstThenHelpsTheOthers)
{
    BlockRange ranges[16];
    const int blocks = SplitIntoBlockRanges(ranges, 700, 4); // 175 each: 3 chunks
    ASSERT_EQ(blocks, 4);
    BlockChunkClaims claims;
    claims.Reset(ranges, blocks);
    std::vector<int> order;
    claims.TakeAll(2, [&](int block, int chunk, int begin, int end) {
        EXPECT_EQ(begin, claims.ChunkBegin(block, chunk));
        EXPECT_EQ(end, claims.ChunkEnd(block, chunk));
        // One less than the chunk's size, so the value read back must be the one stored here and
        // not a size worked out from the range.
        claims.SetProduced(block, chunk, uint32_t(end - begin - 1));
        // Packs both numbers into one: 21 is chunk 1 of block 2.
        order.push_back(block * 10 + chunk);
    });
    EXPECT_EQ(order, (std::vector<int>{20, 21, 22, 30, 31, 32, 0, 1, 2, 10, 11, 12}));
    EXPECT_EQ(claims.GetProduced(0, 2), uint32_t(claims.ChunkEnd(0, 2) - claims.ChunkBegin(0, 2) - 1));
    int more = 0;
    // Starts from another block than the first caller, so it would find chunks left over there.
    claims.TakeAll(0, [&](int, int, int, int) { ++more; });
    EXPECT_EQ(more, 0);
    claims.Reset(ranges, blocks);
    claims.TakeAll(3, [&](int, int, int, int) { ++more; });
    // All 4 blocks of 3 chunks again, although the pass before had claimed every one.
    EXPECT_EQ(more, 12);
    EXPECT_EQ(claims.GetProduced(0, 2), 0u) << "a reset forgets what the chunks produced";
}

// State shared by the jobs of one pass, with a counter per index. The vector gets its full size at
// construction, because atomics cannot be moved when a vector grows.
struct ClaimPass
{
    BlockChunkClaims claims;
    std::vector<std::atomic<int>> taken;
    explicit ClaimPass(int n) : taken(size_t(n)) {}
    static void Job(void* userData, unsigned job)
    {
        ClaimPass& pass = *static_cast<ClaimPass*>(userData);
        // The job number serves as the caller's own block, which fits because exactly one job is
        // scheduled per block.
        pass.claims.TakeAll(int(job), [&](int block, int chunk, int begin, int end) {
            for (int i = begin; i < end; ++i)
                pass.taken[size_t(i)].fetch_add(1, std::memory_order_relaxed);
            pass.claims.SetProduced(block, chunk, uint32_t(end - begin));
        });
    }
};

// The jobs of a pass on several threads take every index exactly once, whoever comes first.
TEST_F(JobSystemTest, BlockChunkClaimsHandEveryChunkToOneJob)
{
    for (int n : {1, 129, 1000, 4099})
    {
        ClaimPass pass(n);
        BlockRange ranges[16];
        const int blocks = SplitIntoBlockRangesWithMinIndices(ranges, n, 128);
        // The same claims object is used again each round, so Reset is also tested on a pass that
        // was fully claimed.
        for (int round = 0; round < 20; ++round)
        {
            for (std::atomic<int>& t : pass.taken)
                t.store(0);
            // Must come before the scheduling, since a job may start claiming at once.
            pass.claims.Reset(ranges, blocks);
            JobFence fence;
            ScheduleJobForEach(fence, &ClaimPass::Job, &pass, blocks);
            // The counters are raised with relaxed order, so it is this wait that makes the totals
            // below complete.
            SyncFence(fence);
            uint32_t produced = 0;
            for (int b = 0; b < blocks; ++b)
            {
                for (int c = 0; c < pass.claims.GetChunkCount(b); ++c)
                    produced += pass.claims.GetProduced(b, c);
            }
            // Compares the sum of what was produced with n; the loop after it also catches one
            // index taken twice while another is missed.
            ASSERT_EQ(produced, uint32_t(n));
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(pass.taken[size_t(i)].load(), 1) << "index " << i << " of " << n;
        }
    }
}
} // namespace
