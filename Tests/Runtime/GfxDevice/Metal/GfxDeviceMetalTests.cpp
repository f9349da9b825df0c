/*
 * Checks how the Metal device is created, which capabilities it reports and how its frames are
 * paced. Most tests set a profile for the simulated Metal side first and then create the device,
 * because creation reads the profile. The frame tests follow a command buffer from frame start
 * through present to GPU completion, using the global frame index, completed index and semaphore.
 * Completions can be held back, which lets a test see the state while the GPU is still busy; they
 * must be let go again before anything waits for them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "Platform/Console/Console.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxPluginTextureUpdate.h"
#include "Runtime/GfxDevice/PluginDeviceEvents.h"
#include "Tests/Runtime/GfxDevice/Metal/MetalDeviceTestFixture.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace GfxDeviceMetalTestsDetail
{
struct PluginEvent
{
    void* device;
    int renderer;
    int event;
};
// The listener is a plain function pointer with no user data, so it can hand its records to the
// test just through a global.
std::vector<PluginEvent> g_PluginEvents;
void RecordPluginEvent(void* device, int renderer, int event)
{
    g_PluginEvents.push_back({device, renderer, event});
}
} // namespace GfxDeviceMetalTestsDetail


TEST_F(MetalDeviceTest, CreationWithoutMetalDeviceCreatesNothing)
{
    // The shell's default: no display side at all, then a display without a Metal device.
    MetalDisplayInterface* display = SetMetalDisplayInterface(nullptr);
    EXPECT_EQ(CreateGfxDeviceMetal(), nullptr);
    SetMetalDisplayInterface(display);
    // Emptying the pointer first destroys the old display double before the new one is
    // constructed; a plain assignment would construct the new one first.
    m_Display.reset();
    m_Display = std::make_unique<MetalDisplayDouble>(16, 8, false);
    // Counted after the new display exists, so the comparison below shows objects that a refused
    // creation would leave behind, not those of the display.
    const int live = MTLLiveObjectTotal();
    EXPECT_EQ(CreateGfxDeviceMetal(), nullptr);
    EXPECT_EQ(GetMetalBackendDevice(), nullptr);
    EXPECT_EQ(MTLLiveObjectTotal(), live);
    // The platform's entry point offers no device unless the device profile turns the stand-in on.
    EXPECT_FALSE(MTLCreateSystemDefaultDevice());
}

TEST_F(MetalDeviceTest, CreationAnnouncesTheDeviceAndSetsItsFrameState)
{
    // The list lives as long as the process, so entries from an earlier run of this test would
    // upset the count of two.
    GfxDeviceMetalTestsDetail::g_PluginEvents.clear();
    ASSERT_TRUE(RegisterGfxDeviceEventListener(&GfxDeviceMetalTestsDetail::RecordPluginEvent));
    GfxDeviceMetal* device = nullptr;
    std::string console;
    {
        ScopedConsoleCapture capture;
        device = CreateDevice();
        // The text is copied out because the capture object ends with this block.
        console = capture.text;
    }
    ASSERT_NE(device, nullptr);
    EXPECT_NE(console.find("Initializing Metal device caps: Stand-in GPU\n"), std::string::npos);
    EXPECT_EQ(device->GetRenderer(), 16);
    EXPECT_EQ(device->GetMaxBufferedFrames(), 4);
    // No frame is in flight yet, so the free count equals the maximum, which is also the number of
    // buffered frames.
    EXPECT_EQ(gMetalFrameSemaphore.count.load(), 4);
    EXPECT_EQ(gMetalFrameSemaphore.maximum, 4);
    EXPECT_EQ(gMetalFrameIndex.load(), 1);
    EXPECT_EQ(device->GetNativeDevicePointer(), m_Display->device.Get());
    EXPECT_EQ(m_Display->events, std::vector<std::string>{"init"});
    // No command buffer before the first frame start.
    EXPECT_EQ(GetCurrentMetalCommandBuffer(), nullptr);
    // Destroyed while the listener is still registered; otherwise the second event, number 1 with
    // a null device, would not be recorded.
    DestroyDevice();
    UnregisterGfxDeviceEventListener(&GfxDeviceMetalTestsDetail::RecordPluginEvent);
    ASSERT_EQ(GfxDeviceMetalTestsDetail::g_PluginEvents.size(), 2u);
    EXPECT_EQ(GfxDeviceMetalTestsDetail::g_PluginEvents[0].device, m_Display->device.Get());
    EXPECT_EQ(GfxDeviceMetalTestsDetail::g_PluginEvents[0].renderer, 16);
    EXPECT_EQ(GfxDeviceMetalTestsDetail::g_PluginEvents[0].event, 0);
    EXPECT_EQ(GfxDeviceMetalTestsDetail::g_PluginEvents[1].device, nullptr);
    EXPECT_EQ(GfxDeviceMetalTestsDetail::g_PluginEvents[1].renderer, 16);
    EXPECT_EQ(GfxDeviceMetalTestsDetail::g_PluginEvents[1].event, 1);
    // The renderer number stays at 16 even after the device is gone; the event above clears just
    // the device pointer.
    EXPECT_EQ(GetPluginRenderer(), 16);
}

TEST_F(MetalDeviceTest, CreationRegisteredForRenderer16AllocatesWithTheDeviceLabel)
{
    RealGfxDeviceFactory factory = GetRealGfxDeviceFactory(kGfxRendererMetal);
    ASSERT_NE(factory, nullptr);
    m_Device = static_cast<GfxDeviceMetal*>(factory(kGfxRendererMetal));
    ASSERT_NE(m_Device, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m_Device) % 16, 0u);
    EXPECT_EQ(kMemGfxDevice.identifier, 24);
}

TEST_F(MetalDeviceTest, MissingDescriptorClassRefusesCreation)
{
    MTLStandInProfile profile;
    // One absent descriptor class is enough to refuse the device, and the log must name that class
    // exactly once.
    profile.missingClasses = {"MTLRenderPassStencilAttachmentDescriptor"};
    SetMTLStandInProfile(profile);
    ScriptingTestHarness::LogEntryCapture capture;
    EXPECT_EQ(CreateDevice(), nullptr);
    EXPECT_EQ(capture.Count("Metal: class MTLRenderPassStencilAttachmentDescriptor not found"), 1u);
}

// One row of the capability table. The first three fields are the input given to the profile; the
// rest are the values expected in the caps record.
struct MetalCapsCase
{
    std::vector<int> featureSets;
    const char* os;
    const char* name;
    int maxMRTs;
    uint32_t shaderCaps;
    bool astc;
    bool family3v2;
    bool family3;
    bool resetFlags;
    bool swapStencil;
    bool computeDescriptor;
    bool memoryless;
    bool index32;
};

class MetalCapsTest : public MetalDeviceTest, public ::testing::WithParamInterface<MetalCapsCase>
{
};

TEST_P(MetalCapsTest, ProfileGivesCaps)
{
    const MetalCapsCase& c = GetParam();
    MTLStandInProfile profile;
    profile.featureSets = c.featureSets;
    profile.osVersion = c.os;
    profile.name = c.name;
    SetMTLStandInProfile(profile);
    ASSERT_NE(CreateDevice(), nullptr);
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(caps.maxMRTs, c.maxMRTs);
    EXPECT_EQ(caps.shaderCaps, c.shaderCaps);
    // Formats 48 to 59 share one answer, so a single flag in the row covers the whole range; the
    // failing format is printed.
    for (int f = 48; f <= 59; ++f)
        EXPECT_EQ(caps.supportsTextureFormat[f] != 0, c.astc) << f;
    EXPECT_EQ(caps.metal.hasStoreAndMultisampleResolve != 0, c.family3v2);
    EXPECT_EQ(caps.supportsWideColor, c.family3v2);
    EXPECT_EQ(caps.metal.hasDepthResolve != 0, c.family3);
    EXPECT_EQ(caps.metal.hasGPUIndirectArgs != 0, c.family3);
    EXPECT_EQ(caps.metal.resetMultisampleFlagsOnTargetSwitch != 0, c.resetFlags);
    EXPECT_EQ(caps.metal.swapStencilFacesWhenFlipped != 0, c.swapStencil);
    EXPECT_EQ(caps.metal.hasComputePipelineDescriptor != 0, c.computeDescriptor);
    EXPECT_EQ(caps.supportsMemoryless, c.memoryless);
    EXPECT_EQ(caps.has32BitIndexBuffer, c.index32);
    // Left as the record had it before: false on a fresh record.
    EXPECT_FALSE(caps.supportsMemorylessMSAA);
    // Fixed values.
    EXPECT_STREQ(caps.vendorString.c_str(), "Apple");
    EXPECT_STREQ(caps.driverVersionString.c_str(), "Metal");
    EXPECT_STREQ(caps.rendererString.c_str(), c.name);
    EXPECT_EQ(caps.maxTextureSize, 4096);
    EXPECT_EQ(caps.maxRenderTextureSize, 4096);
    EXPECT_EQ(caps.maxTexUnits, 31);
    EXPECT_TRUE(caps.usesReverseZ);
    EXPECT_EQ(caps.activeTier, 1);
    EXPECT_EQ(caps.copyTextureSupport, 31);
    EXPECT_TRUE(caps.supportsTextureFormat[4]);
    EXPECT_FALSE(caps.supportsTextureFormat[10]);
    EXPECT_EQ(caps.renderTextureSampleCounts[0][0], 0b10110u);
    EXPECT_EQ(caps.depthSampleCounts[2], 0b10110u);
    EXPECT_EQ(caps.metal.vendorIsIntel != 0, std::string(c.name).find("ntel") != std::string::npos ||
            std::string(c.name).find("NTEL") != std::string::npos);
    EXPECT_EQ(caps.metal.hasSetBufferOffset, 1);
}

// The rows vary one input at a time where they can. Feature set 1 brings eight colour targets,
// ASTC and the extra shader bit; set 4 brings depth resolve and indirect arguments and turns the
// reset flag off; set 7 goes with wide colour. The OS version decides the others: 8.0.0 swaps
// stencil faces and has no compute descriptor, and memoryless is absent at 8.0.0 and 9.0.0. 32-bit
// indices are off just for the Intel name at 10.13.3 and back on at 10.13.4.
INSTANTIATE_TEST_SUITE_P(Profiles, MetalCapsTest,
    ::testing::Values(
        MetalCapsCase{{1, 4, 7}, "12.0.0", "Stand-in GPU", 8, 0xCFF7u | 0x200000u, true, true, true, false, false, true, true, true},
        MetalCapsCase{{}, "12.0.0", "Stand-in GPU", 4, 0xCFF7u, false, false, false, true, false, true, true, true},
        MetalCapsCase{{4}, "8.0.0", "Stand-in GPU", 4, 0xCFF7u, false, false, true, false, true, false, false, true},
        MetalCapsCase{{1}, "9.0.0", "Stand-in GPU", 8, 0xCFF7u | 0x200000u, true, false, false, true, false, true, false, true},
        MetalCapsCase{{1, 4, 7}, "10.0.0", "Stand-in GPU", 8, 0xCFF7u | 0x200000u, true, true, true, false, false, true, true, true},
        MetalCapsCase{{1, 4, 7}, "10.13.3", "Intel Iris", 8, 0xCFF7u | 0x200000u, true, true, true, false, false, true, true, false},
        MetalCapsCase{{1, 4, 7}, "10.13.4", "INTEL Iris", 8, 0xCFF7u | 0x200000u, true, true, true, false, false, true, true, true}));

TEST_F(MetalDeviceTest, ProfileWithoutProtocolMethodsClearsTheirFlags)
{
    MTLStandInProfile profile;
    profile.hasSetVertexBufferOffset = false;
    profile.hasTextureViewSliceLevel = false;
    SetMTLStandInProfile(profile);
    ASSERT_NE(CreateDevice(), nullptr);
    EXPECT_EQ(GetGraphicsCaps().metal.hasSetBufferOffset, 0);
    EXPECT_EQ(GetGraphicsCaps().metal.hasTextureViewSliceLevel, 0);
}

TEST_F(MetalDeviceTest, DefaultRenderTextureFormatsFollowTheColourGamut)
{
    ASSERT_NE(CreateDevice(), nullptr);
    EXPECT_EQ(m_Device->GetDefaultRTFormat(), 0);
    // The gamut changes after the device was created, and the answer must change from 0 to 27 with
    // it, so the format may not be cached at creation.
    m_Display->colorGamut = 3;
    EXPECT_EQ(m_Device->GetDefaultRTFormat(), 27);
    EXPECT_EQ(m_Device->GetDefaultHDRRTFormat(), 2);
}

// ---- frames --------------------------------------------------------------------------------------
TEST_F(MetalDeviceTest, BeginAndEndFrameTouchNoMetalObject)
{
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    MTLCommandBuffer* buffer = GetCurrentMetalCommandBuffer();
    // The live object count catches anything created or released between here and the check; the
    // empty log catches commands encoded into the current buffer.
    const int live = MTLLiveObjectTotal();
    device.BeginFrame();
    EXPECT_TRUE(device.IsInsideFrame());
    device.EndFrame();
    EXPECT_FALSE(device.IsInsideFrame());
    EXPECT_EQ(MTLLiveObjectTotal(), live);
    EXPECT_EQ(GetCurrentMetalCommandBuffer(), buffer);
    EXPECT_EQ(buffer->Log().size(), 0u);
}

TEST_F(MetalDeviceTest, PresentFrameRunsItsStepsInOrder)
{
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    // Holds a reference of its own, because presenting replaces the current buffer and the test
    // still asks this one for its status.
    NSRef<MTLCommandBuffer> first(GetCurrentMetalCommandBuffer());
    ASSERT_TRUE(first);
    EXPECT_EQ(gMetalFrameIndex.load(), 2);
    // A recognisable number: the display must receive the statistics of the frame being presented,
    // before they are reset for the next one.
    device.GetFrameStats().GetDrawStats().calls = 5;
    m_Display->events.clear();
    device.PresentFrame();
    EXPECT_EQ(m_Display->events, (std::vector<std::string>{"present", "end", "start"}));
    ASSERT_EQ(m_Display->presents.size(), 1u);
    EXPECT_EQ(m_Display->presents[0].draw.calls, 5u);
    // The frame's buffer was committed; the next frame has a fresh one and back-buffer targets.
    EXPECT_GE(first->Status(), int(MTLCommandBufferStatusCommitted));
    EXPECT_NE(GetCurrentMetalCommandBuffer(), first.Get());
    EXPECT_EQ(gMetalFrameIndex.load(), 3);
    EXPECT_EQ(MetalActiveTargets.setup.color[0], &GetBackBufferColorSurfaceMetal());
    EXPECT_EQ(MetalActiveTargets.setup.colorLoadAction[0], kGfxLoadActionClear);
    EXPECT_EQ(MetalActiveTargets.setup.depthLoadAction, kGfxLoadActionClear);
    EXPECT_FALSE(MetalActiveTargets.m_PassOpen);
    // This buffer belongs to frame 2, so its completion moves the completed index to 2 although
    // frame 3 has already started.
    first->WaitUntilCompleted();
    EXPECT_EQ(gMetalCompletedFrameIndex.load(), 2);
}

TEST_F(MetalDeviceTest, FifthFrameWaitsUntilAFrameCompletes)
{
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    // Must come before the presents. Each one takes a slot of the semaphore, and with no
    // completion to give it back four presents bring the count from 4 to 0.
    MTLStandInHoldCompletion(true);
    for (int i = 0; i < 4; ++i)
        device.PresentFrame(); // frames 2..5 in flight
    EXPECT_EQ(gMetalFrameSemaphore.count.load(), 0);
    EXPECT_EQ(MTLStandInPendingCompletions(), 4);
    std::atomic<bool> done{false};
    // Runs on a second thread because the call blocks; on the test's own thread nothing would be
    // left to release a completion.
    std::thread fifth([&] {
        device.PresentFrame();
        done.store(true);
    });
    // The fifth present cannot pass the semaphore while every frame is held.
    for (int spin = 0; spin < 1000 && !done.load(); ++spin)
        std::this_thread::yield();
    EXPECT_FALSE(done.load());
    // One completion frees one slot, which lets the present through. It has to come before the
    // join, which would otherwise wait forever.
    MTLStandInReleaseCompletions(1);
    fifth.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(gMetalCompletedFrameIndex.load(), 2);
    MTLStandInHoldCompletion(false);
    MTLStandInWaitIdle();
    // Five buffers were committed in all, for frames 2 to 6, so the last completion leaves 6 and
    // all four slots are free again.
    EXPECT_EQ(gMetalCompletedFrameIndex.load(), 6);
    EXPECT_EQ(gMetalFrameSemaphore.count.load(), 4);
}

TEST_F(MetalDeviceTest, FrameEndWithoutCommandBufferReleasesTheSemaphoreAtOnce)
{
    MTLStandInProfile profile;
    profile.refuseCommandBuffers = true;
    SetMTLStandInProfile(profile);
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    EXPECT_EQ(GetCurrentMetalCommandBuffer(), nullptr);
    // Six presents are more than the four slots. Without a command buffer no completion can give a
    // slot back, so a frame end that kept its slot would block this loop.
    for (int i = 0; i < 6; ++i)
        device.PresentFrame();
    EXPECT_EQ(gMetalFrameSemaphore.count.load(), 4);
    // Once buffers are given again, the next demand opens one.
    ResetMTLStandInProfile();
    device.Finish();
    EXPECT_NE(GetCurrentMetalCommandBuffer(), nullptr);
}

TEST_F(MetalDeviceTest, FlushCommitsWithoutWaitingAndFinishLeavesABufferOpen)
{
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    // Keeps the flushed buffer at exactly the committed status, so the checks below can tell a
    // commit from a wait for the GPU.
    MTLStandInHoldCompletion(true);
    NSRef<MTLCommandBuffer> first(GetCurrentMetalCommandBuffer());
    device.Flush();
    EXPECT_EQ(first->Status(), int(MTLCommandBufferStatusCommitted));
    EXPECT_EQ(GetCurrentMetalCommandBuffer(), nullptr);
    device.Finish(); // returns while the GPU still holds the flushed buffer
    EXPECT_NE(GetCurrentMetalCommandBuffer(), nullptr);
    EXPECT_EQ(first->Status(), int(MTLCommandBufferStatusCommitted));
    // Lifted before the wait, since a held buffer would not complete and the wait would not
    // return.
    MTLStandInHoldCompletion(false);
    first->WaitUntilCompleted();
}
