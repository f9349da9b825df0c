/*
 * Measures elapsed time as the difference of two steady-clock readings, so a change of the system
 * clock does not disturb it.
 */
#include "Modules/Physics2D/Engine/b2Timer.h"

#include <chrono>

namespace physics2d
{
namespace b2TimerDetail
{
inline int64_t NowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace b2TimerDetail

b2Timer::b2Timer() : m_startNanoseconds(b2TimerDetail::NowNanoseconds())
{
}

void b2Timer::Reset()
{
    m_startNanoseconds = b2TimerDetail::NowNanoseconds();
}

float b2Timer::GetMilliseconds() const
{
    // Subtracts as integers first, because a float cannot hold a raw nanosecond count exactly.
    return static_cast<float>(static_cast<double>(b2TimerDetail::NowNanoseconds() - m_startNanoseconds) * 1e-6);
}
} // namespace physics2d
