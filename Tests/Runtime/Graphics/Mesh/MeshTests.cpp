// The mesh asset: copy on write of its shared geometry, bounds and their abnormal values, the
// messages its users get, triangle lists and primitive counts, the upload's buffers, the
// load-time dropping of the CPU copy, and the bone queries skinning reads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/DeclarationRecordingDevice.h"

namespace
{
// A user of meshes: an object whose list a mesh links, recording what it is told.
class MeshUser : public NamedObject
{
public:
    // The list is built with this object as its owner, which is why the object itself turns up as
    // the receiver of the mesh's messages. Tests put it on the stack, outside the fixture's list
    // of owned ids.
    explicit MeshUser(MemLabelId label) : NamedObject(label), links(this) { CacheTypeIndex(); }
    UserList links;
};

// One delivered message. The pointers are compared by address and not followed, so an entry may
// outlast the objects it names.
struct Received
{
    Object* receiver;
    int messageID;
    const void* sender;
};
// Global because the message callback is a plain function with no place for a fixture pointer.
// SetUp and TearDown both empty it, so tests do not see each other's entries.
std::vector<Received> g_Received;

// Registered for all three mesh messages, and reads the payload as a pointer for each of them.
void RecordMeshMessage(Object* receiver, int messageID, MessageData& data)
{
    g_Received.push_back({receiver, messageID, data.pointerValue});
}

class MeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CleanupObjectClass();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        ASSERT_TRUE(GetTypeManager()->InitializeAllTypes());
        // The order matters: clear the handler, fill the registry, initialise from it, register
        // the callbacks, then resolve them.
        MessageHandler& handler = GetMessageHandler();
        handler.Cleanup();
        for (int i = 0; i < 3; ++i)
        {
            // The message identifiers live outside the fixture, so their ids are saved before the
            // handler is initialised with this test's own registry; TearDown puts them back.
            m_SavedIDs[i] = kMessages[i]->messageID;
            m_Registry.Add(kMessages[i]);
        }
        handler.Initialize(&ClassType::Object, &m_Registry);
        // The receiving class is NamedObject, the base of MeshUser, and the payload type is Mesh.
        for (MessageIdentifier* message : kMessages)
            handler.RegisterMessageCallback(&ClassType::NamedObject, *message, &RecordMeshMessage, &ClassType::Mesh);
        handler.ResolveCallbacks();
        g_Received.clear();
        // A test may switch capabilities such as GPU skinning, so the whole record is copied and
        // restored later.
        m_SavedCaps = GetGraphicsCaps();
        m_Previous = SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // Meshes go first, while the recording device that made their buffers and the message
        // handler that carries their deletion message are still in place.
        for (int32_t id : m_Owned)
            if (Object* o = GetInstanceIDMap()->Find(id))
                DeleteObjectInternal(o);
        SetGfxDevice(m_Previous);
        GetGraphicsCaps() = m_SavedCaps;
        GetMessageHandler().Cleanup();
        for (int i = 0; i < 3; ++i)
            kMessages[i]->messageID = m_SavedIDs[i];
        CleanupObjectClass();
        // Emptied last, because deleting the meshes above can still add entries.
        g_Received.clear();
    }

    Mesh* MakeMesh(const char* name = "m")
    {
        Object* o = Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemBaseObject, kCreateObjectDefault);
        m_Owned.push_back(o->GetInstanceID());
        Mesh* mesh = static_cast<Mesh*>(o);
        mesh->SetName(name);
        return mesh;
    }
    // A quad of two triangles (16-bit indices) at z = 0.
    Mesh* MakeQuad()
    {
        Mesh* mesh = MakeMesh("quad");
        const Vector3f positions[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        mesh->SetVertices(positions, 4);
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh->SetIndices(indices, 6, true, 0, kPrimitiveTriangles, 0));
        return mesh;
    }
    // Matches by message id, which is meaningful between the handler's initialisation in SetUp and
    // the restoring of the ids in TearDown.
    size_t CountReceived(const MessageIdentifier& message) const
    {
        size_t n = 0;
        for (const Received& r : g_Received)
            n += r.messageID == message.messageID ? 1 : 0;
        return n;
    }

    // Entry i belongs to m_SavedIDs[i]. The loops over both arrays have the count 3 written out,
    // so a new message means changing those too.
    MessageIdentifier* const kMessages[3] = {&kDidModifyMesh, &kDidModifyMeshBounds, &kDidModifyMeshDelete};
    int m_SavedIDs[3] = {};
    MessageIdentifierRegistry m_Registry;
    std::vector<int32_t> m_Owned;
    // A member of the fixture, so it outlives TearDown, where meshes are still being deleted.
    DeclarationRecordingDevice m_Device;
    GfxDevice* m_Previous = nullptr;
    GraphicsCaps m_SavedCaps;
};

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// Unused slots name bone 0 with weight 0. Weights(1, 1.0f) therefore mentions bone 0 as well, but
// gives it no influence.
BoneWeights4 Weights(int32_t a, float wa, int32_t b = 0, float wb = 0.0f)
{
    return BoneWeights4{{wa, wb, 0.0f, 0.0f}, {a, b, 0, 0}};
}

