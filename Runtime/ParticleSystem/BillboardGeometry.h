// Camera-facing particle quads: the generator family of render mode 0 (pivot or plain, 3D
// rotation or roll, and three ways to pick the quad's axes) and the per-group steps every quad
// generator shares (gathering four particles, the on-screen size clamp, pivots, sprite frames,
// the random UV flip, texture-sheet UVs, bent normals and the vertex write). Generators run in a
// system's geometry job and write only that system's vertex range.
#pragma once

#include <cstddef>
#include <cstdint>

class ParticleSystemModules;
class ParticleSystemParticles;
struct ParticleGeometryParams;
struct ParticleGeometryScratch;
struct ParticleRendererSettings;

// Writes 4 vertices for every particle, counts rounded up to 4 (the spare lanes of the last group
// repeat the last particle and are never indexed). vertexCapacity is the room reserved for the
// system in vertices; a generator never writes past it.
using ParticleQuadGenerator = void (*)(uint8_t* out, size_t vertexCapacity, const ParticleGeometryParams& params,
    const ParticleRendererSettings& settings, const ParticleSystemModules& modules, const ParticleSystemParticles& particles,
    const ParticleGeometryScratch& scratch);

// The member of the billboard family for the pivot choice, the storage's 3D-rotation flag and the
// render alignment (3 facing, 4 velocity, any other value matrix-aligned).
ParticleQuadGenerator GetBillboardGenerator(bool pivotFamily, bool rotation3D, int renderAlignment);
// Picks the member for the settings and storage, then writes.
void GenerateBillboards(uint8_t* out, size_t vertexCapacity, const ParticleGeometryParams& params, const ParticleRendererSettings& settings,
    const ParticleSystemModules& modules, const ParticleSystemParticles& particles, const ParticleGeometryScratch& scratch);

// Render mode 1: each quad runs from the particle back along its velocity relative to the camera
// (scaled by the renderer's velocity, length and camera-velocity scales), as wide as the particle,
// facing the camera about that line. Roll does not turn it.
void GenerateStretchedBillboards(uint8_t* out, size_t vertexCapacity, const ParticleGeometryParams& params,
    const ParticleRendererSettings& settings, const ParticleSystemModules& modules, const ParticleSystemParticles& particles,
    const ParticleGeometryScratch& scratch);
// Render modes 2 and 3: quads in the plane of the parameter block's flat right and up vectors
// (horizontal: the world's x-z plane; vertical: upright, turned about y to face the camera),
// turned by the roll. Their corners lie on the half-diagonals of the size box.
void GenerateFlatBillboards(uint8_t* out, size_t vertexCapacity, const ParticleGeometryParams& params,
    const ParticleRendererSettings& settings, const ParticleSystemModules& modules, const ParticleSystemParticles& particles,
    const ParticleGeometryScratch& scratch);

// Sine and cosine of `angle` by the quad generators' polynomial; `sign` is +1 for the roll
// generators and −1 for the 3D-rotation ones (whose matrices absorb the sign).
void ParticleFastSinCos(float angle, float sign, float& s, float& c);
