// Shadow caster culling: the convex volume a shadowed light's casters must lie in (the camera's
// shadowed frustum extended toward the light), the per-renderer caster tests, and the jobs that
// cull a camera's five renderer lists for one light. Scheduled from the main thread; the jobs
// write only their light's record, which readers use after syncing its fence.
#pragma once

#include <cstdint>

#include "Runtime/Camera/RendererCullLists.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Geometry/Sphere.h"

struct RendererSceneEntry;

inline constexpr int kMaxShadowCasterPlanes = 10;
inline constexpr int kMinShadowCastersPerJob = 4096;

// The planes bounding the casters of a light for a camera frustum (left, right, bottom, top,
// near, far; normals inwards): the frustum planes the light shines out of, and the silhouette
// edges between planes facing toward and away from the light. lightVector is the light's
// direction (directional) or position. skipPlane (6 flags, may be null) leaves planes out;
// edge end points are pulled toward a perspective camera by nearFraction (near side) and
// farFraction (far side). Returns the count, at most 10.
int BuildShadowCasterPlanes(bool isOrthographic, const Plane frustumPlanes[6], const Matrix4x4f& clipToWorld,
    const Vector3f& cameraPosition, int lightType, const Vector3f& lightVector, Plane outPlanes[kMaxShadowCasterPlanes],
    const bool* skipPlane, float nearFraction, float farFraction);

// What the caster tests know of one light.
struct LightCullInfo
{
    const CameraShadowParams* camera = nullptr;
    bool skipStaticLightmapped = false;
    uint32_t cullingMask = ~0u; // camera culling mask AND the light's
    int lightType = 1;
    Sphere pointSphere;  // point lights
    Plane spotPlanes[6]; // spot lights
};
// Whether the light's shadows on static objects come from a bake: the shadow-mask channel is in
// use with a shadow mask in the visible sets, or the light's static shadows are baked.
bool SkipsStaticLightmappedCasters(const SharedLightData& light, bool visibleSetsHaveShadowMask);
// Shadow casting on, not a static lightmapped renderer when those are skipped, in the combined
// layer mask, within the layer's cull distance (spherical or along the far-plane normal).
bool IsShadowCasterForLight(const LightCullInfo& info, const RendererSceneEntry& entry, const AABB& bounds);
// The bounds against the shadow range: the fade sphere when in use, else the far plane.
bool InShadowRange(const CameraShadowParams& camera, const AABB& bounds);

// The camera side of a light's caster culling.
struct ShadowCasterCullingContext
{
    const CameraShadowParams* camera = nullptr;
    RendererCullData lists[kRendererListCount];
    uint64_t sceneMask = ~0ull;
    bool visibleSetsHaveShadowMask = false;
    JobFence fence; // what the culling depends on (the camera's own culling)
};

// One shadowed light's culling record: its planes and tests, and per list the caster indices.
struct ShadowCasterCullingLight
{
    ShadowCasterCullingLight() = default;
    ShadowCasterCullingLight(const ShadowCasterCullingLight&) = delete;
    ShadowCasterCullingLight& operator=(const ShadowCasterCullingLight&) = delete;

    const SharedLightData* light = nullptr;
    Plane planes[kMaxShadowCasterPlanes];
    int planeCount = 0;
    // The planes four at a time for the per-item test (the last group repeats the last plane).
    PackedPlanes4 packedPlanes[(kMaxShadowCasterPlanes + 3) / 4];
    int paddedPlaneCount = 0;
    LightCullInfo info;
    IndexList casters[kRendererListCount];
    dynamic_array<int32_t> casterStorage[kRendererListCount];
    JobFence fence;
    bool wantBounds = true;
    MinMaxAABB casterBounds; // written by the job when bounds are wanted
};

// The light's planes and tests from the camera record.
void SetupLightCullingParameters(const SharedLightData& light, const ShadowCasterCullingContext& context,
    ShadowCasterCullingLight& record);
// Schedules the caster culling of lights [first, end); each record's fence says when its lists
// are ready. With all five lists empty nothing is scheduled and the fence is the context's. When
// the context's fence is already done the calling thread culls beside the jobs and joins them, so
// the lists are ready on return and the fences are empty; otherwise the jobs wait for that fence.
void ScheduleShadowCasterCulling(ShadowCasterCullingLight* lights, int first, int end, ShadowCasterCullingContext& context);
// Culls one list range on the calling thread; returns the kept count, written from out[0].
int CullShadowCasterRange(const ShadowCasterCullingLight& record, const ShadowCasterCullingContext& context,
    const RendererCullData& list, int begin, int end, int32_t* out, MinMaxAABB* bounds);

// The union of the listed boxes, starting empty.
MinMaxAABB UnionBounds(const AABB* bounds, const int32_t* indices, int count);
