// The drawing helpers on the recording device: clear routing by viewport and device caps, the
// drawn clear through the built-in clear shader, procedural-draw checks and statistics, script
// immediate mode's modes, matrix stacks and orthographic set-up, the blit quad, the line and
// trail node callbacks, the pool of device synchronisation records.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/Graphics/GraphicsSyncPool.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/Graphics/TextureTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderPassTestSupport.h"

namespace DrawUtilTestsDetail
{
using DrawUtilTest = TextureTest;

// A device clear is expected when the viewport covers the whole 64x64 target or the device honours
// the viewport while clearing, unless drawn clears are forced. The 32x32 viewport thus changes
// route with `honours` alone, and the full one with `forced` alone.
TEST_F(DrawUtilTest, ClearsGoThroughTheDeviceOnlyWhenItsClearCoversTheViewport)
{
    RenderTexture* target = RenderTexture::CreateFromCode(0);
    target->SetWidth(64);
    target->SetHeight(64);
    RenderTexture::SetActive(target);
    ShaderPassContext context(kMemTempAlloc);
    const struct
    {
        RectInt viewport;
        bool honours, forced;
        bool deviceClear;
    } cases[] = {
        {{0, 0, 64, 64}, false, false, true},
        {{0, 0, 32, 32}, false, false, false}, // a quarter: drawn with the clear shader
        {{0, 0, 32, 32}, true, false, true},
        {{0, 0, 64, 64}, false, true, false},
    };
    for (const auto& c : cases)
    {
        ScopedGraphicsCaps saved;
        GetGraphicsCaps().hasClearHonoringViewport = c.honours;
        GetGraphicsCaps().forcesDrawnClears = c.forced;
        device.SetViewport(c.viewport);
        // The recorder's count carries on across the cases, so each is judged by its increase: one
        // for a device clear, none for a drawn one.
        const size_t clears = device.Count(kGfxSlotClear);
        LogCapture log;
        GraphicsHelper::Clear(GraphicsHelper::kClearColor, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 0, context);
        EXPECT_EQ(device.Count(kGfxSlotClear), clears + (c.deviceClear ? 1 : 0)) << c.viewport.width << c.honours << c.forced;
        // Without the built-in clear shader the drawn clear does nothing at all.
        EXPECT_EQ(device.GetRecordingDynamicVBO().GetChunkCount(), 0u);
    }
    // The target is taken off the device before it is destroyed, so that no destroyed texture
    // stays active.
    RenderTexture::SetActive(nullptr);
    DestroyObjectHighLevel(target, true);
}

// The built-in clear shader from a resources file of its own; its pass i tests depth with
// function i + 1, so the depth state a draw leaves tells which pass it applied.
class ClearShaderTest : public ShaderPassTesting::ShaderDeviceFixture
{
protected:
    // A device on which a vertex program counts as set, so immediate draws are made.
    class DrawingDevice : public RecordingGfxDevice
    {
    public:
        bool IsShaderActive(int) const override { return true; }
    };

