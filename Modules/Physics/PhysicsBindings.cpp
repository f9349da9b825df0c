// The natives of the physics script API's internal calls: the scene queries of the physics
// manager, a collider's body, bounds and ray, and a box collider's centre and size. Values arrive
// by reference in their managed layouts; hits cross as the 48-byte hit record whose collider field
// holds, on the managed side, the collider's wrapper. Receivers that are null or destroyed raise
// the managed NullReferenceException. Main thread.
#include "Modules/Physics/PhysicsBindings.h"

#include <cmath>

#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsBody.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsScriptingClasses.h"
#include "Modules/Physics/SceneQueries.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace PhysicsBindings
{
// The unit direction, false when the direction is too short (or not finite) to have one.
bool NormalizedDirection(const Vector3f& direction, Vector3f& unit)
{
    const float length = Magnitude(direction);
    if (!(length > kMinDirectionLength) || !std::isfinite(length))
        return false;
    unit = direction / length;
    return true;
}

void RaycastHitToManaged(const RaycastHit& hit, ManagedRaycastHit& out)
{
    out.point = hit.point;
    out.normal = hit.normal;
    out.faceIndex = hit.faceIndex;
    out.distance = hit.distance;
    out.barycentric = hit.barycentric;
    out.collider = hit.collider != nullptr ? Scripting::WrapperOrNull(hit.collider) : nullptr;
}

ScriptingArrayPtr RaycastHitsToManagedArray(const dynamic_array<RaycastHit>& hits)
{
    ScriptingArrayPtr array = Scripting::NewArray(PhysicsScriptingClasses::Get().raycastHit, sizeof(ManagedRaycastHit), hits.size());
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < hits.size(); ++i)
        RaycastHitToManaged(hits[i], *static_cast<ManagedRaycastHit*>(Scripting::GetArrayElementAddress(array, i, sizeof(ManagedRaycastHit))));
    return array;
}

SceneQueries* Queries()
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    return manager != nullptr ? &manager->GetSceneQueries() : nullptr;
}

ScriptingArrayPtr Physics_RaycastAll(const Vector3f& origin, const Vector3f& direction, float maxDistance, int32_t layerMask, int32_t interaction)
{
    Vector3f unit;
    SceneQueries* queries = Queries();
    if (queries == nullptr || !NormalizedDirection(direction, unit))
        return RaycastHitsToManagedArray(dynamic_array<RaycastHit>(kMemTempAlloc));
    return RaycastHitsToManagedArray(queries->RaycastAll(Ray(origin, unit), static_cast<uint32_t>(layerMask), interaction, maxDistance));
}

ScriptingArrayPtr Physics_OverlapSphere(const Vector3f& position, float radius, int32_t layerMask, int32_t interaction)
{
    SceneQueries* queries = Queries();
    dynamic_array<Collider*> none(kMemTempAlloc);
    const dynamic_array<Collider*>& colliders = queries != nullptr ? queries->OverlapSphere(position, static_cast<uint32_t>(layerMask), interaction, radius) : none;
    ScriptingArrayPtr array = Scripting::NewArray(PhysicsScriptingClasses::Get().collider, sizeof(ScriptingObjectPtr), colliders.size());
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < colliders.size(); ++i)
        Scripting::SetArrayElement(array, i, Scripting::WrapperOrNull(colliders[i]));
    return array;
}

ScriptingArrayPtr Physics_CapsuleCastAll(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction, float maxDistance,
    int32_t layerMask, int32_t interaction)
{
    Vector3f unit;
    SceneQueries* queries = Queries();
    if (queries == nullptr || !NormalizedDirection(direction, unit))
        return RaycastHitsToManagedArray(dynamic_array<RaycastHit>(kMemTempAlloc));
    return RaycastHitsToManagedArray(
        queries->CapsuleCastAll(point1, point2, unit, static_cast<uint32_t>(layerMask), interaction, radius, maxDistance));
}

bool Physics_Internal_Raycast(const Vector3f& origin, const Vector3f& direction, ManagedRaycastHit& hitInfo, float maxDistance, int32_t layerMask,
    int32_t interaction)
{
    hitInfo.collider = nullptr;
    Vector3f unit;
    SceneQueries* queries = Queries();
    if (queries == nullptr || !NormalizedDirection(direction, unit))
        return false;
    RaycastHit hit;
    if (!queries->Raycast(Ray(origin, unit), hit, static_cast<uint32_t>(layerMask), interaction, maxDistance))
        return false;
    RaycastHitToManaged(hit, hitInfo);
    return true;
}

