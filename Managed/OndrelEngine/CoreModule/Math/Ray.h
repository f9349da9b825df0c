// OndrelEngine.Ray (origin and a direction stored normalised) and OndrelEngine.Plane (unit
// normal and distance; p lies on it when Dot(normal, p) + distance = 0). Plain values: any
// attached thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"

namespace OndrelEngine
{
struct Ray
{
    using Self = Ray;
    Vector3 m_Origin;
    Vector3 m_Direction;

    constexpr Ray() = default;
    // A direction of length 1e-5 or less is stored as zero.
    Ray(Vector3 origin, Vector3 direction) : m_Origin(origin), m_Direction(direction.get_normalized()) {}
    void ctor(Vector3 origin, Vector3 direction) { *this = Ray(origin, direction); }

    Vector3 get_origin() const { return m_Origin; }
    void set_origin(Vector3 value) { m_Origin = value; }
    Vector3 get_direction() const { return m_Direction; }
    void set_direction(Vector3 value) { m_Direction = value.get_normalized(); }
    Vector3 GetPoint(float distance) const { return m_Origin + m_Direction * distance; }

    mr::String ToString() const;
};

struct Plane
{
    using Self = Plane;
    Vector3 m_Normal;
    float m_Distance = 0.0f;

    constexpr Plane() = default;
    Plane(Vector3 inNormal, Vector3 inPoint);
    void ctor(Vector3 inNormal, Vector3 inPoint) { *this = Plane(inNormal, inPoint); }

    Vector3 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    bool GetSide(Vector3 point) const { return Vector3::Dot(m_Normal, point) + m_Distance > 0.0f; }
    // enter is the distance along the ray (negative behind its origin); false when the ray is
    // parallel (enter 0) or the plane lies behind the origin.
    bool Raycast(Ray ray, float& enter) const;

    mr::String ToString() const;
};
} // namespace OndrelEngine