    // The swap comes after the base set-up, so `drawing` is the device in use for the whole test
    // body, and the device it replaces is kept for TearDown.
    void SetUp() override
    {
        ShaderDeviceFixture::SetUp();
        m_Previous = SetGfxDevice(&drawing);
    }
    // Undoes SetUp in reverse: the shader goes while `drawing` is still the current device, and
    // the previous device is back before the base fixture tears down. `drawing` is a member and
    // dies with the fixture, so it must not stay installed.
    void TearDown() override
    {
        UnloadClearShader();
        SetGfxDevice(m_Previous);
        ShaderDeviceFixture::TearDown();
    }
    // Writes a resources file with an error shader and a clear shader of `passes` passes, points
    // the built-in resource path at it, and starts a new manager that reads from there. Tests
    // choose the pass count to get a usable shader (8) or one that is refused (7).
    void LoadClearShader(int passes)
    {
        namespace A = ShaderAssetWriter;
        UnloadClearShader();
        std::vector<SerializedPass> list;
        for (int i = 0; i < passes; ++i)
        {
            SerializedPass pass = A::MakePass("C", {A::Variant{3}});
            // Gives each pass a value of its own: pass 0 gets 1, pass 5 gets 6. A test reads the
            // applied pass back by subtracting one.
            pass.m_State.zTest = SerializedShaderFloatValue(static_cast<float>(i + 1));
            list.push_back(pass);
        }
        A::StoredShader stored;
        stored.assetName = "Internal-Clear.shader";
        stored.form = A::MakeForm("Hidden/InternalClear", {A::MakeSubShader(list)});
        folder = std::make_unique<ShaderFileFolder>();
        A::StoredShader error;
        error.assetName = "Internal-ErrorShader.shader";
        error.form = A::MakeForm("Hidden/InternalErrorShader", {A::MakeSubShader({A::MakePass("E", {A::Variant{3}})})});
        const std::string resources = folder->WriteFile("default resources", {{17, A::Write(error)}, {68, A::Write(stored)}});
        // The remap must be in place before InitializeResources below, which would otherwise look
        // for the resource path without finding this file behind it.
        folder->GetManager().SetPathRemap(BuiltinResourceManager::kResourcePath, resources.c_str());
        DestroyBuiltinResourceManager();
        CreateBuiltinResourceManager();
        GetBuiltinResourceManager()->InitializeResources();
    }
    // Drops the shaders first, then the resources and their manager, and the folder last, since
    // the loaded objects came from its file. The manager left behind is new and has not had
    // InitializeResources called.
    void UnloadClearShader()
    {
        // A null folder means nothing was loaded. This lets LoadClearShader call here
        // unconditionally and lets TearDown run after a test that loaded nothing.
        if (folder == nullptr)
            return;
        Shader::UnloadDefaultShaders();
        GetBuiltinResourceManager()->UnloadAllResources();
        DestroyBuiltinResourceManager();
        CreateBuiltinResourceManager();
        folder.reset();
    }

    DrawingDevice drawing;
    // Also serves as the loaded flag: set by LoadClearShader, reset by UnloadClearShader.
    std::unique_ptr<ShaderFileFolder> folder;
    GfxDevice* m_Previous = nullptr;
};

// The three matrices and the wireframe flag get values that differ from what the quad is drawn
// with, so a missing restore shows up in the comparisons at the end.
TEST_F(ClearShaderTest, DrawsAQuadOfTheColorWithThePassOfTheFlagsAndRestoresTheMatrices)
{
    LoadClearShader(8);
    Matrix4x4f projection, view, world;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    view.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    world.SetScale(Vector3f(2.0f, 2.0f, 2.0f));
    drawing.SetProjectionMatrix(projection);
    drawing.SetViewMatrix(view);
    drawing.SetWorldMatrix(world);
    drawing.SetWireframe(true);
    ShaderPassContext context(kMemTempAlloc);
    const uint32_t flags = GraphicsHelper::kClearColor | GraphicsHelper::kClearStencil;
    GraphicsHelper::ClearWithShader(flags, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), context);

