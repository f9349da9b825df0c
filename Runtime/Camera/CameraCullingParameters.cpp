/*
 * Turns a camera's state into the planes, matrices, distances and axes that a cull works from.
 * BuildCameraCullingParameters drives the helpers: it rejects an off-screen viewport, takes the
 * camera's matrices or a stereo device's combined ones, chooses a culling matrix and extracts the
 * six frustum planes from it. The shadow planes are derived from those planes, so the order of
 * these steps matters. The helpers work from their arguments alone and keep no state between
 * calls.
 */
#include "Runtime/Camera/CameraCullingParameters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/FrustumPlanes.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Elements are stored by column, so 0, 1 and 2 are the x axis. The translation in 12 to 14 is left
// out, as it does not apply to directions.
Vector3f RotateByMatrix(const Matrix4x4f& m, const Vector3f& v)
{
    return Vector3f(m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z, m[2] * v.x + m[6] * v.y + m[10] * v.z);
}

// The transpose of the rotation part: world direction into camera space (for rotations).
Vector3f InverseRotateByMatrix(const Matrix4x4f& m, const Vector3f& v)
{
    return Vector3f(m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z, m[8] * v.x + m[9] * v.y + m[10] * v.z);
}

// Lengths up to 1e-5, infinite or NaN give the zero vector, so callers get no NaN from a
// degenerate axis but have to expect zero.
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f && std::isfinite(length) ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f ClipCorner(const Matrix4x4f& clipToWorld, float x, float y, float z)
{
    const Matrix4x4f& m = clipToWorld;
    const float w = m[3] * x + m[7] * y + m[11] * z + m[15];
    // The negated comparison catches a NaN w as well as one near zero; both give the origin
    // instead of a division.
    if (!(std::fabs(w) > 1e-7f))
        return Vector3f(0.0f, 0.0f, 0.0f);
    return Vector3f((m[0] * x + m[4] * y + m[8] * z + m[12]) / w, (m[1] * x + m[5] * y + m[9] * z + m[13]) / w,
        (m[2] * x + m[6] * y + m[10] * z + m[14]) / w);
}
} // namespace

bool IsCullingViewportValid(const Rectf& r)
{
    if (!(r.width > 1e-5f) || !(r.height > 1e-5f))
        return false;
    if (!(r.x < 1.0f) || !(r.x + r.width > 0.0f))
        return false;
    if (!(r.y < 1.0f) || !(r.y + r.height > 0.0f))
        return false;
    return true;
}

uint64_t CalculateCullingFlags(bool occlusionCulling, bool combinedStereo)
{
    uint64_t flags = kCullingFlagAlways;
    if (occlusionCulling)
        flags |= kCullingFlagOcclusion;
    if (combinedStereo)
        flags |= kCullingFlagCombinedStereo;
    return flags;
}

// The camera looks along its negative z axis, hence the minus. A degenerate axis gives a zero
// vector.
Vector3f CalculateCullingViewDirection(const Matrix4x4f& cameraToWorld)
{
    return -NormalizedOrZero(cameraToWorld.GetAxisZ());
}

void CalculateCullingCameraAxes(const Matrix4x4f& localToWorld, Vector3f& up, Vector3f& side, Vector3f& forward)
{
    // World up is taken into the camera's space, loses its depth part and is turned back. That
    // gives the direction in the view plane nearest to world up, whatever the roll. An identity
    // rotation ends with up (0,1,0), side (-1,0,0) and forward (0,0,1).
    Vector3f local = InverseRotateByMatrix(localToWorld, Vector3f(0.0f, 1.0f, 0.0f));
    local.z = 0.0f;
    // Looking straight up or down leaves nothing to normalise, so up becomes zero, and side with
    // it.
    up = NormalizedOrZero(RotateByMatrix(localToWorld, local));
    side = NormalizedOrZero(Cross(up, RotateByMatrix(localToWorld, Vector3f(0.0f, 0.0f, -1.0f))));
    forward = RotateByMatrix(localToWorld, Vector3f(0.0f, 0.0f, 1.0f));
}

