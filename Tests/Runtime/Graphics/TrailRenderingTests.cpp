// Trail rendering: ribbon vertex counts and formats, the shared chunk's layout, the positions the
// builder is given, expiry during preparation, render nodes and the recorded draws.
#include <cstring>
#include <vector>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodeQueuePreparation.h"
#include "Runtime/Camera/RendererSceneEntry.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Tests/Runtime/Graphics/TrailRendererTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

using namespace TrailTest;

namespace
{
struct PlainVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float uv[2];
};
static_assert(sizeof(PlainVertex) == 24);

TEST(GfxDeviceGeometryJobs, ChunkLayoutAndMissingChunk)
{
    RecordingGfxDevice device;
    struct Seen
    {
        std::vector<unsigned> jobs;
        int freed = 0;
        int completed = 0;
    } seen;
    auto job = [](void* user, unsigned index) { static_cast<Seen*>(user)->jobs.push_back(index); };
    auto freeFunc = [](void* user) { ++static_cast<Seen*>(user)->freed; };
    auto completion = [](void* user, const JobFence&) { ++static_cast<Seen*>(user)->completed; };
    DynamicVBOJobRecord in[3];
    in[0].vertexCount = 6, in[0].vertexStride = 24, in[0].indexStride = 2;
    in[1].vertexCount = 0, in[1].vertexStride = 24, in[1].indexStride = 2;
    in[2].vertexCount = 3, in[2].vertexStride = 52, in[2].indexStride = 2;
    DynamicVBOChunkHandle chunk;
    device.ScheduleDynamicVBOGeometryJobs(job, freeFunc, completion, &seen, in, 3, kPrimitiveTriangleStrip, &chunk);
    ASSERT_FALSE(chunk.IsEmpty());
    EXPECT_EQ(in[0].vertexWritePointer, chunk.vertexPointer);
    EXPECT_EQ(in[1].vertexWritePointer, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(in[2].vertexWritePointer) - static_cast<uint8_t*>(chunk.vertexPointer), 156);
    RecordingDynamicVBO& vbo = device.GetRecordingDynamicVBO();
    EXPECT_EQ(vbo.GetChunkVertexBytes(chunk), 156u + 3 * 52) << "6 vertices of the last stride";
    EXPECT_EQ(vbo.GetChunkTopology(chunk), kPrimitiveTriangleStrip);
    vbo.GetChunkVertices(chunk);
    EXPECT_EQ(seen.jobs.size(), 3u);
    EXPECT_EQ(seen.freed, 1);
    EXPECT_EQ(seen.completed, 1);
    // The next batch (or the frame's end) releases the chunk with its counts.
    device.EndGeometryJobFrame();
    EXPECT_EQ(vbo.GetChunkReleasedVertices(chunk), 6);

    // Too large for a chunk: no destinations, an empty handle, and the jobs still run.
    in[0].vertexCount = 0x7FFFFFFF;
    LogCapture log;
    device.ScheduleDynamicVBOGeometryJobs(job, freeFunc, completion, &seen, in, 3, kPrimitiveTriangleStrip, &chunk);
    EXPECT_TRUE(chunk.IsEmpty());
    EXPECT_EQ(in[0].vertexWritePointer, nullptr);
    EXPECT_EQ(in[2].vertexWritePointer, nullptr);
    EXPECT_EQ(seen.jobs.size(), 6u);
    EXPECT_EQ(seen.freed, 2);
    EXPECT_EQ(log.Count("DynamicVBO: chunk request too large"), 1u);
}

class TrailRenderingTest : public TrailFixture
{
public:
    // A trail with points at `points` (recorded at time 0) and its head at `head`.
    TrailRenderer* MakeTrailWith(const std::vector<Vector3f>& points, const Vector3f& head)
    {
        GameObject* go = nullptr;
        TrailRenderer* trail = MakeTrail(head, &go);
        trail->SetMinVertexDistance(0.0f);
        for (const Vector3f& p : points)
            trail->AddPoint(p);
        trail->UpdatePointBounds();
        m_Objects.push_back(go);
        return trail;
    }
    void Prepare(std::vector<TrailRenderer*> trails, const Matrix4x4f& worldToView = MathConstants::Identity4x4())
    {
        m_Table.UpdateRendererTransforms(m_Scene);
        std::vector<BaseRenderer*> list(trails.begin(), trails.end());
        EngineCallbackLists::Get().rendererTypeVisible[kRendererTrail].Invoke(list.data(), static_cast<int>(list.size()), nullptr,
            worldToView);
    }
    std::vector<GameObject*> m_Objects;
};

