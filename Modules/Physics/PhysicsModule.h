// The 3D physics module's interface object: made when the engine initialises its modules and
// published through SetIPhysics, destroyed at engine shutdown. The core reaches the module only
// through it. Main thread only.
//
// For the later stages: the module interface's other operations (descriptions, overlap, rigid-
// body state, cooking) are added to this class.
#pragma once

#include "Runtime/Interfaces/IPhysics.h"

class PhysicsModule : public IPhysics
{
public:
    bool GetColliderBounds(Object& collider, Vector3f& center, Vector3f& extents) override;
};
