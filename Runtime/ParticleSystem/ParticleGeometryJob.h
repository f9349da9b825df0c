// The particle geometry batch: one job per drawn particle renderer writes that system's vertices
// (and mesh-particle indices) into its range of the shared dynamic chunk, and one extra job writes
// the quad index pattern all billboard renderers share. Each job drops the references on the
// particle storage and mesh data that the preparation took. Jobs run on worker threads and write
// only their own ranges and scratch; the only shared writes are the atomic reference counts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/ParticleGeometryParams.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

class ParticleSystemModules;
class ParticleSystemParticles;

// Per-job temporary arrays in one 16-byte aligned block under TempJobAlloc, sized for the
// particle count rounded up to 4 (nothing for 0 particles).
struct ParticleGeometryScratch
{
    uint32_t* colors = nullptr;             // RGBA bytes per particle
    float* frameFractions = nullptr;        // when the texture sheet animates
    ParticleSortRecord* drawOrder = nullptr; // when the renderer sorts
    size_t count = 0;                        // particles (not rounded)

    static void Allocate(ParticleGeometryScratch& scratch, size_t particleCount, bool textureSheet, bool drawOrder);
    static void Free(ParticleGeometryScratch& scratch);
};

// What one particle renderer's geometry job reads: the storage and modules it holds a reference
// on, the settings copy and parameter block of this camera, and the frame's mesh data.
struct ParticleRenderJobData
{
    ParticleSystemParticles* particles = nullptr;
    ParticleSystemModules* modules = nullptr;
    MemLabelId label = kMemDefault;
    ParticleRendererSettings settings;
    ParticleGeometryParams params;
    ParticleMeshDrawData meshData;
};

// The batch the device hands to every job: job k writes through records[k] with data[k]; the
// extra index job has a record with only an index pointer and data with no storage.
template<class Data>
struct ParticleGeometryJobBatchT
{
    DynamicVBOJobRecord* records = nullptr;
    Data* data = nullptr;
    int count = 0;
};
using ParticleGeometryJobBatch = ParticleGeometryJobBatchT<ParticleRenderJobData>;

// The texture sheet animates frames: enabled with more than one tile, or in sprite mode.
bool UsesParticleTextureSheet(const ParticleSystemModules& modules);
// The pivot family of quad generators: a pivot offset longer than sqrt(1e-5), 3D sizes, or sprites.
bool UsesParticlePivotFamily(const ParticleRendererSettings& settings, const ParticleSystemParticles& particles,
    const ParticleSystemModules& modules);
// Quad q (v = 4q) gets v, v+1, v+2, v, v+2, v+3: indexCount / 6 quads of 16-bit indices.
void WriteParticleQuadIndices(uint16_t* out, uint32_t indexCount);
// The batch's job function (userData is a ParticleGeometryJobBatch).
void ParticleGeometryJob(void* userData, unsigned jobIndex);
