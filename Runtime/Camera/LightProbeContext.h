// What render-node flattening asks of the scene's lighting: the light-probe context built once
// per preparation, probe interpolation at a renderer's position, the probe-anchor bounds, and the
// light-probe proxy volume of a renderer. The scene's light probes and proxy volumes belong to the
// lighting code; until it registers them there is no probe data (interpolation answers tetrahedron
// -1) and no proxy volume. Read-only once built: jobs may share one context.
#pragma once

#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"

class BaseRenderer;
class Transform;
struct LightProbeSample;

struct LightProbeContext
{
    const void* probeData = nullptr; // the scene's light probes; null without
};

// The context from the lightmap settings and the render settings of the loaded scenes.
void BuildLightProbeContext(LightProbeContext& context);

// Interpolates the probes at `position`, starting the tetrahedron search at `hint`, into `sample`;
// returns the tetrahedron found (-1 and zero weights without probe data). Any thread.
int InterpolateLightProbes(const LightProbeContext& context, const Vector3f& position, int hint, LightProbeSample& sample);

// The bounds probe lookups use and the anchor's two probe indices: without an anchor the world
// bounds and -1, -1; with one, the same extents centred on the anchor's world position (and the
// indices of its probe component, -1 while none exists). Any thread.
void CalculateProbeAnchorBounds(const Transform* anchor, const AABB& worldBounds, AABB& outBounds, int16_t& outIndex0,
    int16_t& outIndex1);

// The light-probe proxy volume a renderer samples through, -1 for none.
int FindProbeVolumeIndex(const BaseRenderer& renderer);
