/*
 * Assigns each placed rectangle the lowest depth that keeps it above the overlapping rectangles
 * placed before it, sharing their depth where their draw state matches. Space is cut into square
 * cells held in an open-addressed hash table, and each cell heads a linked list of record chunks.
 * CellRange turns bounds into the half-open cell ranges that Place takes; Place first reads those
 * cells to find the depth, then records the entry in them. Results depend on the order of Place
 * calls, and Clear starts a new run on the same table.
 */
#include "Runtime/UI/CanvasDepthGrid.h"

#include <cmath>

namespace UI
{
namespace
{
// Must be a power of two: slots are picked with size - 1 as a mask, and Grow only doubles.
constexpr uint32_t kInitialCells = 64;

// The unsigned casts give negative cell numbers a defined wrap, and the shifts fold high bits down
// because callers keep only the low ones.
uint64_t HashCell(int64_t i, int64_t j)
{
    uint64_t h = static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ull ^ (static_cast<uint64_t>(j) + 0x632BE59BD9B4E019ull);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}

} // namespace

// A zero, negative, NaN or infinite size falls back to 120, so CellRange never divides by zero.
CanvasDepthGrid::CanvasDepthGrid(float cellSize)
    : m_CellSize(cellSize > 0.0f && std::isfinite(cellSize) ? cellSize : 120.0f), m_Items(kMemTempJobAlloc), m_Chunks(kMemTempJobAlloc),
      m_Cells(kMemTempJobAlloc)
{
}

bool CanvasDepthGrid::CellRange(const Vector4f& low, int64_t& i0, int64_t& i1, int64_t& j0, int64_t& j1, uint64_t maxCells) const
{
    const double s = m_CellSize;
    // z and w of low hold the negated maxima.
    const double xmin = low.x, ymin = low.y, xmax = -double(low.z), ymax = -double(low.w);
    if (!std::isfinite(xmin) || !std::isfinite(ymin) || !std::isfinite(xmax) || !std::isfinite(ymax))
        return false;
    // The end cell is exclusive: with size 120, x from 100 to 250 gives 0 and 3, so cells 0, 1 and
    // 2.
    const double fi0 = std::floor(xmin / s), fi1 = std::ceil(xmax / s), fj0 = std::floor(ymin / s), fj1 = std::ceil(ymax / s);
    // Cell numbers beyond this could not be counted in 64 bits; such a rectangle covers far more
    // cells than any cap anyway.
    constexpr double kLimit = 1e15;
    if (std::fabs(fi0) > kLimit || std::fabs(fi1) > kLimit || std::fabs(fj0) > kLimit || std::fabs(fj1) > kLimit)
        return false;
    i0 = static_cast<int64_t>(fi0);
    i1 = static_cast<int64_t>(fi1);
    j0 = static_cast<int64_t>(fj0);
    j1 = static_cast<int64_t>(fj1);
    const uint64_t nx = i1 > i0 ? static_cast<uint64_t>(i1 - i0) : 0;
    const uint64_t ny = j1 > j0 ? static_cast<uint64_t>(j1 - j0) : 0;
    // Each side is tested before the product, which could overflow 64 bits. An empty range passes,
    // and Place then visits no cell and returns depth 0.
    if (nx != 0 && ny != 0 && (nx > maxCells || ny > maxCells || nx * ny > maxCells))
        return false;
    return true;
}

bool CanvasDepthGrid::CanShare(const Item& earlier, const Item& later)
{
    if (earlier.material != later.material || earlier.clipping != later.clipping || earlier.texture != later.texture ||
        earlier.alphaOnly != later.alphaOnly)
        return false;
    // The flags are equal here, so neither item clips and their rectangles don't matter.
    if (!later.clipping)
        return true;
    return std::fabs(earlier.clipRect.x - later.clipRect.x) <= 1e-6f && std::fabs(earlier.clipRect.y - later.clipRect.y) <= 1e-6f &&
        std::fabs(earlier.clipRect.z - later.clipRect.z) <= 1e-6f && std::fabs(earlier.clipRect.w - later.clipRect.w) <= 1e-6f;
}

void CanvasDepthGrid::Grow()
{
    dynamic_array<Cell> old(kMemTempJobAlloc);
    old.swap(m_Cells);
    const size_t capacity = old.empty() ? kInitialCells : old.size() * 2;
    m_Cells.resize_initialized(capacity, Cell{0, 0, -1, -1});
    // FindOrAddCell counts the moved cells again. They fill at most a quarter of the doubled
    // table, so it cannot call Grow from here.
    m_UsedCells = 0;
    for (const Cell& cell : old)
    {
        if (cell.head == -1)
            continue;
        Cell& moved = FindOrAddCell(cell.i, cell.j);
        moved.head = cell.head;
        moved.maxDepth = cell.maxDepth;
    }
}

// The reference holds only until the next call, which may replace the table.
CanvasDepthGrid::Cell& CanvasDepthGrid::FindOrAddCell(int64_t i, int64_t j)
{
    // Keeps the table at most half full, so probing always meets an empty slot: the 33rd cell of
    // 64 triggers growth.
    if ((m_UsedCells + 1) * 2 > m_Cells.size())
        Grow();
    const size_t mask = m_Cells.size() - 1;
    for (size_t slot = HashCell(i, j) & mask;; slot = (slot + 1) & mask)
    {
        Cell& cell = m_Cells[slot];
        if (cell.head == -1)
        {
            cell.i = i;
            cell.j = j;
            cell.head = -2; // taken, no record yet
            cell.maxDepth = -1;
            ++m_UsedCells;
            return cell;
        }
        if (cell.i == i && cell.j == j)
            return cell;
    }
}

const CanvasDepthGrid::Cell* CanvasDepthGrid::FindCell(int64_t i, int64_t j) const
{
    // Also covers the table before its first growth, when there is no slot to probe.
    if (m_UsedCells == 0)
        return nullptr;
    const size_t mask = m_Cells.size() - 1;
    for (size_t slot = HashCell(i, j) & mask;; slot = (slot + 1) & mask)
    {
        const Cell& cell = m_Cells[slot];
        if (cell.head == -1)
            return nullptr;
        if (cell.i == i && cell.j == j)
            return &cell;
    }
}

int32_t CanvasDepthGrid::Place(const Item& item, int64_t i0, int64_t i1, int64_t j0, int64_t j1)
{
    const int32_t itemIndex = static_cast<int32_t>(m_Items.size());
    m_Items.push_back(item);
    const float xmin = item.low.x, ymin = item.low.y, xmax = item.high.x, ymax = item.high.y;
    int32_t depth = 0;
    // First pass: the depth each covered cell asks for. A cell asks for at most its deepest
    // record's depth + 1: one that cannot raise the depth found so far is passed over, and the walk
    // of a cell ends once that most it can ask for is known.
    for (int64_t j = j0; j < j1; ++j)
    {
        for (int64_t i = i0; i < i1; ++i)
        {
            const Cell* cell = FindCell(i, j);
            // An equal maxDepth must still be walked, since it can ask for depth + 1.
            if (cell == nullptr || cell->maxDepth < depth)
                continue;
            const int32_t cellMax = cell->maxDepth;
            int32_t highest = -1;
            bool sharesAll = true;
            // Reaching cellMax is not enough to stop: while all records there can share, a later
            // one may still refuse.
            for (int32_t c = cell->head; c >= 0 && !(highest == cellMax && !sharesAll);)
            {
                const RecordChunk& chunk = m_Chunks[c];
                // Strict overlap: new xmax > old xmin, new ymax > old ymin, new xmin < old xmax, new ymin < old ymax.
                uint32_t overlapping = 0;
                for (int k = 0; k < chunk.count; ++k)
                    overlapping |= uint32_t((xmax > chunk.xmin[k]) & (ymax > chunk.ymin[k]) & (xmin < chunk.xmax[k]) & (ymin < chunk.ymax[k])) << k;
                for (; overlapping != 0; overlapping &= overlapping - 1)
                {
                    const int k = __builtin_ctz(overlapping);
                    const int32_t recordDepth = chunk.depth[k];
                    if (recordDepth > highest)
                    {
                        // A deeper record replaces the verdict of shallower ones; only the topmost
                        // overlapping depth decides sharing.
                        highest = recordDepth;
                        sharesAll = CanShare(m_Items[chunk.item[k]], item);
                    }
                    else if (recordDepth == highest && sharesAll)
                        sharesAll = CanShare(m_Items[chunk.item[k]], item);
                }
                c = chunk.next;
            }
            // With overlaps at depths 2 and 3, the cell asks for 3 if every one at 3 can share,
            // otherwise 4.
            const int32_t cellDepth = highest < 0 ? 0 : (sharesAll ? highest : highest + 1);
            if (cellDepth > depth)
                depth = cellDepth;
        }
    }
    // Second pass: record the entry in every cell it covers.
    for (int64_t j = j0; j < j1; ++j)
    {
        for (int64_t i = i0; i < i1; ++i)
        {
            Cell& cell = FindOrAddCell(i, j);
            // Only the head chunk has room; full ones sit behind it.
            if (cell.head < 0 || m_Chunks[cell.head].count == kChunkRecords)
            {
                const size_t added = m_Chunks.size();
                m_Chunks.resize_uninitialized(added + 1);
                if (m_Chunks.size() != added + 1)
                    return depth; // out of memory: the entry goes unrecorded
                RecordChunk& chunk = m_Chunks[added];
                chunk.count = 0;
                // Turns the -2 of a new cell into the -1 that ends the list.
                chunk.next = cell.head >= 0 ? cell.head : -1;
                cell.head = static_cast<int32_t>(m_Chunks.size()) - 1;
            }
            RecordChunk& chunk = m_Chunks[cell.head];
            const int k = chunk.count++;
            chunk.xmin[k] = xmin;
            chunk.ymin[k] = ymin;
            chunk.xmax[k] = xmax;
            chunk.ymax[k] = ymax;
            chunk.item[k] = itemIndex;
            chunk.depth[k] = depth;
            // The first pass skips cells by this maximum, so it must never fall below a recorded
            // depth.
            if (depth > cell.maxDepth)
                cell.maxDepth = depth;
        }
    }
    return depth;
}

void CanvasDepthGrid::Clear()
{
    m_Items.clear();
    m_Chunks.clear();
    for (Cell& cell : m_Cells)
    {
        // The old i and j may stay, because head is tested before them.
        cell.head = -1;
        cell.maxDepth = -1;
    }
    m_UsedCells = 0;
}
} // namespace UI
