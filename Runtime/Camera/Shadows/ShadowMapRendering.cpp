/*
 * Turns a light's caster parts into a sorted, batched run of calls on a ShadowCasterDrawSink.
 * ShadowCasterJob picks the job's slice of parts and its filter; DrawShadowCasters then collects
 * one keyed item per caster range, sorts the items and walks them, asking ShadowBatchBreakReason
 * whether each may join the batch before it. The key layout ties these steps together:
 * BuildShadowSortKey and CollectShadowCasterItems both write it and the draw loop reads its top
 * bits back, so the three must change together. The functions around them compute biases, planes,
 * job slices and atlas rectangles from their arguments alone.
 */
#include "Runtime/Camera/Shadows/ShadowMapRendering.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Platform/Simd/Simd4.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Geometry/Intersection.h"

// From the top: bit 63 two-sided, bits 40–62 shader identity, 24–39 batching field, 16–23
// sub-mesh, 0–15 depth. Sorting by this number therefore puts items of one shader next to each
// other first and orders by depth last. Shader 5, field 2, sub-mesh 1 and depth 0.5 give 5 << 40 |
// 2 << 24 | 1 << 16 | 8191.
uint64_t BuildShadowSortKey(const ShadowSortKeyInput& input)
{
    uint64_t key = 0;
    if (input.twoSided)
        key |= uint64_t(1) << 63;
    key |= uint64_t(input.shaderIdentity & 0x7FFFFFu) << 40;
    key |= uint64_t(input.batchingField) << 24;
    // An explicit order takes the 24 bits that sub-mesh and depth would fill, so neither affects
    // such an item. 0x00010002 qualifies and is stored as 0x010002; 0x0000FFFF has an empty upper
    // half and is ignored.
    if ((input.explicitOrder >> 16) != 0)
        return key | (input.explicitOrder & 0xFFFFFFu);
    // The cast to unsigned comes before the mask, so a negative index cannot spill sign bits into
    // the fields above: −1 becomes 0xFF.
    key |= uint64_t(static_cast<uint32_t>(input.subMeshIndex) & 0xFFu) << 16;
    // NaN (a centre at w = 0) sorts as depth 0.
    const float depth = input.depth >= 0.0f ? std::min(input.depth, 1.0f) : 0.0f;
    // The largest depth value, 16383, needs 14 bits and so never reaches the sub-mesh field at bit
    // 16.
    return key | static_cast<uint64_t>(depth * 16383.0f);
}

// The matrix is stored by columns, so elements 2, 6, 10, 14 form the z row and 3, 7, 11, 15 the w
// row. The division is unguarded: w = 0 yields an infinity or NaN, which the key's clamp later
// turns into 1 or 0.
float ShadowSortDepth(const Matrix4x4f& m, const Vector3f& p)
{
    const float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    return z / w;
}

ShadowSortKeyInput MakeShadowSortKeyInput(const RenderNode& node, const ShadowCasterRange& range, const Matrix4x4f& viewProjection)
{
    ShadowSortKeyInput input;
    // Bits 6 and 7 of the flags hold the cast-shadows mode; the low six hold the renderer type
    // that UsesBiasWithoutNormalOffset reads.
    input.twoSided = ((node.rendererFlags >> 6) & 3u) == 2u;
    input.shaderIdentity = range.shaderIdentity;
    input.batchingField = static_cast<uint16_t>(node.batchingKey & 0xFFFFu);
    input.subMeshIndex = range.subMeshIndex;
    input.explicitOrder = node.sortingKey;
    input.depth = ShadowSortDepth(viewProjection, node.worldBounds.m_Center);
    return input;
}

// The plain form of the collection: it recomputes the node's depth for each range and applies no
// filter. The count is the running write position, so items needs room for the part's ranges
// beyond it.
void CollectCasterItems(const ShadowCasterPart& part, int partIndex, const RenderNode* renderNodes,
    const ShadowCasterRange* casterRanges, const Matrix4x4f& viewProjection, int& count, ShadowCasterSortItem* items)
{
    const RenderNode& node = renderNodes[part.nodeIndex];
    for (int r = part.firstRange; r < part.endRange; ++r)
    {
        const uint64_t key = BuildShadowSortKey(MakeShadowSortKeyInput(node, casterRanges[r], viewProjection));
        items[count++] = ShadowCasterSortItem{key, partIndex, r};
    }
}

