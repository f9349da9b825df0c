// The random numbers of the particle modules: the xorshift128 generator and its float draw (the
// core's ParticleRandom), the closed form of its seeding, the four-lane generator the modules own
// (lane i seeded from the system's seed + 367 × i), and the per-particle value a module draws from a
// particle's seed and one of its fixed offsets. Plain values; a generator belongs to one thread.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// One step of all four lanes, four wide.
inline __m128i StepParticleRandom4(ParticleRandom4& random)
{
    const __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(random.x));
    const __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(random.w));
    __m128i t = _mm_xor_si128(x, _mm_slli_epi32(x, 11));
    t = _mm_xor_si128(t, _mm_srli_epi32(t, 8));
    const __m128i r = _mm_xor_si128(_mm_xor_si128(w, _mm_srli_epi32(w, 19)), t);
    _mm_store_si128(reinterpret_cast<__m128i*>(random.x), _mm_load_si128(reinterpret_cast<const __m128i*>(random.y)));
    _mm_store_si128(reinterpret_cast<__m128i*>(random.y), _mm_load_si128(reinterpret_cast<const __m128i*>(random.z)));
    _mm_store_si128(reinterpret_cast<__m128i*>(random.z), w);
    _mm_store_si128(reinterpret_cast<__m128i*>(random.w), r);
    return r;
}

// Outputs as floats in [0, 1], four wide (the same numbers as ParticleRandomBitsToFloat).
inline __m128 ParticleRandomBitsToFloat4(__m128i words)
{
    const __m128i low = _mm_and_si128(words, _mm_set1_epi32(0x7FFFFF));
    return _mm_mul_ps(_mm_cvtepi32_ps(low), _mm_set1_ps(ParticleRandomScale()));
}

// The low 32 bits of lane-wise products.
inline __m128i ParticleMultiplyLow32(__m128i a, __m128i b)
{
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)), _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// ParticleRandomFirstBits of four seeds.
inline __m128i ParticleRandomFirstBits4(__m128i s)
{
    const __m128i t = _mm_add_epi32(ParticleMultiplyLow32(s, _mm_set1_epi32(int32_t(1790253981u))), _mm_set1_epi32(1900727103));
    const __m128i u = _mm_xor_si128(s, _mm_slli_epi32(s, 11));
    return _mm_xor_si128(_mm_xor_si128(t, _mm_srli_epi32(t, 19)), _mm_xor_si128(u, _mm_srli_epi32(u, 8)));
}
#endif

// One step of all four lanes as floats in [0, 1].
inline void GetParticleRandomFloats4(ParticleRandom4& random, float out[4])
{
#if defined(__SSE2__)
    _mm_storeu_ps(out, ParticleRandomBitsToFloat4(StepParticleRandom4(random)));
#else
    uint32_t words[4];
    random.Get(words);
    for (int i = 0; i < 4; ++i)
        out[i] = ParticleRandomBitsToFloat(words[i]);
#endif
}

// One step of all four lanes as words.
inline void GetParticleRandomWords4(ParticleRandom4& random, uint32_t out[4])
{
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), StepParticleRandom4(random));
#else
    random.Get(out);
#endif
}

// The per-particle value of a seed offset as its 32-bit word (the float form is
// GenerateParticleRandom).
inline uint32_t GenerateParticleRandomBits(uint32_t particleSeed, uint32_t offset)
{
    return ParticleRandomFirstBits(particleSeed + offset);
}
