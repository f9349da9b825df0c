// The order render loops draw their items in: comparison rules for the deferred, legacy deferred,
// forward opaque, forward transparent and motion-vector lists, the in-place sort that orders
// them (also as a job), and the order of reflection probes in the deferred reflections pass.
// Sorting layers, render queues and back-to-front order for transparent items stay intact; inside
// them items that share state become neighbours, so the draw batcher can batch them. A sort
// reads the items, their render nodes and their shaders, and writes only the array it sorts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Matrix4x4.h"

class Shader;
struct RenderNode;
struct VisibleReflectionProbe;

// One drawn material of a render node.
struct RenderQueueItem
{
    Shader* shader;
    // Bits 20-31: the owning material's instance id (low 12 bits); bits 0-19: the low 20 bits of
    // the node's custom-properties hash (0 for materials with instancing variants).
    uint32_t materialKey;
    int32_t nodeIndex;
    int16_t renderQueue;
    uint16_t subMeshIndex;
    uint16_t subShaderIndex;
    uint16_t materialIndex;
    float sortDistance; // larger is nearer the camera
    float viewDistance;
    uint32_t batchKey; // bits 16-31 geometry id, bits 0-15 sub-mesh
    uint32_t sortingKey;
    uint32_t sortingGroup; // above 0xFFFFEFFF: in no sorting group
};

struct ForwardPassItem
{
    const void* pass;
    int32_t itemIndex;
    uint32_t flags; // bits 0-7 pass index, bit 24 the item's first pass
};
inline constexpr uint32_t kForwardPassFirstPass = 1u << 24;

class SharedMaterialData;

// One object of the motion-vector loop: the item it draws, what it draws with, and the matrices
// of its draw. The sort reads the item index alone (first, so a draw can be made from it).
struct MotionVectorDraw
{
    int32_t itemIndex;
    SharedMaterialData* material = nullptr;
    Shader* shader = nullptr;
    const void* pass = nullptr;
    int32_t passIndex = -1;
    Matrix4x4f previousViewProjection{};
    Matrix4x4f previousWorld{};
    Matrix4x4f nonJitteredViewProjection{};
    Matrix4x4f stereoPreviousViewProjection[2]{};
    Matrix4x4f stereoNonJitteredViewProjection[2]{};
};

// A motion-vector draw's place in the sort: its item, and which draw of the loop's list it is.
// The loop sorts these eight bytes rather than the draws themselves, in the draws' own order.
struct MotionVectorDrawOrder
{
    int32_t itemIndex;
    uint32_t draw;
};

// What the comparators read besides the entries: the loop's items and their render nodes, and
// whether opaque items sort into distance bands first.
struct RenderQueueSortContext
{
    const RenderQueueItem* items = nullptr;
    const RenderNode* nodes = nullptr;
    bool distanceBuckets = false;
};

// Each answers whether `a` sorts before `b`. A NaN sort distance sorts as the farthest distance.
bool CompareDeferredQueueItems(const RenderQueueSortContext& context, const RenderQueueItem& a, const RenderQueueItem& b);
bool CompareLegacyDeferredQueueItems(const RenderQueueSortContext& context, const RenderQueueItem& a, const RenderQueueItem& b);
bool CompareForwardOpaquePasses(const RenderQueueSortContext& context, const ForwardPassItem& a, const ForwardPassItem& b);
bool CompareForwardTransparentPasses(const RenderQueueSortContext& context, const ForwardPassItem& a, const ForwardPassItem& b);
bool CompareMotionVectorDraws(const RenderQueueSortContext& context, const MotionVectorDraw& a, const MotionVectorDraw& b);
bool CompareMotionVectorDrawOrder(const RenderQueueSortContext& context, const MotionVectorDrawOrder& a, const MotionVectorDrawOrder& b);
// Importance ascending, then the larger box first; a missing probe has importance 1 and no size.
bool CompareReflectionProbesForDeferred(const VisibleReflectionProbe* a, const VisibleReflectionProbe* b);

// What one sort did (for tests of its bounds).
struct RenderQueueSortStats
{
    int partitions = 0;
    int heapSorts = 0;
    int insertionSorts = 0;
    int maxDepth = 0;
};

// The depth budget a sort of n elements starts with: 2 * floor(log2 n).
int RenderQueueSortBudget(size_t count);

namespace RenderQueueSortDetail
{
// The sort over one record type: the comparator answers "a before b".
template <class T, class Less>
struct RenderQueueSorter
{
    Less less;
    RenderQueueSortStats* stats;

    void InsertionSort(T* first, T* end)
    {
        for (T* i = first + 1; i < end; ++i)
        {
            T value = *i;
            T* j = i;
            for (; j > first && less(value, *(j - 1)); --j)
                *j = *(j - 1);
            *j = value;
        }
    }

    void SiftDown(T* heap, ptrdiff_t root, ptrdiff_t count)
    {
        for (;;)
        {
            ptrdiff_t child = 2 * root + 1;
            if (child >= count)
                return;
            if (child + 1 < count && less(heap[child], heap[child + 1]))
                ++child;
            if (!less(heap[root], heap[child]))
                return;
            std::swap(heap[root], heap[child]);
            root = child;
        }
    }

    void HeapSort(T* first, T* end)
    {
        const ptrdiff_t count = end - first;
        for (ptrdiff_t i = count / 2; i-- > 0;)
            SiftDown(first, i, count);
        for (ptrdiff_t last = count - 1; last > 0; --last)
        {
            std::swap(first[0], first[last]);
            SiftDown(first, 0, last);
        }
    }

