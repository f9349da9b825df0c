// The Mesh's stored form: fields and alignment, raw and compressed storage (the same type tree
// for both), duplication, swapped 32-bit indices, the per-channel layout of old files and the old
// submesh strip flag, baked collision bytes handed to physics, and blend shapes refused at load.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/Graphics/Mesh/MeshStoredFormTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/RecordingPhysics.h"

using namespace MeshStoredFormTest;

namespace
{
// The type argument of ObjectTransferVia. The string equals what GetTypeString returns in the
// hand-written Mesh records below, so records and wrapped meshes carry the same type name.
struct MeshName
{
    static constexpr const char* kTypeName = "Mesh";
};
using MeshVia = ObjectTransferVia<MeshName>;

class MeshTransferTest : public MeshFixture
{
};

// Walks the tree depth first, a node before its children, and writes one line per node. Level,
// name, type, size, meta flags and version all go in, so a change in any of them shows up as a
// text difference.
void DumpTree(const TypeTreeCursor& node, std::ostringstream& out)
{
    const TypeTreeNode& n = node.GetNode();
    out << int(n.m_Level) << ' ' << node.Name() << ' ' << node.Type() << ' ' << n.m_ByteSize << ' ' << n.m_MetaFlag << ' ' << n.m_Version << '\n';
    for (TypeTreeCursor child = node.Children(); !child.IsNull(); child = child.Next())
        DumpTree(child, out);
}

// Stores the mesh and keeps only its type tree. The stored values play no part, so two meshes with
// different content give equal text as long as their layout agrees.
std::string TreeText(Mesh& mesh)
{
    MeshVia via{&mesh};
    StoredObject stored = Store(via);
    std::ostringstream out;
    DumpTree(stored.tree.Root(), out);
    return out.str();
}

// The stored submesh of the first layout: a strip flag instead of the topology.
struct StoredSubMeshV1
{
    // The defaults describe one triangle of three indices and three vertices. The flag isTriStrip
    // = 1 is what the version 5 read must turn into kPrimitiveTriangleStrip.
    UInt32 firstByte = 0, indexCount = 3, isTriStrip = 1, triangleCount = 1, firstVertex = 0, vertexCount = 3;
    Vector3f center, extent;
    static const char* GetTypeString() { return "SubMesh"; }
    template<class T>
    void Transfer(T& t)
    {
        // Marks the record as older than the current submesh, whose stored version is 2. The
        // version has to tell them apart, because both records take 48 bytes: here six 4-byte
        // fields and two vectors of 12 bytes.
        t.SetVersion(1);
        t.Transfer(firstByte, "firstByte");
        t.Transfer(indexCount, "indexCount");
        t.Transfer(isTriStrip, "isTriStrip");
        t.Transfer(triangleCount, "triangleCount");
        t.Transfer(firstVertex, "firstVertex");
        t.Transfer(vertexCount, "vertexCount");
        t.Transfer(center, "m_Center");
        t.Transfer(extent, "m_Extent");
    }
};

// A Mesh of version 5: geometry in one array per channel.
struct StoredLegacyMesh
{
    std::string name = "old";
    // One strip submesh is present from the start, so the read of this record must end with a
    // submesh count of exactly 1.
    std::vector<StoredSubMeshV1> subMeshes = {StoredSubMeshV1{}};
    UInt8 compression = 0;
    std::vector<Vector3f> vertices, normals;
    std::vector<Vector2f> uv;
    static const char* GetTypeString() { return "Mesh"; }
    template<class T>
    void Transfer(T& t)
    {
        // A current Mesh stores version 8. This record has neither m_VertexData nor
        // m_CompressedMesh, so its geometry can only come from the three channel arrays.
        t.SetVersion(5);
        t.Transfer(name, "m_Name");
        t.Transfer(subMeshes, "m_SubMeshes");
        t.Transfer(compression, "m_MeshCompression");
        t.Transfer(vertices, "m_Vertices");
        t.Transfer(uv, "m_UV");
        t.Transfer(normals, "m_Normals");
    }
};

// Index storage only, to be byte-swapped by hand.
struct StoredIndices
{
    UInt8 compression = 0;
    SInt32 indexFormat = 1;
    // Two 32-bit indices made of eight different byte values, so the result shows the width of the
    // swap: 4-byte units turn 1, 2, 3, 4 into 4, 3, 2, 1, while 2-byte units would give 2, 1, 4,
    // 3.
    std::vector<UInt8> indices = {1, 2, 3, 4, 5, 6, 7, 8};
    static const char* GetTypeString() { return "Mesh"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(8);
        t.Transfer(compression, "m_MeshCompression");
        // Pads the single compression byte to four. The index format then lies at bytes 4 to 7,
        // the array count at 8 to 11 and the indices from 12 on; the swap test reverses bytes at
        // these fixed offsets.
        t.Align();
        t.Transfer(indexFormat, "m_IndexFormat");
        t.Transfer(indices, "m_IndexBuffer");
    }
};

// What a level-2 stream keeps in the raw fields.
struct RawFieldsProbe
{
    // Starts with one byte, so finding the array empty after the read proves that the stored empty
    // array was really read into it.
    std::vector<UInt8> indices = {9};
    VertexData vertices{kMemTempAlloc};
    static const char* GetTypeString() { return "Mesh"; }
    template<class T>
    void Transfer(T& t)
    {
        // Just two of the Mesh's fields are requested. The checked read finds them through the
        // stored tree, so the probe need not repeat the fields between them.
        t.Transfer(indices, "m_IndexBuffer");
        t.Transfer(vertices, "m_VertexData");
    }
};

// Copies into a std::vector, which compares by value with initializer lists and prints its
// elements when an expectation fails.
std::vector<uint8_t> Bytes(const dynamic_array<uint8_t>& a)
{
    return std::vector<uint8_t>(a.begin(), a.end());
}
} // namespace

