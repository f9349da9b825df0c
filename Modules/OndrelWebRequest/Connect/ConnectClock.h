// The clocks of the online services client and its session tracker: milliseconds since the
// process started (session gaps and play time), the monotonic clock in nanoseconds (session id
// seeds) and the wall clock (event time stamps). Read through this interface so tests can move
// time without sleeping. Any thread.
#pragma once

#include <cstdint>

class IConnectClock
{
public:
    virtual ~IConnectClock() = default;
    virtual uint64_t MillisecondsSinceStart() = 0;
    virtual uint64_t MonotonicNanoseconds() = 0;
    /// Milliseconds since 1970 (UTC); negative when the wall clock cannot be read.
    virtual int64_t WallMilliseconds() = 0;
};

/// The system's clocks.
IConnectClock& GetSystemConnectClock();
