// OndrelEngine.Bounds: an axis-aligned box as centre and extents (half the size, not forced
// non-negative). `==` is the approximate Vector3 comparison. A plain value: any attached thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"

namespace OndrelEngine
{
struct Bounds
{
    using Self = Bounds;
    Vector3 m_Center;
    Vector3 m_Extents;

    constexpr Bounds() = default;
    constexpr Bounds(Vector3 center, Vector3 size) : m_Center(center), m_Extents(size * 0.5f) {}
    void ctor(Vector3 center, Vector3 size) { *this = Bounds(center, size); }

    Vector3 get_center() const { return m_Center; }
    void set_center(Vector3 value) { m_Center = value; }
    Vector3 get_extents() const { return m_Extents; }
    Vector3 get_size() const { return m_Extents * 2.0f; }
    void set_size(Vector3 value) { m_Extents = value * 0.5f; }
    Vector3 get_min() const { return m_Center - m_Extents; }
    Vector3 get_max() const { return m_Center + m_Extents; }
    void SetMinMax(Vector3 min, Vector3 max);
    void Encapsulate(Vector3 point);

    friend bool operator==(Bounds lhs, Bounds rhs) { return lhs.m_Center == rhs.m_Center && lhs.m_Extents == rhs.m_Extents; }
    friend bool operator!=(Bounds lhs, Bounds rhs) { return !(lhs == rhs); }

    bool Equals(mr::Ref<mr::Object> other) const;
    int32_t GetHashCode() const;
    mr::String ToString() const;
};
} // namespace OndrelEngine
