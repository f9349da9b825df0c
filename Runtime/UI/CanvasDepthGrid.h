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
    struct Record
    {
        float xmin, ymin, xmax, ymax; // the item's rectangle, so that the overlap test stays here
        int32_t item;
        int32_t depth;
        int32_t next; // next record of the same cell, -1 at the end
    };
    struct Cell
    {
        int64_t i, j;
        int32_t head; // first record, -1 for a free slot
    };
    Cell& FindOrAddCell(int64_t i, int64_t j);
    void Grow();

    float m_CellSize;
    dynamic_array<Item> m_Items;
    dynamic_array<Record> m_Records;
    dynamic_array<Cell> m_Cells; // open addressing, a power of two
    uint32_t m_UsedCells = 0;
};
} // namespace UI
