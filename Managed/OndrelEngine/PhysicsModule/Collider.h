// OndrelEngine.Collider and its shapes, OndrelEngine.Rigidbody and OndrelEngine.RaycastHit: the
// script side of the engine's 3-D colliders and bodies. A collider answers its world bounds, its
// body and a ray cast against itself only; a box collider's centre and size can be set. The hit
// record has the engine's 48-byte layout, which the engine writes in place (its collider field
// holds the wrapper of the struck collider). The other shapes and the collision records are here
// so that the engine finds every class of the module it hands to scripts. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Component.h"
#include "Managed/OndrelEngine/CoreModule/Math/Bounds.h"
#include "Managed/OndrelEngine/CoreModule/Math/Ray.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector2.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Managed/OndrelEngine/PhysicsModule/PhysicsModuleAssembly.h"

namespace OndrelEngine
{
class Collider;
class Rigidbody;

struct RaycastHit
{
    using Self = RaycastHit;
    Vector3 m_Point;
    Vector3 m_Normal;
    int32_t m_FaceID;
    float m_Distance;
    Vector2 m_UV;
    mr::Ref<Collider> m_Collider;

    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    mr::Ref<Collider> get_collider() const { return m_Collider; }
    // The struck collider's body, or null (no body, or the collider is gone).
    mr::Ref<Rigidbody> get_rigidbody() const;
    // The body's transform, else the collider's, else null.
    mr::Ref<Transform> get_transform() const;
};
static_assert(sizeof(RaycastHit) == 48, "the engine's hit record");

class Rigidbody : public Component
{
    MR_CLASS(Rigidbody, Component)
public:
    void ctor() { Base::ctor(); }
};

class Collider : public Component
{
    MR_CLASS(Collider, Component)
public:
    void ctor() { Base::ctor(); }
    // The body the collider belongs to, or null.
    mr::Ref<Rigidbody> get_attachedRigidbody();
    Bounds get_bounds();
    void INTERNAL_get_bounds(Bounds& value);
    // A cast against this collider only; hitInfo's collider is cleared when it misses.
    bool CastRay(Ray ray, RaycastHit& hitInfo, float maxDistance) { return Internal_Raycast(mr::Ref<Collider>(this), ray, hitInfo, maxDistance); }
    static bool Internal_Raycast(mr::Ref<Collider> collider, Ray ray, RaycastHit& hitInfo, float maxDistance)
    {
        return INTERNAL_CALL_Internal_Raycast(collider, ray, hitInfo, maxDistance);
    }
    static bool INTERNAL_CALL_Internal_Raycast(mr::Ref<Collider> self, Ray& ray, RaycastHit& hitInfo, float maxDistance);
};

class BoxCollider : public Collider
{
    MR_CLASS(BoxCollider, Collider)
public:
    void ctor() { Base::ctor(); }
    void set_center(Vector3 value) { INTERNAL_set_center(value); }
    void set_size(Vector3 value) { INTERNAL_set_size(value); }
    void INTERNAL_set_center(Vector3& value);
    void INTERNAL_set_size(Vector3& value);
};

class SphereCollider : public Collider
{
    MR_CLASS(SphereCollider, Collider)
public:
    void ctor() { Base::ctor(); }
};

class CapsuleCollider : public Collider
{
    MR_CLASS(CapsuleCollider, Collider)
public:
    void ctor() { Base::ctor(); }
};

class MeshCollider : public Collider
{
    MR_CLASS(MeshCollider, Collider)
public:
    void ctor() { Base::ctor(); }
};

class Collision : public mr::Object
{
    MR_CLASS(Collision, mr::Object)
public:
    void ctor() { Base::ctor(); }
};

class ControllerColliderHit : public mr::Object
{
    MR_CLASS(ControllerColliderHit, mr::Object)
public:
    void ctor() { Base::ctor(); }
};
} // namespace OndrelEngine
