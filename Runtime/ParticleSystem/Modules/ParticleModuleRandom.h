// The random numbers of the particle modules: the xorshift128 generator and its float draw (the
// core's ParticleRandom), the closed form of its seeding, the four-lane generator the modules own
// (lane i seeded from the system's seed + 367 × i), and the per-particle value a module draws from a
// particle's seed and one of its fixed offsets. Plain values; a generator belongs to one thread.
#pragma once

#include <cstdint>

#include "Runtime/ParticleSystem/ParticleRandom.h"

constexpr uint32_t kParticleRandomLaneSpacing = 367u;

// The state a seed gives, without stepping the seeding recurrence three times: the three LCG steps
// of ParticleRandom::SetSeed folded into one multiply and add per word.
inline void SeedParticleRandomClosedForm(ParticleRandom& random, uint32_t seed)
{
    random.x = seed;
    random.y = 1812433253u * seed + 1u;
    random.z = 88293849u * seed + 1812433254u;
    random.w = 1790253981u * seed + 1900727103u;
}

// Four generators side by side; lane i starts from seed + 367 × i.
inline void InitializeRandomStates(ParticleRandom4& random, uint32_t seed)
{
    for (uint32_t i = 0; i < 4; ++i)
    {
        ParticleRandom one(seed + kParticleRandomLaneSpacing * i);
        random.x[i] = one.x;
        random.y[i] = one.y;
        random.z[i] = one.z;
        random.w[i] = one.w;
    }
}

// One step of all four lanes as floats in [0, 1].
inline void GetParticleRandomFloats4(ParticleRandom4& random, float out[4])
{
    uint32_t words[4];
    random.Get(words);
    for (int i = 0; i < 4; ++i)
        out[i] = ParticleRandomBitsToFloat(words[i]);
}

// The per-particle value of a seed offset as its 32-bit word (the float form is
// GenerateParticleRandom).
inline uint32_t GenerateParticleRandomBits(uint32_t particleSeed, uint32_t offset)
{
    return ParticleRandomFirstBits(particleSeed + offset);
}
