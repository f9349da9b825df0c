// The stored form of a Mesh in every transfer kind: the submeshes, blend shapes, bind poses and
// bone names, the storage settings, the raw geometry (index bytes, bone weights, vertex data), the
// compressed geometry record, the bounds, the physics usage and the baked collision bytes.
// Meshes are stored raw: the compressed record is written empty, and a stored mesh whose geometry
// lies only in that record is reported and keeps the geometry it had (this build has no decoder of
// the packed form yet); every other field still reads.
#include <cstdint>
#include <type_traits>

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/PackedBitVector.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/FieldTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Utilities/Format.h"

namespace MeshTransferDetail
{
constexpr int kMeshVersion = 8;
constexpr int kSubMeshVersion = 2;

// Top-level fields of the stored form carry the internal-field flag; nested fields none.
constexpr TransferMetaFlags kTopLevel = kMetaInternalField;

// The box as stored: centre, then half size.
struct StoredAABB
{
    AABB& box;
    static const char* GetTypeString() { return AABB::kTypeName; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(box.m_Center, "m_Center");
        transfer.Transfer(box.m_Extent, "m_Extent");
    }
};

template<class TransferFunction>
void TransferBox(TransferFunction& transfer, AABB& box, const char* name, TransferMetaFlags flags = kNoTransferMetaFlags)
{
    StoredAABB stored{box};
    transfer.Transfer(stored, name, flags);
}

// The packed geometry record. This build writes it empty and reads it only to step past it.
struct CompressedMesh
{
    PackedBitVector m_Vertices{PackedBitVector::kFloatForm};
    PackedBitVector m_UV{PackedBitVector::kFloatForm};
    PackedBitVector m_Normals{PackedBitVector::kFloatForm};
    PackedBitVector m_Tangents{PackedBitVector::kFloatForm};
    PackedBitVector m_Weights{PackedBitVector::kIntegerForm};
    PackedBitVector m_NormalSigns{PackedBitVector::kIntegerForm};
    PackedBitVector m_TangentSigns{PackedBitVector::kIntegerForm};
    PackedBitVector m_FloatColors{PackedBitVector::kFloatForm};
    PackedBitVector m_BoneIndices{PackedBitVector::kIntegerForm};
    PackedBitVector m_Triangles{PackedBitVector::kIntegerForm};
    UInt32 m_UVInfo = 0;

    static const char* GetTypeString() { return "CompressedMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_FloatColors, "m_FloatColors");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
        transfer.Transfer(m_UVInfo, "m_UVInfo");
    }

    bool HoldsGeometry() const { return m_Vertices.m_NumItems != 0 || m_Triangles.m_NumItems != 0; }
};

// A blend-shape frame as stored: 12 bytes, the two flags padded.
struct StoredBlendShape
{
    MeshBlendShape shape;
    static const char* GetTypeString() { return "MeshBlendShape"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(shape.firstVertex, "firstVertex");
        transfer.Transfer(shape.vertexCount, "vertexCount");
        transfer.Transfer(shape.hasNormals, "hasNormals");
        transfer.Transfer(shape.hasTangents, "hasTangents");
        transfer.Align();
    }
};

struct StoredBlendShapeChannel
{
    core::string name;
    UInt32 nameHash = 0;
    SInt32 frameIndex = 0;
    SInt32 frameCount = 0;
    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(nameHash, "nameHash");
        transfer.Transfer(frameIndex, "frameIndex");
        transfer.Transfer(frameCount, "frameCount");
    }
};

