// A camera's culling parameters: the record and its builder, the culling key, and the
// computations that stand on the camera's matrices alone (the viewport check, the view
// direction, the camera axes, the culling matrix: a standard projection when the frustum is not
// a plain pyramid from the camera, the flags and the shadow distance). Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Geometry/Plane.h"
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

class Camera;

// A camera's culling parameters: what camera culling, renderer queries and a script pipeline cull
// one camera's view with. Filled in place by BuildCameraCullingParameters.
struct CameraCullingParameters
{
    static constexpr uint64_t kNoSceneValue = 0x8000000000000000ull;

    // The camera's frustum and level-of-detail part.
    Matrix4x4f lodCullingMatrix;
    Vector3f cameraPosition;
    Plane frustumPlanes[6]; // left, right, bottom, top, near, far; normals point inwards
    float layerFarCullDistances[32]; // 0 on the camera means the far clip
    int32_t layerCullMode = 1;      // 1 plain, 2 spherical
    Vector3f lodPosition;
    float lodFieldOfView = 0.0f;
    bool lodOrthographic = false;
    float lodOrthographicSize = 0.0f;
    float lodPixelHeight = 0.0f;
    uint32_t lodCullingMask = 0;

    uint32_t cullingMask = 0;
    uint64_t sceneValue = kNoSceneValue;
    float shadowReferenceFarClip = 0.0f;
    uint64_t flags = 0;
    Rectf pixelRect;
    Vector3f viewDirection;
    float projectionNear = 0.0f, projectionFar = 0.0f;
    float nearClip = 0.0f, farClip = 0.0f, aspect = 0.0f;
    Matrix4x4f cameraToWorld, worldToClip, clipToWorld, cullingMatrix, standardProjection;
    Matrix4x4f stereoWorldToClip[2];
    Matrix4x4f worldToCamera;
    Vector3f upAxis, sideAxis, forwardAxis;
    Vector3f eulerAngles; // the camera's world rotation, order code 4
    float shadowDistance = 0.0f;
    Plane shadowCullPlanes[6];
    Plane shadowCullPlanesCopy[6];
    float layerCullDistances[32]; // as set on the camera
    bool layerCullSpherical = false;
    // Combined stereo culling only.
    float stereoSeparation = 0.0f;
    Matrix4x4f stereoCombinedView, stereoCombinedProjection;
};

/// False (and the record untouched past its checks) when the camera's normalised viewport is
/// empty or off screen. With `allowCombinedStereo`, a camera drawn for both eyes on a stereo
/// device that gives combined culling matrices is culled once for both (flag 8).
bool BuildCameraCullingParameters(Camera& camera, bool allowCombinedStereo, CameraCullingParameters& out);

// What identifies a camera's culling: its mask, its instance id, and 0.
struct CameraCullingKey
{
    uint32_t cullingMask = 0;
    int32_t instanceID = 0;
    int32_t reserved = 0;
};
void GetCameraCullingKey(const Camera& camera, CameraCullingKey& out);
