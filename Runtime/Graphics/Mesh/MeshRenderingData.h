// The least rendering form of a mesh's shared data: the shared geometry (its vertex data and
// 16-bit index bytes are the CPU copies that dynamic batching reads), the GPU buffers, the
// vertex layout and the sub-meshes' draw ranges; and what a mesh renderer's render node points
// at. Reference counted (the render thread may still read it); filled by the mesh on the main
// thread, read only afterwards.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/TransformBatchVertices.h"

// One sub-mesh: its draw range, and for quads and strips also a triangle range.
struct SubMeshDrawInfo
{
    DrawBuffersRange range;
    DrawBuffersRange triangleRange;
    uint32_t exclusion = 0; // non-zero: never batched dynamically
};

struct MeshRenderingData : SharedMeshData
{
    explicit MeshRenderingData(MemLabelId label) : SharedMeshData(label), subMeshes(label) {}

    // Whether the CPU copies are there to batch from.
    bool HasCpuData() const { return m_VertexData.GetDataPtr() != nullptr; }
    const uint16_t* GetIndices16() const { return reinterpret_cast<const uint16_t*>(m_IndexBuffer.data()); }
    size_t GetIndexCount16() const { return m_IndexBuffer.size() / 2; }

    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    VertexChannelsLayout layout;
    BatchVertexLayout batchLayout;
    uint32_t exclusion = 0; // non-zero: never batched dynamically
    dynamic_array<SubMeshDrawInfo> subMeshes;
};

// The draw range of a sub-mesh (the index clamped to the last one); false without sub-meshes.
bool GetSubMeshDrawInfo(const MeshRenderingData& mesh, int subMeshIndex, SubMeshDrawInfo& out);
// The vertex streams for the channels; false when the mesh has no vertex buffer.
bool GetMeshVertexStreams(const MeshRenderingData& mesh, uint32_t channelMask, VertexStreamSource* streams, int& streamCount);

// What a mesh renderer's render node carries as its renderer data.
struct MeshRendererNodeData
{
    enum : uint32_t
    {
        kExcludedFromBatching = 4,
    };
    MeshRenderingData* mesh = nullptr;
    MeshRenderingData* additionalStreams = nullptr; // only mesh renderers have them
    int32_t rendererKind = 1;
    uint32_t flags = 0;
};