// Checks that the frustum is a pyramid with its tip at the camera: extending the line from the
// camera to a near corner by far / near must hit the matching far corner. Near 0.5 and far 100
// give a factor of 200. Oblique planes break this, as do the parallel sides of an orthographic
// view.
bool IsPlainCullingFrustum(const Matrix4x4f& clipToWorld, const Vector3f& p, float nearClip, float farClip)
{
    // A near distance of 0 or NaN has no usable ratio, so such a frustum counts as not plain.
    if (!(std::fabs(nearClip) > 0.0f))
        return false;
    const float ratio = farClip / nearClip;
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (const auto& c : corners)
    {
        const Vector3f n = ClipCorner(clipToWorld, c[0], c[1], -1.0f);
        const Vector3f f = ClipCorner(clipToWorld, c[0], c[1], 1.0f);
        const Vector3f expected = p + (n - p) * ratio;
        // Both sides of the test are squared lengths, so the factor 0.01 allows an error of a
        // tenth of the corner edge's length.
        const float difference = SqrMagnitude(f - expected);
        // Written so that a NaN difference fails too.
        if (!(difference <= 0.01f * SqrMagnitude(n - f)))
            return false;
    }
    return true;
}

Matrix4x4f CalculateStandardCullingProjection(const CullingMatrixInputs& in)
{
    Matrix4x4f projection;
    if (in.orthographic)
    {
        // The size is half the height: 5 with an aspect of 1.6 spans -5 to 5 vertically and -8 to
        // 8 horizontally.
        const float halfHeight = in.orthographicSize, halfWidth = in.orthographicSize * in.aspect;
        projection.SetOrtho(-halfWidth, halfWidth, -halfHeight, halfHeight, in.nearClip, in.farClip);
    }
    else
        projection.SetPerspective(in.fieldOfView, in.aspect, in.nearClip, in.farClip);
    return projection;
}

// Keeps the real matrix for a plain frustum. Otherwise it culls with a projection rebuilt from the
// field of view or size, the aspect and the clip distances, under the same view.
Matrix4x4f CalculateCullingMatrix(const CullingMatrixInputs& in)
{
    if (IsPlainCullingFrustum(in.clipToWorld, in.cameraPosition, in.nearClip, in.farClip))
        return in.worldToClip;
    Matrix4x4f culling;
    MultiplyMatrices4x4(CalculateStandardCullingProjection(in), in.worldToCamera, culling);
    return culling;
}

float CalculateCullingShadowDistance(float farClip, float qualityShadowDistance, bool hasPipelineAsset)
{
    // With a quality distance of 150, a far clip of 1000 gives 150 and one of 50 gives 50; with a
    // pipeline asset the far clip is returned as it is.
    return hasPipelineAsset ? farClip : std::min(farClip, qualityShadowDistance);
}

namespace CameraCullingBuildDetail
{
// Near and far of a perspective or orthographic projection matrix.
void ProjectionNearFar(const Matrix4x4f& p, float& nearPlane, float& farPlane)
{
    // This element is 0 in a perspective matrix and 1 in an orthographic one. For near 1 and far
    // 3, perspective has p[10] = -2 and p[14] = -3, giving -3 / -3 = 1 and -3 / -1 = 3.
    // Orthographic has -1 and -2, giving -1 / -1 = 1 and -3 / -1 = 3.
    if (p[15] == 0.0f)
    {
        nearPlane = p[14] / (p[10] - 1.0f);
        farPlane = p[14] / (p[10] + 1.0f);
    }
    else
    {
        nearPlane = (p[14] + 1.0f) / p[10];
        farPlane = (p[14] - 1.0f) / p[10];
    }
}

// The culling planes with the far plane moved to `distance` from the camera along the view.
void CalculateShadowCullPlanes(const Plane cullPlanes[6], const Vector3f& cameraPosition, float distance, Plane out[6])
{
    for (int i = 0; i < 6; ++i)
        out[i] = cullPlanes[i];
    const Vector3f normal = cullPlanes[5].m_Normal;
    // The far normal points back toward the camera. At z = 10 looking along +z with distance 150,
    // the normal is (0,0,-1) and the plane distance 150 + 10 = 160, which puts the plane at z =
    // 160.
    out[5] = Plane(normal, distance - Dot(normal, cameraPosition));
}
} // namespace CameraCullingBuildDetail

