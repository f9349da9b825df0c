// Shared pieces of the per-particle module kernels: the mapping of a speed range onto curve time,
// the rule that keeps a stored speed range non-negative, particle speeds four at a time, and the
// per-particle random values of four particles for one seed offset. Plain functions; any thread.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleRandom.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

// Curve time = speed × scale + offset. A range of (almost) no width keeps scale = range.x, so
// that (5, 5) rises from 0 at speed 5 to 1 at speed 5.2 rather than jumping.
inline void SpeedRangeToScaleOffset(const Vector2f& range, float& scale, float& offset)
{
    const float width = range.y - range.x;
    scale = std::fabs(width) > 1e-9f ? 1.0f / width : range.x;
    offset = -range.x * scale;
}

// Both components at 0 or above; stored and animated NaN counts as 0 (it would give every
// particle a NaN time).
inline void ClampSpeedRange(Vector2f& range)
{
    range.x = ClampParticleValue(range.x, 0.0f, INFINITY);
    range.y = ClampParticleValue(range.y, 0.0f, INFINITY);
}

// A curve time clamped into [0, 1]; NaN gives 0.
inline float ClampParticleTime(float t)
{
    if (!(t > 0.0f))
        return 0.0f;
    return t < 1.0f ? t : 1.0f;
}

// Lengths of four vectors from their squared lengths: an estimate of 1/√s refined by two
// Newton steps, times s; a squared length of 0 gives 0 without a division.
inline void ParticleSpeedFromSquared4(const float squared[4], float out[4])
{
#if defined(__SSE2__)
    const __m128 s = _mm_loadu_ps(squared);
    __m128 h = _mm_rsqrt_ps(s);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 threeHalves = _mm_set1_ps(1.5f);
    h = _mm_mul_ps(h, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(half, s), _mm_mul_ps(h, h))));
    h = _mm_mul_ps(h, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(half, s), _mm_mul_ps(h, h))));
    const __m128 positive = _mm_cmpgt_ps(s, _mm_setzero_ps());
    _mm_storeu_ps(out, _mm_and_ps(positive, _mm_mul_ps(s, h)));
#else
    for (int i = 0; i < 4; ++i)
        out[i] = squared[i] > 0.0f ? std::sqrt(squared[i]) : 0.0f;
#endif
}

// The speed curve times of the particles [i, i + lanes) (lanes ≤ 4; missing lanes get 0):
// |velocity + animated velocity| mapped by (scale, offset) and clamped into [0, 1].
inline void ParticleSpeedTimes4(const ParticleSystemParticles& p, size_t i, size_t lanes, float scale, float offset, float out[4])
{
    float squared[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (size_t k = 0; k < lanes; ++k)
    {
        const float x = p.velocity[0][i + k] + p.animatedVelocity[0][i + k];
        const float y = p.velocity[1][i + k] + p.animatedVelocity[1][i + k];
        const float z = p.velocity[2][i + k] + p.animatedVelocity[2][i + k];
        squared[k] = x * x + y * y + z * z;
    }
    float speed[4];
    ParticleSpeedFromSquared4(squared, speed);
    for (int k = 0; k < 4; ++k)
        out[k] = ClampParticleTime(speed[k] * scale + offset);
}

// The normalized ages of the particles [i, i + lanes) (missing lanes get 0).
inline void ParticleAgeTimes4(const ParticleSystemParticles& p, size_t i, size_t lanes, float out[4])
{
    for (size_t k = 0; k < 4; ++k)
        out[k] = k < lanes ? p.agePercent[i + k] * 0.01f : 0.0f;
}

// Particles a module kernel stages at a time for a curve's run form (a multiple of four, so
// every group's four-wide times and random values fit).
constexpr size_t kParticleCurveBlock = 64;

// The per-particle random values of the particles [i, i + lanes) for one seed offset.
inline void ParticleRandomValues4(const ParticleSystemParticles& p, size_t i, size_t lanes, uint32_t offset, float out[4])
{
    for (size_t k = 0; k < 4; ++k)
        out[k] = k < lanes ? GenerateParticleRandom(p.randomSeed[i + k], offset) : 0.0f;
}

// One bool binding's set rule: on when the value lies outside ±0.001.
inline bool ParticleBindingBoolValue(float value)
{
    return value < -0.001f || value > 0.001f;
}