// The blend shapes as stored: four arrays; the frames and channels go through stored records.
struct StoredBlendShapeData
{
    BlendShapeData& data;
    MemLabelId label;
    static const char* GetTypeString() { return "BlendShapeData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        dynamic_array<StoredBlendShape> shapes(kMemTempAlloc);
        dynamic_array<StoredBlendShapeChannel> channels(kMemTempAlloc);
        if constexpr (!TransferFunction::IsReading())
        {
            for (const MeshBlendShape& shape : data.shapes)
                shapes.push_back(StoredBlendShape{shape});
            for (const MeshBlendShapeChannel& channel : data.channels)
                channels.push_back(
                    StoredBlendShapeChannel{core::string(channel.name.c_str()), channel.nameHash, channel.frameIndex, channel.frameCount});
        }
        ::TransferAlignedArray(transfer, data.vertices, "vertices");
        ::TransferAlignedArray(transfer, shapes, "shapes");
        ::TransferAlignedArray(transfer, channels, "channels");
        ::TransferAlignedArray(transfer, data.fullWeights, "fullWeights");
        if constexpr (TransferFunction::IsReading())
        {
            data.shapes.clear();
            for (const StoredBlendShape& shape : shapes)
                data.shapes.push_back(shape.shape);
            data.channels.clear();
            for (const StoredBlendShapeChannel& stored : channels)
            {
                MeshBlendShapeChannel channel;
                channel.name = InternedString(stored.name.c_str(), label);
                channel.nameHash = stored.nameHash;
                channel.frameIndex = stored.frameIndex;
                channel.frameCount = stored.frameCount;
                data.channels.push_back(channel);
            }
        }
    }
};
} // namespace MeshTransferDetail

template<>
struct SerializeTraits<BlendShapeVertex>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsContainer = false;
    static constexpr size_t kMinimalByteSize = 40;
    static const char* GetTypeString() { return "BlendShapeVertex"; }
    template<class TransferFunction>
    static void Transfer(BlendShapeVertex& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.vertex, "vertex");
        transfer.Transfer(data.normal, "normal");
        transfer.Transfer(data.tangent, "tangent");
        transfer.Transfer(data.index, "index");
    }
};

template<>
struct SerializeTraits<SubMesh>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsContainer = false;
    static constexpr size_t kMinimalByteSize = 48;
    static const char* GetTypeString() { return "SubMesh"; }
    template<class TransferFunction>
    static void Transfer(SubMesh& data, TransferFunction& transfer)
    {
        transfer.SetVersion(MeshTransferDetail::kSubMeshVersion);
        transfer.Transfer(data.firstByte, "firstByte");
        transfer.Transfer(data.indexCount, "indexCount");
        SInt32 topology = static_cast<SInt32>(data.topology);
        transfer.Transfer(topology, "topology");
        transfer.Transfer(data.baseVertex, "baseVertex");
        transfer.Transfer(data.firstVertex, "firstVertex");
        transfer.Transfer(data.vertexCount, "vertexCount");
        MeshTransferDetail::TransferBox(transfer, data.localAABB, "localAABB");
        if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
        {
            // The first stored form had a strip flag where the topology is now.
            if (transfer.IsOldVersion(1))
            {
                UInt32 isTriStrip = 0;
                transfer.Transfer(isTriStrip, "isTriStrip");
                topology = isTriStrip != 0 ? kPrimitiveTriangleStrip : kPrimitiveTriangles;
            }
        }
        if constexpr (TransferFunction::IsReading())
            data.topology = static_cast<MeshTopology>(topology);
    }
};

template<>
struct SerializeTraits<BoneWeights4>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsContainer = false;
    static constexpr size_t kMinimalByteSize = 32;
    static const char* GetTypeString() { return "BoneWeights4"; }
    template<class TransferFunction>
    static void Transfer(BoneWeights4& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.weight[0], "weight[0]");
        transfer.Transfer(data.weight[1], "weight[1]");
        transfer.Transfer(data.weight[2], "weight[2]");
        transfer.Transfer(data.weight[3], "weight[3]");
        transfer.Transfer(data.boneIndex[0], "boneIndex[0]");
        transfer.Transfer(data.boneIndex[1], "boneIndex[1]");
        transfer.Transfer(data.boneIndex[2], "boneIndex[2]");
        transfer.Transfer(data.boneIndex[3], "boneIndex[3]");
    }
};

