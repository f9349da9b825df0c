// SceneQueries: rays, capsule sweeps and sphere or box overlaps against the colliders of the kit
// scene, for the physics script bindings, the raycast interface and the module interface. Each
// operation first brings moved transforms into the kit (when the project syncs automatically).
// The "all" queries answer in the kit's order, unsorted, in buffers the object keeps: the next
// query of the same kind overwrites them, so callers copy or convert the result at once.
// Main thread; not re-entrant.
#pragma once

#include <cstdint>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class Collider;
class PhysicsManager;

// Whether a query hits trigger colliders: 0 as the project's "m_QueriesHitTriggers" says, 1
// never, 2 always. Other values count as 0.
enum QueryTriggerInteraction : int32_t
{
    kQueryTriggerUseGlobal = 0,
    kQueryTriggerIgnore = 1,
    kQueryTriggerCollide = 2,
};

// The query side's filter: which candidate shapes a query takes, and what kind of hit they are.
class CastFilter : public PhysicsKit::QueryFilterCallback
{
public:
    CastFilter(PhysicsKit::QueryHitType hitKind, uint32_t layerMask, bool hitTriggers)
        : m_HitKind(hitKind), m_LayerMask(layerMask), m_HitTriggers(hitTriggers)
    {
    }
    PhysicsKit::QueryHitType preFilter(const PhysicsKit::FilterData& filterData, const PhysicsKit::Shape& shape, const PhysicsKit::RigidActor& actor,
        uint16_t& hitFlags) override;
    // A hit at distance 0 or less (a ray starting inside the shape) is not reported.
    PhysicsKit::QueryHitType postFilter(const PhysicsKit::FilterData& filterData, const PhysicsKit::Shape& shape, float distance) override;

protected:
    PhysicsKit::QueryHitType m_HitKind;
    const PhysicsKit::RigidActor* m_IgnoredActor = nullptr;
    uint32_t m_LayerMask;
    bool m_HitTriggers;
};

// Receives every collider an OverlapBox finds.
class OverlapCollector
{
public:
    virtual ~OverlapCollector() {}
    virtual void Collect(Collider* collider, const PhysicsKit::OverlapHit& hit) = 0;
};

// The kit's capsule (along its local x) from two end points and a radius.
void MakeCapsuleGeometry(const Vector3f& p1, const Vector3f& p2, float radius, PhysicsKit::Geometry& geometry, PhysicsKit::Pose& pose);

class SceneQueries
{
public:
    static constexpr uint32_t kTouchBufferSize = 128;
    // Raycast distances of +infinity reach the kit as the largest float.
    static constexpr float kLongestRay = 3.4028235e38f;
    // The largest overlap-sphere radius the kit is given.
    static constexpr float kLargestOverlapRadius = 9.2233715e18f;

    explicit SceneQueries(PhysicsManager& manager);

    bool Raycast(const Ray& ray, RaycastHit& hit, uint32_t layerMask, int32_t triggerInteraction, float maxDistance);
    bool RaycastTest(const Ray& ray, uint32_t layerMask, int32_t triggerInteraction, float maxDistance);
    const dynamic_array<RaycastHit>& RaycastAll(const Ray& ray, uint32_t layerMask, int32_t triggerInteraction, float maxDistance);
    const dynamic_array<RaycastHit>& CapsuleCastAll(const Vector3f& p1, const Vector3f& p2, const Vector3f& unitDirection, uint32_t layerMask,
        int32_t triggerInteraction, float radius, float maxDistance);
    const dynamic_array<Collider*>& OverlapSphere(const Vector3f& center, uint32_t layerMask, int32_t triggerInteraction, float radius);
    void OverlapBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation, uint32_t layerMask,
        int32_t triggerInteraction, OverlapCollector& collector);

    // Whether a query with this interaction hits triggers.
    bool HitsTriggers(int32_t triggerInteraction) const;

private:
    PhysicsKit::Scene* BeginQuery();
    uint16_t RaycastHitFlags() const;

    PhysicsManager& m_Manager;
    dynamic_array<PhysicsKit::SweepHit> m_SweepTouches;
    dynamic_array<PhysicsKit::RaycastHit> m_RaycastTouches;
    dynamic_array<PhysicsKit::OverlapHit> m_OverlapTouches;
    dynamic_array<Collider*> m_OverlapResults;
    dynamic_array<RaycastHit> m_HitResults;
};

// Kit hits as the engine's: the collider from the shape, no triangle (primitives only), and u, v
// for the raycast form.
RaycastHit ConvertRaycastHit(const PhysicsKit::SweepHit& hit);
RaycastHit ConvertRaycastHitWithUV(const PhysicsKit::RaycastHit& hit);