namespace
{
// The depth field of the key (clamp(z / w, 0, 1) × 16383, truncated; NaN counts as 0) of four
// points at once, with the same operations in the same order as ShadowSortDepth and
// BuildShadowSortKey, so that each lane matches the single-point key exactly.
void ShadowSortDepthFields4(const Matrix4x4f& m, const Vector3f* const points[4], uint32_t out[4])
{
#if ONDREL_SIMD_SSE2
    const __m128 x = _mm_setr_ps(points[0]->x, points[1]->x, points[2]->x, points[3]->x);
    const __m128 y = _mm_setr_ps(points[0]->y, points[1]->y, points[2]->y, points[3]->y);
    const __m128 z = _mm_setr_ps(points[0]->z, points[1]->z, points[2]->z, points[3]->z);
    // The additions are grouped left to right as in the scalar expression; regrouping them could
    // round differently and give a part another key than BuildShadowSortKey does.
    const __m128 clipZ = _mm_add_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(m[2]), x), _mm_mul_ps(_mm_set1_ps(m[6]), y)), _mm_mul_ps(_mm_set1_ps(m[10]), z)),
        _mm_set1_ps(m[14]));
    const __m128 clipW = _mm_add_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(m[3]), x), _mm_mul_ps(_mm_set1_ps(m[7]), y)), _mm_mul_ps(_mm_set1_ps(m[11]), z)),
        _mm_set1_ps(m[15]));
    // max takes its second operand when the first is NaN: NaN and negative depths become 0.
    __m128 depth = _mm_max_ps(_mm_div_ps(clipZ, clipW), _mm_setzero_ps());
    depth = _mm_min_ps(depth, _mm_set1_ps(1.0f));
    // The conversion truncates toward zero like the scalar cast. The unaligned store is needed
    // because out is a plain uint32_t array with no promise of 16-byte alignment.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_cvttps_epi32(_mm_mul_ps(depth, _mm_set1_ps(16383.0f))));
#else
    for (int k = 0; k < 4; ++k)
    {
        const float d = ShadowSortDepth(m, *points[k]);
        const float depth = d >= 0.0f ? std::min(d, 1.0f) : 0.0f;
        out[k] = static_cast<uint32_t>(depth * 16383.0f);
    }
#endif
}
} // namespace

// Fields that belong to the node are assembled once per part and those of the range are added in
// the inner loop. The items array is not bounds-checked: it must hold the ranges of all parts that
// pass the filter, which DrawShadowCasters counts beforehand.
int CollectShadowCasterItems(int splitMask, const ShadowCasterPart* casterParts, int partCount, const int32_t* cullMasks,
    const RenderNode* renderNodes, const ShadowCasterRange* casterRanges, const Matrix4x4f& viewProjection, ShadowCasterSortItem* items)
{
    int count = 0;
    for (int first = 0; first < partCount; first += 4)
    {
        const int group = std::min(4, partCount - first);
        // The key reads four fields spread over a node's cache lines; asking for those of the
        // parts two groups on hides most of their latency behind this group's work.
        for (int k = first + 8; k < std::min(first + 12, partCount); ++k)
        {
            const RenderNode& ahead = renderNodes[casterParts[k].nodeIndex];
            __builtin_prefetch(&ahead.batchingKey);
            __builtin_prefetch(&ahead.worldBounds);
            __builtin_prefetch(&ahead.sortingKey);
            __builtin_prefetch(&ahead.rendererFlags);
        }
        // The depth of four parts in one go; a short last group repeats its first part.
        const Vector3f* centres[4];
        // Lanes past the end reuse the group's first part so that no index leaves the array. With
        // 6 parts the second group loads parts 4, 5, 4, 4, and the loop below reads only the first
        // two results.
        for (int k = 0; k < 4; ++k)
            centres[k] = &renderNodes[casterParts[first + (k < group ? k : 0)].nodeIndex].worldBounds.m_Center;
        uint32_t depthFields[4];
        ShadowSortDepthFields4(viewProjection, centres, depthFields);
        for (int k = 0; k < group; ++k)
        {
            const int i = first + k;
            const ShadowCasterPart& part = casterParts[i];
            // A given cull mask replaces the part's cascade mask rather than narrowing it. It is
            // indexed by position in casterParts, so both arrays must start at the same part.
            const int filter = cullMasks != nullptr ? cullMasks[i] : part.cascadeMask;
            if ((filter & splitMask) == 0)
                continue;
            const RenderNode& node = renderNodes[part.nodeIndex];
            uint64_t nodeFields = uint64_t(node.batchingKey & 0xFFFFu) << 24;
            if (((node.rendererFlags >> 6) & 3u) == 2u)
                nodeFields |= uint64_t(1) << 63;
            const bool explicitOrder = (node.sortingKey >> 16) != 0;
            const uint64_t orderField = node.sortingKey & 0xFFFFFFu;
            for (int r = part.firstRange; r < part.endRange; ++r)
            {
                const ShadowCasterRange& range = casterRanges[r];
                // Either the explicit order or sub-mesh plus depth goes into the low 24 bits,
                // never both, since OR-ing them together would mix the fields. This must stay bit
                // for bit what BuildShadowSortKey returns.
                const uint64_t key = nodeFields | (uint64_t(range.shaderIdentity & 0x7FFFFFu) << 40) |
                                     (explicitOrder ? orderField
                                                    : (uint64_t(static_cast<uint32_t>(range.subMeshIndex) & 0xFFu) << 16) | depthFields[k]);
                items[count++] = ShadowCasterSortItem{key, i, r};
            }
        }
    }
    return count;
}

