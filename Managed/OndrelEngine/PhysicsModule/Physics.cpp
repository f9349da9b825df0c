// The bindings of the physics module's colliders and queries, and their descriptions.
#include "Managed/OndrelEngine/PhysicsModule/Physics.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
// Goes from the hit to its collider and from there to the engine, since the record stores no body.
// The test is the engine's own inequality, not a plain pointer comparison, so a collider that is
// gone gives null and is never asked.
mr::Ref<Rigidbody> RaycastHit::get_rigidbody() const
{
    return Object::op_Inequality(m_Collider, nullptr) ? m_Collider->get_attachedRigidbody() : mr::Ref<Rigidbody>();
}

// Prefers the body because a body's colliders may sit on child objects: a hit on a wheel's
// collider under a car's body answers with the car's transform. For the struck part itself, go
// through get_collider.
mr::Ref<Transform> RaycastHit::get_transform() const
{
    // Held in a local so that the test and the use share one engine call.
    mr::Ref<Rigidbody> body = get_rigidbody();
    if (Object::op_Inequality(body, nullptr))
        return body->get_transform();
    // Reached when there is no body, as with a collider that stands alone. The collider is tested
    // again because a null body may also mean that the collider is gone.
    if (Object::op_Inequality(m_Collider, nullptr))
        return m_Collider->get_transform();
    return mr::Ref<Transform>();
}

// Same preference as RaycastHit::get_transform, but the body is a field the engine filled in, so
// it is not asked for again. Both fields describe the other side of the collision, not the object
// that receives the message.
mr::Ref<Transform> Collision::get_transform() const
{
    // Object is qualified because Collision derives from mr::Object, and inside the class the
    // plain name would find that base first. RaycastHit has no base, so its methods can use the
    // short name.
    if (OndrelEngine::Object::op_Inequality(m_Rigidbody, nullptr))
        return m_Rigidbody->get_transform();
    if (OndrelEngine::Object::op_Inequality(m_Collider, nullptr))
        return m_Collider->get_transform();
    return mr::Ref<Transform>();
}

// Must keep the same order of choice as get_transform; otherwise one collision could report the
// transform of the body and the game object of the collider.
mr::Ref<GameObject> Collision::get_gameObject() const
{
    if (OndrelEngine::Object::op_Inequality(m_Rigidbody, nullptr))
        return m_Rigidbody->get_gameObject();
    if (OndrelEngine::Object::op_Inequality(m_Collider, nullptr))
        return m_Collider->get_gameObject();
    return mr::Ref<GameObject>();
}

// An instance binding: the receiver is passed as the first argument of the function type but does
// not appear in the signature string.
mr::Ref<Rigidbody> Collider::get_attachedRigidbody()
{
    return MR_ICALL("OndrelEngine.Collider::get_attachedRigidbody()", mr::Ref<Rigidbody> (*)(mr::Ref<Collider>))(mr::Ref<Collider>(this));
}

// Turns the engine's by-reference form into a return value: the local is filled through the
// reference and then copied out, so changing the result does not move the collider.
Bounds Collider::get_bounds()
{
    Bounds value;
    INTERNAL_get_bounds(value);
    return value;
}

void Collider::INTERNAL_get_bounds(Bounds& value)
{
    MR_ICALL("OndrelEngine.Collider::INTERNAL_get_bounds(OndrelEngine.Bounds&)", void (*)(mr::Ref<Collider>, Bounds&))(mr::Ref<Collider>(this), value);
}

// A static binding, so the collider is an explicit parameter and does appear in the signature
// string, unlike the receiver of INTERNAL_get_bounds. The return value tells a hit from a miss;
// after a miss only the cleared collider in hitInfo means anything.
bool Collider::INTERNAL_CALL_Internal_Raycast(mr::Ref<Collider> self, Ray& ray, RaycastHit& hitInfo, float maxDistance)
{
    return MR_ICALL("OndrelEngine.Collider::INTERNAL_CALL_Internal_Raycast(OndrelEngine.Collider,OndrelEngine.Ray&,OndrelEngine.RaycastHit&,"
                    "System.Single)",
        bool (*)(mr::Ref<Collider>, Ray&, RaycastHit&, float))(self, ray, hitInfo, maxDistance);
}

