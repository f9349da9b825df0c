// Mesh-particle geometry: the generators of render mode 4 (one mesh for every particle, or one
// of up to four picked per particle by its seed) and the index copies between 16- and 32-bit
// lists. The generators run in a system's geometry job and write only its vertex and index ranges.
#pragma once

#include <cstdint>

#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

class ParticleSystemModules;
class ParticleSystemParticles;
struct ParticleGeometryParams;
struct ParticleGeometryScratch;
struct ParticleRendererSettings;

// The per-particle random offset of the mesh choice.
constexpr uint32_t kParticleMeshChoiceOffset = 0xBC524E5Fu;

// The mesh of random value x among n: the first j with j/n ≤ x ≤ (j + 1)/n (1/n taken once), so
// that x = 1 picks the last mesh; 0 when none matches (a value outside 0 to 1).
int ChooseParticleMesh(float x, int meshCount);

// Writes the indices of a mesh offset by baseVertex, three at a time; a trailing incomplete
// triangle is not copied (its slots get baseVertex). Returns destination + count.
uint32_t* CopyMeshIndices32To32(uint32_t* destination, const uint32_t* source, int32_t count, uint32_t baseVertex);
uint16_t* CopyMeshIndices32To16(uint16_t* destination, const uint32_t* source, int32_t count, uint32_t baseVertex);
uint32_t* CopyMeshIndices16To32(uint32_t* destination, const uint16_t* source, int32_t count, uint32_t baseVertex);
uint16_t* CopyMeshIndices16To16(uint16_t* destination, const uint16_t* source, int32_t count, uint32_t baseVertex);

// Every particle a copy of mesh 0 (single) or of the mesh its seed picks (random), placed by its
// position, alignment, rotation, size and the pivot, in the settings' vertex layout. Stops at the
// first particle that would pass the platform's index range or the reserve (vertex and index
// capacities in elements); the rest of the reserve is zeroed.
void GenerateSingleMeshParticles(const ParticleMeshDrawData& meshes, const ParticleGeometryParams& params, const ParticleSystemParticles& particles,
    const ParticleGeometryScratch& scratch, const ParticleRendererSettings& settings, const ParticleSystemModules& modules, uint8_t* vertices,
    uint32_t vertexCapacity, void* indices, uint32_t indexCapacity);
void GenerateRandomMeshParticles(const ParticleMeshDrawData& meshes, const ParticleGeometryParams& params, const ParticleSystemParticles& particles,
    const ParticleGeometryScratch& scratch, const ParticleRendererSettings& settings, const ParticleSystemModules& modules, uint8_t* vertices,
    uint32_t vertexCapacity, void* indices, uint32_t indexCapacity);
