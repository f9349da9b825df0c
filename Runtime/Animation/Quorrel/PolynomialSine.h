#pragma once
// The animation runtime's single-precision sine and cosine: an odd polynomial in the angle's
// fraction of a full turn, exact to about 1e-6 over the whole circle. Pure values; any thread.
#include <cmath>

namespace quorrel
{
namespace math
{
/// s·(6.283185 − 41.34166·s² + 81.60182·s⁴ − 76.56862·s⁶ + 39.657032·s⁸): sin(2πs) for s in
/// [−0.25, 0.25].
inline float QuarterTurnSine(float s)
{
    const float s2 = s * s;
    return s * (6.283185f + s2 * (-41.34166f + s2 * (81.60182f + s2 * (-76.56862f + s2 * 39.657032f))));
}

/// Sine and cosine of angle (radians). The angle is reduced to half a turn either side of 0;
/// the sine reflects its argument into a quarter turn, the cosine is the sine of the quarter
/// turn's complement.
inline void PolySinCos(float angle, float& sine, float& cosine)
{
    float y = angle * 0.15915494f;
    if (!std::isfinite(y))
    {
        sine = 0.0f;
        cosine = 1.0f;
        return;
    }
    y -= std::nearbyint(y);
    const float a = std::fabs(y);
    const float s = a > 0.25f ? std::copysign(0.5f - a, y) : y;
    sine = QuarterTurnSine(s);
    cosine = QuarterTurnSine(0.25f - a);
}

/// tan(θ) as the ratio of the polynomial sine and cosine, for θ in [−π/2, π/2].
inline float PolyTan(float angle)
{
    float s, c;
    PolySinCos(angle, s, c);
    return s / c;
}
}
}
