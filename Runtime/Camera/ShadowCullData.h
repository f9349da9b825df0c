// What shadow culling needs of a camera's cull: the camera's matrices and view, two sets of six
// planes (one ending at the camera's far distance, one at the shadow distance), the sphere that
// bounds the shadowed part of the view, and the layer cull distances. Made by camera culling
// when lights and shadows are culled, read by the shadow-caster culling and copied by every
// render of the results. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class Shader;
struct CameraCullingParameters;
struct CullResults;

struct alignas(16) ShadowCullData
{
    Matrix4x4f cameraToWorld, clipToWorld, shadowWorldToClip, worldToClip;
    Matrix4x4f stereoWorldToClip[2]; // stereo culls only
    Matrix4x4f shadowProjection, cullingMatrix;
    uint32_t cullingMask = 0;
    Vector3f cameraPosition, viewDirection;
    float pixelWidth = 0.0f, pixelHeight = 0.0f;
    uint8_t stereo = 0, orthographic = 0;
    float orthographicSize = 0.0f;
    int32_t cameraPixelHeight = 0;
    float farPlaneBase = 0.0f;
    Plane cameraCullPlanes[6]; // far plane at base + far
    Plane shadowCullPlanes[6]; // far plane at the shadow distance
    Vector3f shadowSphereCenter;
    float shadowSphereRadius = 0.0f, shadowSphereRadiusSquared = 0.0f;
    uint8_t useShadowSphere = 0;
    float shadowDistance = 0.0f;
    float projectionNear = 0.0f, projectionFar = 0.0f, nearClip = 0.0f, farClip = 0.0f, fieldOfView = 0.0f, aspect = 0.0f;
    float shadowDistanceOverProjectionFar = 0.0f;
    float layerCullDistances[32] = {};
    uint8_t layerCullSpherical = 0;
    Shader* replacementShader = nullptr;
    int32_t replacementTag = 0;
    const CullResults* sceneCulling = nullptr;
};

// The shadow sphere of a view: with a non-zero quality "shadowProjection", d = 0.4 (orthographic)
// or 0.4 × clamp(1 - fieldOfView / 180, 0, 1), centre = position - forwardZ × d × shadowDistance,
// radius (1 - d) × shadowDistance, in use; otherwise radius 1e15 and not in use.
void CalculateShadowSphere(int shadowProjection, bool orthographic, float fieldOfView, const Vector3f& position,
    const Vector3f& cameraToWorldZ, float shadowDistance, ShadowCullData& out);

// Fills the record from the camera's culling parameters (their shadow distance and shadow planes),
// the results' planes and replacement, and the quality level's "shadowProjection".
void FillShadowCullData(const CameraCullingParameters& parameters, const CullResults& results, bool orthographic,
    float orthographicSize, float fieldOfView, int shadowProjection, ShadowCullData& out);