namespace
{
using Item = ShadowCasterSortItem;

// Only the key counts. The sort is not stable, so items with equal keys may end up in any order
// among themselves.
inline bool KeyLess(const Item& a, const Item& b)
{
    return a.key < b.key;
}

void InsertionSort(Item* first, Item* last)
{
    for (Item* i = first + 1; i < last; ++i)
    {
        Item value = *i;
        Item* j = i;
        for (; j > first && KeyLess(value, *(j - 1)); --j)
            *j = *(j - 1);
        *j = value;
    }
}

// Returns a pointer to the middle item and moves nothing. Keys 5, 1, 3 fail both tests against a,
// then 1 < 3 selects c, the 3.
Item* MedianOfThree(Item* a, Item* b, Item* c)
{
    if (KeyLess(*a, *b))
        return KeyLess(*b, *c) ? b : (KeyLess(*a, *c) ? c : a);
    return KeyLess(*a, *c) ? a : (KeyLess(*b, *c) ? c : b);
}

// Sinks the item at start until neither child is larger, which makes a max-heap there provided
// both subtrees already are heaps. The children of index i sit at 2i + 1 and 2i + 2.
void SiftDown(Item* heap, int start, int count)
{
    int root = start;
    for (;;)
    {
        int child = 2 * root + 1;
        if (child >= count)
            return;
        if (child + 1 < count && KeyLess(heap[child], heap[child + 1]))
            ++child;
        if (!KeyLess(heap[root], heap[child]))
            return;
        std::swap(heap[root], heap[child]);
        root = child;
    }
}

void HeapSort(Item* first, Item* last)
{
    const int count = static_cast<int>(last - first);
    // Starts at the last index that has a child and goes backwards, so that SiftDown finds both
    // subtrees already in heap order.
    for (int i = count / 2 - 1; i >= 0; --i)
        SiftDown(first, i, count);
    for (int end = count - 1; end > 0; --end)
    {
        // The largest remaining item moves to the end, and the heap shrinks by one so that it is
        // not touched again.
        std::swap(first[0], first[end]);
        SiftDown(first, 0, end);
    }
}

void IntroSort(Item* first, Item* last, int budget)
{
    while (last - first > 31)
    {
        if (budget <= 0)
        {
            HeapSort(first, last);
            return;
        }
        // Three quarters in integer steps, dividing first so that a large count cannot overflow:
        // 100 becomes 75, then 56. A budget of 1 becomes 0, so repeated poor splits do reach the
        // heap sort.
        budget = budget / 4 * 3 + (budget % 4) * 3 / 4;
        const int n = static_cast<int>(last - first);
        Item* mid = first + n / 2;
        Item* pivotAt;
        if (n > 64)
        {
            // Nine samples spread over the range: for 80 items the step is 10 and the indices are
            // 0, 10, 20, then 30, 40, 50, then 59, 69, 79.
            const int step = n / 8;
            Item* a = MedianOfThree(first, first + step, first + 2 * step);
            Item* b = MedianOfThree(mid - step, mid, mid + step);
            Item* c = MedianOfThree(last - 1 - 2 * step, last - 1 - step, last - 1);
            pivotAt = MedianOfThree(a, b, c);
        }
        else
        {
            pivotAt = MedianOfThree(first, mid, last - 1);
        }
        // The key is copied because the swaps below may move the item pivotAt points to.
        const uint64_t pivot = pivotAt->key;
        // Hoare partition around the pivot's key.
        Item* i = first;
        Item* j = last - 1;
        for (;;)
        {
            // Neither scan checks bounds. The pivot is a median of items in the range, so the
            // first pass meets a key that stops it, and later passes are stopped by items already
            // swapped. Both stop on equal keys too, which keeps runs of duplicates from piling up
            // on one side.
            while (i->key < pivot)
                ++i;
            while (pivot < j->key)
                --j;
            if (i >= j)
                break;
            std::swap(*i, *j);
            ++i;
            --j;
        }
        // Now keys in [first, split) are at most the pivot and those in [split, last) at least the
        // pivot. Both sides are non-empty, so the loop always makes progress.
        Item* split = j + 1;
        // Recurse into the smaller side, loop over the larger.
        if (split - first < last - split)
        {
            // The side recursed into is never more than half the range, which keeps the call depth
            // logarithmic even when splits are uneven.
            IntroSort(first, split, budget);
            first = split;
        }
        else
        {
            IntroSort(split, last, budget);
            last = split;
        }
    }
    InsertionSort(first, last);
}
} // namespace

