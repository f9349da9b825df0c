// A plane n . p + d = 0 ("in front" where n . p + d >= 0), and planes packed four at a time for
// the vector tests of culling. Plain value types; any thread.
#pragma once

#include "Runtime/Math/Vector3.h"

struct Plane
{
    Vector3f m_Normal;
    float m_Distance = 0.0f;

    constexpr Plane() = default;
    constexpr Plane(const Vector3f& normal, float distance) : m_Normal(normal), m_Distance(distance) {}
    // Signed distance of a point (in units of the normal's length).
    constexpr float GetDistanceToPoint(const Vector3f& p) const { return Dot(m_Normal, p) + m_Distance; }
};

// Four planes in structure-of-arrays order: x normals, y normals, z normals, distances.
struct alignas(16) PackedPlanes4
{
    float nx[4];
    float ny[4];
    float nz[4];
    float d[4];
};
