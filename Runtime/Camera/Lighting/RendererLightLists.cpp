/*
 * Builds, in jobs over blocks of renderers, the run of lights that reaches each renderer, sorted
 * by importance. The schedule call copies the lights' volumes and masks into flat arrays and marks
 * which renderers need a list at all. Block jobs then run a cheap box reject, make exact tests on
 * what is left, and write offsets relative to their own list. The combine job shifts those
 * offsets, joins the lists and deletes the job data. Both stages rely on the order of m_Lights:
 * directional, on-screen spot, on-screen point, off-screen spot, off-screen point.
 */
#include "Runtime/Camera/Lighting/RendererLightLists.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/FrustumPlanes.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobSystem.h"

namespace
{
// Sizes the fixed arrays of ranges and lists in the job data, so the split must not give more
// blocks than this.
constexpr int kRendererLightListMaxJobs = 16;
constexpr int kPairsPerLightListJob = 500;

// The light is baked into the lightmaps of lightmapped renderers: they do not take it again.
bool BakedForLightmapped(const ActiveLight& light)
{
    return light.bakedKind != 0;
}

bool MaskAndBakePass(const ActiveLight& light, uint32_t layerBit, bool lightmapped)
{
    return (light.cullingMask & layerBit) != 0 && !(lightmapped && BakedForLightmapped(light));
}

// Tests the volume only. Layer mask and baking must have been checked before, which the block job
// does through its marks.
bool PointLightReaches(const ActiveLight& light, const LightListRenderer& renderer)
{
    const Sphere sphere(Vector3f(light.sphere.x, light.sphere.y, light.sphere.z), light.sphere.w);
    // The world box is the cheaper test but grows when the renderer is rotated; the local box
    // under the world matrix then drops spheres that touch only its empty corners.
    return IntersectAABBSphere(renderer.worldBounds, sphere) &&
           IntersectTransformedAABBSphere(renderer.localBounds, renderer.worldMatrix, kTransformedBoxGeneral, sphere);
}

// Below the deferred paths the answer is yes for any renderer. On a deferred path a renderer gets
// a list only if one of the tests below holds; otherwise its run stays empty.
bool RendererNeedsLights(int path, const LightListRenderer& renderer, const ActiveLights& lights, int maxRenderTargets)
{
    if (path < kLightListPathDeferred)
        return true;
    if (maxRenderTargets <= 4 && renderer.lightmapIndex != 0xFFFF)
        return true;
    // The flag, the size and the light pointer are tested before entry 0 is used as the main
    // light.
    if (lights.m_HasMainLight && !lights.m_Lights.empty() && lights.m_Lights[0].light != nullptr &&
        lights.m_Lights[0].bakedKind == 1 && renderer.lightmapIndex < 0xFFFE)
        return true;
    if ((renderer.forwardOnlyFlags & 3) == 3)
        return true;
    // The limit is exclusive: queue 2500 gives no reason for a list, 2501 does.
    if (renderer.maxMaterialQueue > 2500)
        return true;
    // Picks the bit of the active path: with deferredPasses 1 on the legacy path, 1 & 2 is 0, so
    // the renderer needs a list.
    const uint8_t pass = path == kLightListPathDeferred ? 1 : 2;
    return (renderer.deferredPasses & pass) == 0;
}

// What the per-pair tests read of the lights, one array per field so that a renderer's reject pass
// over every light runs without branches: the sphere (point lights) or the bounds (spot lights) and
// the culling mask, with a second mask that is 0 for lights baked for lightmapped renderers.
struct LightListReach
{
    dynamic_array<float> fields{kMemTempJobAlloc}; // centre x, y, z and extent x, y, z: lightCount each
    dynamic_array<uint32_t> masks{kMemTempJobAlloc}; // the culling mask, then the lightmapped mask: lightCount each
    int lightCount = 0;

