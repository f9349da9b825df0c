/*
 * Fits a light's shadow views inside a job. ShadowSetupJob first turns the queued render nodes
 * into caster parts and material ranges and gathers their bounds; ComputeShadowProjections then
 * builds the matrices for a directional, point or spot light. A directional light gets one
 * FitCascade per atlas tile, after which AssignCasterCascades sets the parts' cascade masks and
 * the fitted matrices are moved into their tiles. The order matters, as fitting needs the caster
 * bounds and the masks need the fitted cascades. Results go into the ShadowMapJobHeader, so
 * readers must wait for its setupFence.
 */
#include "Runtime/Camera/Shadows/ShadowSetupJob.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Shadows/ShadowCasterCulling.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/FrustumGeometry.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Leaves w undivided, so the caller can test it for zero before the perspective divide. Storage is
// column-major: elements 12 to 14 are the translation.
Vector4f TransformPoint4(const Matrix4x4f& m, const Vector4f& p)
{
    const float* d = m.GetPtr();
    return Vector4f(d[0] * p.x + d[4] * p.y + d[8] * p.z + d[12] * p.w, d[1] * p.x + d[5] * p.y + d[9] * p.z + d[13] * p.w,
        d[2] * p.x + d[6] * p.y + d[10] * p.z + d[14] * p.w, d[3] * p.x + d[7] * p.y + d[11] * p.z + d[15] * p.w);
}

// Returns a × b, so b acts on a point first: Multiply(projection, view) takes world to view, then
// to clip space.
Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out = a;
    out *= b;
    return out;
}

// Maps clip coordinates from −1..1 to 0..1 on each axis: −1 × 0.5 + 0.5 = 0 and 1 × 0.5 + 0.5 = 1.
// C++ makes the first initialisation of a local static thread-safe, so jobs may call this
// concurrently.
const Matrix4x4f& ShadowBiasMatrix()
{
    static const Matrix4x4f bias = [] {
        Matrix4x4f m;
        m.SetScale(Vector3f(0.5f, 0.5f, 0.5f));
        m[12] = m[13] = m[14] = 0.5f;
        return m;
    }();
    return bias;
}

// Empty means that one corner is still infinite on all three axes, pointing inwards. A box grown
// by a finite point fails both tests.
bool IsEmptyMinMax(const MinMaxAABB& box)
{
    const float inf = std::numeric_limits<float>::infinity();
    return (box.m_Min.x == inf && box.m_Min.y == inf && box.m_Min.z == inf) ||
           (box.m_Max.x == -inf && box.m_Max.y == -inf && box.m_Max.z == -inf);
}

// CascadeRecord gives its matrices no initialisers, so they are set to identity by hand. The
// radius returns to −1e9 and valid to false until a fit succeeds.
void ResetCascade(CascadeRecord& cascade)
{
    cascade = CascadeRecord();
    cascade.shadowMatrix.SetIdentity();
    cascade.lightToWorld.SetIdentity();
    cascade.view.SetIdentity();
    cascade.projection.SetIdentity();
    cascade.viewProjection.SetIdentity();
}

// Gives a cascade with nothing to fit a well-formed placeholder volume; valid is what later steps
// test. view and shadowMatrix are not touched, so ResetCascade has to run first.
void MarkCascadeUnfitted(CascadeRecord& cascade)
{
    cascade.lightToWorld.SetIdentity();
    cascade.projection.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
    cascade.valid = false;
}

bool IsFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

// Columns × rows is the number of tiles that get fitted: 2 gives two side by side, 4 gives 2 × 2.
// The range check must come before the tables are indexed.
void GetCascadeAtlasLayout(int cascadeCount, int& columns, int& rows)
{
    static constexpr int kColumns[4] = {1, 2, 1, 2};
    static constexpr int kRows[4] = {1, 1, 1, 2};
    if (cascadeCount < 1 || cascadeCount > 4)
    {
        columns = rows = 1;
        return;
    }
    columns = kColumns[cascadeCount - 1];
    rows = kRows[cascadeCount - 1];
}

