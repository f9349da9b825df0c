// Particle render preparation and render nodes on the recording device: vertex and index budgets,
// offsets in the shared chunks, trail budgets and strides, the shared quad index job, the 16-bit
// mesh refusal; node callbacks, batching words, draw ranges and stencil bindings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodeQueuePreparation.h"
#include "Runtime/Camera/RendererSceneEntry.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/ParticleSystem/Modules/TrailModule.h"
#include "Runtime/ParticleSystem/ParticleRenderPreparation.h"
#include "Tests/Runtime/ParticleSystem/ParticleRendererTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

using namespace ParticleRendererTest;

namespace
{
// Puts a recording device in place of the current one for the length of each test, so that chunks,
// draws, fences and stencil calls can be counted. A test usually builds renderers with MakeWith,
// hands them to Prepare in one batch, ends the geometry job frame to have the job output in place,
// and then calls node callbacks through Flatten.
class ParticleRenderPreparationTest : public ParticleRendererFixture
{
public:
    void SetUp() override
    {
        ParticleRendererFixture::SetUp();
        m_PreviousDevice = SetGfxDevice(&m_Device);
        // The capabilities are shared by the whole process, so the old value is kept and TearDown
        // puts it back. Tests start with 32-bit indices allowed; the one about 16-bit devices
        // clears the flag itself and relies on TearDown to restore it.
        m_Saved32Bit = GetGraphicsCaps().has32BitIndexBuffer;
        GetGraphicsCaps().has32BitIndexBuffer = true;
    }
    void TearDown() override
    {
        // The order mirrors SetUp. Geometry jobs are finished and the stencil states released
        // while the recording device is still current, because those states are static to the
        // renderer class and were created through this device. Restoring the previous device
        // earlier would hand it objects it never made, and they would outlive m_Device.
        GetGraphicsCaps().has32BitIndexBuffer = m_Saved32Bit;
        m_Device.EndGeometryJobFrame();
        if (ParticleSystemManager* manager = GetParticleSystemManager())
            manager->SyncRenderJobs();
        ParticleSystemRenderer::ReleaseMaskStencilStates();
        SetGfxDevice(m_PreviousDevice);
        ParticleRendererFixture::TearDown();
    }

    // A system with `count` particles and its renderer in `mode`.
    ParticleSystemRenderer* MakeWith(size_t count, int mode = kParticleRenderBillboard)
    {
        // MakeSystem returns the system and passes its renderer back through the pointer argument.
        // The system is also kept in m_Systems, as a plain pointer, so that a test can look at the
        // reference counts of its particles once the jobs are done.
        ParticleSystemRenderer* renderer = nullptr;
        ParticleSystem* system = MakeSystem(&renderer);
        Fill(system->GetParticles(), count);
        renderer->SetRenderMode(static_cast<uint16_t>(mode));
        m_Systems.push_back(system);
        return renderer;
    }
    // Runs preparation the way culling would, by invoking the visible-renderer callbacks
    // registered for the particle system type. The order of the list matters to the tests: the
    // first renderer gets vertex offset 0 and the later ones follow it in the same chunk. Vertex
    // contents are ready to be read after EndGeometryJobFrame.
    void Prepare(const std::vector<ParticleSystemRenderer*>& renderers)
    {
        // An array of derived pointers can't be passed as an array of base pointers, so the list
        // is rebuilt with each element converted.
        std::vector<BaseRenderer*> list(renderers.begin(), renderers.end());
        EngineCallbackLists::Get().rendererTypeVisible[kRendererParticleSystem].Invoke(list.data(), static_cast<int>(list.size()),
            nullptr, MathConstants::Identity4x4());
    }
    RecordingDynamicVBO& Chunks() { return m_Device.GetRecordingDynamicVBO(); }

    // A queue holding one node per renderer, flattened through the main-thread callback.
    void Flatten(RenderNodeQueue& queue, const std::vector<ParticleSystemRenderer*>& renderers)
    {
        // The node array is sized before the callback runs, because the callback writes nodes in
        // place and reports how many through writeIndex. The entry and index arrays are members,
        // not locals, so that they are still alive when a test calls the draw callbacks later.
        const size_t n = renderers.size();
        queue.Reserve(n);
        queue.SetSize(n);
        // One spare element follows the real ones. The context's end is n, so the spare lies
        // outside the range to be flattened, and the arrays have storage even for an empty list.
        m_Entries.assign(n + 1, RendererSceneEntry());
        m_Visible.assign(n + 1, 0);
        for (size_t i = 0; i < n; ++i)
        {
            m_Entries[i].renderer = renderers[i];
            // The identity mapping makes node i belong to renderers[i], which is what lets tests
            // pick a node by the renderer's place in the list.
            m_Visible[i] = static_cast<int32_t>(i);
        }
        RenderNodePrepareContext context;
        context.nodes = queue.GetNodes();
        context.pageBuffer = &queue.GetLinearBuffer();
        context.sceneList = RendererCullData{m_Entries.data(), nullptr, static_cast<uint32_t>(n + 1)};
        context.visibleIndices = m_Visible.data();
        context.end = static_cast<uint32_t>(n);
        GetRenderNodeCallbacks(kRendererParticleSystem).mainThread(context);
        // Each renderer must yield a node, including those with no particles. A failed ASSERT here
        // leaves Flatten but not the calling test, which then runs on with the queue as it is.
        ASSERT_EQ(context.writeIndex, n);
    }

    RecordingGfxDevice m_Device;
    GfxDevice* m_PreviousDevice = nullptr;
    bool m_Saved32Bit = true;
    std::vector<ParticleSystem*> m_Systems;
    std::vector<RendererSceneEntry> m_Entries;
    std::vector<int32_t> m_Visible;
};
} // namespace

// Billboards take four vertices each, with the particle count rounded up to a multiple of four.
// Ten particles reserve 12 quads, or 48 vertices, and three reserve 4 quads, or 16 vertices. With
// a stride of 36 the second renderer starts at 48 × 36 = 1728 bytes, and the chunk holds 64
// vertices.
TEST_F(ParticleRenderPreparationTest, BillboardBudgetsOffsetsAndTheSharedQuadIndices)
{
    ParticleSystemRenderer* a = MakeWith(10);
    ParticleSystemRenderer* b = MakeWith(3);
    const size_t chunksBefore = Chunks().GetChunkCount();
    Prepare({a, b});
    // The byte offsets below are worked out for this stride, so a different default vertex layout
    // stops the test here and not in a row of confusing offset failures.
    ASSERT_EQ(a->GetVertexStride(), 36);
    const ParticleRenderData& ra = a->GetRenderData();
    const ParticleRenderData& rb = b->GetRenderData();
    EXPECT_EQ(ra.vertexByteOffset, 0u);
    EXPECT_EQ(rb.vertexByteOffset, 1728u) << "48 vertices of 36 bytes";
    EXPECT_EQ(ra.indexByteOffset, 0u) << "no mesh indices before the shared list";
    EXPECT_EQ(rb.indexByteOffset, 0u);
    EXPECT_EQ(ra.particleCount, 10u);
    EXPECT_FALSE(ra.chunk.IsEmpty());
    EXPECT_EQ(ra.chunk.chunkId, rb.chunk.chunkId);
    EXPECT_EQ(Chunks().GetChunkCount(), chunksBefore + 1) << "one chunk for the whole batch";
    EXPECT_EQ(m_Device.Count(kGfxSlotInsertCPUFence), 1u) << "one fence for the one batch";
    EXPECT_TRUE(ra.trailChunk.IsEmpty()) << "no trails, no trail batch";
    // Vertices 48 + 16, then the extra job's 72 indices (6 × 12) of the shared quad pattern.
    m_Device.EndGeometryJobFrame();
    // The frame has just been ended, so the jobs have run and the chunk's memory can be read.
    // Before that point the offsets are known but the contents are not.
    ASSERT_NE(Chunks().GetChunkVertices(ra.chunk), nullptr);
    EXPECT_EQ(Chunks().GetChunkVertexBytes(ra.chunk), size_t(64) * 36);
    const uint16_t* indices = static_cast<const uint16_t*>(ra.chunk.indexPointer);
    ASSERT_NE(indices, nullptr);
    // The quad list is as long as the largest renderer needs, not the sum of both: 12 quads give
    // 72 indices, and both renderers read it from its start. The last entry belongs to quad 11,
    // whose vertices are 44 to 47, so it is 47.
    EXPECT_EQ(indices[71], 4 * 11 + 3);
    // The jobs have dropped their references: the systems hold the only ones.
    for (ParticleSystem* system : m_Systems)
    {
        // AddReference returns the new count, so 2 means that exactly one reference was held
        // before the call. The release that follows puts the count back, and the check leaves
        // nothing behind.
        EXPECT_EQ(system->GetParticles().AddReference(), 2);
        system->GetParticles().ReleaseReference();
    }

    // 20000 particles ask for the largest shared list 16-bit indices allow: 6 × 16384.
    ParticleSystemRenderer* big = MakeWith(20000);
    Prepare({big});
    m_Device.EndGeometryJobFrame();
    const DynamicVBOChunkHandle& chunk = big->GetRenderData().chunk;
    ASSERT_NE(Chunks().GetChunkVertices(chunk), nullptr);
    EXPECT_EQ(Chunks().GetChunkVertexBytes(chunk), size_t(80000) * 36);
    // The index list stops at 16384 quads while the vertex reserve still covers all 20000. Quad
    // 16383 ends with vertex 4 × 16383 + 3 = 65535, the largest value a 16-bit index can hold.
    // Later particles are reached by moving the first vertex and using the same list again.
    EXPECT_EQ(static_cast<const uint16_t*>(chunk.indexPointer)[6 * 16384 - 1], 65535);
}

