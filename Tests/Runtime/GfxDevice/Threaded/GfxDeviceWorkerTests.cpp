/*
 * Tests the worker that decodes a command stream and replays it on a real device, here a recording
 * one whose calls are inspected afterwards. Three tests fill a ring and call RunCommands directly,
 * on the test's thread or on a helper thread; the last starts the worker's own thread and ends it
 * with a quit command. Each stream finishes with EndRun or Quit and is submitted before the test
 * waits for its reader, since that last command is what makes the reader return.
 */
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
using GfxCommandStream::WriteCommand;
using GfxCommandStream::WriteValue;

// A worker without thread reading a ring that the test filled completely beforehand.
struct WorkerOnRing
{
    // The worker is built from the ring's address, so the ring has to be declared first; members
    // are destroyed in reverse, so it also outlives the worker.
    ThreadedStreamBuffer ring{ThreadedStreamBuffer::kModeThreaded, 64 * 1024, kMemTempAlloc};
    RecordingGfxDevice device;
    GfxDeviceWorker worker{&ring};
    WorkerOnRing() { worker.SetRealDevice(&device); }
    // The destructor body runs before the members are destroyed, so the worker no longer points at
    // the device by the time its own destructor runs.
    ~WorkerOnRing() { worker.SetRealDevice(nullptr); }
};

TEST(GfxDeviceWorker, UnknownIdsAreReportedAndReadingGoesOn)
{
    WorkerOnRing w;
    // These ids are written without any payload, so the reader finds the next command directly
    // behind each of them.
    for (uint32_t id : {9999u, 10047u, 10094u, 10187u, 10201u})
        WriteCommand(w.ring, GfxCommand(id));
    WriteCommand(w.ring, kGfxCmd_SetWireframe);
    WriteValue<uint32_t>(w.ring, 1);
    WriteCommand(w.ring, kGfxCmd_EndRun);
    w.ring.SubmitWrite();
    LogCapture log;
    w.worker.RunCommands(w.ring);
    // The last command starts at 0 and takes on unknown ids too, which is why each message names
    // the id before it.
    EXPECT_EQ(log.Count("Gfx command not handled: 9999 (Last command: 0)"), 1u);
    EXPECT_EQ(log.Count("Gfx command not handled: 10047 (Last command: 9999)"), 1u);
    EXPECT_EQ(log.Count("Gfx command not handled: 10094 (Last command: 10047)"), 1u);
    EXPECT_EQ(log.Count("Gfx command not handled: 10187 (Last command: 10094)"), 1u);
    EXPECT_EQ(log.Count("Gfx command not handled: 10201 (Last command: 10187)"), 1u);
    ASSERT_EQ(w.device.Count(kGfxSlotSetWireframe), 1u) << "the next 32-bit value is the next command";
    EXPECT_EQ(w.device.Last(kGfxSlotSetWireframe).ints, std::vector<int64_t>{1});
    EXPECT_EQ(w.worker.GetLastCommand(), uint32_t(kGfxCmd_EndRun));
}

TEST(GfxDeviceWorker, PlainCommandsPublishTheReadPositionEverySixtyFour)
{
    WorkerOnRing w;
    for (int i = 0; i < 64; ++i)
    {
        WriteCommand(w.ring, kGfxCmd_SetWireframe);
        WriteValue<uint32_t>(w.ring, uint32_t(i & 1));
    }
    WriteCommand(w.ring, kGfxCmd_EndRun); // the 65th
    w.ring.SubmitWrite();
    w.worker.RunCommands(w.ring);
    // The 64 wireframe commands give the one publish; the EndRun behind them adds no second.
    EXPECT_EQ(w.worker.GetPublishCount(), 1u);
    EXPECT_EQ(w.device.Count(kGfxSlotSetWireframe), 64u);
}