// Null or fewer than two items need no work. The starting budget is the item count itself.
void SortShadowCasterItems(ShadowCasterSortItem* items, int count)
{
    if (items == nullptr || count < 2)
        return;
    IntroSort(items, items + count, count);
}

// The order of tests decides the result: pass mode first, then group, then instancing. The batch
// is written to only to remember the last property test.
int ShadowBatchBreakReason(ShadowBatchState& batch, const RenderNode& node, uint32_t passFlags,
    InstancingCompatibilityTest isCompatible, void* userData)
{
    if (batch.passModeSet && ((passFlags >> 1) & 3u) != batch.passMode)
        return kShadowBatchBreakPassMode;
    // The same group joins at once, without asking about instancing or custom properties.
    if (node.batchingKey2 == batch.batchGroup)
        return kShadowBatchJoins;
    if (!batch.passHasInstancingLayout)
        return kShadowBatchBreakNoInstancingLayout;
    // The callback runs only when the property sheet differs from the last one tested, so a run of
    // nodes sharing one sheet costs a single call. Only one sheet is remembered: A, B, A tests A
    // twice.
    if (!batch.lastPropertiesTested || node.customProperties != batch.lastProperties)
    {
        batch.lastProperties = node.customProperties;
        batch.lastPropertiesTested = true;
        batch.lastCompatible = node.customProperties == nullptr || isCompatible == nullptr ||
                               isCompatible(node.customProperties, userData);
    }
    // A compatible sheet on a pass without instancing support is reported with the properties
    // reason as well.
    return batch.lastCompatible && batch.passSupportsInstancing ? kShadowBatchJoins : kShadowBatchBreakProperties;
}

namespace
{
bool SinkCompatibility(const ShaderPropertySheet* properties, void* userData)
{
    // userData must be a ShadowCasterDrawSink pointer, as DrawShadowCasters passes; a void pointer
    // made from a derived class pointer need not convert back correctly.
    return static_cast<ShadowCasterDrawSink*>(userData)->IsInstancingCompatible(properties);
}

int HandednessSign(const RenderNode& node)
{
    // Bit 2 of the transform type: an odd number of negative scale axes.
    return (node.transformType & 4u) != 0 ? -1 : 1;
}

bool UsesBiasWithoutNormalOffset(const RenderNode& node)
{
    // Particle, trail, line and particle-system renderers have no usable normals.
    const uint32_t type = node.rendererFlags & 63u;
    return type >= 5 && type <= 8;
}
} // namespace

