// The managed argument of the collision messages: a new "Collision" object for the side a record
// is being told to (its flipped flag), with the other side's body and collider, the pair's
// impulse, the relative velocity and the contact points turned to face the told side. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/ScriptingTypes.h"

struct CollisionContact;
struct CollisionRecord;

// One element of the managed contact array, in the managed layout.
struct ManagedContactPoint
{
    Vector3f point;
    Vector3f normal;
    int32_t thisColliderInstanceID;
    int32_t otherColliderInstanceID;
    float separation;
};
static_assert(sizeof(ManagedContactPoint) == 36, "the managed contact point's layout");

// The record's first contactCount points are at contacts (null when there are none). Null when
// the managed class is missing or cannot be made; a missing contact-point class leaves the array
// null.
ScriptingObjectPtr MakeManagedCollision(const CollisionRecord& record, const CollisionContact* contacts);