TEST(GfxDeviceWorker, ABlockPastHalfTheRingIsAssembledAndFreedAfterItsCall)
{
    WorkerOnRing w;
    // Half of the 64 KiB ring is 32768 bytes, so this block of 32769 is the smallest one past it.
    std::vector<uint8_t> pixels(32 * 1024 + 1);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 13 + 1);
    // The reader runs while the block is still being written. It takes the device's ownership
    // before the first command, and the test takes it back after the join, before looking at the
    // calls.
    std::thread reader([&] {
        w.device.SetThreadOwner(GetCurrentThreadID());
        w.worker.RunCommands(w.ring);
    });
    WriteCommand(w.ring, kGfxCmd_UploadTexture2D);
    WriteValue(w.ring, GfxCmdUploadTexture2DRecord{7, 2, uint32_t(pixels.size()), 4, 4, 4, 1, 0, 0});
    GfxCommandStream::WriteBulkData(w.ring, pixels.data(), pixels.size(), false);
    WriteCommand(w.ring, kGfxCmd_EndRun);
    w.ring.SubmitWrite();
    reader.join();
    w.device.SetThreadOwner(GetCurrentThreadID());
    ASSERT_EQ(w.device.Count(kGfxSlotUploadTexture2D), 1u);
    EXPECT_EQ(w.device.Last(kGfxSlotUploadTexture2D).bytes, pixels);
    EXPECT_EQ(w.worker.GetTempBufferCapacity(), 0u) << "the assembled block is freed right after the call";
    // Rounded up to chunks of 4096 bytes, 32769 bytes make 36864 / 4096 = 9 chunks, the last
    // holding a single byte.
    EXPECT_GE(w.worker.GetPublishCount(), (pixels.size() + 4095) / 4096) << "each chunk is published";
}

TEST(GfxDeviceWorker, AQuitOnlyStreamSignalsOnceAndEndsTheThread)
{
    ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, 64 * 1024, kMemTempAlloc);
    // The worker destroys the process's real device after its thread ended.
    RecordingGfxDevice* device = static_cast<RecordingGfxDevice*>(RecordingGfxDevice::Create(kGfxRendererMetal));
    GfxDevice* previous = GetBackendGfxDevice();
    SetRealGfxDevice(device);
    device->ClearCalls();
    {
        // The inner scope ends the worker while the ring still exists. The device pointer dangles
        // after it, so the recorded calls have to be read inside.
        GfxDeviceWorker worker(&ring);
        worker.SetRealDevice(device);
        worker.StartThread();
        ASSERT_TRUE(worker.HasThread());
        EXPECT_STREQ(worker.GetThread()->GetName(), "OndrelGfxDeviceWorker");
        EXPECT_EQ(worker.GetThread()->GetTempBlockSize(), 262144u);
        EXPECT_EQ(worker.GetThread()->GetPriority(), 5);
        WriteCommand(ring, kGfxCmd_Quit);
        ring.SubmitWrite();
        // The quit command raises this semaphore. The wait for the thread's exit comes second, and
        // the device's calls are read only after both.
        worker.GetCallDoneSemaphore().WaitForSignal();
        worker.GetThread()->WaitForExit(false);
        EXPECT_FALSE(worker.GetThread()->IsRunning());
        std::vector<int> slots;
        for (const RecordedGfxCall& call : device->GetCalls())
            slots.push_back(call.slot);
        EXPECT_EQ(slots, (std::vector<int>{kGfxSlotSetThreadOwner, kGfxSlotOnDeviceCreated})) << "after the start only the quit passes";
        EXPECT_EQ(device->Last(kGfxSlotOnDeviceCreated).ints, std::vector<int64_t>{1});
    }
    EXPECT_EQ(GetBackendGfxDevice(), nullptr) << "destroyed with the worker";
    // The global is null by now, so the earlier device and this thread's ownership are put back
    // for the tests that follow.
    SetRealGfxDevice(previous);
    SetRealGfxDeviceThreadOwnership(GetCurrentThreadID());
}
} // namespace
