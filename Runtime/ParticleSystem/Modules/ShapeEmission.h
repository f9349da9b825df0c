// The four-wide numerics of shape emission: sine and cosine from one polynomial, square roots and
// reciprocals from the hardware estimate refined by two Newton steps, the cube root, atan2 from
// an odd polynomial, the uniform draw, and the position along a radius or arc by its mode. The
// shape module's placement (ShapeEmission.cpp) and its tests and benchmarks use them. Pure
// functions of their arguments; any thread.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

typedef float ShapeFloat4 __attribute__((vector_size(16)));
typedef int32_t ShapeInt4 __attribute__((vector_size(16)));
typedef uint32_t ShapeUInt4 __attribute__((vector_size(16)));

inline ShapeFloat4 ShapeSplat(float x)
{
    return ShapeFloat4{x, x, x, x};
}
inline ShapeFloat4 ShapeSelect(ShapeInt4 mask, ShapeFloat4 a, ShapeFloat4 b)
{
    return reinterpret_cast<ShapeFloat4>((mask & reinterpret_cast<ShapeInt4>(a)) | (~mask & reinterpret_cast<ShapeInt4>(b)));
}
inline ShapeFloat4 ShapeAbs(ShapeFloat4 x)
{
    return reinterpret_cast<ShapeFloat4>(reinterpret_cast<ShapeInt4>(x) & ShapeInt4{0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF});
}
inline ShapeFloat4 ShapeMax(ShapeFloat4 a, ShapeFloat4 b)
{
    return ShapeSelect(a > b, a, b);
}
inline ShapeFloat4 ShapeTrunc(ShapeFloat4 x)
{
    return __builtin_convertvector(__builtin_convertvector(x, ShapeInt4), ShapeFloat4);
}
// The truncation, minus 1 where it exceeds x.
inline ShapeFloat4 ShapeFloor(ShapeFloat4 x)
{
    const ShapeFloat4 t = ShapeTrunc(x);
    return ShapeSelect(t > x, t - 1.0f, t);
}
// Round to nearest even: adding and taking away 2^23 with the value's sign.
inline ShapeFloat4 ShapeRound(ShapeFloat4 x)
{
    const ShapeInt4 sign = reinterpret_cast<ShapeInt4>(x) & ShapeInt4{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
    const ShapeFloat4 big = reinterpret_cast<ShapeFloat4>(reinterpret_cast<ShapeInt4>(ShapeSplat(8388608.0f)) | sign);
    return (x + big) - big;
}

// Uniform numbers in [0, 1] from generator outputs: (word & 0x7FFFFF) × 2^-23 (just above).
inline ShapeFloat4 ShapeUniform(ShapeUInt4 words)
{
    const float scale = 1.1920930e-7f; // the float with bits 0x34000001
    return __builtin_convertvector(reinterpret_cast<ShapeInt4>(words & 0x7FFFFFu), ShapeFloat4) * scale;
}

// Cosine of an angle given in turns.
inline ShapeFloat4 ShapeCosTurns(ShapeFloat4 t)
{
    const ShapeFloat4 x = 0.25f - ShapeAbs(t - ShapeRound(t));
    const ShapeFloat4 e = x * x;
    return x * (6.283185f + e * (-41.34166f + e * (81.60182f + e * (-76.56862f + e * 39.657032f))));
}
inline ShapeFloat4 ShapeCos(ShapeFloat4 radians)
{
    return ShapeCosTurns(radians * 0.15915494f);
}
inline ShapeFloat4 ShapeSin(ShapeFloat4 radians)
{
    return ShapeCosTurns(radians * 0.15915494f - 0.25f);
}

// 1 / √x from the estimate and two Newton steps (x > 0).
inline ShapeFloat4 ShapeRsqrt(ShapeFloat4 x)
{
#if defined(__SSE2__)
    ShapeFloat4 y = reinterpret_cast<ShapeFloat4>(_mm_rsqrt_ps(reinterpret_cast<__m128>(x)));
#else
    ShapeFloat4 y;
    for (int i = 0; i < 4; ++i)
        y[i] = 1.0f / __builtin_sqrtf(x[i]);
#endif
    const ShapeFloat4 half = x * 0.5f;
    y = y * (1.5f - half * y * y);
    y = y * (1.5f - half * y * y);
    return y;
}
// √x; 0 for x ≤ 0.
inline ShapeFloat4 ShapeSqrt(ShapeFloat4 x)
{
    const ShapeInt4 positive = x > 0.0f;
    return ShapeSelect(positive, x * ShapeRsqrt(ShapeSelect(positive, x, ShapeSplat(1.0f))), ShapeSplat(0.0f));
}
// 1 / x from the estimate and two Newton steps.
inline ShapeFloat4 ShapeReciprocal(ShapeFloat4 x)
{
#if defined(__SSE2__)
    ShapeFloat4 y = reinterpret_cast<ShapeFloat4>(_mm_rcp_ps(reinterpret_cast<__m128>(x)));
#else
    ShapeFloat4 y = 1.0f / x;
#endif
    y = y * (2.0f - x * y);
    y = y * (2.0f - x * y);
    return y;
}
// The cube root of y in (0, 1] from the exponent and mantissa.
inline ShapeFloat4 ShapeCubeRoot(ShapeFloat4 y)
{
    const ShapeInt4 bits = reinterpret_cast<ShapeInt4>(y);
    const ShapeFloat4 e = __builtin_convertvector(((bits >> 23) & 0xFF) - 127, ShapeFloat4);
    const ShapeFloat4 m = __builtin_convertvector(bits & 0x7FFFFF, ShapeFloat4) * (1.0f / 8388608.0f);
    const ShapeFloat4 l = ShapeMax((e + m * 1.4379071f + m * m * (m * 0.19438113f - 0.6322882f)) * 0.33333334f, ShapeSplat(-127.0f));
    const ShapeFloat4 f = ShapeFloor(l);
    const ShapeFloat4 g = l - f;
    const ShapeFloat4 power = reinterpret_cast<ShapeFloat4>((__builtin_convertvector(f, ShapeInt4) + 127) << 23);
    return (g * g * 0.31772992f + g * 0.6822701f + 1.0f) * power;
}
// atan2(y, x) from an odd polynomial on [0, 1], the octant and the quadrant from the signs.
inline ShapeFloat4 ShapeAtan2(ShapeFloat4 y, ShapeFloat4 x)
{
    const ShapeFloat4 ax = ShapeAbs(x), ay = ShapeAbs(y);
    const ShapeInt4 steep = ay > ax;
    const ShapeFloat4 num = ShapeSelect(steep, ax, ay);
    const ShapeFloat4 den = ShapeSelect(steep, ay, ax);
    const ShapeInt4 zero = den <= 0.0f;
    const ShapeFloat4 s = ShapeSelect(zero, ShapeSplat(0.0f), num * ShapeReciprocal(ShapeSelect(zero, ShapeSplat(1.0f), den)));
    const ShapeFloat4 s2 = s * s;
    ShapeFloat4 a = s * (0.99999946f + s2 * (-0.33326459f + s2 * (0.19881524f + s2 * (-0.13487266f + s2 * (0.083871357f +
        s2 * (-0.037013143f + s2 * 0.0078625083f))))));
    a = ShapeSelect(steep, 1.5707964f - a, a);
    const ShapeInt4 negativeX = reinterpret_cast<ShapeInt4>(x) < 0;
    a = ShapeSelect(negativeX, 3.1415927f - a, a);
    const ShapeInt4 negativeY = reinterpret_cast<ShapeInt4>(y) < 0;
    return ShapeSelect(negativeY, -a, a);
}

// The position along a range of length R with step S by mode: `Random` from the uniform u;
// `Loop` and `PingPong` from the running phase between the current (P) and previous (P') end of
// the step at birth fractions f; `BurstSpread` from the particle's index k in its emission call
// over N places. A range of 0 gives 0 in every mode.
inline ShapeFloat4 RandomArcValue(ShapeFloat4 u, float R, float S)
{
    if (S > 0.0f)
    {
        const float q = R / S;
        const float n = static_cast<float>(static_cast<int32_t>(q)) + (q > static_cast<float>(static_cast<int32_t>(q)) ? 1.0f : 0.0f);
        return S * ShapeFloor(S * n * u / S);
    }
    return R * u;
}
inline ShapeFloat4 ShapeLoopPhase(ShapeFloat4 f, float P, float previousP, float S)
{
    ShapeFloat4 p = P + (previousP - P) * f;
    if (S > 0.0f)
        p = S * ShapeFloor(p / S);
    return p;
}
inline ShapeFloat4 ShapeLoopRangeValue(ShapeFloat4 f, float R, float P, float previousP, float S)
{
    if (!(R > 0.0f))
        return ShapeSplat(0.0f);
    const ShapeFloat4 p = ShapeLoopPhase(f, P, previousP, S);
    const ShapeFloat4 v = p - R * ShapeTrunc(p / R);
    return ShapeSelect(v < 0.0f, v + R, v);
}
inline ShapeFloat4 ShapePingPongRangeValue(ShapeFloat4 f, float R, float P, float previousP, float S)
{
    if (!(R > 0.0f))
        return ShapeSplat(0.0f);
    const ShapeFloat4 p = ShapeLoopPhase(f, P, previousP, S);
    const float inverse = 1.0f / R;
    ShapeFloat4 w = ShapeAbs(p * inverse - 2.0f * ShapeTrunc(p * inverse / 2.0f));
    w = ShapeSelect(w >= 1.0f, 2.0f - w - 0.000001f, w);
    return R * (w - ShapeFloor(w));
}
inline ShapeFloat4 ShapeBurstSpreadRangeValue(ShapeFloat4 k, float R, float N, float S)
{
    ShapeFloat4 v = R * (k * (1.0f / N));
    if (S > 0.0f)
        v = S * ShapeFloor(v / S);
    return v;
}
