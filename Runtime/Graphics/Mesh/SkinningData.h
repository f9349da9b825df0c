// One skinning pass of one renderer: what a worker thread or the device needs to deform its mesh.
// A single 64-byte aligned block (TempJobAlloc): this header padded to a multiple of 64 bytes,
// the skin matrices (64 bytes each, room for one even without bones), then the blend-shape
// weights. Reference counted: any thread may release it; the last release waits on the fence of
// the job that fills the matrices, drops the held mesh geometry and frees the block.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Matrix4x4.h"

struct BlendShapeData;
struct SharedMeshData;

struct SkinningData
{
    // Written by the device when it maps the destination buffer of a geometry job (the pass is
    // the job's output record); a mapped vertex pointer replaces outputVertices when the job runs.
    GeometryJobOutput geometryOutput;

    int32_t bonesPerVertex = 0;            // 1, 2 or 4
    const void* boneInfluences = nullptr;  // the mesh's influences for that count; null without bones
    int32_t boneCount = 0;                 // the mesh's bind poses, 0 without bones
    const void* sourceVertices = nullptr;  // stream 0 of the mesh's vertex data
    void* outputVertices = nullptr;
    int32_t sourceStride = 0;
    int32_t outputStride = 0;
    int32_t normalOffset = 0;
    int32_t tangentOffset = 0;
    uint8_t hasNormals = 0;
    uint8_t hasTangents = 0;
    int32_t vertexCount = 0;
    Matrix4x4f* skinMatrices = nullptr;   // into the block; null when the pass has no bones
    float* blendShapeWeights = nullptr;   // into the block; set only with blend shapes
    int32_t blendShapeCount = 0;          // active channels
    const BlendShapeData* blendShapes = nullptr;
    JobFence fence;                        // the skin-matrix job; empty when computed at once
    uint8_t releaseAfterJob = 1;
    uint8_t gpuSkinning = 0;
    GfxBuffer* gpuBoneInfluences = nullptr; // GPU passes only
    SharedMeshData* sharedMeshData = nullptr; // held while a CPU job reads the source

    /// A zeroed pass for boneCount matrices and blendShapeCount weights, one reference.
    static SkinningData* Create(int32_t boneCount, int32_t blendShapeCount);
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    // Drops the caller's reference (the bone upload's, after uploading); null is allowed.
    static void ReleaseIfNotNull(SkinningData* data)
    {
        if (data != nullptr)
            data->Release();
    }
    int32_t GetBoneCount() const { return boneCount; }
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    std::atomic<int32_t> m_RefCount{1};

private:
    SkinningData() = default;
    ~SkinningData() = default;
};

// Bytes before the matrices of a pass: the header rounded up to 64.
inline constexpr size_t kSkinningDataHeaderBytes = (sizeof(SkinningData) + 63) / 64 * 64;
