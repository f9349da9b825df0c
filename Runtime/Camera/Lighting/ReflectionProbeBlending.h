// The reflection cubemaps that light one render node: at most two probes of a camera's copy of
// the reflection-probe culling data, or the default reflection, with the weight between them; and
// the choice of a node's ambient source. Read-only over the snapshot: any thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

struct RenderNode;

// One probe as a renderer receives it (15 words).
struct ReflectionProbeBlendEntry
{
    Vector3f center;
    Vector3f extents;
    int32_t textureID;
    Vector4f decodeValues;
    Vector3f position;
    float boxProjection; // 1 or 0
};
static_assert(sizeof(ReflectionProbeBlendEntry) == 15 * 4, "an entry is 15 words");

struct ReflectionProbeBlendInfo
{
    ReflectionProbeBlendEntry probes[2];
    float weight;

    bool operator==(const ReflectionProbeBlendInfo& other) const;
};

// One culled probe's row.
struct ReflectionProbeData
{
    int32_t textureID;
    Vector4f decodeValues;
    Vector3f boxOffset;
    float blendDistance;
    Matrix4x4f localToWorld;
    int32_t importance;
    int32_t textureInstanceID;
    uint8_t boxProjection;
    uint8_t padding[3];
    int32_t probeInstanceID;
    int32_t constantOne;
    uint64_t sceneCullingMask;
};

// A camera's copy of the culling data: the culled probes' bounds and rows, and the default.
struct ReflectionProbesCullingData
{
    explicit ReflectionProbesCullingData(MemLabelId label) : bounds(label), probes(label) {}
    dynamic_array<AABB> bounds;
    dynamic_array<ReflectionProbeData> probes;
    ReflectionProbeBlendInfo defaultInfo{};
};

void ClearReflectionProbeBlendInfo(ReflectionProbeBlendInfo& info);

// Blends for a node with bounds B, the node's probe usage (0 off, 1 blend, 2 blend with the
// sky, 3 simple) and its forced probe (index and importance, -1: none).
void ComputeReflectionProbeBlend(const ReflectionProbesCullingData& snapshot, const AABB& bounds, uint32_t usage, int forcedIndex,
    int forcedImportance, const ReflectionProbeBlendInfo& defaultInfo, ReflectionProbeBlendInfo& out);
// The same from a render node's flags (bits 14-15), anchor bounds and forced probe.
void ComputeReflectionProbeBlend(const ReflectionProbesCullingData& snapshot, const RenderNode& node,
    const ReflectionProbeBlendInfo& defaultInfo, ReflectionProbeBlendInfo& out);

// The ambient source of a node: 0 (lightmaps), 1 (ambient), 4 or 6 (probes; 4 and 6 through a
// probe volume need light-probe usage 2 and the caller's permission).
int GetRendererProbeLightingMode(uint32_t cameraFlags, const RenderNode& node, bool allowProbeVolumes);
