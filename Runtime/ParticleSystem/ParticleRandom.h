// Random numbers of the particle system: the xorshift128 generator that every system's state and
// the manager own, and the stateless per-particle value made from a particle's seed and a fixed
// offset per property. Plain values; a generator belongs to one thread at a time.
//
// The float form, (r & 0x7FFFFF) × the float with bits 0x34000001, lies in [0, 1] and reaches
// exactly 1.0 at the largest input. Stored content and seeds depend on that formula, so it is
// kept: every consumer that turns a random value into an index as floor(r × n) (random colour
// picks, sprite frames, burst picks, mesh choice) must clamp the index to n − 1
// (ParticleRandomIndex does).
#pragma once

#include <cstdint>
#include <cstring>

// Offsets of the per-particle random values the particle system core draws itself; the modules
// keep their own.
constexpr uint32_t kParticleRandomOffsetStartSpeed = 0x96AA4DE3u;
constexpr uint32_t kParticleRandomOffsetInheritVelocity = 0x0033E627u;

// 0x34000001 as a float: one unit above 2^-23, so that 0x7FFFFF maps to exactly 1.0.
inline float ParticleRandomScale()
{
    const uint32_t bits = 0x34000001u;
    float scale;
    std::memcpy(&scale, &bits, sizeof(scale));
    return scale;
}

inline float ParticleRandomBitsToFloat(uint32_t r)
{
    return static_cast<float>(r & 0x7FFFFFu) * ParticleRandomScale();
}

// floor(r × n) clamped to n − 1 (r may be 1.0); 0 for n ≤ 0.
inline int ParticleRandomIndex(float r, int n)
{
    if (n <= 0)
        return 0;
    const int index = static_cast<int>(r * static_cast<float>(n));
    return index < 0 ? 0 : (index >= n ? n - 1 : index);
}

class ParticleRandom
{
public:
    static constexpr uint32_t kSeedMultiplier = 1812433253u;

    ParticleRandom() { SetSeed(0); }
    explicit ParticleRandom(uint32_t seed) { SetSeed(seed); }

    // x = s, then each word = previous × 1812433253 + 1 (modulo 2^32).
    void SetSeed(uint32_t seed)
    {
        x = seed;
        y = x * kSeedMultiplier + 1u;
        z = y * kSeedMultiplier + 1u;
        w = z * kSeedMultiplier + 1u;
    }

    uint32_t Get()
    {
        uint32_t t = x ^ (x << 11);
        t ^= t >> 8;
        const uint32_t r = w ^ (w >> 19) ^ t;
        x = y;
        y = z;
        z = w;
        w = r;
        return r;
    }

    // In [0, 1] (see the header comment).
    float GetFloat() { return ParticleRandomBitsToFloat(Get()); }
    float Range(float minimum, float maximum) { return minimum + GetFloat() * (maximum - minimum); }

    uint32_t x, y, z, w;
};

// The first output of a generator seeded with s, without building its state.
inline uint32_t ParticleRandomFirstBits(uint32_t s)
{
    const uint32_t t = s * 1790253981u + 1900727103u;
    const uint32_t u = s ^ (s << 11);
    return t ^ (t >> 19) ^ u ^ (u >> 8);
}

// The per-particle random value of a property: the first float of a generator seeded with the
// particle's seed plus the property's offset (wrapping). Offset 0 on a system's "randomSeed"
// gives its start-delay random number.
inline float GenerateParticleRandom(uint32_t particleSeed, uint32_t offset)
{
    return ParticleRandomBitsToFloat(ParticleRandomFirstBits(particleSeed + offset));
}

// Four generators side by side, advanced together (the force and collision modules draw four
// particles' values at once). Every lane starts from the same seed.
struct ParticleRandom4
{
    ParticleRandom4() { SetSeed(0); }

    void SetSeed(uint32_t seed)
    {
        ParticleRandom one(seed);
        for (int i = 0; i < 4; ++i)
        {
            x[i] = one.x;
            y[i] = one.y;
            z[i] = one.z;
            w[i] = one.w;
        }
    }

    void Get(uint32_t out[4])
    {
        for (int i = 0; i < 4; ++i)
        {
            uint32_t t = x[i] ^ (x[i] << 11);
            t ^= t >> 8;
            const uint32_t r = w[i] ^ (w[i] >> 19) ^ t;
            x[i] = y[i];
            y[i] = z[i];
            z[i] = w[i];
            w[i] = r;
            out[i] = r;
        }
    }

    alignas(16) uint32_t x[4];
    alignas(16) uint32_t y[4];
    alignas(16) uint32_t z[4];
    alignas(16) uint32_t w[4];
};
