// The per-camera render preparation's records: what one trail job reads, and the helpers the
// preparation and the trail geometry share. The jobs run on workers; each reads the storage and
// module block it holds a reference on and writes only its own vertex range.
#pragma once

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/ParticleGeometryJob.h"

class ParticleSystemModules;
class ParticleSystemParticles;
class TrailModule;

// Everything one renderer's trail job needs.
struct ParticleTrailJobData
{
    MemLabelId label = kMemDefault;
    ParticleSystemParticles* particles = nullptr; // one reference held
    ParticleSystemModules* modules = nullptr;
    Matrix4x4f pointMatrix = MathConstants::Identity4x4(); // trail points into camera space
    Matrix4x4f cameraToWorld = MathConstants::Identity4x4();
    Matrix4x4f localToWorld = MathConstants::Identity4x4(); // the system's
    Vector3f emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
    bool meshMode = false;
    // The recorded points are in world space while the particles are not: heads are taken there.
    bool headTransform = false;
};
using ParticleTrailJobBatch = ParticleGeometryJobBatchT<ParticleTrailJobData>;

// The vertices a system's trails take this frame: ribbons 2 × (particles + ribbons in use),
// twice that when sub-emitter ribbons split; per-particle trails what the storage keeps.
uint32_t ParticleTrailVertexCount(const TrailModule& trails, const ParticleSystemParticles& particles);
// The trail batch's job function (userData is a ParticleTrailJobBatch).
void ParticleTrailGeometryJob(void* userData, unsigned jobIndex);
// The completion of both batches: frees the block under TempJobAlloc.
void FreeParticleGeometryBatch(void* userData);
