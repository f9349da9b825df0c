// Particle collision against 2D shapes: particles four at a time swept as circles from their
// previous to their current positions against the 2D colliders one broad-phase query per call
// collects, giving collision events and forces on dynamic bodies; forces applied afterwards; and
// the trigger test of particles against a list of colliders. The collision and trigger operations
// only read the world and the colliders and keep their scratch records (candidates, the temporary
// contact and its manifold) in per-call memory, so particle jobs call them on several threads at
// once while nobody changes the world; applying forces runs on the main thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Interfaces/ParticleCollisionRecords.h"

class Collider2D;
class ParticleCollisionEvents;
namespace physics2d
{
class b2World;
}

namespace ParticleCollision2D
{
/// Events for every lane (index below particleCount) that meets a collider; a force per event on
/// a dynamic body when playing is set and the step deltaTimes[0] is positive and finite.
void CollideParticles(const physics2d::b2World& world, bool playing, const float* deltaTimes,
    const dynamic_array<ParticleCollisionGroup, 16>& groups, int particleCount, const ParticleCollisionParams& params,
    ParticleCollisionEvents& events, dynamic_array<ParticleForceRecord2D, 16>& forces);
/// Wakes each dynamic body and adds the force at its point (force and torque about the centre
/// of mass).
void ApplyParticleForces(const dynamic_array<ParticleForceRecord2D, 16>& forces);
/// Sets a lane's mark to 1 when its start point lies inside one of the colliders' shapes or the
/// segment to its end point meets one; trigger colliders count like any other.
void TestParticleTriggers(dynamic_array<ParticleTriggerGroup, 16>& groups, Collider2D* const* colliders, int colliderCount);
} // namespace ParticleCollision2D
