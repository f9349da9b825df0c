// The depth grid of the canvas sort: a sparse grid of square cells over the canvas plane, each
// cell listing the entries placed in it with their depths, so that an entry is only tested for
// overlap against entries that share a cell with it. One grid per sort job; not shared.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Vector4.h"

namespace UI
{
class CanvasDepthGrid
{
public:
    // What a placed entry needs for the overlap and sharing tests.
    struct Item
    {
        Vector4f low;  // (xmin, ymin, -xmax, -ymax)
        Vector4f high; // (xmax, ymax, -xmin, -ymin)
        int32_t material;
        int32_t texture;
        uint8_t clipping;
        uint8_t alphaOnly;
        Vector4f clipRect;
    };

    explicit CanvasDepthGrid(float cellSize);

    // Cells of a rectangle: floor(min / s) <= i < ceil(max / s) on each axis. False when a bound
    // is not finite or the cell count passes `maxCells` (the entry is then sorted as a run).
    bool CellRange(const Vector4f& low, int64_t& i0, int64_t& i1, int64_t& j0, int64_t& j1, uint64_t maxCells) const;
    // The entry's depth (0 when it touches no cell), recorded in every cell it covers.
    int32_t Place(const Item& item, int64_t i0, int64_t i1, int64_t j0, int64_t j1);
    // Forgets every placed entry; the memory is kept.
    void Clear();

    // Whether `later` may join a sub-batch that `earlier` is in: same material, clipping flag,
    // main texture and alpha-only flag, and clip rects within 1e-6 when clipping.
    static bool CanShare(const Item& earlier, const Item& later);

private:
    // A cell's records, eight to a chunk, newest chunk first: the overlap tests of a chunk's
    // records do not wait on one another's loads as the steps of a linked list would.
    static constexpr int kChunkRecords = 8;
    struct RecordChunk
    {
        // Each record's rectangle, so that the overlap test stays here.
        float xmin[kChunkRecords];
        float ymin[kChunkRecords];
        float xmax[kChunkRecords];
        float ymax[kChunkRecords];
        int32_t item[kChunkRecords];
        int32_t depth[kChunkRecords];
        int32_t count;
        int32_t next; // the cell's next older chunk, -1 at the end
    };
    struct Cell
    {
        int64_t i, j;
        int32_t head;     // newest chunk; -1 for a free slot, -2 for a cell without records
        int32_t maxDepth; // the deepest record's depth, -1 while there is none
    };
    Cell& FindOrAddCell(int64_t i, int64_t j);
    const Cell* FindCell(int64_t i, int64_t j) const;
    void Grow();

    float m_CellSize;
    dynamic_array<Item> m_Items;
    dynamic_array<RecordChunk> m_Chunks;
    dynamic_array<Cell> m_Cells; // open addressing, a power of two
    uint32_t m_UsedCells = 0;
};
} // namespace UI
