#include "Runtime/Camera/Lighting/ReflectionProbeBlending.h"

#include <algorithm>
#include <cstring>

#include "Platform/Simd/Simd4.h"
#include "Runtime/Camera/RenderNodeQueue.h"

namespace
{
constexpr float kReflectionMinWeight = 0.00001f;

struct ReflectionCandidate
{
    int index;
    float weight;
    int importance;
    float distance;
};

[[maybe_unused]] float OverlapVolume(const AABB& a, const AABB& b)
{
    float volume = 1.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float lo = std::max(a.m_Center[axis] - a.m_Extent[axis], b.m_Center[axis] - b.m_Extent[axis]);
        const float hi = std::min(a.m_Center[axis] + a.m_Extent[axis], b.m_Center[axis] + b.m_Extent[axis]);
        if (hi < lo)
            return -1.0f;
        volume *= hi - lo;
    }
    return volume;
}

#if ONDREL_SIMD_SSE2
// A box's x, y and z in three lanes; the fourth holds whatever sits beside them and is ignored.
// Both loads stay inside the box: the centre with the extent's x, the centre's z with the extent.
inline __m128 LoadCenterLanes(const AABB& box)
{
    return _mm_loadu_ps(&box.m_Center.x);
}
inline __m128 LoadExtentLanes(const AABB& box)
{
    const __m128 v = _mm_loadu_ps(&box.m_Center.z);
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 3, 2, 1));
}

// The node's box corners, made once for all the probes it is tested against.
struct NodeBoxLanes
{
    explicit NodeBoxLanes(const AABB& box)
    {
        center = LoadCenterLanes(box);
        const __m128 e = LoadExtentLanes(box);
        low = _mm_sub_ps(center, e);
        high = _mm_add_ps(center, e);
    }
    __m128 center, low, high;
};

// The scalar overlap volume above, three axes at once: the same operations per axis (max and
// min with their operands in the order that keeps std::max's and std::min's answers for NaN).
// False when any axis is apart; else `volume` is the axes' lengths multiplied x, y, z and
// `distance` the squared distance between the centres, (x² + y²) + z² as the dot product sums it.
inline bool OverlapVolume(const NodeBoxLanes& a, const AABB& b, float& volume, float& distance)
{
    const __m128 c = LoadCenterLanes(b), e = LoadExtentLanes(b);
    const __m128 lo = _mm_max_ps(_mm_sub_ps(c, e), a.low);
    const __m128 hi = _mm_min_ps(_mm_add_ps(c, e), a.high);
    if ((_mm_movemask_ps(_mm_cmplt_ps(hi, lo)) & 7) != 0)
        return false;
    const __m128 d = _mm_sub_ps(a.center, c);
    const __m128 d2 = _mm_mul_ps(d, d);
    distance = (_mm_cvtss_f32(d2) + _mm_cvtss_f32(_mm_shuffle_ps(d2, d2, _MM_SHUFFLE(1, 1, 1, 1)))) + _mm_cvtss_f32(_mm_movehl_ps(d2, d2));
    const __m128 l = _mm_sub_ps(hi, lo);
    volume = _mm_cvtss_f32(l) * _mm_cvtss_f32(_mm_shuffle_ps(l, l, _MM_SHUFFLE(1, 1, 1, 1))) * _mm_cvtss_f32(_mm_movehl_ps(l, l));
    return true;
}
#endif

bool Contains(const AABB& outer, const AABB& inner)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        if (inner.m_Center[axis] - inner.m_Extent[axis] < outer.m_Center[axis] - outer.m_Extent[axis])
            return false;
        if (inner.m_Center[axis] + inner.m_Extent[axis] > outer.m_Center[axis] + outer.m_Extent[axis])
            return false;
    }
    return true;
}

bool CandidateFirst(const ReflectionCandidate& a, const ReflectionCandidate& b)
{
    if (a.importance != b.importance)
        return a.importance > b.importance;
    const float d = a.weight - b.weight;
    if (d * d > kReflectionMinWeight)
        return a.weight > b.weight;
    return a.distance < b.distance;
}

