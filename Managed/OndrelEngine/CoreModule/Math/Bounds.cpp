// OndrelEngine.Bounds' members and description.
#include "Managed/OndrelEngine/CoreModule/Math/Bounds.h"

#include "Managed/OndrelEngine/CoreModule/Math/ValueTypeSupport.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace OndrelEngine
{
// Rebuilds a box from its corners, grows it to take in a point, and compares, hashes and prints
// it. Encapsulate works through SetMinMax, so both rewrite the stored centre and half-size.
void Bounds::SetMinMax(Vector3 min, Vector3 max)
{
    // On one axis, min 2 and max 10 give extents 4, and the next line then gives centre 2 + 4 = 6.
    m_Extents = (max - min) * 0.5f;
    m_Center = min + m_Extents;
}

void Bounds::Encapsulate(Vector3 point)
{
    // Both corners are computed before SetMinMax overwrites the fields they come from. A point
    // already inside leaves the corners as they were.
    SetMinMax(Vector3::Min(get_min(), point), Vector3::Max(get_max(), point));
}

bool Bounds::Equals(mr::Ref<mr::Object> other) const
{
    const Bounds* o = BoxedValueOf<Bounds>(other);
    return o != nullptr && m_Center.Equals(mr::Box(o->m_Center)) && m_Extents.Equals(mr::Box(o->m_Extents));
}

int32_t Bounds::GetHashCode() const
{
    // The shift makes the order count: a plain XOR would hash swapped centre and extents alike.
    return m_Center.GetHashCode() ^ HashShiftLeft(m_Extents.GetHashCode(), 2);
}

mr::String Bounds::ToString() const
{
    return mr::String::Format(u"Center: {0}, Extents: {1}"_ms, mr::Box(m_Center), mr::Box(m_Extents));
}
} // namespace OndrelEngine

MR_DESCRIBE_VALUE(OndrelEngine::Bounds, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Bounds");
    MR_FIELD(c, m_Center, mr::Private);
    MR_FIELD(c, m_Extents, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, center);
    MR_PROPERTY_GET(c, extents);
    MR_PROPERTY(c, size);
    MR_PROPERTY_GET(c, min);
    MR_PROPERTY_GET(c, max);
    MR_METHOD(c, SetMinMax, mr::Public);
    MR_METHOD(c, Encapsulate, mr::Public);
    MR_METHOD(c, Equals, mr::Public);
    MR_METHOD(c, GetHashCode, mr::Public);
    MR_METHOD(c, ToString, mr::Public);
}