// Fills the whole block from the camera's current state. It returns false before writing anything
// to the output if the viewport is rejected.
bool BuildCameraCullingParameters(Camera& camera, bool allowCombinedStereo, CameraCullingParameters& out)
{
    using namespace CameraCullingBuildDetail;
    const CameraState& state = camera.GetState();
    if (!IsCullingViewportValid(state.m_NormalizedViewPortRect))
        return false;

    // Combined stereo: one cull for both eyes, with the device's combined view and projection.
    Matrix4x4f combinedView, combinedProjection;
    float separation = 0.0f;
    IVRDevice* stereo = allowCombinedStereo ? GetVRDevice() : nullptr;
    // The device is asked for its matrices last, after the cheaper conditions hold. The combined
    // matrices are used only when this is true.
    const bool combined = stereo != nullptr && state.m_TargetEye == 3 && stereo->IsStereoRendering() &&
                          stereo->GetCombinedCullingMatrices(combinedView, combinedProjection, separation);

    Matrix4x4f worldToCamera = camera.GetWorldToCameraMatrix();
    Matrix4x4f worldToClip = camera.GetWorldToClipMatrix();
    if (combined)
    {
        // View and clip matrix are replaced together and before the inverses are taken, so all
        // four stay consistent.
        worldToCamera = combinedView;
        MultiplyMatrices4x4(combinedProjection, combinedView, worldToClip);
    }
    Matrix4x4f cameraToWorld, clipToWorld;
    InvertMatrix4x4Full(worldToCamera, cameraToWorld);
    InvertMatrix4x4Full(worldToClip, clipToWorld);
    // Remains the camera's own position even with combined matrices, so the plain-frustum test
    // measures the device's corners from this point.
    const Vector3f position = camera.GetPosition();
    const float nearClip = state.m_NearClip, farClip = state.m_FarClip;

    // The culling matrix: the world-to-clip one unless the frustum is not a plain pyramid.
    CullingMatrixInputs inputs{};
    inputs.worldToClip = worldToClip;
    inputs.clipToWorld = clipToWorld;
    inputs.worldToCamera = worldToCamera;
    inputs.cameraPosition = position;
    inputs.nearClip = nearClip;
    inputs.farClip = farClip;
    inputs.fieldOfView = state.m_FieldOfView;
    inputs.aspect = state.m_Aspect;
    inputs.orthographic = state.m_Orthographic;
    inputs.orthographicSize = state.m_OrthographicSize;
    const Matrix4x4f culling = CalculateCullingMatrix(inputs);

    // The camera's frustum and level-of-detail part.
    const Rectf pixelRect = camera.GetPixelRect();
    out.lodCullingMatrix = culling;
    out.cameraPosition = position;
    // Plane 5 is the far plane; the shadow planes and the culling block's far plane base depend on
    // that index.
    ExtractProjectionPlanes(culling, out.frustumPlanes);
    // A layer without a positive distance gets the far clip: with a far clip of 1000, 200 stays
    // 200 and 0 becomes 1000.
    for (int i = 0; i < 32; ++i)
        out.layerFarCullDistances[i] = state.m_LayerCullDistances[i] > 0.0f ? state.m_LayerCullDistances[i] : farClip;
    out.layerCullMode = state.m_LayerCullSpherical ? 2 : 1;
    out.lodPosition = position;
    out.lodFieldOfView = state.m_FieldOfView;
    out.lodOrthographic = state.m_Orthographic;
    out.lodOrthographicSize = state.m_OrthographicSize;
    out.lodPixelHeight = pixelRect.height;
    out.lodCullingMask = state.m_CullingMask;

    out.shadowReferenceFarClip = farClip;
    out.flags = CalculateCullingFlags(state.m_OcclusionCulling, combined);
    out.cullingMask = state.m_CullingMask;
    out.sceneValue = CameraCullingParameters::kNoSceneValue;
    out.stereoSeparation = combined ? separation : 0.0f;
    if (combined)
    {
        out.stereoCombinedView = combinedView;
        out.stereoCombinedProjection = combinedProjection;
    }

    out.pixelRect = pixelRect;
    out.viewDirection = CalculateCullingViewDirection(cameraToWorld);
    // A projection set explicitly may not match the camera's clip distances, so its near and far
    // are read back from the matrix. The clip distances stored next still come from the state.
    if (state.m_ImplicitProjectionMatrix)
    {
        out.projectionNear = nearClip;
        out.projectionFar = farClip;
    }
    else
        ProjectionNearFar(camera.GetProjectionMatrix(), out.projectionNear, out.projectionFar);
    out.nearClip = nearClip;
    out.farClip = farClip;
    out.aspect = state.m_Aspect;

    out.worldToCamera = worldToCamera;
    out.worldToClip = worldToClip;
    out.cameraToWorld = cameraToWorld;
    out.clipToWorld = clipToWorld;
    out.cullingMatrix = culling;
    out.standardProjection = CalculateStandardCullingProjection(inputs);

    // The axes and Euler angles from the camera's transform.
    Quaternionf rotation = Quaternionf::Identity();
    // Without a game object or transform the rotation stays the identity.
    if (GameObject* gameObject = camera.GetGameObject())
    {
        if (Transform* transform = gameObject->QueryTransform())
            rotation = transform->GetRotation();
    }
    Matrix4x4f localToWorld;
    // Built from the rotation alone, because CalculateCullingCameraAxes inverts by transposing,
    // which is correct only without scale.
    QuaternionToMatrix(rotation, localToWorld);
    CalculateCullingCameraAxes(localToWorld, out.upAxis, out.sideAxis, out.forwardAxis);
    out.eulerAngles = QuaternionToEuler(rotation, 4);

    // Shadows: the quality distance without a script pipeline, the far clip with one.
    const GraphicsSettings* graphics = GetGraphicsSettingsIfExists();
    const bool hasPipeline = graphics != nullptr && graphics->m_CustomRenderPipeline.Dereference() != nullptr;
    const QualitySettings* quality = GetQualitySettingsIfExists();
    // Without quality settings the far clip stands in, so the minimum below leaves it unchanged.
    const float qualityDistance = quality != nullptr ? quality->GetCurrent().shadowDistance : farClip;
    out.shadowDistance = CalculateCullingShadowDistance(farClip, qualityDistance, hasPipeline);
    CalculateShadowCullPlanes(out.frustumPlanes, position, out.shadowDistance, out.shadowCullPlanes);
    for (int i = 0; i < 6; ++i)
        out.shadowCullPlanesCopy[i] = out.shadowCullPlanes[i];

    // Copied as set, zeros included, unlike the far distances above. The size is that of the
    // destination, so both arrays must keep the same length and type.
    std::memcpy(out.layerCullDistances, state.m_LayerCullDistances, sizeof(out.layerCullDistances));
    out.layerCullSpherical = state.m_LayerCullSpherical;
    // Copied with or without stereo; the light cull and the shadow data read them only for a cull
    // of both eyes.
    out.stereoWorldToClip[0] = state.m_StereoWorldToClipMatrices[0];
    out.stereoWorldToClip[1] = state.m_StereoWorldToClipMatrices[1];
    return true;
}

void GetCameraCullingKey(const Camera& camera, CameraCullingKey& out)
{
    out.cullingMask = camera.GetCullingMask();
    out.instanceID = camera.GetInstanceID();
    out.reserved = 0;
}
