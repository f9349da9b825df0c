// OndrelEngine.Collider and its shapes, OndrelEngine.Rigidbody and OndrelEngine.RaycastHit: the
// script side of the engine's 3-D colliders and bodies. A collider answers its world bounds, its
// body and a ray cast against itself only; a box collider's centre and size can be set. The hit
// record has the engine's 48-byte layout, which the engine writes in place (its collider field
// holds the wrapper of the struck collider). The collision messages' argument and its contact
// points are made and filled by the engine, which finds them by name; the other shapes are here so
// that the engine finds every class of the module it hands to scripts. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Component.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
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

// One point of a collision as the told side sees it: the normal points into this side, "this" is
// the told side's collider (named by instance id, 0 for none). The engine's 36-byte layout.
struct ContactPoint
{
    using Self = ContactPoint;
    Vector3 m_Point;
    Vector3 m_Normal;
    int32_t m_ThisColliderInstanceID;
    int32_t m_OtherColliderInstanceID;
    float m_Separation;

    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    float get_separation() const { return m_Separation; }
};
static_assert(sizeof(ContactPoint) == 36, "the engine's contact point");

// The argument of the collision messages, made by the engine for each told side: the other
// side's body and collider, the pair's impulse, the velocity of the other side relative to this
// one, and the points. The engine fills the fields in this order.
class Collision : public mr::Object
{
    MR_CLASS(Collision, mr::Object)
public:
    Vector3 m_Impulse;
    Vector3 m_RelativeVelocity;
    mr::Ref<Rigidbody> m_Rigidbody;
    mr::Ref<Collider> m_Collider;
    mr::Array<ContactPoint> m_Contacts;

    void ctor() { Base::ctor(); }
    Vector3 get_impulse() const { return m_Impulse; }
    Vector3 get_relativeVelocity() const { return m_RelativeVelocity; }
    mr::Ref<Rigidbody> get_rigidbody() const { return m_Rigidbody; }
    mr::Ref<Collider> get_collider() const { return m_Collider; }
    mr::Array<ContactPoint> get_contacts() const { return m_Contacts; }
    // The other body's transform, else the other collider's, else null.
    mr::Ref<Transform> get_transform() const;
    // The other body's game object, else the other collider's, else null.
    mr::Ref<GameObject> get_gameObject() const;
};

class ControllerColliderHit : public mr::Object
{
    MR_CLASS(ControllerColliderHit, mr::Object)
public:
    void ctor() { Base::ctor(); }
};
} // namespace OndrelEngine
