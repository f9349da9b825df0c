// Helpers the geometry colliders share: checks of stored and computed sizes, and the local bounds
// of a sibling renderer for ResetFromSiblings. Main thread only.
#pragma once

#include "Modules/Physics/Collider.h"
#include "Runtime/Core/String.h"

inline bool IsFiniteVector(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A stored vector that is not finite takes the reset value and adds a note.
void RepairStoredVector(Vector3f& value, const Vector3f& reset, const char* name, core::string& notes);
void RepairStoredFloat(float& value, float reset, const char* name, core::string& notes);
// One warning "<Class> repaired stored data:<notes>" with the object as context, when any.
void ReportStoredRepairs(const Object& object, const core::string& notes);

// False (with an error naming the collider) when the geometry is not a valid kit geometry, for
// example after a transform with non-finite scale.
bool CheckColliderGeometry(const Collider& collider, const PhysicsKit::Geometry& geometry);

// The local bounds of the game object's renderer when it has one with non-empty bounds, and
// whether that renderer is statically combined.
bool GetSiblingRendererLocalBounds(const Collider& collider, AABB& bounds, bool& staticallyCombined);
