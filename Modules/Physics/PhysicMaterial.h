// The 3D physics material as colliders and the physics manager refer to it: a referenced object
// with friction, bounciness and combine modes, and the kit material made for it. The asset class
// itself is not part of this build, so a reference is resolved through a resolver that its owner
// installs. Main thread only.
#pragma once

#include <cstdint>

namespace PhysicsKit
{
class Material;
}

class PhysicMaterial
{
public:
    static const char* GetClassStringStatic() { return "PhysicMaterial"; }
};

struct PhysicMaterialValues
{
    float dynamicFriction = 0.6f;
    float staticFriction = 0.6f;
    float bounciness = 0.0f;
    int32_t frictionCombine = 0; // kit combine modes: 0 average, 1 min, 2 multiply, 3 max
    int32_t bounceCombine = 0;
    PhysicsKit::Material* kitMaterial = nullptr; // null when the material has none
};

// Fills the values of the material with this instance id; false when it does not resolve.
using PhysicMaterialResolver = bool (*)(int32_t instanceID, PhysicMaterialValues& values);
// Returns the previous resolver; null means no material resolves.
PhysicMaterialResolver SetPhysicMaterialResolver(PhysicMaterialResolver resolver);
bool ResolvePhysicMaterial(int32_t instanceID, PhysicMaterialValues& values);
