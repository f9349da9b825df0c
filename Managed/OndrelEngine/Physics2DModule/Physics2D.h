// The 2D physics module's managed faces ("OndrelEngine.Physics2DModule.dll"): the 2D ray queries
// with their overload families, the contact filter the layer-mask forms build, the hit record the
// engine writes in place and its accessors, whether 2D queries report triggers, the rigid body a
// 2D collider belongs to and the class of the 2D collision record. Rigidbody2D is the wrapper
// class of the engine's 2D bodies. A shorter form fills the missing trailing arguments with an
// unbounded distance (+infinity), the default layers (every layer but "Ignore Raycast") and an
// unbounded depth range. Main thread.
#pragma once

#include <cstddef>
#include <limits>

#include "Managed/OndrelEngine/CoreModule/Component.h"
#include "Managed/OndrelEngine/CoreModule/Math/Ray.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector2.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"

namespace OndrelEngine
{
inline constexpr const char* kPhysics2DModuleAssembly = "OndrelEngine.Physics2DModule.dll";

class Rigidbody2D : public Component
{
    MR_CLASS(Rigidbody2D, Component)
public:
    void ctor() { Base::ctor(); }
};

class Collider2D : public Behaviour
{
    MR_CLASS(Collider2D, Behaviour)
public:
    void ctor() { Base::ctor(); }
    mr::Ref<Rigidbody2D> get_attachedRigidbody();
};

// What a 2D query accepts: triggers, layers, a depth range and a normal-angle range (degrees),
// each range either inside or outside. The engine reads it in place in this layout.
struct ContactFilter2D
{
    using Self = ContactFilter2D;
    static constexpr float kMaxDepth = 3.4028235e38f;   // the highest float
    static constexpr float kMaxNormalAngle = 359.9999f; // the float just below 360 (bits 0x43B3FFFD)

    bool m_UseTriggers;
    bool m_UseLayerMask;
    bool m_UseDepth;
    bool m_UseOutsideDepth;
    bool m_UseNormalAngle;
    bool m_UseOutsideNormalAngle;
    int32_t m_LayerMask;
    float m_MinDepth;
    float m_MaxDepth;
    float m_MinNormalAngle;
    float m_MaxNormalAngle;

    // Triggers as the 2D settings say, the given layers and depth range, no angle filter.
    static ContactFilter2D MakeLayerDepthFilter(int32_t layerMask, float minDepth, float maxDepth);
    // Non-finite depths to the float range, angles into [0, 359.9999] (NaN to the nearer end of
    // its role), and each range put in order.
    void ClampLimits();
};
static_assert(sizeof(ContactFilter2D) == 28 && offsetof(ContactFilter2D, m_LayerMask) == 8 && offsetof(ContactFilter2D, m_MaxNormalAngle) == 24,
    "the engine's filter layout");

struct RaycastHit2D
{
    using Self = RaycastHit2D;
    Vector2 m_Centroid;
    Vector2 m_Point;
    Vector2 m_Normal;
    float m_Distance;
    float m_Fraction;
    mr::Ref<Collider2D> m_Collider;

    Vector2 get_point() const { return m_Point; }
    Vector2 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    mr::Ref<Collider2D> get_collider() const { return m_Collider; }
    // The struck collider's body, or null (no body, or the collider is gone).
    mr::Ref<Rigidbody2D> get_rigidbody() const;
    // The body's transform, else the collider's, else null.
    mr::Ref<Transform> get_transform() const;
};
static_assert(sizeof(RaycastHit2D) == 40 && offsetof(RaycastHit2D, m_Collider) == 32, "the engine's 2D hit record");

// The record a 2D contact message hands to scripts; the engine looks its class up to make one.
class Collision2D : public mr::Object
{
    MR_CLASS(Collision2D, mr::Object)
};

class Physics2D : public mr::Object
{
    MR_CLASS(Physics2D, mr::Object)
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    static constexpr int32_t kDefaultRaycastLayers = -5;
    using Hits = mr::Array<RaycastHit2D>;

    static bool get_queriesHitTriggers();

    // The nearest hit along the segment (a zeroed record when nothing is hit).
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth, float maxDepth)
    {
        ContactFilter2D filter = ContactFilter2D::MakeLayerDepthFilter(layerMask, minDepth, maxDepth);
        return Internal_Raycast(origin, direction, distance, filter);
    }
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth)
    {
        return Raycast(origin, direction, distance, layerMask, minDepth, kInfinity);
    }
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask)
    {
        return Raycast(origin, direction, distance, layerMask, -kInfinity);
    }
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance) { return Raycast(origin, direction, distance, kDefaultRaycastLayers); }
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction) { return Raycast(origin, direction, kInfinity); }
    // Hits into the caller's array, nearest first, under the caller's filter as given; the count.
    // Allocates nothing.
    static int32_t Raycast(Vector2 origin, Vector2 direction, ContactFilter2D contactFilter, Hits results, float distance)
    {
        return Internal_RaycastNonAlloc(origin, direction, distance, contactFilter, results);
    }
    static int32_t Raycast(Vector2 origin, Vector2 direction, ContactFilter2D contactFilter, Hits results)
    {
        return Raycast(origin, direction, contactFilter, results, kInfinity);
    }
    // Every 2D collider a 3D ray meets, by depth along the ray.
    static Hits GetRayIntersectionAll(Ray ray, float distance, int32_t layerMask) { return INTERNAL_CALL_GetRayIntersectionAll(ray, distance, layerMask); }
    static Hits GetRayIntersectionAll(Ray ray, float distance) { return GetRayIntersectionAll(ray, distance, kDefaultRaycastLayers); }
    static Hits GetRayIntersectionAll(Ray ray) { return GetRayIntersectionAll(ray, kInfinity); }

    static RaycastHit2D Internal_Raycast(Vector2 origin, Vector2 direction, float distance, ContactFilter2D contactFilter)
    {
        RaycastHit2D hit{};
        INTERNAL_CALL_Internal_Raycast(origin, direction, distance, contactFilter, hit);
        return hit;
    }
    static int32_t Internal_RaycastNonAlloc(Vector2 origin, Vector2 direction, float distance, ContactFilter2D contactFilter, Hits results)
    {
        return INTERNAL_CALL_Internal_RaycastNonAlloc(origin, direction, distance, contactFilter, results);
    }
    static void INTERNAL_CALL_Internal_Raycast(Vector2& origin, Vector2& direction, float distance, ContactFilter2D& contactFilter, RaycastHit2D& raycastHit);
    static int32_t INTERNAL_CALL_Internal_RaycastNonAlloc(Vector2& origin, Vector2& direction, float distance, ContactFilter2D& contactFilter,
        Hits results);
    static Hits INTERNAL_CALL_GetRayIntersectionAll(Ray& ray, float distance, int32_t layerMask);
};
} // namespace OndrelEngine
