// The computations of a camera's culling parameters that stand on the camera's matrices alone:
// the viewport check, the view direction, the camera axes, the culling matrix (a standard
// projection when the frustum is not a plain pyramid from the camera), the flags and the
// shadow distance. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"

// Flags of a culling-parameter record.
enum CameraCullingFlags : uint64_t
{
    kCullingFlagOcclusion = 2,      // the camera's occlusion-culling switch is on
    kCullingFlagAlways = 4,
    kCullingFlagCombinedStereo = 8, // built for combined stereo culling
};

/// False when the normalised viewport is empty (width or height at most 1e-5) or off screen
/// (x at least 1 or x + width at most 0, likewise for y); NaN counts as empty.
bool IsCullingViewportValid(const Rectf& normalizedViewport);

/// 4, | 2 with occlusion culling, | 8 for combined stereo culling.
uint64_t CalculateCullingFlags(bool occlusionCulling, bool combinedStereo);

/// The negated, normalised third axis of the camera-to-world matrix; zero when it is at most
/// 1e-5 long.
Vector3f CalculateCullingViewDirection(const Matrix4x4f& cameraToWorld);

/// The camera's up, side and forward axes from its local-to-world rotation part: up is the
/// world's (0, 1, 0) taken into camera space without its z part and back; side is up crossed
/// with the world direction of the camera's (0, 0, -1); both zero below 1e-5; forward is the
/// world direction of (0, 0, 1).
void CalculateCullingCameraAxes(const Matrix4x4f& localToWorld, Vector3f& up, Vector3f& side, Vector3f& forward);

/// True when each far corner of the frustum lies within 1 % (of the squared corner distance) of
/// P + (far / near)(n - P) for its near corner n: the frustum is a plain pyramid from P.
/// Corners whose w is at most 1e-7 in magnitude count as the origin.
bool IsPlainCullingFrustum(const Matrix4x4f& clipToWorld, const Vector3f& cameraPosition, float nearClip, float farClip);

// What the culling matrix is made from.
struct CullingMatrixInputs
{
    Matrix4x4f worldToClip;
    Matrix4x4f clipToWorld;
    Matrix4x4f worldToCamera;
    Vector3f cameraPosition;
    float nearClip, farClip;
    float fieldOfView; // degrees
    float aspect;
    bool orthographic;
    float orthographicSize;
};

/// The standard projection from the camera's own near, far, field of view and aspect (an
/// orthographic one of its size when it is orthographic).
Matrix4x4f CalculateStandardCullingProjection(const CullingMatrixInputs& in);
/// The world-to-clip matrix when the frustum is a plain pyramid, else the standard projection
/// times the world-to-camera matrix.
Matrix4x4f CalculateCullingMatrix(const CullingMatrixInputs& in);

/// Without a script pipeline asset the smaller of the far clip and the quality settings' shadow
/// distance; with one, the far clip.
float CalculateCullingShadowDistance(float farClip, float qualityShadowDistance, bool hasPipelineAsset);
