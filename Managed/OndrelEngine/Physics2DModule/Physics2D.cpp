// The bindings of the 2D physics module, its filter and hit-record logic, and their descriptions.
#include "Managed/OndrelEngine/Physics2DModule/Physics2D.h"

#include <cmath>
#include <utility>

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
// Asks the engine on each call and keeps no copy, so MakeLayerDepthFilter builds a filter with the
// setting in force at that moment.
bool Physics2D::get_queriesHitTriggers()
{
    return MR_ICALL("OndrelEngine.Physics2D::get_queriesHitTriggers()", bool (*)())();
}

// Returns nothing, so raycastHit carries the whole answer: Internal_Raycast hands in a zeroed
// record, and a miss shows as a null collider. The string and the function type spell out the same
// parameters separately, and the compiler can't compare them, so a changed parameter must be
// changed in both.
void Physics2D::INTERNAL_CALL_Internal_Raycast(Vector2& origin, Vector2& direction, float distance, ContactFilter2D& contactFilter,
    RaycastHit2D& raycastHit)
{
    MR_ICALL("OndrelEngine.Physics2D::INTERNAL_CALL_Internal_Raycast(OndrelEngine.Vector2&,OndrelEngine.Vector2&,System.Single,"
             "OndrelEngine.ContactFilter2D&,OndrelEngine.RaycastHit2D&)",
        void (*)(Vector2&, Vector2&, float, ContactFilter2D&, RaycastHit2D&))(origin, direction, distance, contactFilter, raycastHit);
}

// Only the counted leading entries of results are hits of this cast: a return of 3 with an array
// of 8 means entries 0 to 2.
int32_t Physics2D::INTERNAL_CALL_Internal_RaycastNonAlloc(Vector2& origin, Vector2& direction, float distance, ContactFilter2D& contactFilter,
    Hits results)
{
    return MR_ICALL("OndrelEngine.Physics2D::INTERNAL_CALL_Internal_RaycastNonAlloc(OndrelEngine.Vector2&,OndrelEngine.Vector2&,System.Single,"
                    "OndrelEngine.ContactFilter2D&,OndrelEngine.RaycastHit2D[])",
        int32_t (*)(Vector2&, Vector2&, float, ContactFilter2D&, Hits))(origin, direction, distance, contactFilter, results);
}

Physics2D::Hits Physics2D::INTERNAL_CALL_GetRayIntersectionAll(Ray& ray, float distance, int32_t layerMask)
{
    return MR_ICALL("OndrelEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionAll(OndrelEngine.Ray&,System.Single,System.Int32)",
        Hits (*)(Ray&, float, int32_t))(ray, distance, layerMask);
}

ContactFilter2D ContactFilter2D::MakeLayerDepthFilter(int32_t layerMask, float minDepth, float maxDepth)
{
    // Zeroes the flags that are not set below: the depth range is taken as inside, not outside,
    // and normal angles are not filtered.
    ContactFilter2D filter{};
    filter.m_UseTriggers = Physics2D::get_queriesHitTriggers();
    filter.m_LayerMask = layerMask;
    filter.m_UseLayerMask = true;
    filter.m_UseDepth = true;
    filter.m_MinDepth = minDepth;
    filter.m_MaxDepth = maxDepth;
    // The shorter Raycast forms pass -infinity and +infinity, which become -3.4028235e38 and
    // 3.4028235e38 here. The depth test stays on but its range spans every finite depth.
    filter.ClampLimits();
    return filter;
}