template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    using namespace MeshTransferDetail;
    UnshareMeshData();
    Super::Transfer(transfer);
    transfer.SetVersion(kMeshVersion);
    SharedMeshData& data = *m_SharedData;

    ::TransferAlignedArray(transfer, data.m_SubMeshes, "m_SubMeshes", CommonString::k_vector, kTopLevel);
    StoredBlendShapeData shapes{m_Shapes, GetMemoryLabel()};
    transfer.Transfer(shapes, "m_Shapes", kTopLevel);
    ::TransferAlignedArray(transfer, data.m_BindPose, "m_BindPose", CommonString::k_vector, kTopLevel);
    ::TransferAlignedArray(transfer, m_BoneNameHashes, "m_BoneNameHashes", CommonString::k_vector, kTopLevel);
    transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", kTopLevel);

    // Meshes are written raw (the packed form has no encoder here), so what is written says so.
    UInt8 compression = m_MeshCompression;
    if constexpr (TransferFunction::IsWriting())
        compression = 0;
    transfer.Transfer(compression, "m_MeshCompression", kTopLevel);
    if constexpr (TransferFunction::IsReading())
        m_MeshCompression = compression;
    transfer.Transfer(m_IsReadable, "m_IsReadable", kTopLevel);
    transfer.Transfer(m_KeepVertices, "m_KeepVertices", kTopLevel);
    transfer.Transfer(m_KeepIndices, "m_KeepIndices", kTopLevel);
    transfer.Align();

    const bool raw = compression == 0 || (transfer.GetFlags() & kTransferCloneSkipComponents) != 0;
    transfer.Transfer(data.m_IndexFormat, "m_IndexFormat", kTopLevel);
    if (raw)
    {
        ::TransferAlignedArray(transfer, data.m_IndexBuffer, "m_IndexBuffer", CommonString::k_vector, kTopLevel);
        ::TransferAlignedArray(transfer, data.m_Skin, "m_Skin", CommonString::k_vector, kTopLevel);
        if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
            if (transfer.ConvertEndianess())
                SwapIndexEndianess();
        transfer.Transfer(data.m_VertexData, "m_VertexData", kTopLevel);
        if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
            if (transfer.ConvertEndianess())
                data.m_VertexData.SwapEndianess();
    }
    else
    {
        dynamic_array<UInt8> indices(kMemTempAlloc);
        dynamic_array<BoneWeights4> skin(kMemTempAlloc);
        VertexData vertices(kMemTempAlloc);
        ::TransferAlignedArray(transfer, indices, "m_IndexBuffer", CommonString::k_vector, kTopLevel);
        ::TransferAlignedArray(transfer, skin, "m_Skin", CommonString::k_vector, kTopLevel);
        transfer.Transfer(vertices, "m_VertexData", kTopLevel);
    }
    transfer.Align();

    CompressedMesh compressed;
    transfer.Transfer(compressed, "m_CompressedMesh", kTopLevel);
    if constexpr (TransferFunction::IsReading())
        if (!raw && compressed.HoldsGeometry())
            ErrorString(Format("The mesh '%s' is stored compressed, which this build cannot read; it keeps no geometry.", GetName()));

    TransferBox(transfer, m_LocalAABB, "m_LocalAABB", kTopLevel);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kTopLevel);

    // Baked collision bytes are handed to the physics module as they are read; none are written.
    dynamic_array<UInt8> bakedConvex(kMemTempAlloc);
    dynamic_array<UInt8> bakedTriangles(kMemTempAlloc);
    ::TransferAlignedArray(transfer, bakedConvex, "m_BakedConvexCollisionMesh", CommonString::k_vector, kTopLevel);
    ::TransferAlignedArray(transfer, bakedTriangles, "m_BakedTriangleCollisionMesh", CommonString::k_vector, kTopLevel);
    if constexpr (TransferFunction::IsReading())
    {
        IPhysics* physics = GetIPhysics();
        const dynamic_array<UInt8>* baked[2] = {&bakedTriangles, &bakedConvex}; // by collision kind
        for (int kind : {kCollisionMeshTriangle, kCollisionMeshConvex})
            if (physics != nullptr && !baked[kind]->empty() && m_CollisionMesh.handles[kind] == nullptr)
                m_CollisionMesh.handles[kind] = physics->CreateMeshFromBakedBytes(kind == kCollisionMeshConvex, baked[kind]->data(), baked[kind]->size());
        m_DirtyFlags |= kDirtyVertexData | kDirtyIndexData;
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(Mesh)