void FillEntry(const ReflectionProbesCullingData& snapshot, int index, ReflectionProbeBlendEntry& entry)
{
    const AABB& b = snapshot.bounds[index];
    const ReflectionProbeData& row = snapshot.probes[index];
    entry.center = b.m_Center;
    entry.extents = b.m_Extent;
    entry.textureID = row.textureID;
    entry.decodeValues = row.decodeValues;
    entry.position = row.localToWorld.GetPosition();
    entry.boxProjection = row.boxProjection != 0 ? 1.0f : 0.0f;
}

// A box-projected entry grows to hold the node's bounds.
inline void GrowToCover(ReflectionProbeBlendEntry& entry, const AABB& bounds)
{
    if (entry.boxProjection == 0.0f)
        return;
#if ONDREL_SIMD_SSE2
    // The scalar steps below three axes at once (std::min(a, b) is min(b, a) here, and std::max
    // likewise, for the same answers with NaN). The entry's centre and extents sit side by side
    // as a box's do.
    const __m128 c = _mm_loadu_ps(&entry.center.x);
    const __m128 e = _mm_shuffle_ps(_mm_loadu_ps(&entry.center.z), _mm_loadu_ps(&entry.center.z), _MM_SHUFFLE(0, 3, 2, 1));
    const __m128 bc = LoadCenterLanes(bounds), be = LoadExtentLanes(bounds);
    const __m128 lo = _mm_min_ps(_mm_sub_ps(bc, be), _mm_sub_ps(c, e));
    const __m128 hi = _mm_max_ps(_mm_add_ps(bc, be), _mm_add_ps(c, e));
    const __m128 half = _mm_set1_ps(0.5f);
    alignas(16) float centre[4], extents[4];
    _mm_store_ps(centre, _mm_mul_ps(_mm_add_ps(lo, hi), half));
    _mm_store_ps(extents, _mm_mul_ps(_mm_sub_ps(hi, lo), half));
    entry.center = Vector3f(centre[0], centre[1], centre[2]);
    entry.extents = Vector3f(extents[0], extents[1], extents[2]);
#else
    Vector3f lo, hi;
    for (int axis = 0; axis < 3; ++axis)
    {
        lo[axis] = std::min(entry.center[axis] - entry.extents[axis], bounds.m_Center[axis] - bounds.m_Extent[axis]);
        hi[axis] = std::max(entry.center[axis] + entry.extents[axis], bounds.m_Center[axis] + bounds.m_Extent[axis]);
    }
    entry.center = (lo + hi) * 0.5f;
    entry.extents = (hi - lo) * 0.5f;
#endif
}
} // namespace

bool ReflectionProbeBlendInfo::operator==(const ReflectionProbeBlendInfo& other) const
{
    return std::memcmp(this, &other, sizeof(ReflectionProbeBlendInfo)) == 0;
}

void ClearReflectionProbeBlendInfo(ReflectionProbeBlendInfo& info)
{
    std::memset(static_cast<void*>(&info), 0, sizeof(info));
}

