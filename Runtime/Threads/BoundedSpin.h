// BoundedSpin: a short busy wait with a time limit, for a thread that expects work or a result
// within microseconds and would otherwise pay a sleep and a wake-up. Owned by one thread.
#pragma once

#include <chrono>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

class BoundedSpin
{
public:
    explicit BoundedSpin(std::chrono::nanoseconds limit) : m_Limit(limit) {}

    /// Pauses briefly; false once the limit has passed since the first call (stop spinning).
    bool Pause()
    {
        // The clock is read only every few pauses: a pause is tens of nanoseconds.
        if ((++m_Count & 15) == 1)
        {
            const auto now = std::chrono::steady_clock::now();
            if (m_Count == 1)
                m_Start = now;
            else if (now - m_Start >= m_Limit)
                return false;
        }
#if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
        return true;
    }

private:
    std::chrono::nanoseconds m_Limit;
    std::chrono::steady_clock::time_point m_Start;
    uint32_t m_Count = 0;
};