void DrawShadowCasters(int splitIndex, const CameraShadowParams& camera, const ShadowCasterPart* casterParts, int partCount,
    const ShadowCasterRange* casterRanges, const RenderNode* renderNodes, const int32_t* cullMasks, const Vector4f& currentBias,
    ShadowCasterDrawSink& sink, ShadowDrawStats* stats)
{
    if (splitIndex < 0 || splitIndex > 31)
        return;
    // The cascade masks are 32-bit with one bit per split, hence the index limit of 31 above.
    const int mask = 1 << splitIndex;
    int rangeTotal = 0;
    for (int i = 0; i < partCount; ++i)
    {
        // This count sizes the item buffer, so its filter must match the one in
        // CollectShadowCasterItems. A range whose end lies before its start counts as 0 here, just
        // as the collecting loop skips it.
        const int filter = cullMasks != nullptr ? cullMasks[i] : casterParts[i].cascadeMask;
        if ((filter & mask) != 0)
            rangeTotal += std::max(casterParts[i].endRange - casterParts[i].firstRange, 0);
    }
    dynamic_array<ShadowCasterSortItem> items(kMemTempAlloc);
    items.resize_uninitialized(static_cast<size_t>(rangeTotal));
    const int count =
        CollectShadowCasterItems(mask, casterParts, partCount, cullMasks, renderNodes, casterRanges, camera.viewProjection, items.data());
    SortShadowCasterItems(items.data(), count);
    if (stats != nullptr)
        stats->items += count;
    // Leaves before the first sink call, so a job with nothing to draw changes no device state.
    if (count == 0)
        return;

    sink.SetDepthBias(1.0f, 1.0f);
    const Vector4f bias = currentBias;
    // The third component carries the normal bias (see ComputeCascadeShadowBias); zeroing it
    // leaves the depth bias as it was.
    const Vector4f biasWithoutNormal(bias.x, bias.y, 0.0f, bias.w);
    ShadowBatchState batch;
    uint64_t previousMaterialKey = 0;
    int previousSign = 0;
    bool previousUseB0 = false;
    bool previousTwoSided = false;
    bool first = true;
    for (int i = 0; i < count; ++i)
    {
        const ShadowCasterSortItem& item = items[i];
        const ShadowCasterPart& part = casterParts[item.partIndex];
        const RenderNode& node = renderNodes[part.nodeIndex];
        const ShadowCasterRange& range = casterRanges[item.rangeIndex];
        const int sign = HandednessSign(node);
        const bool useB0 = UsesBiasWithoutNormalOffset(node);
        // Dropping the low 40 bits leaves the shader identity in bits 0–22 and the two-sided flag
        // in bit 23. XOR with the previous value shifted right by 23 is therefore nonzero exactly
        // when two-sidedness changed.
        const uint64_t materialKey = item.key >> 40;
        const bool twoSided = (item.key >> 63) != 0;
        int reason;
        if (!first && materialKey == previousMaterialKey)
        {
            // Applies when the shader matches but the winding or the bias kind differs; both are
            // device state, so the two items cannot share a batch.
            reason = kShadowBatchBreakPassMode;
            if (sign == previousSign && useB0 == previousUseB0)
            {
                reason = ShadowBatchBreakReason(batch, node, sink.GetPassFlags(), SinkCompatibility, &sink);
                if (reason == kShadowBatchJoins)
                {
                    sink.AddToBatch(static_cast<uint32_t>(part.nodeIndex), static_cast<uint32_t>(range.subMeshIndex));
                    continue;
                }
            }
        }
        else if (!first && ((materialKey ^ previousMaterialKey) >> 23) != 0)
            reason = kShadowBatchBreakTwoSided;
        else if (!first)
            reason = kShadowBatchBreakShader;
        else
            reason = kShadowBatchBreakPassMode;
        // The old batch is broken before any state changes, so that bias, winding and culling set
        // below belong to the next batch.
        sink.BreakBatch(reason);
        if (first || useB0 != previousUseB0)
            sink.SetShadowBias(useB0 ? biasWithoutNormal : bias);
        sink.SetNegativeScale(sign < 0);
        if (first || twoSided != previousTwoSided)
            sink.SetForceCullOff(twoSided);
        // A fresh state forgets the previous batch's tested property sheet and pass facts;
        // StartBatch then fills in those of the new pass.
        batch = ShadowBatchState();
        batch.batchGroup = node.batchingKey2;
        sink.StartBatch(range, node, batch);
        sink.AddToBatch(static_cast<uint32_t>(part.nodeIndex), static_cast<uint32_t>(range.subMeshIndex));
        previousMaterialKey = materialKey;
        previousSign = sign;
        previousUseB0 = useB0;
        previousTwoSided = twoSided;
        first = false;
    }
    // Flushing comes before the resets, so the last batch is still drawn with its depth bias and
    // cull state.
    sink.FlushBatch();
    sink.SetDepthBias(0.0f, 0.0f);
    sink.SetForceCullOff(false);
}

