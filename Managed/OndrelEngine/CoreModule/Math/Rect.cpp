// OndrelEngine.Rect's members and description.
#include "Managed/OndrelEngine/CoreModule/Math/Rect.h"

#include "Managed/OndrelEngine/CoreModule/Math/ValueTypeSupport.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace OndrelEngine
{
// Implements the rectangle operations that are not inline in the class and describes the type to
// the managed runtime. Only a corner and a size are stored, so each test derives the far edges
// through get_xMax and get_yMax. A negative size therefore puts max below min, and only the
// two-argument Overlaps can reorder such rectangles before it tests them. The description at the
// end exposes the stored floats as private fields and everything else by name.
void Rect::set_center(Vector2 value)
{
    m_XMin = value.x - m_Width * 0.5f;
    m_YMin = value.y - m_Height * 0.5f;
}

bool Rect::Contains(Vector2 point) const
{
    // The half-open ranges let adjacent rectangles share an edge without both claiming a point on
    // it. A zero or negative size contains nothing: x 10 with width -4 would need a point with x
    // >= 10 and x < 6.
    return point.x >= get_xMin() && point.x < get_xMax() && point.y >= get_yMin() && point.y < get_yMax();
}

bool Rect::Overlaps(Rect other) const
{
    // Touching edges do not count: x ranges 0 to 5 and 5 to 10 fail because 5 < 5 is false.
    return other.get_xMax() > get_xMin() && other.get_xMin() < get_xMax() && other.get_yMax() > get_yMin() && other.get_yMin() < get_yMax();
}

bool Rect::Overlaps(Rect other, bool allowInverse) const
{
    Rect self = *this;
    if (allowInverse)
    {
        self = OrderMinMax(self);
        other = OrderMinMax(other);
    }
    return self.Overlaps(other);
}

// Returns the same area with non-negative sizes, treating each axis on its own. For x 10 and width
// -4 the edges are 10 and 6, so the result has x 6 and width 4. The argument is a copy, so the
// caller's rectangle stays as it was.
Rect Rect::OrderMinMax(Rect rect)
{
    if (rect.get_xMin() > rect.get_xMax())
    {
        // Both edges are read before either field is written, because get_xMax is computed from
        // m_XMin and would change after the first store.
        const float xMin = rect.get_xMin();
        const float xMax = rect.get_xMax();
        rect.m_XMin = xMax;
        rect.m_Width = xMin - xMax;
    }
    if (rect.get_yMin() > rect.get_yMax())
    {
        const float yMin = rect.get_yMin();
        const float yMax = rect.get_yMax();
        rect.m_YMin = yMax;
        rect.m_Height = yMin - yMax;
    }
    return rect;
}

// Null or a box of another type gives false. Unlike operator==, a NaN field equals a NaN field
// here.
bool Rect::Equals(mr::Ref<mr::Object> other) const
{
    const Rect* o = BoxedValueOf<Rect>(other);
    return o != nullptr && ExactFloatEquals(m_XMin, o->m_XMin) && ExactFloatEquals(m_YMin, o->m_YMin) && ExactFloatEquals(m_Width, o->m_Width) &&
        ExactFloatEquals(m_Height, o->m_Height);
}

// Width is mixed in before y, and the differing shifts keep equal fields from simply cancelling
// under XOR.
int32_t Rect::GetHashCode() const
{
    return FloatHashBits(m_XMin) ^ HashShiftLeft(FloatHashBits(m_Width), 2) ^ (FloatHashBits(m_YMin) >> 2) ^ (FloatHashBits(m_Height) >> 1);
}

mr::String Rect::ToString() const
{
    return mr::String::Format(u"(x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})"_ms, mr::Box(m_XMin), mr::Box(m_YMin), mr::Box(m_Width),
        mr::Box(m_Height));
}
} // namespace OndrelEngine

MR_DESCRIBE_VALUE(OndrelEngine::Rect, c)
{
    using OndrelEngine::Rect;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Rect");
    MR_FIELD(c, m_XMin, mr::Private);
    MR_FIELD(c, m_YMin, mr::Private);
    MR_FIELD(c, m_Width, mr::Private);
    MR_FIELD(c, m_Height, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, zero);
    MR_PROPERTY(c, x);
    MR_PROPERTY(c, y);
    MR_PROPERTY(c, width);
    MR_PROPERTY(c, height);
    // Position, min, max, size and the edges have only getters in Rect, so they are described as
    // read-only.
    MR_PROPERTY_GET(c, position);
    MR_PROPERTY_GET(c, min);
    MR_PROPERTY_GET(c, max);
    MR_PROPERTY_GET(c, size);
    MR_PROPERTY_GET(c, xMin);
    MR_PROPERTY_GET(c, yMin);
    MR_PROPERTY_GET(c, xMax);
    MR_PROPERTY_GET(c, yMax);
    MR_PROPERTY(c, center);
    MR_METHOD(c, Contains, mr::Public);
    // The casts pick one overload each; both are registered under the same managed name and differ
    // by parameters.
    c.Method<static_cast<bool (Rect::*)(Rect) const>(&Rect::Overlaps)>("Overlaps", mr::Public);
    c.Method<static_cast<bool (Rect::*)(Rect, bool) const>(&Rect::Overlaps)>("Overlaps", mr::Public);
    MR_METHOD(c, OrderMinMax, mr::Public);
    MR_METHOD(c, Equals, mr::Public);
    MR_METHOD(c, GetHashCode, mr::Public);
    MR_METHOD(c, ToString, mr::Public);
}
