/*
 * Drives target switches, explicit render passes and surface usage flags through a device that
 * already has a frame, then reads the outcome from the device getters and the shared
 * MetalActiveTargets. Small helpers build the setups and leave the other fields at their defaults,
 * which a test overrides before handing the setup over. Where a test needs an open pass,
 * SetRenderTargets is followed by BeforeDrawCall, and texture contents are read back only after
 * Flush and a wait.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Tests/Runtime/GfxDevice/Metal/MetalDeviceTestFixture.h"

namespace MetalRenderTargetsTestsDetail
{
RenderTargetSetup Targets(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.depth = depth;
    return setup;
}

RenderPassAttachment Attachment(RenderSurfaceBase* surface, int load)
{
    RenderPassAttachment a;
    a.surface = surface;
    a.loadAction = load;
    return a;
}
} // namespace MetalRenderTargetsTestsDetail

TEST_F(MetalDeviceTest, TargetSwitchesEndPassesOnlyWhenTargetsChange)
{
    using namespace MetalRenderTargetsTestsDetail;
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    RenderColorSurfaceMetal* color = NewColor(2, 2, 1, 7, kSurfaceHasMips | kSurfaceAutoGenerateMips);
    RenderDepthSurfaceMetal* depth = NewDepth(2, 2);
    // Two black and two white texels: averaged into one texel they give 510 / 4 = 127.5 per
    // channel, hence the tolerance of 1 around 128 below.
    const uint8_t checker[16] = {0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0};
    std::memcpy(color->texture->SliceBytes(0, 0), checker, sizeof(checker));
    RenderTargetSetup setup = Targets(color, depth);
    // Loading keeps the bytes just copied into the texture; a clear would wipe them before the
    // mips are generated.
    setup.colorLoadAction[0] = kGfxLoadActionLoad;
    device.SetRenderTargets(setup);
    device.BeforeDrawCall();
    ASSERT_TRUE(MetalActiveTargets.m_PassOpen);
    const uint32_t changes = device.GetRenderTargetChangeCount();
    setup.colorLoadAction[0] = kGfxLoadActionClear;
    device.SetRenderTargets(setup);
    EXPECT_TRUE(MetalActiveTargets.m_PassOpen) << "other load actions alone change nothing";
    EXPECT_EQ(device.GetRenderTargetChangeCount(), changes);

    // Leaving the targets ends the pass and generates the mips the surface asks for.
    device.SetRenderTargets(Targets(&GetBackBufferColorSurfaceMetal(), &GetBackBufferDepthSurfaceMetal()));
    EXPECT_FALSE(MetalActiveTargets.m_PassOpen);
    // Mip generation is GPU work, so it must be submitted and finished before level 1 can be read.
    device.Flush();
    MTLStandInWaitIdle();
    const std::vector<uint8_t> mip = ReadTexture(color->texture.Get(), 1);
    ASSERT_EQ(mip.size(), 4u);
    EXPECT_NEAR(mip[0], 128, 1);

    // Ending a pass when none is open does not reset the targets to the back buffer.
    device.SetRenderTargets(setup);
    // No draw followed the switch, so no pass has been opened and this call finds nothing to end.
    device.EndCurrentRenderPass(false);
    EXPECT_EQ(MetalActiveTargets.setup.color[0], color);
}

TEST_F(MetalDeviceTest, RenderPassesMapAttachmentsAndSubpassRemaps)
{
    using namespace MetalRenderTargetsTestsDetail;
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    RenderColorSurfaceMetal* a = NewColor(4, 4);
    RenderColorSurfaceMetal* b = NewColor(4, 4);
    RenderDepthSurfaceMetal* depth = NewDepth(4, 4);
    RenderPassSetup pass;
    pass.attachments.push_back(Attachment(a, kGfxLoadActionClear));
    pass.attachments.push_back(Attachment(depth, kGfxLoadActionClear));
    // Depth sits between the colours, so b is attachment 2 but colour target 1; the remap checks
    // below rest on that gap.
    pass.attachments.push_back(Attachment(b, kGfxLoadActionLoad));
    pass.attachments[0].clearValue[1] = 0.5f;
    // For the depth attachment, clear value 0 is the depth and clear value 1 the stencil, which
    // arrives as the integer 3.
    pass.attachments[1].clearValue[0] = 1.0f;
    pass.attachments[1].clearValue[1] = 3.0f;
    pass.depthAttachmentIndex = 1;
    RenderSubPass first;
    first.colorAttachments.push_back(2);
    RenderSubPass second;
    second.colorAttachments.push_back(0);
    second.colorAttachments.push_back(2);
    second.inputAttachments.push_back(1);
    second.inputAttachments.push_back(2);
    pass.subPasses.push_back(first);
    pass.subPasses.push_back(second);
    device.BeginRenderPass(pass);

    EXPECT_EQ(device.GetActiveRenderTargetCount(), 2);
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), a);
    EXPECT_EQ(device.GetActiveRenderColorSurface(1), b);
    EXPECT_EQ(device.GetActiveRenderDepthSurface(), depth);
    EXPECT_EQ(MetalActiveTargets.setup.colorLoadAction[0], kGfxLoadActionClear);
    EXPECT_EQ(MetalActiveTargets.setup.colorLoadAction[1], kGfxLoadActionLoad);
    EXPECT_FLOAT_EQ(MetalActiveTargets.clearColors[0][1], 0.5f);
    EXPECT_FLOAT_EQ(MetalActiveTargets.clearDepth, 1.0f);
    EXPECT_EQ(MetalActiveTargets.clearStencil, 3u);
    // Subpass 0 writes attachment 2 only: output entry 0 is 1 (numbered without depth).
    EXPECT_EQ((device.GetFragmentRemapKey() >> 32) & 0xF, 1u);
    // The upper half of the key holds one hex digit per output, lowest first. Outputs the subpass
    // does not use keep their own index.
    EXPECT_EQ(uint32_t(device.GetFragmentRemapKey() >> 32), 0x76543211u);
    device.NextSubPass();
    // Outputs 0 and 1 now go to attachments 0 and 2, which are colours 0 and 1, so each digit
    // equals its position.
    EXPECT_EQ(uint32_t(device.GetFragmentRemapKey() >> 32), 0x76543210u);
    // The depth input becomes 7 and then 6 (depth is not last); attachment 2 becomes 1.
    EXPECT_EQ(uint32_t(device.GetFragmentRemapKey()), 0x76543216u);
    device.EndRenderPass();
    EXPECT_EQ(device.GetFragmentRemapKey(), 0x0123456701234567ull);
}

TEST_F(MetalDeviceTest, MultisampleFlagsFollowTheProfile)
{
    using namespace MetalRenderTargetsTestsDetail;
    MTLStandInProfile profile;
    profile.featureSets = {1}; // neither combined store and resolve, nor family 3: flags reset on switches
    SetMTLStandInProfile(profile);
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    RenderColorSurfaceMetal* msaa = NewColor(4, 4, 2);
    RenderDepthSurfaceMetal* depth = NewDepth(4, 4, 2);
    device.SetRenderTargets(Targets(msaa, depth));
    // The single-sample bit is dropped because msaa is bound, while the other bit is stored: only
    // 1 remains.
    device.SetRenderSurfaceUsageFlags(msaa, kSurfaceRenderSingleSample | 1u);
    EXPECT_EQ(msaa->metalFlags, 1u) << "a bound surface keeps rendering where its targets say";
    device.SetRenderSurfaceUsageFlags(depth, 8u);
    // Switching away clears the flags of both surfaces under this profile, so flags set while
    // bound do not outlive the binding.
    device.SetRenderTargets(Targets(&GetBackBufferColorSurfaceMetal(), &GetBackBufferDepthSurfaceMetal()));
    EXPECT_EQ(msaa->metalFlags, 0u);
    EXPECT_EQ(depth->metalFlags, 0u);
    device.SetRenderSurfaceUsageFlags(msaa, kSurfaceRenderSingleSample);
    EXPECT_EQ(msaa->metalFlags, uint32_t(kSurfaceRenderSingleSample)) << "not bound: kept";
}
