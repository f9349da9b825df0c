// PhysicsRaycast: the raycast interface of the 3D physics module, over the physics manager's
// scene queries. One instance exists while the physics module is initialised.
#pragma once

#include "Runtime/Interfaces/IRaycast.h"

class PhysicsRaycast final : public IRaycast
{
public:
    PhysicsRaycast() = default;
    PhysicsRaycast(const PhysicsRaycast&) = delete;
    PhysicsRaycast& operator=(const PhysicsRaycast&) = delete;

    void CollideParticles(const float* deltaTimes, const dynamic_array<ParticleCollisionGroup, 16>& groups, int particleCount,
        const ParticleCollisionParams& params, dynamic_array<ParticleCollisionHit, 16>& hits, dynamic_array<ParticleForceRecord, 16>& forces) override;
    void ApplyParticleForces(const dynamic_array<ParticleForceRecord, 16>& forces) override;
    void TestParticleTriggers(dynamic_array<ParticleTriggerGroup, 16>& groups, Collider* const* triggers, int triggerCount) override;
    bool Raycast(const Ray& ray, int32_t layerMask, int32_t triggerSelection, RaycastHit& hit, float maxDistance) override;
    void RaycastAll(const Ray& ray, int32_t layerMask, int32_t triggerSelection, dynamic_array<RaycastHit>& hits, float maxDistance) override;
    GameObject* GetRaycastHitGameObject(const RaycastHit& hit) override;
};

// Made and registered with SetRaycastInterface by the module's initialisation; released and
// unregistered by its shutdown.
void CreateRaycastInterface();
void DestroyRaycastInterface();
