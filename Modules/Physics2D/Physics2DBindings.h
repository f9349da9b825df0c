// The natives of the 2D physics module's internal calls. Main thread.
#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

class Collider2D;
class Rigidbody2D;

namespace Physics2DBindings
{
/// The body of the collider's first shape when it belongs to a Rigidbody2D; else the first
/// Rigidbody2D on the collider's game object or above it; else null.
Rigidbody2D* AttachedRigidbodyOf(const Collider2D& collider);

bool Physics2D_get_queriesHitTriggers();
/// A null or destroyed collider raises NullReferenceException (empty message).
ScriptingObjectPtr Collider2D_get_attachedRigidbody(ScriptingObjectPtr self);
} // namespace Physics2DBindings
