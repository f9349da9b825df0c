// Four-wide gradient evaluation for the particle kernels: a gradient's colours at four times,
// channel-wise, in blend or fixed mode chosen by the caller, and the optimized sample table the
// colour modules build before their update. Plain reads of a gradient; any thread.
#pragma once

#include <cstddef>

#include "Runtime/Math/Gradient.h"

// Four colours held channel-wise: four reds, four greens, four blues, four alphas.
struct alignas(16) GradientColor4
{
    float r[4];
    float g[4];
    float b[4];
    float a[4];
};

// A gradient's 8-bit colours at every key time (the colour and alpha times merged, time 1.0
// appended, padded to a multiple of 4) with the inverse length of every interval.
using OptimizedGradient = GradientSampleTable;

// The four colours converted to packed 8-bit colours (each channel clamped to [0, 1], × 255,
// + 0.5, truncated; bytes r, g, b, a).
void GradientColor4ToColor32(const GradientColor4& colors, ColorRGBA32 out[4]);

// count times (any count, 0 included) into packed 8-bit colours, four at a time in blend mode
// (kFixed false) or fixed mode: each colour is the one EvaluateBlend4ToColor32 or
// EvaluateFixed4ToColor32 gives its group, with the gradient's own set-up (key times converted,
// keys transposed) taken once for the run.
template<bool kFixed>
void EvaluateGradientToColor32(const Gradient& gradient, const float* times, ColorRGBA32* out, size_t count);
