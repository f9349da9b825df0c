/*
 * Turns lists of renderer entries and their boxes into arrays of the indices a camera can see.
 * CullRendererBlock does the work for one index range: masks and LOD levels first, then a packed
 * or one-by-one plane test, then the layer distances, applied in place to the survivors.
 * CullRendererList calls it in a loop, the scheduled path calls it from RendererCullingBlockJob,
 * and both then close the gaps between blocks. FilterVisibleRenderers, CullByPlanes and
 * FilterByLayerDistance offer the same tests as separate steps, where the first fills the index
 * array that the other two shrink.
 */
#include "Runtime/Camera/RendererCullingJobs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/RendererSceneEntry.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// Compared with cullingFlags shifted down but not masked, so the cast-shadows value has to stay in
// the topmost bits: a flag set above it would make the comparison fail.
constexpr uint32_t kShadowsOnlyMode = 3;

// Inlined with a constant count, the loop unrolls.
[[gnu::always_inline]] inline bool BoxInsidePlanes(const AABB& bounds, const Plane* planes, int planeCount)
{
    const Vector3f& c = bounds.m_Center;
    const Vector3f& e = bounds.m_Extent;
    for (int i = 0; i < planeCount; ++i)
    {
        const Vector3f& n = planes[i].m_Normal;
        const float distance = n.x * c.x + n.y * c.y + n.z * c.z + planes[i].m_Distance;
        // Half the box's width along the normal. With normal (1, 0, 0), plane distance 0, centre x
        // -3 and extent 2, the sum is -3 + 2 = -1 and the box is outside; with centre x -1 it is 1
        // and the box passes.
        const float radius = std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z;
        // Written as "not inside" so that NaN counts as outside.
        if (!(distance + radius >= 0.0f))
            return false;
    }
    // A count of 0 gets here too and passes every box. So can a box that lies just outside a
    // frustum corner.
    return true;
}
} // namespace

bool BoxPassesPlanes(const AABB& bounds, const Plane* planes, int planeCount)
{
    // A camera's six planes take the unrolled form.
    if (planeCount == 6)
        return BoxInsidePlanes(bounds, planes, 6);
    return BoxInsidePlanes(bounds, planes, planeCount);
}

int FilterVisibleRenderers(const RendererCullData& list, int begin, int end, const RendererCullingInput& input, int32_t* out)
{
    int count = 0;
    for (int i = begin; i < end; ++i)
    {
        const RendererSceneEntry& entry = list.entries[i];
        if (entry.renderer == nullptr || (entry.cullingFlags & RendererSceneEntry::kRemovedWhileBusyBit) != 0)
            continue;
        // Shadows-only renderers cast shadows but are never seen by the camera.
        if ((entry.cullingFlags >> RendererSceneEntry::kCastShadowsShift) == kShadowsOnlyMode)
            continue;
        // The & 31 keeps the shift within 32 bits, so layer 33 tests bit 1.
        if ((input.cullingMask & (1u << (entry.layer & 31))) == 0 || (static_cast<uint64_t>(entry.cullScene) & input.sceneMask) == 0)
            continue;
        if (!PassesLODMask(entry, input))
            continue;
        out[count++] = i;
    }
    return count;
}

int CullByPlanes(const RendererCullData& list, int32_t* indices, int count, const RendererCullingInput& input)
{
    int kept = 0;
    for (int i = 0; i < count; ++i)
    {
        // kept never runs ahead of i, so the write lands on a slot already read and the order is
        // preserved.
        if (BoxPassesPlanes(list.bounds[indices[i]], input.planes, input.planeCount))
            indices[kept++] = indices[i];
    }
    return kept;
}

