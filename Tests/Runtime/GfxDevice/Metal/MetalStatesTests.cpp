/*
 * Checks how engine render state turns into Metal state: plain value tables first, then the device
 * caches for blend, raster, depth, stencil and pipeline objects. State descriptions are interned,
 * so equal ones share a pointer, and that pointer then serves as part of a pipeline or
 * depth-stencil key. A key lookup creates the Metal object on first use and returns the cached one
 * afterwards. The tests therefore compare pointers, cache sizes, dirty flags and captured console
 * text, and many of them depend on the order of their calls.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/Metal/MetalStates.h"
#include "Tests/Runtime/GfxDevice/Metal/MetalProgramTestFixture.h"

namespace MetalStatesTestsDetail
{
// A depth of 0 is Metal's invalid pixel format, so by default the set has no depth target.
MetalRenderTargetFormats OneColor(uint16_t format, uint16_t depth = 0)
{
    MetalRenderTargetFormats formats;
    formats.color[0] = format;
    formats.colorCount = 1;
    formats.depth = depth;
    return formats;
}
} // namespace MetalStatesTestsDetail

TEST(MetalStateTables, EngineEnumerationsBecomeMetalValues)
{
    struct Case
    {
        // The mapping functions share one signature, so a single table can cover depth, stencil
        // and blend values.
        uint32_t (*map)(int);
        int engine;
        uint32_t metal;
    };
    // Depth comparisons are mirrored for reversed depth: engine 2 (less) becomes 4 (greater) and 5
    // becomes 1. Stencil comparisons keep their direction, so the same engine 2 becomes 1 (less).
    // Values without a meaning fall back instead of failing: comparisons to 7 (always), stencil
    // operations to 0 (keep), blend operations to 0 (add) and blend factors to 0 (zero).
    const Case cases[] = {
        {&MetalDepthCompareFunction, 2, 4}, {&MetalDepthCompareFunction, 4, 6}, {&MetalDepthCompareFunction, 5, 1},
        {&MetalDepthCompareFunction, 7, 3}, {&MetalDepthCompareFunction, 0, 7}, {&MetalDepthCompareFunction, 8, 7},
        {&MetalDepthCompareFunction, 99, 7}, {&MetalStencilCompareFunction, 2, 1}, {&MetalStencilCompareFunction, 4, 3},
        {&MetalStencilCompareFunction, 0, 7}, {&MetalStencilCompareFunction, 8, 7}, {&MetalStencilOperation, 8, 0},
        {&MetalStencilOperation, 6, 6}, {&MetalBlendOperation, 4, 4}, {&MetalBlendOperation, 5, 0}, {&MetalBlendOperation, 35, 0},
        {&MetalBlendFactor, 2, 6}, {&MetalBlendFactor, 3, 2}, {&MetalBlendFactor, 4, 7}, {&MetalBlendFactor, 5, 4},
        {&MetalBlendFactor, 6, 3}, {&MetalBlendFactor, 7, 8}, {&MetalBlendFactor, 8, 9}, {&MetalBlendFactor, 9, 10},
        {&MetalBlendFactor, 10, 5}, {&MetalBlendFactor, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.map(c.engine), c.metal) << "engine value " << c.engine;

    struct Format
    {
        int index, components;
        uint32_t metal;
    };
    // The result depends on both the type index and the component count: index 0 with 4 components
    // is float4 (31), index 1 with 2 is half2 (25). A pair without a Metal format gives 0, such as
    // index 1 with one component, or a count of 0 or 5.
    const Format formats[] = {{0, 4, 31}, {1, 2, 25}, {1, 1, 0}, {11, 1, 36}, {12, 4, 35}, {2, 4, 9}, {13, 1, 0}, {0, 0, 0}, {0, 5, 0}};
    for (const Format& f : formats)
        EXPECT_EQ(MetalVertexFormat(f.index, f.components), f.metal) << f.index << "x" << f.components;
}

TEST_F(MetalProgramTest, StateObjectsAreInternedAndSettersMarkOnlyChanges)
{
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    // Taken before the blend records are interned, to show that they are plain engine data and
    // create no Metal object.
    const int liveBefore = MTLLiveObjectTotal();
    MetalBlendDescription blend;
    blend.targets[3].sourceColor = 5;
    const MetalBlendDescription copy = blend;
    EXPECT_EQ(device.InternBlendDescription(blend), device.InternBlendDescription(copy));
    MetalBlendDescription other = blend;
    // Even a reserved byte takes part in the comparison, so a description that leaves such bytes
    // unset would not find its equal.
    other.reserved[1] = 1;
    EXPECT_NE(device.InternBlendDescription(blend), device.InternBlendDescription(other));
    EXPECT_EQ(MTLLiveObjectTotal(), liveBefore);

    GfxRasterState raster;
    DeviceRasterState* rasterA = device.CreateRasterState(raster);
    EXPECT_EQ(device.CreateRasterState(raster), rasterA);
    // One changed field is enough for a second raster object, which the steps below need in order
    // to see a real change.
    raster.cullMode = 0;
    DeviceRasterState* rasterB = device.CreateRasterState(raster);
    DeviceDepthState* depth = device.CreateDepthState(GfxDepthState());
    DeviceStencilState* stencil = device.CreateStencilState(GfxStencilState());

    // One setter call and the dirty flags it must leave. The lambdas capture nothing, as a plain
    // function pointer requires, so the device and the state objects come in as arguments.
    struct Step
    {
        const char* what;
        void (*run)(GfxDeviceMetal&, DeviceRasterState*, DeviceRasterState*, DeviceDepthState*, DeviceStencilState*);
        bool raster, depthStencil;
    };
    // The order of the steps matters, because the device keeps its state from one to the next. An
    // "again" step is clean only since the step before it set the same value, and changing just
    // the stencil reference from 3 to 4 dirties depth-stencil. Setting a blend state raises
    // neither flag.
    const Step steps[] = {
        {"raster A", [](GfxDeviceMetal& d, DeviceRasterState* a, DeviceRasterState*, DeviceDepthState*, DeviceStencilState*) { d.SetRasterState(a); }, true, false},
        {"raster A again", [](GfxDeviceMetal& d, DeviceRasterState* a, DeviceRasterState*, DeviceDepthState*, DeviceStencilState*) { d.SetRasterState(a); }, false, false},
        {"raster B", [](GfxDeviceMetal& d, DeviceRasterState*, DeviceRasterState* b, DeviceDepthState*, DeviceStencilState*) { d.SetRasterState(b); }, true, false},
        {"depth", [](GfxDeviceMetal& d, DeviceRasterState*, DeviceRasterState*, DeviceDepthState* z, DeviceStencilState*) { d.SetDepthState(z); }, false, true},
        {"depth again", [](GfxDeviceMetal& d, DeviceRasterState*, DeviceRasterState*, DeviceDepthState* z, DeviceStencilState*) { d.SetDepthState(z); }, false, false},
        {"stencil", [](GfxDeviceMetal& d, DeviceRasterState*, DeviceRasterState*, DeviceDepthState*, DeviceStencilState* s) { d.SetStencilState(s, 3); }, false, true},
        {"stencil again", [](GfxDeviceMetal& d, DeviceRasterState*, DeviceRasterState*, DeviceDepthState*, DeviceStencilState* s) { d.SetStencilState(s, 3); }, false, false},
        {"stencil reference", [](GfxDeviceMetal& d, DeviceRasterState*, DeviceRasterState*, DeviceDepthState*, DeviceStencilState* s) { d.SetStencilState(s, 4); }, false, true},
        {"blend", [](GfxDeviceMetal& d, DeviceRasterState*, DeviceRasterState*, DeviceDepthState*, DeviceStencilState*) { d.SetBlendState(d.CreateBlendState(GfxBlendState())); }, false, false},
        {"user back-face", [](GfxDeviceMetal& d, DeviceRasterState*, DeviceRasterState*, DeviceDepthState*, DeviceStencilState*) { d.SetUserBackfaceMode(true); }, true, false},
        {"user back-face again", [](GfxDeviceMetal& d, DeviceRasterState*, DeviceRasterState*, DeviceDepthState*, DeviceStencilState*) { d.SetUserBackfaceMode(true); }, false, false},
        {"forced cull", [](GfxDeviceMetal& d, DeviceRasterState*, DeviceRasterState*, DeviceDepthState*, DeviceStencilState*) { d.SetForceCullMode(0); }, true, false},
        {"wireframe", [](GfxDeviceMetal& d, DeviceRasterState*, DeviceRasterState*, DeviceDepthState*, DeviceStencilState*) { d.SetWireframe(true); }, true, false},
        {"odd-negative scale", [](GfxDeviceMetal& d, DeviceRasterState*, DeviceRasterState*, DeviceDepthState*, DeviceStencilState*) { d.SetOddNegativeScale(true); }, true, false},
        {"global depth bias", [](GfxDeviceMetal& d, DeviceRasterState*, DeviceRasterState*, DeviceDepthState*, DeviceStencilState*) { d.SetGlobalDepthBias(1, 2); }, true, false},
        {"invalidate, same stencil", [](GfxDeviceMetal& d, DeviceRasterState*, DeviceRasterState*, DeviceDepthState*, DeviceStencilState* s) {
             // Invalidation forgets the remembered stencil state. The flags are cleared right
             // after it, so the dirty flag seen at the end can come only from setting the same
             // state with the same reference 4 again.
             d.InvalidateState();
             d.ClearStateDirtyFlags();
             d.SetStencilState(s, 4);
         }, false, true},
    };
    for (const Step& step : steps)
    {
        // Cleared before each step so that the flags show the effect of that step alone.
        device.ClearStateDirtyFlags();
        step.run(device, rasterA, rasterB, depth, stencil);
        EXPECT_EQ(device.IsRasterDirty(), step.raster) << step.what;
        EXPECT_EQ(device.IsDepthStencilDirty(), step.depthStencil) << step.what;
    }
}

TEST_F(MetalProgramTest, PipelineKeyChangesGiveNewPipelines)
{
    using MetalStatesTestsDetail::OneColor;
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    GpuProgramMetal* vertex = NewVertexProgram();
    GpuProgramMetal* fragment = NewFragmentProgram();
    GpuProgramMetal* otherFragment = NewFragmentProgram();
    // 257 format sets: the 257th must not alias the first.
    for (uint16_t f = 0; f < 257; ++f)
        device.FindOrAddFormatSet(OneColor(MTLPixelFormatRGBA8Unorm, f == 0 ? 0 : uint16_t(1000 + f)));
    // Looking up the first set again must still return index 0. The last set added has index 256,
    // whose low byte is also 0, and the format-set change below relies on both indices existing.
    ASSERT_EQ(device.FindOrAddFormatSet(OneColor(MTLPixelFormatRGBA8Unorm)), 0);

    MetalPipelineKey base;
    base.vertex = vertex;
    base.fragment = fragment;
    base.declaration = Declaration(true);
    base.fragmentRemapKey = kNoRemapKey;
    base.packed = 3u << MetalPipelineKey::kChannelShift;
    // Stride 32 is chosen to pair with 288 below: 288 = 256 + 32, so the two differ only above the
    // low byte.
    base.strides[0] = 32;
    MTLRenderPipelineState* first = device.GetRenderPipelineState(base);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(device.GetRenderPipelineState(base), first) << "an equal key hits the cache";
    EXPECT_EQ(device.GetRenderPipelineCount(), 1u);

    // A named edit of one part of the key. As with the steps above, the lambdas capture nothing
    // and receive what they need.
    struct Change
    {
        const char* what;
        void (*apply)(MetalPipelineKey&, GfxDeviceMetal&, GpuProgramMetal*);
    };
    const Change changes[] = {
        {"fragment program", [](MetalPipelineKey& k, GfxDeviceMetal&, GpuProgramMetal* other) { k.fragment = other; }},
        {"blend state", [](MetalPipelineKey& k, GfxDeviceMetal& d, GpuProgramMetal*) {
             MetalBlendDescription blend;
             blend.targets[0].destinationColor = 10;
             k.blend = d.InternBlendDescription(blend);
         }},
        {"remap key", [](MetalPipelineKey& k, GfxDeviceMetal&, GpuProgramMetal*) { k.fragmentRemapKey = 0x0123456701234576ull; }},
        {"channels", [](MetalPipelineKey& k, GfxDeviceMetal&, GpuProgramMetal*) { k.packed = 1u << MetalPipelineKey::kChannelShift; }},
        {"first buffer index", [](MetalPipelineKey& k, GfxDeviceMetal&, GpuProgramMetal*) { k.packed |= 2u << MetalPipelineKey::kFirstBufferShift; }},
        {"stride 288 (aliased 32 in one byte)", [](MetalPipelineKey& k, GfxDeviceMetal&, GpuProgramMetal*) { k.strides[0] = 288; }},
        {"format set 256 (aliased 0 in one byte)", [](MetalPipelineKey& k, GfxDeviceMetal&, GpuProgramMetal*) { k.formatSet = 256; }},
    };
    for (const Change& change : changes)
    {
        // Starting from a fresh copy keeps the changes from piling up, so a new pipeline can be
        // traced to a single field.
        MetalPipelineKey key = base;
        change.apply(key, device, otherFragment);
        MTLRenderPipelineState* state = device.GetRenderPipelineState(key);
        ASSERT_NE(state, nullptr) << change.what;
        EXPECT_NE(state, first) << change.what;
    }
    // The loop compares each pipeline only with the first one. The count shows that the changed
    // keys also got entries of their own: 7 changes plus the base make 8.
    EXPECT_EQ(device.GetRenderPipelineCount(), 1u + std::size(changes));
    EXPECT_EQ(device.GetRenderPipelineState(base), first);

    MetalPipelineKey withoutFragment = base;
    withoutFragment.fragment = nullptr;
    // Without a fragment program the lookup returns null before it adds anything, so the key can
    // be asked for again later without a stale entry.
    EXPECT_EQ(device.GetRenderPipelineState(withoutFragment), nullptr);
    EXPECT_EQ(device.GetRenderPipelineCount(), 1u + std::size(changes)) << "a key without a program is not cached";
}

TEST_F(MetalProgramTest, PipelineDescriptorCarriesVertexLayoutAndBlending)
{
    using MetalStatesTestsDetail::OneColor;
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    MetalPipelineKey key;
    key.vertex = NewVertexProgram();
    key.fragment = NewFragmentProgram();
    key.declaration = Declaration(false); // the mesh lacks channel 1 (colour)
    key.fragmentRemapKey = kNoRemapKey;
    // Channel bits 0 and 1 are both requested, vertex buffers start at index 5, and the default
    // stream is switched on to feed the channel the mesh lacks.
    key.packed = MetalPipelineKey::kDefaultStreamBit | (5u << MetalPipelineKey::kFirstBufferShift) | (3u << MetalPipelineKey::kChannelShift);
    key.strides[0] = 0;
    key.formatSet = device.FindOrAddFormatSet(OneColor(MTLPixelFormatRGBA8Unorm));
    MetalBlendDescription blend;
    // With separate blending, target 0 uses its own record and not the changed one of target 1, so
    // the single colour attachment stays unblended.
    blend.separateTargetBlend = 1;
    blend.targets[1].sourceColor = 5; // only target 1 differs from the default record
    key.blend = device.InternBlendDescription(blend);

    MTLRenderPipelineState* state = device.GetRenderPipelineState(key);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->vertexFunctionName, "vert");
    EXPECT_EQ(state->fragmentFunctionName, "frag");
    EXPECT_FALSE(state->colorAttachments[0].blendingEnabled) << "a record equal to the default leaves blending off";
    EXPECT_EQ(state->attributes[0].format, 31u);
    // Mesh data takes the first buffer index, 5. The default attribute lands four slots later at 5
    // + 4 = 9, so a change to the first index moves both.
    EXPECT_EQ(state->attributes[0].bufferIndex, 5u);
    EXPECT_TRUE(state->attributes[1].used);
    EXPECT_EQ(state->attributes[1].bufferIndex, 9u) << "the default attribute reads base + 4";
    EXPECT_EQ(state->attributes[1].format, 31u);
    EXPECT_EQ(state->layouts[5].stride, 16u) << "stride 0 gives a constant layout of stride 16";
    // A constant layout feeds the same 16 bytes, one float4, to all vertices.
    EXPECT_EQ(state->layouts[5].stepFunction, uint32_t(MTLVertexStepFunctionConstant));
    EXPECT_EQ(state->layouts[9].stride, 16u);
    EXPECT_EQ(state->layouts[9].stepFunction, uint32_t(MTLVertexStepFunctionConstant));
    EXPECT_EQ(state->layouts[9].stepRate, 0u);

    // Blending on a target that can blend, and on one that cannot.
    blend.separateTargetBlend = 0;
    // Source factor 5 is source alpha (Metal 4) and destination factor 10 is one minus source
    // alpha (Metal 5), as in the value table above. The write mask passes through unchanged.
    blend.targets[0].sourceColor = 5, blend.targets[0].destinationColor = 10, blend.targets[0].writeMask = 8;
    key.blend = device.InternBlendDescription(blend);
    state = device.GetRenderPipelineState(key);
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->colorAttachments[0].blendingEnabled);
    EXPECT_EQ(state->colorAttachments[0].sourceRGBBlendFactor, 4u);
    EXPECT_EQ(state->colorAttachments[0].destinationRGBBlendFactor, 5u);
    EXPECT_EQ(state->colorAttachments[0].writeMask, 8u);

    // Only the format set in the key changes, so the same blend record meets a target that cannot
    // blend.
    key.formatSet = device.FindOrAddFormatSet(OneColor(123));
    ScopedConsoleCapture console;
    state = device.GetRenderPipelineState(key);
    ASSERT_NE(state, nullptr);
    EXPECT_NE(console.text.find("Metal: Blending not supported for format 123\n"), std::string::npos) << console.text;
    EXPECT_FALSE(state->colorAttachments[0].blendingEnabled);
    // The whole blend record is passed over for such a target, its write mask included: the mask
    // is 15 and not the 8 set above.
    EXPECT_EQ(state->colorAttachments[0].writeMask, 15u);
}

TEST_F(MetalProgramTest, RejectedPipelineIsReportedOnceAndCachedAsNull)
{
    using MetalStatesTestsDetail::OneColor;
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    MetalPipelineKey key;
    key.vertex = NewVertexProgram();
    // A "fragment" program whose entry point is the vertex function: the stand-in refuses the pipeline.
    key.fragment = NewProgram(kGpuProgramMetalFragment, "vert", MetalProgramTestFixtureDetail::ReadShader("vertex.metal"));
    key.fragmentRemapKey = kNoRemapKey;
    key.formatSet = device.FindOrAddFormatSet(OneColor(MTLPixelFormatRGBA8Unorm));
    // The name given to the vertex program is the one the error message quotes. The key holds
    // const pointers, hence the cast.
    device.SetGpuProgramName(const_cast<GpuProgramMetal*>(key.vertex), "Hidden/Test");
    ScopedConsoleCapture console;
    EXPECT_EQ(device.GetRenderPipelineState(key), nullptr);
    // The second lookup finds the cached null, so creation is not tried again and nothing more is
    // printed.
    EXPECT_EQ(device.GetRenderPipelineState(key), nullptr);
    const std::string expected = "Metal: Error creating pipeline state (Hidden/Test): Render pipeline state creation failed\n"
                                 "Function 'vert' is not a fragment function";
    // Comparing the full text, and not searching in it, is what proves that the error appears only
    // once.
    EXPECT_EQ(console.text, expected);
    // The failure takes up a cache entry, unlike a key without a fragment program, which is never
    // stored.
    EXPECT_EQ(device.GetRenderPipelineCount(), 1u);
}

TEST_F(MetalProgramTest, DestroyingAProgramEvictsExactlyItsPipelines)
{
    using MetalStatesTestsDetail::OneColor;
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    GpuProgramMetal* vertex = NewVertexProgram();
    GpuProgramMetal* kept = NewFragmentProgram();
    GpuProgramMetal* doomed = NewFragmentProgram();
    MetalPipelineKey key;
    key.vertex = vertex;
    key.fragmentRemapKey = kNoRemapKey;
    key.formatSet = device.FindOrAddFormatSet(OneColor(MTLPixelFormatRGBA8Unorm));
    key.fragment = kept;
    MTLRenderPipelineState* keptState = device.GetRenderPipelineState(key);
    key.fragment = doomed;
    ASSERT_NE(device.GetRenderPipelineState(key), nullptr);
    // A second key for the doomed program, so that eviction has to find more than one entry: one
    // pipeline for the kept program and two for the doomed one.
    key.fragmentRemapKey = 0x0123456701234576ull;
    ASSERT_NE(device.GetRenderPipelineState(key), nullptr);
    EXPECT_EQ(device.GetRenderPipelineCount(), 3u);

    // Binding the doomed program shows that destroying it also clears the active fragment slot
    // (2), while the vertex slot (1) stays active.
    BindPrograms(vertex, nullptr, doomed, nullptr);
    EXPECT_TRUE(device.IsShaderActive(2));
    device.DestroyGpuProgram(doomed);
    // The program no longer exists, so its pointer must not stay in the fixture's list of
    // programs.
    m_Programs.erase(std::find(m_Programs.begin(), m_Programs.end(), doomed));
    EXPECT_EQ(device.GetRenderPipelineCount(), 1u);
    EXPECT_FALSE(device.IsShaderActive(2));
    EXPECT_TRUE(device.IsShaderActive(1));
    key.fragment = kept;
    key.fragmentRemapKey = kNoRemapKey;
    // Getting the same pointer back shows that the entry survived, although it shares its vertex
    // program with the evicted ones.
    EXPECT_EQ(device.GetRenderPipelineState(key), keptState);
}

TEST_F(MetalProgramTest, DepthStencilStatesAreLabelledAndSwapFacesWhenFlipped)
{
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    GfxStencilState stencilDescription;
    stencilDescription.functionFront = 2;  // less
    stencilDescription.functionBack = 0;   // disabled: no back descriptor
    stencilDescription.passFront = 2;
    // The returned handle is read as the description itself, which the key expects. This works
    // only while the description lies at the start of the device's object.
    const auto* stencil = reinterpret_cast<const GfxStencilState*>(device.CreateStencilState(stencilDescription));
    const auto* depth = reinterpret_cast<const GfxDepthState*>(device.CreateDepthState(GfxDepthState{1, 2}));

    MetalDepthStencilKey key;
    key.depth = depth;
    key.stencil = stencil;
    // Both flags are set because depth writes and stencil faces take effect only when the matching
    // texture exists, as the last case here shows.
    key.hasDepthTexture = key.hasStencilTexture = 1;
    MTLDepthStencilState* plain = device.GetDepthStencilState(key);
    ASSERT_NE(plain, nullptr);
    // Labels count the created states from 0. The repeated lookup further down creates none, so
    // the next label is #1.
    EXPECT_EQ(plain->Label(), "DepthState_#0");
    EXPECT_EQ(plain->depthCompareFunction, 4u) << "less becomes greater for reversed depth";
    EXPECT_TRUE(plain->depthWriteEnabled);
    EXPECT_TRUE(plain->front.used);
    EXPECT_EQ(plain->front.stencilCompareFunction, 1u);
    EXPECT_EQ(plain->front.depthStencilPassOperation, 2u);
    EXPECT_FALSE(plain->back.used);
    EXPECT_EQ(device.GetDepthStencilState(key), plain);

    // The swap needs both this capability and the flipped flag in the key. The one enabled
    // description then moves from the front to the back face.
    GetGraphicsCaps().metal.swapStencilFacesWhenFlipped = 1;
    key.windingFlipped = 1;
    MTLDepthStencilState* flipped = device.GetDepthStencilState(key);
    EXPECT_EQ(flipped->Label(), "DepthState_#1");
    EXPECT_FALSE(flipped->front.used);
    EXPECT_TRUE(flipped->back.used);

    key.hasDepthTexture = 0;
    key.hasStencilTexture = 0;
    MTLDepthStencilState* bare = device.GetDepthStencilState(key);
    EXPECT_EQ(bare->Label(), "DepthState_#2");
    // The depth description still asks for writes; the missing depth texture turns them off, and
    // the missing stencil texture removes both faces.
    EXPECT_FALSE(bare->depthWriteEnabled);
    EXPECT_FALSE(bare->front.used || bare->back.used);
}

TEST_F(MetalProgramTest, ComputePipelinesAreCachedPerFunctionAndFailuresReported)
{
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    const std::string kernel = MetalProgramTestFixtureDetail::ReadShader("kernel.metal");
    // The references own the library and the function, which must stay alive while the device is
    // asked for pipelines made from them.
    NSRef<MTLLibrary> library = CompileMetalLibrary(kernel.data(), kernel.size(), false, kNoRemapKey);
    ASSERT_TRUE(library);
    NSRef<MTLFunction> fill = GetMetalFunction(library.Get(), "fill");
    ASSERT_TRUE(fill);
    EXPECT_FALSE(fill->FastMathEnabled());
    MTLComputePipelineState* state = device.GetComputePipelineState(fill.Get());
    ASSERT_NE(state, nullptr);
    // The function pointer is the cache key here, so a second request returns the same state.
    EXPECT_EQ(device.GetComputePipelineState(fill.Get()), state);

    GpuProgramMetal* vertex = NewVertexProgram();
    ScopedConsoleCapture console;
    // A vertex function cannot make a compute pipeline. As with render pipelines the null result
    // is remembered, so two requests leave one message in the captured text.
    EXPECT_EQ(device.GetComputePipelineState(vertex->GetFunction(kNoRemapKey)), nullptr);
    EXPECT_EQ(device.GetComputePipelineState(vertex->GetFunction(kNoRemapKey)), nullptr);
    EXPECT_EQ(console.text, "Metal: Error creating compute pipeline state: Compute pipeline state creation failed\n"
                            "The function is not a kernel function\n");
}
