/*
 * Writes gfx commands into a capture, either through the threaded client or by hand, then runs
 * them with Execute() against a recording device and checks what arrived there. The tests depend
 * on that split: real objects and failures appear once Execute() has run, while client calls
 * return earlier. Capturing is switched off before cleanup, so the final deletes are forwarded
 * instead of being left in a stream that is not run again.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/Threaded/ThreadedProxies.h"
#include "Tests/Runtime/GfxDevice/Threaded/ThreadedDeviceTest.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
TEST(GfxDeviceWorkerExec, AWriteOutsideTheRealBufferIsRefusedAndTheStreamStaysInStep)
{
    CapturingClient c;
    GfxBufferDesc desc;
    desc.size = 40;
    desc.target = kGfxBufferTargetVertex;
    const std::vector<uint8_t> zeros(40, 0);
    GfxBuffer* proxy = c.client.CreateBuffer(desc, zeros.data(), 0);
    // 16 + 32 bytes pass the end of 40: written as the render thread would meet it.
    const std::vector<uint8_t> bytes(32, 0xEE);
    // A buffer write is three consecutive parts: the command id, the record, then the raw bytes.
    // The record's 32 must equal the payload length, because the reader has to step over those
    // bytes even when it refuses the write.
    GfxCommandStream::WriteCommand(c.capture, kGfxCmd_EndBufferWrite);
    GfxCommandStream::WriteValue(c.capture, GfxCmdEndBufferWriteRecord{proxy, 16, 32});
    GfxCommandStream::WriteBulkData(c.capture, bytes.data(), bytes.size(), false);
    c.client.SetWireframe(true);
    LogCapture log;
    c.Execute();
    EXPECT_EQ(log.Count("Illegal offset/size in BeginBufferWrite()"), 1u);
    const RecordingGfxBuffer* real = static_cast<const RecordingGfxBuffer*>(GetRealBuffer(proxy));
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->data, zeros) << "the buffer is unchanged";
    // Zero calls means the range was rejected before the real buffer was mapped, not after.
    EXPECT_EQ(c.real.Count(kGfxSlotBeginBufferWrite), 0u);
    EXPECT_EQ(c.real.Count(kGfxSlotSetWireframe), 1u) << "the command after the refused one still runs";
    c.client.CaptureCommandsForTesting(nullptr);
    c.client.DeleteBuffer(proxy);
}

TEST(GfxDeviceWorkerExec, PresentsAndTargetsAsTheRenderThreadCallsThem)
{
    CapturingClient c;
    GfxCommandStream::WriteCommand(c.capture, kGfxCmd_QueuePresentFrame);
    GfxCommandStream::WriteValue(c.capture, GfxCmdPresentRecord{0, {0, 0, 0}, -1, 1});
    GfxCommandStream::WriteCommand(c.capture, kGfxCmd_QueuePresentFrame);
    // With 7 the present goes through QueuePresentFrame, whose base implementation then calls
    // PresentFrame. The -1 record calls PresentFrame directly, which gives one queued call but two
    // presents.
    GfxCommandStream::WriteValue(c.capture, GfxCmdPresentRecord{0, {0, 0, 0}, 7, 2});
    RenderSurfaceBase* first = c.client.CreateRenderColorSurface(TextureID(50), 8, 8, 1, 1, 4, 0, 0);
    RenderSurfaceBase* withoutReal = NewClientRenderSurface(true); // a client record that never got a real surface
    RenderSurfaceBase* third = c.client.CreateRenderColorSurface(TextureID(52), 8, 8, 1, 1, 4, 0, 0);
    RenderTargetSetup setup;
    setup.color[0] = first;
    // The gap sits between two valid surfaces, so the test also shows that slot 2 keeps its own
    // surface after slot 1 is replaced.
    setup.color[1] = withoutReal;
    setup.color[2] = third;
    setup.colorCount = 3;
    c.client.SetRenderTargets(setup);
    c.Execute();
    ASSERT_EQ(c.real.Count(kGfxSlotQueuePresentFrame), 1u) << "argument -1 presents at once, any other is queued";
    EXPECT_EQ(c.real.Count(kGfxSlotPresentFrame), 2u) << "the queued present presents through the device base";
    EXPECT_EQ(c.real.Last(kGfxSlotQueuePresentFrame).ints, std::vector<int64_t>{7});
    ASSERT_EQ(c.real.Count(kGfxSlotSetRenderTargetsImpl), 1u);
    RenderTargetSetup bound;
    // The device logged the setup as raw bytes, so it is copied back into a struct to read its
    // fields. The count assertion above must come first, as Last() needs a recorded call.
    std::memcpy(static_cast<void*>(&bound), c.real.Last(kGfxSlotSetRenderTargetsImpl).bytes.data(), sizeof(bound));
    EXPECT_EQ(bound.colorCount, 3);
    EXPECT_EQ(bound.color[0], GetRealSurface(first));
    EXPECT_EQ(bound.color[1], c.real.GetBackBufferColorSurface()) << "a record without real surface binds the back buffer";
    EXPECT_EQ(bound.color[2], GetRealSurface(third));
    c.client.CaptureCommandsForTesting(nullptr);
    c.client.DestroyRenderSurface(first);
    c.client.DestroyRenderSurface(third);
    c.client.DeallocRenderSurface(withoutReal);
}

TEST(GfxDeviceWorkerExec, AnAllocatedSurfaceGetsItsRealRecordBeforeItIsCreated)
{
    // Recorded: the render thread allocates the real record (so the backend's record behind a
    // display's handle exists once the device is synchronised, before any creation).
    CapturingClient c;
    RenderSurfaceBase* color = c.client.AllocRenderSurface(true);
    EXPECT_EQ(GetRealSurface(color), nullptr) << "nothing ran yet";
    c.Execute();
    RenderSurfaceBase* real = GetRealSurface(color);
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->colorSurface, 1);

    // Forwarded: at once.
    c.client.CaptureCommandsForTesting(nullptr);
    RenderSurfaceBase* depth = c.client.AllocRenderSurface(false);
    ASSERT_NE(GetRealSurface(depth), nullptr);
    EXPECT_EQ(GetRealSurface(depth)->colorSurface, 0);
    c.client.DeallocRenderSurface(depth);
    c.client.DeallocRenderSurface(color);
}

TEST(GfxDeviceWorkerExec, AFailedSurfaceCreationMarksBothRecords)
{
    CapturingClient c;
    RenderSurfaceBase* color = c.client.AllocRenderSurface(true);
    color->width = color->height = 4;
    EXPECT_TRUE(c.client.CreateColorRenderSurfacePlatform(color, 0)) << "recording answers at once";
    // Failure is switched on after the create call has returned true and before Execute(), so it
    // can only be met while the stream runs. That is why the outcome has to travel back through
    // the flags.
    c.real.SetFailSurfaceCreation(true);
    c.Execute();
    RenderSurfaceBase* real = GetRealSurface(color);
    ASSERT_NE(real, nullptr);
    EXPECT_NE(real->flags & kSurfaceCreateFailed, 0u);
    EXPECT_NE(color->flags & kSurfaceCreateFailed, 0u) << "the client's record learns it too";
    c.client.CaptureCommandsForTesting(nullptr);
    c.client.DeallocRenderSurface(color);
}
} // namespace
