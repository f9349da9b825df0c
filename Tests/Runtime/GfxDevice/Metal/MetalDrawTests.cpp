#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Tests/Runtime/GfxDevice/Metal/MetalProgramTestFixture.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace MetalDrawTestsDetail
{
// Searches the open command buffer's log from its start and keeps the recording order. The
// pointers lead into that log, so use them while the buffer is still the current one. A command
// buffer must be open, which SetUpDraws sees to by starting a frame.
std::vector<const MTLCommandRecord*> Commands(const char* name)
{
    std::vector<const MTLCommandRecord*> found;
    for (const auto& record : GetCurrentMetalCommandBuffer()->Log())
        if (record.name == name)
            found.push_back(&record);
    return found;
}

// An instance count of 0 means a draw that is not instanced and comes out as one instance. Fields
// that are not set here keep the defaults of DrawBuffersRange.
DrawBuffersRange Range(int topology, uint32_t vertexCount, uint32_t baseVertex = 0, uint32_t instances = 0)
{
    DrawBuffersRange range;
    range.topology = topology;
    range.vertexCount = vertexCount;
    range.baseVertex = baseVertex;
    range.instanceCount = instances;
    return range;
}
} // namespace MetalDrawTestsDetail

// The pointers held here are borrowed: the programs belong to m_Programs and the stream's buffer
// to m_Buffers, which the base fixture empties before it destroys the device.
class MetalDrawTest : public MetalProgramTest
{
protected:
    // Targets, a vertex and fragment program without constant buffers, and one stream of stride 32.
    GfxDeviceMetal& SetUpDraws()
    {
        // The device has to exist first, since binding programs and creating buffers both go
        // through m_Device.
        GfxDeviceMetal& device = CreateDeviceWithTargets();
        m_Vertex = NewVertexProgram();
        m_Fragment = NewFragmentProgram();
        BindPrograms(m_Vertex, nullptr, m_Fragment, nullptr);
        device.SetRasterState(device.CreateRasterState(GfxRasterState()));
        // Room for 64 vertices of 32 bytes each, a float4 position at 0 and a float4 colour at 16.
        m_Stream.buffer = NewVertexBuffer(32 * 64);
        m_Stream.stride = 32;
        // Counting starts from zero here, so a test's figures hold only its own draws.
        device.GetFrameStats().ResetFrame();
        return device;
    }

    // The null index buffer makes this a non-indexed draw. Without colour the declaration lacks
    // channel 1, which the vertex program still maps to an attribute, so the device must supply a
    // default. Each step of instanceShift doubles the instance count of every range.
    void Draw(const std::vector<DrawBuffersRange>& ranges, bool withColor = true, int instanceShift = 0)
    {
        m_Device->DrawBuffersImpl(nullptr, 2, &m_Stream, 1, ranges.data(), int(ranges.size()), Declaration(withColor), 3u, instanceShift);
    }

    GpuProgramMetal* m_Vertex = nullptr;
    GpuProgramMetal* m_Fragment = nullptr;
    VertexStreamSource m_Stream;
};

TEST_F(MetalDrawTest, RangesBindStreamsPerBaseVertexAndCountStatistics)
{
    using namespace MetalDrawTestsDetail;
    GfxDeviceMetal& device = SetUpDraws();
    // The first two ranges share base vertex 2 and therefore one stream binding, while the third
    // moves to base vertex 7. With a stride of 32 the offsets are 2 * 32 = 64 and 7 * 32 = 224.
    Draw({Range(0, 6, 2, 3), Range(0, 9, 2), Range(1, 5, 7)}, true, 1);
    Draw({Range(0, 3, 0)});
    EXPECT_EQ(device.GetRenderPipelineCount(), 1u) << "the second draw hit the cache";
    EXPECT_EQ(Commands("setRenderPipelineState").size(), 1u);

    auto* buffer = static_cast<BufferMetal*>(m_Stream.buffer);
    // A recorded offset counts from the start of the MTLBuffer, so the vertex buffer's own range
    // offset is taken off to leave base vertex times stride. Comparing the object drops bindings
    // of other buffers.
    std::vector<int64_t> offsets;
    for (const MTLCommandRecord* record : Commands("setVertexBuffer"))
        if (record->objects[0] == buffer->GetMTLBuffer())
            offsets.push_back(record->args[0] - int64_t(buffer->GetRange().offset));
    EXPECT_EQ(offsets, (std::vector<int64_t>{64, 224, 0})) << "base vertices 2, 7, then a new draw at 0";

    const auto draws = Commands("drawPrimitives");
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[0]->args[3], 6) << "3 instances << shift 1";
    EXPECT_EQ(draws[1]->args[3], 2) << "instance count 0 draws one, shifted";
    EXPECT_EQ(draws[2]->args[0], 4) << "strips are Metal triangle strips";
    const GfxDeviceDrawStats& stats = device.GetFrameStats().GetDrawStats();
    EXPECT_EQ(stats.calls, 4u);
    EXPECT_EQ(stats.batches, 2u) << "one batch per draw, counted at its first range";
    // Primitives times instances, range by range: 6 vertices make 2 triangles times 6, 9 make 3
    // times 2, a strip of 5 makes 3 times 2, and the second draw adds 1, which is 25. Vertices
    // multiply the same way: 36 + 18 + 10 + 3 = 67.
    EXPECT_EQ(stats.primitives, 6u * 2 + 2u * 3 + 2u * 3 + 1u);
    EXPECT_EQ(stats.primitivesSecondary, stats.primitives);
    EXPECT_EQ(stats.vertices, 6u * 6 + 2u * 9 + 2u * 5 + 3u);
}