// Negating row 2 flips clip depth, so after the bias matrix the near plane lands at 1 and the far
// plane at 0 instead of the other way round. Callers pass a separate output, which keeps the
// stored projections unreversed.
void ApplyReversedDepth(bool reversed, const Matrix4x4f& projection, Matrix4x4f& out)
{
    out = projection;
    if (reversed)
    {
        for (int column = 0; column < 4; ++column)
            out.Get(2, column) = -projection.Get(2, column);
    }
}

// A view looks down its −z axis, so back is the opposite of the face's direction: face 0 has back
// −x and looks along +x. Faces run +x, −x, +y, −y, +z, −z; a number outside 0 to 5 takes the
// nearest end.
void GetCubeFaceBasis(int face, Vector3f& right, Vector3f& up, Vector3f& back)
{
    static const Vector3f kBasis[6][3] = {
        {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}},
        {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
        {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    };
    const int f = std::clamp(face, 0, 5);
    right = kBasis[f][0];
    up = kBasis[f][1];
    back = kBasis[f][2];
}

// The floor grows with the range but stops at 0.1: range 5 gives 0.05 and range 50 gives 0.1,
// while a light near plane of 0.2 wins over both.
float LocalLightShadowNearPlane(float lightNearPlane, float range)
{
    return std::max(lightNearPlane, std::min(range * 0.01f, 0.1f));
}

// Length by which a caster's bounding sphere is swept along the light to pass the first plane hit.
// t brings the centre to the plane; the second term brings the far side of the swept cylinder
// through and grows as the light gets flatter to the plane. A centre 6 from the plane with t = 10
// gives d ≈ 0.6 and a tangent of 0.6 / 0.8 = 0.75, so radius 3 adds 4, about 14 in all. With no
// plane hit the length is 0.
float CasterExtrusionLength(const Vector3f& lightDirection, const Vector3f& center, const Plane* planes, int planeCount,
    float radius)
{
    int hitPlane = -1;
    const float t = IntersectRayPlanes(Ray{center, lightDirection}, planes, planeCount, hitPlane);
    if (hitPlane < 0)
        return 0.0f;
    const Plane& plane = planes[hitPlane];
    // The 1e-4 here and in the return keep both divisions finite when the centre lies on the plane
    // or the light runs along it.
    float d = std::fabs(Dot(plane.m_Normal, center) + plane.m_Distance) / (t + 1e-4f);
    // d is the cosine of the ray's angle to the plane; at 1 the tangent below has no value.
    d = std::clamp(d, 0.0f, 1.0f - 1e-6f);
    return t + radius / (d / std::sqrt(1.0f - d * d) + 1e-4f);
}

bool CapsuleInsideSphere(const Capsule& capsule, const Vector3f& sphereCenter, float sphereRadius)
{
    const float s2 = sphereRadius * sphereRadius, r2 = capsule.radius * capsule.radius;
    return s2 > r2 + SqrMagnitude(capsule.a - sphereCenter) && s2 > r2 + SqrMagnitude(capsule.b - sphereCenter);
}

// Stable fit compares bounding spheres in light space, where the third coordinate is depth along
// the light, so lightAxes must be right, up and direction in that order. With more than one
// cascade, each cascade's caster planes then remove further casters. The cascades must already be
// fitted.
void AssignCasterCascades(ShadowCasterPart* parts, int partCount, const CascadeRecord* cascades, int cascadeCount,
    int cascadesFilled, const Vector3f lightAxes[3], const Vector3f& lightDirection, const CameraShadowParams& camera,
    int shadowProjection)
{
    const bool stable = shadowProjection == kShadowProjectionStableFit;
    // A single close-fit cascade takes every caster, so the mask of 1 set by
    // CollectShadowCasterParts stands.
    if (cascadeCount == 1 && !stable)
        return;
    // The local arrays hold kMaxShadowCascades entries, so the loops must not run past that.
    cascadesFilled = std::clamp(cascadesFilled, 0, kMaxShadowCascades);
    Vector4f lightSpheres[kMaxShadowCascades];
    Plane cascadePlanes[kMaxShadowCascades][kMaxShadowCasterPlanes];
    int cascadePlaneCount[kMaxShadowCascades] = {};
    for (int c = 0; c < cascadesFilled; ++c)
    {
        const CascadeRecord& cascade = cascades[c];
        if (!cascade.valid)
            continue;
        if (stable)
            lightSpheres[c] = Vector4f(Dot(cascade.sphereCenter, lightAxes[0]), Dot(cascade.sphereCenter, lightAxes[1]),
                Dot(cascade.sphereCenter, lightAxes[2]), cascade.sphereRadius);
        if (cascadeCount > 1)
        {
            Plane frustum[6];
            for (int i = 0; i < 6; ++i)
                frustum[i] = camera.frustumPlanes[i];
            frustum[4].m_Distance += cascade.splitNear - camera.nearClip;
            frustum[5].m_Distance += cascade.splitFar - camera.shadowDistance;
            const bool skip[6] = {false, false, false, false, c != 0, c != cascadesFilled - 1};
            // A multiple of the projection's near distance, not a position from 0 to 1: near 0.3
            // and split 3 give 10. A plane distance of zero gives 1 instead of a division by zero.
            const float nearFraction = camera.projectionNear != 0.0f ? cascade.splitNear / camera.projectionNear : 1.0f;
            const float farFraction = camera.projectionFar != 0.0f ? cascade.splitFar / camera.projectionFar : 1.0f;
            cascadePlaneCount[c] = BuildShadowCasterPlanes(camera.isOrthographic, frustum, camera.clipToWorld, camera.cameraPosition,
                1, lightDirection, cascadePlanes[c], skip, nearFraction, farFraction);
        }
    }
    int all = 0;
    for (int c = 0; c < cascadesFilled; ++c)
        all |= 1 << c;

    for (int p = 0; p < partCount; ++p)
    {
        ShadowCasterPart& part = parts[p];
        int mask = all;
        const AABB& box = *part.bounds;
        if (stable)
        {
            mask = 0;
            // Half the box diagonal, so a sphere of this radius around the centre holds the whole
            // box.
            const float e = Magnitude(box.m_Extent);
            const float v = CasterExtrusionLength(lightDirection, box.m_Center, camera.frustumPlanes, 6, e);
            const Capsule capsule{box.m_Center, box.m_Center + lightDirection * v, e};
            const float cx = Dot(box.m_Center, lightAxes[0]), cy = Dot(box.m_Center, lightAxes[1]), cz = Dot(box.m_Center, lightAxes[2]);
            for (int j = 0; j < cascadesFilled; ++j)
            {
                if (!cascades[j].valid)
                    continue;
                const Vector4f& s = lightSpheres[j];
                // Asks whether the caster's sphere, swept onwards along the light, meets the
                // cascade's sphere. With radii 1 and 4, reach is 25; an offset of 3 across the
                // light leaves sqrt(25 − 9) = 4, so a caster up to 4 beyond the cascade's centre
                // counts, and one 5 beyond has passed it and shadows only what lies further on.
                const float reach = (e + s.w) * (e + s.w);
                const float planar = (cx - s.x) * (cx - s.x) + (cy - s.y) * (cy - s.y);
                if (planar <= reach && cz <= s.z + std::sqrt(reach - planar))
                {
                    mask |= 1 << j;
                    // A caster whose whole shadow stays in this cascade needs no later one.
                    if (CapsuleInsideSphere(capsule, cascades[j].sphereCenter, cascades[j].sphereRadius))
                        break;
                }
            }
        }
        // This pass only clears bits, so a cascade refused by the sphere test stays refused.
        if (cascadeCount > 1)
        {
            for (int j = 0; j < cascadesFilled; ++j)
            {
                if ((mask & (1 << j)) != 0 && !IntersectAABBPlanes(box, cascadePlanes[j], cascadePlaneCount[j]))
                    mask &= ~(1 << j);
            }
        }
        part.cascadeMask = mask;
    }
}

// Makes at most one part per node, owning the ranges from firstRange up to but not including
// endRange. The part points at the node's bounds, which AssignCasterCascades reads later, so the
// queue must not change in between.
void CollectShadowCasterParts(ShadowMapJobHeader& header)
{
    RenderNodeQueue* queue = header.casterNodes;
    if (queue == nullptr)
        return;
    MinMaxAABB outside;
    const CameraShadowParams& camera = header.camera;
    const bool directional = header.lightType == 1;
    for (size_t n = 0; n < queue->size(); ++n)
    {
        const RenderNode& node = queue->GetNode(n);
        // Only directional lights sort casters by the receiver planes. For other lights every
        // caster lands in outside, which is copied to casterBounds at the end.
        const bool inside = directional && IntersectAABBPlanes(node.worldBounds, camera.receiverPlanes, 6);
        const int firstRange = header.casterRangeCount;
        for (int slot = 0; slot < node.materialCount; ++slot)
        {
            const SharedMaterialData* material = node.materials != nullptr ? node.materials[slot].sharedMaterial : nullptr;
            if (material == nullptr)
                continue;
            Shader* shader = camera.replacementShader;
            // This runs in a job, hence the thread-safe lookup. An object that is not a Shader
            // casts to null, and the slot is skipped.
            if (shader == nullptr)
                shader = dynamic_cast<Shader*>(Object::IDToPointerThreadSafe(material->shaderInstanceID, true));
            if (shader == nullptr)
                continue;
            int subShader = shader->GetActiveSubShaderIndex();
            if (camera.replacementShader != nullptr)
            {
                // The replacement's subshader whose tag value the material carries.
                subShader = -1;
                // The loop has no early exit, so the last matching entry decides; with no match,
                // −1 drops the slot.
                for (const SharedMaterialData::TagPair& tag : material->overrideTags)
                {
                    if (tag.first == camera.replacementTag)
                        subShader = shader->GetSubShaderWithTagValue(tag.first, tag.second);
                }
            }
            int passIndex = 0;
            if (subShader < 0 || shader->GetShadowCasterPass(subShader, passIndex) == nullptr)
                continue;
            const int subMeshCount = node.staticBatchInfo.subMeshCount;
            // Slots past the last submesh draw the last one again: with 3 submeshes starting at 5,
            // slot 4 becomes 2 + 5 = 7. With a submesh count of 0 the slot is used as it is.
            const int subMesh = (slot >= subMeshCount && subMeshCount != 0 ? subMeshCount - 1 : slot) + node.staticBatchInfo.firstSubMesh;
            header.AppendCasterRange(ShadowCasterRange{subMesh, subShader, shader, material, static_cast<uint32_t>(shader->GetInstanceID())});
        }
        // A node with no usable slot gets no part and must not widen the caster bounds.
        if (header.casterRangeCount == firstRange)
            continue;
        // Mask 1 means cascade 0. Spot and point lights keep it, as only directional lights go
        // through AssignCasterCascades.
        header.AppendCasterPart(ShadowCasterPart{&node.worldBounds, static_cast<int32_t>(n), 1, firstRange, header.casterRangeCount});
        MinMaxAABB& target = inside ? header.casterBounds : outside;
        target.Encapsulate(node.worldBounds.GetMin());
        target.Encapsulate(node.worldBounds.GetMax());
    }
    // Casters outside the receiver planes still become parts, but they count towards the bounds
    // only if no caster touches those planes.
    if (IsEmptyMinMax(header.casterBounds) && !IsEmptyMinMax(outside))
    {
        header.casterBounds.Encapsulate(outside.m_Min);
        header.casterBounds.Encapsulate(outside.m_Max);
    }
}

namespace
{
// Fits one orthographic light view around the cascade's slice of the camera frustum. Close fit
// bounds the points where the slice meets the receivers; stable fit bounds the slice's sphere. The
// box is then padded, snapped to whole texels and turned into matrices. Each early return leaves
// valid false, and cascadeWidth and cascadeHeight must be set beforehand because they are
// divisors.
void FitCascade(ShadowMapJobHeader& header, int c)
{
    CascadeRecord& cascade = header.cascades[c];
    ResetCascade(cascade);
    if (IsEmptyMinMax(header.casterBounds))
    {
        MarkCascadeUnfitted(cascade);
        return;
    }
    const CameraShadowParams& camera = header.camera;
    const bool stable = header.shadowProjection == kShadowProjectionStableFit;
    const float far = camera.projectionFar, near = camera.projectionNear, dist = camera.shadowDistance;
    float scale = 1.0f;
    Matrix4x4f cornerSource = camera.clipToWorld;
    bool eyeSpace = false;
    if (stable)
    {
        Matrix4x4f inverse;
        InvertMatrix4x4Full(header.cameraProjectionCopy, inverse);
        // The clip-space far corner in eye space. Its distance divided by far tells how much
        // longer a corner ray is than its depth.
        const Vector4f p = TransformPoint4(inverse, Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
        if (std::fabs(p.w) > 1e-7f)
        {
            const float r = Magnitude(Vector3f(p.x / p.w, p.y / p.w, p.z / p.w)) / far;
            const float k = ShadowFadeSphereK(camera.isOrthographic, camera.cameraFov);
            const float a = r * r;
            // Solves for the depth, as a share of the shadow distance, at which the frustum's
            // corner rays leave the fade sphere. With k = 0.25 and a = 2 it is (0.25 +
            // sqrt(1.0625)) / 2 ≈ 0.64, so at distance 100 the cascades need to reach only depth
            // 64.
            scale = (k + std::sqrt(k * k + ((1.0f - k) * (1.0f - k) * a - k * k * a))) / a;
            cornerSource = inverse;
            eyeSpace = true;
        }
    }
    const float t = (dist * scale - near) / (far - near);
    // Written as a negated comparison so that NaN is refused too, along with a shadow range ending
    // at or before the near plane.
    if (!(t > 1e-5f))
    {
        cascade.valid = false;
        return;
    }
    Vector3f corners[8], slice[8];
    GetFrustumCorners(cornerSource, corners);
    // The split ratios cover the shadow range and t scales them to the whole frustum. With near 1,
    // far 101, t = 0.5 and ratios 0.2 to 0.4, the slice runs from depth 11 to 21.
    const float fromFraction = t * header.splitRatios[c], toFraction = t * header.splitRatios[c + 1];
    cascade.splitNear = near + (far - near) * fromFraction;
    cascade.splitFar = near + (far - near) * toFraction;
    InterpolateFrustumCorners(corners, slice, fromFraction, toFraction);

    const Vector3f right = header.lightRight, up = header.lightUp, forward = header.lightDirection;
    dynamic_array<Vector3f> hull(kMemTempJobAlloc);
    if (!stable)
    {
        const MinMaxAABB receivers = header.receiverBounds != nullptr
            ? MinMaxAABB(header.receiverBounds->GetMin(), header.receiverBounds->GetMax())
            : MinMaxAABB();
        CalculateFrustumBoxIntersectionPoints(slice, forward, receivers, hull);
        if (hull.empty())
        {
            MarkCascadeUnfitted(cascade);
            return;
        }
    }
    const float R = Magnitude(header.casterBounds.m_Max - header.casterBounds.m_Min) * 0.5f;
    const Vector3f casterCenter = (header.casterBounds.m_Max + header.casterBounds.m_Min) * 0.5f;
    // A provisional origin for measuring the box. It is added back when mid is computed, so apart
    // from rounding its place does not affect the result.
    Vector3f eye = casterCenter - forward * (R * 1.2f);
    MinMaxAABB box;
    if (!stable)
    {
        for (const Vector3f& point : hull)
        {
            const Vector3f d = point - eye;
            box.Encapsulate(Vector3f(Dot(d, right), Dot(d, up), Dot(d, forward)));
        }
    }
    else
    {
        Vector3f center;
        float radius = 0.0f;
        // The sphere keeps its size when the camera turns, so the texel size stays constant too,
        // which the snapping below relies on for steady shadow edges.
        CalculateFrustumBoundingSphere(slice, center, radius);
        cascade.splitFar = std::min(dist, radius + std::fabs(center.z));
        // Corners taken from the inverse projection are in eye space, while the light axes and the
        // caster tests are in world space.
        cascade.sphereCenter = eyeSpace ? TransformPointAffine(header.cameraToWorldCopy, center) : center;
        cascade.sphereRadius = radius;
        const Vector3f d = cascade.sphereCenter - eye;
        const Vector3f p(Dot(d, right), Dot(d, up), Dot(d, forward));
        box = MinMaxAABB(p - Vector3f(radius, radius, radius), p + Vector3f(radius, radius, radius));
    }
    Vector3f size = box.m_Max - box.m_Min;
    if (header.cascadeCount > 1)
    {
        // Adds ten texels per axis, about five on each side, when cascades share the map: size 100
        // over 512 texels becomes about 102.
        size.x += size.x / static_cast<float>(header.cascadeWidth) * 10.0f;
        size.y += size.y / static_cast<float>(header.cascadeHeight) * 10.0f;
    }
    const float texelWidth = size.x / static_cast<float>(header.cascadeWidth);
    const float texelHeight = size.y / static_cast<float>(header.cascadeHeight);
    // A box of no size (every hull point in one place) or of no finite size has no texel grid
    // to snap to.
    if (!(texelWidth > 0.0f) || !(texelHeight > 0.0f) || !std::isfinite(texelWidth) || !std::isfinite(texelHeight) ||
        !std::isfinite(size.z) || !IsFinite(eye))
    {
        MarkCascadeUnfitted(cascade);
        return;
    }
    cascade.texelWidth = texelWidth;
    cascade.texelHeight = texelHeight;
    const Vector3f boxCenter = (box.m_Max + box.m_Min) * 0.5f;
    const Vector3f mid = eye + right * boxCenter.x + up * boxCenter.y + forward * boxCenter.z;
    // Moves the view to a multiple of the texel size, so that shadow edges do not crawl as the
    // camera moves. At 10.3 with texels of 0.25 the remainder 0.05 is taken off, giving 10.25.
    const float snapX = static_cast<float>(std::fmod(static_cast<double>(Dot(mid, right)), static_cast<double>(texelWidth)));
    const float snapY = static_cast<float>(std::fmod(static_cast<double>(Dot(mid, up)), static_cast<double>(texelHeight)));
    const float h = size.z * 0.5f;
    // The eye sits 1.2 h before the box centre, so the box spans 0.2 h to 2.2 h and both planes
    // leave a margin of 0.1 h. The offset can push the near plane behind the eye, which an
    // orthographic view allows: h = 10 and offset 3 give 1 − 30 = −29.
    cascade.nearPlane = 0.1f * h - 10.0f * std::max(header.nearPlaneOffset, 0.0f);
    cascade.farPlane = 2.3f * h;
    eye = mid - right * snapX - up * snapY - forward * (h * 1.2f);
    cascade.lightToWorld.SetPositionAndBasis(eye, right, up, forward);
    cascade.projection.SetOrtho(-size.x * 0.5f, size.x * 0.5f, -size.y * 0.5f, size.y * 0.5f, cascade.nearPlane, cascade.farPlane);
    Matrix4x4f lookDown;
    // The view looks down −z, so it needs the negated direction, whereas lightToWorld keeps the
    // light's own.
    lookDown.SetPositionAndBasis(eye, right, up, -forward);
    InvertMatrix4x4Affine(lookDown, cascade.view);
    Matrix4x4f projection;
    ApplyReversedDepth(header.reversedDepth, cascade.projection, projection);
    cascade.viewProjection = Multiply(projection, cascade.view);
    cascade.shadowMatrix = Multiply(ShadowBiasMatrix(), cascade.viewProjection);
    cascade.valid = true;
}
} // namespace

void ComputeShadowProjections(ShadowMapJobHeader& header)
{
    for (int i = 0; i < kMaxShadowCascades; ++i)
    {
        // Until a fit replaces it, each matrix sends every point to one spot at the near end of
        // the depth range: depth 0, or 1 when depth is reversed. This comes before the early
        // return so that a light without casters has defined matrices as well.
        std::memset(header.worldToShadow[i].GetPtr(), 0, sizeof(Matrix4x4f));
        header.worldToShadow[i][15] = 1.0f;
        if (header.reversedDepth)
            header.worldToShadow[i][14] = 1.0f;
    }
    if (header.casterPartCount == 0)
        return;
    if (header.lightType == 1)
    {
        GetCascadeAtlasLayout(header.cascadeCount, header.cascadeColumns, header.cascadeRows);
        // At least 1, because FitCascade divides by these sizes. A 2048 map with two columns gives
        // tiles 1024 wide.
        header.cascadeWidth = std::max(header.width / header.cascadeColumns, 1);
        header.cascadeHeight = std::max(header.height / header.cascadeRows, 1);
        header.cascadesFilled = 0;
        for (int row = 0; row < header.cascadeRows; ++row)
        {
            for (int column = 0; column < header.cascadeColumns; ++column)
            {
                const int c = header.cascadesFilled;
                FitCascade(header, c);
                const CascadeRecord& cascade = header.cascades[c];
                header.splitSpheres[c] = Vector4f(cascade.sphereCenter.x, cascade.sphereCenter.y, cascade.sphereCenter.z,
                    cascade.sphereRadius * cascade.sphereRadius);
                header.cascadesFilled = c + 1;
            }
        }
        const Vector3f axes[3] = {header.lightRight, header.lightUp, header.lightDirection};
        // Has to follow the fitting loop, as it reads the spheres, splits and valid flags of all
        // filled cascades.
        AssignCasterCascades(header.casterParts, header.casterPartCount, header.cascades, header.cascadeCount, header.cascadesFilled,
            axes, header.lightDirection, header.camera, header.shadowProjection);
        for (int row = 0; row < header.cascadeRows; ++row)
        {
            for (int column = 0; column < header.cascadeColumns; ++column)
            {
                const int c = row * header.cascadeColumns + column;
                // An unfitted cascade keeps the constant matrix written at the top.
                if (!header.cascades[c].valid)
                    continue;
                Matrix4x4f atlas;
                atlas.SetIdentity();
                // Shrinks 0..1 to one tile and shifts it there: in a 2 × 2 layout, column 1 and
                // row 0 cover x 0.5 to 1 and y 0 to 0.5.
                atlas[0] = 1.0f / static_cast<float>(header.cascadeColumns);
                atlas[5] = 1.0f / static_cast<float>(header.cascadeRows);
                atlas[12] = static_cast<float>(column) / static_cast<float>(header.cascadeColumns);
                atlas[13] = static_cast<float>(row) / static_cast<float>(header.cascadeRows);
                header.worldToShadow[c] = Multiply(atlas, header.cascades[c].shadowMatrix);
            }
        }
        return;
    }
    const float near = LocalLightShadowNearPlane(header.lightNearPlane, header.lightRange);
    if (header.lightType == 2)
    {
        for (int face = 0; face < 6; ++face)
        {
            Vector3f right, up, back;
            GetCubeFaceBasis(face, right, up, back);
            Matrix4x4f basis;
            basis.SetBasisTransposed(right, up, back);
            Matrix4x4f translation;
            translation.SetTranslate(-header.lightPosition);
            header.cubeFaceViews[face] = Multiply(basis, translation);
            header.cubeFaceDirections[face] = -back;
            // Six square 90° views cover all directions. The far plane lies 1% past the range,
            // 10.1 for range 10, so surfaces right at the range are not clipped.
            header.cubeFaceProjections[face].SetPerspective(90.0f, 1.0f, near, header.lightRange * 1.01f);
        }
        return;
    }
    Matrix4x4f flip;
    // The projection expects the view to look down −z, so the light's local z axis is flipped.
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    header.spotView = Multiply(flip, header.lightWorldToLocal);
    header.spotProjection.SetPerspectiveCotan(header.lightCotanHalfSpotAngle, near, header.lightRange);
    Matrix4x4f projection;
    ApplyReversedDepth(header.reversedDepth, header.spotProjection, projection);
    // Only this matrix takes the reversed depth; spotProjection itself stays unreversed.
    header.worldToShadow[0] = Multiply(Multiply(ShadowBiasMatrix(), projection), header.spotView);
}

// Collecting must come first: it fills the parts and casterBounds that the projections are
// computed from.
void ShadowSetupJob(void* data)
{
    ShadowMapJobHeader& header = *static_cast<ShadowMapJobHeader*>(data);
    CollectShadowCasterParts(header);
    ComputeShadowProjections(header);
}

void ScheduleShadowSetupJob(ShadowMapJobHeader& header)
{
    // The header's destructor syncs the fence, so the job never outlives it.
    ScheduleJob(header.setupFence, ShadowSetupJob, &header);
}
