// Particle trail geometry: the trail batch's job. One job per renderer writes that system's trail
// strips into its reserved range of the trail chunk and drops its reference on the storage.
#include <cstring>

#include "Runtime/ParticleSystem/ParticleRenderPreparation.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

void ParticleTrailGeometryJob(void* userData, unsigned jobIndex)
{
    ParticleTrailJobBatch& batch = *static_cast<ParticleTrailJobBatch*>(userData);
    DynamicVBOJobRecord& e = batch.records[jobIndex];
    ParticleTrailJobData& r = batch.data[jobIndex];
    // The strips are not generated yet: the reserved range holds degenerate vertices only, so
    // the draw covers no pixel and reads nothing undefined.
    if (e.vertexWritePointer != nullptr)
        std::memset(e.vertexWritePointer, 0, size_t(e.vertexCount) * e.vertexStride);
    if (r.particles != nullptr)
    {
        ParticleSystem::ReleaseParticleData(r.particles, r.modules, r.label);
        r.particles = nullptr;
        r.modules = nullptr;
    }
}