TEST_F(TrailRenderingTest, TrailsShareOneChunkLaidOutBackToBack)
{
    TrailRenderer* first = MakeTrailWith({{1, 0, 5}, {2, 0, 5}}, Vector3f(0, 0, 5));
    TrailRenderer* empty = MakeTrailWith({}, Vector3f(0, 0, 5));
    TrailRenderer* second = MakeTrailWith({{1, 0, 5}}, Vector3f(0, 0, 5));
    second->GetParametersForWriting().generateLightingData = true;
    Prepare({first, empty, second});
    EXPECT_EQ(first->GetDrawData().firstVertexByteOffset, 0);
    EXPECT_EQ(second->GetDrawData().firstVertexByteOffset, 156) << "144 rounded up to a multiple of 52";
    EXPECT_TRUE(second->GetDrawData().lightingData);
    EXPECT_FALSE(first->GetDrawData().chunk.IsEmpty());
    EXPECT_EQ(first->GetDrawData().chunk.chunkId, second->GetDrawData().chunk.chunkId);
    EXPECT_TRUE(empty->GetDrawData().chunk.IsEmpty()) << "a trail without points is not prepared";
    EXPECT_EQ(Chunks().GetChunkVertexBytes(first->GetDrawData().chunk), 156u + 4 * 52);
    // The jobs have dropped their references.
    EXPECT_EQ(first->GetPointBuffer()->refCount.load(), 1);
    EXPECT_EQ(first->GetParameters().refCount.load(), 1);

    // One renderer alone goes through the same list.
    const int32_t before = first->GetDrawData().chunk.chunkId;
    first->InvokeBeforeRenderCallbacks();
    EXPECT_NE(first->GetDrawData().chunk.chunkId, before);
    EXPECT_EQ(first->GetDrawData().firstVertexByteOffset, 0);
}

TEST_F(TrailRenderingTest, TheRibbonRunsFromTheHeadThroughTheNewestToTheOldestPoint)
{
    // The head is within the minimum distance of the newest point and still comes first.
    TrailRenderer* trail = MakeTrailWith({{4, 0, 5}, {4, 2, 5}, {4, 4, 5}}, Vector3f(4, 4.01f, 5));
    trail->SetMinVertexDistance(1.0f);
    trail->GetParametersForWriting().widthMultiplier = 0.5f;
    Prepare({trail});
    const uint8_t* chunk = Chunks().GetChunkVertices(trail->GetDrawData().chunk);
    ASSERT_NE(chunk, nullptr);
    const PlainVertex* v = reinterpret_cast<const PlainVertex*>(chunk + trail->GetDrawData().firstVertexByteOffset);
    const Vector3f expected[4] = {{4, 4.01f, 5}, {4, 4, 5}, {4, 2, 5}, {4, 0, 5}};
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f mid = (v[2 * i].position + v[2 * i + 1].position) * 0.5f;
        EXPECT_NEAR(mid.x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(mid.y, expected[i].y, 1e-5f) << i;
        EXPECT_NEAR(mid.z, expected[i].z, 1e-5f) << i;
        EXPECT_NEAR(Magnitude(v[2 * i].position - v[2 * i + 1].position), 0.5f, 1e-5f) << i;
    }
}

TEST_F(TrailRenderingTest, ATrailThatEmptiesDuringPreparationGetsNoJobNoNodeAndMayDestroyItself)
{
    TrailRenderer* trail = MakeTrailWith({{1, 0, 5}}, Vector3f(0, 0, 5));
    trail->SetAutodestruct(true);
    trail->ExpirePoints(true); // alive now
    m_Clock.now = 100.0;
    Prepare({trail});
    EXPECT_EQ(trail->GetPointCount(), 0);
    EXPECT_TRUE(trail->GetDrawData().chunk.IsEmpty());
    EXPECT_EQ(Chunks().GetChunkCount(), 0u);
    EXPECT_EQ(m_Delayed->GetCallCount(), 1u);
    RenderNodeQueue queue(kMemTempAlloc);
    EXPECT_EQ(trail->AddAsRenderNode(queue, RenderNodeContext()), -1);
    EXPECT_EQ(queue.size(), 0u);
}

