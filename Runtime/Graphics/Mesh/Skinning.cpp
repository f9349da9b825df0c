/*
 * Deforms the vertices of a skinned mesh on the CPU and manages the memory block that describes
 * one such pass. Create lays out the block, the caller fills it, and DeformSkinnedMeshJob
 * redirects the output if a buffer was mapped, runs DeformSkinnedMesh and may drop the reference.
 * The deformation waits on the pass's fence, sends blend shapes through a temporary, then offers
 * the vertices to the vector kernels and falls back to the scalar ones. The scalar arithmetic
 * follows the vector kernels' order and rounding, so regrouping an expression can alter the output
 * bits.
 */
#include "Runtime/Graphics/Mesh/Skinning.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Platform/Simd/Simd4.h"
#include "Runtime/Graphics/Mesh/BlendShapes.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/VertexKernels.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// a·b + c rounded as the vector kernels round it (once where they fuse).
inline float SkinMulAdd(float a, float b, float c)
{
    if constexpr (simd::kHasFusedMulAdd)
        return std::fma(a, b, c);
    else
        return a * b + c;
}

// The blended matrix, column-major, in the vector kernels' order of operations.
template<int Bones>
inline void SkinBlendMatrices(const Matrix4x4f* matrices, const uint8_t* record, float out[16])
{
    if constexpr (Bones == 1)
    {
        // A one-bone record is a bare 4-byte index without a weight, so the matrix is copied
        // unblended.
        uint32_t index;
        std::memcpy(&index, record, 4);
        std::memcpy(out, matrices[index].GetPtr(), 64);
    }
    else
    {
        // The weights come first and the indices after them: with four bones, bytes 0 to 15 are
        // weights and 16 to 31 indices. The weights are used as they are, so a sum other than 1
        // scales the blended matrix.
        float weights[Bones];
        uint32_t indices[Bones];
        std::memcpy(weights, record, sizeof(weights));
        std::memcpy(indices, record + sizeof(weights), sizeof(indices));
        const float* first = matrices[indices[0]].GetPtr();
        for (int e = 0; e < 16; ++e)
            out[e] = first[e] * weights[0];
        for (int k = 1; k < Bones; ++k)
        {
            const float* m = matrices[indices[k]].GetPtr();
            for (int e = 0; e < 16; ++e)
                out[e] = SkinMulAdd(m[e], weights[k], out[e]);
        }
    }
}

// Upper 3x3 of m applied to v (x, y, z), written to out[0..2].
inline void SkinTransformDirection(const float m[16], const float v[3], float out[3])
{
    for (int r = 0; r < 3; ++r)
    {
        // Row r of a column-major matrix sits at r, 4 + r and 8 + r. The translation at 12 to 14
        // is left out here, and SkinOneVertexScalar adds it for positions alone.
        float value = m[r] * v[0];
        value = SkinMulAdd(m[4 + r], v[1], value);
        out[r] = SkinMulAdd(m[8 + r], v[2], value);
    }
}

// One channel group: three transformed floats and the source's fourth float at the same place.
inline void SkinWriteGroup(uint8_t* out, const uint8_t* source, const float xyz[3])
{
    std::memcpy(out, xyz, 12);
    std::memcpy(out + 12, source + 12, 4);
}

template<int Bones>
void SkinOneVertexScalar(const SkinKernelArguments& a, SkinVertexKind kind, bool tangentWithoutNormal, const uint8_t* source,
    const uint8_t* record, uint8_t* out)
{
    float m[16];
    SkinBlendMatrices<Bones>(a.matrices, record, m);
    float v[4];
    float r[3];
    std::memcpy(v, source, 12);
    SkinTransformDirection(m, v, r);
    for (int k = 0; k < 3; ++k)
        r[k] = r[k] + m[12 + k];
    // The groups must be written in ascending order. With packed normals at offset 12, the
    // position group's fourth float lands on the normal's x, and the normal group then replaces it
    // with the skinned value.
    SkinWriteGroup(out, source, r);
    if (kind >= kSkinVertexPositionNormal)
    {
        std::memcpy(v, source + a.normalOffset, 12);
        SkinTransformDirection(m, v, r);
        SkinWriteGroup(out + a.normalOffset, source + a.normalOffset, r);
    }
    if (kind == kSkinVertexPositionNormalTangent)
    {
        std::memcpy(v, source + a.tangentOffset, 16);
        SkinTransformDirection(m, v, r);
        SkinWriteGroup(out + a.tangentOffset, source + a.tangentOffset, r);
    }
    else if (tangentWithoutNormal)
    {
        std::memcpy(out + a.tangentOffset, source + a.tangentOffset, 16);
    }
}