TEST_F(MeshTransferTest, TheStoredFormHoldsItsFieldsInOrderWithOneTreeForBothStorages)
{
    Mesh* mesh = MakeRichMesh();
    MeshVia via{mesh};
    StoredObject stored = Store(via);
    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, 8);
    // The order matters as much as the names, because the loop walks the root's children in step
    // with this list. A field that is added, removed or moved in the Mesh must be changed here
    // too.
    const char* const names[] = {"m_Name", "m_SubMeshes", "m_Shapes", "m_BindPose", "m_BoneNameHashes", "m_RootBoneNameHash",
        "m_MeshCompression", "m_IsReadable", "m_KeepVertices", "m_KeepIndices", "m_IndexFormat", "m_IndexBuffer", "m_Skin", "m_VertexData",
        "m_CompressedMesh", "m_LocalAABB", "m_MeshUsageFlags", "m_BakedConvexCollisionMesh", "m_BakedTriangleCollisionMesh"};
    TypeTreeCursor child = stored.tree.Root().Children();
    for (const char* name : names)
    {
        // Stops the test before a null cursor is used, and names the first field the tree lacks.
        ASSERT_FALSE(child.IsNull()) << name;
        EXPECT_STREQ(child.Name(), name);
        // Alignment is demanded of these two fields only. For the others nothing is checked, so an
        // extra align flag elsewhere would not fail here.
        const bool aligns = std::string(name) == "m_KeepIndices" || std::string(name) == "m_VertexData";
        if (aligns)
        {
            EXPECT_NE(child.GetNode().m_MetaFlag & kMetaAlignAfter, 0u) << name;
        }
        child = child.Next();
    }
    // No child may be left after the last name, so a field appended at the end is noticed as well.
    EXPECT_TRUE(child.IsNull());
    EXPECT_EQ(stored.tree.Root().FindChild("m_SubMeshes.Array.data").GetNode().m_Version, 2);
    EXPECT_EQ(stored.tree.Root().FindChild("m_SubMeshes.Array.data").GetNode().m_ByteSize, 48);
    EXPECT_EQ(stored.tree.Root().FindChild("m_Skin.Array.data").GetNode().m_ByteSize, 32);

    // The tree at the mesh's initial level serves as the reference. The packed record and the raw
    // fields must both appear in it at each level, or the text would change when the level does.
    const std::string rawTree = TreeText(*mesh);
    for (int level = 1; level <= 3; ++level)
    {
        mesh->SetMeshCompression(uint8_t(level));
        EXPECT_EQ(TreeText(*mesh), rawTree) << level;
    }
}