    // Leaves the contents unset, so the schedule call has to fill them before a job reads them.
    // lightCount is also the stride of Field: with 10 lights, extent x of light 3 sits at 3 * 10 +
    // 3 = 33.
    void Resize(int count)
    {
        lightCount = count;
        fields.resize_uninitialized(static_cast<size_t>(count) * 6);
        masks.resize_uninitialized(static_cast<size_t>(count) * 2);
    }
    float* Field(int k) { return fields.data() + static_cast<size_t>(k) * lightCount; }
    const float* Field(int k) const { return fields.data() + static_cast<size_t>(k) * lightCount; }
};

// hit[i] = 1 when light i of [begin, end) shares the mask bit and its volume is not apart from the
// box by more than both extents on one axis (only then can it meet the box), else 0.
void MarkLightsNearBox(const LightListReach& reach, const uint32_t* masks, uint32_t layerBit, const AABB& box, int begin, int end,
    uint8_t* hit)
{
    // The arrays do not overlap the marks: said so, the loop vectorises.
    const float* __restrict cx = reach.Field(0);
    const float* __restrict cy = reach.Field(1);
    const float* __restrict cz = reach.Field(2);
    const float* __restrict ex = reach.Field(3);
    const float* __restrict ey = reach.Field(4);
    const float* __restrict ez = reach.Field(5);
    const uint32_t* __restrict mask = masks;
    uint8_t* __restrict marks = hit;
    const float bx = box.m_Center.x, by = box.m_Center.y, bz = box.m_Center.z;
    const float bex = box.m_Extent.x, bey = box.m_Extent.y, bez = box.m_Extent.z;
    // On one axis, a box at 0 with extent 1 and a light at 5 with extent 3 are apart, as 5 > 4. At
    // 4 they touch, 4 > 4 fails, and the light is kept.
    for (int i = begin; i < end; ++i)
    {
        // Integer ors and ands, not short-circuit ones, so that the loop needs no branch.
        const int apart = static_cast<int>(std::fabs(cx[i] - bx) > bex + ex[i]) | static_cast<int>(std::fabs(cy[i] - by) > bey + ey[i]) |
                          static_cast<int>(std::fabs(cz[i] - bz) > bez + ez[i]);
        marks[i] = static_cast<uint8_t>(static_cast<int>((mask[i] & layerBit) != 0) & (apart ^ 1));
    }
}

// Shared by the jobs of one schedule call and owned by them: the combine job deletes it. The
// renderers, lights and output are only pointed to.
struct LightListJobData
{
    const LightListRenderer* renderers;
    const ActiveLights* lights;
    LightListReach reach;
    RendererLightLists* out;
    // One bit per renderer: renderer 70 is bit 6 of word 1. Filled before scheduling and only read
    // by the jobs.
    dynamic_array<uint64_t> needsLights{kMemTempJobAlloc};
    BlockRange ranges[kRendererLightListMaxJobs];
    // A list for each job lets them append without locks.
    dynamic_array<LightListEntry> jobLists[kRendererLightListMaxJobs];
    int jobCount = 0;
    int count = 0;
};

// Strict, as std::sort requires; entries of equal importance come out in no fixed order.
bool ImportanceGreater(const LightListEntry& a, const LightListEntry& b)
{
    return a.importance > b.importance;
}

// Fills the offsets of its own block directly in the shared output, but counted from the start of
// this job's list. They become final only in the combine job.
void RendererLightListBlockJob(void* userData, unsigned jobIndex)
{
    LightListJobData& data = *static_cast<LightListJobData*>(userData);
    const ActiveLights& lights = *data.lights;
    const BlockRange& range = data.ranges[jobIndex];
    dynamic_array<LightListEntry>& list = data.jobLists[jobIndex];
    // Five lights per renderer is a starting size, not a limit.
    list.reserve(static_cast<size_t>(range.rangeSize) * 5);
    uint32_t* offsets = data.out->offsets.data();

    // Running ends of the light groups: with 1 directional, 2 on-screen spot and 3 on-screen point
    // lights, dirEnd is 1, spotEnd 3 and pointEnd 6.
    const int dirEnd = lights.m_DirectionalCount;
    const int spotEnd = dirEnd + lights.m_OnScreenSpotCount;
    const int pointEnd = spotEnd + lights.m_OnScreenPointCount;
    const int offSpotEnd = pointEnd + lights.m_OffScreenSpotCount;
    const int offPointEnd = offSpotEnd + lights.m_OffScreenPointCount;
    const ActiveLight* all = lights.m_Lights.data();
    const uint32_t* masks = data.reach.masks.data();
    const uint32_t* lightmappedMasks = masks + data.reach.lightCount;
    dynamic_array<uint8_t> hit(kMemTempJobAlloc);
    // Indexed by light index, so the directional slots exist but stay 0; the others are rewritten
    // for each renderer that needs lights.
    hit.resize_initialized(static_cast<size_t>(offPointEnd), 0);

    for (int r = range.startIndex; r < range.startIndex + range.rangeSize; ++r)
    {
        const uint32_t start = static_cast<uint32_t>(list.size());
        // A skipped renderer still needs an offset: it closes the run of the renderer before it,
        // and equals the next start, so Count gives 0.
        if ((data.needsLights[static_cast<size_t>(r) >> 6] & (uint64_t{1} << (r & 63))) == 0)
        {
            offsets[r] = start;
            continue;
        }
        const LightListRenderer& renderer = data.renderers[r];
        // The mask keeps the shift within 0 to 31; a shift by 32 or more would be undefined.
        const uint32_t layerBit = 1u << (renderer.layer & 31);
        const bool lightmapped = renderer.lightmapIndex < 0xFFFE;
        const Vector3f centre = renderer.worldBounds.m_Center;
        for (int i = 0; i < dirEnd; ++i)
            if (MaskAndBakePass(all[i], layerBit, lightmapped))
                AddLightForRenderer(lights, centre, static_cast<uint32_t>(i), list);
        // The cheap reject over every local light first; the exact tests run only for the few left.
        MarkLightsNearBox(data.reach, lightmapped ? lightmappedMasks : masks, layerBit, renderer.worldBounds, dirEnd, offPointEnd,
            hit.data());
        auto addLocal = [&](int begin, int end, bool spot) {
            for (int i = begin; i < end; ++i)
            {
                // Most lights are far from a renderer: eight marks at a time are skipped while all are 0.
                uint64_t eight = 0;
                // The bound keeps the eight bytes inside this group, and the last few marks are
                // tested singly. The copy avoids a misaligned 64-bit read.
                if (i + 8 <= end)
                    std::memcpy(&eight, hit.data() + i, sizeof(eight));
                if (i + 8 <= end && eight == 0)
                {
                    // The loop's own increment makes this a step of eight.
                    i += 7;
                    continue;
                }
                if (hit[static_cast<size_t>(i)] == 0)
                    continue;
                const bool reaches = spot ? !SpotLightMisses(all[i], layerBit, lightmapped, renderer) : PointLightReaches(all[i], renderer);
                if (reaches)
                    AddLightForRenderer(lights, centre, static_cast<uint32_t>(i), list);
            }
        };
        addLocal(dirEnd, spotEnd, true);
        addLocal(spotEnd, pointEnd, false);
        // Off-screen groups are added last, so growth past this size tells that one of their
        // lights got in. After the sort the entries no longer lie in group order.
        const size_t beforeOffScreen = list.size();
        addLocal(pointEnd, offSpotEnd, true);
        addLocal(offSpotEnd, offPointEnd, false);
        if (list.size() > start)
            std::sort(list.begin() + start, list.end(), ImportanceGreater);
        // Bit 31 carries the flag, so list positions have to stay below it.
        offsets[r] = start | (list.size() > beforeOffScreen ? kRendererLightListOffscreenBit : 0u);
    }
}

// Needs the finished lists of the block jobs, and is the last user of the job data.
void RendererLightListCombineJob(void* userData)
{
    LightListJobData* data = static_cast<LightListJobData*>(userData);
    RendererLightLists& out = *data->out;
    size_t total = 0;
    for (int j = 0; j < data->jobCount; ++j)
        total += data->jobLists[j].size();
    out.lights.resize_uninitialized(total);
    uint32_t base = 0;
    for (int j = 0; j < data->jobCount; ++j)
    {
        const BlockRange& range = data->ranges[j];
        for (int r = range.startIndex; r < range.startIndex + range.rangeSize; ++r)
        {
            const uint32_t flag = out.offsets[r] & kRendererLightListOffscreenBit;
            // If earlier jobs hold 7 entries, a local offset of 3 becomes 10; the off-screen bit
            // is taken out before the sum and put back after.
            out.offsets[r] = ((out.offsets[r] & ~kRendererLightListOffscreenBit) + base) | flag;
        }
        std::copy(data->jobLists[j].begin(), data->jobLists[j].end(), out.lights.begin() + base);
        base += static_cast<uint32_t>(data->jobLists[j].size());
    }
    // The closing entry lets Count work for the last renderer as well.
    out.offsets[data->count] = static_cast<uint32_t>(total);
    ONDREL_DELETE(data, kMemTempJobAlloc);
}
} // namespace

