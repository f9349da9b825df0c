// The two clocks of the cloud web services: wall-clock seconds (block ids and their expiry) and
// monotonic seconds since start-up (flush timers, retry waits, pauses). A handler reads them
// through this interface so tests can move time without sleeping. Any thread.
#pragma once

#include <cstdint>

namespace OndrelEngine::CloudWebService
{
class ICloudClock
{
public:
    virtual ~ICloudClock() = default;
    /// Seconds since 1970 (UTC).
    virtual uint32_t WallSeconds() = 0;
    /// Seconds since the process started.
    virtual uint32_t MonotonicSeconds() = 0;
};

/// The system's clocks.
ICloudClock& GetSystemCloudClock();
} // namespace OndrelEngine::CloudWebService
