// The shadow set-up job of one light: its casters' draw parts and bounds, then its projections
// (cascades of a directional light in one atlas, six cube faces of a point light, the frustum of
// a spot light) and which cascades each caster is drawn into. Runs on a job worker and writes
// only its own header; the pieces are callable on any thread for tests and tools.
#pragma once

#include "Runtime/Camera/Shadows/ShadowMaps.h"

struct Capsule
{
    Vector3f a, b;
    float radius;
};

// The atlas of cascadeCount cascades: 1, 2, 3, 4 → 1 × 1, 2 × 1, 1 × 1, 2 × 2; others 1 × 1.
void GetCascadeAtlasLayout(int cascadeCount, int& columns, int& rows);
// Negates the z-output row of the projection when reversed.
void ApplyReversedDepth(bool reversed, const Matrix4x4f& projection, Matrix4x4f& out);
// The rows (right, up, back) of a point light's cube face; the face looks along −back.
void GetCubeFaceBasis(int face, Vector3f& right, Vector3f& up, Vector3f& back);
// The near plane of a point or spot light's projection.
float LocalLightShadowNearPlane(float lightNearPlane, float range);

// How far a caster's shadow reaches along the light inside the planes.
float CasterExtrusionLength(const Vector3f& lightDirection, const Vector3f& center, const Plane* planes, int planeCount,
    float radius);
bool CapsuleInsideSphere(const Capsule& capsule, const Vector3f& sphereCenter, float sphereRadius);
// Cascade masks of the caster parts (bit i: cascade i).
void AssignCasterCascades(ShadowCasterPart* parts, int partCount, const CascadeRecord* cascades, int cascadeCount,
    int cascadesFilled, const Vector3f lightAxes[3], const Vector3f& lightDirection, const CameraShadowParams& camera,
    int shadowProjection);

// Part 1 of the job: caster parts and ranges of the header's caster nodes, and their bounds.
void CollectShadowCasterParts(ShadowMapJobHeader& header);
// Part 2: matrices, cascades, faces or frustum from the header's caster parts and bounds.
void ComputeShadowProjections(ShadowMapJobHeader& header);
// The whole job (both parts), as the job system runs it.
void ShadowSetupJob(void* header);
