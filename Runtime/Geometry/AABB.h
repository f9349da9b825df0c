// Axis-aligned boxes (centre/extent and min/max forms) with their distance, containment and
// transform routines. Plain value types and allocation-free functions; any thread.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// Box stored as centre and half size ("AABB" in serialized type trees; fields "m_Center",
// "m_Extent"). A valid box has a non-negative extent.
struct AABB
{
    static constexpr const char* kTypeName = "AABB"; // serialized type name
    static const AABB zero; // centre and extent 0: the value callers use for "no bounds"

    Vector3f m_Center;
    Vector3f m_Extent;

    constexpr AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    // Corner k takes +extent on x when bit 0 of k is set, on y with bit 1 and on z with bit 2.
    void GetCornerVertices(Vector3f out[8]) const;
};

// Box stored as its two extreme corners; the default value is the empty box, which grows to
// contain the first point added.
struct MinMaxAABB
{
    Vector3f m_Min = Vector3f(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity());
    Vector3f m_Max = Vector3f(-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity());

    MinMaxAABB() = default;
    MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}

    void Encapsulate(const Vector3f& p); // NaN components leave the box unchanged on that axis
    bool IsValid() const { return m_Min.x <= m_Max.x && m_Min.y <= m_Max.y && m_Min.z <= m_Max.z; }
};

// Squared distance from a point to the box; 0 inside.
float CalculateSqrDistance(const Vector3f& point, const AABB& box);
// Whether the sphere reaches into the box: its squared distance below radius² (strictly, so a
// sphere that only touches the box, radius 0 and NaN do not).
inline bool SphereIntersectsBox(const Vector3f& centre, float radius, const AABB& box)
{
    return CalculateSqrDistance(centre, box) < radius * radius;
}

// Box of the box transformed by the affine part of m (absolute-value product, no corners).
void TransformAABB(const AABB& in, const Matrix4x4f& m, AABB& out);
// Box after rotating by q (not normalised first) and then translating by position.
void TransformAABB(const AABB& in, const Vector3f& position, const Quaternionf& rotation, AABB& out);
// Box expressed in the space of position and rotation; undoes the function above.
void InverseTransformAABB(const AABB& in, const Vector3f& position, const Quaternionf& rotation, AABB& out);
// Tight box of the eight corners under the affine part of m (for skewing matrices).
void TransformAABBSlow(const AABB& in, const Matrix4x4f& m, AABB& out);
// Tight min/max box of the eight corners under the affine part of m.
void TransformMinMaxAABB(const MinMaxAABB& in, const Matrix4x4f& m, MinMaxAABB& out);

// True when inner lies within outer on every axis; touching faces count as contained.
bool IsContainedInAABB(const AABB& inner, const AABB& outer);

// The affine part of m applied to p as a point.
inline Vector3f TransformPointAffine(const Matrix4x4f& m, const Vector3f& p)
{
    return Vector3f(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                    m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                    m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

// Overlap of two boxes: on every axis the absolute centre difference is at most the sum of the
// half extents (touching counts); the strict form asks for less than.
inline bool AABBOverlaps(const AABB& a, const AABB& b)
{
    const Vector3f d = a.m_Center - b.m_Center;
    return std::fabs(d.x) <= a.m_Extent.x + b.m_Extent.x && std::fabs(d.y) <= a.m_Extent.y + b.m_Extent.y &&
        std::fabs(d.z) <= a.m_Extent.z + b.m_Extent.z;
}
inline bool AABBOverlapsStrict(const AABB& a, const AABB& b)
{
    const Vector3f d = a.m_Center - b.m_Center;
    return std::fabs(d.x) < a.m_Extent.x + b.m_Extent.x && std::fabs(d.y) < a.m_Extent.y + b.m_Extent.y &&
        std::fabs(d.z) < a.m_Extent.z + b.m_Extent.z;
}

// Four boxes as lane vectors: centres and half extents per axis, lane k box k.
struct AABB4
{
    float centerX[4], centerY[4], centerZ[4];
    float extentX[4], extentY[4], extentZ[4];
};
// True when any of the four boxes overlaps (touching counts) any box of the list.
bool TestBoxes4AgainstList(const AABB4& boxes, const AABB* list, size_t count);
