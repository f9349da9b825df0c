// The stored form of a Mesh in every transfer kind: the submeshes, blend shapes, bind poses and
// bone names, the storage settings, the raw geometry (index bytes, bone weights, vertex data), the
// compressed geometry record, the bounds, the physics usage and the baked collision bytes.
// A mesh saved at a compression level keeps its geometry only in the compressed record (the raw
// fields hold empty placeholders); a duplicate always goes raw so that the copy is exact. Files of
// the older per-channel layout are read into the default channel formats.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/PackedBitVector.h"
#include "Runtime/Graphics/Mesh/SubMeshTransfer.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/FieldTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

namespace MeshTransferDetail
{
// Written with every mesh. On a checked read the stored version decides the geometry layout: 5 or
// lower goes through TransferLegacyGeometry.
constexpr int kMeshVersion = 8;

// Top-level fields of the stored form carry the internal-field flag; nested fields none.
constexpr TransferMetaFlags kTopLevel = kMetaInternalField;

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
        // Two 4-byte numbers and two flag bytes make 10 bytes; the alignment brings each record to
        // 12, so the next one starts on a 4-byte boundary.
        transfer.Align();
    }
};

// Mirrors MeshBlendShapeChannel with the name held as an ordinary string, because the channel's
// own name is an interned string that has to be made with a memory label when it is read.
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
    // A reference to the mesh's own shapes: vertices and full weights are transferred in place,
    // while frames and channels pass through the temporary arrays in Transfer.
    BlendShapeData& data;
    MemLabelId label;
    static const char* GetTypeString() { return "BlendShapeData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        dynamic_array<StoredBlendShape> shapes(kMemTempAlloc);
        dynamic_array<StoredBlendShapeChannel> channels(kMemTempAlloc);
        // Runs for every transfer that does not read. A reading transfer starts with empty arrays,
        // fills them below and copies them back afterwards.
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
            // The old frames are dropped first, so reading into a mesh that already has shapes
            // replaces them and does not append.
            data.shapes.clear();
            for (const StoredBlendShape& shape : shapes)
                data.shapes.push_back(shape.shape);
            data.channels.clear();
            for (const StoredBlendShapeChannel& stored : channels)
            {
                MeshBlendShapeChannel channel;
                // The temporary string goes away at the end of this function, so the name is
                // interned under the label that Mesh::Transfer passed in.
                channel.name = InternedString(stored.name.c_str(), label);
                channel.nameHash = stored.nameHash;
                channel.frameIndex = stored.frameIndex;
                channel.frameCount = stored.frameCount;
                data.channels.push_back(channel);
            }
        }
    }
};
// The per-channel arrays of meshes stored before the vertex data record existed.
struct LegacyGeometry
{
    // An empty array means the mesh had no such channel; TransferLegacyGeometry builds its channel
    // mask from that.
    dynamic_array<Vector3f> vertices{kMemTempAlloc};
    dynamic_array<Vector2f> uv{kMemTempAlloc};
    dynamic_array<Vector2f> uv1{kMemTempAlloc};
    dynamic_array<Vector4f> tangents{kMemTempAlloc};
    dynamic_array<Vector3f> normals{kMemTempAlloc};
    dynamic_array<ColorRGBA32> colors{kMemTempAlloc};

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertices, "m_Vertices");
        transfer.Transfer(uv, "m_UV");
        transfer.Transfer(uv1, "m_UV1");
        transfer.Transfer(tangents, "m_Tangents");
        transfer.Transfer(normals, "m_Normals");
        transfer.Transfer(colors, "m_Colors");
    }
};

// Copies raw bytes, so the channel must already have the format and size of T.
// TransferLegacyGeometry sees to that by bringing the channels to the default formats before it
// calls this.
template<class T>
void CopyLegacyChannel(VertexData& vertices, ShaderChannel channel, const dynamic_array<T>& values)
{
    const StrideIterator<T> it = vertices.MakeStrideIterator<T>(channel);
    // Stops at the shorter of the two: 80 stored values for 100 vertices write the first 80, and
    // 120 values write 100. A channel the mesh lacks gives a null iterator, and nothing is copied.
    const size_t count = values.size() < vertices.GetVertexCount() ? values.size() : vertices.GetVertexCount();
    for (size_t i = 0; i < count && !it.IsNull(); ++i)
        std::memcpy(&it[i], &values[i], sizeof(T));
}

