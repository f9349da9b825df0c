/*
 * Holds a thread inside Flush by means of two flags guarded by one mutex and one condition
 * variable. HoldNextFlush arms the hold, Flush reports its arrival through m_Held and sleeps,
 * WaitUntilHeld returns on that report, and Release clears both flags and wakes the sleeper.
 */
#include "Tests/Support/BlockingGfxDevice.h"

#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/Threads/Thread.h"

void BlockingGfxDevice::HoldNextFlush()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_HoldNext = true;
}

void BlockingGfxDevice::WaitUntilHeld()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Changed.wait(lock, [this] { return m_Held; });
}

void BlockingGfxDevice::Release()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_HoldNext = false;
    m_Held = false;
    m_Changed.notify_all();
}

void BlockingGfxDevice::Flush()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // The flag stays set while a call is held, so every Flush blocks until Release, not just the
    // first.
    if (!m_HoldNext)
        return;
    m_Held = true;
    m_Changed.notify_all();
    m_Changed.wait(lock, [this] { return !m_HoldNext; });
}

GpuProgram* BlockingGfxDevice::CreateGpuProgram(int, const dynamic_array<uint8_t>& source, GpuProgramCreateInfo&)
{
    m_ProgramThread = GetCurrentThreadID();
    m_ProgramSourceSize = source.size();
    return FakeProgram();
}

SparseTextureInfo BlockingGfxDevice::CreateSparseTexture(TextureID, int, int, int, int)
{
    SparseTextureInfo info;
    info.tileWidth = 128;
    info.tileHeight = 64;
    return info;
}
