// What the render loops of one camera render share, hung from its culling results: the render
// nodes of the visible renderers, the visible reflection probes and a copy of the sorting-group
// table. Made once per results by GetSharedRendererData and counted, so that a loop that keeps
// it past the results holds a reference of its own. Main thread, except the count.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Graphics/SortingGroupRegistry.h"
#include "Runtime/Math/Matrix4x4.h"

// A reflection probe as culling sees it: where it sits, its box in its own space, the scene it
// belongs to, and whether the camera sees it.
struct VisibleReflectionProbe
{
    Matrix4x4f localToWorld;
    AABB localBounds;
    uint64_t sceneMask = 0;
    int32_t probeInstanceID = 0;
    int16_t importance = 1; // probes of higher importance blend over lower ones
    uint8_t visible = 0;
};

struct SharedRendererData
{
    SharedRendererData();
    SharedRendererData(const SharedRendererData&) = delete;
    SharedRendererData& operator=(const SharedRendererData&) = delete;

    // The first holds the visible renderers' nodes; the second is the loops' own.
    RenderNodeQueue renderNodes;
    RenderNodeQueue extraRenderNodes;
    dynamic_array<VisibleReflectionProbe> reflectionProbes;
    // The sorting-group table as it stood when the record was made, indexed by a node's
    // sorting-group index.
    dynamic_array<SortingGroupRecord> sortingGroups;
    size_t sortingGroupCount = 0;
    std::atomic<int32_t> referenceCount{1};

    void AddReference() { referenceCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last frees the record.
    void Release();
};

// Marks each probe visible when its scene mask meets `cameraSceneMask` and its box, in the
// probe's own space, lies at least partly inside every plane (taken into that space); a probe
// whose mask misses the camera's is invisible without a box test.
void CullReflectionProbes(VisibleReflectionProbe* probes, size_t count, const Plane* planes, int planeCount,
    uint64_t cameraSceneMask);

// Where culling takes the scene's reflection probes from: the probe owner installs its source;
// without one the camera sees no probes.
using ReflectionProbeSource = void (*)(dynamic_array<VisibleReflectionProbe>& out);
ReflectionProbeSource SetReflectionProbeSource(ReflectionProbeSource source);
