/*
 * Answers the script side's 2D physics calls: it reads a setting, finds a collider's body and runs
 * ray queries. The queries collect the engine's hit records in native memory first, and
 * RaycastHit2DToManaged then turns each into the scripts' layout, with a wrapper where the
 * collider pointer was. The two segment casts share PhysicsQuery2D::RaycastLimited and differ in
 * how many hits they accept, while the ray intersection gathers a growing list and allocates its
 * result array afterwards. The registrations at the end tie the natives to their script names.
 */
#include "Modules/Physics2D/Physics2DBindings.h"

#include <algorithm>

#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Physics2DScriptingClasses.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsQuery2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace Physics2DBindings
{
bool Physics2D_get_queriesHitTriggers()
{
    return GetPhysics2DSettingsValues().queriesHitTriggers;
}

Rigidbody2D* AttachedRigidbodyOf(const Collider2D& collider)
{
    if (Rigidbody2D* body = collider.GetAttachedRigidbody(false))
        return body;
    const GameObject* gameObject = collider.GetGameObject();
    return gameObject != nullptr ? static_cast<Rigidbody2D*>(gameObject->GetComponentInParent(ClassType::Rigidbody2D)) : nullptr;
}

ScriptingObjectPtr Collider2D_get_attachedRigidbody(ScriptingObjectPtr self)
{
    Rigidbody2D* body = AttachedRigidbodyOf(Scripting::NativeOrRaise<Collider2D>(self));
    return body != nullptr ? Scripting::WrapperOrNull(body) : nullptr;
}

// Writes all six fields, a null collider included, so an element reused from an earlier query
// keeps nothing of its old hit.
void RaycastHit2DToManaged(const RaycastHit2DRecord& hit, ManagedRaycastHit2D& out)
{
    out.centroid = hit.centroid;
    out.point = hit.point;
    out.normal = hit.normal;
    out.distance = hit.distance;
    out.fraction = hit.fraction;
    out.collider = hit.collider != nullptr ? Scripting::WrapperOrNull(hit.collider) : nullptr;
}

void Physics2D_Internal_Raycast(const Vector2f& origin, const Vector2f& direction, float distance, const ContactFilter2D& filter,
    ManagedRaycastHit2D& hit)
{
    RaycastHit2DRecord found;
    // The capacity passed is one record, so a result of 1 means found was filled; with any other
    // result it is still unset and must not be read.
    if (PhysicsQuery2D::RaycastLimited(origin, direction, filter, nullptr, false, &found, 1, distance) == 1)
        RaycastHit2DToManaged(found, hit);
}

int32_t Physics2D_Internal_RaycastNonAlloc(const Vector2f& origin, const Vector2f& direction, float distance,
    const ContactFilter2D& filter, ScriptingArrayPtr results)
{
    const size_t capacity = Scripting::GetArrayLengthOrZero(results);
    if (capacity == 0)
        return 0;
    // The engine's records hold native collider pointers, so they never sit in the managed array.
    dynamic_array<RaycastHit2DRecord> found(kMemTempAlloc);
    // Leaving the records uninitialized is enough because the copy loop reads just the first count
    // of them.
    found.resize_uninitialized(capacity);
    // The array length is a size_t and the query takes an int; the cap at 0x7fffffff keeps the
    // cast from turning negative.
    const int count = PhysicsQuery2D::RaycastLimited(origin, direction, filter, nullptr, false, found.data(),
        static_cast<int>(std::min<size_t>(capacity, 0x7fffffff)), distance);
    // Elements from count on are not touched. With an array of 8 and 3 hits, elements 0 to 2 are
    // written and 3 to 7 keep their old contents, so scripts have to go by the returned count.
    for (int i = 0; i < count; ++i)
        RaycastHit2DToManaged(found[static_cast<size_t>(i)],
            *static_cast<ManagedRaycastHit2D*>(Scripting::GetArrayElementAddress(results, static_cast<size_t>(i), sizeof(ManagedRaycastHit2D))));
    return count;
}

ScriptingArrayPtr Physics2D_GetRayIntersectionAll(const ManagedRay& ray, float distance, int32_t layerMask)
{
    dynamic_array<RaycastHit2DRecord> found(kMemTempAlloc);
    PhysicsQuery2D::GetRayIntersection(ray.origin, ray.direction, distance, layerMask, nullptr, found);
    // The element size given here has to match the stride used to address elements in the loop
    // below. The array is sized from the finished list, so no hits gives length 0, and null is
    // returned just when the array could not be made.
    ScriptingArrayPtr array = Scripting::NewArray(Physics2DScriptingClasses::Get().raycastHit2D, sizeof(ManagedRaycastHit2D), found.size());
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < found.size(); ++i)
        RaycastHit2DToManaged(found[i], *static_cast<ManagedRaycastHit2D*>(Scripting::GetArrayElementAddress(array, i, sizeof(ManagedRaycastHit2D))));
    return array;
}
} // namespace Physics2DBindings

// The string names the script method and the pointer its native, so renaming a script method or
// changing its parameters has to be matched here.
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Physics2D_get_queriesHitTriggers, "OndrelEngine.Physics2D::get_queriesHitTriggers",
    &Physics2DBindings::Physics2D_get_queriesHitTriggers);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Collider2D_get_attachedRigidbody, "OndrelEngine.Collider2D::get_attachedRigidbody",
    &Physics2DBindings::Collider2D_get_attachedRigidbody);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Physics2D_INTERNAL_CALL_Internal_Raycast, "OndrelEngine.Physics2D::INTERNAL_CALL_Internal_Raycast",
    &Physics2DBindings::Physics2D_Internal_Raycast);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Physics2D_INTERNAL_CALL_Internal_RaycastNonAlloc,
    "OndrelEngine.Physics2D::INTERNAL_CALL_Internal_RaycastNonAlloc", &Physics2DBindings::Physics2D_Internal_RaycastNonAlloc);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Physics2D_INTERNAL_CALL_GetRayIntersectionAll,
    "OndrelEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionAll", &Physics2DBindings::Physics2D_GetRayIntersectionAll);