// The reference leads to the by-value parameter of set_center, so the caller's own vector is never
// exposed to the engine.
void BoxCollider::INTERNAL_set_center(Vector3& value)
{
    MR_ICALL("OndrelEngine.BoxCollider::INTERNAL_set_center(OndrelEngine.Vector3&)", void (*)(mr::Ref<BoxCollider>, Vector3&))(
        mr::Ref<BoxCollider>(this), value);
}

// Same path as the centre: set_size takes a copy and lends it to the engine for the length of the
// call.
void BoxCollider::INTERNAL_set_size(Vector3& value)
{
    MR_ICALL("OndrelEngine.BoxCollider::INTERNAL_set_size(OndrelEngine.Vector3&)", void (*)(mr::Ref<BoxCollider>, Vector3&))(
        mr::Ref<BoxCollider>(this), value);
}

// Answers yes or no only; with no hit record to fill, it suits callers that need no point,
// distance or collider.
bool Physics::INTERNAL_CALL_Internal_RaycastTest(Vector3& origin, Vector3& direction, float maxDistance, int32_t layerMask, Trigger trigger)
{
    return MR_ICALL("OndrelEngine.Physics::INTERNAL_CALL_Internal_RaycastTest(OndrelEngine.Vector3&,OndrelEngine.Vector3&,System.Single,System.Int32,"
                    "OndrelEngine.QueryTriggerInteraction)",
        bool (*)(Vector3&, Vector3&, float, int32_t, Trigger))(origin, direction, maxDistance, layerMask, trigger);
}

// Differs from the test form by hitInfo, which stands third, between direction and maxDistance.
// The string, the function type and the argument list must all keep it there.
bool Physics::INTERNAL_CALL_Internal_Raycast(Vector3& origin, Vector3& direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
    Trigger trigger)
{
    return MR_ICALL("OndrelEngine.Physics::INTERNAL_CALL_Internal_Raycast(OndrelEngine.Vector3&,OndrelEngine.Vector3&,OndrelEngine.RaycastHit&,"
                    "System.Single,System.Int32,OndrelEngine.QueryTriggerInteraction)",
        bool (*)(Vector3&, Vector3&, RaycastHit&, float, int32_t, Trigger))(origin, direction, hitInfo, maxDistance, layerMask, trigger);
}

// Hands back the hits as an array rather than filling one the caller supplies, so there is no
// buffer to size beforehand.
Physics::Hits Physics::INTERNAL_CALL_RaycastAll(Vector3& origin, Vector3& direction, float maxDistance, int32_t layerMask, Trigger trigger)
{
    return MR_ICALL("OndrelEngine.Physics::INTERNAL_CALL_RaycastAll(OndrelEngine.Vector3&,OndrelEngine.Vector3&,System.Single,System.Int32,"
                    "OndrelEngine.QueryTriggerInteraction)",
        Hits (*)(Vector3&, Vector3&, float, int32_t, Trigger))(origin, direction, maxDistance, layerMask, trigger);
}

// Yields the colliders themselves, not hit records: an overlap has no ray, and so no point, normal
// or distance along one.
mr::Array<mr::Ref<Collider>> Physics::INTERNAL_CALL_OverlapSphere(Vector3& position, float radius, int32_t layerMask, Trigger trigger)
{
    return MR_ICALL("OndrelEngine.Physics::INTERNAL_CALL_OverlapSphere(OndrelEngine.Vector3&,System.Single,System.Int32,"
                    "OndrelEngine.QueryTriggerInteraction)",
        mr::Array<mr::Ref<Collider>> (*)(Vector3&, float, int32_t, Trigger))(position, radius, layerMask, trigger);
}

// point1, point2 and direction share one type, and radius and maxDistance another, so swapped
// arguments would still compile. The order is both points, the radius, the direction, then the
// distance.
Physics::Hits Physics::INTERNAL_CALL_CapsuleCastAll(Vector3& point1, Vector3& point2, float radius, Vector3& direction, float maxDistance,
    int32_t layerMask, Trigger trigger)
{
    return MR_ICALL("OndrelEngine.Physics::INTERNAL_CALL_CapsuleCastAll(OndrelEngine.Vector3&,OndrelEngine.Vector3&,System.Single,"
                    "OndrelEngine.Vector3&,System.Single,System.Int32,OndrelEngine.QueryTriggerInteraction)",
        Hits (*)(Vector3&, Vector3&, float, Vector3&, float, int32_t, Trigger))(point1, point2, radius, direction, maxDistance, layerMask, trigger);
}
} // namespace OndrelEngine