template<int Bones>
void SkinScalar(SkinVertexKind kind, bool tangentWithoutNormal, const SkinKernelArguments& a)
{
    constexpr size_t kRecordSize = Bones == 1 ? 4 : Bones * 8;
    const uint8_t* source = static_cast<const uint8_t*>(a.source);
    const uint8_t* record = static_cast<const uint8_t*>(a.influences);
    uint8_t* out = static_cast<uint8_t*>(a.output);
    const int32_t n = a.vertexCount;
    // Stops one vertex early: with a stride of 12, a group's bytes 12 to 15 fall in the next
    // vertex, whose own turn then overwrites them, and the last vertex has no such successor.
    for (int32_t i = 0; i + 1 < n; ++i)
        SkinOneVertexScalar<Bones>(a, kind, tangentWithoutNormal, source + size_t(i) * a.sourceStride, record + size_t(i) * kRecordSize,
            out + size_t(i) * a.outputStride);
    // The last vertex's groups may reach past its stride: it goes through two temporaries.
    const size_t last = size_t(n - 1);
    const size_t room = size_t(a.sourceStride > a.outputStride ? a.sourceStride : a.outputStride) + 16;
    uint8_t in[256 + 16] = {};
    uint8_t skinned[256 + 16] = {};
    if (room > sizeof(in))
        return;
    // Only the real strides are copied in and out, so a group that runs past the end reads zeros
    // from the temporary and its surplus output is dropped.
    std::memcpy(in, source + last * a.sourceStride, size_t(a.sourceStride));
    SkinOneVertexScalar<Bones>(a, kind, tangentWithoutNormal, in, record + last * kRecordSize, skinned);
    std::memcpy(out + last * a.outputStride, skinned, size_t(a.outputStride));
}

int32_t SkinPackedStride(SkinVertexKind kind)
{
    return kind == kSkinVertexPosition ? 12 : (kind == kSkinVertexPositionNormal ? 24 : 40);
}

SkinVertexKind SkinKindOf(bool hasNormals, bool hasTangents)
{
    // Tangents without normals count as position only here; DeformSkinnedMesh passes that case on
    // as a separate flag.
    if (!hasNormals)
        return kSkinVertexPosition;
    return hasTangents ? kSkinVertexPositionNormalTangent : kSkinVertexPositionNormal;
}
} // namespace

// ---- the pass block ----------------------------------------------------------------------------

SkinningData* SkinningData::Create(int32_t boneCount, int32_t blendShapeCount)
{
    boneCount = boneCount < 0 ? 0 : boneCount;
    blendShapeCount = blendShapeCount < 0 ? 0 : blendShapeCount;
    const size_t matrices = size_t(boneCount > 0 ? boneCount : 1) * sizeof(Matrix4x4f);
    const size_t total = kSkinningDataHeaderBytes + matrices + size_t(blendShapeCount) * sizeof(float);
    uint8_t* block = static_cast<uint8_t*>(ONDREL_MALLOC_ALIGNED(kMemTempJobAlloc, total, 64));
    std::memset(block, 0, total);
    // Construction has to follow the clearing, since it sets nonzero defaults such as the
    // reference count of 1. The matrices and weights behind the header stay zero.
    SkinningData* data = new (block) SkinningData();
    uint8_t* poses = block + kSkinningDataHeaderBytes;
    if ((reinterpret_cast<uintptr_t>(poses) & 63u) != 0)
        ErrorString("cachedPose should be 64-byte aligned");
    data->boneCount = boneCount;
    data->skinMatrices = boneCount > 0 ? reinterpret_cast<Matrix4x4f*>(poses) : nullptr;
    data->blendShapeCount = blendShapeCount;
    data->blendShapeWeights = blendShapeCount > 0 ? reinterpret_cast<float*>(poses + matrices) : nullptr;
    return data;
}

void SkinningData::Release()
{
    // fetch_sub returns the count before the decrement, so 1 marks the last owner. Acquire-release
    // ordering makes the other owners' earlier writes visible before the teardown.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    SyncFence(fence);
    if (sharedMeshData != nullptr)
        sharedMeshData->Release();
    // Placement new built the object, so the destructor is called by hand before the raw block is
    // returned under the label Create used.
    this->~SkinningData();
    ONDREL_FREE(kMemTempJobAlloc, this);
}

// ---- kernels ------------------------------------------------------------------------------------

void SkinVerticesScalar(int bonesPerVertex, SkinVertexKind kind, bool tangentWithoutNormal, const SkinKernelArguments& arguments)
{
    // A positive count is required further on, where SkinScalar turns n - 1 into an unsigned
    // index. The influences are not tested here; DeformSkinnedMesh checks them first.
    if (arguments.vertexCount <= 0 || arguments.source == nullptr || arguments.output == nullptr || arguments.matrices == nullptr)
        return;
    switch (bonesPerVertex)
    {
        case 1: SkinScalar<1>(kind, tangentWithoutNormal, arguments); break;
        case 2: SkinScalar<2>(kind, tangentWithoutNormal, arguments); break;
        case 4: SkinScalar<4>(kind, tangentWithoutNormal, arguments); break;
        default: break;
    }
}

