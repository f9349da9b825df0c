#include "Runtime/Math/Rect.h"

#include <cmath>
#include <limits>

namespace
{
// Truncates toward zero, clamped to [lo, hi]; NaN gives 0.
int64_t TruncateClamped(float v, int64_t lo, int64_t hi)
{
    if (std::isnan(v))
        return 0;
    if (v <= float(lo))
        return lo;
    if (v >= float(hi))
        return hi;
    return static_cast<int64_t>(v);
}

// floor(v + 0.5) by truncation, with negative values pushed down by just under one.
int64_t RoundNear(float v, int64_t lo, int64_t hi)
{
    float t = v + 0.5f;
    if (t < 0.0f)
        t -= 0.99999994f;
    return TruncateClamped(t, lo, hi);
}
} // namespace

RectInt RoundRectToInt(const Rectf& r)
{
    constexpr int64_t kIntMin = std::numeric_limits<int32_t>::min();
    constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();
    constexpr int64_t kUintMax = std::numeric_limits<uint32_t>::max();

    const int64_t x = RoundNear(r.x, kIntMin, kIntMax);
    const int64_t y = RoundNear(r.y, kIntMin, kIntMax);
    // The far edges are unsigned: a negative far edge is 0. The widths are taken in 64 bits and
    // clamped to the int32 range.
    const int64_t farX = TruncateClamped(r.x + r.width + 0.5f, 0, kUintMax);
    const int64_t farY = TruncateClamped(r.y + r.height + 0.5f, 0, kUintMax);
    auto clampInt = [](int64_t v) { return static_cast<int32_t>(v < kIntMin ? kIntMin : (v > kIntMax ? kIntMax : v)); };

    RectInt result;
    result.x = static_cast<int32_t>(x);
    result.y = static_cast<int32_t>(y);
    result.width = clampInt(farX - x);
    result.height = clampInt(farY - y);
    return result;
}
