// OndrelEngine.Ray's and Plane's members and descriptions.
#include "Managed/OndrelEngine/CoreModule/Math/Ray.h"

#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Platform/ManagedRuntime/Boxing.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace OndrelEngine
{
// Prints rays and planes, builds a plane from a normal and a point, and intersects the two. A
// plane holds the points p where Dot(normal, p) + distance = 0, and both the constructor and
// Raycast rest on that form.
mr::String Ray::ToString() const
{
    return mr::String::Format(u"Origin: {0}, Dir: {1}"_ms, mr::Box(m_Origin), mr::Box(m_Direction));
}

Plane::Plane(Vector3 inNormal, Vector3 inPoint)
{
    // Normalise first, as the distance is measured along the unit normal: normal (0, 2, 0) and
    // point (1, 3, 0) give (0, 1, 0) and -3.
    m_Normal = Vector3::Normalize(inNormal);
    m_Distance = -Vector3::Dot(m_Normal, inPoint);
}

bool Plane::Raycast(Ray ray, float& enter) const
{
    const float vdot = Vector3::Dot(ray.get_direction(), m_Normal);
    const float ndot = -Vector3::Dot(ray.get_origin(), m_Normal) - m_Distance;
    // Against 0 the relative tolerance cannot match, so only a vdot below 8 * Epsilon counts as
    // parallel.
    if (Mathf::Approximately(vdot, 0.0f))
    {
        enter = 0.0f;
        return false;
    }
    // From y = 10 straight down to the plane y = 3: -7 / -1 = 7. A plane behind the origin returns
    // false with a negative enter.
    enter = ndot / vdot;
    return enter > 0.0f;
}

mr::String Plane::ToString() const
{
    return mr::String::Format(u"(normal:({0:F1}, {1:F1}, {2:F1}), distance:{3:F1})"_ms, mr::Box(m_Normal.x), mr::Box(m_Normal.y),
        mr::Box(m_Normal.z), mr::Box(m_Distance));
}
} // namespace OndrelEngine

MR_DESCRIBE_VALUE(OndrelEngine::Ray, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Ray");
    MR_FIELD(c, m_Origin, mr::Private);
    MR_FIELD(c, m_Direction, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, origin);
    MR_PROPERTY(c, direction);
    MR_METHOD(c, GetPoint, mr::Public);
    MR_METHOD(c, ToString, mr::Public);
}

MR_DESCRIBE_VALUE(OndrelEngine::Plane, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Plane");
    MR_FIELD(c, m_Normal, mr::Private);
    MR_FIELD(c, m_Distance, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, normal);
    MR_PROPERTY_GET(c, distance);
    MR_METHOD(c, GetSide, mr::Public);
    MR_METHOD(c, Raycast, mr::Public);
    MR_METHOD(c, ToString, mr::Public);
}
