// The 2D physics material as components refer to it: a referenced object carrying friction and
// bounciness. The asset class itself is not part of this build, so the values of a referenced
// material are read through a resolver that its owner installs. Main thread only.
#pragma once

#include <cstdint>

class PhysicsMaterial2D
{
public:
    static const char* GetClassStringStatic() { return "PhysicsMaterial2D"; }
};

struct PhysicsMaterial2DValues
{
    float friction = 0.4f;
    float bounciness = 0.0f;
};

// Fills the values of the material with this instance id; false when it does not resolve.
using PhysicsMaterial2DResolver = bool (*)(int32_t instanceID, PhysicsMaterial2DValues& values);
// Returns the previous resolver; null means no material resolves.
PhysicsMaterial2DResolver SetPhysicsMaterial2DResolver(PhysicsMaterial2DResolver resolver);
bool ResolvePhysicsMaterial2D(int32_t instanceID, PhysicsMaterial2DValues& values);