// The VR test comes first, so a 24-bit request on a listed renderer kind still gets 16 bits in
// that mode.
int ChooseShadowMapDepthFormat(int requested, int rendererKind, bool vrModeOne)
{
    if (vrModeOne)
        return kShadowDepth16;
    switch (rendererKind)
    {
        case 2:
        case 13:
        case 18:
        case 22:
        case 23:
            return requested == kShadowDepth24 ? kShadowDepth24 : kShadowDepth16;
        default:
            return kShadowDepth16;
    }
}

int ShadowMapPassMask(int lightType)
{
    if (lightType == 1)
        return kShadowPassDirectionalAll;
    if (lightType == 2)
        return kShadowPassPointAllFaces;
    return kShadowPassSpot;
}

int ShadowCasterJobsPerSplit(int partCount, int devicePreferred)
{
    if (partCount <= 0)
        return 0;
    // Rounds up: 300 parts make 3 runs of at most 128. A preferred count of 8 then gives 3 jobs, 2
    // gives 2, and 0 still gives 1.
    const int byParts = (partCount + 127) / 128;
    return std::max(1, std::min(devicePreferred, byParts));
}

void ShadowCasterJobRun(int partCount, int jobsPerSplit, int job, int& first, int& count)
{
    if (jobsPerSplit <= 0 || job < 0 || job >= jobsPerSplit)
    {
        first = count = 0;
        return;
    }
    const int per = partCount / jobsPerSplit;
    first = per * job;
    // The last job also takes the remainder: 10 parts over 3 jobs split into 3, 3 and 4. With
    // fewer parts than jobs the last one gets them all.
    count = job == jobsPerSplit - 1 ? partCount - first : per;
}

// The range must be positive, since it is divided by and sets the far plane. Range 10 with near
// plane 0.2 gives f = 10.1, n = 0.2 and projection terms of about −1.020 and −0.204.
PointShadowPassParams ComputePointShadowPassParams(const Vector3f& position, float range, float nearPlane, float bias,
    bool openGLDepthRange)
{
    PointShadowPassParams out;
    const float f = range * 1.01f;
    const float n = std::max(std::min(range * 0.01f, 0.1f), nearPlane);
    out.lightProjectionParams = Vector4f(f / (n - f), f * n / (n - f), bias, 0.97f);
    out.lightPositionRange = Vector4f(position.x, position.y, position.z, 1.0f / range);
    out.lightShadowBias = Vector4f(bias * (openGLDepthRange ? 2.0f : 1.0f), 0.0f, 0.0f, 0.0f);
    return out;
}

bool UsesWideSoftNormalBias(const ShadowMapJobHeader& header, const ShadowDeviceCaps& caps)
{
    // The build, quality and distance conditions are those of SoftShadowsAllowed; changing one
    // without the other would let bias and soft keyword disagree.
    return header.shadowType == 2 && caps.wideSoftFilter && header.tierCascades && header.buildHasShadows &&
           header.buildHasSoftShadows && !caps.disallowSoftShadows && header.qualityShadows > 1 && header.qualityShadowDistance > 0.0f;
}

Vector4f ComputeCascadeShadowBias(float bias, const Matrix4x4f& deviceProjection, float normalBias, bool wideSoft,
    float texelWidth, float texelHeight)
{
    // The offset grows with the larger texel side: normal bias 0.4 becomes 1.46 with the wide
    // filter, and a texel of 0.02 makes it 0.0292.
    const float nb = wideSoft ? normalBias * 3.65f : normalBias;
    return Vector4f(-bias * deviceProjection.Get(2, 2), 1.0f, nb * std::max(texelWidth, texelHeight), 0.0f);
}

Vector4f ComputeSpotShadowBias(float bias, bool openGLDepthRange, bool reversedDepth)
{
    // A −1..1 depth range is twice as long as 0..1, so the same bias needs twice the value;
    // reversed depth flips its direction. Bias 0.05 gives 0.1 in the first case and −0.05 with
    // reversed 0..1 depth.
    return Vector4f(bias * (openGLDepthRange ? 2.0f : 1.0f) * (reversedDepth ? -1.0f : 1.0f), 0.0f, 0.0f, 0.0f);
}