// True when every frame's displacements, every channel's frames and every displaced vertex exist.
bool BlendShapesFit(const BlendShapeData& shapes, uint32_t vertexCount)
{
    // The full weights run parallel to the frames, one weight for each frame.
    if (shapes.fullWeights.size() != shapes.shapes.size())
        return false;
    for (const BlendShapeVertex& v : shapes.vertices)
        if (v.index >= vertexCount)
            return false;
    // The sum is taken in 64 bits: a first vertex of 0xFFFFFFFF with a count of 2 would wrap to 1
    // in 32 bits and pass the test.
    for (const MeshBlendShape& frame : shapes.shapes)
        if (uint64_t(frame.firstVertex) + frame.vertexCount > shapes.vertices.size())
            return false;
    // Both numbers are signed in the stored form, so negatives are refused before the range is
    // compared. A range may end exactly at the frame count: index 3 with 2 frames fits when there
    // are 5.
    for (const MeshBlendShapeChannel& channel : shapes.channels)
        if (channel.frameIndex < 0 || channel.frameCount < 0 || int64_t(channel.frameIndex) + channel.frameCount > int64_t(shapes.shapes.size()))
            return false;
    return true;
}
} // namespace MeshTransferDetail

// These traits specialisations have to be declared before anything instantiates the transfer of an
// array of the type, so they stand ahead of Mesh::Transfer.
template<>
struct SerializeTraits<BlendShapeVertex>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsContainer = false;
    // Three vectors of 12 bytes and a 4-byte index. This has to follow the fields listed in
    // Transfer when one is added or removed.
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
struct SerializeTraits<BoneWeights4>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsContainer = false;
    // Four 4-byte weights and four 4-byte bone indices. All weights go before all indices, and the
    // field names spell out the array elements.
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

// One body serves reading, writing and the other transfer kinds, so the order of the calls is the
// stored order. Fields that steer later ones, such as the compression level, have to stay ahead of
// them.
template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    using namespace MeshTransferDetail;
    // A read writes straight into the shared data, so the mesh needs its own copy first. The
    // reference to that data is taken only afterwards, as unsharing may put another object behind
    // m_SharedData.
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

    transfer.Transfer(m_MeshCompression, "m_MeshCompression", kTopLevel);
    transfer.Transfer(m_IsReadable, "m_IsReadable", kTopLevel);
    transfer.Transfer(m_KeepVertices, "m_KeepVertices", kTopLevel);
    transfer.Transfer(m_KeepIndices, "m_KeepIndices", kTopLevel);
    // The settings before this are small fields; padding here puts the index format on an aligned
    // position.
    transfer.Align();

    // Version queries, byte swapping and the test for a missing field are used with the type-tree
    // reader only. The constexpr branches keep those calls from being compiled for the other
    // transfer kinds.
    constexpr bool kChecked = std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>;
    // On a read the level has just been loaded, so this follows the stored mesh, not the object's
    // earlier state. A mesh at level 2 goes compressed when saved, but raw when the clone flag is
    // set.
    const bool raw = m_MeshCompression == 0 || (transfer.GetFlags() & kTransferCloneSkipComponents) != 0;
    transfer.Transfer(data.m_IndexFormat, "m_IndexFormat", kTopLevel);
    if (raw)
    {
        ::TransferAlignedArray(transfer, data.m_IndexBuffer, "m_IndexBuffer", CommonString::k_vector, kTopLevel);
        // The indices travel as plain bytes, so the transfer cannot swap them itself. The index
        // format was read just above and is in place when they are swapped here.
        if constexpr (kChecked)
            if (transfer.ConvertEndianess())
                SwapIndexEndianess();
        ::TransferAlignedArray(transfer, data.m_Skin, "m_Skin", CommonString::k_vector, kTopLevel);
        bool legacy = false;
        if constexpr (kChecked)
            legacy = transfer.IsVersionSmallerOrEqual(5);
        // Old meshes have separate channel arrays in place of the vertex data record, so exactly
        // one of the two is read.
        if (legacy)
        {
            if constexpr (kChecked)
                TransferLegacyGeometry(transfer);
        }
        else
        {
            // The vertex data gets its own swap for the same reason as the indices: only the mesh
            // knows how wide the components in its bytes are.
            transfer.Transfer(data.m_VertexData, "m_VertexData", kTopLevel);
            if constexpr (kChecked)
                if (transfer.ConvertEndianess())
                    data.m_VertexData.SwapEndianess();
        }
    }
    else
    {
        // The placeholders repeat the names and order of the raw branch, so both forms have the
        // same fields. Whatever a read puts in them is dropped, and the mesh's geometry comes from
        // the compressed record below.
        dynamic_array<UInt8> indices(kMemTempAlloc);
        dynamic_array<BoneWeights4> skin(kMemTempAlloc);
        VertexData vertices(kMemTempAlloc);
        ::TransferAlignedArray(transfer, indices, "m_IndexBuffer", CommonString::k_vector, kTopLevel);
        ::TransferAlignedArray(transfer, skin, "m_Skin", CommonString::k_vector, kTopLevel);
        transfer.Transfer(vertices, "m_VertexData", kTopLevel);
    }
    transfer.Align();

    // The record is transferred in both cases and stays empty when a raw mesh is written.
    // Compression reads from this mesh and leaves its geometry as it was.
    CompressedMesh compressed;
    if constexpr (TransferFunction::IsWriting())
        if (!raw)
            CompressMeshData(compressed, *this, GetMeshCompressionBits(m_MeshCompression));
    transfer.Transfer(compressed, "m_CompressedMesh", kTopLevel);
    if constexpr (TransferFunction::IsReading())
    {
        // The question is about the property transferred last, so no other transfer may come
        // between the compressed record and this test. When the record was absent, the mesh is not
        // filled from an empty one.
        bool stored = true;
        if constexpr (kChecked)
            stored = transfer.DidReadLastProperty();
        if (!raw && stored)
            DecompressMeshData(compressed, *this);
        // Checked only here because the vertex count is not known until the raw or the compressed
        // geometry is in place. On a mismatch all shapes are dropped, while the mesh itself still
        // loads.
        if (!BlendShapesFit(m_Shapes, GetVertexCount()))
        {
            ErrorString(Format("Mesh '%s' has invalid blend shape data", GetName()));
            m_Shapes.Clear();
        }
    }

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
        // The order must match the values of the collision kinds, since the loop uses the kind to
        // index both this array and the handles.
        const dynamic_array<UInt8>* baked[2] = {&bakedTriangles, &bakedConvex}; // by collision kind
        // A handle that already exists is kept, and without a physics module or without bytes the
        // handle stays null.
        for (int kind : {kCollisionMeshTriangle, kCollisionMeshConvex})
            if (physics != nullptr && !baked[kind]->empty() && m_CollisionMesh.handles[kind] == nullptr)
                m_CollisionMesh.handles[kind] = physics->CreateMeshFromBakedBytes(kind == kCollisionMeshConvex, baked[kind]->data(), baked[kind]->size());
        // The geometry may have been replaced, so both vertex and index data are marked; flags set
        // earlier are kept.
        m_DirtyFlags |= kDirtyVertexData | kDirtyIndexData;
    }
}

