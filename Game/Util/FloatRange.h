// FloatRange: a float between two bounds, for settings that are ranges (random delays and amounts,
// the limits of a screen-aspect adaptation), with a uniform random pick. Nothing enforces
// min <= max. A plain value: any thread (RandomValue: the main thread, like Random).
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
struct FloatRange
{
    using Self = FloatRange;
    float min = 0.0f;
    float max = 0.0f;

    constexpr FloatRange() = default;
    // min = max = value.
    constexpr explicit FloatRange(float value) : min(value), max(value) {}
    constexpr FloatRange(float low, float high) : min(low), max(high) {}
    void ctor(float value) { *this = FloatRange(value); }
    void ctor(float low, float high) { *this = FloatRange(low, high); }

    // (-v, v).
    static FloatRange Symmetric(float v) { return FloatRange(-v, v); }
    // Random.Range(min, max), the float form.
    float RandomValue() const;
    // "min <min>, max <max>".
    mr::String ToString() const;
};
} // namespace Brelloq