bool SkinVerticesVector(int bonesPerVertex, SkinVertexKind kind, const SkinKernelArguments& a)
{
    const int32_t stride = SkinPackedStride(kind);
    // SkinVertices receives no normal or tangent offsets, only which channels exist, so the layout
    // must be exactly position at 0, normal at 12 and tangent at 24.
    if (a.sourceStride != stride || a.outputStride != stride || (kind >= kSkinVertexPositionNormal && a.normalOffset != 12) ||
        (kind == kSkinVertexPositionNormalTangent && a.tangentOffset != 24))
        return false;
    if (a.vertexCount <= 0)
        return true;
    const uint8_t* begin = static_cast<const uint8_t*>(a.source);
    return SkinVertices(bonesPerVertex, kind >= kSkinVertexPositionNormal, kind == kSkinVertexPositionNormalTangent, a.matrices, begin,
        begin + size_t(a.vertexCount) * stride, a.influences, a.output);
}

int32_t CountActiveBlendShapes(const float* weights, size_t weightCount, uint32_t channelCount)
{
    size_t n = weightCount < channelCount ? weightCount : channelCount;
    // Trims from the end only: weights 50, 0, 30, 0, 0 on five channels give 3, and the zero in
    // the middle stays. The negated comparison drops trailing NaNs as well.
    while (n > 0 && !(weights[n - 1] > kBlendShapeWeightEpsilon))
        --n;
    return static_cast<int32_t>(n);
}

// ---- the pass -----------------------------------------------------------------------------------

void DeformSkinnedMesh(SkinningData& data)
{
    SyncFence(data.fence);
    if (data.outputVertices == nullptr || data.sourceVertices == nullptr || data.vertexCount <= 0)
        return;
    const size_t bytes = size_t(data.vertexCount) * size_t(data.sourceStride);
    const bool bones = data.skinMatrices != nullptr && data.boneInfluences != nullptr && data.boneCount > 0 &&
                       (data.bonesPerVertex == 1 || data.bonesPerVertex == 2 || data.bonesPerVertex == 4);
    const void* source = data.sourceVertices;
    void* shaped = nullptr;
    if (data.blendShapeCount > 0 && data.blendShapes != nullptr && data.blendShapeWeights != nullptr)
    {
        // The shaped vertices keep the source's stride and offsets, so they can stand in for the
        // source in both branches below while the mesh's own data stays unmodified.
        shaped = ONDREL_MALLOC_ALIGNED(kMemTempAlloc, bytes + 16, 16);
        BlendShapeApplyJob job;
        job.sourceVertices = data.sourceVertices;
        job.vertexCount = data.vertexCount;
        job.stride = data.sourceStride;
        job.normalOffset = data.normalOffset;
        job.tangentOffset = data.tangentOffset;
        job.hasNormals = data.hasNormals != 0;
        job.hasTangents = data.hasTangents != 0;
        job.weights = data.blendShapeWeights;
        job.weightCount = data.blendShapeCount;
        job.blendShapes = data.blendShapes;
        ApplyBlendShapes(job, shaped);
        source = shaped;
    }
    if (bones)
    {
        SkinKernelArguments a;
        a.matrices = data.skinMatrices;
        a.influences = data.boneInfluences;
        a.source = source;
        a.output = data.outputVertices;
        a.vertexCount = data.vertexCount;
        a.sourceStride = data.sourceStride;
        a.outputStride = data.outputStride;
        a.normalOffset = data.normalOffset;
        a.tangentOffset = data.tangentOffset;
        const SkinVertexKind kind = SkinKindOf(data.hasNormals != 0, data.hasTangents != 0);
        const bool tangentWithoutNormal = data.hasTangents != 0 && data.hasNormals == 0;
        // The vector interface has no way to express a tangent without a normal, so that case
        // skips it.
        if (tangentWithoutNormal || !SkinVerticesVector(data.bonesPerVertex, kind, a))
            SkinVerticesScalar(data.bonesPerVertex, kind, tangentWithoutNormal, a);
    }
    else
    {
        std::memcpy(data.outputVertices, source, bytes);
    }
    if (shaped != nullptr)
        ONDREL_FREE(kMemTempAlloc, shaped);
}

void DeformSkinnedMeshJob(SkinningData* data)
{
    if (data == nullptr)
        return;
    if (data->geometryOutput.mappedVertexData != nullptr)
        data->outputVertices = data->geometryOutput.mappedVertexData;
    DeformSkinnedMesh(*data);
    // This may destroy the pass, so data must not be used afterwards.
    if (data->releaseAfterJob != 0)
        data->Release();
}