void ComputeReflectionProbeBlend(const ReflectionProbesCullingData& snapshot, const AABB& bounds, uint32_t usage, int forcedIndex,
    int forcedImportance, const ReflectionProbeBlendInfo& defaultInfo, ReflectionProbeBlendInfo& out)
{
    const int count = static_cast<int>(std::min(snapshot.bounds.size(), snapshot.probes.size()));
    if (usage == 0 || count == 0)
    {
        out = defaultInfo;
        return;
    }
    ReflectionCandidate best[2];
    int found = 0;
    if (forcedIndex >= 0 && forcedIndex < count)
    {
        best[0] = ReflectionCandidate{forcedIndex, 1.0f, forcedImportance, 0.0f};
        found = 1;
        usage = 3;
    }
    else
    {
        // Only the two best candidates are kept: the order is total, so this is the sorted prefix.
        // The tests branch: they are well predicted, and a compare chained from probe to probe
        // without them would make each probe wait for the one before.
#if ONDREL_SIMD_SSE2
        const NodeBoxLanes node(bounds);
#endif
        for (int i = 0; i < count; ++i)
        {
#if ONDREL_SIMD_SSE2
            float overlap, distance;
            if (!OverlapVolume(node, snapshot.bounds[i], overlap, distance))
                continue;
#else
            const float overlap = OverlapVolume(bounds, snapshot.bounds[i]);
            if (overlap < 0.0f)
                continue;
            const Vector3f d = bounds.m_Center - snapshot.bounds[i].m_Center;
            const float distance = Dot(d, d);
#endif
            const ReflectionCandidate c{i, std::max(overlap, kReflectionMinWeight), snapshot.probes[i].importance, distance};
            if (found < 2)
            {
                best[found++] = c;
                if (found == 2 && CandidateFirst(best[1], best[0]))
                    std::swap(best[0], best[1]);
            }
            else if (CandidateFirst(c, best[1]))
            {
                best[1] = c;
                if (CandidateFirst(best[1], best[0]))
                    std::swap(best[0], best[1]);
            }
        }
        if (found == 0)
        {
            out = defaultInfo;
            return;
        }
    }

    FillEntry(snapshot, best[0].index, out.probes[0]);
    if (found == 2)
        FillEntry(snapshot, best[1].index, out.probes[1]);
    else
        out.probes[1] = defaultInfo.probes[0];

    if (usage == 3)
        out.weight = 1.0f;
    else
    {
        const Vector3f& e = bounds.m_Extent;
        const float volume = std::max(8.0f * e.x * e.y * e.z, kReflectionMinWeight);
        const float w1 = best[0].weight;
        if (found == 2)
        {
            const float w2 = best[1].weight;
            const int i1 = best[0].importance, i2 = best[1].importance;
            if (i1 > i2)
                out.weight = w1 / volume;
            else if (i1 < i2)
                out.weight = 1.0f - w2 / volume;
            else if (Contains(snapshot.bounds[best[1].index], snapshot.bounds[best[0].index]))
                out.weight = w1 / volume;
            else if (Contains(snapshot.bounds[best[0].index], snapshot.bounds[best[1].index]))
                out.weight = 1.0f - w2 / volume;
            else
                out.weight = w1 / (w1 + w2);
        }
        else
            out.weight = usage == 2 ? std::clamp(w1 / volume, 0.0f, 1.0f) : 1.0f;
    }
    GrowToCover(out.probes[0], bounds);
    if (found == 2)
        GrowToCover(out.probes[1], bounds);
}

void ComputeReflectionProbeBlend(const ReflectionProbesCullingData& snapshot, const RenderNode& node,
    const ReflectionProbeBlendInfo& defaultInfo, ReflectionProbeBlendInfo& out)
{
    const uint32_t usage = (node.rendererFlags & RendererFlags::kReflectionProbeUsageMask) >> RendererFlags::kReflectionProbeUsageShift;
    ComputeReflectionProbeBlend(snapshot, node.probeAnchorBounds, usage, node.probeAnchorIndices[0], node.probeAnchorIndices[1],
        defaultInfo, out);
}

int GetRendererProbeLightingMode(uint32_t cameraFlags, const RenderNode& node, bool allowProbeVolumes)
{
    const uint32_t flags = node.rendererFlags;
    const bool lightProbes = (flags & (0x3u << 16)) != 0;
    const bool s = (lightProbes && (cameraFlags & 2u) != 0) || ((flags & (1u << 13)) != 0 && (cameraFlags & 1u) != 0);
    const bool baked = node.lightmapIndex < 0xFFFE;
    if (node.realtimeLightmapIndex < 0xFFFE)
        return 0;
    if (((flags >> 16) & 0x3u) >= 2 && s && allowProbeVolumes)
        return baked ? 4 : 6;
    if (baked)
        return 0;
    return s ? 6 : 1;
}
