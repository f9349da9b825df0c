#include "Runtime/Camera/CameraCullingParameters.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/MatrixKernels.h"

namespace
{
Vector3f RotateByMatrix(const Matrix4x4f& m, const Vector3f& v)
{
    return Vector3f(m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z, m[2] * v.x + m[6] * v.y + m[10] * v.z);
}

// The transpose of the rotation part: world direction into camera space (for rotations).
Vector3f InverseRotateByMatrix(const Matrix4x4f& m, const Vector3f& v)
{
    return Vector3f(m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z, m[8] * v.x + m[9] * v.y + m[10] * v.z);
}

Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f && std::isfinite(length) ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f ClipCorner(const Matrix4x4f& clipToWorld, float x, float y, float z)
{
    const Matrix4x4f& m = clipToWorld;
    const float w = m[3] * x + m[7] * y + m[11] * z + m[15];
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

Vector3f CalculateCullingViewDirection(const Matrix4x4f& cameraToWorld)
{
    return -NormalizedOrZero(cameraToWorld.GetAxisZ());
}

void CalculateCullingCameraAxes(const Matrix4x4f& localToWorld, Vector3f& up, Vector3f& side, Vector3f& forward)
{
    Vector3f local = InverseRotateByMatrix(localToWorld, Vector3f(0.0f, 1.0f, 0.0f));
    local.z = 0.0f;
    up = NormalizedOrZero(RotateByMatrix(localToWorld, local));
    side = NormalizedOrZero(Cross(up, RotateByMatrix(localToWorld, Vector3f(0.0f, 0.0f, -1.0f))));
    forward = RotateByMatrix(localToWorld, Vector3f(0.0f, 0.0f, 1.0f));
}

bool IsPlainCullingFrustum(const Matrix4x4f& clipToWorld, const Vector3f& p, float nearClip, float farClip)
{
    if (!(std::fabs(nearClip) > 0.0f))
        return false;
    const float ratio = farClip / nearClip;
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (const auto& c : corners)
    {
        const Vector3f n = ClipCorner(clipToWorld, c[0], c[1], -1.0f);
        const Vector3f f = ClipCorner(clipToWorld, c[0], c[1], 1.0f);
        const Vector3f expected = p + (n - p) * ratio;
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
        const float halfHeight = in.orthographicSize, halfWidth = in.orthographicSize * in.aspect;
        projection.SetOrtho(-halfWidth, halfWidth, -halfHeight, halfHeight, in.nearClip, in.farClip);
    }
    else
        projection.SetPerspective(in.fieldOfView, in.aspect, in.nearClip, in.farClip);
    return projection;
}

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
    return hasPipelineAsset ? farClip : std::min(farClip, qualityShadowDistance);
}
