/*
 * Does the integer arithmetic for cutting an index range into equal jobs and for keeping block
 * lists packed. A split goes from a job count to a block size and then to the number of ranges
 * really needed. The list functions work only on the caller's arrays and search from the back,
 * past empty entries, for the last one in use.
 */
#include "Runtime/Jobs/BlockRange.h"

#include "Runtime/Jobs/JobSystem.h"

namespace
{
constexpr int kMaxJobCount = 16;

int DivideRoundingUp(int value, int divisor)
{
    // Widened to 64 bits because value + divisor - 1 can exceed the int range.
    return static_cast<int>((static_cast<int64_t>(value) + divisor - 1) / divisor);
}
}

int CalculateJobCount(int workerCount, int indexCount, int minimumIndicesPerJob)
{
    // This also keeps a zero divisor out of the division below.
    if (workerCount <= 0 || indexCount <= 0 || minimumIndicesPerJob <= 0)
        return 1;
    // With 3 workers, 1000 indices and at least 100 per job, the limits are 8, 10 and 16, so the
    // result is 8.
    int count = 2 * workerCount + 2;
    const int byIndices = DivideRoundingUp(indexCount, minimumIndicesPerJob);
    if (byIndices < count)
        count = byIndices;
    if (kMaxJobCount < count)
        count = kMaxJobCount;
    return count;
}

int CalculateJobCount(int indexCount, int minimumIndicesPerJob)
{
    return CalculateJobCount(GetJobQueueThreadCount(), indexCount, minimumIndicesPerJob);
}

int SplitIntoBlockRanges(BlockRange* ranges, int indexCount, int jobCount)
{
    if (indexCount <= 0 || jobCount <= 0 || ranges == nullptr)
        return 0;
    // Rounding the size up can leave fewer ranges than jobs: 9 indices for 6 jobs give size 2 and
    // 5 ranges, the last holding 1.
    const int perJob = DivideRoundingUp(indexCount, jobCount);
    const int total = DivideRoundingUp(indexCount, perJob);
    for (int i = 0; i < total; ++i)
    {
        ranges[i].startIndex = i * perJob;
        ranges[i].rangeSize = i == total - 1 ? indexCount - i * perJob : perJob;
        ranges[i].rangesTotal = total;
    }
    return total;
}

int SplitIntoBlockRangesWithMinIndices(BlockRange* ranges, int indexCount, int minimumIndicesPerJob)
{
    return SplitIntoBlockRanges(ranges, indexCount, CalculateJobCount(indexCount, minimumIndicesPerJob));
}

int GetBlockRangesEnd(const BlockRange* ranges, int rangeCount)
{
    for (int r = rangeCount - 1; r >= 0; --r)
        if (ranges[r].rangeSize > 0)
            return ranges[r].startIndex + ranges[r].rangeSize;
    return 0;
}

int PopLastIndexOfLaterRange(BlockRange* ranges, int rangeCount, int i)
{
    for (int r = rangeCount - 1; r > i; --r)
    {
        if (ranges[r].rangeSize > 0)
        {
            // Shrinking first makes start + size the index just removed: start 3 with size 2
            // becomes size 1 and yields 4.
            --ranges[r].rangeSize;
            return ranges[r].startIndex + ranges[r].rangeSize;
        }
    }
    return -1;
}

int AppendToBlocks(int* counts, int blockCount, int blockCapacity, int itemCount, BlockRangeAppend* pieces, int maxPieces)
{
    if (counts == nullptr || blockCount <= 0 || blockCapacity <= 0 || itemCount <= 0)
        return 0;
    int block = blockCount - 1;
    // Stops at block 0 even when it is empty, so an empty list fills from the front.
    while (block > 0 && counts[block] == 0)
        --block;
    int written = 0;
    while (itemCount > 0 && block < blockCount)
    {
        if (counts[block] == blockCapacity)
        {
            ++block;
            continue;
        }
        // Counts {4, 2, 0} with capacity 4 and 5 new items give the pieces {2, 2, 1} and {0, 3,
        // 2}.
        int room = blockCapacity - counts[block];
        int placed = itemCount < room ? itemCount : room;
        if (written < maxPieces && pieces != nullptr)
            pieces[written++] = BlockRangeAppend{counts[block], placed, block};
        counts[block] += placed;
        itemCount -= placed;
    }
    return written;
}

int BlocksEndIndex(const int* counts, int blockCount, int blockCapacity)
{
    for (int block = blockCount - 1; block >= 0; --block)
        if (counts[block] != 0)
            return block * blockCapacity + counts[block];
    return 0;
}

int RemoveLastFromBlocksAbove(int* counts, int blockCount, int aboveBlock)
{
    // The block aboveBlock itself is left alone; -1 makes block 0 eligible too.
    for (int block = blockCount - 1; block > aboveBlock; --block)
    {
        if (counts[block] > 0)
        {
            --counts[block];
            return block;
        }
    }
    return -1;
}