bool Physics_Internal_RaycastTest(const Vector3f& origin, const Vector3f& direction, float maxDistance, int32_t layerMask, int32_t interaction)
{
    Vector3f unit;
    SceneQueries* queries = Queries();
    return queries != nullptr && NormalizedDirection(direction, unit) &&
           queries->RaycastTest(Ray(origin, unit), static_cast<uint32_t>(layerMask), interaction, maxDistance);
}

ScriptingObjectPtr Collider_get_attachedRigidbody(ScriptingObjectPtr self)
{
    Collider& collider = Scripting::NativeOrRaise<Collider>(self);
    IPhysicsBody* body = collider.GetAttachedRigidbody();
    return body != nullptr ? Scripting::WrapperOrNull(&body->GetBodyComponent()) : nullptr;
}

void Collider_INTERNAL_get_bounds(ScriptingObjectPtr self, ManagedBounds& value)
{
    const AABB bounds = Scripting::NativeOrRaise<Collider>(self).GetBounds();
    value.center = bounds.m_Center;
    value.extents = bounds.m_Extent;
}

bool Collider_Internal_Raycast(ScriptingObjectPtr self, const Ray& ray, ManagedRaycastHit& hitInfo, float maxDistance)
{
    hitInfo.collider = nullptr;
    Collider& collider = Scripting::NativeOrRaise<Collider>(self);
    PhysicsKit::RaycastHit hit;
    if (!collider.Raycast(ray.m_Origin, ray.m_Direction, hit, maxDistance))
        return false;
    RaycastHitToManaged(ConvertRaycastHitWithUV(hit), hitInfo);
    return true;
}

void BoxCollider_INTERNAL_set_center(ScriptingObjectPtr self, const Vector3f& value)
{
    Scripting::NativeOrRaise<BoxCollider>(self).SetCenter(value);
}

void BoxCollider_INTERNAL_set_size(ScriptingObjectPtr self, const Vector3f& value)
{
    Scripting::NativeOrRaise<BoxCollider>(self).SetSize(value);
}
} // namespace PhysicsBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_Physics_INTERNAL_CALL_RaycastAll, "OndrelEngine.Physics::INTERNAL_CALL_RaycastAll",
    &PhysicsBindings::Physics_RaycastAll);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Physics_INTERNAL_CALL_OverlapSphere, "OndrelEngine.Physics::INTERNAL_CALL_OverlapSphere",
    &PhysicsBindings::Physics_OverlapSphere);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Physics_INTERNAL_CALL_CapsuleCastAll, "OndrelEngine.Physics::INTERNAL_CALL_CapsuleCastAll",
    &PhysicsBindings::Physics_CapsuleCastAll);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Physics_INTERNAL_CALL_Internal_Raycast, "OndrelEngine.Physics::INTERNAL_CALL_Internal_Raycast",
    &PhysicsBindings::Physics_Internal_Raycast);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Physics_INTERNAL_CALL_Internal_RaycastTest, "OndrelEngine.Physics::INTERNAL_CALL_Internal_RaycastTest",
    &PhysicsBindings::Physics_Internal_RaycastTest);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Collider_get_attachedRigidbody, "OndrelEngine.Collider::get_attachedRigidbody",
    &PhysicsBindings::Collider_get_attachedRigidbody);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Collider_INTERNAL_get_bounds, "OndrelEngine.Collider::INTERNAL_get_bounds",
    &PhysicsBindings::Collider_INTERNAL_get_bounds);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Collider_INTERNAL_CALL_Internal_Raycast, "OndrelEngine.Collider::INTERNAL_CALL_Internal_Raycast",
    &PhysicsBindings::Collider_Internal_Raycast);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_BoxCollider_INTERNAL_set_center, "OndrelEngine.BoxCollider::INTERNAL_set_center",
    &PhysicsBindings::BoxCollider_INTERNAL_set_center);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_BoxCollider_INTERNAL_set_size, "OndrelEngine.BoxCollider::INTERNAL_set_size",
    &PhysicsBindings::BoxCollider_INTERNAL_set_size);
