// Time conversions for file times. Pure; any thread.
#pragma once

#include <cstdint>

/// 100-nanosecond ticks counted from 0001-01-01 for seconds since 1970-01-01.
constexpr int64_t kTicksAtUnixEpoch = 621355968000000000ll;
constexpr int64_t SecondsToTicks(int64_t seconds)
{
    return seconds * 10000000ll + kTicksAtUnixEpoch;
}
