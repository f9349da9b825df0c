/*
 * Converts between seconds and value/timescale times, and compares and scales such times; the
 * functions that take a time test its validity before they use its timescale, which may be 0.
 */
#include "Platform/CoreMedia/CMTime.h"

#include <cmath>

CMTime CMTimeMakeWithSeconds(double seconds, int32_t timescale)
{
    if (!std::isfinite(seconds) || timescale <= 0)
        return kCMTimeInvalid;
    // 1.5 seconds at timescale 600 gives 900/600; llround takes halves away from zero.
    return CMTimeMake(static_cast<int64_t>(std::llround(seconds * static_cast<double>(timescale))), timescale);
}

double CMTimeGetSeconds(const CMTime& time)
{
    if (CMTimeIsValid(time) && (time.flags & kCMTimeFlags_PositiveInfinity) != 0)
        return HUGE_VAL;
    if (CMTimeIsValid(time) && (time.flags & kCMTimeFlags_NegativeInfinity) != 0)
        return -HUGE_VAL;
    return CMTimeIsValid(time) ? static_cast<double>(time.value) / static_cast<double>(time.timescale) : 0.0;
}

int32_t CMTimeCompare(const CMTime& a, const CMTime& b)
{
    const bool validA = CMTimeIsValid(a);
    const bool validB = CMTimeIsValid(b);
    if (!validA || !validB)
        return validA == validB ? 0 : (validA ? 1 : -1);
    // Cross-multiplied in 128 bits, so no rounding decides the order.
    const __int128 left = static_cast<__int128>(a.value) * b.timescale;
    // 1/3 against 333/1000 compares 1000 with 999 and gives 1.
    const __int128 right = static_cast<__int128>(b.value) * a.timescale;
    return left < right ? -1 : (left > right ? 1 : 0);
}

CMTime CMTimeMultiply(const CMTime& time, int32_t multiplier)
{
    if (!CMTimeIsNumeric(time))
        return time;
    CMTime result = time;
    result.value = time.value * multiplier;
    return result;
}

CMTime CMTimeMultiplyByFloat64(const CMTime& time, double multiplier)
{
    if (!CMTimeIsNumeric(time))
        return time;
    // Going through seconds rounds to the timescale again: 3/2 times 0.5 is 0.75 s, or 1.5 units,
    // which becomes 2/2.
    return CMTimeMakeWithSeconds(CMTimeGetSeconds(time) * multiplier, time.timescale);
}