// Local lights fade with squared distance: at range 10 and distance 5 the factor is 1 / (1 + 25 *
// 25 / 100), about 0.14; at the full range it is 1 / 26. Directional lights ignore distance.
void AddLightForRenderer(const ActiveLights& lights, const Vector3f& rendererCenter, uint32_t lightIndex,
    dynamic_array<LightListEntry>& list)
{
    const ActiveLight& light = lights.m_Lights[lightIndex];
    float importance = light.importance;
    if (light.type == kLightDirectional)
    {
        if (light.light != nullptr && light.light->m_Shadows.m_Type != kLightShadowsNone)
            importance *= 16.0f;
    }
    else
    {
        // The entry's range is the area range for area lights. A light of range 0 at the very
        // centre would give 0/0: such a light reaches nothing.
        const float r2 = light.range * light.range;
        const float d2 = SqrMagnitude(rendererCenter - light.position);
        const float factor = 1.0f / (1.0f + 25.0f * d2 / r2);
        importance *= std::isnan(factor) ? 0.0f : factor;
    }
    // The render mode bias is added after the scaling, so distance does not weaken it.
    list.push_back(LightListEntry{lightIndex, importance + GetRenderModeImportanceBias(light.renderMode)});
}

bool SpotLightMisses(const ActiveLight& light, uint32_t layerBit, bool rendererLightmapped, const LightListRenderer& renderer)
{
    if (!MaskAndBakePass(light, layerBit, rendererLightmapped))
        return true;
    if (!IntersectAABBAABB(renderer.worldBounds, light.bounds))
        return true;
    // Without the shared data there is no cone to test, so a light that passed the bounds counts
    // as reaching.
    if (light.light == nullptr)
        return false;
    const SharedLightData& d = *light.light;
    // Keeps the frustum valid for tiny ranges: range 0 gives near 0.0001 and far 0.0002, never two
    // equal planes.
    const float nearPlane = std::max(d.m_Range * 1e-5f, 1e-4f);
    const float farPlane = std::max(d.m_Range, nearPlane + 1e-4f);
    Matrix4x4f frustum;
    frustum.SetPerspectiveCotan(d.m_CotanHalfSpotAngle, nearPlane, farPlane);
    Matrix4x4f flip;
    // The light shines along its local +z while the projection looks along -z, hence the mirrored
    // z.
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    frustum *= flip;
    frustum *= d.m_WorldToLocal;
    // With the world matrix included, the planes come out in the renderer's local space and can be
    // tested against its local box.
    frustum *= renderer.worldMatrix;
    Plane planes[6];
    ExtractProjectionPlanes(frustum, planes);
    return !IntersectAABBPlanes(renderer.localBounds, planes, 6);
}

