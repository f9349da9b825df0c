#include "Runtime/UI/CanvasDepthGrid.h"

#include <cmath>

namespace UI
{
namespace
{
constexpr uint32_t kInitialCells = 64;

uint64_t HashCell(int64_t i, int64_t j)
{
    uint64_t h = static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ull ^ (static_cast<uint64_t>(j) + 0x632BE59BD9B4E019ull);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}

} // namespace

CanvasDepthGrid::CanvasDepthGrid(float cellSize)
    : m_CellSize(cellSize > 0.0f && std::isfinite(cellSize) ? cellSize : 120.0f), m_Items(kMemTempJobAlloc), m_Records(kMemTempJobAlloc),
      m_Cells(kMemTempJobAlloc)
{
}

bool CanvasDepthGrid::CellRange(const Vector4f& low, int64_t& i0, int64_t& i1, int64_t& j0, int64_t& j1, uint64_t maxCells) const
{
    const double s = m_CellSize;
    const double xmin = low.x, ymin = low.y, xmax = -double(low.z), ymax = -double(low.w);
    if (!std::isfinite(xmin) || !std::isfinite(ymin) || !std::isfinite(xmax) || !std::isfinite(ymax))
        return false;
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
    if (nx != 0 && ny != 0 && (nx > maxCells || ny > maxCells || nx * ny > maxCells))
        return false;
    return true;
}

bool CanvasDepthGrid::CanShare(const Item& earlier, const Item& later)
{
    if (earlier.material != later.material || earlier.clipping != later.clipping || earlier.texture != later.texture ||
        earlier.alphaOnly != later.alphaOnly)
        return false;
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
    m_Cells.resize_initialized(capacity, Cell{0, 0, -1});
    m_UsedCells = 0;
    for (const Cell& cell : old)
    {
        if (cell.head == -1)
            continue;
        FindOrAddCell(cell.i, cell.j).head = cell.head;
    }
}

CanvasDepthGrid::Cell& CanvasDepthGrid::FindOrAddCell(int64_t i, int64_t j)
{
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
            ++m_UsedCells;
            return cell;
        }
        if (cell.i == i && cell.j == j)
            return cell;
    }
}

int32_t CanvasDepthGrid::Place(const Item& item, int64_t i0, int64_t i1, int64_t j0, int64_t j1)
{
    const int32_t itemIndex = static_cast<int32_t>(m_Items.size());
    m_Items.push_back(item);
    int32_t depth = 0;
    // First pass: the depth each covered cell asks for.
    for (int64_t j = j0; j < j1; ++j)
    {
        for (int64_t i = i0; i < i1; ++i)
        {
            Cell& cell = FindOrAddCell(i, j);
            int32_t highest = -1;
            bool sharesAll = true;
            for (int32_t r = cell.head; r >= 0; r = m_Records[r].next)
            {
                const Record& record = m_Records[r];
                // Strict overlap: new xmax > old xmin, new ymax > old ymin, new xmin < old xmax, new ymin < old ymax.
                if (!(item.high.x > record.xmin && item.high.y > record.ymin && item.low.x < record.xmax && item.low.y < record.ymax))
                    continue;
                if (record.depth > highest)
                {
                    highest = record.depth;
                    sharesAll = CanShare(m_Items[record.item], item);
                }
                else if (record.depth == highest && sharesAll)
                    sharesAll = CanShare(m_Items[record.item], item);
            }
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
            m_Records.push_back(Record{item.low.x, item.low.y, item.high.x, item.high.y, itemIndex, depth, cell.head >= 0 ? cell.head : -1});
            cell.head = static_cast<int32_t>(m_Records.size()) - 1;
        }
    }
    return depth;
}

void CanvasDepthGrid::Clear()
{
    m_Items.clear();
    m_Records.clear();
    for (Cell& cell : m_Cells)
        cell.head = -1;
    m_UsedCells = 0;
}
} // namespace UI