// A ribbon trail reserves two vertices per particle plus two per ribbon: 5 particles in 2 ribbons
// need 10 + 4 = 14. Splitting by sub-emitter doubles this to 28, and a ribbon count of 0 is taken
// as 1, giving 12.
TEST_F(ParticleRenderPreparationTest, TrailBudgetsStridesAndModes)
{
    struct Case
    {
        size_t particles;
        int ribbons;
        bool split;
        bool lit;
        int mode;
        uint32_t vertices;
    };
    const Case cases[] = {
        {5, 2, false, false, kParticleRenderBillboard, 14},
        {5, 2, true, false, kParticleRenderBillboard, 28},
        {5, 0, false, false, kParticleRenderBillboard, 12}, // a count of 0 is one ribbon
        {5, 2, false, true, kParticleRenderNone, 14},
    };
    for (const Case& c : cases)
    {
        ParticleSystemRenderer* first = MakeWith(1); // puts the trail of the case behind one of 2 × 2 = 4 vertices
        ParticleSystemRenderer* r = MakeWith(c.particles, c.mode);
        for (ParticleSystemRenderer* each : {first, r})
        {
            // The small renderer that comes first always has one plain, unsplit, unlit ribbon.
            // That fixes it at 4 vertices of 24 bytes, so the offset of the second trail depends
            // on nothing but the settings of the case.
            TrailModule& trail = each->GetParticleSystem()->GetModules().trail;
            trail.enabled = true;
            trail.mode = TrailModule::kModeRibbon;
            trail.ribbonCount = each == r ? c.ribbons : 1;
            trail.splitSubEmitterRibbons = each == r && c.split;
            trail.generateLightingData = each == r && c.lit;
        }
        // The device's call log runs on across the cases, so the fences are counted from this
        // point and not from zero.
        const size_t fencesBefore = m_Device.Count(kGfxSlotInsertCPUFence);
        Prepare({first, r});
        const ParticleRenderData& d = r->GetRenderData();
        EXPECT_EQ(d.trailVertexCount, c.vertices) << c.particles << " particles, " << c.ribbons << " ribbons";
        EXPECT_EQ(first->GetRenderData().trailVertexCount, 4u);
        const uint32_t stride = c.lit ? 52 : 24;
        // A trail starts at a multiple of its own stride, so that its offset is a whole number of
        // vertices. The 96 bytes before it stay 96 for a stride of 24, but become (96 + 51) / 52 ×
        // 52 = 104 for the lit stride of 52.
        EXPECT_EQ(d.trailVertexByteOffset, (4 * 24 + stride - 1) / stride * stride);
        EXPECT_EQ(d.trailLighting, c.lit ? 1 : 0);
        EXPECT_EQ(r->GetTrailLayoutMarker(), c.lit ? 0xFFFFFFFFu : 0u);
        EXPECT_FALSE(d.trailChunk.IsEmpty());
        EXPECT_EQ(d.trailChunk.chunkId, first->GetRenderData().trailChunk.chunkId);
        EXPECT_EQ(m_Device.Count(kGfxSlotInsertCPUFence), fencesBefore + 2) << "a geometry and a trail batch";
        if (c.mode == kParticleRenderNone)
        {
            // A renderer in this mode adds no quads to the geometry chunk although it has five
            // particles. What remains is the first renderer's single particle, rounded up to four
            // quads: 4 × 4 × 36 = 576 bytes. The jobs have to be finished before the size is read.
            m_Device.EndGeometryJobFrame();
            // Only the first renderer's quads (and the shared indices) are in the geometry chunk.
            EXPECT_EQ(Chunks().GetChunkVertexBytes(first->GetRenderData().chunk), size_t(4 * 4 * 36));
        }
        m_Device.EndGeometryJobFrame();
    }
}

// Two renderers with different strides share one chunk. The mesh vertices begin at the first
// multiple of the mesh stride after the quad vertices, and the 12 mesh indices are placed ahead of
// the quad list although the quad renderer comes first in the batch.
TEST_F(ParticleRenderPreparationTest, MeshOffsetsAlignToTheMeshStrideAndNeedNoSharedIndices)
{
    ParticleSystemRenderer* quads = MakeWith(3);
    // The extra age stream makes the quad stride differ from the mesh stride. With equal strides
    // the rounding would change nothing, and the ASSERT on the two strides guards that.
    const uint8_t longer[] = {kParticleStreamPosition, kParticleStreamNormal, kParticleStreamColor, kParticleStreamTexCoord0,
        kParticleStreamAgeFraction};
    quads->SetVertexStreams(longer, 5);
    quads->SetUseCustomVertexStreams(true);
    ParticleSystemRenderer* meshes = MakeWith(2, kParticleRenderMesh);
    Mesh* mesh = MakeMesh(4, {0, 1, 2, 0, 2, 3});
    meshes->SetMeshReference(0, PPtr<Mesh>(mesh));
    // Preparation works from resolved meshes, so the reference is set first and resolved before
    // Prepare.
    meshes->ResolveMeshes();
    Prepare({quads, meshes});
    const uint32_t quadStride = quads->GetVertexStride();
    const uint32_t meshStride = meshes->GetVertexStride();
    ASSERT_NE(quadStride, meshStride);
    // Three particles round up to four quads of four vertices, hence 4 × 4 strides.
    const uint32_t quadBytes = 4 * 4 * quadStride;
    EXPECT_EQ(meshes->GetRenderData().vertexByteOffset, (quadBytes + meshStride - 1) / meshStride * meshStride);
    EXPECT_EQ(meshes->GetRenderData().indexByteOffset, 0u) << "mesh indices come first";
    // Two particles with six indices each make 12 mesh indices of 2 bytes, so the shared list
    // starts at byte 24.
    EXPECT_EQ(quads->GetRenderData().indexByteOffset, 24u) << "the shared list follows the 12 mesh indices";
    // Mesh particles are not rounded up: two copies of four vertices and of six indices give
    // exactly 8 and 12.
    EXPECT_EQ(meshes->GetRenderData().meshData.vertexTotal, 8u);
    EXPECT_EQ(meshes->GetRenderData().meshData.indexTotal, 12u);

    // Mesh renderers alone: no shared index job (the chunk holds only the mesh indices).
    Prepare({meshes});
    EXPECT_EQ(meshes->GetRenderData().vertexByteOffset, 0u);
    m_Device.EndGeometryJobFrame();
    EXPECT_EQ(Chunks().GetChunkVertexBytes(meshes->GetRenderData().chunk), size_t(8) * meshStride);
}

// Covers batches that must produce no geometry work: a system without particles, a renderer
// without a system, and a mesh that the device can't index. The last one must still keep its
// trail, its warning and a balanced reference count.
TEST_F(ParticleRenderPreparationTest, NothingToDrawSchedulesNothingAndSixteenBitDevicesRefuseLargeMeshes)
{
    ParticleSystemRenderer* none = MakeWith(0);
    ParticleSystemRenderer* orphan = MakeRenderer(MakeGameObject("no system"));
    const size_t chunksBefore = Chunks().GetChunkCount();
    // This goes first because the fence counts in the test are absolute. Nothing may be scheduled
    // here, so that the single fence found after the mesh case can be put down to its trail.
    Prepare({none, orphan});
    EXPECT_EQ(Chunks().GetChunkCount(), chunksBefore);
    EXPECT_EQ(m_Device.Count(kGfxSlotInsertCPUFence), 0u);
    EXPECT_EQ(orphan->GetRenderData().particleCount, 0u);

    // A mesh converted from a strip needs 32-bit indices: refused on a 16-bit device, trails kept.
    GetGraphicsCaps().has32BitIndexBuffer = false;
    // The flag is cleared before this renderer is prepared, because the choice between drawing and
    // refusing the mesh is made during preparation.
    ParticleSystemRenderer* meshes = MakeWith(2, kParticleRenderMesh);
    Mesh* strip = MakeMesh(4, {0, 1, 2, 3}, kPrimitiveTriangleStrip);
    meshes->SetMeshReference(0, PPtr<Mesh>(strip));
    meshes->ResolveMeshes();
    TrailModule& trail = meshes->GetParticleSystem()->GetModules().trail;
    trail.enabled = true;
    trail.mode = TrailModule::kModeRibbon;
    LogCapture log;
    Prepare({meshes});
    EXPECT_EQ(log.Count("Trying to render a mesh with 32 bit indices, but only 16 bit indices are supported on this platform."), 1u);
    EXPECT_EQ(meshes->GetRenderData().meshData.indexTotal, 0u);
    // The trail budget doesn't depend on the refused mesh: two particles in one ribbon take 2 × 2
    // + 2 = 6 vertices.
    EXPECT_EQ(meshes->GetRenderData().trailVertexCount, 6u);
    EXPECT_FALSE(meshes->GetRenderData().trailChunk.IsEmpty());
    EXPECT_EQ(m_Device.Count(kGfxSlotInsertCPUFence), 1u) << "only the trail batch";
    m_Device.EndGeometryJobFrame();
    // Refusing the mesh must not leave a reference behind for a geometry job that was never
    // scheduled. A result of 2 shows that one owner is left once the trail job has finished.
    EXPECT_EQ(meshes->GetParticleSystem()->GetParticles().AddReference(), 2);
    meshes->GetParticleSystem()->GetParticles().ReleaseReference();
}

