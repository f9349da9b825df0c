// The fixture of the threaded device's tests: a client created in one threading mode in front
// of a blocking recording device, with the device globals, threading mode and caps put back after.
#pragma once

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Support/BlockingGfxDevice.h"

inline GfxDevice* CreateBlockingDevice(int renderer)
{
    if (renderer != kGfxRendererMetal && renderer != kGfxRendererOpenGLES3x)
        return nullptr;
    return ONDREL_NEW(BlockingGfxDevice, kMemGfxDevice)(renderer);
}

// Creation in one threading mode on blocking recording devices; everything is put back after.
class ThreadedDeviceTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        m_SavedMode = GetActiveGfxThreadingMode();
        m_SavedMain = SetGfxDevice(nullptr);
        m_SavedReal = GetBackendGfxDevice();
        SetRealGfxDevice(nullptr);
        GetGraphicsCaps();
    }
    void TearDown() override
    {
        Destroy();
        SetActiveGfxThreadingMode(m_SavedMode);
        SetGfxDevice(m_SavedMain);
        SetRealGfxDevice(m_SavedReal);
        SetRealGfxDeviceThreadOwnership(GetCurrentThreadID());
    }
    GfxDevice* Create(int mode, int renderer = kGfxRendererMetal)
    {
        SetActiveGfxThreadingMode(mode);
        m_Device = CreateGfxDevice(renderer, 0);
        return m_Device;
    }
    void Destroy()
    {
        if (m_Device == nullptr)
            return;
        if (m_Device == GetBackendGfxDevice())
            DestroyRealGfxDevice();
        else
            ONDREL_DELETE(m_Device, kMemGfxDevice);
        m_Device = nullptr;
    }
    GfxDeviceClient& Client() { return *static_cast<GfxDeviceClient*>(m_Device); }
    BlockingGfxDevice& Real() { return *static_cast<BlockingGfxDevice*>(GetBackendGfxDevice()); }
    // The real device's calls once the render thread has caught up (Finish is not recorded).
    std::vector<RecordedGfxCall> SettledCalls()
    {
        m_Device->Finish();
        std::vector<RecordedGfxCall> calls;
        for (const RecordedGfxCall& call : Real().GetCalls())
            if (call.slot != kGfxSlotSetThreadOwner && call.slot != kGfxSlotOnDeviceCreated && call.slot != kGfxSlotFinish)
                calls.push_back(call);
        return calls;
    }

    ScopedGraphicsCaps m_Caps;
    ScopedRealGfxDeviceFactory m_Factory{&CreateBlockingDevice};
    GfxDevice* m_Device = nullptr;
    int m_SavedMode = 0;
    GfxDevice* m_SavedMain = nullptr;
    GfxDevice* m_SavedReal = nullptr;
};

inline std::vector<uint8_t> CapturedBytes(const ThreadedStreamBuffer& capture)
{
    const uint8_t* data = static_cast<const uint8_t*>(capture.GetReadDataPointer());
    return std::vector<uint8_t>(data, data + capture.GetAllocatedSize());
}

template <typename T>
T ValueAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    T value{};
    if (offset + sizeof(T) <= bytes.size())
        std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// A client that writes every recorded operation into a growable capture stream, in front of a
// recording device (which must see nothing of what was captured).
template <typename Device = RecordingGfxDevice>
struct CapturingClientOf
{
    Device real;
    GfxDeviceClient client{false, kMemGfxDevice};
    ThreadedStreamBuffer capture{ThreadedStreamBuffer::kModeGrowable, 0, kMemTempAlloc};
    CapturingClientOf()
    {
        client.AttachRealDevice(&real);
        real.ClearCalls();
        client.CaptureCommandsForTesting(&capture);
    }
    ~CapturingClientOf()
    {
        client.CaptureCommandsForTesting(nullptr);
        client.AttachRealDevice(nullptr);
    }
    // Runs what was captured on the real device through a worker, as the render thread would.
    void Execute()
    {
        GfxCommandStream::WriteCommand(capture, kGfxCmd_EndRun);
        const std::vector<uint8_t> bytes = CapturedBytes(capture);
        ThreadedStreamBuffer stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
        client.GetWorker()->RunCommands(stream);
    }
};
using CapturingClient = CapturingClientOf<>;
