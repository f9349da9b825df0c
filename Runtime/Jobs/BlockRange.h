// Splitting an index range into job-sized blocks, and the small bookkeeping of lists kept in
// fixed-size blocks. Plain functions of their arguments; any thread.
#pragma once

#include <cstdint>

// One job's share of an index range.
struct BlockRange
{
    int startIndex;
    int rangeSize;
    int rangesTotal;
};

// Jobs to use for indexCount indices with at least minimumIndicesPerJob each:
// min(2 × workers + 2, ⌈N ÷ m⌉, 16), and 1 without workers, without indices or with m ≤ 0.
int CalculateJobCount(int workerCount, int indexCount, int minimumIndicesPerJob);
// The same with the main queue's worker count.
int CalculateJobCount(int indexCount, int minimumIndicesPerJob);

// Fills ranges (room for jobCount entries) with ⌈N ÷ s⌉ ranges of s = ⌈N ÷ jobCount⌉ indices, the
// last one taking the rest; returns the range count (0 for no indices or no jobs).
int SplitIntoBlockRanges(BlockRange* ranges, int indexCount, int jobCount);
// SplitIntoBlockRanges with CalculateJobCount (N, m); ranges needs room for 16 entries.
int SplitIntoBlockRangesWithMinIndices(BlockRange* ranges, int indexCount, int minimumIndicesPerJob);

// Ranges whose rangeSize counts the elements each holds from its startIndex (a compaction
// treats them so): start + size of the last non-empty range, 0 when all are empty.
int GetBlockRangesEnd(const BlockRange* ranges, int rangeCount);
// The index of the last element of the last non-empty range after range `i`, taken out of that
// range (its size drops by one); -1 when every later range is empty.
int PopLastIndexOfLaterRange(BlockRange* ranges, int rangeCount, int i);

// A list kept in blocks of at most blockCapacity items: counts[b] is the number of items in block b.
struct BlockRangeAppend
{
    int start;  // first item index inside its block
    int count;  // items placed in the block
    int group;  // the block they went to
};
// Appends itemCount items behind the last non-empty block, opening new blocks as each fills.
// Writes one record per block touched into pieces (room for maxPieces) and returns how many;
// blocks beyond blockCount are not opened and the items that do not fit are not placed.
int AppendToBlocks(int* counts, int blockCount, int blockCapacity, int itemCount, BlockRangeAppend* pieces, int maxPieces);
// One past the last item of the last non-empty block, counted over all blocks (0 when all are empty).
int BlocksEndIndex(const int* counts, int blockCount, int blockCapacity);
// Removes the last item of the last non-empty block above aboveBlock and returns its block,
// or -1 when every block above it is empty.
int RemoveLastFromBlocksAbove(int* counts, int blockCount, int aboveBlock);
