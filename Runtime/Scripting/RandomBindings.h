// The ranges of OndrelEngine.Random, over any generator (the natives use the global one).
// Callers own the generator's thread.
#pragma once

#include <bit>
#include <cstdint>

#include "Runtime/Math/Random.h"

namespace RandomBindings
{
// f·min + (1 − f)·max with f the low 23 bits of the value times the float just above 2^-23
// (bit pattern 0x34000001), so f lies in [0, 1] with both ends reachable.
inline float RangeFromValue(uint32_t value, float min, float max)
{
    const float f = static_cast<float>(value & 0x7FFFFFu) * std::bit_cast<float>(0x34000001u);
    return f * min + (1.0f - f) * max;
}

// By unsigned difference and remainder; equal bounds answer min without a draw.
inline int32_t RangeIntFromGenerator(Rand& generator, int32_t min, int32_t max)
{
    if (min == max)
        return min;
    const uint32_t value = generator.Get();
    if (min < max)
        return static_cast<int32_t>(static_cast<uint32_t>(min) + value % (static_cast<uint32_t>(max) - static_cast<uint32_t>(min)));
    return static_cast<int32_t>(static_cast<uint32_t>(min) - value % (static_cast<uint32_t>(min) - static_cast<uint32_t>(max)));
}
} // namespace RandomBindings
