// The visibility tests of camera culling over one renderer list: which entries pass the layer
// and scene masks, the culling planes and the per-layer cull distances. Each list is cut into
// blocks of at least 256 entries; every block writes its survivors in place from its own start,
// and the blocks are then compacted in order, so the result is the same however the blocks are
// run: one after another on the calling thread (CullRendererList) or as one job-system for-each
// per list (ScheduleRendererCullingJobs, scheduled from the main thread).
#pragma once

#include <cstdint>

#include "Runtime/Camera/RendererCullLists.h"
#include "Runtime/Camera/RendererSceneEntry.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Vector3.h"

struct AABB;

struct RendererCullingInput
{
    const Plane* planes = nullptr; // normals point inwards
    int planeCount = 0;
    uint32_t cullingMask = 0;
    uint64_t sceneMask = 0;
    // Layer cull mode 1: the far plane's distance per layer is farPlaneBase + layerDistances[i];
    // mode 2: an entry whose centre lies farther than layerDistances[i] from the position is
    // culled (0 means no limit); 0: no layer distances.
    int layerCullMode = 0;
    const float* layerDistances = nullptr; // 32
    float farPlaneBase = 0.0f;
    int farPlaneIndex = 5;
    Vector3f position;
    // The camera's active LOD levels per group index (null: every level shows); an entry of a
    // known group is visible only when its level mask shares a level with its group's.
    const uint8_t* lodMasks = nullptr;
    uint32_t lodCount = 0;
};

// Whether the entry's LOD levels show under the camera's masks.
inline bool PassesLODMask(const RendererSceneEntry& entry, const RendererCullingInput& input)
{
    const uint32_t group = entry.cullingFlags & RendererSceneEntry::kLODGroupMask;
    return group == 0 || input.lodMasks == nullptr || group >= input.lodCount || (entry.lodMask & input.lodMasks[group]) != 0;
}

inline constexpr int kMinRenderersPerCullingBlock = 256;

// Whether the box lies at least partly inside every plane; a box holding NaN never does.
bool BoxPassesPlanes(const AABB& bounds, const Plane* planes, int planeCount);
// Writes to `out` the indices in [begin, end) of entries that have a renderer, whose layer and
// scene pass the masks and that are not shadows-only casters; returns their count.
int FilterVisibleRenderers(const RendererCullData& list, int begin, int end, const RendererCullingInput& input, int32_t* out);
// Keeps, in place, the indices whose bounds pass the planes; returns the new count.
int CullByPlanes(const RendererCullData& list, int32_t* indices, int count, const RendererCullingInput& input);
// Keeps, in place, the indices that pass their layer's cull distance; returns the new count.
int FilterByLayerDistance(const RendererCullData& list, int32_t* indices, int count, const RendererCullingInput& input);
// Culls the whole list into `visible`, whose indices array holds room for list.count entries.
void CullRendererList(const RendererCullData& list, const RendererCullingInput& input, IndexList& visible);

// Schedules the culling of every non-empty list into visible[list] as one for-each job over its
// blocks with a compacting combine step, after `dependency`; a list of no entries schedules
// nothing (its visible count is 0). `input` and the lists must outlive the jobs. Returns the
// number of fences written to `fences` (one per scheduled list, in list order).
int ScheduleRendererCullingJobs(const RendererCullData lists[kRendererListCount], const RendererCullingInput& input,
    IndexList visible[kRendererListCount], JobFence fences[kRendererListCount], const JobFence& dependency);
