// The 3D physics raycast interface, published by the physics manager through SetRaycastInterface:
// the first collider a ray meets and the game object a hit stands for. Reached through
// ModuleInterfaces.h; main thread.
#pragma once

#include <cstdint>

#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/Vector3.h"

class Collider;
class GameObject;

struct RaycastHitRecord
{
    Vector3f point = {0.0f, 0.0f, 0.0f};
    Vector3f normal = {0.0f, 0.0f, 0.0f};
    float distance = 0.0f;
    Collider* collider = nullptr;
};

class IRaycast
{
public:
    virtual ~IRaycast() {}
    // The nearest hit along the ray (its direction normalised) within maxDistance, of colliders
    // in layerMask; triggerSelection chooses whether triggers count (0: the project's setting).
    // True on a hit.
    virtual bool Raycast(const Ray& ray, int32_t layerMask, int32_t triggerSelection, RaycastHitRecord& hit, float maxDistance)
    {
        return false;
    }
    // Null without a collider; else the game object of the collider's attached rigid body when it
    // has one, otherwise the collider's own.
    virtual GameObject* GetRaycastHitGameObject(const RaycastHitRecord& hit) { return nullptr; }
};