    // The index of the median of three.
    T* Median(T* a, T* b, T* c)
    {
        if (less(*a, *b))
            return less(*b, *c) ? b : less(*a, *c) ? c : a;
        return less(*a, *c) ? a : less(*b, *c) ? c : b;
    }

    T* ChoosePivot(T* first, T* end)
    {
        const ptrdiff_t n = end - first;
        T* mid = first + (n - 1) / 2;
        T* last = end - 1;
        if (n <= 65)
            return Median(first, mid, last);
        const ptrdiff_t step = (n - 1) / 8;
        return Median(Median(first, first + step, first + 2 * step), Median(mid - step, mid, mid + step),
            Median(last - 2 * step, last - step, last));
    }

    // Partitions around a pivot moved to the last place; returns the pivot's final place.
    T* Partition(T* first, T* end)
    {
        T* last = end - 1;
        std::swap(*ChoosePivot(first, end), *last);
        T* left = first;
        T* right = last - 1;
        for (;;)
        {
            while (left < last && less(*left, *last))
                ++left;
            while (right > left && less(*last, *right))
                --right;
            if (left >= right)
                break;
            std::swap(*left, *right);
            ++left;
            --right;
        }
        std::swap(*left, *last);
        return left;
    }

    void Sort(T* first, T* end, int budget, int depth)
    {
        if (stats != nullptr && depth > stats->maxDepth)
            stats->maxDepth = depth;
        while (end - first > 31 && budget >= 1)
        {
            T* pivot = Partition(first, end);
            if (stats != nullptr)
                ++stats->partitions;
            // One level of the budget per partition: 2 * floor(log2 n) levels before heap sort takes over.
            budget -= 1;
            // The smaller side recursively, the larger one here: the depth stays logarithmic.
            if (pivot - first < end - (pivot + 1))
            {
                Sort(first, pivot, budget, depth + 1);
                first = pivot + 1;
            }
            else
            {
                Sort(pivot + 1, end, budget, depth + 1);
                end = pivot;
            }
        }
        if (end - first > 31)
        {
            if (stats != nullptr)
                ++stats->heapSorts;
            HeapSort(first, end);
        }
        else if (end - first >= 2)
        {
            if (stats != nullptr)
                ++stats->insertionSorts;
            InsertionSort(first, end);
        }
    }
};

} // namespace RenderQueueSortDetail

// The sort itself over any record type and "a before b" comparator, with an explicit budget.
template <class T, class Less>
void RenderQueueIntroSort(T* first, T* end, Less less, int budget, RenderQueueSortStats* stats = nullptr)
{
    if (first == nullptr || end - first < 2)
        return;
    RenderQueueSortDetail::RenderQueueSorter<T, Less> sorter{less, stats};
    sorter.Sort(first, end, budget, 0);
}

// In-place sorts with the comparators above: median-of-three or ninther partitioning while more
// than 31 elements remain and budget is left (the smaller side recursively, the larger in the
// loop), heap sort once the budget is spent, insertion sort for the last 31 or fewer. A budget
// below 0 takes RenderQueueSortBudget.
void SortRenderQueueItems(RenderQueueItem* first, RenderQueueItem* end, const RenderQueueSortContext& context, int budget = -1,
    RenderQueueSortStats* stats = nullptr);
void SortLegacyDeferredQueueItems(RenderQueueItem* first, RenderQueueItem* end, const RenderQueueSortContext& context,
    int budget = -1, RenderQueueSortStats* stats = nullptr);
void SortForwardOpaquePasses(ForwardPassItem* first, ForwardPassItem* end, const RenderQueueSortContext& context, int budget = -1,
    RenderQueueSortStats* stats = nullptr);
void SortForwardTransparentPasses(ForwardPassItem* first, ForwardPassItem* end, const RenderQueueSortContext& context,
    int budget = -1, RenderQueueSortStats* stats = nullptr);
void SortMotionVectorDraws(MotionVectorDraw* first, MotionVectorDraw* end, const RenderQueueSortContext& context, int budget = -1,
    RenderQueueSortStats* stats = nullptr);
void SortMotionVectorDrawOrder(MotionVectorDrawOrder* first, MotionVectorDrawOrder* end, const RenderQueueSortContext& context,
    int budget = -1, RenderQueueSortStats* stats = nullptr);

// The same sorts as jobs: the returned fence must be waited on (or depended on) before anything
// reads the array or changes what the comparators read. The context is copied.
JobFence ScheduleSortRenderQueueItems(RenderQueueItem* first, RenderQueueItem* end, const RenderQueueSortContext& context);
JobFence ScheduleSortForwardOpaquePasses(ForwardPassItem* first, ForwardPassItem* end, const RenderQueueSortContext& context);
JobFence ScheduleSortForwardTransparentPasses(ForwardPassItem* first, ForwardPassItem* end, const RenderQueueSortContext& context);
JobFence ScheduleSortMotionVectorDraws(MotionVectorDraw* first, MotionVectorDraw* end, const RenderQueueSortContext& context);
JobFence ScheduleSortMotionVectorDrawOrder(MotionVectorDrawOrder* first, MotionVectorDrawOrder* end, const RenderQueueSortContext& context);

// Whether a camera's opaque items sort into distance bands: mode 1 always, mode 0 unless the
// device turns bands off for the default mode, any other mode never.
bool UsesDistanceBuckets(int opaqueSortMode);