// Works in place, and a second run changes nothing. The Raycast forms that fill an array do not
// run it on the caller's filter.
void ContactFilter2D::ClampLimits()
{
    // Any non-finite minimum, NaN and +infinity included, opens the range downwards. This must
    // precede the swap, since a comparison with NaN is false and would leave it in place.
    if (!std::isfinite(m_MinDepth))
        m_MinDepth = -kMaxDepth;
    if (!std::isfinite(m_MaxDepth))
        m_MaxDepth = kMaxDepth;
    // A reversed range is reordered, not refused: 5 to 2 becomes 2 to 5.
    if (m_MaxDepth < m_MinDepth)
        std::swap(m_MinDepth, m_MaxDepth);
    m_MinNormalAngle = std::isnan(m_MinNormalAngle) ? 0.0f : std::fmin(std::fmax(m_MinNormalAngle, 0.0f), kMaxNormalAngle);
    // The NaN test is needed here: fmax(NaN, 0) gives 0, which would close the range from above
    // instead of leaving it open.
    m_MaxNormalAngle = std::isnan(m_MaxNormalAngle) ? kMaxNormalAngle : std::fmin(std::fmax(m_MaxNormalAngle, 0.0f), kMaxNormalAngle);
    // Clamping first can still leave the pair reversed: 370 and -10 become 359.9999 and 0, then
    // swap to 0 and 359.9999.
    if (m_MaxNormalAngle < m_MinNormalAngle)
        std::swap(m_MinNormalAngle, m_MaxNormalAngle);
}

mr::Ref<Rigidbody2D> RaycastHit2D::get_rigidbody() const
{
    // The engine's own inequality, not a plain pointer test, decides whether the collider still
    // counts, so one that is gone gives null and is never called.
    return Object::op_Inequality(m_Collider, nullptr) ? m_Collider->get_attachedRigidbody() : mr::Ref<Rigidbody2D>();
}

mr::Ref<Transform> RaycastHit2D::get_transform() const
{
    // Kept in a local so that the engine is asked for the body once. A collider on a child object
    // of a body therefore answers with the body's transform, not the child's.
    mr::Ref<Rigidbody2D> body = get_rigidbody();
    if (Object::op_Inequality(body, nullptr))
        return body->get_transform();
    if (Object::op_Inequality(m_Collider, nullptr))
        return m_Collider->get_transform();
    return mr::Ref<Transform>();
}

mr::Ref<Rigidbody2D> Collider2D::get_attachedRigidbody()
{
    return MR_ICALL("OndrelEngine.Collider2D::get_attachedRigidbody()", mr::Ref<Rigidbody2D> (*)(mr::Ref<Collider2D>))(mr::Ref<Collider2D>(this));
}
} // namespace OndrelEngine

MR_DESCRIBE_VALUE(OndrelEngine::ContactFilter2D, c)
{
    c.Name(OndrelEngine::kPhysics2DModuleAssembly, "OndrelEngine", "ContactFilter2D");
    MR_FIELD(c, m_UseTriggers, mr::Public);
    MR_FIELD(c, m_UseLayerMask, mr::Public);
    MR_FIELD(c, m_UseDepth, mr::Public);
    MR_FIELD(c, m_UseOutsideDepth, mr::Public);
    MR_FIELD(c, m_UseNormalAngle, mr::Public);
    MR_FIELD(c, m_UseOutsideNormalAngle, mr::Public);
    // The six flags fill bytes 0 to 5 and two bytes of padding follow, so the mask sits at 8 and
    // the four floats at 12, 16, 20 and 24.
    MR_FIELD(c, m_LayerMask, mr::Public);
    MR_FIELD(c, m_MinDepth, mr::Public);
    MR_FIELD(c, m_MaxDepth, mr::Public);
    MR_FIELD(c, m_MinNormalAngle, mr::Public);
    MR_FIELD(c, m_MaxNormalAngle, mr::Public);
    MR_STATIC_METHOD(c, MakeLayerDepthFilter, mr::Internal);
    MR_METHOD(c, ClampLimits, mr::Internal);
}