TEST_F(MeshTransferTest, ACompressedMeshRoundTripsThroughThePackedRecordAndADuplicateStaysExact)
{
    Mesh* source = MakeRichMesh();
    source->SetMeshCompression(2);
    const std::vector<uint8_t> bytes = WriteObject(*source);

    // The raw fields are empty placeholders; the geometry is in the packed record.
    MeshVia via{source};
    StoredObject stored = Store(via);
    RawFieldsProbe probe;
    // The tree comes from Store and the bytes from WriteObject. They fit together because both
    // were made from the same mesh at level 2.
    CheckedRead(stored.tree, bytes, probe);
    EXPECT_TRUE(probe.indices.empty());
    EXPECT_EQ(probe.vertices.GetVertexCount(), 0u);

    Mesh* back = MakeMesh();
    ReadObject(*back, bytes);
    EXPECT_EQ(back->GetMeshCompression(), 2);
    // Asserted rather than expected, since the loop below relies on 16 entries.
    ASSERT_EQ(back->GetVertexCount(), 16u);
    // Index packing loses nothing, so the bytes must match exactly. The weights below are compared
    // in their quantised form instead.
    EXPECT_EQ(Bytes(back->GetSharedData().m_IndexBuffer), Bytes(source->GetSharedData().m_IndexBuffer));
    ASSERT_EQ(back->GetSkinWeightCount(), 16u);
    for (uint32_t v = 0; v < 16; ++v)
    {
        EXPECT_EQ(back->GetBoneWeights()[v].boneIndex[0], source->GetBoneWeights()[v].boneIndex[0]);
        // A packed weight comes back as a whole number of 31sts. Here it is 23/31, about 0.742,
        // and multiplying by 31 gives 23 again.
        EXPECT_FLOAT_EQ(back->GetBoneWeights()[v].weight[0] * 31.0f, 23.0f);
    }
    const VertexData& vertices = back->GetVertexData();
    // Unpacking yields each present channel in its default format and dimension. Channels the mesh
    // lacks are skipped, since they have no format to compare.
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!vertices.HasChannel(c))
            continue;
        EXPECT_EQ(vertices.GetChannel(c).format, kDefaultChannelFormats[c].format) << c;
        EXPECT_EQ(vertices.GetChannel(c).dimension, kDefaultChannelFormats[c].dimension) << c;
    }
    EXPECT_EQ(back->GetBindPoseCount(), 2u);

    // The checked reader takes the same branch; without the packed record the geometry stays.
    Mesh* checked = MakeMesh();
    MeshVia checkedVia{checked};
    CheckedRead(stored.tree, bytes, checkedVia);
    EXPECT_EQ(checked->GetVertexCount(), 16u);
    {
        StoredLegacyMesh shape; // a Mesh tree with neither the vertex data nor the packed record
        // The level claims compression although the record holds no packed geometry, so the level
        // alone must not make the reader clear the mesh.
        shape.compression = 2;
        StoredObject legacy = Store(shape);
        Mesh* kept = MakeQuadLike();
        MeshVia keptVia{kept};
        CheckedRead(legacy.tree, legacy.bytes, keptVia);
        // The mesh had four vertices before the read. The record's channel arrays are empty, and
        // neither they nor the level 2 may remove them.
        EXPECT_EQ(kept->GetVertexCount(), 4u);
    }

    // Duplication writes the raw fields whatever the level: the copy is exact and its bytes are
    // the raw mesh's apart from the level itself.
    const std::vector<uint8_t> duplicate = WriteObject(*source, kTransferCloneSkipComponents);
    Mesh* copy = MakeMesh("rich");
    ReadObject(*copy, duplicate, kTransferCloneSkipComponents);
    // Writing the copy again must give the same bytes, which covers every field of the duplicate
    // at once.
    EXPECT_EQ(WriteObject(*copy, kTransferCloneSkipComponents), duplicate);
    // Level 0 makes the ordinary write use the raw fields too, so its bytes can be set against the
    // duplicate made at level 2.
    source->SetMeshCompression(0);
    std::vector<uint8_t> raw = WriteObject(*source);
    // The loop below indexes both arrays with one counter, so unequal sizes must end the test
    // first.
    ASSERT_EQ(raw.size(), duplicate.size());
    size_t differing = 0;
    for (size_t i = 0; i < raw.size(); ++i)
        differing += raw[i] != duplicate[i] ? 1 : 0;
    // The single differing byte is the stored level: 0 in the raw bytes, 2 in the duplicate.
    EXPECT_EQ(differing, 1u);
    EXPECT_EQ(Bytes(copy->GetSharedData().m_IndexBuffer), Bytes(source->GetSharedData().m_IndexBuffer));
    EXPECT_EQ(std::memcmp(copy->GetVertexData().GetDataPtr(), source->GetVertexData().GetDataPtr(), source->GetVertexData().GetDataSize()), 0);
}