MR_DESCRIBE_VALUE(OndrelEngine::RaycastHit, c)
{
    c.Name(OndrelEngine::kPhysicsModuleAssembly, "OndrelEngine", "RaycastHit");
    // The fields follow the engine's layout: point at 0, normal at 12, face at 24, distance at 28,
    // UV at 32 and the collider reference at 40, which makes 48 bytes.
    MR_FIELD(c, m_Point, mr::Private);
    MR_FIELD(c, m_Normal, mr::Private);
    // Neither this field nor m_UV has an accessor, so scripts get no property for them.
    MR_FIELD(c, m_FaceID, mr::Private);
    MR_FIELD(c, m_Distance, mr::Private);
    MR_FIELD(c, m_UV, mr::Private);
    MR_FIELD(c, m_Collider, mr::Private);
    MR_PROPERTY_GET(c, point);
    MR_PROPERTY_GET(c, normal);
    MR_PROPERTY_GET(c, distance);
    MR_PROPERTY_GET(c, collider);
    MR_PROPERTY_GET(c, rigidbody);
    MR_PROPERTY_GET(c, transform);
}

MR_DESCRIBE(OndrelEngine::Rigidbody, c)
{
    c.Name(OndrelEngine::kPhysicsModuleAssembly, "OndrelEngine", "Rigidbody").Sealed();
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::Collider, c)
{
    // Not sealed, unlike the box, sphere, capsule and mesh classes below, because they derive from
    // it.
    c.Name(OndrelEngine::kPhysicsModuleAssembly, "OndrelEngine", "Collider");
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, attachedRigidbody);
    MR_PROPERTY_GET(c, bounds);
    MR_METHOD(c, INTERNAL_get_bounds, mr::Private);
    MR_METHOD(c, CastRay, mr::Public);
    MR_STATIC_METHOD(c, Internal_Raycast, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_Internal_Raycast, mr::Private);
}

MR_DESCRIBE(OndrelEngine::BoxCollider, c)
{
    c.Name(OndrelEngine::kPhysicsModuleAssembly, "OndrelEngine", "BoxCollider").Sealed();
    MR_CTOR(c, ctor);
    // Described as a plain method under its full name; centre and size have setters here but no
    // getters.
    MR_METHOD(c, set_center, mr::Public);
    MR_METHOD(c, set_size, mr::Public);
    MR_METHOD(c, INTERNAL_set_center, mr::Private);
    MR_METHOD(c, INTERNAL_set_size, mr::Private);
}

MR_DESCRIBE(OndrelEngine::SphereCollider, c)
{
    c.Name(OndrelEngine::kPhysicsModuleAssembly, "OndrelEngine", "SphereCollider").Sealed();
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::CapsuleCollider, c)
{
    c.Name(OndrelEngine::kPhysicsModuleAssembly, "OndrelEngine", "CapsuleCollider").Sealed();
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::MeshCollider, c)
{
    c.Name(OndrelEngine::kPhysicsModuleAssembly, "OndrelEngine", "MeshCollider").Sealed();
    MR_CTOR(c, ctor);
}

MR_DESCRIBE_VALUE(OndrelEngine::ContactPoint, c)
{
    c.Name(OndrelEngine::kPhysicsModuleAssembly, "OndrelEngine", "ContactPoint");
    MR_FIELD(c, m_Point, mr::Private);
    MR_FIELD(c, m_Normal, mr::Private);
    // The two instance ids are described as fields only. Two vectors of 12 bytes, two ids and one
    // float make the 36 bytes the engine expects.
    MR_FIELD(c, m_ThisColliderInstanceID, mr::Private);
    MR_FIELD(c, m_OtherColliderInstanceID, mr::Private);
    MR_FIELD(c, m_Separation, mr::Private);
    MR_PROPERTY_GET(c, point);
    MR_PROPERTY_GET(c, normal);
    MR_PROPERTY_GET(c, separation);
}