// Checks what the nodes draw from the chunks that preparation filled: first a system too large for
// one pass over the 16-bit quad list, then a renderer whose particles are hidden but whose trail
// is drawn.
TEST_F(ParticleRenderPreparationTest, NodesDrawRangesOfTheSharedChunks)
{
    ParticleSystemRenderer* big = MakeWith(40000);
    ParticleSystemRenderer* trailOnly = MakeWith(3, kParticleRenderNone);
    TrailModule& trail = trailOnly->GetParticleSystem()->GetModules().trail;
    trail.enabled = true;
    trail.mode = TrailModule::kModeRibbon;
    Prepare({big, trailOnly});
    m_Device.EndGeometryJobFrame();
    RenderNodeQueue queue(kMemTempAlloc);
    Flatten(queue, {big, trailOnly});
    const RenderNode& n0 = queue.GetNode(0);
    EXPECT_EQ(n0.batchingKey, 1u);
    EXPECT_EQ(n0.batchingKey2, big->GetLayoutHash());
    EXPECT_EQ(n0.drawCallback, &ParticleSystemRenderer::DrawBillboardNode<0>);
    EXPECT_EQ(n0.drawMultipleCallback, &ParticleSystemRenderer::DrawBillboardBatch<0>);

    // 40000 billboards: three ranges over the shared quad list, the second 65536 vertices in.
    Chunks().ClearDraws();
    n0.drawCallback(queue, 0, nullptr, 0);
    ASSERT_EQ(Chunks().GetDraws().size(), 1u);
    // This refers to memory inside the recorded draw, so the checks on it have to come before the
    // draws are cleared again.
    const std::vector<DynamicVBOChunkRange>& ranges = Chunks().GetDraws()[0].ranges;
    ASSERT_EQ(ranges.size(), 3u);
    // 40000 particles split into 16384 + 16384 + 7232 quads. The first two ranges fill the 65536
    // vertices that a 16-bit index can reach, and the last takes the 28928 vertices that remain.
    const uint32_t quads[3] = {16384, 16384, 7232};
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(ranges[k].vertexCount, 4 * quads[k]);
        EXPECT_EQ(ranges[k].indexCount, 6 * quads[k]);
        EXPECT_EQ(ranges[k].indexSize, 2u);
        // The index start is the same in each range. Only the first vertex moves on, by 4 × 16384
        // = 65536 between the first two, which is how one short list serves the whole system.
        EXPECT_EQ(ranges[k].firstIndexByte, big->GetRenderData().indexByteOffset);
        EXPECT_EQ(ranges[k].vertexStride, 36u);
    }
    EXPECT_EQ(ranges[1].firstVertex - ranges[0].firstVertex, 65536u);
    EXPECT_EQ(Chunks().GetDraws()[0].worldMatrix.GetPosition(), Vector3f(0, 0, 0));

    // Render mode 5: its particles are never drawn, its trail (material slot 1) is.
    Chunks().ClearDraws();
    // Both material slots of node 1 go into one batch. Slot 0 stands for the particles and adds no
    // draw in this mode, while slot 1 adds the trail, so exactly one draw is expected.
    const BatchEntry entries[2] = {{1, 0}, {1, 1}};
    queue.GetNode(1).drawMultipleCallback(queue, RenderNodeBatch{entries, 2, nullptr}, nullptr);
    ASSERT_EQ(Chunks().GetDraws().size(), 1u);
    const RecordedChunkDraw& trailDraw = Chunks().GetDraws()[0];
    EXPECT_EQ(trailDraw.chunk.chunkId, trailOnly->GetRenderData().trailChunk.chunkId);
    ASSERT_EQ(trailDraw.ranges.size(), 1u);
    EXPECT_EQ(trailDraw.ranges[0].vertexStride, 24u);
    // Three particles in one ribbon give 2 × 3 + 2 = 8 vertices. They are drawn as a strip without
    // indices, hence the index count of 0.
    EXPECT_EQ(trailDraw.ranges[0].vertexCount, 8u);
    EXPECT_EQ(trailDraw.ranges[0].indexCount, 0u);
}

// Draw callbacks are also called for renderers with no particles. They must draw nothing, yet
// still bind the stencil state that belongs to the renderer's mask interaction, for the particle
// slot as well as the trail slot.
TEST_F(ParticleRenderPreparationTest, MeshNodesZeroParticlesAndMaskStencils)
{
    ParticleSystemRenderer* meshes = MakeWith(2, kParticleRenderMesh);
    // The last argument asks for a mesh with 32-bit indices, which 70000 vertices would need
    // anyway. Two particles make 140000 vertices and 2 × 3 = 6 indices, the totals checked on the
    // draw below.
    meshes->SetMeshReference(0, PPtr<Mesh>(MakeMesh(70000, {0, 1, 2}, kPrimitiveTriangles, true)));
    meshes->ResolveMeshes();
    ParticleSystemRenderer* empty = MakeWith(0);
    empty->SetMaskInteraction(2);
    ParticleSystemRenderer* inside = MakeWith(0);
    inside->SetMaskInteraction(1);
    TrailModule& trail = inside->GetParticleSystem()->GetModules().trail;
    trail.enabled = true;
    Prepare({meshes, empty, inside});
    m_Device.EndGeometryJobFrame();
    RenderNodeQueue queue(kMemTempAlloc);
    Flatten(queue, {meshes, empty, inside});

    // 32-bit mesh indices: the node never joins batches and draws with 4-byte indices.
    const RenderNode& mesh = queue.GetNode(0);
    // A key of 0 keeps the node out of batches, in contrast to the key of 1 that the billboard
    // node gets in the test on shared chunk ranges.
    EXPECT_EQ(mesh.batchingKey, 0u);
    EXPECT_EQ(mesh.drawCallback, &ParticleSystemRenderer::DrawMeshNode<0>);
    Chunks().ClearDraws();
    mesh.drawCallback(queue, 0, nullptr, 0);
    ASSERT_EQ(Chunks().GetDraws().size(), 1u);
    ASSERT_EQ(Chunks().GetDraws()[0].ranges.size(), 1u);
    EXPECT_EQ(Chunks().GetDraws()[0].ranges[0].indexSize, 4u);
    EXPECT_EQ(Chunks().GetDraws()[0].ranges[0].indexCount, 6u);
    EXPECT_EQ(Chunks().GetDraws()[0].ranges[0].vertexCount, 140000u);

    // No particles: only the world matrix (and the stencil state of a mask variant) is bound.
    struct Case
    {
        uint32_t node;
        uint32_t material;
        int mask;
    };
    // Node 1 is the renderer with mask interaction 2 and node 2 the one with 1, in the order given
    // to Flatten. Each is tried with material slots 0 and 1, and node 2 also has its trail module
    // enabled, which must not bring a draw without particles.
    const Case cases[] = {{1, 0, 2}, {1, 1, 2}, {2, 0, 1}, {2, 1, 1}};
    for (const Case& c : cases)
    {
        Chunks().ClearDraws();
        // The log is emptied before each callback, so a count of 1 means that this one call bound
        // the state exactly once.
        m_Device.ClearCalls();
        const RenderNode& node = queue.GetNode(c.node);
        node.drawCallback(queue, c.node, nullptr, static_cast<int>(c.material));
        EXPECT_TRUE(Chunks().GetDraws().empty());
        ASSERT_EQ(m_Device.Count(kGfxSlotSetStencilState), 1u);
        const RecordedGfxCall& bound = m_Device.Last(kGfxSlotSetStencilState);
        ASSERT_EQ(bound.pointers.size(), 1u);
        EXPECT_EQ(bound.pointers[0], ParticleSystemRenderer::GetMaskStencilState(c.mask));
        EXPECT_EQ(bound.ints, std::vector<int64_t>{1});
    }
    m_Device.ClearCalls();
    const BatchEntry unmasked{0, 0};
    queue.GetNode(0).drawMultipleCallback(queue, RenderNodeBatch{&unmasked, 1, nullptr}, nullptr);
    EXPECT_EQ(m_Device.Count(kGfxSlotSetStencilState), 0u) << "an unmasked node binds no stencil state";
    // The stencil states: outside compares not equal (5), inside equal (4), reading every bit.
    m_Device.ClearCalls();
    // The draws above have already used the stencil states, so they are released before being
    // created again. That way all three creation calls land in the log that was just cleared.
    ParticleSystemRenderer::ReleaseMaskStencilStates();
    ParticleSystemRenderer::CreateMaskStencilStates();
    ASSERT_EQ(m_Device.Count(kGfxSlotCreateStencilState), 3u);
    std::vector<GfxStencilState> states;
    for (const RecordedGfxCall& call : m_Device.GetCalls())
        if (call.slot == kGfxSlotCreateStencilState)
        {
            GfxStencilState s;
            ASSERT_EQ(call.bytes.size(), sizeof(s));
            // The description was recorded as plain bytes, so it is copied into a real structure
            // instead of being read through a cast pointer. The states arrive in the order of the
            // mask values: 0 leaves stencil testing off, 1 is inside and 2 is outside.
            std::memcpy(&s, call.bytes.data(), sizeof(s));
            states.push_back(s);
        }
    EXPECT_EQ(states[0].stencilEnable, 0);
    EXPECT_EQ(states[1].stencilEnable, 1);
    EXPECT_EQ(states[1].functionFront, 4);
    // The write mask of 0 means that drawing masked particles tests the stencil buffer but never
    // changes it.
    EXPECT_EQ(states[1].writeMask, 0);
    EXPECT_EQ(states[2].functionBack, 5);
    EXPECT_EQ(states[2].readMask, 0xFF);
}