TEST_F(MetalDrawTest, PrimitiveCountsPerTopology)
{
    using namespace MetalDrawTestsDetail;
    GfxDeviceMetal& device = SetUpDraws();
    struct Case
    {
        int topology;
        uint32_t count;
        uint64_t primitives;
    };
    // Topology 0 gives count / 3, 1 gives count - 2, 2 and 3 give count / 2 rounded down, 4 gives
    // count - 1 and 5 gives count. The rows with counts 1 and 0 pin the lower end: the unsigned
    // subtraction must stop at 0 and not wrap.
    const Case cases[] = {{0, 9, 3}, {1, 6, 4}, {1, 1, 0}, {2, 8, 4}, {3, 7, 3}, {4, 5, 4}, {4, 0, 0}, {5, 4, 4}};
    for (const Case& c : cases)
    {
        // The counters add up over draws, so each case needs a fresh start. The expected value is
        // doubled because the range has 2 instances.
        device.GetFrameStats().ResetFrame();
        Draw({Range(c.topology, c.count, 0, 2)});
        EXPECT_EQ(device.GetFrameStats().GetDrawStats().primitives, 2 * c.primitives) << c.topology << "/" << c.count;
    }
}

TEST_F(MetalDrawTest, MissingChannelsDrawFromTheDefaultAttribute)
{
    using namespace MetalDrawTestsDetail;
    GfxDeviceMetal& device = SetUpDraws();
    // VGlobals takes buffer index 0 and _Data index 1, so the stream lands at 2 and the default
    // attribute at 2 + 4 = 6.
    GpuProgramParameters* parameters = NewParameters("VGlobals", 64, 0);
    parameters->AddBufferParam("_Data", 1, nullptr, -1, -1);
    BindPrograms(m_Vertex, parameters, m_Fragment, nullptr);
    Draw({Range(0, 3)}, false);
    const auto draws = Commands("drawPrimitives");
    ASSERT_EQ(draws.size(), 1u);
    const MTLBoundState& state = *draws[0]->state;
    EXPECT_EQ(state.buffers[0][2], static_cast<BufferMetal*>(m_Stream.buffer)->GetMTLBuffer()) << "streams follow the program's 2 buffers";
    ASSERT_NE(state.buffers[0][6], nullptr) << "the default attribute at first index + 4";
    float value[4];
    std::memcpy(value, static_cast<const MTLBuffer*>(state.buffers[0][6])->Contents(), 16);
    EXPECT_EQ(value[3], 1.0f);
    (void)device;
}