int FilterByLayerDistance(const RendererCullData& list, int32_t* indices, int count, const RendererCullingInput& input)
{
    if (input.layerDistances == nullptr || input.layerCullMode == 0)
        return count;
    int kept = 0;
    for (int i = 0; i < count; ++i)
    {
        const int32_t index = indices[i];
        const int layer = list.entries[index].layer & 31;
        const float limit = input.layerDistances[layer];
        const AABB& bounds = list.bounds[index];
        bool pass = true;
        if (input.layerCullMode == 2)
        {
            // Squares are compared, which spares a square root: with limit 10, a squared distance
            // of 100 still passes. The box's extent plays no part.
            if (limit > 0.0f)
                pass = SqrMagnitude(bounds.m_Center - input.position) <= limit * limit;
        }
        else if (input.farPlaneIndex < input.planeCount)
        {
            // A copy is moved, as the input is shared by all blocks. With normal (0, 0, -1), base
            // 0 and limit 50, a box at z 60 with extent 5 gives -60 + 50 + 5 = -5 and is culled;
            // extent 10 gives 0 and passes. Unlike in mode 2, a limit of 0 still culls, at
            // farPlaneBase.
            Plane far = input.planes[input.farPlaneIndex];
            far.m_Distance = input.farPlaneBase + limit;
            pass = BoxPassesPlanes(bounds, &far, 1);
        }
        if (pass)
            indices[kept++] = index;
    }
    return kept;
}

namespace
{
// One block in a single pass: masks, planes, then the layer distance of the survivors. With
// packed planes (kPacked) the planes are tested four at a time; otherwise one by one.
template <bool kPacked>
int CullRendererBlockWith(const RendererCullData& list, int begin, int end, const RendererCullingInput& input,
    const PackedPlanes4* packed, int paddedCount, int32_t* out)
{
    const uint64_t sceneMask = input.sceneMask;
    const uint32_t cullingMask = input.cullingMask;
    int count = 0;
    for (int i = begin; i < end; ++i)
    {
        const RendererSceneEntry& entry = list.entries[i];
        if (entry.renderer == nullptr || (entry.cullingFlags & RendererSceneEntry::kRemovedWhileBusyBit) != 0)
            continue;
        // Shadows-only renderers cast shadows but are never seen by the camera.
        if ((entry.cullingFlags >> RendererSceneEntry::kCastShadowsShift) == kShadowsOnlyMode)
            continue;
        if ((cullingMask & (1u << (entry.layer & 31))) == 0 || (static_cast<uint64_t>(entry.cullScene) & sceneMask) == 0)
            continue;
        if (!PassesLODMask(entry, input))
            continue;
        if (kPacked ? !IntersectAABBPackedPlanes(list.bounds[i], packed, paddedCount)
                    : !BoxInsidePlanes(list.bounds[i], input.planes, input.planeCount))
            continue;
        out[count++] = i;
    }
    // out holds only this block's survivors by now, so the in-place filter cannot touch another
    // block's slots.
    return FilterByLayerDistance(list, out, count, input);
}

bool PlanesAreFinite(const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const Plane& p = planes[i];
        if (!std::isfinite(p.m_Normal.x) || !std::isfinite(p.m_Normal.y) || !std::isfinite(p.m_Normal.z) || !std::isfinite(p.m_Distance))
            return false;
    }
    return true;
}

int CullRendererBlock(const RendererCullData& list, int begin, int end, const RendererCullingInput& input, int32_t* out)
{
    // The packed test keeps a box against a NaN plane where the one-by-one test culls it: planes
    // that are not all finite (a broken camera) take the one-by-one test, which culls everything.
    constexpr int kMaxPackedPlanes = 16;
    // packed has 16 / 4 = 4 groups, so a higher plane count must not reach PackPlanes; it is
    // tested one by one.
    if (input.planeCount > 0 && input.planeCount <= kMaxPackedPlanes && PlanesAreFinite(input.planes, input.planeCount))
    {
        PackedPlanes4 packed[kMaxPackedPlanes / 4];
        const int padded = PackPlanes(input.planes, input.planeCount, packed);
        return CullRendererBlockWith<true>(list, begin, end, input, packed, padded, out);
    }
    return CullRendererBlockWith<false>(list, begin, end, input, nullptr, 0, out);
}
} // namespace