TEST_F(MeshTransferTest, SwappedIndicesOldLayoutsAndBakedCollisionBytes)
{
    // 32-bit indices read with the other byte order are swapped as 4-byte units.
    {
        StoredIndices shape;
        StoredObject stored = Store(shape);
        std::vector<uint8_t> swapped = stored.bytes;
        // Only the multi-byte values outside the index data are reversed by hand. The index bytes
        // stay as written, so their new order after the read is the reader's own work.
        std::reverse(swapped.begin() + 4, swapped.begin() + 8);  // index format
        std::reverse(swapped.begin() + 8, swapped.begin() + 12); // byte count
        Mesh* mesh = MakeMesh();
        MeshVia via{mesh};
        CheckedRead(stored.tree, swapped, via, kTransferSwapBytes);
        EXPECT_EQ(mesh->GetIndexFormat(), 1);
        EXPECT_EQ(Bytes(mesh->GetSharedData().m_IndexBuffer), (std::vector<uint8_t>{4, 3, 2, 1, 8, 7, 6, 5}));
    }

    // Version 5: ten vertices and normals, seven texture coordinates; the old strip flag.
    StoredLegacyMesh legacy;
    for (int i = 0; i < 10; ++i)
    {
        legacy.vertices.push_back(Vector3f(float(i), 0, 0));
        legacy.normals.push_back(Vector3f(0, 0, 1));
        // The texture coordinates end three short of the vertex count. The last one supplied, at
        // index 6, is 0.6 and is checked below; the vertices after it have no stored value.
        if (i < 7)
            legacy.uv.push_back(Vector2f(float(i) / 10.0f, 1));
    }
    StoredObject stored = Store(legacy);
    // The first pass reads into a new mesh, the second into one that already has ten vertices, so
    // a matching count must not be taken as a reason to keep the old layout.
    for (const bool halfNormals : {false, true})
    {
        SCOPED_TRACE(halfNormals);
        Mesh* mesh = MakeMesh();
        if (halfNormals) // the same count and channels, normals in another format: still rewritten
        {
            const ChannelFormat formats[kShaderChannelCount] = {{kVertexFormatFloat, 3}, {kVertexFormatFloat16, 4}, {kVertexFormatColor, 4},
                {kVertexFormatFloat, 2}, {kVertexFormatFloat, 2}, {kVertexFormatFloat, 2}, {kVertexFormatFloat, 2}, {kVertexFormatFloat, 4}};
            // The mask 0x0B is 1 + 2 + 8: position, normal and the first texture coordinate, the
            // same channels the old record fills. Only the normal's format, four half floats,
            // differs from the result expected below.
            mesh->ResizeVertices(10, 0x0B, 0x0B, formats, mesh->GetStreamsLayout());
        }
        MeshVia via{mesh};
        CheckedRead(stored.tree, stored.bytes, via);
        ASSERT_EQ(mesh->GetVertexCount(), 10u);
        EXPECT_EQ(mesh->GetAvailableChannels(), kShaderChannelMaskVertex | kShaderChannelMaskNormal | kShaderChannelMaskTexCoord0);
        const VertexData& v = mesh->GetVertexData();
        EXPECT_EQ(v.GetChannel(kShaderChannelNormal).format, kVertexFormatFloat);
        EXPECT_EQ(v.MakeStrideIterator<const Vector3f>(kShaderChannelVertex)[9].x, 9.0f);
        EXPECT_EQ(v.MakeStrideIterator<const Vector3f>(kShaderChannelNormal)[9].z, 1.0f);
        EXPECT_EQ(v.MakeStrideIterator<const Vector2f>(kShaderChannelTexCoord0)[6].x, 0.6f);
        ASSERT_EQ(mesh->GetSubMeshCount(), 1u);
        EXPECT_EQ(mesh->GetSubMesh(0).topology, kPrimitiveTriangleStrip);
    }

    // Each non-empty baked array asks physics once, convex as kind 1 and triangles as kind 0.
    RecordingPhysics physics;
    // Both baked arrays are empty in this mesh, so its bytes end in two zero counts of four bytes
    // each, and reading them must cause no call to physics.
    Mesh* source = MakeQuadLike();
    std::vector<uint8_t> bytes = WriteObject(*source);
    ASSERT_GE(bytes.size(), 8u);
    Mesh* none = MakeMesh();
    ReadObject(*none, bytes);
    EXPECT_TRUE(physics.bakedCalls.empty());
    // Cuts off the two empty counts so that filled arrays can take their place. This works only
    // while the baked arrays are the last two fields, convex before triangles.
    bytes.resize(bytes.size() - 8);
    // Each array is a 4-byte count, its data and padding to four bytes: 3, then A B C and one
    // zero, followed by 2, then D E and two zeros.
    for (uint8_t b : {3, 0, 0, 0, 0xA, 0xB, 0xC, 0, 2, 0, 0, 0, 0xD, 0xE, 0, 0})
        bytes.push_back(b);
    Mesh* baked = MakeMesh();
    ReadObject(*baked, bytes);
    ASSERT_EQ(physics.bakedCalls.size(), 2u);
    for (const RecordingPhysics::BakedCall& call : physics.bakedCalls)
        EXPECT_EQ(call.bytes, call.convex ? (std::vector<uint8_t>{0xA, 0xB, 0xC}) : (std::vector<uint8_t>{0xD, 0xE}));
    // With exactly two calls, unequal flags mean one convex and one triangle call. Their order is
    // left open.
    EXPECT_NE(physics.bakedCalls[0].convex, physics.bakedCalls[1].convex);
    EXPECT_EQ(baked->GetVertexCount(), 4u);
}

