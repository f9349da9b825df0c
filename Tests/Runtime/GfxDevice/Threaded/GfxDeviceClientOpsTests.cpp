#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/DynamicResolution.h"
#include "Runtime/GfxDevice/Threaded/ThreadedProxies.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/Graphics/GPUResourceUse.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Tests/Runtime/Core/LabelAllocationCounter.h"
#include "Tests/Runtime/GfxDevice/Threaded/ThreadedDeviceTest.h"

namespace
{
TEST(GfxDeviceClientOps, WhatEachFamilyWrites)
{
    struct Case
    {
        const char* what;
        std::function<void(GfxDeviceClient&)> call;
        std::vector<uint32_t> words; // the captured stream, word by word
    };
    const Case cases[] = {
        {"SetDefaultStencilRef mirrors only", [](GfxDeviceClient& c) { c.SetDefaultStencilRef(5); }, {}},
        {"DestroyComputeProgram of null",
            [](GfxDeviceClient& c) {
                ComputeProgramHandle none = nullptr;
                c.DestroyComputeProgram(none);
            },
            {}},
        {"EndFrame twice ends one frame",
            [](GfxDeviceClient& c) {
                c.BeginFrame();
                c.EndFrame();
                c.EndFrame();
            },
            {kGfxCmd_BeginFrame, kGfxCmd_EndFrame}},
        {"EndFrame outside a frame", [](GfxDeviceClient& c) { c.EndFrame(); }, {}},
        {"an empty sheet", [](GfxDeviceClient& c) { c.ApplyShaderProperties(ShaderPropertySheet(kMemTempAlloc)); }, {}},
    };
    for (const Case& c : cases)
    {
        CapturingClient capturing;
        c.call(capturing.client);
        const std::vector<uint8_t> bytes = CapturedBytes(capturing.capture);
        ASSERT_EQ(bytes.size(), c.words.size() * 4) << c.what;
        for (size_t i = 0; i < c.words.size(); ++i)
            EXPECT_EQ(ValueAt<uint32_t>(bytes, i * 4), c.words[i]) << c.what << " word " << i;
        EXPECT_TRUE(capturing.real.GetCalls().empty()) << c.what << ": nothing is forwarded";
    }
    CapturingClient capturing;
    capturing.client.SetDefaultStencilRef(5);
    EXPECT_EQ(capturing.client.GetDefaultStencilRef(), 5);
    EXPECT_EQ(capturing.client.GetCurrentContext().stencilRefBits, 5u);
}

TEST(GfxDeviceClientOps, BufferWritesStageTheWholeBufferAndFreeTheBlockAlways)
{
    CapturingClient capturing;
    GfxBufferDesc desc;
    desc.size = 256;
    desc.target = kGfxBufferTargetVertex;
    GfxBuffer* buffer = capturing.client.CreateBuffer(desc, nullptr, 0);
    const uint32_t afterCreate = capturing.capture.GetAllocatedSize();
    {
        LabelAllocationCounter staging(kMemGfxThread);
        void* p = capturing.client.BeginBufferWrite(buffer, 0, 0);
        ASSERT_NE(p, nullptr);
        std::memset(p, 0x5A, 256);
        EXPECT_EQ(capturing.client.GetCurrentContext().invalid, false);
        capturing.client.EndBufferWrite(buffer, 256);
        EXPECT_EQ(staging.Live(), 0);
        ASSERT_NE(capturing.client.BeginBufferWrite(buffer, 16, 8), nullptr);
        capturing.client.EndBufferWrite(buffer, 0);
        EXPECT_EQ(staging.Live(), 0) << "a write of nothing frees its block";
    }
    const std::vector<uint8_t> bytes = CapturedBytes(capturing.capture);
    // 10121 {proxy, offset, size}, then the bytes inline; the write of nothing left no trace.
    ASSERT_EQ(bytes.size(), afterCreate + 4 + 4 + 24 + 256);
    EXPECT_EQ(ValueAt<uint32_t>(bytes, afterCreate), uint32_t(kGfxCmd_EndBufferWrite));
    EXPECT_EQ(ValueAt<uint64_t>(bytes, afterCreate + 16), 0u) << "offset";
    EXPECT_EQ(ValueAt<uint64_t>(bytes, afterCreate + 24), 256u) << "size";
    const size_t before = capturing.real.GetLiveBufferCount();
    capturing.Execute();
    ASSERT_EQ(capturing.real.GetLiveBufferCount(), before + 1);
    const RecordingGfxBuffer* real = static_cast<const RecordingGfxBuffer*>(GetRealBuffer(buffer));
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->data, std::vector<uint8_t>(256, 0x5A)) << "the whole buffer was written";
    capturing.client.CaptureCommandsForTesting(nullptr);
    capturing.client.DeleteBuffer(buffer);
}

