// The engine's pseudo-random generator (xorshift128 on four 32-bit words), the four-lane state
// used by particle jobs, and the conversions callers draw from it. A Rand is not synchronised:
// the global one is for the main thread only; workers use their own Rand or RandState4.
#pragma once

#include <cstdint>

struct Rand
{
    uint32_t x, y, z, w;

    explicit Rand(uint32_t seed = 0) { SetSeed(seed); }

    // Each word is the previous one times 1812433253 plus one, modulo 2^32.
    void SetSeed(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }

    // One xorshift128 step.
    uint32_t Get()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};

// Four generators side by side: lane k of each array belongs to generator k.
struct RandState4
{
    uint32_t x[4], y[4], z[4], w[4];
};

// Generator k is seeded as Rand::SetSeed(seed + 367·k).
void InitializeRandomStates(RandState4& state, uint32_t seed);
// Steps all four generators at once and returns their new w words.
void GetRandomStates(RandState4& state, uint32_t out[4]);

// The process-wide generator, seeded from the calendar time when the module loads. Main thread.
Rand& GetGlobalRand();

// [0, 1): the low 23 bits scaled by the float just above 2^-23 (bit pattern 0x34000001). The
// exact product for the largest input, 1 - 2^-46, rounds to 1.0f, so it is held at the largest
// float below one; every other input keeps its plain product.
inline float RandomUnitFloat(uint32_t value)
{
    const float f = float(value & 0x7FFFFFu) * 1.192093e-07f;
    return f < 0.99999994f ? f : 0.99999994f;
}
inline float Random01(Rand& r) { return RandomUnitFloat(r.Get()); }

// f·min + (1 − f)·max for a [0, 1) value f.
inline float RangedRandom(Rand& r, float min, float max)
{
    const float f = Random01(r);
    return f * min + (1.0f - f) * max;
}

// An integer in [min, max) (or (max, min] when max < min; min when equal). The width is taken in
// 64 bits so the full int32 range works.
int32_t RangedRandom(Rand& r, int32_t min, int32_t max);
