// Particle vertex streams: the vocabulary of per-vertex and per-particle values a particle
// renderer can send to its shader, how a renderer's settings resolve into a stream list and an
// interleaved vertex layout, the packed per-particle records the quad and mesh writers copy into
// each vertex, and the stateless random value of a particle seed. Resolution runs on the main
// thread; the fill and write functions run in geometry jobs and touch only their arguments.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/Mesh/VertexFormat.h"

class ParticleSystemParticles;
struct ParticleGeometryParams;

enum ParticleVertexStream : uint8_t
{
    kParticleStreamPosition = 0,
    kParticleStreamNormal = 1,
    kParticleStreamTangent = 2,
    kParticleStreamColor = 3,
    kParticleStreamTexCoord0 = 4,
    kParticleStreamTexCoord1 = 5,
    kParticleStreamTexCoord2 = 6,
    kParticleStreamTexCoord3 = 7,
    kParticleStreamFrameBlend = 8,
    kParticleStreamFrameIndex = 9,
    kParticleStreamCenter = 10,
    kParticleStreamCornerIndex = 11,
    kParticleStreamSize1 = 12,
    kParticleStreamSize2 = 13,
    kParticleStreamSize3 = 14,
    kParticleStreamRoll = 15,
    kParticleStreamRotation3 = 16,
    kParticleStreamRollSpeed = 17,
    kParticleStreamRotationSpeed3 = 18,
    kParticleStreamVelocity = 19,
    kParticleStreamSpeed = 20,
    kParticleStreamAgeFraction = 21,
    kParticleStreamLifetimeRate = 22,
    kParticleStreamSeedRandom1 = 23,
    kParticleStreamSeedRandom4 = 26,
    kParticleStreamAgeRandom1 = 27,
    kParticleStreamAgeRandom4 = 30,
    kParticleStreamCustomA1 = 31,
    kParticleStreamCustomA4 = 34,
    kParticleStreamCustomB1 = 35,
    kParticleStreamCustomB4 = 38,
    kParticleStreamNoiseTotal1 = 39,
    kParticleStreamNoiseTotal3 = 41,
    kParticleStreamNoiseStep1 = 42,
    kParticleStreamNoiseStep3 = 44,
    kParticleStreamEnd = 45,
};

// A stream list: at most 45 ids, then End, then zeros.
constexpr int kMaxParticleStreams = 45;
constexpr int kParticleStreamListSize = 46;

// Offset of the stream random values; component k uses offset + k.
constexpr uint32_t kParticleStreamRandomOffset = 0x3FB09A55u;

// Float components of a stream id (0 for End and ids outside the vocabulary).
int GetParticleStreamComponentCount(uint8_t id);
inline bool IsFixedParticleStream(uint8_t id)
{
    return id <= kParticleStreamColor;
}

// The stateless random value in [0, 1) of a particle seed and an offset.
inline float ParticleStreamRandom(uint32_t seed, uint32_t offset)
{
    const uint32_t x = seed + offset;
    const uint32_t w = x * 0x6AB51B9Du + 0x714ACB3Fu;
    const uint32_t t = x ^ (x << 11);
    const uint32_t r = (w ^ (w >> 19) ^ t ^ (t >> 8)) & 0x7FFFFFu;
    return static_cast<float>(r) * 1.1920930e-07f; // the float with bits 0x34000001
}

// What the mesh default list needs of the first mesh.
struct ParticleMeshStreamInfo
{
    int uvChannelCount = 0; // highest used UV channel + 1, at most 4
    bool hasNormals = false;
    bool hasTangents = false;
};

// The resolved layout a renderer caches beside its active list.
struct ParticleVertexLayout
{
    ShaderChannelMask channelMask = 0;
    ChannelFormat channels[kShaderChannelCount] = {};
    uint16_t fixedStride = 0; // fixed channels plus the mesh's extra texture-coordinate bytes
    uint16_t packedSize = 0;  // bytes of every packed stream of one vertex
    uint16_t stride = 0;      // fixedStride + packedSize
    uint16_t uvCount = 0;     // ids 4 to 7 in the list
    bool needsNoiseTotal = false;
    bool needsNoiseStep = false;
};

// Writes the active list (46 bytes) for the settings: the custom list (cleaned, below) when custom
// streams are on, the mesh default list in mesh mode with a first mesh, else the billboard default.
// A custom list is cut after 45 entries (logged once per process), gets Position first when it
// lacks one and keeps only the first entry of each fixed stream, so that what the writers emit
// always matches the declared layout. Returns the extra stride of the mesh default list (8 when
// its second UV set carries two more floats, else 0).
uint16_t ResolveParticleStreamList(bool useCustomStreams, const uint8_t* customList, int renderMode,
    const ParticleMeshStreamInfo* firstMesh, uint8_t* out);
// The channels, stride and packed size of a resolved list. Ids above End are logged as errors
// ("Unexpected Particle System vertex stream (%d)") and take no bytes.
void ComputeParticleVertexLayout(const uint8_t* list, bool useCustomStreams, uint16_t extraStride, ParticleVertexLayout& out);

// Destination addresses inside the first particle's record, one per id (see the fill).
struct ParticleStreamSlots
{
    uint8_t* slot[kMaxParticleStreams];
};

// Writes one packed record per particle (record k at buffer + k × stride) for the per-particle
// streams of the list, and sets the slots: ids 0 to 3 get the buffer base as a presence marker,
// the per-vertex ids (texture coordinates, Center, CornerIndex, Velocity, Speed) the address in
// the first record where the vertex writer puts their values. Sources the storage does not carry
// are written as zeros. frameFractions may be null.
void FillPackedParticleStreams(const uint8_t* list, uint8_t* buffer, size_t stride, bool rotation3D,
    const ParticleGeometryParams& params, const ParticleSystemParticles& particles, const float* frameFractions,
    ParticleStreamSlots& slots);