TEST_F(MetalDrawTest, DrawsWithoutAFragmentProgramOrWithTooManyBuffersDrawNothing)
{
    using namespace MetalDrawTestsDetail;
    GfxDeviceMetal& device = SetUpDraws();
    // A draw without a fragment program is dropped before it is counted, so both the log and the
    // call counter stay empty.
    BindPrograms(m_Vertex, nullptr, nullptr, nullptr);
    Draw({Range(0, 3)});
    EXPECT_TRUE(Commands("drawPrimitives").empty());
    EXPECT_EQ(device.GetFrameStats().GetDrawStats().calls, 0u);

    // 27 buffers of the program: streams at 27, the default attribute at 31, past Metal's 30.
    GpuProgramParameters* parameters = NewParameters("VGlobals", 64, 0);
    // VGlobals already holds index 0, and these take 1 to 26.
    for (int i = 0; i < 26; ++i)
        parameters->AddBufferParam(("_B" + std::to_string(i)).c_str(), i + 1, nullptr, -1, -1);
    BindPrograms(m_Vertex, parameters, m_Fragment, nullptr);
    device.SetGpuProgramName(m_Vertex, "Wide");
    ScriptingTestHarness::LogEntryCapture capture;
    // The same draw fails twice but must log one message, so that a bad program does not flood the
    // log every frame.
    Draw({Range(0, 3)}, false);
    Draw({Range(0, 3)}, false);
    EXPECT_TRUE(Commands("drawPrimitives").empty());
    EXPECT_EQ(capture.Count("Metal: too many buffers for vertex streams in program 'Wide'"), 1u);
    Draw({Range(0, 3)}, true);
    EXPECT_EQ(Commands("drawPrimitives").size(), 1u) << "without the default stream the slots suffice";
}

TEST_F(MetalDrawTest, CullingBiasClipAndFillFollowTheState)
{
    using namespace MetalDrawTestsDetail;
    struct Case
    {
        const char* what;
        int rasterCull, forced;
        bool oddNegative, userBackface, wireframe, respondsToClip;
        uint32_t metalCull, fill;
    };
    // Cull modes are 0 for none, 1 for front and 2 for back, and a forced value of -1 leaves the
    // choice to the raster state. Odd negative scale and user back-face mode each swap front and
    // back, so back becomes front with one of them and stays back with both.
    const Case cases[] = {
        {"back", 2, -1, false, false, false, true, 2, 0},
        {"back, odd negative", 2, -1, true, false, false, true, 1, 0},
        {"back, both flipped", 2, -1, true, true, false, true, 2, 0},
        {"front", 1, -1, false, false, false, true, 1, 0},
        {"front, user back-face", 1, -1, false, true, false, true, 2, 0},
        {"forced off wins", 2, 0, false, false, false, true, 0, 0},
        {"forced front wins", 0, 1, false, false, true, false, 1, 1},
    };
    for (const Case& c : cases)
    {
        // The profile must be in place before the device is created, so every case builds its own
        // device.
        MTLStandInProfile profile;
        profile.hasDepthClipMode = c.respondsToClip;
        SetMTLStandInProfile(profile);
        GfxDeviceMetal& device = SetUpDraws();
        GfxRasterState raster;
        raster.cullMode = c.rasterCull;
        raster.depthBias = 2;
        raster.slopeScaledDepthBias = 0.5f;
        raster.depthClip = 0;
        device.SetRasterState(device.CreateRasterState(raster));
        device.SetForceCullMode(c.forced);
        device.SetOddNegativeScale(c.oddNegative);
        device.SetUserBackfaceMode(c.userBackface);
        device.SetWireframe(c.wireframe);
        // The global bias adds to the raster state's: 2 + 1 = 3 and 0.5 + 0.25 = 0.75. The log
        // holds thousandths, hence -3000 and -750 after the change of sign.
        device.SetGlobalDepthBias(1.0f, 0.25f);
        Draw({Range(0, 3)});
        const auto cull = Commands("setCullMode");
        ASSERT_EQ(cull.size(), 1u) << c.what;
        EXPECT_EQ(uint32_t(cull[0]->args[0]), c.metalCull) << c.what;
        const auto bias = Commands("setDepthBias");
        ASSERT_EQ(bias.size(), 1u) << c.what;
        EXPECT_EQ(bias[0]->args, (std::vector<int64_t>{-3000, -750, 0})) << c.what << ": bias and slope negated";
        const auto clip = Commands("setDepthClipMode");
        EXPECT_EQ(clip.size(), c.respondsToClip ? 1u : 0u) << c.what;
        if (!clip.empty())
        {
            EXPECT_EQ(clip[0]->args[0], 1) << "depth clip off clamps";
        }
        EXPECT_EQ(uint32_t(Commands("setTriangleFillMode")[0]->args[0]), c.fill) << c.what;
        Draw({Range(0, 3)});
        EXPECT_EQ(Commands("setCullMode").size(), 1u) << c.what << ": unchanged state is not applied again";
        // Repeats the fixture's teardown order, buffers and programs before the device, so the
        // next case can start anew. If an assertion leaves the loop early, m_Device is still set
        // and TearDown does this work instead.
        DestroyBuffers();
        for (GpuProgram* program : m_Programs)
            m_Device->DestroyGpuProgram(program);
        m_Programs.clear();
        DestroyDevice();
    }
}

