// The frame timing manager: the object through which frame timings would be captured. This
// platform captures none, so every answer is empty. One per process, made at start-up and
// deleted at shutdown; main thread.
#pragma once

#include <cstdint>

// A zeroed timing answer.
struct FrameTimingValue
{
    uint64_t first = 0;
    uint64_t second = 0;
};

class FrameTimingManager
{
public:
    virtual ~FrameTimingManager() {}
    // Takes a capture of the latest frames (nothing to capture here).
    virtual void CaptureFrameTimings() {}
    // Starts timing a frame (nothing to time here).
    virtual void BeginFrame() {}
    virtual FrameTimingValue GetLatestTiming() const { return FrameTimingValue(); }
    virtual uint64_t GetCpuTimerFrequency() const { return 0; }
    virtual uint64_t GetGpuTimerFrequency() const { return 0; }

private:
    [[maybe_unused]] int32_t m_Reserved = 0;
};

// Start-up creates the manager, shutdown deletes it; null outside that span.
void CreateFrameTimingManager();
void DestroyFrameTimingManager();
FrameTimingManager* GetFrameTimingManager();