namespace
{
// Mirrors the memory layout that the trail job writes for the plain stride: 12 bytes of position,
// 4 of packed colour and 8 of texture coordinates. The job writes through a raw pointer, so the
// order and size of the fields have to match it exactly.
struct TrailVertex
{
    float position[3];
    uint32_t color;
    float u, v;
};
static_assert(sizeof(TrailVertex) == 24, "plain trail vertices are 24 bytes");

// Runs the trail geometry job directly on particles and modules built by hand, without preparation
// or a device. Tests set up m_Particles and m_Modules, and then call Run for typed plain vertices
// or RunBytes for raw output at a chosen stride and alignment.
class ParticleTrailGeometryTest : public ParticleRendererFixture
{
public:
    void SetUp() override
    {
        ParticleRendererFixture::SetUp();
        // The modules come from Create with a memory label and have to go back through Destroy
        // with the same label, whereas the particles are a plain new and delete. Both are made
        // afresh for each test, so changed trail settings don't carry over.
        m_Modules = ParticleSystemModules::Create(kMemDefault);
        m_Particles = new ParticleSystemParticles(kMemDefault);
        m_Modules->trail.enabled = true;
    }
    void TearDown() override
    {
        delete m_Particles;
        ParticleSystemModules::Destroy(m_Modules, kMemDefault);
        ParticleRendererFixture::TearDown();
    }
    // n particles on the x axis at x = i, z = -5, particle i of age 10 (i + 1) percent.
    void Line(size_t n)
    {
        // Age rises with the index, so the last particle is the oldest and begins the ribbon. For
        // n = 5 the ages are 10 to 50 percent and particle 4 comes first.
        Fill(*m_Particles, n);
        for (size_t i = 0; i < n; ++i)
        {
            m_Particles->position[0][i] = static_cast<float>(i);
            m_Particles->position[2][i] = -5.0f;
            m_Particles->agePercent[i] = 10.0f * static_cast<float>(i + 1);
        }
    }
    // Runs the job over the reserve the preparation would make; the count written is checked by
    // the job itself against it.
    std::vector<TrailVertex> Run()
    {
        // The job is given exactly the number of vertices that this function reports. One more
        // element holds the guard, which also means that the vector is never empty and back() is
        // valid when the reserve is 0.
        const uint32_t reserve = ParticleTrailVertexCount(m_Modules->trail, *m_Particles);
        std::vector<TrailVertex> out(reserve + 1);
        out.back().u = 12345.0f; // a guard past the reserve
        DynamicVBOJobRecord record;
        record.vertexWritePointer = reserve > 0 ? out.data() : nullptr;
        record.vertexCount = reserve;
        record.vertexStride = 24;
        // The matrices, scale and mesh mode keep the defaults of the job data here. The fixture's
        // own m_PointMatrix, m_CameraToWorld, m_EmitterScale and m_MeshMode are passed on by
        // RunBytes alone, so changing them has no effect on Run.
        ParticleTrailJobData data;
        data.particles = m_Particles;
        data.modules = m_Modules;
        // The job drops one reference when it ends. This call supplies that reference, so the
        // fixture's own hold on the particles survives and they can be used for the next run.
        m_Particles->AddReference();
        ParticleTrailJobBatch batch{&record, &data, 1};
        ParticleTrailGeometryJob(&batch, 0);
        EXPECT_EQ(data.particles, nullptr) << "the job dropped its reference";
        EXPECT_EQ(out.back().u, 12345.0f) << "nothing past the reserve";
        out.pop_back();
        return out;
    }

    // The job's bytes at `stride` over the reserve, written `misalign` bytes into a buffer whose
    // bytes before and after the range are checked untouched.
    std::vector<uint8_t> RunBytes(uint32_t stride, size_t misalign)
    {
        const uint32_t reserve = ParticleTrailVertexCount(m_Modules->trail, *m_Particles);
        constexpr size_t kGuard = 32;
        const size_t bytes = size_t(reserve) * stride;
        // The whole buffer starts as 0xCD. Besides exposing writes outside the range, this means
        // that a byte inside the reserve that the job failed to write comes back with a fixed
        // value and shows up in a comparison or a hash.
        std::vector<uint8_t> out(misalign + bytes + kGuard, 0xCD);
        DynamicVBOJobRecord record;
        record.vertexWritePointer = reserve > 0 ? out.data() + misalign : nullptr;
        record.vertexCount = reserve;
        record.vertexStride = stride;
        ParticleTrailJobData data;
        data.particles = m_Particles;
        data.modules = m_Modules;
        data.pointMatrix = m_PointMatrix;
        data.cameraToWorld = m_CameraToWorld;
        data.emitterScale = m_EmitterScale;
        data.meshMode = m_MeshMode;
        m_Particles->AddReference();
        ParticleTrailJobBatch batch{&record, &data, 1};
        ParticleTrailGeometryJob(&batch, 0);
        for (size_t k = 0; k < misalign; ++k)
            EXPECT_EQ(out[k], 0xCD) << "before the range";
        for (size_t k = 0; k < kGuard; ++k)
            EXPECT_EQ(out[misalign + bytes + k], 0xCD) << "past the range";
        // Returns the written range without its guards. The bytes are not viewed as floats here,
        // since the range may start at an address that isn't aligned for them.
        return std::vector<uint8_t>(out.begin() + std::ptrdiff_t(misalign), out.begin() + std::ptrdiff_t(misalign + bytes));
    }

    ParticleSystemModules* m_Modules = nullptr;
    ParticleSystemParticles* m_Particles = nullptr;
    // Camera and emitter inputs for RunBytes. A test that turns the camera has to set both
    // matrices to each other's inverse.
    Matrix4x4f m_PointMatrix = MathConstants::Identity4x4();
    Matrix4x4f m_CameraToWorld = MathConstants::Identity4x4();
    Vector3f m_EmitterScale = Vector3f(1.0f, 1.0f, 1.0f);
    bool m_MeshMode = false;
};
} // namespace

