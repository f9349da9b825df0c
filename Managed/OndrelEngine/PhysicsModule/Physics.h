// OndrelEngine.Physics: the scene's ray, sweep and overlap queries with their overload families.
// A shorter form fills the missing trailing arguments with an unbounded distance (+infinity), the
// default layers (every layer but "Ignore Raycast") and the global trigger setting. Hits of the
// "All" queries come in no particular order; a zero or NaN direction reaches the engine as given
// and hits nothing. Main thread.
#pragma once

#include <limits>

#include "Managed/OndrelEngine/PhysicsModule/Collider.h"

namespace OndrelEngine
{
// Answers scene queries by funnelling each overload family into one engine entry point. A short
// form adds a single argument and calls the next longer form, so a default is chosen in one place
// per step. The longest form hands the full argument list to an INTERNAL_CALL_ function, the
// yes/no and nearest-hit rays by way of one more Internal_ step. Forms taking a Ray unpack its
// origin and direction at the longest form. The class keeps no state of its own, so queries do not
// depend on each other or on a call order.
inline constexpr int32_t kDefaultRaycastLayers = -5; // every layer but "Ignore Raycast"

// Whether trigger colliders count: the physics settings' switch, never, or always.
enum class QueryTriggerInteraction : int32_t
{
    // Being zero, this is also what a value-initialised QueryTriggerInteraction{} holds.
    UseGlobal = 0,
    Ignore = 1,
    Collide = 2,
};

// The overloads are told apart by argument type and place: a RaycastHit comes third after two
// vectors and second after a Ray, ahead of the distance. It is a non-const reference, so the
// caller has to pass a named record, not a temporary.
class Physics : public mr::Object
{
    MR_CLASS(Physics, mr::Object)
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    using Trigger = QueryTriggerInteraction;
    using Hits = mr::Array<RaycastHit>;