JobFence ScheduleRendererLightLists(int renderingPath, const LightListRenderer* renderers, int count, const ActiveLights& lights,
    RendererLightLists& out, int maxRenderTargets)
{
    // Jobs of an earlier call may still write to this output, so they must end before it is
    // cleared.
    SyncFence(out.fence);
    out.lights.clear();
    out.offsets.clear();
    // The offsets are empty here too, so Begin and Count must not be called on this result.
    if (count <= 0 || renderers == nullptr || lights.m_Lights.empty())
        return out.fence;
    const int lightCount = static_cast<int>(lights.m_Lights.size());
    const int64_t pairs = static_cast<int64_t>(count) * lightCount;
    const int64_t jobs = (pairs + kPairsPerLightListJob - 1) / kPairsPerLightListJob;
    // 100 renderers and 20 lights make 2000 pairs, so 4 jobs with at least 25 renderers each. With
    // more jobs than renderers the division gives 0, which is raised to 1.
    const int minPerJob = std::max(1, static_cast<int>(count / std::max<int64_t>(jobs, 1)));

    LightListJobData* data = ONDREL_NEW(LightListJobData, kMemTempJobAlloc)();
    data->renderers = renderers;
    data->lights = &lights;
    data->out = &out;
    data->count = count;
    data->jobCount = SplitIntoBlockRangesWithMinIndices(data->ranges, count, minPerJob);
    // Point lights are reached through their spheres, spot lights through their bounds.
    data->reach.Resize(lightCount);
    const int spotBegin = lights.m_DirectionalCount;
    const int pointBegin = spotBegin + lights.m_OnScreenSpotCount;
    const int offSpotBegin = pointBegin + lights.m_OnScreenPointCount;
    const int offPointBegin = offSpotBegin + lights.m_OffScreenSpotCount;
    float* fields[6];
    for (int k = 0; k < 6; ++k)
        fields[k] = data->reach.Field(k);
    uint32_t* masks = data->reach.masks.data();
    for (int i = 0; i < lightCount; ++i)
    {
        const ActiveLight& light = lights.m_Lights[i];
        // Has to match the group order the block job uses, or a light would be rejected by the
        // wrong volume.
        const bool point = (i >= pointBegin && i < offSpotBegin) || i >= offPointBegin;
        const Vector3f center = point ? Vector3f(light.sphere.x, light.sphere.y, light.sphere.z) : light.bounds.m_Center;
        const Vector3f extent = point ? Vector3f(light.sphere.w, light.sphere.w, light.sphere.w) : light.bounds.m_Extent;
        for (int k = 0; k < 3; ++k)
        {
            fields[k][i] = center[k];
            fields[3 + k][i] = extent[k];
        }
        masks[i] = light.cullingMask;
        // A zero mask shares no layer bit, so baked lights drop out for lightmapped renderers
        // without a test of their own.
        masks[lightCount + i] = BakedForLightmapped(light) ? 0u : light.cullingMask;
    }
    data->needsLights.resize_initialized((static_cast<size_t>(count) + 63) / 64, 0);
    for (int r = 0; r < count; ++r)
        if (RendererNeedsLights(renderingPath, renderers[r], lights, maxRenderTargets))
            data->needsLights[static_cast<size_t>(r) >> 6] |= uint64_t{1} << (r & 63);
    // Sized before scheduling, because the jobs write through the raw pointer; the extra slot
    // takes the total.
    out.offsets.resize_uninitialized(static_cast<size_t>(count) + 1);
    ScheduleJobForEach(out.fence, &RendererLightListBlockJob, data, data->jobCount, &RendererLightListCombineJob);
    return out.fence;
}
