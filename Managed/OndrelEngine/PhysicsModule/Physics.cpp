// The bindings of the physics module's colliders and queries, and their descriptions.
#include "Managed/OndrelEngine/PhysicsModule/Physics.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
mr::Ref<Transform> RaycastHit::get_transform() const
{
    return m_Collider ? m_Collider->get_transform() : mr::Ref<Transform>();
}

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

bool Collider::Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance)
{
    return INTERNAL_CALL_Internal_Raycast(mr::Ref<Collider>(this), ray, hitInfo, maxDistance);
}

bool Collider::INTERNAL_CALL_Internal_Raycast(mr::Ref<Collider> self, Ray& ray, RaycastHit& hitInfo, float maxDistance)
{
    return MR_ICALL("OndrelEngine.Collider::INTERNAL_CALL_Internal_Raycast(OndrelEngine.Collider,OndrelEngine.Ray&,OndrelEngine.RaycastHit&,"
                    "System.Single)",
        bool (*)(mr::Ref<Collider>, Ray&, RaycastHit&, float))(self, ray, hitInfo, maxDistance);
}

void BoxCollider::INTERNAL_set_center(Vector3& value)
{
    MR_ICALL("OndrelEngine.BoxCollider::INTERNAL_set_center(OndrelEngine.Vector3&)", void (*)(mr::Ref<BoxCollider>, Vector3&))(
        mr::Ref<BoxCollider>(this), value);
}

void BoxCollider::INTERNAL_set_size(Vector3& value)
{
    MR_ICALL("OndrelEngine.BoxCollider::INTERNAL_set_size(OndrelEngine.Vector3&)", void (*)(mr::Ref<BoxCollider>, Vector3&))(
        mr::Ref<BoxCollider>(this), value);
}

mr::Array<RaycastHit> Physics::RaycastAll(Ray ray, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction)
{
    return INTERNAL_CALL_RaycastAll(ray.m_Origin, ray.m_Direction, maxDistance, layerMask, queryTriggerInteraction);
}

mr::Array<RaycastHit> Physics::INTERNAL_CALL_RaycastAll(Vector3& origin, Vector3& direction, float maxDistance, int32_t layerMask,
    int32_t queryTriggerInteraction)
{
    return MR_ICALL("OndrelEngine.Physics::INTERNAL_CALL_RaycastAll(OndrelEngine.Vector3&,OndrelEngine.Vector3&,System.Single,System.Int32,"
                    "OndrelEngine.QueryTriggerInteraction)",
        mr::Array<RaycastHit> (*)(Vector3&, Vector3&, float, int32_t, int32_t))(origin, direction, maxDistance, layerMask, queryTriggerInteraction);
}

bool Physics::Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction)
{
    return INTERNAL_CALL_Internal_Raycast(ray.m_Origin, ray.m_Direction, hitInfo, maxDistance, layerMask, queryTriggerInteraction);
}

bool Physics::INTERNAL_CALL_Internal_Raycast(Vector3& origin, Vector3& direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
    int32_t queryTriggerInteraction)
{
    return MR_ICALL("OndrelEngine.Physics::INTERNAL_CALL_Internal_Raycast(OndrelEngine.Vector3&,OndrelEngine.Vector3&,OndrelEngine.RaycastHit&,"
                    "System.Single,System.Int32,OndrelEngine.QueryTriggerInteraction)",
        bool (*)(Vector3&, Vector3&, RaycastHit&, float, int32_t, int32_t))(origin, direction, hitInfo, maxDistance, layerMask,
        queryTriggerInteraction);
}
} // namespace OndrelEngine

MR_DESCRIBE_VALUE(OndrelEngine::RaycastHit, c)
{
    c.Name(OndrelEngine::kPhysicsModuleAssembly, "OndrelEngine", "RaycastHit");
    MR_FIELD(c, m_Point, mr::Private);
    MR_FIELD(c, m_Normal, mr::Private);
    MR_FIELD(c, m_FaceID, mr::Private);
    MR_FIELD(c, m_Distance, mr::Private);
    MR_FIELD(c, m_UV, mr::Private);
    MR_FIELD(c, m_Collider, mr::Private);
    MR_PROPERTY_GET(c, point);
    MR_PROPERTY_GET(c, normal);
    MR_PROPERTY_GET(c, distance);
    MR_PROPERTY_GET(c, collider);
    MR_PROPERTY_GET(c, transform);
}

MR_DESCRIBE(OndrelEngine::Collider, c)
{
    c.Name(OndrelEngine::kPhysicsModuleAssembly, "OndrelEngine", "Collider");
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, bounds);
    MR_METHOD(c, INTERNAL_get_bounds, mr::Private);
    MR_METHOD(c, Raycast, mr::Public);
    MR_STATIC_METHOD(c, INTERNAL_CALL_Internal_Raycast, mr::Private);
}

MR_DESCRIBE(OndrelEngine::BoxCollider, c)
{
    c.Name(OndrelEngine::kPhysicsModuleAssembly, "OndrelEngine", "BoxCollider").Sealed();
    MR_CTOR(c, ctor);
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

MR_DESCRIBE(OndrelEngine::Collision, c)
{
    c.Name(OndrelEngine::kPhysicsModuleAssembly, "OndrelEngine", "Collision");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::ControllerColliderHit, c)
{
    c.Name(OndrelEngine::kPhysicsModuleAssembly, "OndrelEngine", "ControllerColliderHit");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::Physics, c)
{
    c.Name(OndrelEngine::kPhysicsModuleAssembly, "OndrelEngine", "Physics").Sealed();
    MR_STATIC_METHOD(c, RaycastAll, mr::Public);
    MR_STATIC_METHOD(c, INTERNAL_CALL_RaycastAll, mr::Private);
    MR_STATIC_METHOD(c, Raycast, mr::Public);
    MR_STATIC_METHOD(c, INTERNAL_CALL_Internal_Raycast, mr::Private);
}