// The geometry of a mesh stored before version 6: one array per channel. The mesh is resized to
// the channels the arrays hold, in the default formats, whenever its count, channels or formats
// differ from that, and each array fills its channel as far as it reaches.
void Mesh::TransferLegacyGeometry(TypeTreeCheckedReadTransfer& transfer)
{
    using namespace MeshTransferDetail;
    LegacyGeometry legacy;
    legacy.Transfer(transfer);
    // The position array alone sets the vertex count; the other arrays are cut to it or fill only
    // part of their channel.
    const uint32_t n = static_cast<uint32_t>(legacy.vertices.size());
    ShaderChannelMask channels = 0;
    channels |= legacy.vertices.empty() ? 0 : kShaderChannelMaskVertex;
    channels |= legacy.normals.empty() ? 0 : kShaderChannelMaskNormal;
    channels |= legacy.colors.empty() ? 0 : kShaderChannelMaskColor;
    channels |= legacy.uv.empty() ? 0 : kShaderChannelMaskTexCoord0;
    // The second texture coordinate set is the bit after the first one.
    channels |= legacy.uv1.empty() ? 0 : (kShaderChannelMaskTexCoord0 << 1);
    channels |= legacy.tangents.empty() ? 0 : kShaderChannelMaskTangent;
    ChannelFormat formats[kShaderChannelCount];
    m_SharedData->m_VertexData.GetChannelFormats(formats);
    // Only channels present in the old arrays are compared. A difference in format or in dimension
    // alone is enough to force the resize.
    bool sameFormats = true;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if ((channels & (1u << c)) != 0)
            sameFormats = sameFormats && formats[c].format == kDefaultChannelFormats[c].format && formats[c].dimension == kDefaultChannelFormats[c].dimension;
    // A mesh with the same count and channels in other formats is resized too: the arrays are
    // written in the default formats only.
    if (n != GetVertexCount() || channels != GetAvailableChannels() || !sameFormats)
        ResizeVertices(n, channels, channels, kDefaultChannelFormats, GetStreamsLayout());
    // From here every channel that has an array is in its default format, which the raw copies
    // below depend on. For an empty array the copy count is zero, so the calls need no tests of
    // their own.
    VertexData& vertices = m_SharedData->m_VertexData;
    CopyLegacyChannel(vertices, kShaderChannelVertex, legacy.vertices);
    CopyLegacyChannel(vertices, kShaderChannelNormal, legacy.normals);
    CopyLegacyChannel(vertices, kShaderChannelTexCoord0, legacy.uv);
    CopyLegacyChannel(vertices, kShaderChannelTexCoord1, legacy.uv1);
    CopyLegacyChannel(vertices, kShaderChannelTangent, legacy.tangents);
    CopyLegacyChannel(vertices, kShaderChannelColor, legacy.colors);
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(Mesh)
