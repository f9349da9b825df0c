/*
 * Gives fixed "no probes" answers, with zero weights and indices of -1, and computes only the
 * bounds' centre from real scene data.
 */
#include "Runtime/Camera/LightProbeContext.h"

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Transform/Transform.h"

void BuildLightProbeContext(LightProbeContext& context)
{
    context.probeData = nullptr;
}

int InterpolateLightProbes(const LightProbeContext&, const Vector3f&, int, LightProbeSample& sample)
{
    // All fields are written, so a reused sample keeps nothing from an earlier lookup.
    for (float& weight : sample.weights)
        weight = 0.0f;
    sample.value = 0.0f;
    sample.tetrahedronIndex = -1;
    return -1;
}

void CalculateProbeAnchorBounds(const Transform* anchor, const AABB& worldBounds, AABB& outBounds, int16_t& outIndex0,
    int16_t& outIndex1)
{
    outBounds = worldBounds;
    // Only an anchor whose hierarchy exists is read: building one is main-thread work.
    Transform* transform = const_cast<Transform*>(anchor);
    // Without an anchor or its hierarchy, the centre stays that of worldBounds.
    if (transform != nullptr && transform->GetTransformAccess().hierarchy != nullptr)
        outBounds.m_Center = transform->GetPosition();
    outIndex0 = -1;
    outIndex1 = -1;
}

int FindProbeVolumeIndex(const BaseRenderer&)
{
    return -1;
}
