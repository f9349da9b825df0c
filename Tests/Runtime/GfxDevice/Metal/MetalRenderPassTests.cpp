/*
 * Checks how render target setups, clears and recorded load and store actions become Metal passes,
 * and what the textures hold afterwards. Setting targets records them; the pass opens at a clear
 * or at BeforeDrawCall, so the tests inspect the pass descriptor there and then flush and wait
 * before reading memory. Further tests follow the back buffer's drawable from acquisition to
 * presentation, and command buffers through waits, queue changes and refused encoders. The last
 * two cover debug labels and plugin texture updates. Profiles and completion holds are switched by
 * free functions rather than through the device under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/GfxPluginTextureUpdate.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/Runtime/GfxDevice/Metal/MetalDeviceTestFixture.h"

namespace MetalRenderPassTestsDetail
{
RenderTargetSetup OneTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // Load and store actions stay at the setup's defaults; callers that need others change them
    // before SetRenderTargets.
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.depth = depth;
    return setup;
}

float DepthAt(MTLTexture* texture)
{
    float value;
    // Reads the first texel's four bytes as a float, so the texture must hold 32-bit float depth.
    // The vector returned by ReadMetalTexture lives until the end of the statement, long enough
    // for the copy.
    std::memcpy(&value, ReadMetalTexture(texture).data(), 4);
    return value;
}

bool Poisoned(const std::vector<uint8_t>& bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] != kMTLPoisonPattern[i % 4])
            return false;
    // An empty vector passes the loop without a mismatch; without this check a read that returned
    // nothing would count as poisoned.
    return !bytes.empty();
}
} // namespace MetalRenderPassTestsDetail


TEST_F(MetalDeviceTest, FrameWithoutDrawingOpensNoPassAndAcquiresNoDrawable)
{
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    RenderColorSurfaceMetal* color = NewColor(8, 8);
    device.SetRenderTargets(MetalRenderPassTestsDetail::OneTarget(color, nullptr));
    // The reference keeps the command buffer alive past PresentFrame, so its status and encoder
    // count can still be read.
    NSRef<MTLCommandBuffer> buffer(GetCurrentMetalCommandBuffer());
    device.PresentFrame();
    buffer->WaitUntilCompleted();
    EXPECT_EQ(buffer->EncoderCount(), 0);
    EXPECT_TRUE(buffer->Log().empty());
    EXPECT_EQ(m_Display->acquireAttempts, 0);
    EXPECT_EQ(buffer->Status(), int(MTLCommandBufferStatusCompleted));
}

TEST_F(MetalDeviceTest, ClearWithoutPassBecomesTheLoadActions)
{
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    RenderColorSurfaceMetal* color = NewColor(4, 4);
    RenderDepthSurfaceMetal* depth = NewDepth(4, 4);
    device.SetRenderTargets(MetalRenderPassTestsDetail::OneTarget(color, depth));
    device.Clear(kGfxClearAll, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 0);
    MTLRenderPassDescriptor* pass = device.GetCommandContext().GetPassDescriptor();
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->colorAttachments[0]->loadAction, uint32_t(MTLLoadActionClear));
    EXPECT_EQ(pass->depthAttachment->loadAction, uint32_t(MTLLoadActionClear));
    // Depth is stored reversed, as 1 - depth, so clearing to 1.0 writes 0.0.
    EXPECT_DOUBLE_EQ(pass->depthAttachment->clearDepth, 0.0);
    EXPECT_EQ(pass->stencilAttachment->clearStencil, 0u);
    device.Flush();
    MTLStandInWaitIdle();
    const std::vector<uint8_t> bytes = ReadTexture(color->texture.Get());
    for (size_t p = 0; p < bytes.size(); p += 4)
    {
        // 0.25, 0.5 and 0.75 times 255 are 63.75, 127.5 and 191.25; the tolerance of 1 allows
        // either rounding of the middle one.
        EXPECT_NEAR(bytes[p + 0], 64, 1);
        EXPECT_NEAR(bytes[p + 1], 128, 1);
        EXPECT_NEAR(bytes[p + 2], 191, 1);
        EXPECT_EQ(bytes[p + 3], 255);
    }
    EXPECT_EQ(MetalRenderPassTestsDetail::DepthAt(depth->texture.Get()), 0.0f);
    EXPECT_EQ(ReadTexture(depth->stencilTexture.Get())[0], 0);
    EXPECT_EQ(MTLDrawnReadbackCount(), 0);
}

// Recorded actions, clear flags, samples and the single-sample flag against what the pass does.
struct PassCase
{
    const char* name;
    // Zero means no Clear call; the pass is then opened by BeforeDrawCall and uses the recorded
    // load action.
    uint32_t clearFlags;
    uint8_t loadAction;
    uint8_t storeAction;
    int samples;
    // Requests single-sample rendering on a surface that has several samples; the feature sets
    // decide whether the request takes effect.
    bool singleSample;
    std::vector<int> featureSets;
    uint32_t expectedLoad;
    uint32_t expectedStore;
    bool rendersIntoResolve; // single-sample rendering into the resolve texture
    bool expectPoison;       // the rendered texture is poisoned at the end of the pass
    bool expectResolved;     // the resolve texture holds the clear colour
};

// Google Test builds a new fixture object for each row, so fixture members start afresh.
class MetalPassTableTest : public MetalDeviceTest, public ::testing::WithParamInterface<PassCase>
{
};

TEST_P(MetalPassTableTest, PassDescriptorAndMemory)
{
    const PassCase& c = GetParam();
    MTLStandInProfile profile;
    profile.featureSets = c.featureSets;
    // Set before the device is created, so that the device comes up under the row's feature sets.
    SetMTLStandInProfile(profile);
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    RenderColorSurfaceMetal* color = NewColor(4, 4, c.samples);
    RenderDepthSurfaceMetal* depth = NewDepth(4, 4, c.samples);
    if (c.singleSample)
        device.SetRenderSurfaceUsageFlags(color, kSurfaceRenderSingleSample);
    // Known contents, so that Load, DontCare and the poison show.
    ASSERT_TRUE(color->texture);
    std::vector<uint8_t> before(color->texture->LevelSliceBytes(0), 7);
    // 7 differs from the clear results 255 and 0, so loaded contents cannot be mistaken for a
    // clear.
    std::memcpy(color->texture->SliceBytes(0, 0), before.data(), before.size());
    RenderTargetSetup setup = MetalRenderPassTestsDetail::OneTarget(color, depth);
    setup.colorLoadAction[0] = c.loadAction;
    setup.colorStoreAction[0] = c.storeAction;
    // Every row asks for depth to be stored, so the DontCare expected below for multisampled depth
    // is the device's decision and not the recorded action.
    setup.depthStoreAction = kGfxStoreActionStore;
    device.SetRenderTargets(setup);
    // Both branches open the pass. A colour clear flag overrides the recorded load action: the
    // ClearFlag row records Load yet expects Clear.
    if (c.clearFlags != 0)
        device.Clear(c.clearFlags, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 0.5f, 3);
    else
        device.BeforeDrawCall();
    MTLRenderPassDescriptor* pass = device.GetCommandContext().GetPassDescriptor();
    ASSERT_NE(pass, nullptr);
    const auto& a = pass->colorAttachments[0];
    ASSERT_TRUE(a);
    EXPECT_EQ(a->loadAction, c.expectedLoad);
    EXPECT_EQ(a->storeAction, c.expectedStore);
    // On the single-sample route the pass draws straight into the resolve texture and bypasses the
    // 4-sample one, so a plain Store is enough.
    EXPECT_EQ(a->texture.Get(), c.rendersIntoResolve ? color->resolveTexture.Get() : color->texture.Get());
    if (c.samples > 1)
    {
        EXPECT_EQ(pass->depthAttachment->storeAction, uint32_t(MTLStoreActionDontCare)); // multisampled depth is never stored
    }
    // Taken before Flush, which closes the pass; the surface still holds the texture afterwards.
    MTLTexture* rendered = a->texture.Get();
    device.Flush();
    MTLStandInWaitIdle();
    if (rendered->SampleCount() == 1)
    {
        const std::vector<uint8_t> after = ReadTexture(rendered);
        if (c.expectPoison)
            EXPECT_TRUE(MetalRenderPassTestsDetail::Poisoned(after));
        else if (c.expectedLoad == MTLLoadActionClear)
            EXPECT_EQ(after[0], c.clearFlags != 0 ? 255 : 0); // the given red, or the stored (zero) clear colour
        else
            EXPECT_EQ(after, before);
    }
    else
    {
        // Multisampled contents are read straight from slice memory. Nothing is compared here
        // unless poison is expected; the resolve check below covers the visible result.
        const std::vector<uint8_t> samples(rendered->SliceBytes(0, 0), rendered->SliceBytes(0, 0) + rendered->LevelSliceBytes(0));
        if (c.expectPoison)
        {
            EXPECT_TRUE(MetalRenderPassTestsDetail::Poisoned(samples));
        }
    }
    // Set for rows that resolve at the end of the pass. In the row that renders into the resolve
    // texture, that texture was already checked above.
    if (c.expectResolved)
    {
        const std::vector<uint8_t> resolved = ReadTexture(color->resolveTexture.Get());
        EXPECT_EQ(resolved[0], 255);
        EXPECT_EQ(resolved[1], 0);
        EXPECT_EQ(resolved[3], 255);
    }
}

// The MSAA rows show how the store action is chosen. With feature sets {1, 4, 7}, four samples
// give StoreAndMultisampleResolve; with {1} they give MultisampleResolve, so the sample texture
// ends up poisoned while the resolve texture holds red. Adding the single-sample flag under {1}
// yields a plain Store into the resolve texture, and under {1, 4, 7} the flag changes nothing.
// Google Test needs the generated names to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Actions, MetalPassTableTest,
    ::testing::Values(
        PassCase{"ClearFlag", kGfxClearColor, kGfxLoadActionLoad, kGfxStoreActionStore, 1, false, {1, 4, 7}, MTLLoadActionClear,
            MTLStoreActionStore, false, false, false},
        PassCase{"RecordedClear", 0, kGfxLoadActionClear, kGfxStoreActionStore, 1, false, {1, 4, 7}, MTLLoadActionClear,
            MTLStoreActionStore, false, false, false},
        PassCase{"RecordedLoad", 0, kGfxLoadActionLoad, kGfxStoreActionStore, 1, false, {1, 4, 7}, MTLLoadActionLoad,
            MTLStoreActionStore, false, false, false},
        PassCase{"RecordedDontCareLoad", 0, kGfxLoadActionDontCare, kGfxStoreActionStore, 1, false, {1, 4, 7}, MTLLoadActionDontCare,
            MTLStoreActionStore, false, false, false},
        PassCase{"DontCareStorePoisons", 0, kGfxLoadActionLoad, kGfxStoreActionDontCare, 1, false, {1, 4, 7}, MTLLoadActionLoad,
            MTLStoreActionDontCare, false, true, false},
        PassCase{"MsaaStoreAndResolve", kGfxClearColor, kGfxLoadActionLoad, kGfxStoreActionStore, 4, false, {1, 4, 7}, MTLLoadActionClear,
            MTLStoreActionStoreAndMultisampleResolve, false, false, true},
        PassCase{"MsaaResolveOnly", kGfxClearColor, kGfxLoadActionLoad, kGfxStoreActionStore, 4, false, {1}, MTLLoadActionClear,
            MTLStoreActionMultisampleResolve, false, true, true},
        PassCase{"SingleSampleWithoutCombinedStore", kGfxClearColor, kGfxLoadActionLoad, kGfxStoreActionStore, 4, true, {1}, MTLLoadActionClear,
            MTLStoreActionStore, true, false, false},
        PassCase{"SingleSampleFlagIgnoredWithCombinedStore", kGfxClearColor, kGfxLoadActionLoad, kGfxStoreActionStore, 4, true, {1, 4, 7},
            MTLLoadActionClear, MTLStoreActionStoreAndMultisampleResolve, false, false, true}),
    [](const ::testing::TestParamInfo<PassCase>& info) { return std::string(info.param.name); });

TEST_F(MetalDeviceTest, DepthOnlyClearLoadsColourByItsRecordedAction)
{
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    RenderColorSurfaceMetal* color = NewColor(4, 4);
    RenderDepthSurfaceMetal* depth = NewDepth(4, 4);
    RenderTargetSetup setup = MetalRenderPassTestsDetail::OneTarget(color, depth);
    setup.colorLoadAction[0] = kGfxLoadActionLoad;
    device.SetRenderTargets(setup);
    // White is passed but must be ignored, because the flags name depth alone; stencil likewise
    // stays loaded. The reversed depth becomes 1 - 0.25 = 0.75.
    device.Clear(kGfxClearDepth, ColorRGBAf(1, 1, 1, 1), 0.25f, 0);
    MTLRenderPassDescriptor* pass = device.GetCommandContext().GetPassDescriptor();
    EXPECT_EQ(pass->colorAttachments[0]->loadAction, uint32_t(MTLLoadActionLoad));
    EXPECT_EQ(pass->depthAttachment->loadAction, uint32_t(MTLLoadActionClear));
    EXPECT_DOUBLE_EQ(pass->depthAttachment->clearDepth, 0.75);
    EXPECT_EQ(pass->stencilAttachment->loadAction, uint32_t(MTLLoadActionLoad));
    device.Flush();
    MTLStandInWaitIdle();
    EXPECT_EQ(MetalRenderPassTestsDetail::DepthAt(depth->texture.Get()), 0.75f);
}

TEST_F(MetalDeviceTest, ColourSurfaceWithoutTextureLeavesItsIndexEmpty)
{
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    RenderColorSurfaceMetal* first = NewColor(4, 4);
    RenderColorSurfaceMetal* second = NewColor(4, 4);
    first->texture.Reset();
    RenderTargetSetup setup = MetalRenderPassTestsDetail::OneTarget(first, nullptr);
    setup.color[1] = second;
    setup.colorCount = 2;
    device.SetRenderTargets(setup);
    device.BeforeDrawCall();
    MTLRenderPassDescriptor* pass = device.GetCommandContext().GetPassDescriptor();
    // Attachments keep their setup index instead of moving up, because Metal matches fragment
    // outputs to attachments by index.
    EXPECT_FALSE(pass->colorAttachments[0]);
    ASSERT_TRUE(pass->colorAttachments[1]);
    EXPECT_EQ(pass->colorAttachments[1]->texture.Get(), second->texture.Get());
}

// Mip, face and slice go in as a setup might give them, out of range values included; the expect
// fields are what SetAttachmentSlice must write.
struct SliceCase
{
    int32_t dimension;
    int mip;
    int face;
    int slice;
    uint32_t levels;
    uint32_t expectLevel;
    uint32_t expectSlice;
    uint32_t expectPlane;
};

TEST(MetalAttachmentSlice, FromMipFaceAndSlice)
{
    // The mip is clamped to the texture's levels: 9 with 3 levels gives 2, and -2 gives 0. A cube
    // takes its slice from the face, clamped to 0 to 5, so 7 gives 5 and -1 gives 0. A 3D surface
    // turns the slice into a depth plane, with -1 becoming 0. An array passes slice 5 through and
    // ignores the face, and a plain 2D surface ignores slice 4.
    const SliceCase cases[] = {
        {kSurfaceDimensionCube, 0, -1, 0, 1, 0, 0, 0},
        {kSurfaceDimensionCube, 0, 7, 0, 1, 0, 5, 0},
        {kSurfaceDimensionCube, 0, 3, 0, 1, 0, 3, 0},
        {kSurfaceDimension2D, 9, -1, 4, 3, 2, 0, 0},
        {kSurfaceDimension2D, -2, -1, 0, 3, 0, 0, 0},
        {kSurfaceDimension3D, 0, -1, 3, 1, 0, 0, 3},
        {kSurfaceDimension3D, 0, -1, -1, 1, 0, 0, 0},
        {kSurfaceDimension2DArray, 0, 2, 5, 1, 0, 5, 0},
    };
    for (const SliceCase& c : cases)
    {
        RenderColorSurfaceMetal surface;
        surface.colorSurface = 1;
        surface.dimension = c.dimension;
        MTLTextureDescriptor d;
        d.width = d.height = 8;
        // The texture gets a size and a level count but no type, so the choice between slice and
        // plane rests on surface.dimension.
        d.mipmapLevelCount = c.levels;
        auto attachment = MakeNSRef<MTLRenderPassColorAttachmentDescriptor>();
        attachment->texture = NSRef<MTLTexture>::Adopt(new MTLTexture(d));
        SetAttachmentSlice(&surface, c.mip, c.face, c.slice, *attachment);
        EXPECT_EQ(attachment->level, c.expectLevel) << c.dimension << " mip " << c.mip;
        EXPECT_EQ(attachment->slice, c.expectSlice) << c.dimension << " face " << c.face;
        EXPECT_EQ(attachment->depthPlane, c.expectPlane) << c.dimension << " slice " << c.slice;
    }
    // Without a texture the level is 0.
    RenderColorSurfaceMetal surface;
    auto empty = MakeNSRef<MTLRenderPassColorAttachmentDescriptor>();
    // There is no level count to clamp mip 4 against.
    SetAttachmentSlice(&surface, 4, -1, 0, *empty);
    EXPECT_EQ(empty->level, 0u);
}

// ---- drawables and waits -------------------------------------------------------------------------
TEST_F(MetalDeviceTest, DrawableIsAcquiredAtTheFirstBackBufferPassOnce)
{
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    // No targets were set, so this goes to the back buffer, and opening its pass triggers the
    // acquisition.
    device.Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    EXPECT_EQ(m_Display->acquireAttempts, 1);
    EXPECT_TRUE(device.GetCommandContext().TargetsBackBuffer());
    MTLTexture* drawable = device.GetCommandContext().GetPassDescriptor()->colorAttachments[0]->texture.Get();
    // The pass renders into the drawable's texture rather than the display's own colour texture,
    // and a null pendingDisplaySurface marks the acquisition as done.
    EXPECT_NE(drawable, m_Display->color.texture.Get());
    EXPECT_EQ(GetBackBufferColorSurfaceMetal().pendingDisplaySurface, nullptr);
    // A second pass into the back buffer in the same frame reuses it.
    device.SetRenderTargets(MetalRenderPassTestsDetail::OneTarget(&GetBackBufferColorSurfaceMetal(), &GetBackBufferDepthSurfaceMetal()));
    device.BeforeDrawCall();
    EXPECT_EQ(m_Display->acquireAttempts, 1);
    NSRef<MTLCommandBuffer> buffer(GetCurrentMetalCommandBuffer());
    device.PresentFrame();
    buffer->WaitUntilCompleted();
    NSRef<MTLTexture> presented = m_Display->layer->LastPresentedTexture();
    ASSERT_TRUE(presented);
    EXPECT_EQ(presented.Get(), drawable);
    const std::vector<uint8_t> pixels = ReadTexture(presented.Get());
    EXPECT_EQ(pixels[0], 0);   // BGRA: blue
    EXPECT_EQ(pixels[1], 255); // green
    // The drawable returns to the layer once the command buffer that presented it has completed,
    // hence the wait above.
    EXPECT_EQ(m_Display->layer->DrawablesInFlight(), 0);
}

TEST_F(MetalDeviceTest, NoDrawableKeepsTheSurfaceAndTriesAgain)
{
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    m_Display->layer->SetForceNoDrawable(true);
    device.Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    EXPECT_EQ(m_Display->acquireAttempts, 1);
    // Rendering falls back to the display's own colour texture, and pendingDisplaySurface stays
    // set so that a later pass tries again.
    EXPECT_EQ(device.GetCommandContext().GetPassDescriptor()->colorAttachments[0]->texture.Get(), m_Display->color.texture.Get());
    EXPECT_NE(GetBackBufferColorSurfaceMetal().pendingDisplaySurface, nullptr);
    m_Display->layer->SetForceNoDrawable(false);
    device.Flush(); // the next pass tries again
    device.BeforeDrawCall();
    EXPECT_EQ(m_Display->acquireAttempts, 2);
    EXPECT_EQ(GetBackBufferColorSurfaceMetal().pendingDisplaySurface, nullptr);
}

TEST_F(MetalDeviceTest, AllDrawablesInFlightRenderIntoThePreviousTextures)
{
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    // Held completion keeps presented drawables in flight. After three frames the layer has none
    // left, and the fourth clear must take the fallback texture without waiting, since a wait
    // could not end.
    MTLStandInHoldCompletion(true);
    for (int i = 0; i < 3; ++i)
    {
        device.Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
        device.PresentFrame();
    }
    EXPECT_EQ(m_Display->layer->DrawablesInFlight(), 3);
    device.Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    EXPECT_EQ(device.GetCommandContext().GetPassDescriptor()->colorAttachments[0]->texture.Get(), m_Display->color.texture.Get());
    // Lets the held command buffers complete; a later wait on them could not finish otherwise.
    MTLStandInHoldCompletion(false);
}

TEST_F(MetalDeviceTest, WaitForCommandBufferOnTheOpenBufferCommitsAndWaits)
{
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    GfxBufferDesc desc;
    desc.size = 16;
    desc.target = kGfxBufferTargetVertex;
    GfxBuffer* buffer = device.CreateBuffer(desc, nullptr, 0);
    BufferMetal& metal = *static_cast<BufferMetal*>(buffer);
    RenderColorSurfaceMetal* color = NewColor(4, 4);
    device.SetRenderTargets(MetalRenderPassTestsDetail::OneTarget(color, nullptr));
    device.BeforeDrawCall();
    NSRef<MTLCommandBuffer> open(GetCurrentMetalCommandBuffer());
    metal.MarkBound(open.Get(), true);
    // An uncommitted command buffer cannot complete, so the wait has to commit it before blocking.
    // Recording then continues in a new command buffer.
    metal.WaitForGpuWrites();
    EXPECT_EQ(open->Status(), int(MTLCommandBufferStatusCompleted));
    EXPECT_NE(GetCurrentMetalCommandBuffer(), nullptr);
    EXPECT_NE(GetCurrentMetalCommandBuffer(), open.Get());
    EXPECT_FALSE(metal.IsGpuWritten());
    // The targets are kept; the pass is closed.
    EXPECT_EQ(MetalActiveTargets.setup.color[0], color);
    EXPECT_FALSE(MetalActiveTargets.m_PassOpen);

    // On a completed buffer: at once, unless the buffer was written by the GPU since.
    NSRef<MTLCommandBuffer> current(GetCurrentMetalCommandBuffer());
    // The given command buffer is already done and no GPU write is outstanding, so the current one
    // is left alone.
    device.WaitForCommandBuffer(metal, open.Get());
    EXPECT_EQ(GetCurrentMetalCommandBuffer(), current.Get());
    // With the written flag set, the finished command buffer no longer proves the data ready. The
    // write may sit in the current one, which is therefore committed and waited for.
    metal.SetGpuWritten(true);
    device.WaitForCommandBuffer(metal, open.Get());
    EXPECT_EQ(current->Status(), int(MTLCommandBufferStatusCompleted));
    EXPECT_NE(GetCurrentMetalCommandBuffer(), current.Get());
    EXPECT_FALSE(metal.IsGpuWritten());
    device.DeleteBuffer(buffer);
}

TEST_F(MetalDeviceTest, QueueChangeCommitsTheOpenBufferFirst)
{
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    NSRef<MTLCommandBuffer> first(GetCurrentMetalCommandBuffer());
    EXPECT_EQ(first->Queue(), m_Display->queue.Get());
    NSRef<MTLCommandQueue> other = MakeNSRef<MTLCommandQueue>();
    // The queue is swapped while a command buffer is open; EnsureCommandBuffer has to notice and
    // submit the old work before recording for the new queue.
    m_Display->queue = other;
    device.GetCommandContext().EnsureCommandBuffer();
    // At least Committed, since the buffer may have moved on to a later status by now.
    EXPECT_GE(first->Status(), int(MTLCommandBufferStatusCommitted));
    EXPECT_EQ(GetCurrentMetalCommandBuffer()->Queue(), other.Get());
    EXPECT_EQ(gMetalCommandQueue.Get(), other.Get());
}

TEST_F(MetalDeviceTest, RefusedEncoderIsNotUsedAndTheNextPassRetries)
{
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    RenderColorSurfaceMetal* color = NewColor(4, 4);
    device.SetRenderTargets(MetalRenderPassTestsDetail::OneTarget(color, nullptr));
    MTLStandInProfile profile;
    profile.refuseEncoders = true;
    // Applied after the device exists, so the refusal strikes when the clear opens its pass.
    SetMTLStandInProfile(profile);
    device.Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    EXPECT_EQ(device.GetCommandContext().GetRenderEncoder(), nullptr);
    device.Flush();
    // Encoders are granted again from here; the targets are set anew and the same clear then
    // obtains one.
    ResetMTLStandInProfile();
    device.Finish();
    device.SetRenderTargets(MetalRenderPassTestsDetail::OneTarget(color, nullptr));
    device.Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    EXPECT_NE(device.GetCommandContext().GetRenderEncoder(), nullptr);
}

TEST_F(MetalDeviceTest, DebugNamesOfSurfacesAndBackBuffer)
{
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    // Two samples give the surface both a multisampled and a resolve texture, told apart by
    // suffix. The single-sample depth surface below uses the bare name for depth and stencil.
    RenderColorSurfaceMetal* msaa = NewColor(4, 4, 2);
    device.SetRenderSurfaceName(msaa, "Target");
    EXPECT_EQ(msaa->texture->Label(), "Target MSAA");
    EXPECT_EQ(msaa->resolveTexture->Label(), "Target MSAA resolved");
    RenderDepthSurfaceMetal* depth = NewDepth(4, 4);
    device.SetRenderSurfaceName(depth, "Depth");
    EXPECT_EQ(depth->texture->Label(), "Depth");
    EXPECT_EQ(depth->stencilTexture->Label(), "Depth");
    // The back buffer's texture keeps its label; a rename through the surface is ignored.
    const std::string before = m_Display->color.texture->Label();
    device.SetRenderSurfaceName(&GetBackBufferColorSurfaceMetal(), "Renamed");
    EXPECT_EQ(m_Display->color.texture->Label(), before);
}

TEST_F(MetalDeviceTest, PluginTextureUpdateUploadsOnlyWhatTheCallbackSet)
{
    // The callback is a lambda without captures and can reach these because they are static.
    // Statics survive a repeated run in the same process, hence the clear below and the reset of
    // provide near the end.
    static std::vector<int> events;
    static uint8_t pixels[4 * 4 * 4];
    static bool provide = false;
    events.clear();
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    const TextureID id = device.CreateTextureID();
    std::vector<uint8_t> initial(4 * 4 * 4, 9);
    device.UploadTexture2D(id, 2, initial.data(), initial.size(), 4, 4, kTexFormatRGBA32, 1, 0);
    GfxPluginTextureUpdate update;
    update.textureID = id.m_ID;
    update.callback = [](int eventId, GfxPluginTextureUpdateParams* params) {
        events.push_back(eventId);
        if (eventId == kGfxPluginTextureUpdateBegin && provide)
        {
            EXPECT_EQ(params->width, 4u);
            EXPECT_EQ(params->bpp, 4u);
            std::memset(pixels, 200, sizeof(pixels));
            params->texData = pixels;
        }
    };
    device.IssuePluginTextureUpdate(update);
    // Both events arrive even though the callback supplied no texData, and the texture then keeps
    // its 9s.
    EXPECT_EQ(events, (std::vector<int>{7, 8}));
    EXPECT_EQ(ReadTexture(GetMetalTexture(id))[0], 9);
    // The begin event now points texData at pixels, which is static and so still valid when the
    // device uploads from it after the callback returns.
    provide = true;
    device.IssuePluginTextureUpdate(update);
    EXPECT_EQ(ReadTexture(GetMetalTexture(id))[0], 200);
    provide = false;
    device.DeleteTexture(id);
    EXPECT_EQ(GetMetalTexture(id), nullptr);
}
