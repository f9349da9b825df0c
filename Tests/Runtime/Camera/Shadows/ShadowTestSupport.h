// Shadow test fixtures built in code: a perspective or orthographic camera's shadow record, a
// light record, and the caps of a device that can do everything.
#pragma once

#include <cmath>

#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/Math/Quaternion.h"

namespace shadowtest
{
inline Vector4f ShadowMatrixRow(const Matrix4x4f& m, int r)
{
    return Vector4f(m.Get(r, 0), m.Get(r, 1), m.Get(r, 2), m.Get(r, 3));
}

// The row holds the normal and the offset scaled by one common factor. Dividing all four numbers
// by the normal's length makes m_Distance a true distance, which the far plane shift in
// MakeShadowCamera depends on. The row's x, y and z must not all be zero.
inline Plane ShadowPlaneFromRow(const Vector4f& v)
{
    const Vector3f n(v.x, v.y, v.z);
    const float length = Magnitude(n);
    return Plane(n / length, v.w / length);
}

// Divides by w, so it serves perspective matrices as well as affine ones, where w is 1. A point
// with w of 0, such as one level with a perspective camera's eye, has no finite result.
inline Vector3f ShadowTransformPoint(const Matrix4x4f& m, const Vector3f& p)
{
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    return Vector3f((m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3)) / w,
        (m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3)) / w,
        (m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3)) / w);
}

// A camera at `position` with rotation `rotation` (looking down its −z), its far plane for
// shadows at shadowDistance.
inline CameraShadowParams MakeShadowCamera(const Vector3f& position, float fov = 60.0f, float aspect = 1.0f, float nearClip = 0.3f,
    float farClip = 100.0f, float shadowDistance = 50.0f, bool orthographic = false, float orthoSize = 5.0f,
    Quaternionf rotation = Quaternionf(0, 0, 0, 1))
{
    CameraShadowParams camera;
    camera.cameraToWorld.SetTR(position, rotation);
    Matrix4x4f view;
    InvertMatrix4x4Full(camera.cameraToWorld, view);
    Matrix4x4f projection;
    if (orthographic)
        projection.SetOrtho(-orthoSize * aspect, orthoSize * aspect, -orthoSize, orthoSize, nearClip, farClip);
    else
        projection.SetPerspective(fov, aspect, nearClip, farClip);
    camera.cameraProjection = projection;
    camera.viewProjection = projection;
    camera.viewProjection *= view;
    InvertMatrix4x4Full(camera.viewProjection, camera.clipToWorld);
    const Matrix4x4f& m = camera.viewProjection;
    // A point is in view when its clip x, y and z lie between -w and w. In matrix rows, x >= -w
    // reads (r3 + r0) · p >= 0 and x <= w reads (r3 - r0) · p >= 0, so the sums and differences
    // below give inward-facing planes in the order left, right, bottom, top, near, far.
    const Vector4f r0 = ShadowMatrixRow(m, 0), r1 = ShadowMatrixRow(m, 1), r2 = ShadowMatrixRow(m, 2), r3 = ShadowMatrixRow(m, 3);
    auto add = [](Vector4f a, Vector4f b, float s) { return Vector4f(a.x + s * b.x, a.y + s * b.y, a.z + s * b.z, a.w + s * b.w); };
    camera.frustumPlanes[0] = ShadowPlaneFromRow(add(r3, r0, 1));
    camera.frustumPlanes[1] = ShadowPlaneFromRow(add(r3, r0, -1));
    camera.frustumPlanes[2] = ShadowPlaneFromRow(add(r3, r1, 1));
    camera.frustumPlanes[3] = ShadowPlaneFromRow(add(r3, r1, -1));
    camera.frustumPlanes[4] = ShadowPlaneFromRow(add(r3, r2, 1));
    Plane far = ShadowPlaneFromRow(add(r3, r2, -1));
    // The far plane moved to the shadow distance.
    camera.farPlaneBase = far.m_Distance - farClip;
    // The base is the distance the plane would have if it passed through the camera. With the
    // defaults and a camera at the origin, the normal is (0, 0, 1) and the distance 100, so the
    // base is 0 and the new distance 50, which puts the plane at z = -50.
    far.m_Distance = camera.farPlaneBase + shadowDistance;
    camera.frustumPlanes[5] = far;
    // Copied after the far plane has moved, so the receiver planes also end at the shadow
    // distance.
    for (int i = 0; i < 6; ++i)
        camera.receiverPlanes[i] = camera.frustumPlanes[i];
    camera.cameraPosition = position;
    camera.viewportWidth = 1920.0f;
    camera.viewportHeight = 1080.0f;
    camera.isOrthographic = orthographic;
    camera.shadowDistance = shadowDistance;
    camera.projectionNear = camera.nearClip = nearClip;
    camera.projectionFar = camera.farClip = farClip;
    camera.cameraFov = fov;
    camera.shadowDistanceOverFar = shadowDistance / farClip;
    return camera;
}

// A light record (one reference, released by the holder) looking along `forward`.
struct ShadowLight
{
    SharedLightData* light;
    explicit ShadowLight(int type, const Vector3f& position = Vector3f(), const Vector3f& forward = Vector3f(0, 0, 1))
        : light(SharedLightData::Create(kMemDefault))
    {
        light->m_Type = type;
        light->m_Shadows.m_Type = kLightShadowsHard;
        Vector3f z = Normalize(forward);
        // A nearly vertical forward is almost parallel to (0, 1, 0) and their cross product almost
        // vanishes, so x is fixed instead. Forward (0, -1, 0) gives x = (1, 0, 0) and y = (0, 0,
        // 1).
        Vector3f x = std::fabs(z.y) < 0.99f ? Normalize(Cross(Vector3f(0, 1, 0), z)) : Vector3f(1, 0, 0);
        Vector3f y = Cross(z, x);
        light->m_LocalToWorld.SetPositionAndBasis(position, x, y, z);
        InvertMatrix4x4Full(light->m_LocalToWorld, light->m_WorldToLocal);
    }
    ~ShadowLight() { light->Release(); }
    // A copy would release the same single reference twice.
    ShadowLight(const ShadowLight&) = delete;
    ShadowLight& operator=(const ShadowLight&) = delete;
};

inline ShadowDeviceCaps FullShadowCaps()
{
    ShadowDeviceCaps caps;
    caps.nativeCubeShadowMaps = true;
    for (bool& format : caps.renderTextureFormat)
        format = true;
    return caps;
}
} // namespace shadowtest
