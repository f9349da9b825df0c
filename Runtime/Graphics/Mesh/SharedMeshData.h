// The geometry of a mesh (or sprite mesh) that renderers, the render thread, skinning jobs and
// the physics module may hold while the mesh goes on changing: vertex data, all submeshes'
// indices, the submeshes, bind poses and bone weights. Reference counted with atomic counts and
// copied on write: the owner replaces a shared record by a private copy before changing it, so
// a holder never sees a change. Any thread may hold and read an acquired reference; only the
// owner (the main thread) writes a record it alone holds.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Threads/ThreadSharedObject.h"

// Primitive kinds of a submesh (the device's draw topologies).
using MeshTopology = GfxPrimitiveType;

enum MeshIndexFormat : int32_t
{
    kMeshIndexFormat16 = 0,
    kMeshIndexFormat32 = 1,
};

// Four bone influences of one vertex.
struct BoneWeights4
{
    float weight[4];
    int32_t boneIndex[4];
};

// Two bone influences, normalised to sum to 1.
struct BoneWeights2
{
    float weight[2];
    int32_t boneIndex[2];
};

// One index range of the mesh, with the triangle-list copy that quads and strips get at upload.
struct SubMesh
{
    uint32_t triangleFirstByte = 0; // of the triangle list in the uploaded index buffer
    uint32_t triangleIndexCount = 0;
    AABB localAABB = AABB::zero;
    uint32_t firstByte = 0; // of the first index in the index bytes
    uint32_t indexCount = 0;
    MeshTopology topology = kPrimitiveTriangles;
    uint32_t baseVertex = 0; // added to every index
    uint32_t firstVertex = 0; // smallest index used, without the base vertex
    uint32_t vertexCount = 0; // largest minus smallest index used, plus 1
};

struct SharedMeshData : ThreadSharedObject<SharedMeshData>
{
    explicit SharedMeshData(MemLabelId label);
    // A private copy of source under label: the vertex data with the source's channels, every array.
    SharedMeshData(const SharedMeshData& source, MemLabelId label);
    ~SharedMeshData() override;

    uint32_t GetIndexSize() const { return m_IndexFormat == kMeshIndexFormat32 ? 4u : 2u; }
    uint32_t GetVertexCount() const { return m_VertexData.GetVertexCount(); }
    uint32_t GetIndexCount() const { return static_cast<uint32_t>(m_IndexBuffer.size() / GetIndexSize()); }
    // Index i of the index bytes, read in the index format (i below GetIndexCount).
    uint32_t GetIndex(size_t i) const;

    VertexData m_VertexData;
    dynamic_array<uint8_t> m_IndexBuffer; // all submeshes' indices, 2 or 4 bytes each
    dynamic_array<SubMesh> m_SubMeshes;
    dynamic_array<Matrix4x4f, 16> m_BindPose;
    dynamic_array<BoneWeights4> m_Skin; // one per vertex, or empty
    dynamic_array<BoneWeights2> m_Skin2; // derived on demand
    dynamic_array<int32_t> m_Skin1;      // derived on demand
    int32_t m_IndexFormat = kMeshIndexFormat16;
};