// The plain 24-byte layout is written four points at a time; the lit 52-byte layout by the
// general strip writer. Both must give the same positions, colours and texture coordinates for
// strips of every length (single points, two points, counts around the lane width), every texture
// mode, varying widths and colours, turns, reversals and segments along the view, and whatever
// the range's alignment.
TEST_F(ParticleTrailGeometryTest, PlainStripsWriteTheLitWritersBytes)
{
    TrailModule& trail = m_Modules->trail;
    // A camera turned about y and moved, and its inverse as the point matrix.
    const float angle = 0.7f;
    // The matrix is stored by columns: elements 0 to 2 and 8 to 10 hold the turned x and z axes,
    // and 12 to 14 the position. A turned and moved camera brings all three coordinates into the
    // transform, which an identity matrix would not.
    m_CameraToWorld[0] = std::cos(angle), m_CameraToWorld[2] = -std::sin(angle);
    m_CameraToWorld[8] = std::sin(angle), m_CameraToWorld[10] = std::cos(angle);
    m_CameraToWorld[12] = 1.5f, m_CameraToWorld[13] = -2.0f, m_CameraToWorld[14] = 0.25f;
    ASSERT_TRUE(InvertMatrix4x4Affine(m_CameraToWorld, m_PointMatrix));
    enum Shape
    {
        kZigzag,
        kAlongView, // every third segment runs along the view axis (no side of its own)
        kReversal,  // back and forth along one line
        kScattered,
    };
    struct Case
    {
        const char* name;
        int mode;
        size_t particles;
        int ribbons;
        int textureMode;
        Shape shape;
        bool varying; // width and colour curves that read t and the particle's random values
        bool split;
        uint32_t history = 8; // points a per-particle trail keeps
    };
    const Case cases[] = {
        {"no particles", TrailModule::kModeRibbon, 0, 1, 0, kZigzag, false, false},
        {"one point", TrailModule::kModeRibbon, 1, 1, 0, kZigzag, false, false},
        {"two points", TrailModule::kModeRibbon, 2, 1, 0, kZigzag, false, false},
        {"three points", TrailModule::kModeRibbon, 3, 1, 1, kZigzag, true, false},
        {"four points", TrailModule::kModeRibbon, 4, 1, 2, kScattered, false, false},
        {"five points", TrailModule::kModeRibbon, 5, 1, 3, kZigzag, true, false},
        {"six points", TrailModule::kModeRibbon, 6, 1, 0, kAlongView, false, false},
        {"nine points", TrailModule::kModeRibbon, 9, 1, 1, kReversal, true, false},
        {"thirteen points, three ribbons", TrailModule::kModeRibbon, 13, 3, 0, kScattered, true, false},
        {"more ribbons than points", TrailModule::kModeRibbon, 3, 5, 0, kZigzag, false, false},
        {"long along the view", TrailModule::kModeRibbon, 203, 2, 2, kAlongView, true, false},
        {"long scattered", TrailModule::kModeRibbon, 517, 1, 1, kScattered, true, false},
        {"split groups", TrailModule::kModeRibbon, 31, 2, 0, kScattered, true, true},
        {"per-particle trails", TrailModule::kModePerParticle, 6, 1, 3, kZigzag, true, false},
        {"long per-particle trails", TrailModule::kModePerParticle, 5, 1, 0, kZigzag, false, false, 40},
        {"long per-particle trails, varying", TrailModule::kModePerParticle, 5, 1, 1, kZigzag, true, false, 23},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        trail.mode = c.mode;
        trail.ribbonCount = c.ribbons;
        trail.textureMode = c.textureMode;
        trail.splitSubEmitterRibbons = c.split;
        // The module is shared by the cases, so each branch sets the width and the colour mode
        // again. The fixed branch leaves the colour values of an earlier case in place, which
        // doesn't matter here because both layouts are written from the same settings.
        if (c.varying)
        {
            trail.widthOverTrail.Reset(kMinMaxCurveTwoConstants, 2.0f);
            trail.widthOverTrail.SetMinScalar(0.25f);
            trail.colorOverTrail.minMaxState = kMinMaxGradientTwoColors;
            trail.colorOverTrail.minColor = ColorRGBAf(0.2f, 0.9f, 0.4f, 1.0f);
            trail.colorOverTrail.maxColor = ColorRGBAf(1.0f, 0.1f, 0.7f, 0.5f);
        }
        else
        {
            trail.widthOverTrail.Reset(kMinMaxCurveConstant, 1.0f);
            trail.colorOverTrail.minMaxState = kMinMaxGradientColor;
        }
        Fill(*m_Particles, c.particles);
        // The group array is optional storage, so it is switched on before the loop below writes
        // to it.
        if (c.split)
            m_Particles->EnsureRibbonGroup();
        for (size_t i = 0; i < c.particles; ++i)
        {
            const float s = static_cast<float>(i);
            // In the along-view shape a point takes the x and y of the one before it and moves
            // back in z. Point 1 is at (1, 0.5, -5) and point 2 at (1, 0.5, -7), so the segment
            // between them has no x or y part.
            float x = s, y = (i % 2) ? 0.5f : -0.25f, z = -5.0f;
            if (c.shape == kAlongView && i % 3 == 2)
                x = s - 1.0f, y = (i % 2) ? -0.25f : 0.5f, z = -7.0f; // straight back from the point before
            else if (c.shape == kReversal)
                x = (i % 2) ? 1.0f : 0.0f, y = 0.0f;
            else if (c.shape == kScattered)
                x = std::sin(1.7f * s) * 3.0f, y = std::cos(2.3f * s) * 2.0f, z = -4.0f - std::sin(0.3f * s);
            m_Particles->position[0][i] = x;
            m_Particles->position[1][i] = y;
            m_Particles->position[2][i] = z;
            // Ages rise with the index, while sizes and colours differ between neighbours. A
            // writer that took a value from the wrong particle or lane would therefore give
            // different bytes in one of the layouts.
            m_Particles->agePercent[i] = 0.1f * s + 1.0f;
            m_Particles->startSize[0][i] = 0.5f + 0.125f * float(i % 5);
            m_Particles->color[i] = 0xFF204080u + uint32_t(i * 0x010203u);
            if (c.split)
                m_Particles->ribbonGroup[i] = static_cast<uint32_t>(i % 4 == 0 ? 9 : 3);
        }
        if (c.mode == TrailModule::kModePerParticle)
        {
            m_Particles->EnsureTrailHistory();
            ParticleTrailHistory& history = m_Particles->trailHistory;
            ASSERT_TRUE(history.Resize(c.particles, c.history));
            // The step between two particles' rings is read back from the history instead of being
            // taken from the requested size.
            const uint64_t cap = history.capacityPerParticle;
            for (size_t i = 0; i < c.particles; ++i)
            {
                history.start[i] = 0;
                // Short histories give particle i a count of i, so particle 0 has no trail and the
                // strips grow one point at a time. Long ones count down from the full capacity, so
                // that the strips are long but still of different lengths.
                history.count[i] = std::min<uint64_t>(c.history > 8 ? cap - i : i, cap); // 0 (no trail) up to a full ring
                for (uint64_t k = 0; k < history.count[i]; ++k)
                    history.points[i * cap + k] = ParticleTrailHistory::Point{float(i) - 0.3f * float(k), 0.2f * float(k % 3), -5.0f, 0.0f};
            }
            // The trail vertex total is brought up to date after the counts are final and before
            // RunBytes asks for its reserve. A total from earlier counts would give the job a
            // range of the wrong size.
            m_Particles->UpdateTrailVertexCount();
        }
        // Offset 0 keeps the vector's own alignment, 4 suits floats but no wider block, and 13
        // isn't even aligned for a float. The writers have to produce the same bytes in each of
        // them.
        for (size_t misalign : {size_t(0), size_t(4), size_t(13)})
        {
            SCOPED_TRACE(misalign);
            const std::vector<uint8_t> plain = RunBytes(24, misalign);
            const std::vector<uint8_t> lit = RunBytes(52, misalign);
            ASSERT_EQ(plain.size() / 24, lit.size() / 52);
            ASSERT_EQ(plain.empty(), c.particles == 0);
            for (size_t v = 0; v < plain.size() / 24; ++v)
            {
                // Position is at byte 0 in both layouts, while colour and texture coordinates
                // start at byte 12 in the plain one and at byte 24 in the lit one. Bytes 12 to 23
                // and 36 to 51 exist in the lit vertex alone and are not compared.
                ASSERT_EQ(std::memcmp(&plain[v * 24], &lit[v * 52], 12), 0) << "position of vertex " << v;
                ASSERT_EQ(std::memcmp(&plain[v * 24 + 12], &lit[v * 52 + 24], 12), 0) << "colour and uv of vertex " << v;
            }
        }
    }
}

// Particles are ranked by age and dealt to the ribbons in turn. With ages of 10 to 50 percent the
// ranking is 4, 3, 2, 1, 0, so ribbon 0 takes 4, 2, 0 and ribbon 1 takes 3, 1. A strip of f points
// has 2 f + 2 vertices, here 8 + 6 = 14.
TEST_F(ParticleTrailGeometryTest, RibbonsRunThroughTheParticlesOldestFirst)
{
    TrailModule& trail = m_Modules->trail;
    trail.mode = TrailModule::kModeRibbon;
    trail.ribbonCount = 2;
    Line(5);
    LogCapture log;
    std::vector<TrailVertex> v = Run();
    ASSERT_EQ(v.size(), 14u);
    // Ribbon 0: particles 4, 2, 0 (8 vertices); ribbon 1: particles 3, 1 (6 vertices).
    EXPECT_NEAR(v[0].position[0], 4.0f, 1e-5f);
    EXPECT_EQ(std::memcmp(&v[0], &v[1], sizeof(TrailVertex)), 0) << "each strip opens with a repeated vertex";
    EXPECT_NEAR(v[7].position[0], 0.0f, 1e-5f);
    EXPECT_EQ(std::memcmp(&v[6], &v[7], sizeof(TrailVertex)), 0) << "and closes with one";
    EXPECT_NEAR(v[8].position[0], 3.0f, 1e-5f);
    EXPECT_NEAR(v[13].position[0], 1.0f, 1e-5f);
    // Vertices 0 and 1 are the same, so the opposite side of the first point is vertex 2. The two
    // sides carry v = 1 and v = 0.
    EXPECT_NEAR(std::fabs(v[0].position[1] - v[2].position[1]), 1.0f, 1e-5f) << "width 1 across the strip";
    EXPECT_EQ(v[0].v, 1.0f);
    EXPECT_EQ(v[2].v, 0.0f);
    EXPECT_EQ(log.CountContaining("particle trails wrote"), 0u) << "the count written matches the reserve";

    // More ribbons than particles: two single-point runs of four degenerate vertices each.
    trail.ribbonCount = 3;
    Line(2);
    v = Run();
    // The ribbon count is limited by the number of particles: two ribbons of one point each take 2
    // × 1 + 2 = 4 vertices, and the third adds nothing. A single point has no direction, so its
    // vertices collapse into one place and cover no area.
    ASSERT_EQ(v.size(), 8u);
    for (const TrailVertex& each : v)
    {
        EXPECT_EQ(each.position[0], 0.0f);
        EXPECT_EQ(each.position[2], 0.0f) << "at the camera";
        EXPECT_EQ(each.color, 0xFFFFFFFFu);
        EXPECT_EQ(each.u, 0.0f);
    }
}