MR_DESCRIBE_VALUE(OndrelEngine::RaycastHit2D, c)
{
    c.Name(OndrelEngine::kPhysics2DModuleAssembly, "OndrelEngine", "RaycastHit2D");
    // The centroid, and the fraction below, have no accessor; they are described only as private
    // fields of the 40-byte record.
    MR_FIELD(c, m_Centroid, mr::Private);
    MR_FIELD(c, m_Point, mr::Private);
    MR_FIELD(c, m_Normal, mr::Private);
    MR_FIELD(c, m_Distance, mr::Private);
    MR_FIELD(c, m_Fraction, mr::Private);
    MR_FIELD(c, m_Collider, mr::Private);
    MR_PROPERTY_GET(c, point);
    MR_PROPERTY_GET(c, normal);
    MR_PROPERTY_GET(c, distance);
    MR_PROPERTY_GET(c, collider);
    MR_PROPERTY_GET(c, rigidbody);
    MR_PROPERTY_GET(c, transform);
}

MR_DESCRIBE(OndrelEngine::Physics2D, c)
{
    using OndrelEngine::ContactFilter2D;
    using OndrelEngine::RaycastHit2D;
    using OndrelEngine::Ray;
    using OndrelEngine::Vector2;
    using Hits = mr::Array<RaycastHit2D>;
    c.Name(OndrelEngine::kPhysics2DModuleAssembly, "OndrelEngine", "Physics2D").Sealed();
    MR_PROPERTY_GET(c, queriesHitTriggers);
    MR_STATIC_METHOD_SIG(c, Raycast, mr::Public, RaycastHit2D(Vector2, Vector2, float, int32_t, float, float));
    MR_STATIC_METHOD_SIG(c, Raycast, mr::Public, RaycastHit2D(Vector2, Vector2, float, int32_t, float));
    MR_STATIC_METHOD_SIG(c, Raycast, mr::Public, RaycastHit2D(Vector2, Vector2, float, int32_t));
    // The missing mask becomes -5, which is ~(1 << 2): every layer bit set but bit 2.
    MR_STATIC_METHOD_SIG(c, Raycast, mr::Public, RaycastHit2D(Vector2, Vector2, float));
    MR_STATIC_METHOD_SIG(c, Raycast, mr::Public, RaycastHit2D(Vector2, Vector2));
    MR_STATIC_METHOD_SIG(c, Raycast, mr::Public, int32_t(Vector2, Vector2, ContactFilter2D, Hits, float));
    MR_STATIC_METHOD_SIG(c, Raycast, mr::Public, int32_t(Vector2, Vector2, ContactFilter2D, Hits));
    // This family passes a bare layer mask and builds no ContactFilter2D, so it has no depth range
    // and does not read queriesHitTriggers on this side.
    MR_STATIC_METHOD_SIG(c, GetRayIntersectionAll, mr::Public, Hits(Ray, float, int32_t));
    MR_STATIC_METHOD_SIG(c, GetRayIntersectionAll, mr::Public, Hits(Ray, float));
    MR_STATIC_METHOD_SIG(c, GetRayIntersectionAll, mr::Public, Hits(Ray));
    MR_STATIC_METHOD(c, Internal_Raycast, mr::Private);
    MR_STATIC_METHOD(c, Internal_RaycastNonAlloc, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_Internal_Raycast, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_Internal_RaycastNonAlloc, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_GetRayIntersectionAll, mr::Private);
}
MR_DESCRIBE(OndrelEngine::Collision2D, c)
{
    // The class has no members to describe; the name alone lets the engine find it.
    c.Name(OndrelEngine::kPhysics2DModuleAssembly, "OndrelEngine", "Collision2D");
}
MR_DESCRIBE(OndrelEngine::Rigidbody2D, c)
{
    c.Name(OndrelEngine::kPhysics2DModuleAssembly, "OndrelEngine", "Rigidbody2D");
    MR_CTOR(c, ctor);
}
MR_DESCRIBE(OndrelEngine::Collider2D, c)
{
    c.Name(OndrelEngine::kPhysics2DModuleAssembly, "OndrelEngine", "Collider2D");
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, attachedRigidbody);
}
