// Millisecond timer of the 2D step profile, on a monotonic clock. Any thread; one timer per user.
#pragma once

#include <cstdint>

namespace physics2d
{
class b2Timer
{
public:
    /// Starts the timer.
    b2Timer();
    void Reset();
    /// Milliseconds since construction or the last reset.
    float GetMilliseconds() const;

private:
    int64_t m_startNanoseconds;
};
} // namespace physics2d
