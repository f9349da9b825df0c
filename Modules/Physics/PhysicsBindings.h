// The physics script API's natives (registered under their managed names in PhysicsBindings.cpp)
// and the records they take in their managed layouts. Declared for the tests that call them
// directly. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/ScriptingTypes.h"

namespace PhysicsBindings
{
// Directions of this length or less are no direction at all.
constexpr float kMinDirectionLength = 1e-5f;

// The hit record as managed code holds it: the collider field is the collider's wrapper.
struct ManagedRaycastHit
{
    Vector3f point;
    Vector3f normal;
    int32_t faceIndex;
    float distance;
    Vector2f barycentric;
    ScriptingObjectPtr collider;
};
static_assert(sizeof(ManagedRaycastHit) == sizeof(RaycastHit), "one layout on both sides");

struct ManagedBounds
{
    Vector3f center;
    Vector3f extents;
};

// The managed names, in the order of their registration.
inline constexpr const char* kInternalCallNames[] = {
    "OndrelEngine.Physics::INTERNAL_CALL_RaycastAll",
    "OndrelEngine.Physics::INTERNAL_CALL_OverlapSphere",
    "OndrelEngine.Physics::INTERNAL_CALL_CapsuleCastAll",
    "OndrelEngine.Physics::INTERNAL_CALL_Internal_Raycast",
    "OndrelEngine.Physics::INTERNAL_CALL_Internal_RaycastTest",
    "OndrelEngine.Collider::get_attachedRigidbody",
    "OndrelEngine.Collider::INTERNAL_get_bounds",
    "OndrelEngine.Collider::INTERNAL_CALL_Internal_Raycast",
    "OndrelEngine.BoxCollider::INTERNAL_set_center",
    "OndrelEngine.BoxCollider::INTERNAL_set_size",
};

bool NormalizedDirection(const Vector3f& direction, Vector3f& unit);
void RaycastHitToManaged(const RaycastHit& hit, ManagedRaycastHit& out);
ScriptingArrayPtr RaycastHitsToManagedArray(const dynamic_array<RaycastHit>& hits);

ScriptingArrayPtr Physics_RaycastAll(const Vector3f& origin, const Vector3f& direction, float maxDistance, int32_t layerMask, int32_t interaction);
ScriptingArrayPtr Physics_OverlapSphere(const Vector3f& position, float radius, int32_t layerMask, int32_t interaction);
ScriptingArrayPtr Physics_CapsuleCastAll(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction, float maxDistance,
    int32_t layerMask, int32_t interaction);
bool Physics_Internal_Raycast(const Vector3f& origin, const Vector3f& direction, ManagedRaycastHit& hitInfo, float maxDistance, int32_t layerMask,
    int32_t interaction);
bool Physics_Internal_RaycastTest(const Vector3f& origin, const Vector3f& direction, float maxDistance, int32_t layerMask, int32_t interaction);
ScriptingObjectPtr Collider_get_attachedRigidbody(ScriptingObjectPtr self);
void Collider_INTERNAL_get_bounds(ScriptingObjectPtr self, ManagedBounds& value);
bool Collider_Internal_Raycast(ScriptingObjectPtr self, const Ray& ray, ManagedRaycastHit& hitInfo, float maxDistance);
void BoxCollider_INTERNAL_set_center(ScriptingObjectPtr self, const Vector3f& value);
void BoxCollider_INTERNAL_set_size(ScriptingObjectPtr self, const Vector3f& value);
} // namespace PhysicsBindings
