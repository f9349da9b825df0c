// The 3D physics raycast interface, published by the physics module through SetRaycastInterface:
// rays against the colliders, the game object a hit stands for, and the particle-collision
// operations that particle update jobs call. Reached through ModuleInterfaces.h; main thread,
// except the particle operations (worker threads).
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Interfaces/ParticleCollisionRecords.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class Collider;
class GameObject;

// One hit, in the layout the managed RaycastHit shares (48 bytes). In managed arrays the collider
// field holds the collider's managed wrapper instead.
struct RaycastHit
{
    Vector3f point = {0.0f, 0.0f, 0.0f};
    Vector3f normal = {0.0f, 0.0f, 0.0f};
    int32_t faceIndex = -1; // a triangle mesh's triangle, else -1
    float distance = 0.0f;
    Vector2f barycentric = {0.0f, 0.0f};
    Collider* collider = nullptr;
};
static_assert(sizeof(RaycastHit) == 48, "the managed RaycastHit's layout");
using RaycastHitRecord = RaycastHit;

class IRaycast
{
public:
    virtual ~IRaycast() {}
    // Particle collision against the 3D world, four particles at a time (ParticleCollisionRecords.h).
    // CollideParticles and TestParticleTriggers run in particle update jobs, on worker threads too,
    // over a world no one changes meanwhile; ApplyParticleForces runs on the main thread.
    virtual void CollideParticles(const float* deltaTimes, const dynamic_array<ParticleCollisionGroup, 16>& groups, int particleCount,
        const ParticleCollisionParams& params, dynamic_array<ParticleCollisionHit, 16>& hits, dynamic_array<ParticleForceRecord, 16>& forces)
    {
    }
    virtual void ApplyParticleForces(const dynamic_array<ParticleForceRecord, 16>& forces) {}
    virtual void TestParticleTriggers(dynamic_array<ParticleTriggerGroup, 16>& groups, Collider* const* triggers, int triggerCount) {}
    // The nearest hit along the ray (its direction normalised) within maxDistance, of colliders
    // in layerMask; triggerSelection chooses whether triggers count (0: the project's setting,
    // 1 never, 2 always). True on a hit.
    virtual bool Raycast(const Ray& ray, int32_t layerMask, int32_t triggerSelection, RaycastHit& hit, float maxDistance)
    {
        return false;
    }
    // Every hit, in the order the physics kit found them, appended to hits.
    virtual void RaycastAll(const Ray& ray, int32_t layerMask, int32_t triggerSelection, dynamic_array<RaycastHit>& hits, float maxDistance)
    {
    }
    // Null without a collider; else the game object of the collider's attached rigid body when it
    // has one, otherwise the collider's own.
    virtual GameObject* GetRaycastHitGameObject(const RaycastHit& hit) { return nullptr; }
};
