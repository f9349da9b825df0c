// OndrelEngine.Rect: x, y, width, height in 32-bit floats (sizes may be negative). Contains is
// half-open, Overlaps strict, `==` exact. A plain value: any attached thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Math/Vector2.h"

namespace OndrelEngine
{
// Holds a rectangle as one corner plus a size, with the other edges and the centre computed on
// demand. Because nothing derived is cached, the setters are single stores and no order of calls
// is needed to keep the value consistent. The geometric tests work on the computed edges, while
// both forms of equality compare the stored fields.
struct Rect
{
    using Self = Rect;
    float m_XMin, m_YMin, m_Width, m_Height;

    // The default rectangle is all zeros, which is also what get_zero returns.
    constexpr Rect() : m_XMin(0.0f), m_YMin(0.0f), m_Width(0.0f), m_Height(0.0f) {}
    constexpr Rect(float x, float y, float width, float height) : m_XMin(x), m_YMin(y), m_Width(width), m_Height(height) {}
    void ctor(float x, float y, float width, float height) { *this = Rect(x, y, width, height); }

    static Rect get_zero() { return Rect(); }
    float get_x() const { return m_XMin; }
    // Moves the rectangle rather than one edge: the width is kept, so xMax shifts by the same
    // amount.
    void set_x(float value) { m_XMin = value; }
    float get_y() const { return m_YMin; }
    void set_y(float value) { m_YMin = value; }
    float get_width() const { return m_Width; }
    void set_width(float value) { m_Width = value; }
    float get_height() const { return m_Height; }
    void set_height(float value) { m_Height = value; }
    Vector2 get_position() const { return Vector2(m_XMin, m_YMin); }
    // With a negative width or height this is the larger coordinate on that axis; OrderMinMax
    // gives a rectangle where min really is the lower corner.
    Vector2 get_min() const { return Vector2(get_xMin(), get_yMin()); }
    Vector2 get_max() const { return Vector2(get_xMax(), get_yMax()); }
    Vector2 get_size() const { return Vector2(m_Width, m_Height); }
    float get_xMin() const { return m_XMin; }
    float get_yMin() const { return m_YMin; }
    float get_xMax() const { return m_Width + m_XMin; }
    float get_yMax() const { return m_Height + m_YMin; }
    // Holds for negative sizes too: x 2 with width 4 and x 6 with width -4 both give a centre x of
    // 4.
    Vector2 get_center() const { return Vector2(get_x() + m_Width * 0.5f, get_y() + m_Height * 0.5f); }
    // The size is kept.
    void set_center(Vector2 value);

    bool Contains(Vector2 point) const;
    bool Overlaps(Rect other) const;
    // With allowInverse, both rectangles are passed through OrderMinMax first.
    bool Overlaps(Rect other, bool allowInverse) const;
    static Rect OrderMinMax(Rect rect);

    // Plain float comparison with no tolerance, so a rectangle with a NaN field does not equal
    // even itself; Equals treats NaN as equal to NaN.
    friend bool operator==(Rect lhs, Rect rhs)
    {
        return lhs.m_XMin == rhs.m_XMin && lhs.m_YMin == rhs.m_YMin && lhs.m_Width == rhs.m_Width && lhs.m_Height == rhs.m_Height;
    }
    friend bool operator!=(Rect lhs, Rect rhs) { return !(lhs == rhs); }

    bool Equals(mr::Ref<mr::Object> other) const;
    int32_t GetHashCode() const;
    mr::String ToString() const;
};
} // namespace OndrelEngine
