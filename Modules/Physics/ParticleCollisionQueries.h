// Particle collision queries: particles four at a time swept as spheres from their previous to
// their current positions against a bounded list of candidate collider shapes, which one
// broad-phase box query per call collects. CollideParticles and TestParticleTriggers only read the
// kit scene, the colliders and the play state, allocate only per-thread temporary memory and write
// only their own outputs, so particle jobs call them on several threads at once (the world is not
// changed meanwhile; the particle system syncs transforms before it schedules them).
// ApplyParticleForces runs on the main thread.
#pragma once

#include <cstdint>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Interfaces/ParticleCollisionRecords.h"

class Collider;

// A candidate shape of one call.
struct QueryCandidate
{
    PhysicsKit::RigidActor* actor = nullptr;
    PhysicsKit::Shape* shape = nullptr;
    int32_t spare = -1;
};

void CollideParticles(const float* deltaTimes, const dynamic_array<ParticleCollisionGroup, 16>& groups, int particleCount,
    const ParticleCollisionParams& params, dynamic_array<ParticleCollisionHit, 16>& hits, dynamic_array<ParticleForceRecord, 16>& forces);
void ApplyParticleForces(const dynamic_array<ParticleForceRecord, 16>& forces);
void TestParticleTriggers(dynamic_array<ParticleTriggerGroup, 16>& groups, Collider* const* triggers, int triggerCount);

// The candidate shapes near the box, at most `limit`, into `out` (its size is the count): height
// fields are kept ahead of every other shape when there are more than the limit, and sit at the
// end in reverse order of collection.
int CollectParticleCandidates(const AABB& box, int limit, dynamic_array<QueryCandidate>& out, uint32_t layerMask, bool includeDynamicActors,
    int32_t triggerInteraction);
// The shape's world box (inflation 1), grown by 1e-5 on each side.
AABB ComputeShapeWorldBounds(const QueryCandidate& candidate);