MR_DESCRIBE(OndrelEngine::Collision, c)
{
    c.Name(OndrelEngine::kPhysicsModuleAssembly, "OndrelEngine", "Collision");
    // Needed because the engine, not a script, makes the object before it fills the fields.
    MR_CTOR(c, ctor);
    // The engine finds these fields by name and fills them in declaration order, so a rename or a
    // reordering has to be matched on its side. Being private, they reach scripts through the
    // getters below.
    MR_FIELD(c, m_Impulse, mr::Private);
    MR_FIELD(c, m_RelativeVelocity, mr::Private);
    MR_FIELD(c, m_Rigidbody, mr::Private);
    MR_FIELD(c, m_Collider, mr::Private);
    MR_FIELD(c, m_Contacts, mr::Private);
    MR_PROPERTY_GET(c, impulse);
    MR_PROPERTY_GET(c, relativeVelocity);
    MR_PROPERTY_GET(c, rigidbody);
    MR_PROPERTY_GET(c, collider);
    MR_PROPERTY_GET(c, contacts);
    // The transform, and the game object below, have no field behind them; each is worked out anew
    // at every read from the body or the collider.
    MR_PROPERTY_GET(c, transform);
    MR_PROPERTY_GET(c, gameObject);
}

MR_DESCRIBE(OndrelEngine::ControllerColliderHit, c)
{
    // Carries a name and a constructor but no fields, so the class can be found and made, yet
    // offers scripts no data of its own.
    c.Name(OndrelEngine::kPhysicsModuleAssembly, "OndrelEngine", "ControllerColliderHit");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE_ENUM(OndrelEngine::QueryTriggerInteraction, c)
{
    using OndrelEngine::QueryTriggerInteraction;
    c.Name(OndrelEngine::kPhysicsModuleAssembly, "OndrelEngine", "QueryTriggerInteraction");
    // Each name is written by hand beside its enumerator, so renaming an enumerator in C++ does
    // not change the name given here.
    c.Value("UseGlobal", QueryTriggerInteraction::UseGlobal).Value("Ignore", QueryTriggerInteraction::Ignore).Value("Collide", QueryTriggerInteraction::Collide);
}

MR_DESCRIBE(OndrelEngine::Physics, c)
{
    c.Name(OndrelEngine::kPhysicsModuleAssembly, "OndrelEngine", "Physics").Sealed();
    // Raycast has sixteen forms: the ray as two vectors or as a Ray, with or without a hit record,
    // each with four lengths of trailing arguments (none, distance, layer mask, trigger choice).
    // The signature is what tells them apart, so a new form needs its own entry.
    MR_STATIC_METHOD_SIG(c, Raycast, mr::Public, bool(OndrelEngine::Vector3, OndrelEngine::Vector3));
    MR_STATIC_METHOD_SIG(c, Raycast, mr::Public, bool(OndrelEngine::Vector3, OndrelEngine::Vector3, float));
    MR_STATIC_METHOD_SIG(c, Raycast, mr::Public, bool(OndrelEngine::Vector3, OndrelEngine::Vector3, float, int32_t));
    MR_STATIC_METHOD_SIG(c, Raycast, mr::Public, bool(OndrelEngine::Vector3, OndrelEngine::Vector3, float, int32_t, OndrelEngine::QueryTriggerInteraction));
    MR_STATIC_METHOD_SIG(c, Raycast, mr::Public, bool(OndrelEngine::Ray));
    MR_STATIC_METHOD_SIG(c, Raycast, mr::Public, bool(OndrelEngine::Ray, float));
    MR_STATIC_METHOD_SIG(c, Raycast, mr::Public, bool(OndrelEngine::Ray, float, int32_t));
    MR_STATIC_METHOD_SIG(c, Raycast, mr::Public, bool(OndrelEngine::Ray, float, int32_t, OndrelEngine::QueryTriggerInteraction));
    // From here on the forms take a RaycastHit by reference. The reference is part of the
    // signature; without it the entry would match no overload.
    MR_STATIC_METHOD_SIG(c, Raycast, mr::Public, bool(OndrelEngine::Vector3, OndrelEngine::Vector3, OndrelEngine::RaycastHit&));
    MR_STATIC_METHOD_SIG(c, Raycast, mr::Public, bool(OndrelEngine::Vector3, OndrelEngine::Vector3, OndrelEngine::RaycastHit&, float));
    MR_STATIC_METHOD_SIG(c, Raycast, mr::Public, bool(OndrelEngine::Vector3, OndrelEngine::Vector3, OndrelEngine::RaycastHit&, float, int32_t));
    MR_STATIC_METHOD_SIG(c, Raycast, mr::Public, bool(OndrelEngine::Vector3, OndrelEngine::Vector3, OndrelEngine::RaycastHit&, float, int32_t, OndrelEngine::QueryTriggerInteraction));
    MR_STATIC_METHOD_SIG(c, Raycast, mr::Public, bool(OndrelEngine::Ray, OndrelEngine::RaycastHit&));
    MR_STATIC_METHOD_SIG(c, Raycast, mr::Public, bool(OndrelEngine::Ray, OndrelEngine::RaycastHit&, float));
    MR_STATIC_METHOD_SIG(c, Raycast, mr::Public, bool(OndrelEngine::Ray, OndrelEngine::RaycastHit&, float, int32_t));
    MR_STATIC_METHOD_SIG(c, Raycast, mr::Public, bool(OndrelEngine::Ray, OndrelEngine::RaycastHit&, float, int32_t, OndrelEngine::QueryTriggerInteraction));
    // Eight forms: the same two ways to give the ray and the same four tails, with no hit record
    // because the hits are returned.
    MR_STATIC_METHOD_SIG(c, RaycastAll, mr::Public, mr::Array<OndrelEngine::RaycastHit>(OndrelEngine::Ray));
    MR_STATIC_METHOD_SIG(c, RaycastAll, mr::Public, mr::Array<OndrelEngine::RaycastHit>(OndrelEngine::Ray, float));
    MR_STATIC_METHOD_SIG(c, RaycastAll, mr::Public, mr::Array<OndrelEngine::RaycastHit>(OndrelEngine::Ray, float, int32_t));
    MR_STATIC_METHOD_SIG(c, RaycastAll, mr::Public, mr::Array<OndrelEngine::RaycastHit>(OndrelEngine::Ray, float, int32_t, OndrelEngine::QueryTriggerInteraction));
    MR_STATIC_METHOD_SIG(c, RaycastAll, mr::Public, mr::Array<OndrelEngine::RaycastHit>(OndrelEngine::Vector3, OndrelEngine::Vector3));
    MR_STATIC_METHOD_SIG(c, RaycastAll, mr::Public, mr::Array<OndrelEngine::RaycastHit>(OndrelEngine::Vector3, OndrelEngine::Vector3, float));
    MR_STATIC_METHOD_SIG(c, RaycastAll, mr::Public, mr::Array<OndrelEngine::RaycastHit>(OndrelEngine::Vector3, OndrelEngine::Vector3, float, int32_t));
    MR_STATIC_METHOD_SIG(c, RaycastAll, mr::Public, mr::Array<OndrelEngine::RaycastHit>(OndrelEngine::Vector3, OndrelEngine::Vector3, float, int32_t, OndrelEngine::QueryTriggerInteraction));
    // OverlapSphere and CapsuleCastAll are described by name alone, which works only while each
    // has a single form; an added overload would call for the signature macro.
    MR_STATIC_METHOD(c, OverlapSphere, mr::Public);
    MR_STATIC_METHOD(c, CapsuleCastAll, mr::Public);
    MR_STATIC_METHOD_SIG(c, SphereSweepAll, mr::Public, mr::Array<OndrelEngine::RaycastHit>(OndrelEngine::Ray, float, float, int32_t, OndrelEngine::QueryTriggerInteraction));
    MR_STATIC_METHOD_SIG(c, SphereSweepAll, mr::Public, mr::Array<OndrelEngine::RaycastHit>(OndrelEngine::Ray, float, float, int32_t));
    // The private entries name the inner steps, down to the INTERNAL_CALL_ methods that call the
    // engine. Their names are also part of the binding strings above, so the two must stay alike.
    MR_STATIC_METHOD(c, Internal_RaycastTest, mr::Private);
    MR_STATIC_METHOD(c, Internal_Raycast, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_Internal_RaycastTest, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_Internal_Raycast, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_RaycastAll, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_OverlapSphere, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_CapsuleCastAll, mr::Private);
}
