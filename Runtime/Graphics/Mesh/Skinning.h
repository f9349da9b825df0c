#pragma once
// CPU skinning: the deformation of one pass (blend shapes first, then one, two or four bones per
// vertex over positions, normals and tangents), its job body, the scalar kernels the vector ones
// equal, and the rule that picks the active blend shapes. Any thread for the deformation; the
// pass's fence guards its matrices.
#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/Mesh/SkinningData.h"

// What a vertex carries in stream 0 for skinning.
enum SkinVertexKind
{
    kSkinVertexPosition,
    kSkinVertexPositionNormal,
    kSkinVertexPositionNormalTangent,
};

// One kernel call: vertexCount vertices of sourceStride bytes into outputStride bytes, with the
// channel offsets and one influence record per vertex (see SkinningData).
struct SkinKernelArguments
{
    const Matrix4x4f* matrices = nullptr;
    const void* influences = nullptr;
    const void* source = nullptr;
    void* output = nullptr;
    int32_t vertexCount = 0;
    int32_t sourceStride = 0;
    int32_t outputStride = 0;
    int32_t normalOffset = 12;
    int32_t tangentOffset = 24;
};

/// The reference rule: each channel written as a 16-byte group whose fourth float comes from
/// the source; all vertices but the last in place, the last through temporaries so that nothing
/// outside either buffer is touched. A tangent without a normal is copied unchanged.
void SkinVerticesScalar(int bonesPerVertex, SkinVertexKind kind, bool tangentWithoutNormal, const SkinKernelArguments& arguments);
/// The vector kernels (same bytes as the scalar rule); false, with nothing written, for layouts
/// they do not take (strides other than the packed ones, another bone count).
bool SkinVerticesVector(int bonesPerVertex, SkinVertexKind kind, const SkinKernelArguments& arguments);

/// How many weights take part: min(weights, channels) with trailing weights at or below 0.0001 dropped.
int32_t CountActiveBlendShapes(const float* weights, size_t weightCount, uint32_t channelCount);

/// The CPU pass: waits for the matrices, applies the active blend shapes into a temporary,
/// skins (vector kernels where they apply, else scalar) or copies into the output.
void DeformSkinnedMesh(SkinningData& data);
/// The geometry-job body: takes the mapped output when the device gave one, deforms and releases
/// the pass when it is marked to be released after the job.
void DeformSkinnedMeshJob(SkinningData* data);