TEST_F(TrailRenderingTest, NodesCarryTheDrawRangeAndBatchByVertexFormat)
{
    TrailRenderer* plain = MakeTrailWith({{1, 0, 5}, {2, 0, 5}}, Vector3f(0, 0, 5));
    TrailRenderer* lit = MakeTrailWith({{1, 0, 5}}, Vector3f(0, 0, 5));
    lit->GetParametersForWriting().generateLightingData = true;
    TrailRenderer* empty = MakeTrailWith({}, Vector3f(0, 0, 5));
    TrailRenderer* plain2 = MakeTrailWith({{1, 1, 5}}, Vector3f(0, 0, 5));
    Prepare({plain, lit, empty, plain2});

    // A run of renderers: the empty trail is passed over, the one removed while the scene was
    // busy too, the run ends at the context's end.
    RenderNodeQueue queue(kMemTempAlloc);
    queue.Reserve(8);
    queue.SetSize(8);
    RendererSceneEntry entries[5];
    BaseRenderer* run[5] = {plain, lit, empty, plain2, nullptr};
    for (int i = 0; i < 5; ++i)
        entries[i].renderer = run[i];
    entries[3].cullingFlags = RendererSceneEntry::kRemovedWhileBusyBit;
    int32_t visible[5] = {0, 1, 2, 3, 4};
    RenderNodePrepareContext context;
    context.nodes = queue.GetNodes();
    context.pageBuffer = &queue.GetLinearBuffer();
    context.sceneList = RendererCullData{entries, nullptr, 5};
    context.visibleIndices = visible;
    context.end = 4;
    TrailRendererAddRenderNodes(context);
    EXPECT_EQ(context.writeIndex, 2u);
    EXPECT_EQ(context.position, 4);
    queue.SetSize(context.writeIndex);
    const RenderNode& n0 = queue.GetNode(0);
    const RenderNode& n1 = queue.GetNode(1);
    EXPECT_EQ(n0.renderer, static_cast<BaseRenderer*>(plain));
    EXPECT_EQ(n0.batchingKey, 1u);
    EXPECT_EQ(n0.batchingKey2, 12u);
    EXPECT_EQ(n1.batchingKey2, 13u);
    EXPECT_EQ(n0.drawCallback, &DrawTrailNode);
    EXPECT_EQ(n0.drawMultipleCallback, &DrawTrailNodes);
    const TrailDrawData& d1 = *static_cast<const TrailDrawData*>(n1.customData);
    EXPECT_EQ(d1.vertexCount, 4);
    EXPECT_EQ(d1.firstVertexByteOffset, 156);
    EXPECT_TRUE(d1.lightingData);

    // One node, one draw with the identity world matrix.
    DrawTrailNode(queue, 1, nullptr, 0);
    ASSERT_EQ(Chunks().GetDraws().size(), 1u);
    const RecordedChunkDraw& single = Chunks().GetDraws()[0];
    EXPECT_EQ(single.requestedChannels, kTrailChannelMaskWithLighting);
    ASSERT_EQ(single.ranges.size(), 1u);
    EXPECT_EQ(single.ranges[0].firstVertex, 3u) << "byte 156 of 52-byte vertices";
    EXPECT_EQ(single.ranges[0].vertexCount, 4u);
    EXPECT_EQ(single.ranges[0].vertexStride, 52u);
    EXPECT_EQ(single.ranges[0].indexCount, 0u);
    EXPECT_EQ(Chunks().GetChunkTopology(single.chunk), kPrimitiveTriangleStrip);
    EXPECT_EQ(single.worldMatrix.GetPosition(), Vector3f(0, 0, 0));
    EXPECT_EQ(m_Device.Last(kGfxSlotSetOddNegativeScale).ints, std::vector<int64_t>{0}) << "transform type 0";

    // The main-thread single entry adds the same node; several nodes draw with one call.
    ASSERT_NE(queue.AddNode(), nullptr);
    RenderNodeContext third;
    third.nodeIndex = 2;
    EXPECT_EQ(plain2->AddAsRenderNode(queue, third), 2);
    const BatchEntry batchNodes[2] = {{0, 0}, {2, 0}};
    DrawTrailNodes(queue, RenderNodeBatch{batchNodes, 2, nullptr}, nullptr);
    ASSERT_EQ(Chunks().GetDraws().size(), 2u);
    const RecordedChunkDraw& batch = Chunks().GetDraws()[1];
    EXPECT_EQ(batch.requestedChannels, kTrailChannelMask);
    ASSERT_EQ(batch.ranges.size(), 2u);
    EXPECT_EQ(batch.ranges[0].vertexCount, 6u);
    EXPECT_EQ(batch.ranges[1].firstVertex, 16u) << "156 + 4 * 52 = 364 rounded up to a multiple of 24 is byte 384";
    EXPECT_EQ(batch.chunk.chunkId, plain->GetDrawData().chunk.chunkId);
    EXPECT_EQ(batch.propertySheetsApplied, 0) << "the nodes carry no property sheets";
}

TEST_F(TrailRenderingTest, TransformAlignedTrailsAreBuiltInTheirObjectsPlane)
{
    // Rotated so that the object's Z axis is the world's X axis: the ribbon's width lies in
    // the object's XY plane, that is the world's YZ plane, whatever the camera.
    GameObject* go = nullptr;
    TrailRenderer* trail = MakeTrail(Vector3f(0, 0, 0), &go);
    go->QueryTransform()->SetLocalRotation(Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f));
    trail->SetMinVertexDistance(0.0f);
    trail->AddPoint(Vector3f(0, 0, 4));
    trail->UpdatePointBounds();
    trail->GetParametersForWriting().alignment = 1;
    Prepare({trail});
    const PlainVertex* v = reinterpret_cast<const PlainVertex*>(Chunks().GetChunkVertices(trail->GetDrawData().chunk));
    ASSERT_NE(v, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(v[i].position.x, 0.0f, 1e-4f) << i;
    EXPECT_NEAR(Magnitude(v[0].position - v[1].position), 1.0f, 1e-4f);
}
} // namespace
