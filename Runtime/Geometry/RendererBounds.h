// A renderer's bounds in the space of its own game object's transform, for code that sizes
// itself from what is drawn (new box colliders). Main thread only: it brings the renderer's
// transform information up to date.
#pragma once

#include "Runtime/Geometry/AABB.h"

class GameObject;

// The first renderer on the game object: its local box carried into the object's own transform
// space (also when it draws relative to another transform). False and a zero box without a
// renderer or when its local box has no extent.
bool GetRendererLocalBounds(const GameObject& gameObject, AABB& out);