// Both first and count are in indices, not bytes: first = 5 starts reading at byte 10. The values
// are widened to 32 bits for comparing with the expected lists.
std::vector<uint32_t> Indices16(const dynamic_array<uint8_t>& bytes, size_t first, size_t count)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < count; ++i)
    {
        uint16_t v;
        // Copying the two bytes avoids reading a byte array through a uint16_t pointer.
        std::memcpy(&v, bytes.data() + (first + i) * 2, 2);
        out.push_back(v);
    }
    return out;
}
} // namespace

TEST_F(MeshTest, ChangingASharedRecordMakesAPrivateCopyAndHeldReferencesKeepTheOld)
{
    Mesh* mesh = MakeQuad();
    // Takes a second reference next to the mesh's own, and it is this sharing that makes the next
    // SetVertices copy the record.
    SharedMeshData* held = mesh->AcquireSharedMeshData();
    const Vector3f moved[] = {{5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 1, 0}};
    mesh->SetVertices(moved, 4);
    EXPECT_NE(&mesh->GetSharedData(), held) << "a private copy";
    // The mesh has let go of the old record, so the one reference left is the test's.
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(held->m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex)[0], Vector3f(0, 0, 0)) << "the held one unchanged";
    // The copy is of the whole record, yet the old one also keeps its indices, not just its
    // positions.
    EXPECT_EQ(held->GetIndexCount(), 6u);
    Vector3f now[4];
    mesh->GetVerticesCopy(now);
    EXPECT_EQ(now[0], Vector3f(5, 0, 0));
    // Gives back the test's reference; held must not be used after this.
    held->Release();

    // Alone, the record is changed in place.
    const SharedMeshData* own = &mesh->GetSharedData();
    mesh->SetVertices(moved, 4);
    // The same address shows that no copy was made, since the mesh now holds the sole reference.
    EXPECT_EQ(&mesh->GetSharedData(), own);
}

TEST_F(MeshTest, UsersAreToldOfChangesBoundsAndDeletion)
{
    Mesh* mesh = MakeQuad();
    MeshUser user(kMemDefault);
    mesh->GetUsers().AddUser(user.links);
    // Starts the count from zero, so that the numbers below belong to the SetVertices call alone.
    g_Received.clear();
    const Vector3f positions[] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    mesh->SetVertices(positions, 4);
    EXPECT_EQ(CountReceived(kDidModifyMesh), 1u);
    EXPECT_EQ(CountReceived(kDidModifyMeshBounds), 0u) << "the same count: no bounds recalculation";
    // Bounds have their own message, sent when they are recalculated. New positions with an
    // unchanged vertex count leave the old box until this call.
    mesh->RecalculateBounds();
    EXPECT_EQ(CountReceived(kDidModifyMeshBounds), 1u);
    EXPECT_EQ(mesh->GetLocalAABB().GetMax(), Vector3f(2, 2, 0));
    ASSERT_FALSE(g_Received.empty());
    // The newest entry is the bounds message just caused.
    EXPECT_EQ(g_Received.back().receiver, &user);
    EXPECT_EQ(g_Received.back().sender, mesh) << "the payload is the mesh";
    g_Received.clear();
    // The fixture still holds this mesh's id, but TearDown looks it up, finds nothing and skips
    // it.
    DeleteObjectInternal(mesh);
    EXPECT_EQ(CountReceived(kDidModifyMeshDelete), 1u);
    // The user outlives the mesh here, so its list must not keep a link to the deleted object.
    EXPECT_EQ(user.links.Size(), 0u) << "the deleted mesh unlinked its users";
}