// Ribbons order their points by falling age whatever order storage holds them in: ordered either
// way (the common cases, taken without sorting), scrambled, with repeated ages, and split into
// sub-emitter groups (higher groups first, each oldest first).
TEST_F(ParticleTrailGeometryTest, RibbonsOrderAnyStorageOrderOldestFirst)
{
    TrailModule& trail = m_Modules->trail;
    trail.mode = TrailModule::kModeRibbon;
    // 600 shares no factor with the 7919 used below, so the scrambled ages are a true permutation
    // without ties. The repeated ages take just 17 values, which puts about 35 particles on each.
    constexpr size_t kCount = 600;
    struct Case
    {
        const char* name;
        // The lambdas capture nothing and therefore convert to a plain function pointer. kCount is
        // a compile-time constant and can be used in them without a capture.
        float (*age)(size_t);
        bool split;
    };
    const Case cases[] = {
        {"rising", [](size_t i) { return 0.1f * float(i); }, false},
        {"falling", [](size_t i) { return 0.1f * float(kCount - i); }, false},
        {"scrambled", [](size_t i) { return 0.1f * float((i * 7919u) % kCount); }, false},
        {"repeated ages", [](size_t i) { return float((i * 31u) % 17u); }, false},
        {"wide range", [](size_t i) { return (i % 3 == 0 ? 1e-30f : (i % 3 == 1 ? 3e4f : 0.5f)) * float(1 + i % 7); }, false},
        {"split groups", [](size_t i) { return 0.1f * float((i * 7919u) % kCount); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fill(*m_Particles, kCount);
        trail.splitSubEmitterRibbons = c.split;
        if (c.split)
            m_Particles->EnsureRibbonGroup();
        for (size_t i = 0; i < kCount; ++i)
        {
            // The x coordinate doubles as the particle's index. The points lie on one line along
            // x, so the width spreads the strip in y alone and the index can be read back from a
            // finished vertex.
            m_Particles->position[0][i] = static_cast<float>(i);
            m_Particles->position[2][i] = -5.0f;
            m_Particles->agePercent[i] = c.age(i);
            if (c.split)
                m_Particles->ribbonGroup[i] = static_cast<uint32_t>(i % 3 == 0 ? 7 : 2);
        }
        const std::vector<TrailVertex> v = Run();
        // Each strip of f points takes 2 f + 2 vertices; point 0 is its first vertex, point m its
        // vertex 2 m + 1.
        std::vector<size_t> order;
        std::vector<size_t> runs;
        const size_t groups = c.split ? 2 : 1;
        size_t offset = 0;
        for (size_t g = 0; g < groups; ++g)
        {
            // Every third particle is in group 7, so the higher group has 200 particles and the
            // other 400. Their strips take 402 and 802 vertices, and the second begins at vertex
            // 402.
            const size_t f = c.split ? (g == 0 ? kCount / 3 : kCount - kCount / 3) : kCount;
            // The vertices returned cover the whole reserve, and the strips are required to fit
            // into it, not to fill it.
            ASSERT_LE(offset + 2 * f + 2, v.size());
            for (size_t m = 0; m < f; ++m)
                order.push_back(static_cast<size_t>(std::lround(v[offset + (m == 0 ? 0 : 2 * m + 1)].position[0])));
            runs.push_back(f);
            offset += 2 * f + 2;
        }
        ASSERT_EQ(order.size(), kCount);
        // Together with the check on the total, this proves that the order is a permutation: 600
        // entries, each in range and none met twice.
        std::vector<bool> seen(kCount, false);
        size_t k = 0;
        for (size_t g = 0; g < runs.size(); ++g)
            for (size_t m = 0; m < runs[g]; ++m, ++k)
            {
                const size_t i = order[k];
                ASSERT_LT(i, kCount);
                EXPECT_FALSE(seen[i]) << "particle " << i << " twice";
                seen[i] = true;
                if (c.split)
                    EXPECT_EQ(m_Particles->ribbonGroup[i], g == 0 ? 7u : 2u) << "the higher group first";
                // The comparison allows equal ages, which the repeated case needs, and it starts
                // at m = 1 because a new group may begin with an older particle than the one that
                // ended the group before.
                if (m > 0)
                    EXPECT_GE(m_Particles->agePercent[order[k - 1]], m_Particles->agePercent[i]) << "point " << m << " of run " << g;
            }
    }
}

// An interior point of a ribbon sits on the bisector of its two segments' sides, far enough out
// that the strip keeps its width across the turn, at most twice the half width; a full reversal
// keeps the first segment's side.
TEST_F(ParticleTrailGeometryTest, InteriorPointsTakeTheCappedMiterOfTheirTurn)
{
    TrailModule& trail = m_Modules->trail;
    trail.mode = TrailModule::kModeRibbon;
    const float kPi = 3.14159265f;
    // The angles fall on both sides of the cap. A quarter turn gives 0.5 / cos 45° = 0.707, two
    // thirds of pi gives 0.5 / 0.5 = 1.0, exactly the limit, and 0.8 pi would give about 1.6 but
    // is held at 1.0.
    const float turns[] = {0.0f, 0.25f * kPi, 0.5f * kPi, (2.0f / 3.0f) * kPi, 0.8f * kPi, kPi};
    for (float turn : turns)
    {
        SCOPED_TRACE(turn);
        Fill(*m_Particles, 3);
        // Oldest first: (0, 0), (1, 0), then one unit on at the turn, all at z = -5.
        const float x[3] = {0.0f, 1.0f, 1.0f + std::cos(turn)}, y[3] = {0.0f, 0.0f, std::sin(turn)};
        for (size_t i = 0; i < 3; ++i)
        {
            m_Particles->position[0][i] = x[i];
            m_Particles->position[1][i] = y[i];
            m_Particles->position[2][i] = -5.0f;
            // Falling ages of 30, 20 and 10 make the storage order the ribbon order, so point 1 is
            // the corner and its two vertices are 3 and 4.
            m_Particles->agePercent[i] = 30.0f - 10.0f * float(i);
        }
        const std::vector<TrailVertex> v = Run();
        ASSERT_EQ(v.size(), 8u);
        // The sides of the two segments, their bisector and the expected miter (half width 0.5).
        const float s0x = 0.0f, s0y = 1.0f, s1x = -std::sin(turn), s1y = std::cos(turn);
        float bx = s0x + s1x, by = s0y + s1y;
        const float bl = std::sqrt(bx * bx + by * by);
        float length = 0.5f;
        // On a full reversal the two sides cancel and the bisector has almost no length, so it
        // can't be normalised. The expected offset is then the first segment's side at the plain
        // half width of 0.5.
        if (bl > 1e-6f)
        {
            bx /= bl, by /= bl;
            length = 0.5f / std::max(bx * s0x + by * s0y, 0.5f);
        }
        else
            bx = s0x, by = s0y;
        EXPECT_NEAR(v[3].position[0] - 1.0f, bx * length, 1e-5f);
        EXPECT_NEAR(v[3].position[1], by * length, 1e-5f);
        EXPECT_NEAR(v[4].position[0] - 1.0f, -bx * length, 1e-5f);
        EXPECT_NEAR(v[4].position[1], -by * length, 1e-5f);
    }
}

// Line(5) puts the points one unit apart over a length of 4. With equal unit segments, stretching
// by length and distributing by segment both step by 0.25, while tiling by length and repeating by
// segment both step by 1.
TEST_F(ParticleTrailGeometryTest, TextureModesPlaceUAlongTheTrail)
{
    TrailModule& trail = m_Modules->trail;
    trail.mode = TrailModule::kModeRibbon;
    struct Case
    {
        int mode;
        float u[5];
    };
    const Case cases[] = {
        {0, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}}, // stretch over the length
        {1, {0.0f, 1.0f, 2.0f, 3.0f, 4.0f}},   // tiled once per unit of length
        {2, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}}, // distributed per segment
        {3, {0.0f, 1.0f, 2.0f, 3.0f, 4.0f}},   // repeated per segment
    };
    for (const Case& c : cases)
    {
        trail.textureMode = c.mode;
        Line(5);
        const std::vector<TrailVertex> v = Run();
        // One strip of five points takes 2 × 5 + 2 = 12 vertices. Vertex 0 stands for point 0, and
        // point m after it starts at vertex 2 m + 1.
        ASSERT_EQ(v.size(), 12u);
        // Point m's first vertex: 0, 3, 5, 7, 9.
        const size_t first[5] = {0, 3, 5, 7, 9};
        for (int m = 0; m < 5; ++m)
            EXPECT_NEAR(v[first[m]].u, c.u[m], 1e-5f) << "mode " << c.mode << " point " << m;
    }
}

// A per-particle trail starts at the particle's current position and then goes back in time
// through its ring. With two recorded points the strip has three points and 2 × 3 + 2 = 8
// vertices. The second particle has an empty ring and adds nothing.
TEST_F(ParticleTrailGeometryTest, PerParticleTrailsRunFromTheHeadThroughTheRecordedPoints)
{
    TrailModule& trail = m_Modules->trail;
    trail.mode = TrailModule::kModePerParticle;
    Fill(*m_Particles, 2);
    m_Particles->position[0][0] = 2.0f;
    m_Particles->position[2][0] = -5.0f;
    m_Particles->EnsureTrailHistory();
    ParticleTrailHistory& history = m_Particles->trailHistory;
    ASSERT_TRUE(history.Resize(2, 4));
    const uint64_t cap = history.capacityPerParticle;
    // The ring is read from start and wraps at the capacity, so the newest of the two points is in
    // slot 0 although it was recorded after the one in slot 3. Reading the slots in plain order
    // would swap them.
    history.start[0] = 3; // the ring wraps: oldest at slot 3, next at slot 0
    history.count[0] = 2;
    history.points[0 * cap + 3] = ParticleTrailHistory::Point{0.0f, 0.0f, -5.0f, 0.0f};
    history.points[0 * cap + 0] = ParticleTrailHistory::Point{1.0f, 0.0f, -5.0f, 0.0f};
    history.count[1] = 0; // no trail
    m_Particles->UpdateTrailVertexCount();
    const std::vector<TrailVertex> v = Run();
    ASSERT_EQ(v.size(), 8u) << "2 q + 4 for the particle with points, nothing for the other";
    EXPECT_NEAR(v[0].position[0], 2.0f, 1e-5f) << "the head first";
    EXPECT_NEAR(v[3].position[0], 1.0f, 1e-5f) << "then the newest point";
    EXPECT_NEAR(v[7].position[0], 0.0f, 1e-5f) << "the oldest last";
}