    const RecordingDynamicVBO& vbo = drawing.GetRecordingDynamicVBO();
    // An assert rather than an expect, because the next line indexes the first draw.
    ASSERT_EQ(vbo.GetDraws().size(), 1u);
    const RecordedChunkDraw& draw = vbo.GetDraws()[0];
    Matrix4x4f identity;
    identity.SetIdentity();
    // With an identity world matrix the scale of 2 set above cannot reach the quad, so its corners
    // are used as written.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(draw.worldMatrix.m_Data[i], identity.m_Data[i]) << i;
    EXPECT_EQ(vbo.GetChunkTopology(draw.chunk), kPrimitiveQuads);
    ASSERT_EQ(vbo.GetChunkReleasedVertices(draw.chunk), 4);
    const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        ImmediateVertex vertex;
        // The recorded chunk is raw bytes, so vertex i is copied out from i times the vertex size
        // instead of being read through a cast pointer.
        std::memcpy(&vertex, static_cast<const uint8_t*>(draw.chunk.vertexPointer) + sizeof(vertex) * i, sizeof(vertex));
        EXPECT_EQ(vertex.position[0], corners[i][0]) << i;
        EXPECT_EQ(vertex.position[1], corners[i][1]) << i;
        EXPECT_EQ(vertex.position[2], -100.0f) << "behind everything the ortho range holds";
        // Blue is 0.75 while the other channels are 0.25, 0.5 and 1, so this one comparison also
        // catches swapped channels.
        EXPECT_EQ(vertex.color[2], 0.75f) << i;
    }
    // The last depth state set on the device is the one the quad's pass applied. Pass i carries
    // function i + 1, so a value of flags + 1 means the flag bits were used directly as the pass
    // index.
    const auto* depth = reinterpret_cast<const GfxDepthState*>(drawing.Last(kGfxSlotSetDepthState).pointers[0]);
    EXPECT_EQ(depth->depthFunction, static_cast<int>(flags) + 1) << "the pass of the flags";

    EXPECT_TRUE(drawing.GetWireframe()) << "wireframe is off only for the quad";
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(drawing.GetProjectionMatrix().m_Data[i], projection.m_Data[i]) << i;
        EXPECT_EQ(drawing.GetViewMatrix().m_Data[i], view.m_Data[i]) << i;
        EXPECT_EQ(drawing.GetWorldMatrix().m_Data[i], world.m_Data[i]) << i;
    }
}

// One pass short of the eight the clear needs. The colour flag alone would pick a pass that is
// present, so it is the total count that is checked and not just the wanted index.
TEST_F(ClearShaderTest, AClearShaderWithoutEightPassesDrawsNothing)
{
    LoadClearShader(7);
    ShaderPassContext context(kMemTempAlloc);
    GraphicsHelper::ClearWithShader(GraphicsHelper::kClearColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), context);
    EXPECT_EQ(drawing.GetRecordingDynamicVBO().GetChunkCount(), 0u);
}

TEST_F(DrawUtilTest, TheBlitQuadSpansTheSourceRectangleAndFlipsItsVRange)
{
    // Mirrors the bytes FillBlitQuad writes: five packed floats, 20 bytes a vertex and 80 for the
    // quad.
    struct BlitVertex
    {
        float x, y, z, u, v;
    };
    // The static vertex formats must exist before the quad is drawn, and CleanupAll at the end of
    // the test pairs with this call.
    StaticVertexFormat::InitializeAll(); // as graphics start does
    RecordingDynamicVBO& vbo = device.GetRecordingDynamicVBO();
    // x 0.25 with width 0.5 gives u from 0.25 to 0.75; y 0.5 with height 0.25 gives v from 0.5 to
    // 0.75. These values are exact in binary, so plain equality works below.
    const Rectf source{0.25f, 0.5f, 0.5f, 0.25f};
    for (bool flip : {false, true})
    {
        // Removes the previous round's draw, so that each round finds exactly one.
        vbo.ClearDraws();
        ASSERT_TRUE(GraphicsHelper::FillBlitQuad(device, flip, source));
        GraphicsHelper::DrawBlitQuad(device, 9);
        ASSERT_EQ(vbo.GetDraws().size(), 1u);
        const RecordedChunkDraw& draw = vbo.GetDraws()[0];
        EXPECT_EQ(vbo.GetChunkTopology(draw.chunk), kPrimitiveQuads);
        EXPECT_EQ(vbo.GetChunkVertexBytes(draw.chunk), 4 * sizeof(BlitVertex));
        EXPECT_EQ(draw.requestedChannels, 9u);
        EXPECT_EQ(draw.availableChannels, 9u) << "the static format of position and first texture coordinate";
        // Flipping swaps only the v values: the vertices at y 0 take 0.75 instead of 0.5.
        // Positions and u stay the same.
        const float bottom = flip ? 0.75f : 0.5f, top = flip ? 0.5f : 0.75f;
        const BlitVertex want[4] = {{0, 0, 0.1f, 0.25f, bottom}, {0, 1, 0.1f, 0.25f, top}, {1, 1, 0.1f, 0.75f, top}, {1, 0, 0.1f, 0.75f, bottom}};
        BlitVertex got[4];
        std::memcpy(got, vbo.GetChunkVertices(draw.chunk), sizeof(got));
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(got[i].x, want[i].x) << flip << i;
            EXPECT_EQ(got[i].y, want[i].y) << flip << i;
            EXPECT_EQ(got[i].z, want[i].z) << flip << i;
            EXPECT_EQ(got[i].u, want[i].u) << flip << i;
            EXPECT_EQ(got[i].v, want[i].v) << flip << i;
        }
    }
    StaticVertexFormat::CleanupAll();
}

