/*
 * Implements the raycast interface by passing particle work to free functions and rays to the
 * physics manager's scene queries. The queries look the manager up on each call and report no hit
 * when it is absent. The two functions at the end create and destroy the registered instance,
 * which callers reach through GetIRaycast.
 */
#include "Modules/Physics/PhysicsRaycast.h"

#include "Modules/Physics/Collider.h"
#include "Modules/Physics/ParticleCollisionQueries.h"
#include "Modules/Physics/PhysicsBody.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"

// The particle methods share their names with the free functions they call, so the :: prefix is
// what prevents endless recursion.
void PhysicsRaycast::CollideParticles(const float* deltaTimes, const dynamic_array<ParticleCollisionGroup, 16>& groups, int particleCount,
    const ParticleCollisionParams& params, dynamic_array<ParticleCollisionHit, 16>& hits, dynamic_array<ParticleForceRecord, 16>& forces)
{
    ::CollideParticles(deltaTimes, groups, particleCount, params, hits, forces);
}

void PhysicsRaycast::ApplyParticleForces(const dynamic_array<ParticleForceRecord, 16>& forces)
{
    ::ApplyParticleForces(forces);
}

void PhysicsRaycast::TestParticleTriggers(dynamic_array<ParticleTriggerGroup, 16>& groups, Collider* const* triggers, int triggerCount)
{
    ::TestParticleTriggers(groups, triggers, triggerCount);
}

bool PhysicsRaycast::Raycast(const Ray& ray, int32_t layerMask, int32_t triggerSelection, RaycastHit& hit, float maxDistance)
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    return manager != nullptr && manager->GetSceneQueries().Raycast(ray, hit, static_cast<uint32_t>(layerMask), triggerSelection, maxDistance);
}

void PhysicsRaycast::RaycastAll(const Ray& ray, int32_t layerMask, int32_t triggerSelection, dynamic_array<RaycastHit>& hits, float maxDistance)
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (manager == nullptr)
        return;
    // Hits are appended behind what the caller's list already holds; the reserve covers both parts
    // so that the loop does not regrow the list.
    const dynamic_array<RaycastHit>& found = manager->GetSceneQueries().RaycastAll(ray, static_cast<uint32_t>(layerMask), triggerSelection, maxDistance);
    hits.reserve(hits.size() + found.size());
    for (const RaycastHit& h : found)
        hits.push_back(h);
}

GameObject* PhysicsRaycast::GetRaycastHitGameObject(const RaycastHit& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    // An attached body takes precedence: a hit on a child's collider reports the body's game
    // object, not the child.
    if (IPhysicsBody* body = hit.collider->GetAttachedRigidbody())
        return body->GetBodyComponent().GetGameObject();
    return hit.collider->GetGameObject();
}

void CreateRaycastInterface()
{
    // A second call keeps the registered interface.
    if (GetIRaycast() == nullptr)
        SetRaycastInterface(new PhysicsRaycast);
}

void DestroyRaycastInterface()
{
    IRaycast* raycast = GetIRaycast();
    if (raycast == nullptr)
        return;
    // Unregistered before deletion, so GetIRaycast cannot hand out an object that is being
    // destroyed.
    SetRaycastInterface(nullptr);
    delete raycast;
}