TEST_F(MetalDrawTest, IndirectDrawsReadArgumentsOnTheGpuOrTheCpu)
{
    using namespace MetalDrawTestsDetail;
    GfxDeviceMetal& device = SetUpDraws();
    GfxBufferDesc desc;
    desc.size = 32;
    desc.target = kGfxBufferTargetIndirectArgs;
    GfxBuffer* arguments = device.CreateBuffer(desc, nullptr, 0);
    m_Buffers.push_back(arguments);
    // Words 0 to 2 differ from each other and the rest are 9, so an argument taken from the wrong
    // word shows in the recorded command.
    const uint32_t words[8] = {6, 2, 3, 9, 9, 9, 9, 9};
    device.UpdateBuffer(arguments, words, 0);
    GfxBufferDesc indexDesc;
    indexDesc.size = 64;
    indexDesc.target = kGfxBufferTargetIndex;
    indexDesc.stride = 2;
    GfxBuffer* indices = device.CreateBuffer(indexDesc, nullptr, 0);
    m_Buffers.push_back(indices);
    void* declaration = Declaration(true);

    // The capability is switched on the live device, so the same buffers run through both paths.
    // With it on, the draw is encoded as an indirect command; with it off, the arguments are read
    // on the CPU and become an ordinary draw.
    GetGraphicsCaps().metal.hasGPUIndirectArgs = 1;
    device.DrawBuffersIndirect(indices, &m_Stream, 1, declaration, 0, kPrimitiveTriangles, arguments, 0);
    EXPECT_EQ(Commands("drawIndexedPrimitivesIndirect").size(), 1u);

    GetGraphicsCaps().metal.hasGPUIndirectArgs = 0;
    device.DrawBuffersIndirect(indices, &m_Stream, 1, declaration, 0, kPrimitiveTriangles, arguments, 0);
    device.DrawBuffersIndirect(nullptr, &m_Stream, 1, declaration, 0, kPrimitiveTriangles, arguments, 0);
    const auto indexed = Commands("drawIndexedPrimitives");
    ASSERT_EQ(indexed.size(), 1u);
    EXPECT_EQ(indexed[0]->args[1], 6) << "index count from word 0";
    EXPECT_EQ(indexed[0]->args[4], 2) << "instance count from word 1";
    const auto plain = Commands("drawPrimitives");
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0]->args, (std::vector<int64_t>{3, 3, 6, 2, 0})) << "start word 2, count word 0, instances word 1";

    ScriptingTestHarness::LogEntryCapture capture;
    // A non-indexed draw needs 4 words, and 24 + 16 = 40 bytes run past the 32 of the buffer. The
    // draw is refused with a message, so the count of plain draws stays at 1, as it does for a
    // null argument buffer.
    device.DrawBuffersIndirect(nullptr, &m_Stream, 1, declaration, 0, kPrimitiveTriangles, arguments, 24);
    EXPECT_EQ(capture.Count("indirect draw arguments at offset 24 are outside their buffer"), 1u);
    EXPECT_EQ(Commands("drawPrimitives").size(), 1u);
    device.DrawBuffersIndirect(nullptr, &m_Stream, 1, declaration, 0, kPrimitiveTriangles, nullptr, 0);
    EXPECT_EQ(Commands("drawPrimitives").size(), 1u);
}

TEST_F(MetalDrawTest, RandomWriteIndicesAndInvalidation)
{
    GfxDeviceMetal& device = SetUpDraws();
    ScriptingTestHarness::LogEntryCapture capture;
    // Valid indices are 0 to 7, so 8 is refused and 7 accepted. Setting a null buffer at 7 still
    // makes the target active: the flag follows the slot in use and not the resource in it.
    device.SetRandomWriteTargetTexture(8, TextureID());
    EXPECT_EQ(capture.Count("Random write target index out of bounds"), 1u);
    EXPECT_FALSE(device.HasActiveRandomWriteTarget());
    device.SetRandomWriteTargetBuffer(7, nullptr);
    EXPECT_TRUE(device.HasActiveRandomWriteTarget());
    EXPECT_EQ(capture.Count("Random write target index out of bounds"), 1u);
    device.ClearRandomWriteTargets();
    EXPECT_FALSE(device.HasActiveRandomWriteTarget());

    DeviceStencilState* stencil = device.CreateStencilState(GfxStencilState());
    device.SetStencilState(stencil, 1);
    // The draw applies the stencil state and clears its dirty flag. Setting the same state again
    // is then filtered out, so the flag stays clear.
    Draw({MetalDrawTestsDetail::Range(0, 3)});
    EXPECT_FALSE(device.IsDepthStencilDirty());
    device.SetStencilState(stencil, 1);
    EXPECT_FALSE(device.IsDepthStencilDirty());
    device.InvalidateState();
    // The flags are cleared after the invalidation so that the final dirty flag can come only from
    // SetStencilState, which no longer finds the state it had remembered.
    device.ClearStateDirtyFlags();
    device.SetStencilState(stencil, 1);
    EXPECT_TRUE(device.IsDepthStencilDirty());
}