TEST_F(DrawUtilTest, LineNodesDrawTheirChunkRangeWithTheLayoutOfTheirLightingFlag)
{
    StaticVertexFormat::InitializeAll(); // as graphics start does
    RecordingDynamicVBO& vbo = device.GetRecordingDynamicVBO();
    DynamicVBOChunkHandle chunk;
    // One chunk of 16 vertices of 52 bytes, 832 bytes in all, is shared by the three nodes, which
    // address it by byte offset.
    ASSERT_TRUE(vbo.GetChunk(52, 16, 0, 0, kPrimitiveTriangleStrip, chunk));
    vbo.ReleaseChunk(chunk, 16, 0);
    RenderNodeQueue queue(kMemTempAlloc);
    // Each entry holds the chunk, a byte offset, the lighting flag and a vertex count. Unlit
    // vertices take 24 bytes and lit ones 52, so node 1 starts after node 0's four vertices at 96
    // and ends at 144. Node 2 starts at 156, the next multiple of 52, because a draw names its
    // start as a whole vertex.
    LineRenderNodeData geometry[3] = {{chunk, 0, false, 4}, {chunk, 96, false, 2}, {chunk, 156, true, 3}};
    for (LineRenderNodeData& data : geometry)
    {
        RenderNode* node = queue.AddNode();
        ASSERT_NE(node, nullptr);
        // The node keeps a bare pointer into `geometry`, so the loop must go by reference and the
        // array must outlive the draws.
        node->customData = &data;
    }
    const struct
    {
        uint32_t node;
        const int32_t* passChannels;
        // firstVertex is the byte offset over the stride: 96 / 24 = 4 and 156 / 52 = 3. With no
        // pass channels given, the request equals all that the layout offers.
        uint32_t requested, available, stride, firstVertex;
    } cases[] = {
        {0, nullptr, 0x0D, 0x0D, 24, 0},
        {1, nullptr, 0x0D, 0x0D, 24, 4},
        {2, nullptr, 0x8F, 0x8F, 52, 3},
    };
    for (const auto& c : cases)
    {
        vbo.ClearDraws();
        DrawLineRenderNode(queue, c.node, c.passChannels, 0);
        ASSERT_EQ(vbo.GetDraws().size(), 1u);
        const RecordedChunkDraw& draw = vbo.GetDraws()[0];
        EXPECT_EQ(draw.requestedChannels, c.requested) << c.node;
        EXPECT_EQ(draw.availableChannels, c.available) << c.node;
        ASSERT_EQ(draw.ranges.size(), 1u);
        EXPECT_EQ(draw.ranges[0].vertexStride, c.stride) << c.node;
        EXPECT_EQ(draw.ranges[0].firstVertex, c.firstVertex) << c.node;
        EXPECT_EQ(draw.worldMatrix.GetPosition(), Vector3f(0, 0, 0)) << "line geometry is in world space";
    }
    // The pass's channels are the request; several nodes draw from the first node's chunk at once.
    const int32_t pass = 0x09;
    vbo.ClearDraws();
    // Both entries are unlit nodes of the same chunk and stride, so they fit in one draw as two
    // ranges.
    const BatchEntry entries[2] = {{0, 0}, {1, 0}};
    DrawLineRenderNodes(queue, RenderNodeBatch{entries, 2, nullptr}, &pass);
    ASSERT_EQ(vbo.GetDraws().size(), 1u);
    EXPECT_EQ(vbo.GetDraws()[0].requestedChannels, 0x09u);
    ASSERT_EQ(vbo.GetDraws()[0].ranges.size(), 2u);
    EXPECT_EQ(vbo.GetDraws()[0].ranges[1].firstVertex, 4u);
    StaticVertexFormat::CleanupAll();
}

