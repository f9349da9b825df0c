// The mesh side of the shape module: the primitive table (one entry per triangle or line segment
// of the used submeshes, weighted by area or length, sorted by falling weight, with a coarse
// bucket index for weighted choice), the per-submesh colour slots, and the samplers that pick four
// points at a time on vertices, edges or triangles, skinned by a renderer's pose when it has one.
// The tables are built on the main thread (ShapeModule::PrepareUpdate, AfterLoad); the samplers run
// in the system's update job and only read them through a MeshSamplingSource.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleSystem/Modules/ShapeEmission.h"

class Mesh;
class ParticleSystem;
struct ParticleRandom4;
struct SharedMeshData;
struct SkinningData;

struct MeshPrimitive
{
    float weight; // triangle area, or segment length
    uint32_t vertex0;
    uint32_t vertex1;
    uint32_t vertex2; // a segment repeats vertex1
    int32_t colorSlot;
};
static_assert(sizeof(MeshPrimitive) == 20, "a primitive is five 32-bit values");

struct MeshPrimitiveBucket
{
    float cumulativeWeight; // of every primitive before firstPrimitive
    uint32_t firstPrimitive;
};

// The most entries of the bucket index.
constexpr size_t kMaxMeshPrimitiveBuckets = 50;

// What one step's sampling reads: the tables, the held mesh data's channels and the pose.
struct MeshSamplingSource
{
    const MeshPrimitive* primitives = nullptr;
    size_t primitiveCount = 0;
    const MeshPrimitiveBucket* buckets = nullptr;
    size_t bucketCount = 0;
    float totalWeight = 0.0f;
    uint32_t cornersPerPrimitive = 3;
    const uint32_t* slotColors = nullptr;
    size_t slotColorCount = 0;
    uint32_t vertexCount = 0;
    const uint8_t* positions = nullptr; // three floats per vertex
    uint32_t positionStride = 0;
    const uint8_t* normals = nullptr; // three floats per vertex; null without normals
    uint32_t normalStride = 0;
    const uint8_t* colors = nullptr; // null when the mesh's colours are not used
    uint32_t colorStride = 0;
    bool floatColors = false; // four floats per vertex, else four bytes
    const SkinningData* skinning = nullptr;
    float normalOffset = 0.0f;
};

// Four sampled points: positions, normals (not renormalised) and RGBA32 colours.
struct MeshSampleGroup
{
    ShapeFloat4 position[3];
    ShapeFloat4 normal[3];
    ShapeUInt4 color;
};

// The primitive a weighted draw u in [0, 1] picks (the walk from its bucket); 0 when the walk
// ends without one.
uint32_t ChooseMeshPrimitive(const MeshSamplingSource& source, float u);
// The corners of four primitives (corner 0, 1 or 2 per lane), skinned by the source's pose.
void GatherMeshCorners(const MeshSamplingSource& source, const uint32_t primitive[4], const uint32_t corner[4], ShapeFloat4 position[3],
    ShapeFloat4 normal[3], ShapeUInt4& color, bool& hasColor);
// The three placements; each draws from the generator in a fixed order, so a seed repeats them.
MeshSampleGroup SampleMeshVertices(const MeshSamplingSource& source, ParticleRandom4& random);
MeshSampleGroup SampleMeshEdges(const MeshSamplingSource& source, ParticleRandom4& random);
MeshSampleGroup SampleMeshTriangles(const MeshSamplingSource& source, ParticleRandom4& random);

// The exactly rounded a × b / 255 of every channel of two RGBA32 colours.
ShapeUInt4 MultiplyMeshColors(ShapeUInt4 a, ShapeUInt4 b);

// A float colour as RGBA32, red in the lowest byte (each channel clamped to [0, 1], × 255, + 0.5,
// truncated).
uint32_t MeshColorToRGBA32(const float rgba[4]);