    // Whether anything is hit.
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask, Trigger trigger)
    {
        // The parameters are by-value copies, so nothing done with them further down reaches the
        // caller's vectors.
        return Internal_RaycastTest(origin, direction, maxDistance, layerMask, trigger);
    }
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask)
    {
        return Raycast(origin, direction, maxDistance, layerMask, Trigger::UseGlobal);
    }
    // In two's complement -5 is ~4, which leaves bit 2 as the single clear bit: layer 2 is
    // skipped, while layers 0, 1 and 3 to 31 are tested. An integer given as third argument
    // converts to float and is taken as the distance; to pass a mask, give the distance as well.
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance) { return Raycast(origin, direction, maxDistance, kDefaultRaycastLayers); }
    static bool Raycast(Vector3 origin, Vector3 direction) { return Raycast(origin, direction, kInfinity); }
    static bool Raycast(Ray ray, float maxDistance, int32_t layerMask, Trigger trigger)
    {
        return Raycast(ray.m_Origin, ray.m_Direction, maxDistance, layerMask, trigger);
    }
    static bool Raycast(Ray ray, float maxDistance, int32_t layerMask) { return Raycast(ray, maxDistance, layerMask, Trigger::UseGlobal); }
    static bool Raycast(Ray ray, float maxDistance) { return Raycast(ray, maxDistance, kDefaultRaycastLayers); }
    // Runs through the ray forms one default at a time: (ray) becomes (ray, infinity), then (ray,
    // infinity, -5), then (ray, infinity, -5, UseGlobal), which unpacks the ray.
    static bool Raycast(Ray ray) { return Raycast(ray, kInfinity); }

    // The nearest hit into hitInfo (its collider cleared when nothing is hit).
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask, Trigger trigger)
    {
        return Internal_Raycast(origin, direction, hitInfo, maxDistance, layerMask, trigger);
    }
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask)
    {
        return Raycast(origin, direction, hitInfo, maxDistance, layerMask, Trigger::UseGlobal);
    }
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance)
    {
        return Raycast(origin, direction, hitInfo, maxDistance, kDefaultRaycastLayers);
    }
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo) { return Raycast(origin, direction, hitInfo, kInfinity); }
    static bool Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask, Trigger trigger)
    {
        // Goes straight to Internal_Raycast, the function the vector form ends in as well, so both
        // forms give the same answer for the same origin and direction.
        return Internal_Raycast(ray.m_Origin, ray.m_Direction, hitInfo, maxDistance, layerMask, trigger);
    }
    static bool Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask)
    {
        return Raycast(ray, hitInfo, maxDistance, layerMask, Trigger::UseGlobal);
    }
    static bool Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance) { return Raycast(ray, hitInfo, maxDistance, kDefaultRaycastLayers); }
    static bool Raycast(Ray ray, RaycastHit& hitInfo) { return Raycast(ray, hitInfo, kInfinity); }

    // Every hit along the ray.
    static Hits RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask, Trigger trigger)
    {
        // The engine function takes the vectors by non-const reference; the by-value parameters
        // here supply the named objects it can bind to.
        return INTERNAL_CALL_RaycastAll(origin, direction, maxDistance, layerMask, trigger);
    }
    static Hits RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask)
    {
        return RaycastAll(origin, direction, maxDistance, layerMask, Trigger::UseGlobal);
    }
    static Hits RaycastAll(Vector3 origin, Vector3 direction, float maxDistance) { return RaycastAll(origin, direction, maxDistance, kDefaultRaycastLayers); }
    static Hits RaycastAll(Vector3 origin, Vector3 direction) { return RaycastAll(origin, direction, kInfinity); }
    static Hits RaycastAll(Ray ray, float maxDistance, int32_t layerMask, Trigger trigger)
    {
        return RaycastAll(ray.m_Origin, ray.m_Direction, maxDistance, layerMask, trigger);
    }
    static Hits RaycastAll(Ray ray, float maxDistance, int32_t layerMask) { return RaycastAll(ray, maxDistance, layerMask, Trigger::UseGlobal); }
    static Hits RaycastAll(Ray ray, float maxDistance) { return RaycastAll(ray, maxDistance, kDefaultRaycastLayers); }
    static Hits RaycastAll(Ray ray) { return RaycastAll(ray, kInfinity); }

    // Every collider overlapping the sphere.
    static mr::Array<mr::Ref<Collider>> OverlapSphere(Vector3 position, float radius, int32_t layerMask)
    {
        // The trigger setting is fixed here: no overload lets a caller of OverlapSphere choose
        // another, and the layer mask has no default.
        return INTERNAL_CALL_OverlapSphere(position, radius, layerMask, Trigger::UseGlobal);
    }
    // Every hit of the capsule swept along the direction.
    static Hits CapsuleCastAll(Vector3 point1, Vector3 point2, float radius, Vector3 direction, float maxDistance, int32_t layerMask,
        Trigger trigger)
    {
        // A capsule is the set of points within radius of the segment from point1 to point2, so
        // its full length is the distance between them plus twice the radius: points 1 apart with
        // radius 0.5 give a length of 2.
        return INTERNAL_CALL_CapsuleCastAll(point1, point2, radius, direction, maxDistance, layerMask, trigger);
    }
    // A sphere swept along the ray: a capsule with both ends at the ray's origin.
    static Hits SphereSweepAll(Ray ray, float radius, float maxDistance, int32_t layerMask, Trigger trigger)
    {
        // With equal ends the segment has length 0, and the points within radius of it form a
        // plain sphere.
        return CapsuleCastAll(ray.m_Origin, ray.m_Origin, radius, ray.m_Direction, maxDistance, layerMask, trigger);
    }
    static Hits SphereSweepAll(Ray ray, float radius, float maxDistance, int32_t layerMask)
    {
        return SphereSweepAll(ray, radius, maxDistance, layerMask, Trigger::UseGlobal);
    }

    static bool Internal_RaycastTest(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask, Trigger trigger)
    {
        return INTERNAL_CALL_Internal_RaycastTest(origin, direction, maxDistance, layerMask, trigger);
    }
    static bool Internal_Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask, Trigger trigger)
    {
        return INTERNAL_CALL_Internal_Raycast(origin, direction, hitInfo, maxDistance, layerMask, trigger);
    }
    static bool INTERNAL_CALL_Internal_RaycastTest(Vector3& origin, Vector3& direction, float maxDistance, int32_t layerMask, Trigger trigger);
    // Unlike origin and direction, hitInfo is passed on by reference through each overload, so the
    // record written here is the caller's own.
    static bool INTERNAL_CALL_Internal_Raycast(Vector3& origin, Vector3& direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
        Trigger trigger);
    static Hits INTERNAL_CALL_RaycastAll(Vector3& origin, Vector3& direction, float maxDistance, int32_t layerMask, Trigger trigger);
    static mr::Array<mr::Ref<Collider>> INTERNAL_CALL_OverlapSphere(Vector3& position, float radius, int32_t layerMask, Trigger trigger);
    static Hits INTERNAL_CALL_CapsuleCastAll(Vector3& point1, Vector3& point2, float radius, Vector3& direction, float maxDistance, int32_t layerMask,
        Trigger trigger);
};
} // namespace OndrelEngine