TEST_F(MeshTest, AbnormalBoundsAndOutOfRangeIndicesEmptyTheMeshAtUpload)
{
    struct Case
    {
        const char* what;
        Vector3f corner;
        const char* message;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The second corner is finite. A box from 0 to 4e19 has its centre at 2e19, whose square,
    // 4e38, is already beyond the largest float of about 3.4e38, so a plain test for infinity or
    // NaN in the positions would let it through.
    const Case cases[] = {
        {"infinity", Vector3f(inf, 0, 0), "abnormal mesh bounds"},
        {"a centre component of 2e19", Vector3f(4e19f, 0, 0), "abnormal mesh bounds"},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = MakeMesh("bad");
        const Vector3f positions[] = {{0, 0, 0}, c.corner, {0, 1, 0}};
        mesh->SetVertices(positions, 3);
        const uint16_t indices[] = {0, 1, 2};
        mesh->SetIndices(indices, 3, true, 0, kPrimitiveTriangles, 0);
        m_Device.ClearCalls();
        // Created after the mesh is filled, so it sees just what CreateMesh reports.
        LogCapture log;
        mesh->CreateMesh();
        EXPECT_EQ(log.CountContaining("Mesh 'bad': abnormal mesh bounds - most likely it has some invalid vertices (+/-inifinity or NANs)"), 1u)
            << c.what;
        EXPECT_EQ(mesh->GetVertexCount(), 0u) << c.what;
        EXPECT_EQ(mesh->GetAvailableChannels(), 0x01u) << c.what << ": the layout stays";
        EXPECT_EQ(m_Device.Count(kGfxSlotCreateBuffer), 0u) << c.what << ": nothing uploaded";
        log.Clear();
        // The first call left no vertices, so the second has no abnormal box to complain about.
        mesh->CreateMesh();
        EXPECT_TRUE(log.Entries().empty()) << c.what << ": reported once";
    }

    // A submesh reaching past the index bytes.
    Mesh* mesh = MakeQuad();
    // Nine 16-bit indices need 18 bytes, while the quad's two triangles hold 12. The count is
    // written straight into the record because SetIndices would have stored matching data.
    mesh->GetWritableSharedData().m_SubMeshes[0].indexCount = 9;
    EXPECT_EQ(mesh->GetSubMeshIndexData(0), nullptr) << "first byte + count x index size is checked";
    LogCapture log;
    mesh->CreateMesh();
    EXPECT_EQ(log.Count("Mesh 'quad' has submesh ranges or indices outside its data"), 1u);
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
}

TEST_F(MeshTest, QuadsAndStripsGetTriangleListsAndPrimitiveCounts)
{
    struct Case
    {
        MeshTopology topology;
        std::vector<uint16_t> indices;
        std::vector<uint32_t> triangles;
    };
    // Five strip indices give three windows, the middle one with its first two indices swapped to
    // keep the winding: 0 1 2, then 2 1 3, then 2 3 4. In 0 1 1 2 both windows repeat an index and
    // vanish. Quads use whole groups of four, so the last two of six indices are dropped.
    const Case cases[] = {
        {kPrimitiveTriangleStrip, {0, 1, 2, 3, 4}, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
        {kPrimitiveTriangleStrip, {0, 1, 1, 2}, {}},
        {kPrimitiveQuads, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 0, 2, 3}},
        {kPrimitiveQuads, {0, 1, 2}, {}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.resize_uninitialized(c.indices.size() * 2);
        std::memcpy(bytes.data(), c.indices.data(), bytes.size());
        dynamic_array<SubMesh> subMeshes(kMemTempAlloc);
        SubMesh s;
        s.topology = c.topology;
        s.indexCount = uint32_t(c.indices.size());
        subMeshes.push_back(s);
        BuildTriangleListsForQuadsAndStrips(bytes, subMeshes, kMeshIndexFormat16);
        // The list is appended behind the original indices. Five of them put it at byte 10, and an
        // empty list still gets the position where it would have started.
        EXPECT_EQ(subMeshes[0].triangleFirstByte, c.indices.size() * 2);
        // Fatal on a mismatch, because the next line reads that many indices from the bytes.
        ASSERT_EQ(subMeshes[0].triangleIndexCount, c.triangles.size());
        EXPECT_EQ(Indices16(bytes, c.indices.size(), c.triangles.size()), c.triangles);
    }

    struct Count
    {
        int topology;
        uint32_t indices;
        uint32_t primitives;
    };
    // Leftover indices do not count: 7 triangle indices make 2 triangles, and 6 quad indices make
    // one quad, drawn as 2. Strips lose two indices and line strips one, without wrapping below
    // zero for 1 or 0 indices. A topology outside the known ones gives 0.
    const Count counts[] = {{kPrimitiveTriangles, 7, 2}, {kPrimitiveTriangleStrip, 5, 3}, {kPrimitiveTriangleStrip, 1, 0},
        {kPrimitiveQuads, 8, 4}, {kPrimitiveQuads, 6, 2}, {kPrimitiveLines, 5, 2}, {kPrimitiveLineStrip, 4, 3}, {kPrimitiveLineStrip, 0, 0},
        {kPrimitivePoints, 5, 5}, {99, 5, 0}};
    for (const Count& c : counts)
        EXPECT_EQ(GetPrimitiveCountForTopology(c.topology, c.indices), c.primitives) << c.topology << " x " << c.indices;

    // A quad submesh draws its triangle list without bound tessellation stages.
    Mesh* mesh = MakeMesh();
    const Vector3f positions[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh->SetVertices(positions, 4);
    const uint16_t quad[] = {0, 1, 2, 3};
    ASSERT_TRUE(mesh->SetIndices(quad, 4, true, 0, kPrimitiveQuads, 0));
    mesh->CreateMesh();
    // The second argument says whether tessellation stages are bound. Without them the draw uses
    // the list behind the four original indices, at byte 4 x 2 = 8, with 6 indices for the two
    // triangles.
    const DrawBuffersRange range = mesh->GetSubMeshDrawRange(0, false);
    EXPECT_EQ(range.topology, kPrimitiveTriangles);
    EXPECT_EQ(range.firstIndexByte, 8u);
    EXPECT_EQ(range.indexCount, 6u);
    EXPECT_EQ(mesh->GetSubMeshDrawRange(0, true).topology, kPrimitiveQuads);
}

TEST_F(MeshTest, CreateMeshMakesOneBufferPerUsedStream)
{
    struct Case
    {
        const char* what;
        bool gpuSkinning;
        bool dynamic;
    };
    const Case cases[] = {{"plain", false, false}, {"GPU skinning", true, false}, {"dynamic", false, true}};
    for (const Case& c : cases)
    {
        // Set before the mesh is made and uploaded, since the upload chooses the buffer targets by
        // it.
        GetGraphicsCaps().hasGPUSkinning = c.gpuSkinning;
        Mesh* mesh = MakeQuad();
        mesh->ResizeVertices(4, 0x05, 0, nullptr, kSplitVertexStreamsLayout); // positions in stream 0, colours in 1
        // Weights are set in all three cases, so the raw target below depends on the capability
        // and not on whether the mesh is skinned.
        mesh->SetBoneWeights(std::vector<BoneWeights4>(4, Weights(0, 1.0f)).data(), 4);
        mesh->SetBufferHints(c.dynamic, false);
        m_Device.ClearCalls();
        mesh->CreateMesh();
        std::vector<const RecordedGfxCall*> created;
        for (const RecordedGfxCall& call : m_Device.GetCalls())
            if (call.slot == kGfxSlotCreateBuffer)
                created.push_back(&call);
        // Fatal because the lines below index the list. They also rely on the order of creation:
        // stream 0, stream 1, then the indices.
        ASSERT_EQ(created.size(), 3u) << c.what << ": two streams and the indices";
        // The recorded call keeps the created buffer as its first pointer, typed const void, hence
        // the two casts.
        const GfxBufferDesc& positions = static_cast<GfxBuffer*>(const_cast<void*>(created[0]->pointers[0]))->GetDesc();
        const GfxBufferDesc& colours = static_cast<GfxBuffer*>(const_cast<void*>(created[1]->pointers[0]))->GetDesc();
        const GfxBufferDesc& indices = static_cast<GfxBuffer*>(const_cast<void*>(created[2]->pointers[0]))->GetDesc();
        // Four positions of three floats make 48 bytes. The colours take 4 x 4 = 16 bytes, and the
        // six 16-bit indices 12.
        EXPECT_EQ(positions.size, 4u * 12) << c.what;
        EXPECT_EQ(positions.stride, 12u) << c.what;
        EXPECT_EQ(colours.size, 4u * 4) << c.what;
        EXPECT_EQ(indices.size, 12u) << c.what;
        EXPECT_EQ(indices.stride, 2u) << c.what;
        // Skinning on the GPU needs raw access and a compute id for the stream it reads. Colours
        // are not skinned, so their buffer stays a plain vertex buffer even then.
        EXPECT_EQ((positions.target & kGfxBufferTargetRaw) != 0, c.gpuSkinning) << c.what;
        EXPECT_EQ(positions.computeBufferID != 0, c.gpuSkinning) << c.what;
        EXPECT_EQ(colours.target, uint32_t(kGfxBufferTargetVertex)) << c.what << ": no skinned channel";
        EXPECT_EQ(positions.usage, c.dynamic ? kGfxBufferUsageDynamic : kGfxBufferUsageStatic) << c.what;
        // The upload has to clear the two low dirty bits.
        EXPECT_EQ(mesh->GetDirtyFlags() & 3, 0) << c.what;
        EXPECT_NE(mesh->GetMeshBuffersRecord().vertexFormat, nullptr) << c.what;

        // Changed again: a dynamic buffer of the same description is rewritten in place.
        mesh->SetChannelsDirty(kShaderChannelMaskVertex, false);
        m_Device.ClearCalls();
        mesh->CreateMesh();
        // Two of the three buffers are written again. Static ones are replaced by new buffers,
        // dynamic ones updated, and the two counts together show that no buffer takes both paths.
        EXPECT_EQ(m_Device.Count(kGfxSlotCreateBuffer), c.dynamic ? 0u : 2u) << c.what;
        EXPECT_EQ(m_Device.Count(kGfxSlotUpdateBuffer), c.dynamic ? 2u : 0u) << c.what;
    }

    // Drawing: the streams, the indices and the declaration of the requested channels.
    GetGraphicsCaps().hasGPUSkinning = false;
    Mesh* mesh = MakeQuad();
    MeshDrawBuffers buffers;
    // CreateMesh is not called on this quad beforehand; asking for the buffers is enough to have
    // them filled in.
    ASSERT_TRUE(mesh->GetMeshBuffers(buffers, 0x01));
    EXPECT_EQ(buffers.vertexStreamCount, 1u);
    EXPECT_EQ(buffers.vertexStreams[0].stride, 12u);
    EXPECT_NE(buffers.indexBuffer, nullptr);
    EXPECT_NE(buffers.vertexDeclaration, nullptr);
}

TEST_F(MeshTest, AnUnreadableMeshDropsItsCpuCopyAfterLoadUnlessKeptOrSkinned)
{
    struct Case
    {
        bool keepVertices, keepIndices, skinned;
        bool vertexBytes, indexBytes;
    };
    // The two keep flags act separately, one for vertices and one for indices. Skinning keeps
    // both, even with neither flag set.
    const Case cases[] = {{false, false, false, false, false}, {true, false, false, true, false}, {false, true, false, false, true},
        {false, false, true, true, true}};
    for (const Case& c : cases)
    {
        Mesh* mesh = MakeQuad();
        if (c.skinned)
            mesh->SetBoneWeights(std::vector<BoneWeights4>(4, Weights(0, 1.0f)).data(), 4);
        // These flags have to be set before AwakeFromLoadCommon, which decides by them what to
        // drop.
        mesh->SetIsReadable(false);
        mesh->SetKeepVertices(c.keepVertices);
        mesh->SetKeepIndices(c.keepIndices);
        mesh->AwakeFromLoadCommon();
        EXPECT_EQ(mesh->GetVertexData().GetDataPtr() != nullptr, c.vertexBytes);
        // Code that asks for the count must not take it as proof that vertex bytes are present;
        // the data pointer can be null beside it.
        EXPECT_EQ(mesh->GetVertexCount(), 4u) << "the count stays";
        EXPECT_EQ(!mesh->GetSharedData().m_IndexBuffer.empty(), c.indexBytes);
        EXPECT_GT(m_Device.Count(kGfxSlotCreateBuffer), 0u) << "uploaded first";
    }
}

TEST_F(MeshTest, BoneBoundsHoldTheWeightedVerticesInBindPoseSpace)
{
    Mesh* mesh = MakeMesh();
    const Vector3f positions[] = {{0, 0, 0}, {1, 2, 3}, {-1, 0, 0}};
    // The pose for bone i moves a vertex into that bone's space, so an expected box is the
    // weighted vertices plus the bone's translation.
    const Matrix4x4f poses[] = {Translation(10, 0, 0), Translation(0, -5, 0), Translation(0, 0, 0)};
    // Vertex 2 gives bone 1 a zero weight only: bone 1 sees vertices 0 and 1; bone 2 none.
    const BoneWeights4 weights[] = {Weights(0, 0.5f, 1, 0.5f), Weights(1, 1.0f), Weights(0, 1.0f, 1, 0.0f)};
    mesh->SetVertices(positions, 3);
    mesh->SetBindPoses(poses, 3);
    mesh->SetBoneWeights(weights, 3);

    const dynamic_array<MinMaxAABB>& boxes = mesh->GetCachedBonesBounds();
    ASSERT_EQ(boxes.size(), 3u);
    // Bone 0 has vertices 0 and 2: x = 0 + 10 and -1 + 10 give the range 9 to 10. The size of a
    // weight does not scale the box; being above zero is enough.
    EXPECT_EQ(boxes[0].m_Min, Vector3f(9, 0, 0));
    EXPECT_EQ(boxes[0].m_Max, Vector3f(10, 0, 0));
    // Vertex 0 lands on (0, -5, 0) and vertex 1, at (1, 2, 3), on (1, -3, 3).
    EXPECT_EQ(boxes[1].m_Min, Vector3f(0, -5, 0));
    EXPECT_EQ(boxes[1].m_Max, Vector3f(1, -3, 3));
    // A bone without vertices still has its entry, so boxes stay aligned with bone numbers, but a
    // caller must test IsValid before using one.
    EXPECT_FALSE(boxes[2].IsValid());
    // The highest bone named is 1, so two bones are enough although there are three bind poses.
    EXPECT_TRUE(mesh->VerifyBoneIndices(2));
    EXPECT_FALSE(mesh->VerifyBoneIndices(1));
}

TEST_F(MeshTest, BadBoneIndicesAndTwoBoneWeights)
{
    LogCapture log;
    Mesh* mesh = MakeMesh();
    const Vector3f positions[] = {{0, 0, 0}, {1, 0, 0}};
    const Matrix4x4f poses[] = {Translation(0, 0, 0)};
    mesh->SetVertices(positions, 2);
    mesh->SetBindPoses(poses, 1);

    // There is one bind pose, so 0 is the sole valid bone index and 1 is the first beyond it.
    const BoneWeights4 tooHigh[] = {Weights(1, 1.0f), Weights(0, 1.0f)};
    mesh->SetBoneWeights(tooHigh, 2);
    // One bad index gives up the whole list, not just the box of that bone, so callers have to
    // handle an empty result.
    EXPECT_TRUE(mesh->GetCachedBonesBounds().empty());
    EXPECT_EQ(log.Count("Bone index is not within the number of bones."), 1u);

    const BoneWeights4 negative[] = {Weights(-1, 1.0f), Weights(0, 1.0f)};
    mesh->SetBoneWeights(negative, 2);
    // A negative index fails whatever the bone count, so 100 does not help. A check against the
    // upper limit alone would miss it.
    EXPECT_FALSE(mesh->VerifyBoneIndices(100));
    EXPECT_TRUE(mesh->GetCachedBonesBounds().empty());

    // Two bones per vertex: the first two weights normalised; two zero weights follow the first bone.
    const BoneWeights4 pairs[] = {{{0.3f, 0.3f, 0.4f, 0.0f}, {0, 0, 0, 0}}, {{0.0f, 0.0f, 1.0f, 0.0f}, {0, 0, 0, 0}}};
    mesh->SetBoneWeights(pairs, 2);
    // The argument is the number of bones per vertex, and it decides the type behind the untyped
    // pointer: 2 means BoneWeights2.
    const BoneWeights2* two = static_cast<const BoneWeights2*>(mesh->GetSkinWeights(2));
    ASSERT_NE(two, nullptr);
    // The third weight, 0.4, is dropped and the other two are divided by their sum: 0.3 / 0.6 =
    // 0.5.
    EXPECT_FLOAT_EQ(two[0].weight[0], 0.5f);
    EXPECT_FLOAT_EQ(two[0].weight[1], 0.5f);
    // Here the first two weights add up to 0, which cannot be divided by, so the vertex is given
    // wholly to its first bone.
    EXPECT_EQ(two[1].weight[0], 1.0f);
    EXPECT_EQ(two[1].weight[1], 0.0f);
    // Three bones per vertex is not a form the mesh offers, and the answer is null, not the
    // nearest form.
    EXPECT_EQ(mesh->GetSkinWeights(3), nullptr);

    // A mesh without weights uses no bone: any count holds.
    mesh->SetBoneWeights(nullptr, 0);
    EXPECT_TRUE(mesh->VerifyBoneIndices(0));
    // Four per vertex gives null as well once the weights are gone, so callers need the null check
    // for supported counts too.
    EXPECT_EQ(mesh->GetSkinWeights(4), nullptr);
}

TEST_F(MeshTest, ScriptPositionsResizeByTheTrianglesAndFillNewVertices)
{
    LogCapture log;
    const char* tooSmall = "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array.";
    const Vector3f three[] = {{0, 0, 0}, {4, 0, 0}, {0, 2, 0}};

    // Triangles using vertex 3: refused, nothing changes.
    Mesh* quad = MakeQuad();
    // The quad's second triangle uses vertex 3, and three positions would leave it pointing past
    // the end.
    quad->SetVertices(three, 3);
    EXPECT_EQ(log.Count(tooSmall), 1u);
    EXPECT_EQ(quad->GetVertexCount(), 4u);
    // Half of the original 1 x 1 quad, so the refused call has not touched the bounds either.
    EXPECT_EQ(quad->GetLocalAABB().m_Extent, Vector3f(0.5f, 0.5f, 0));

    // Triangles on vertices 0 to 2 only: the mesh shrinks and its bounds are made again.
    Mesh* triangle = MakeMesh("triangle");
    // No triangle uses the last vertex, which is what lets the mesh shrink to three.
    const Vector3f four[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {9, 9, 9}};
    triangle->SetVertices(four, 4);
    const uint16_t one[] = {0, 1, 2};
    ASSERT_TRUE(triangle->SetIndices(one, 3, true, 0, kPrimitiveTriangles, 0));
    triangle->SetVertices(three, 3);
    EXPECT_EQ(triangle->GetVertexCount(), 3u);
    // The new positions span (0, 0, 0) to (4, 2, 0), so centre and extent are both (2, 1, 0).
    // Unlike a call with an equal count, a changed count renews the boxes of the mesh and of its
    // submesh.
    EXPECT_EQ(triangle->GetLocalAABB().m_Center, Vector3f(2, 1, 0));
    EXPECT_EQ(triangle->GetSubMesh(0).localAABB.m_Extent, Vector3f(2, 1, 0));

    // Growing from no vertices fills nothing (colour bytes 0); growing from 4 makes the new ones white.
    Mesh* empty = MakeMesh("empty");
    // Gives the mesh a colour channel in its layout while it has no vertices yet.
    empty->ResizeVertices(0, kShaderChannelMaskColor);
    const Vector3f six[6] = {};
    empty->SetVertices(six, 6);
    ColorRGBA32 colors[6];
    empty->GetColors32Copy(colors);
    for (const ColorRGBA32& c : colors)
        EXPECT_EQ(c, ColorRGBA32(0, 0, 0, 0));
    const ColorRGBA32 grey[4] = {{7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}};
    quad->SetColors32(grey, 4);
    // Grows the quad from 4 to 6 vertices. Its triangles reach vertex 3 at most, so the size check
    // passes.
    quad->SetVertices(six, 6);
    quad->GetColors32Copy(colors);
    // Existing colours survive the move to the larger layout; the white fill starts at vertex 4.
    EXPECT_EQ(colors[3], ColorRGBA32(7, 7, 7, 7));
    EXPECT_EQ(colors[4], ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(colors[5], ColorRGBA32(255, 255, 255, 255));
    // The one entry is the refusal at the top, so none of the later resizes logged anything.
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST_F(MeshTest, ScriptChannelsTheirSizesDimensionsAndConversions)
{
    LogCapture log;
    Mesh* mesh = MakeQuad();
    // The components are small powers of two or zero, which a 16-bit float holds exactly. That is
    // why the read-back below can compare without a tolerance.
    const Vector3f normals[4] = {{0.5f, -0.25f, 1}, {0, 0, -1}, {0.125f, 2, -8}, {1, 1, 1}};
    // Three normals for four vertices are refused, and the refusal must not leave an empty normal
    // channel behind.
    mesh->SetNormals(normals, 3);
    EXPECT_EQ(log.Count("Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."), 1u);
    EXPECT_FALSE(mesh->HasChannel(kShaderChannelNormal));
    mesh->SetNormals(normals, 4);
    EXPECT_TRUE(mesh->HasChannel(kShaderChannelNormal));
    // Channel numbers on both sides of the valid range answer false, so callers may ask without
    // checking first.
    EXPECT_FALSE(mesh->HasChannel(-1));
    EXPECT_FALSE(mesh->HasChannel(kShaderChannelCount));

    // Half normals read back as the exact floats.
    mesh->AddChannel(kShaderChannelNormal, kVertexFormatFloat16, 3);
    // Adding a channel that exists in another format converts what it holds; the values are
    // checked after extraction.
    ASSERT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelNormal).format, kVertexFormatFloat16);
    Vector3f read[4];
    ASSERT_TRUE(mesh->ExtractChannel(kShaderChannelNormal, kVertexFormatFloat, 3, read));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(read[i], normals[i]) << i;
    // A null array with a count of 0 removes the channel and is not treated as a size mismatch.
    mesh->SetNormals(nullptr, 0);
    EXPECT_FALSE(mesh->HasChannel(kShaderChannelNormal));

    // Set 1 of three floats; read with two it gives the first two.
    const float uvs[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    mesh->SetUv(1, uvs, 3, 4);
    const ChannelInfo& channel = mesh->GetVertexData().GetChannel(kShaderChannelTexCoord1);
    EXPECT_EQ(channel.format, kVertexFormatFloat);
    EXPECT_EQ(channel.dimension, 3);
    float pairs[8];
    ASSERT_TRUE(mesh->ExtractChannel(kShaderChannelTexCoord1, kVertexFormatFloat, 2, pairs));
    // The third float of each vertex is left out, so 3, 6, 9 and 12 are missing.
    EXPECT_EQ(std::vector<float>(pairs, pairs + 8), (std::vector<float>{1, 2, 4, 5, 7, 8, 10, 11}));
    mesh->SetUv(1, uvs, 5, 4); // a dimension outside 1 to 4 does nothing
    mesh->SetUv(4, uvs, 2, 4); // as does a fifth set
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelTexCoord1).dimension, 3);
    // Five entries for four vertices are refused. Messages number the sets from one, so set 1
    // appears as uv2.
    mesh->SetUv(1, uvs, 2, 5);
    EXPECT_EQ(log.Count("Mesh.uv2 is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."), 1u);

    // An unreadable mesh's channel message names the channel and the mesh, without an instance id.
    log.Clear();
    // The same numbering applies here: TexCoord3 is reported as uv4.
    mesh->PrintErrorCantAccessChannel(kShaderChannelTexCoord3);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Not allowed to access uv4 on mesh 'quad' (isReadable is false; Read/Write must be enabled in import settings)");
    EXPECT_EQ(log.Entries()[0].instanceID, 0);
}

TEST_F(MeshTest, ScriptIndicesTheirChecksFlagsAndSubmeshRanges)
{
    LogCapture log;
    Mesh* mesh = MakeQuad();
    const uint32_t quad[] = {0, 1, 2, 3};
    struct Case
    {
        const char* what;
        const void* indices;
        uint32_t count, subMesh;
        MeshTopology topology;
        uint32_t baseVertex;
        bool ok;
        const char* message;
    };
    // With base vertex 2 the highest index reaches 2 + 2 = 4, one past the last of 4 vertices. The
    // line strip with base 1 ends at 3 and passes, and its count is free because the multiple-of-3
    // rule belongs to triangles.
    const Case cases[] = {
        {"a quad", quad, 4, 0, kPrimitiveQuads, 0, true, nullptr},
        {"four triangle indices", quad, 4, 0, kPrimitiveTriangles, 0, false,
            "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {"no indices", nullptr, 3, 0, kPrimitiveTriangles, 0, false, "failed setting triangles. triangles is NULL"},
        {"submesh 1 of 1", quad, 3, 1, kPrimitiveTriangles, 0, false, "Failed setting triangles. Submesh index is out of bounds."},
        {"base vertex past the end", quad, 3, 0, kPrimitiveTriangles, 2, false,
            "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: 4"},
        {"lines of any count", quad, 3, 0, kPrimitiveLineStrip, 1, true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        log.Clear();
        // The cases share one mesh, so this is what the last accepted case left: 4 indices from
        // the first case until the line strip replaces them.
        const uint32_t before = mesh->GetTotalIndexCount();
        // This overload takes 32-bit indices and has flags before the base vertex. The one with a
        // bool after the count takes 16-bit indices when that is true, and has no flags.
        EXPECT_EQ(mesh->SetIndices(c.indices, c.count, c.subMesh, c.topology, Mesh::kIndicesMarkCollisionDirty, c.baseVertex), c.ok);
        EXPECT_EQ(log.Entries().size(), c.ok ? 0u : 1u);
        if (c.message != nullptr)
            EXPECT_EQ(log.Count(c.message), 1u);
        EXPECT_EQ(mesh->GetTotalIndexCount(), c.ok ? c.count : before);
    }

    // Growing submesh 1 of 3 moves submesh 2's first byte by the growth.
    mesh->SetSubMeshCount(3, false);
    const uint16_t tri[] = {0, 1, 2, 2, 3, 0};
    // Three 16-bit indices take 6 bytes, so the submeshes start at bytes 0, 6 and 12.
    for (uint32_t s = 0; s < 3; ++s)
        ASSERT_TRUE(mesh->SetIndices(tri, 3, true, s, kPrimitiveTriangles, 0));
    EXPECT_EQ(mesh->GetSubMesh(2).firstByte, 12u);
    ASSERT_TRUE(mesh->SetIndices(tri, 6, true, 1, kPrimitiveTriangles, 0));
    // Submesh 1 keeps its start and grows from 6 to 12 bytes, which moves submesh 2 from 12 to 18.
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 6u);
    EXPECT_EQ(mesh->GetSubMesh(2).firstByte, 18u);
    dynamic_array<uint32_t> read(kMemTempAlloc);
    // Reads submesh 2 back to show that its index data moved along with its first byte.
    mesh->GetIndices(read, 2, false);
    EXPECT_EQ(std::vector<uint32_t>(read.begin(), read.end()), (std::vector<uint32_t>{0, 1, 2}));

    // Resizing a range without copying inserts zero indices; the whole-mesh flag gives submesh 0
    // the mesh's range and bounds.
    ASSERT_TRUE(mesh->SetIndices(nullptr, 6, 0, kPrimitiveTriangles, Mesh::kIndicesDontCopy | Mesh::kIndicesWholeMeshRange, 1));
    mesh->GetIndices(read, 0, false);
    // Submesh 0 keeps its first three indices and gets three zeros behind them. The null pointer
    // is accepted because of the don't-copy flag; without it, null was refused above.
    EXPECT_EQ(std::vector<uint32_t>(read.begin(), read.end()), (std::vector<uint32_t>{0, 1, 2, 0, 0, 0}));
    EXPECT_EQ(mesh->GetSubMesh(0).baseVertex, 1u);
    // The range is that of the whole mesh, not the one its indices and base vertex would give.
    EXPECT_EQ(mesh->GetSubMesh(0).firstVertex, 0u);
    EXPECT_EQ(mesh->GetSubMesh(0).vertexCount, 4u);
    EXPECT_EQ(mesh->GetSubMesh(0).localAABB.m_Extent, mesh->GetLocalAABB().m_Extent);
    // The six bytes inserted into submesh 0 move submesh 1 from 6 to 12.
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 12u);

    // 32-bit indices above 65,535 keep their low 16 bits on a 16-bit mesh.
    Mesh* big = MakeMesh("big");
    std::vector<Vector3f> many(70000);
    big->SetVertices(many.data(), 70000);
    // All three values are below the vertex count of 70,000, so the range check on the full values
    // passes before they are narrowed: 65536 becomes 0 and 69999 becomes 4463.
    const uint32_t wide[] = {0, 65536, 69999};
    ASSERT_TRUE(big->SetIndices(wide, 3, 0, kPrimitiveTriangles, 0, 0));
    big->GetIndices(read, 0, false);
    EXPECT_EQ(std::vector<uint32_t>(read.begin(), read.end()), (std::vector<uint32_t>{0, 0, 69999 - 65536}));
    // Large indices do not switch the format, so a caller who needs them must not count on it
    // changing by itself.
    EXPECT_EQ(big->GetIndexFormat(), kMeshIndexFormat16);
}

TEST_F(MeshTest, ScriptTrianglesByTopology)
{
    LogCapture log;
    Mesh* mesh = MakeMesh("shapes");
    // The positions are all zero, as just their number matters to the index checks here.
    const Vector3f positions[8] = {};
    mesh->SetVertices(positions, 8);
    mesh->SetSubMeshCount(5, false);
    const uint16_t triangles[] = {0, 1, 2};
    const uint16_t quads[] = {0, 1, 2, 3, 4, 5, 6, 7};
    // The repeated 3 makes the last two windows, 2 3 3 and 3 3 4, degenerate.
    const uint16_t strip[] = {0, 1, 2, 3, 3, 4};
    const uint16_t points[] = {5, 6};
    ASSERT_TRUE(mesh->SetIndices(triangles, 3, true, 0, kPrimitiveTriangles, 1));
    ASSERT_TRUE(mesh->SetIndices(quads, 8, true, 1, kPrimitiveQuads, 0));
    ASSERT_TRUE(mesh->SetIndices(strip, 6, true, 2, kPrimitiveTriangleStrip, 2));
    ASSERT_TRUE(mesh->SetIndices(points, 2, true, 3, kPrimitivePoints, 0));
    ASSERT_TRUE(mesh->SetIndices(points, 2, true, 4, kPrimitiveLines, 0));
    struct Case
    {
        uint32_t subMesh;
        bool applyBaseVertex;
        std::vector<uint32_t> expected;
        const char* message;
    };
    const char* lines = "Failed getting triangles. Submesh topology is lines or points.";
    // Each expected list holds what should be added to the output. The strip yields 0 1 2 and the
    // swapped 2 1 3; base vertex 2 turns them into 2 3 4 and 4 3 5. Submesh 5 is the first index
    // past the five that exist.
    const Case cases[] = {
        {0, false, {0, 1, 2}, nullptr},
        {0, true, {1, 2, 3}, nullptr},
        {1, false, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}, nullptr},
        // Degenerate windows are skipped and odd windows swap their first two indices.
        {2, false, {0, 1, 2, 2, 1, 3}, nullptr},
        {2, true, {2, 3, 4, 4, 3, 5}, nullptr},
        {3, false, {}, lines},
        {4, true, {}, lines},
        {5, false, {}, "Failed getting triangles. Submesh index is out of bounds."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.subMesh);
        log.Clear();
        dynamic_array<uint32_t> out(kMemTempAlloc);
        // A marker already in the list shows that this form appends, and that a failed call leaves
        // the earlier content alone.
        out.push_back(99);
        mesh->GetTriangles(out, c.subMesh, c.applyBaseVertex);
        std::vector<uint32_t> expected{99};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.end()), expected);
        EXPECT_EQ(log.Entries().size(), c.message != nullptr ? 1u : 0u);
        if (c.message != nullptr)
            EXPECT_EQ(log.Count(c.message), 1u);
    }
    // The all-submeshes form replaces the list and applies base vertices; lines and points say so.
    log.Clear();
    // Cuts off the points and lines submeshes, so the call below has no reason to log.
    mesh->SetSubMeshCount(3, false);
    // Starts with three 7s, which would show up in the size and in the first element if the list
    // were appended to.
    dynamic_array<uint32_t> all(3, 7u, kMemTempAlloc);
    mesh->GetTriangles(all);
    // 3 from the triangles, 12 from two quads and 6 from the strip.
    EXPECT_EQ(all.size(), 3u + 12u + 6u);
    // The first index is 0 and submesh 0 has base vertex 1, so a 1 here shows that the base was
    // added.
    EXPECT_EQ(all[0], 1u);
    EXPECT_TRUE(log.Entries().empty());
}