TEST_F(MeshTransferTest, BlendShapesThatReachPastTheirArraysAreDroppedAtLoad)
{
    const struct
    {
        const char* what;
        // The quad has four vertices, so index 3 is the highest valid one and 4 is the first that
        // must be refused.
        uint32_t index, firstVertex, vertexCount;
        // Each case stores a single frame. A frameCount of 2 therefore reaches past the frames,
        // and a frameIndex of -1 starts before them.
        int32_t frameIndex, frameCount;
        size_t fullWeights;
    } cases[] = {
        {"sound", 3, 0, 1, 0, 1, 1},
        {"vertex index at the count", 4, 0, 1, 0, 1, 1},
        {"frame past the displacements", 0, 0, 2, 0, 1, 1},
        {"channel past the frames", 0, 0, 1, 0, 2, 1},
        {"negative first frame", 0, 0, 1, -1, 1, 1},
        {"full weights not one per frame", 0, 0, 1, 0, 1, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Mesh* source = MakeQuadLike("shaped");
        BlendShapeData& shapes = source->GetBlendShapeData();
        BlendShapeVertex vertex;
        vertex.index = c.index;
        // One displacement is stored whatever the case says, so a frame with vertexCount 2 claims
        // one that does not exist.
        shapes.vertices.push_back(vertex);
        shapes.shapes.push_back(MeshBlendShape{c.firstVertex, c.vertexCount, false, false});
        MeshBlendShapeChannel channel;
        channel.name = InternedString("Smile", kMemTempAlloc);
        channel.frameIndex = c.frameIndex;
        channel.frameCount = c.frameCount;
        shapes.channels.push_back(channel);
        for (size_t i = 0; i < c.fullWeights; ++i)
            shapes.fullWeights.push_back(100.0f);
        const std::vector<uint8_t> bytes = WriteObject(*source);
        Mesh* back = MakeMesh();
        // Opened after the write, so the count covers only what the load reports.
        LogCapture log;
        ReadObject(*back, bytes);
        const bool sound = std::string(c.what) == "sound";
        EXPECT_EQ(log.Count("Mesh 'shaped' has invalid blend shape data"), sound ? 0u : 1u);
        // One bad reference drops the blend shape data as a whole, channels and displacements
        // alike, while the mesh's four vertices stay.
        EXPECT_EQ(back->GetBlendShapeData().GetChannelCount(), sound ? 1u : 0u);
        EXPECT_EQ(back->GetBlendShapeData().vertices.size(), sound ? 1u : 0u);
        EXPECT_EQ(back->GetVertexCount(), 4u);
    }
}