TEST_F(MetalDrawTest, ViewportsFlipForTheBackBufferAndStereoModeOneDefers)
{
    using namespace MetalDrawTestsDetail;
    GfxDeviceMetal& device = SetUpDraws();
    RenderTargetSetup setup;
    setup.color[0] = device.GetBackBufferColorSurface();
    setup.depth = device.GetBackBufferDepthSurface();
    setup.colorCount = 1;
    device.SetRenderTargets(setup);
    const int height = device.GetBackBufferColorSurface()->height;
    ASSERT_GE(height, 8);
    // The pass is opened first so that the viewport and scissor are encoded at once and can be
    // read from the log.
    device.EnsureRenderPass();
    device.SetViewport(RectInt{1, 2, 4, 5});
    device.SetScissorRect(RectInt{0, 1, 3, 3});
    auto viewports = Commands("setViewport");
    ASSERT_FALSE(viewports.empty());
    // The back buffer is flipped, so y becomes height - y - rectangle height; with a height of 8
    // the viewport starts at 1 and the scissor at 4. GetViewport still returns the unflipped 2.
    EXPECT_EQ(viewports.back()->args[1], height - 2 - 5);
    EXPECT_EQ(Commands("setScissorRect").back()->args[1], height - 1 - 3);
    EXPECT_EQ(device.GetViewport().y, 2);

    device.SetSinglePassStereo(1);
    // In stereo mode 1 the new viewport is remembered but not encoded, so GetViewport changes
    // while the number of commands stays the same.
    const size_t before = Commands("setViewport").size();
    device.SetViewport(RectInt{0, 0, 8, 8});
    EXPECT_EQ(Commands("setViewport").size(), before);
    EXPECT_EQ(device.GetViewport().width, 8);
    device.SetSinglePassStereo(0);
}

TEST_F(MetalDrawTest, AFrameWithOneDrawValidatesAndMarksItsTarget)
{
    using namespace MetalDrawTestsDetail;
    GfxDeviceMetal& device = SetUpDraws();
    m_Color->loadAction = kGfxLoadActionClear;
    // Setting the targets that are set already changes nothing, load actions included: move away first.
    RenderTargetSetup backBuffer;
    backBuffer.color[0] = &GetBackBufferColorSurfaceMetal();
    backBuffer.colorCount = 1;
    backBuffer.depth = &GetBackBufferDepthSurfaceMetal();
    device.SetRenderTargets(backBuffer);
    RenderTargetSetup setup;
    setup.color[0] = m_Color;
    setup.colorCount = 1;
    setup.colorLoadAction[0] = kGfxLoadActionClear;
    setup.depth = m_Depth;
    device.SetRenderTargets(setup);
    // Setting targets opens no encoder. The pass begins with the draw, and only then does its
    // descriptor carry the clear action.
    EXPECT_EQ(device.GetCommandContext().GetRenderEncoder(), nullptr);
    Draw({Range(0, 3)});
    ASSERT_NE(device.GetCommandContext().GetPassDescriptor(), nullptr);
    EXPECT_EQ(device.GetCommandContext().GetPassDescriptor()->colorAttachments[0]->loadAction, uint32_t(MTLLoadActionClear));
    EXPECT_EQ(Commands("drawPrimitives").size(), 1u);
    // Presenting ends the frame, so this reference keeps its command buffer at hand for the wait.
    // The target's drawn mark is read after completion.
    NSRef<MTLCommandBuffer> buffer(GetCurrentMetalCommandBuffer());
    device.PresentFrame();
    buffer->WaitUntilCompleted();
    EXPECT_EQ(buffer->Status(), int(MTLCommandBufferStatusCompleted));
    EXPECT_TRUE(m_Color->texture->IsDrawn());
}