TEST_F(ThreadedDeviceTest, ActiveTargetSizeComesFromTheRealSurfaceAndFollowsTheScale)
{
    ASSERT_NE(Create(1), nullptr);
    GfxDevice& d = *m_Device;
    RenderSurfaceBase* color = d.CreateRenderColorSurface(TextureID(40), 65, 33, 1, 1, 4, 0, 0);
    ASSERT_NE(color, nullptr);
    ASSERT_NE(d.GetRealRenderSurface(color), nullptr);
    color->width = 0;
    color->height = 0;
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    d.SetRenderTargets(setup);
    EXPECT_EQ(d.GetActiveRenderTargetWidth(), 65);
    EXPECT_EQ(d.GetActiveRenderTargetHeight(), 33);
    color->flags |= kSurfaceCreateDynamicScale;
    GetDynamicResolutionState().SetScalesForTesting(1.5f, 0.5f);
    EXPECT_EQ(d.GetActiveRenderTargetWidth(), 98) << "65 x 1.5 rounded up";
    EXPECT_EQ(d.GetActiveRenderTargetHeight(), 17) << "33 x 0.5 rounded up";
    GetDynamicResolutionState().SetScalesForTesting(1.0f, 1.0f);
    setup.colorCount = 0;
    setup.color[0] = nullptr;
    d.SetRenderTargets(setup);
    EXPECT_EQ(d.GetActiveRenderTargetWidth(), 0) << "no colour surface";
    d.DestroyRenderSurface(color);
}

TEST(GfxDeviceClientOps, ResourceUsesTravelWithTheCommandAndDropAfterTheCall)
{
    int released = 0;
    GPUResourceUse* use = AcquireGPUResourceUse(&released, [](void* counter) { ++*static_cast<int*>(counter); });
    {
        CapturingClient capturing;
        capturing.client.AddGPUResourceUse(use, 3);
        EXPECT_EQ(use->useCount.load(), 2) << "raised before the command is written";
        capturing.client.RemoveGPUResourceUse(use, 4);
        EXPECT_EQ(use->useCount.load(), 2) << "the caller's use is dropped by the render thread";
        capturing.Execute();
        EXPECT_EQ(capturing.real.Count(kGfxSlotAddGPUResourceUse), 1u);
        EXPECT_EQ(capturing.real.Count(kGfxSlotRemoveGPUResourceUse), 1u);
    }
    EXPECT_EQ(released, 1) << "the last use released the resource on the worker, after the calls";
    // Forwarding adds nothing to count; the removal drops the caller's use at once.
    RecordingGfxDevice real;
    GfxDeviceClient client(false, kMemGfxDevice);
    client.AttachRealDevice(&real);
    GPUResourceUse* second = AcquireGPUResourceUse(&released, [](void* counter) { ++*static_cast<int*>(counter); });
    client.AddGPUResourceUse(second, 1);
    EXPECT_EQ(second->useCount.load(), 1);
    client.RemoveGPUResourceUse(second, 1);
    EXPECT_EQ(released, 2);
    client.AttachRealDevice(nullptr);
    PurgeFreeGPUResourceUses();
}
} // namespace
