// The natives of the 2D physics module's internal calls. Main thread.
#pragma once

#include <cstddef>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/ScriptingTypes.h"

class Collider2D;
class Rigidbody2D;
struct ContactFilter2D;
struct RaycastHit2DRecord;

// The scripts' 2D hit record (40 bytes): the engine's record with the collider's wrapper in
// place of the collider.
struct ManagedRaycastHit2D
{
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance;
    float fraction;
    ScriptingObjectPtr collider;
};
static_assert(sizeof(ManagedRaycastHit2D) == 40 && offsetof(ManagedRaycastHit2D, collider) == 32, "the scripts' 2D hit layout");

// The scripts' ray: origin and direction.
struct ManagedRay
{
    Vector3f origin;
    Vector3f direction;
};

namespace Physics2DBindings
{
/// The body of the collider's first shape when it belongs to a Rigidbody2D; else the first
/// Rigidbody2D on the collider's game object or above it; else null.
Rigidbody2D* AttachedRigidbodyOf(const Collider2D& collider);

bool Physics2D_get_queriesHitTriggers();
/// A null or destroyed collider raises NullReferenceException (empty message).
ScriptingObjectPtr Collider2D_get_attachedRigidbody(ScriptingObjectPtr self);

/// The nearest hit along the segment into the out record, its collider as its wrapper; the
/// record is left as it was without a hit.
void Physics2D_Internal_Raycast(const Vector2f& origin, const Vector2f& direction, float distance, const ContactFilter2D& filter,
    ManagedRaycastHit2D& hit);
/// Up to the array's length of hits into its elements, nearest first; the count. A null or empty
/// array queries nothing.
int32_t Physics2D_Internal_RaycastNonAlloc(const Vector2f& origin, const Vector2f& direction, float distance,
    const ContactFilter2D& filter, ScriptingArrayPtr results);
/// A new array of every hit of the 3D ray on the colliders' planes by depth; empty (never null)
/// without hits.
ScriptingArrayPtr Physics2D_GetRayIntersectionAll(const ManagedRay& ray, float distance, int32_t layerMask);
/// The engine's hit record with its collider's wrapper.
void RaycastHit2DToManaged(const RaycastHit2DRecord& hit, ManagedRaycastHit2D& out);
} // namespace Physics2DBindings