void CullRendererList(const RendererCullData& list, const RendererCullingInput& input, IndexList& visible)
{
    visible.size = 0;
    const int total = static_cast<int>(list.count);
    if (total == 0 || visible.indices == nullptr)
        return;
    // At most 16 blocks of at least 256 entries; each writes from its own start, then the
    // survivors are moved up behind the previous blocks' in block order.
    const int blocks = std::clamp(total / kMinRenderersPerCullingBlock, 1, 16);
    // Rounded up so that the blocks cover the whole list. 1000 entries give 1000 / 256 = 3 blocks
    // of 1002 / 3 = 334, the last one 332 long; 100 entries give 0, clamped to one block; 10000
    // give 39, clamped to 16 blocks of 625.
    const int perBlock = (total + blocks - 1) / blocks;
    int written = 0;
    for (int start = 0; start < total; start += perBlock)
    {
        const int end = std::min(start + perBlock, total);
        int32_t* out = visible.indices + start;
        const int count = CullRendererBlock(list, start, end, input, out);
        // memmove, since source and target can overlap: 300 survivors moved from 334 to 100 end at
        // 400. written is at most start, so the move stays clear of later blocks.
        if (written != start)
            std::memmove(visible.indices + written, out, sizeof(int32_t) * static_cast<size_t>(count));
        written += count;
    }
    visible.size = written;
}

namespace
{
constexpr int kMaxRendererCullingBlocks = 16;

struct RendererCullingJobData
{
    RendererCullData list;
    const RendererCullingInput* input;
    IndexList* visible;
    // rangeSize changes meaning on the way: entries to test going in, survivors once the block job
    // has run.
    BlockRange blocks[kMaxRendererCullingBlocks];
    int blockCount;
};

void RendererCullingBlockJob(void* userData, unsigned index)
{
    RendererCullingJobData& data = *static_cast<RendererCullingJobData*>(userData);
    BlockRange& block = data.blocks[index];
    int32_t* out = data.visible->indices + block.startIndex;
    block.rangeSize = CullRendererBlock(data.list, block.startIndex, block.startIndex + block.rangeSize, *data.input, out);
}

// The blocks' survivors moved down behind the first block's, in block order, without a copy
// of the list.
void RendererCullingCombineJob(void* userData)
{
    RendererCullingJobData* data = static_cast<RendererCullingJobData*>(userData);
    int written = 0;
    for (int b = 0; b < data->blockCount; ++b)
    {
        const BlockRange& block = data->blocks[b];
        if (written != block.startIndex && block.rangeSize > 0)
            std::memmove(data->visible->indices + written, data->visible->indices + block.startIndex,
                sizeof(int32_t) * static_cast<size_t>(block.rangeSize));
        written += block.rangeSize;
    }
    data->visible->size = written;
    // The combine job is the last user of data, so it frees what ScheduleRendererCullingJobs
    // allocated.
    ONDREL_DELETE(data, kMemTempJobAlloc);
}
} // namespace

int ScheduleRendererCullingJobs(const RendererCullData lists[kRendererListCount], const RendererCullingInput& input,
    IndexList visible[kRendererListCount], JobFence fences[kRendererListCount], const JobFence& dependency)
{
    int fenceCount = 0;
    for (int list = 0; list < kRendererListCount; ++list)
    {
        // Stays 0 until the combine job stores the count, so a reader has to wait for the fence
        // first.
        visible[list].size = 0;
        const int total = static_cast<int>(lists[list].count);
        if (total == 0 || visible[list].indices == nullptr)
            continue;
        RendererCullingJobData* data = ONDREL_NEW(RendererCullingJobData, kMemTempJobAlloc)();
        data->list = lists[list];
        data->input = &input;
        data->visible = &visible[list];
        data->blockCount = SplitIntoBlockRangesWithMinIndices(data->blocks, total, kMinRenderersPerCullingBlock);
        // Fences are packed without gaps: if list 0 is empty, list 1 gets fences[0].
        ScheduleJobForEachDepends(fences[fenceCount++], RendererCullingBlockJob, data, data->blockCount, dependency,
            RendererCullingCombineJob);
    }
    return fenceCount;
}
