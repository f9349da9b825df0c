#pragma once
// Applying a mesh's blend shapes: a channel weight becomes one or two weighted frames, whose
// displacements are added to positions, normals and tangents (x, y, z) of a vertex copy; and the
// same weighting for four sampled vertices. Any thread (the deformation jobs call it); reads the
// blend-shape data only.
#include <cstdint>

#include "Runtime/Graphics/Mesh/BlendShapeData.h"

// What one application reads: the source vertices and their layout, the channel weights and the
// mesh's blend shapes.
struct BlendShapeApplyJob
{
    const void* sourceVertices = nullptr;
    int32_t vertexCount = 0;
    int32_t stride = 0;
    int32_t normalOffset = 0;
    int32_t tangentOffset = 0;
    bool hasNormals = false;
    bool hasTangents = false;
    const float* weights = nullptr;
    int32_t weightCount = 0;
    const BlendShapeData* blendShapes = nullptr;
};

// Frame weights at or below this change nothing.
constexpr float kBlendShapeWeightEpsilon = 0.0001f;

/// The CRC-32 of a channel name (the hash lookups compare).
uint32_t CalculateBlendShapeNameHash(const char* name);

/// Copies the job's source vertices (vertexCount x stride bytes) to destination, then adds the
/// weighted frames of every channel below the weight count.
void ApplyBlendShapes(const BlendShapeApplyJob& job, void* destination);
/// Adds one frame at weight (clamped to 1; nothing at or below the threshold) to destination.
void ApplyBlendShapeFrame(const MeshBlendShape& frame, const BlendShapeData& data, const BlendShapeApplyJob& job, void* destination,
    float weight);
/// The weighting for four vertices only: displacements x weight added to four-wide accumulators
/// (x of the four vertices, then y, then z); normals only when the layout and the frame have them.
void ApplyBlendShapesToSampledVertices(const BlendShapeApplyJob& job, const uint32_t vertexIndices[4], float positions[12], float normals[12]);