// A device whose fences complete when the test says so, counting destroyed ones.
class FenceDevice : public RecordingGfxDevice
{
public:
    // Fences are treated as rising numbers: with completedUpTo at 1, fence 1 is done and fence 2
    // is pending.
    bool IsGPUFenceDone(GPUFence fence) override { return fence <= completedUpTo; }
    void ReleaseGPUFence(GPUFence fence) override { released.push_back(fence); }
    GPUFence completedUpTo = 0;
    std::vector<GPUFence> released;
};

// Follows two records through the pool. A new record has no references and a completion count of
// 1; Submit takes a reference for the queue, and the poll that finds the fence done raises the
// count to 2 and drops that reference. The fence is destroyed and the record freed only when the
// last reference goes.
TEST(GraphicsSyncPoolTest, PendingRecordsCountUpWhenTheirFenceCompletesAndReturnToTheFreeList)
{
    FenceDevice device;
    GraphicsSyncPool pool;
    EXPECT_EQ(pool.GetAllocatedCount(), GraphicsSyncPool::kInitialRecordCount);
    EXPECT_EQ(pool.GetFreeCount(), 32);
    GraphicsSyncRecord* a = pool.Create(1);
    GraphicsSyncRecord* b = pool.Create(2);
    EXPECT_EQ(a->refCount.load(), 0);
    EXPECT_EQ(a->completion.load(), 1);
    // Together with the queue's reference b now has two, so it outlives the poll that completes
    // it.
    GraphicsSyncPool::AddRef(*b); // a command buffer keeps b
    pool.Submit(*a);
    pool.Submit(*b);
    device.completedUpTo = 1;
    pool.Poll(device);
    EXPECT_EQ(a->completion.load(), 2);
    EXPECT_EQ(b->completion.load(), 1) << "not complete: it waits for the next poll";
    EXPECT_EQ(device.released, std::vector<GPUFence>{1}) << "a's last reference was the queue's";
    // Two of the 32 records were taken and a has come back.
    EXPECT_EQ(pool.GetFreeCount(), 31);
    device.completedUpTo = 2;
    pool.Poll(device);
    EXPECT_EQ(b->completion.load(), 2);
    EXPECT_EQ(device.released.size(), 1u) << "the command buffer still holds b";
    // The device is passed because this drops the last reference, and the fence is destroyed
    // through it.
    pool.Release(*b, &device);
    EXPECT_EQ(device.released, (std::vector<GPUFence>{1, 2}));
    EXPECT_EQ(b->handle, 0u);
    EXPECT_EQ(pool.GetFreeCount(), 32);
    // More records than the pool started with are made on demand.
    std::vector<GraphicsSyncRecord*> many;
    // All 32 free records are used first and eight more are allocated, giving 40.
    for (int i = 0; i < 40; ++i)
        many.push_back(pool.Create(GPUFence(10 + i)));
    EXPECT_EQ(pool.GetAllocatedCount(), 40);
    for (GraphicsSyncRecord* r : many)
        pool.Submit(*r);
    device.completedUpTo = 1000;
    // Nothing but the queue holds these records, so a single poll returns them all; the eight
    // extra ones stay in the pool.
    pool.Poll(device);
    EXPECT_EQ(pool.GetFreeCount(), 40);
}

