/*
 * Turns one particle system's data into vertices and indices inside a render job. Each job takes
 * the draw record and particle data at its own index, allocates a scratch block for colors, frame
 * positions and draw order, has it filled by PrepareParticleRenderValues, and hands it to the mesh
 * or billboard generator that the settings select. The scratch is freed after generation, and the
 * job finally gives up its hold on the particle data whether or not anything was drawn. The two
 * Uses... functions derive render choices from the settings and modules.
 */
#include "Runtime/ParticleSystem/ParticleGeometryJob.h"

#include <cstring>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/ParticleSystem/BillboardGeometry.h"
#include "Runtime/ParticleSystem/MeshParticleGeometry.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// Squared pivot length above which the pivot family is used (the float 0x3727C5AC).
constexpr float kPivotThreshold = 9.999999747e-06f;
} // namespace

// One block holds up to three arrays, each sized for the particle count rounded up to a multiple
// of 4, because whole groups of four are written. Five particles give m = 8: colors take bytes 0
// to 31, frames start at 32 and the draw order at 64. Every array thus starts on a 16-byte
// boundary. With no particles nothing is allocated and the pointers stay null.
void ParticleGeometryScratch::Allocate(ParticleGeometryScratch& scratch, size_t particleCount, bool textureSheet, bool drawOrder)
{
    scratch = ParticleGeometryScratch();
    scratch.count = particleCount;
    const size_t m = (particleCount + 3) & ~size_t(3);
    if (m == 0)
        return;
    size_t bytes = m * sizeof(uint32_t);
    const size_t framesAt = bytes;
    if (textureSheet)
        bytes += m * sizeof(float);
    const size_t orderAt = bytes;
    if (drawOrder)
        bytes += m * sizeof(ParticleSortRecord);
    uint8_t* block = static_cast<uint8_t*>(AllocateMemory(bytes, 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__));
    scratch.colors = reinterpret_cast<uint32_t*>(block);
    if (textureSheet)
    {
        scratch.frameFractions = reinterpret_cast<float*>(block + framesAt);
        // Only the frame positions are cleared; colors and draw order start uninitialized and must
        // be written before they are read.
        std::memset(scratch.frameFractions, 0, m * sizeof(float));
    }
    if (drawOrder)
        scratch.drawOrder = reinterpret_cast<ParticleSortRecord*>(block + orderAt);
}

void ParticleGeometryScratch::Free(ParticleGeometryScratch& scratch)
{
    // The colors sit at the start of the block, so freeing them releases all three arrays.
    // Resetting the scratch makes a second call harmless.
    if (scratch.colors != nullptr)
        FreeMemory(scratch.colors, kMemTempJobAlloc);
    scratch = ParticleGeometryScratch();
}

bool UsesParticleTextureSheet(const ParticleSystemModules& modules)
{
    const UVModule& uv = modules.uv;
    // A 1×1 grid has a single tile and needs no frames; mode 1 is the sprite list. The condition
    // mirrors UVModule::NeedsFrames, and the two have to stay in step.
    return uv.enabled && (uv.tilesX > 1 || uv.tilesY > 1 || uv.mode == 1);
}

bool UsesParticlePivotFamily(const ParticleRendererSettings& settings, const ParticleSystemParticles& particles,
    const ParticleSystemModules& modules)
{
    const float* p = settings.pivot;
    const float length2 = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
    // The squared length spares a square root: a pivot of 0.003 on one axis gives 0.000009 and
    // stays below the threshold, 0.004 gives 0.000016 and passes. Sprites count regardless, since
    // each frame carries its own pivot and size scale.
    return length2 > kPivotThreshold || particles.has3DSize || (modules.uv.enabled && modules.uv.mode == 1);
}

// Two triangles per quad over four consecutive vertices: quad 1 gives 4, 5, 6 and 4, 6, 7.
// Leftover indices below a full six are not written. With 16-bit indices, 16384 quads are the most
// that can be addressed.
void WriteParticleQuadIndices(uint16_t* out, uint32_t indexCount)
{
    const uint32_t quads = indexCount / 6;
    for (uint32_t q = 0; q < quads; ++q)
    {
        const uint16_t v = static_cast<uint16_t>(4u * q);
        uint16_t* at = out + 6u * q;
        at[0] = v;
        at[1] = static_cast<uint16_t>(v + 1);
        at[2] = static_cast<uint16_t>(v + 2);
        at[3] = v;
        at[4] = static_cast<uint16_t>(v + 2);
        at[5] = static_cast<uint16_t>(v + 3);
    }
}

void ParticleGeometryJob(void* userData, unsigned jobIndex)
{
    ParticleGeometryJobBatch& batch = *static_cast<ParticleGeometryJobBatch*>(userData);
    DynamicVBOJobRecord& e = batch.records[jobIndex];
    ParticleRenderJobData& r = batch.data[jobIndex];
    if (e.vertexWritePointer == nullptr)
    {
        // Without a vertex buffer only the shared quad pattern is written, which needs no particle
        // data.
        if (e.indexWritePointer != nullptr && e.indexCount >= 6)
            WriteParticleQuadIndices(static_cast<uint16_t*>(e.indexWritePointer), e.indexCount);
    }
    else if (r.particles != nullptr && r.modules != nullptr)
    {
        const ParticleSystemParticles& particles = *r.particles;
        const ParticleSystemModules& modules = *r.modules;
        ParticleGeometryScratch scratch;
        // Frames get space only when both texture-sheet tests agree, and a draw order only when a
        // sort mode is set; otherwise those pointers stay null.
        ParticleGeometryScratch::Allocate(scratch, static_cast<uint32_t>(particles.GetParticleCount()),
            UsesParticleTextureSheet(modules) && ParticleSystem::HasTextureSheetFrames(modules), r.settings.sortMode != kParticleSortNone);
        PrepareParticleRenderValues(modules, scratch, particles, r.params, r.settings);
        if (r.meshData.meshCount >= 1)
        {
            uint8_t* out = static_cast<uint8_t*>(e.vertexWritePointer);
            if (r.meshData.meshCount == 1)
                GenerateSingleMeshParticles(r.meshData, r.params, particles, scratch, r.settings, modules, out, e.vertexCount,
                    e.indexWritePointer, e.indexCount);
            else
                GenerateRandomMeshParticles(r.meshData, r.params, particles, scratch, r.settings, modules, out, e.vertexCount,
                    e.indexWritePointer, e.indexCount);
        }
        else
        {
            uint8_t* out = static_cast<uint8_t*>(e.vertexWritePointer);
            switch (r.settings.renderMode)
            {
                case kParticleRenderBillboard:
                    GenerateBillboards(out, e.vertexCount, r.params, r.settings, modules, particles, scratch);
                    break;
                case kParticleRenderStretch:
                    GenerateStretchedBillboards(out, e.vertexCount, r.params, r.settings, modules, particles, scratch);
                    break;
                case kParticleRenderHorizontalBillboard:
                case kParticleRenderVerticalBillboard:
                    GenerateFlatBillboards(out, e.vertexCount, r.params, r.settings, modules, particles, scratch);
                    break;
                default:
                    break;
            }
        }
        ParticleGeometryScratch::Free(scratch);
    }
    // This runs on every path, including when no vertices were written, because the record holds
    // the data until the job ends. Clearing the pointers keeps the same record from being released
    // twice.
    if (r.particles != nullptr)
    {
        ReleaseParticleMeshDrawData(r.meshData);
        ParticleSystem::ReleaseParticleData(r.particles, r.modules, r.label);
        r.particles = nullptr;
        r.modules = nullptr;
    }
}
