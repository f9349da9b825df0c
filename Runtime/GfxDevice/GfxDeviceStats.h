// The device's draw statistics: per-frame counters, the draw figures, the screen figures and
// the frame timing, with a saved copy that render loops restore around work that must not count.
// Follows its device's thread.
#pragma once

#include <cstdint>
#include <cstring>

struct GfxDeviceDrawStats
{
    uint32_t batches = 0;       // draw calls that drew one or more ranges
    uint32_t calls = 0;         // ranges drawn
    uint64_t primitives = 0;
    uint64_t primitivesSecondary = 0;
    uint64_t vertices = 0;
    uint32_t dynamicBatches = 0;
    uint32_t dynamicBatchedMeshes = 0;
    uint64_t dynamicBatchedPrimitives = 0;
    uint64_t dynamicBatchedVertices = 0;
    uint64_t setPassCalls = 0;
    uint64_t dynamicBatchingTicks = 0;
    double clearSeconds = 0.0;  // time spent in the cameras' clears
    uint32_t skinnedMeshes = 0;  // meshes the device skinned this frame
    uint64_t skinnedVertices = 0;
};

struct GfxDeviceFrameStats
{
    uint32_t counter0 = 0;
    uint64_t counter1 = 0;
    uint64_t counter2 = 0;
};

struct GfxDeviceScreenStats
{
    int32_t width = 64;
    int32_t height = 64;
    int32_t colorBytesPerPixel = 4;
    int32_t depthBytesPerPixel = 4;
    int32_t other = 4;
    int32_t screenBytes = 0xc000;
    int32_t reserved = 0;
};

class GfxDeviceStats
{
public:
    // Clears the per-frame counters, the draw figures and the frame figures.
    void ResetFrame();
    // Timing of one frame: start time and the accumulated frame time.
    void BeginTiming(double now)
    {
        m_TimingActive = 1;
        m_StartTime = now;
    }
    void EndTiming(double now)
    {
        m_TimingActive = 0;
        m_FrameTime += static_cast<float>(now - m_StartTime);
    }
    // Takes time the frame spent waiting on another thread out of its measured time.
    void SubtractFrameTime(float seconds) { m_FrameTime -= seconds; }
    // Copies the counters and both accumulated times aside / back.
    void SaveTo(GfxDeviceStats& saved) const;
    void RestoreFrom(const GfxDeviceStats& saved);

    // The operations of a standalone record that a render thread fills and the client reads.
    // Clears every counter and both accumulated times (not the screen figures).
    void ClearAll();
    void SetScreenDefaults() { m_Screen = GfxDeviceScreenStats(); }
    // Timing on the render thread: accumulates into the render-thread time.
    void BeginRenderThreadTiming(double now)
    {
        m_TimingActive = 1;
        m_StartTime = now;
    }
    void EndRenderThreadTiming(double now)
    {
        m_TimingActive = 0;
        m_RenderThreadTime += static_cast<float>(now - m_StartTime);
    }
    // The draw part (per-frame counters, draw figures, counter blocks, render-thread time).
    void CopyDrawStatsFrom(const GfxDeviceStats& source);
    // The frame part (frame figures and frame time).
    void CopyFrameStatsFrom(const GfxDeviceStats& source);
    void ClearFrameStats() { m_Frame = GfxDeviceFrameStats(); }
    GfxDeviceFrameStats& GetFrameFigures() { return m_Frame; }
    const GfxDeviceFrameStats& GetFrameFigures() const { return m_Frame; }

    GfxDeviceDrawStats& GetDrawStats() { return m_Draw; }
    const GfxDeviceDrawStats& GetDrawStats() const { return m_Draw; }
    const GfxDeviceScreenStats& GetScreenStats() const { return m_Screen; }
    float GetFrameTime() const { return m_FrameTime; }
    float GetRenderThreadTime() const { return m_RenderThreadTime; }
    bool IsTimingActive() const { return m_TimingActive != 0; }

private:
    uint8_t m_Counters[32] = {};
    GfxDeviceDrawStats m_Draw;
    GfxDeviceFrameStats m_Frame;
    GfxDeviceScreenStats m_Screen;
    uint8_t m_CounterBlocks[4][16] = {};
    double m_StartTime = 0.0;
    float m_FrameTime = 0.0f;
    float m_RenderThreadTime = 0.0f;
    uint8_t m_TimingActive = 0;
};

inline void GfxDeviceStats::ResetFrame()
{
    std::memset(m_Counters, 0, sizeof(m_Counters));
    m_Draw = GfxDeviceDrawStats();
    m_Frame = GfxDeviceFrameStats();
    std::memset(m_CounterBlocks, 0, sizeof(m_CounterBlocks));
}

inline void GfxDeviceStats::ClearAll()
{
    ResetFrame();
    m_StartTime = 0.0;
    m_FrameTime = 0.0f;
    m_RenderThreadTime = 0.0f;
    m_TimingActive = 0;
}

inline void GfxDeviceStats::CopyDrawStatsFrom(const GfxDeviceStats& source)
{
    std::memcpy(m_Counters, source.m_Counters, sizeof(m_Counters));
    m_Draw = source.m_Draw;
    std::memcpy(m_CounterBlocks, source.m_CounterBlocks, sizeof(m_CounterBlocks));
    m_RenderThreadTime = source.m_RenderThreadTime;
}

inline void GfxDeviceStats::CopyFrameStatsFrom(const GfxDeviceStats& source)
{
    m_Frame = source.m_Frame;
    m_FrameTime = source.m_FrameTime;
}

inline void GfxDeviceStats::SaveTo(GfxDeviceStats& saved) const
{
    std::memcpy(saved.m_Counters, m_Counters, sizeof(m_Counters));
    saved.m_Draw = m_Draw;
    saved.m_Frame = m_Frame;
    std::memcpy(saved.m_CounterBlocks, m_CounterBlocks, sizeof(m_CounterBlocks));
    saved.m_FrameTime = m_FrameTime;
    saved.m_RenderThreadTime = m_RenderThreadTime;
}

inline void GfxDeviceStats::RestoreFrom(const GfxDeviceStats& saved)
{
    std::memcpy(m_Counters, saved.m_Counters, sizeof(m_Counters));
    m_Draw = saved.m_Draw;
    m_Frame = saved.m_Frame;
    std::memcpy(m_CounterBlocks, saved.m_CounterBlocks, sizeof(m_CounterBlocks));
    m_FrameTime = saved.m_FrameTime;
    m_RenderThreadTime = saved.m_RenderThreadTime;
}