TEST_F(DrawUtilTest, ProceduralDrawsAreCheckedAndCounted)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasInstancing = true;
    caps.hasComputeShaders = true;
    // The counts below are absolute, so whatever was recorded earlier is cleared first.
    device.GetFrameStats().GetDrawStats() = GfxDeviceDrawStats();
    GraphicsHelper::DrawProcedural(kPrimitiveTriangles, 3, 10);
    // A reference to the live statistics and not a copy, which is why the last check of the test
    // still sees any later draw.
    const GfxDeviceDrawStats& stats = device.GetFrameStats().GetDrawStats();
    EXPECT_EQ(stats.batches, 1u);
    EXPECT_EQ(stats.calls, 1u);
    // Three vertices make one triangle, and ten instances make 30 primitives and 30 vertices, all
    // in a single call.
    EXPECT_EQ(stats.primitives, 30u);
    EXPECT_EQ(stats.primitivesSecondary, 30u);
    EXPECT_EQ(stats.vertices, 30u);

    LogCapture log;
    GraphicsHelper::DrawProceduralIndirect(kPrimitiveTriangles, nullptr, 0);
    caps.hasInstancing = false;
    GraphicsHelper::DrawProcedural(kPrimitiveTriangles, 3, 2);
    // The buffer is null here too, yet the message is about the missing capability: that check
    // comes before the buffer check.
    GraphicsHelper::DrawProceduralIndirect(kPrimitiveTriangles, nullptr, 0);
    ASSERT_EQ(log.Entries().size(), 3u);
    EXPECT_EQ(log.Entries()[0].message, "Graphics.DrawProceduralIndirect with invalid buffer");
    EXPECT_EQ(log.Entries()[1].message, "Can't do instanced Graphics.DrawProcedural");
    EXPECT_EQ(log.Entries()[2].message, "Can't do indirect Graphics.DrawProcedural");
    EXPECT_EQ(stats.calls, 1u) << "nothing drawn after a refusal";
}

TEST_F(DrawUtilTest, ImmediateModeMapsModesAndKeepsItsMatrixStacks)
{
    // Indexed by the script's mode number. Modes 1, 2, 4, 5 and 7 have a topology; -1 marks those
    // that Begin refuses, as it does mode 3 below without reaching the device.
    const int want[] = {-1, kPrimitiveLines, kPrimitiveLineStrip, -1, kPrimitiveTriangles, kPrimitiveTriangleStrip, -1, kPrimitiveQuads, -1};
    for (int mode = 0; mode <= 8; ++mode)
        EXPECT_EQ(GLImmediate::TopologyOfMode(mode), want[mode]) << mode;
    EXPECT_FALSE(GLImmediate::Begin(3));
    EXPECT_EQ(device.Count(kGfxSlotImmediateBegin), 0u);
    {
        LogCapture log; // no pass is set on this device
        EXPECT_TRUE(GLImmediate::Begin(7));
        GLImmediate::End();
    }

    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    device.SetProjectionMatrix(projection);
    // One push saves the world, view and projection matrices together, so the single PopMatrix
    // below brings the perspective projection back after LoadOrtho has replaced it.
    GLImmediate::PushMatrix();
    GLImmediate::LoadOrtho();
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(device.GetProjectionMatrix().m_Data[i], ortho.m_Data[i]) << i;
    Matrix4x4f identity;
    identity.SetIdentity();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(device.GetViewMatrix().m_Data[i], identity.m_Data[i]) << i;
    GLImmediate::PopMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(device.GetProjectionMatrix().m_Data[i], projection.m_Data[i]) << i;

    // Starts after the balanced push and pop above, so it holds only the messages of the misuse
    // that follows.
    LogCapture log;
    // The stacks are empty by now, so this pop logs one message for each of the three.
    GLImmediate::PopMatrix();
    for (int i = 0; i < 16; ++i)
        GLImmediate::PushMatrix();
    // Fifteen pushes were stored and the sixteenth refused, so fifteen pops empty the stacks
    // exactly. A sixteenth pop would add three more empty-stack messages and break the count
    // below.
    for (int i = 0; i < 15; ++i)
        GLImmediate::PopMatrix();
    EXPECT_EQ(log.CountContaining("Matrix stack empty"), 3u) << "world, view and projection";
    EXPECT_EQ(log.CountContaining("Matrix stack full depth reached"), 3u) << "the sixteenth push of each stack";
}
} // namespace DrawUtilTestsDetail
