// World collision detection of the collision module: the particles' motion of a step turned into
// rays for the 3D or 2D physics query, within the step's query window and budget, with hits
// brought into simulation space and kept in the module's voxel cache; the particles outside the
// window are answered from that cache. Runs on the system's update job.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Interfaces/ParticleCollisionRecords.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

class ParticleSystemMainSettings;
struct ParticleSystemState;
struct ParticleSystemUpdateData;

// The particle's collision size (current size, else start size; the largest axis with 3D size).
float ParticleCollisionSize(const ParticleSystemParticles& particles, size_t index);
// Velocity + animated velocity, times the speed modifier when the storage has one.
Vector3f ParticleCollisionVelocity(const ParticleSystemParticles& particles, size_t index);
// Ascending by body instance id (the order scripts receive them in), stable.
void SortParticleCollisionEvents(dynamic_array<ParticleCollisionEvent>& events);

// The query window of a step: particles [start, end) are cast. Moves the state's cursor and leaves
// in its budget what the window did not use (rounded up to 4), else 0.
struct ParticleCollisionWindow
{
    size_t start;
    size_t end;
};
ParticleCollisionWindow AdvanceCollisionWindow(ParticleSystemState& state, CollisionModuleParameters& params, size_t from, size_t count);

// The rays of particles [start, end) in world space, four per group; lanes past `end` repeat the
// group's first lane with index `end`. With a cache the rays are four voxels long from the
// particle's previous position along its motion; without one they end at its position.
void BuildParticleCollisionRays(const ParticleSystemMainSettings& settings, const ParticleSystemState& state, const ParticleSystemParticles& particles,
    const CollisionModuleParameters& params, size_t start, size_t end, float dt, dynamic_array<ParticleCollisionGroup, 16>& groups);

// Appends the hits of world collisions of particles [from, count).
void CollideWorld(ParticleCollisionHitList& hits, const ParticleSystemUpdateData& data, const ParticleSystemParticles& particles,
    CollisionModuleParameters& params, size_t from, const float dt[4]);
// Appends the cached hits of particles [first, end).
void CollideCached(ParticleCollisionHitList& hits, const ParticleSystemMainSettings& settings, const ParticleSystemState& state,
    const ParticleSystemParticles& particles, const CollisionModuleParameters& params, size_t first, size_t end, const float dt[4]);