// The bytes of both layouts, fingerprinted over what the writers choose between: strip lengths
// around the four- and eight-point blocks and the 1,024-point pieces a long strip is built in,
// ribbons through every storage order (rising, falling, scrambled, repeated ages, lifetimes of
// zero), several ribbons and split groups, every texture mode, fixed and varying curves, no
// inherited colour, widths from 3D sizes and the emitter's scale, degenerate strips (every point
// in one place, segments along the view, reversals) and per-particle trails. A change to how the
// work is split must keep every byte.
TEST_F(ParticleTrailGeometryTest, EveryWriterKeepsItsBytes)
{
    TrailModule& trail = m_Modules->trail;
    const float angle = 0.4f;
    // This turns the camera about z, through the x and y columns of the matrix, and moves it. Its
    // inverse becomes the point matrix, so the hashes cover the transform as well as the strip
    // building.
    m_CameraToWorld[0] = std::cos(angle), m_CameraToWorld[1] = std::sin(angle);
    m_CameraToWorld[4] = -std::sin(angle), m_CameraToWorld[5] = std::cos(angle);
    m_CameraToWorld[12] = -0.5f, m_CameraToWorld[13] = 1.25f, m_CameraToWorld[14] = 3.0f;
    ASSERT_TRUE(InvertMatrix4x4Affine(m_CameraToWorld, m_PointMatrix));
    // The position of the enumerators matters: the loop compares with >= kRisingOneLifetime to
    // decide which orders give their particles a common lifetime. A new order with mixed lifetimes
    // has to be placed before that one.
    enum Order
    {
        kRising,
        kFalling,
        kScrambled,
        kRepeated,
        kZeroLifetimes, // some lifetimes' inverses are zero: infinite ages
        // One lifetime, so that storage holds the ribbon order (or nearly):
        kRisingOneLifetime,
        kFallingOneLifetime,
        kRisingDipLate,       // rising but for one particle 1,550 points into the strip
        kRisingDipAtEnd,      // rising but for the last particle, still older than the first
        kFallingRiseEarly,    // falling but for the fourth particle
        kEqualEnds,           // rising, the last particle as old as the first
        kSignedAges,          // rising through zero: keys with their sign bit set
        kRisingInfiniteEnd,   // rising, the last particle's lifetime inverse zero
    };
    enum Shape
    {
        kWave,
        kAlongView,
        kReversal,
        kOnePlace,
    };
    // These are bits that a case combines. The two whose names start with kNo switch a module
    // setting off, so the loop assigns those settings the negated test.
    enum Curves
    {
        kFixed = 0,
        kVaryingWidth = 1,
        kVaryingTrailColour = 2,
        kVaryingLifetimeColour = 4,
        kNoInheritedColour = 8,
        kNoSizeWidth = 16,
        kSize3D = 32,
        kMeshMode = 64,
        kAnimatedSize = 128,
        kWhiteTrailColour = 256,
        kScaled = 512,
    };
    struct Case
    {
        const char* name;
        int mode;
        size_t particles;
        int ribbons;
        int textureMode;
        Order order;
        Shape shape;
        int curves;
        bool split;
        uint64_t expected;
    };
    const Case cases[] = {
        {"no particles", TrailModule::kModeRibbon, 0, 1, 0, kRising, kWave, kFixed, false, 0xcbf29ce484222325ull},
        {"one", TrailModule::kModeRibbon, 1, 1, 0, kRising, kWave, kFixed, false, 0x205586f0ed3f8165ull},
        {"two", TrailModule::kModeRibbon, 2, 1, 0, kRising, kWave, kFixed, false, 0xef6b925b900dba3dull},
        {"three", TrailModule::kModeRibbon, 3, 1, 1, kFalling, kWave, kFixed, false, 0xda931f5e26a4ec16ull},
        {"four", TrailModule::kModeRibbon, 4, 1, 2, kRising, kWave, kFixed, false, 0xe0e0001f3e2240a7ull},
        {"five", TrailModule::kModeRibbon, 5, 1, 3, kRising, kWave, kFixed, false, 0x9ef011a256b57bb2ull},
        {"seven", TrailModule::kModeRibbon, 7, 1, 0, kFalling, kWave, kFixed, false, 0xc5297293d9ea3fcfull},
        {"eight", TrailModule::kModeRibbon, 8, 1, 0, kRising, kWave, kFixed, false, 0xf0567ae4ee73eb22ull},
        {"nine", TrailModule::kModeRibbon, 9, 1, 1, kRising, kWave, kFixed, false, 0x3c76b60f3b26ca8aull},
        {"sixteen", TrailModule::kModeRibbon, 16, 1, 0, kScrambled, kWave, kFixed, false, 0x1b0fd42d98a2e4f4ull},
        {"seventeen", TrailModule::kModeRibbon, 17, 1, 2, kRising, kWave, kFixed, false, 0x66516b528cc5fb26ull},
        {"long rising", TrailModule::kModeRibbon, 1003, 1, 0, kRising, kWave, kFixed, false, 0x3f8fa00c100d7830ull},
        {"long falling", TrailModule::kModeRibbon, 1002, 1, 1, kFalling, kWave, kFixed, false, 0xb6a7de3ec24d8de5ull},
        {"long scrambled", TrailModule::kModeRibbon, 1001, 1, 3, kScrambled, kWave, kFixed, false, 0x76ddf46132ed793cull},
        {"three pieces rising", TrailModule::kModeRibbon, 2051, 1, 1, kRising, kWave, kFixed, false, 0x903247a317244da1ull},
        {"long falling, 3D sizes, not inherited", TrailModule::kModeRibbon, 1100, 1, 0, kFalling, kWave, kSize3D | kNoInheritedColour | kScaled, false, 0x01acd1f02256eec2ull},
        {"long rising, white trail, no size", TrailModule::kModeRibbon, 1029, 1, 2, kRising, kWave, kNoSizeWidth | kWhiteTrailColour, false, 0x7559eabd52ca29b3ull},
        {"repeated ages", TrailModule::kModeRibbon, 100, 1, 0, kRepeated, kWave, kFixed, false, 0xf0244b23aeb26eb1ull},
        {"zero lifetimes", TrailModule::kModeRibbon, 37, 1, 0, kZeroLifetimes, kWave, kVaryingLifetimeColour, false, 0xc176b79e29eb6d7aull},
        {"two ribbons", TrailModule::kModeRibbon, 61, 2, 0, kRising, kWave, kFixed, false, 0xc7f6162d246b268eull},
        {"three ribbons, falling", TrailModule::kModeRibbon, 62, 3, 1, kFalling, kWave, kFixed, false, 0x610cecd3dad84aabull},
        {"five ribbons, scrambled", TrailModule::kModeRibbon, 63, 5, 2, kScrambled, kWave, kFixed, false, 0x4469fb3e88924d25ull},
        {"more ribbons than points", TrailModule::kModeRibbon, 3, 4, 0, kRising, kWave, kFixed, false, 0xb78612ab52ce12a5ull},
        {"varying width", TrailModule::kModeRibbon, 41, 1, 0, kRising, kWave, kVaryingWidth, false, 0x94c8d88b26738c1bull},
        {"varying trail colour", TrailModule::kModeRibbon, 42, 1, 1, kRising, kWave, kVaryingTrailColour, false, 0x381650e33241445full},
        {"varying lifetime colour", TrailModule::kModeRibbon, 43, 2, 0, kRising, kWave, kVaryingLifetimeColour, false, 0xec9e31ff4cac1704ull},
        {"white, not inherited", TrailModule::kModeRibbon, 44, 1, 0, kRising, kWave, kNoInheritedColour | kWhiteTrailColour, false, 0x29e8314859d07761ull},
        {"not inherited, no size", TrailModule::kModeRibbon, 45, 1, 3, kFalling, kWave, kNoInheritedColour | kNoSizeWidth, false, 0xbb3b7f89a47d22b6ull},
        {"3D sizes", TrailModule::kModeRibbon, 46, 1, 0, kRising, kWave, kSize3D | kScaled, false, 0x31f3166b6fd09a55ull},
        {"3D sizes, mesh mode", TrailModule::kModeRibbon, 47, 1, 0, kRising, kWave, kSize3D | kMeshMode, false, 0xa80e361ab479d07dull},
        {"animated sizes", TrailModule::kModeRibbon, 48, 1, 0, kRising, kWave, kAnimatedSize | kScaled, false, 0xccc4f8c0f3a6358dull},
        {"along the view", TrailModule::kModeRibbon, 50, 1, 0, kRising, kAlongView, kFixed, false, 0x58dc7981622ceff6ull},
        {"reversal", TrailModule::kModeRibbon, 51, 1, 1, kRising, kReversal, kFixed, false, 0x5f5b201c082ad58dull},
        {"one place", TrailModule::kModeRibbon, 19, 1, 0, kRising, kOnePlace, kFixed, false, 0x377225677771cf85ull},
        {"one place, tiled", TrailModule::kModeRibbon, 20, 1, 1, kFalling, kOnePlace, kFixed, false, 0xcb14a4a22af82d01ull},
        {"split groups", TrailModule::kModeRibbon, 71, 2, 0, kScrambled, kWave, kFixed, true, 0xdf7927fcb7018044ull},
        {"split groups, rising", TrailModule::kModeRibbon, 72, 1, 0, kRising, kWave, kVaryingWidth, true, 0xbca154803726d79dull},
        {"per-particle", TrailModule::kModePerParticle, 9, 1, 0, kRising, kWave, kFixed, false, 0x46692c5b8cc6aecaull},
        {"fifteen rising, one lifetime", TrailModule::kModeRibbon, 15, 1, 0, kRisingOneLifetime, kWave, kFixed, false, 0x3f99be4981868a55ull},
        {"sixteen rising, one lifetime", TrailModule::kModeRibbon, 16, 1, 1, kRisingOneLifetime, kWave, kFixed, false, 0xf75619a94da595d2ull},
        {"seventeen falling, one lifetime", TrailModule::kModeRibbon, 17, 1, 0, kFallingOneLifetime, kWave, kFixed, false, 0xdbc7b174485a40adull},
        {"twenty-five rising, one lifetime", TrailModule::kModeRibbon, 25, 1, 2, kRisingOneLifetime, kWave, kFixed, false, 0x943aa660f3e8da3cull},
        {"1,025 falling, one lifetime", TrailModule::kModeRibbon, 1025, 1, 0, kFallingOneLifetime, kWave, kFixed, false, 0xa56aad0df0f3c019ull},
        {"2,051 rising, one lifetime", TrailModule::kModeRibbon, 2051, 1, 3, kRisingOneLifetime, kWave, kFixed, false, 0x6666effa0fc056d7ull},
        {"rising, a dip in the second piece", TrailModule::kModeRibbon, 2051, 1, 0, kRisingDipLate, kWave, kFixed, false, 0x3f5f9d19d82540ebull},
        {"rising, a dip at the end", TrailModule::kModeRibbon, 1003, 1, 1, kRisingDipAtEnd, kWave, kFixed, false, 0xe35840273a5e04f7ull},
        {"falling, a rise at the start", TrailModule::kModeRibbon, 100, 1, 0, kFallingRiseEarly, kWave, kFixed, false, 0xa92010d02328ec22ull},
        {"equal ends", TrailModule::kModeRibbon, 40, 1, 0, kEqualEnds, kWave, kFixed, false, 0x043cf25c6aece0ddull},
        {"signed ages", TrailModule::kModeRibbon, 60, 1, 0, kSignedAges, kWave, kFixed, false, 0x76cdbdbe9f238d52ull},
        {"rising to an infinite age", TrailModule::kModeRibbon, 30, 1, 0, kRisingInfiniteEnd, kWave, kFixed, false, 0x68c603cd853e557aull},
        {"two ribbons, one lifetime", TrailModule::kModeRibbon, 61, 2, 0, kRisingOneLifetime, kWave, kFixed, false, 0x831c44435510059bull},
        {"per-particle, varying", TrailModule::kModePerParticle, 9, 1, 2, kRising, kWave, kVaryingWidth | kVaryingTrailColour, false, 0x97662d95729f2d4aull},
    };
    // Each case sets every trail option again, including the ones it doesn't use, because the
    // modules persist through the loop. Without that a hash would depend on which cases ran before
    // it.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        delete m_Particles; // a fresh storage: no optional array left on by an earlier case
        m_Particles = new ParticleSystemParticles(kMemDefault);
        trail.mode = c.mode;
        trail.ribbonCount = c.ribbons;
        trail.textureMode = c.textureMode;
        trail.splitSubEmitterRibbons = c.split;
        trail.inheritParticleColor = !(c.curves & kNoInheritedColour);
        trail.sizeAffectsWidth = !(c.curves & kNoSizeWidth);
        if (c.curves & kVaryingWidth)
        {
            trail.widthOverTrail.Reset(kMinMaxCurveTwoConstants, 2.0f);
            trail.widthOverTrail.SetMinScalar(0.25f);
        }
        else
            trail.widthOverTrail.Reset(kMinMaxCurveConstant, 0.75f);
        if (c.curves & kVaryingTrailColour)
        {
            trail.colorOverTrail.minMaxState = kMinMaxGradientTwoColors;
            trail.colorOverTrail.minColor = ColorRGBAf(0.2f, 0.9f, 0.4f, 1.0f);
            trail.colorOverTrail.maxColor = ColorRGBAf(1.0f, 0.1f, 0.7f, 0.5f);
        }
        else
        {
            trail.colorOverTrail.minMaxState = kMinMaxGradientColor;
            trail.colorOverTrail.maxColor = (c.curves & kWhiteTrailColour) ? ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f) : ColorRGBAf(0.5f, 0.75f, 1.0f, 0.25f);
        }
        if (c.curves & kVaryingLifetimeColour)
        {
            trail.colorOverLifetime.minMaxState = kMinMaxGradientTwoColors;
            trail.colorOverLifetime.minColor = ColorRGBAf(0.9f, 0.3f, 0.1f, 1.0f);
            trail.colorOverLifetime.maxColor = ColorRGBAf(0.1f, 0.6f, 0.8f, 0.75f);
        }
        else
        {
            trail.colorOverLifetime.minMaxState = kMinMaxGradientColor;
            trail.colorOverLifetime.maxColor = ColorRGBAf(0.8f, 1.0f, 0.6f, 1.0f);
        }
        m_MeshMode = (c.curves & kMeshMode) != 0;
        m_EmitterScale = (c.curves & kScaled) ? Vector3f(1.5f, 0.5f, 2.0f) : Vector3f(1.0f, 1.0f, 1.0f);
        Fill(*m_Particles, c.particles);
        if (c.split)
            m_Particles->EnsureRibbonGroup();
        // The arrays for 3D and animated sizes are switched on just for the cases that use them,
        // and before the loop writes to them. Their presence is itself an input, since it selects
        // where the width comes from.
        if (c.curves & kSize3D)
            m_Particles->Ensure3DSize();
        if (c.curves & kAnimatedSize)
            m_Particles->EnsureSize();
        const size_t n = c.particles;
        for (size_t i = 0; i < n; ++i)
        {
            // For kAlongView, points 3, 6, 9 and so on take the x and y of the point before them.
            // Point 2 lies at z = -7.1 and point 3 at z = -5.15 with the same x and y, so the
            // segment between them runs along z alone.
            const float s = static_cast<float>(i);
            float x = std::sin(0.9f * s) * 2.0f + 0.1f * s, y = std::cos(1.3f * s), z = -5.0f - 0.05f * s;
            if (c.shape == kAlongView && i % 3 == 2)
                z -= 2.0f; // straight back along the view from the point before
            else if (c.shape == kAlongView && i % 3 == 0 && i > 0)
                x = std::sin(0.9f * (s - 1.0f)) * 2.0f + 0.1f * (s - 1.0f), y = std::cos(1.3f * (s - 1.0f));
            if (c.shape == kReversal)
                x = (i % 2) ? 1.0f : 0.0f, y = 0.25f, z = -5.0f;
            if (c.shape == kOnePlace)
                x = 0.5f, y = -0.5f, z = -4.0f;
            m_Particles->position[0][i] = x;
            m_Particles->position[1][i] = y;
            m_Particles->position[2][i] = z;
            // The near-sorted orders move one particle past a single neighbour. In the late dip,
            // particle 500 gets 50.85 and falls between 498 at 50.8 and 499 at 50.9. In the early
            // rise with n = 100, particle 3 gets 10.85, between particle 2 at 10.8 and particle 1
            // at 10.9. Signed ages change sign between particles 20 and 21.
            float age = 0.1f * s + 1.0f;
            if (c.order == kFalling)
                age = 0.1f * float(n - i) + 1.0f;
            else if (c.order == kScrambled)
                age = 0.1f * float((i * 7919u) % (n + 1)) + 1.0f;
            else if (c.order == kRepeated)
                age = float((i * 31u) % 7u);
            else if (c.order == kFallingOneLifetime || (c.order == kFallingRiseEarly && i != 3))
                age = 0.1f * float(n - i) + 1.0f;
            else if (c.order == kFallingRiseEarly)
                age = 0.1f * float(n - 2) + 1.05f;
            else if ((c.order == kRisingDipLate && i == 500) || (c.order == kRisingDipAtEnd && i + 1 == n))
                age = 0.1f * s + 0.85f;
            else if (c.order == kEqualEnds && i + 1 == n)
                age = 1.0f;
            else if (c.order == kSignedAges)
                age = 0.1f * s - 2.05f;
            m_Particles->agePercent[i] = age;
            // Three different lifetimes mean that rising percentages are not rising ages. Dividing
            // by the inverse lifetime gives 1.0 / 0.5 = 2.0 for particle 0, 1.1 / 0.625 = 1.76 for
            // particle 1 and 1.2 / 0.75 = 1.6 for particle 2, so these cases need real ordering
            // work.
            m_Particles->invStartLifetime[i] = c.order == kZeroLifetimes && i % 5 == 3 ? 0.0f : 0.5f + 0.125f * float(i % 3);
            // For the later orders this replaces the value just written by a common 0.5, so that
            // the order of the percentages is the order of the ages as well.
            if (c.order >= kRisingOneLifetime)
                m_Particles->invStartLifetime[i] = c.order == kRisingInfiniteEnd && i + 1 == n ? 0.0f : 0.5f;
            m_Particles->startSize[0][i] = 0.5f + 0.125f * float(i % 5);
            if (c.curves & kSize3D)
            {
                m_Particles->startSize[1][i] = 1.25f - 0.0625f * float(i % 4);
                m_Particles->startSize[2][i] = 0.75f + 0.25f * float(i % 3);
            }
            if (c.curves & kAnimatedSize)
                m_Particles->size[0][i] = 0.3f + 0.01f * s;
            m_Particles->color[i] = 0xFF204080u + uint32_t(i * 0x01020305u);
            // The seeds are a fixed function of the index. Curves between two constants can then
            // differ from particle to particle and still give the same bytes on each run.
            m_Particles->randomSeed[i] = uint32_t(i) * 2654435761u + 7u;
            // One group number has its top bit set. It is the largest when compared as unsigned
            // but would be negative as a signed value, so the order of the groups in the output
            // depends on the kind of comparison.
            if (c.split)
                m_Particles->ribbonGroup[i] = static_cast<uint32_t>(i % 4 == 0 ? 9 : (i % 4 == 1 ? 0x80000003u : 3));
        }
        if (c.mode == TrailModule::kModePerParticle)
        {
            m_Particles->EnsureTrailHistory();
            ParticleTrailHistory& history = m_Particles->trailHistory;
            ASSERT_TRUE(history.Resize(n, 8));
            const uint64_t cap = history.capacityPerParticle;
            for (size_t i = 0; i < n; ++i)
            {
                // The ring start moves with the particle, so some trails wrap. With a capacity of
                // 8, particle 5 starts at slot 5 with five points and reads slots 5, 6, 7, 0 and
                // 1. Each slot is filled, used or not, so the input is fully defined.
                history.start[i] = i % cap;
                history.count[i] = std::min<uint64_t>(i, cap);
                for (uint64_t k = 0; k < cap; ++k)
                    history.points[i * cap + k] = ParticleTrailHistory::Point{float(i) - 0.3f * float(k), 0.2f * float(k % 3), -5.0f - 0.1f * float(k), 0.0f};
            }
            m_Particles->UpdateTrailVertexCount();
        }
        // One FNV-1a hash runs over the plain bytes and then over the lit bytes, so a change in
        // either layout alters it. With no particles there are no bytes, and the result is the
        // starting value, which is the expected number of the first case.
        uint64_t hash = 14695981039346656037ull;
        for (uint32_t stride : {24u, 52u})
            for (uint8_t b : RunBytes(stride, 0))
                hash = (hash ^ b) * 1099511628211ull;
        EXPECT_EQ(hash, c.expected) << "HASH " << c.name << " = 0x" << std::hex << hash;
    }
}
