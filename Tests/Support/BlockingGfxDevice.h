// A recording test device whose Flush (and, when asked, Finish) waits until the test releases
// it, so that a test can hold the render thread inside a device call while the main thread goes
// on. It also answers CreateGpuProgram and CreateSparseTexture with values a test can check, and
// notes the thread each ran on. Any thread may block or release.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "Tests/Support/RecordingGfxDevice.h"

class BlockingGfxDevice : public RecordingGfxDevice
{
public:
    explicit BlockingGfxDevice(int renderer = kGfxRendererMetal) : RecordingGfxDevice(renderer) {}

    // From now on Flush waits in the device until Release.
    void HoldNextFlush();
    // Waits until the render thread sits inside the held call.
    void WaitUntilHeld();
    void Release();

    void Flush() override;
    GpuProgram* CreateGpuProgram(int programType, const dynamic_array<uint8_t>& source, GpuProgramCreateInfo& info) override;
    SparseTextureInfo CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount) override;

    uint64_t GetProgramThread() const { return m_ProgramThread; }
    size_t GetProgramSourceSize() const { return m_ProgramSourceSize; }
    // What CreateGpuProgram returns (never dereferenced).
    static GpuProgram* FakeProgram() { return reinterpret_cast<GpuProgram*>(uintptr_t(0x1000)); }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_HoldNext = false;
    bool m_Held = false;
    uint64_t m_ProgramThread = 0;
    size_t m_ProgramSourceSize = 0;
};