// Adds or subtracts the x or y row of the combined matrix to or from its w row; a point is inside
// where w ± x and w ± y are not negative. Near and far planes are left out, so depth alone never
// culls a caster here.
void GetCubeFaceSidePlanes(const Matrix4x4f& projection, const Matrix4x4f& view, Plane outPlanes[4])
{
    Matrix4x4f clip = projection;
    clip *= view;
    const float* m = clip.GetPtr();
    for (int i = 0; i < 4; ++i)
    {
        const int axis = i / 2;
        const float s = (i % 2) == 0 ? 1.0f : -1.0f;
        const Vector3f n(m[3] + s * m[axis], m[7] + s * m[4 + axis], m[11] + s * m[8 + axis]);
        const float d = m[15] + s * m[12 + axis];
        const float length = Magnitude(n);
        // Normalising makes d a true distance. A degenerate matrix with a zero normal is passed on
        // unscaled to avoid dividing by zero.
        outPlanes[i] = length > 0.0f ? Plane(n / length, d / length) : Plane(n, d);
    }
}

// The masks are indexed from the start of the given slice and use bit 0 only. Each part's bounds
// pointer must be valid.
void CullCasterPartsForFace(const ShadowCasterPart* parts, int partCount, const Plane sidePlanes[4], int32_t* outMasks)
{
    for (int i = 0; i < partCount; ++i)
        outMasks[i] = IntersectAABBPlanes(*parts[i].bounds, sidePlanes, 4) ? 1 : 0;
}

void ShadowCasterJob(const ShadowMapJobHeader& header, const ShadowCasterJobRange& range, const RenderNode* renderNodes,
    const Vector4f& currentBias, ShadowCasterDrawSink& sink, ShadowDrawStats* stats)
{
    // Clamping keeps the slice inside the header's parts: with 10 parts, a request for 5 from part
    // 8 is cut to 2.
    const int first = std::clamp(range.firstPart, 0, header.casterPartCount);
    const int count = std::clamp(range.partCount, 0, header.casterPartCount - first);
    if (count == 0)
        return;
    const ShadowCasterPart* parts = header.casterParts + first;
    if (header.lightType == 2)
    {
        if (range.splitIndex < 0 || range.splitIndex > 5)
            return;
        Plane sides[4];
        GetCubeFaceSidePlanes(header.cubeFaceProjections[range.splitIndex], header.cubeFaceViews[range.splitIndex], sides);
        dynamic_array<int32_t> masks(kMemTempAlloc);
        masks.resize_uninitialized(static_cast<size_t>(count));
        CullCasterPartsForFace(parts, count, sides, masks.data());
        // The face index has already gone into the masks, so the split passed on is 0, the one bit
        // CullCasterPartsForFace sets.
        DrawShadowCasters(0, header.camera, parts, count, header.casterRanges, renderNodes, masks.data(), currentBias, sink, stats);
        return;
    }
    const int split = header.lightType == 1 ? range.splitIndex : 0;
    DrawShadowCasters(split, header.camera, parts, count, header.casterRanges, renderNodes, nullptr, currentBias, sink, stats);
}

bool GetShadowCascadeRects(const ShadowMapJobHeader& header, int cascade, ShadowCascadeRects& out)
{
    // Cleared first, so a false return leaves empty rectangles instead of old ones.
    out = ShadowCascadeRects{};
    const int columns = header.cascadeColumns, rows = header.cascadeRows;
    if (columns <= 0 || rows <= 0 || cascade < 0 || cascade >= header.cascadeCount || cascade >= columns * rows ||
        header.cascadeWidth <= 0 || header.cascadeHeight <= 0)
        return false;
    // With 2 columns, cascade 3 lands in column 1, row 1, so its tile starts at (cascadeWidth,
    // cascadeHeight).
    const int column = cascade % columns, row = cascade / columns;
    out.viewport = RectInt{column * header.cascadeWidth, row * header.cascadeHeight, header.cascadeWidth, header.cascadeHeight};
    if (header.cascadeCount == 1)
    {
        out.scissor = true;
        // A map of two pixels or fewer has no inside: nothing is drawn into it.
        out.scissorRect = RectInt{out.viewport.x + 1, out.viewport.y + 1, std::max(0, out.viewport.width - 2),
            std::max(0, out.viewport.height - 2)};
    }
    return true;
}
