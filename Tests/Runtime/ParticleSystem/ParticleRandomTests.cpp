// The particle generator against the outside reference (ParticleReference.py beside this file):
// xorshift128 from the paper's start words, the seeding recurrence, the float formula (which can
// reach 1.0), the stateless per-particle value and the clamped index.
#include <cstdint>

#include <gtest/gtest.h>

#include "Runtime/ParticleSystem/ParticleRandom.h"

namespace
{
uint64_t ParticleFnv1a(uint64_t h, uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        h ^= (v >> shift) & 0xFFu;
        h *= 0x100000001B3ull;
    }
    return h;
}
constexpr uint64_t kFnvStart = 0xCBF29CE484222325ull;
} // namespace

TEST(ParticleRandom, MatchesThePapersGeneratorOnAMillionOutputs)
{
    ParticleRandom random;
    random.x = 123456789u;
    random.y = 362436069u;
    random.z = 521288629u;
    random.w = 88675123u;
    uint64_t digest = kFnvStart;
    uint32_t first[3] = {};
    uint32_t last = 0;
    for (int i = 0; i < 1000000; ++i)
    {
        last = random.Get();
        if (i < 3)
            first[i] = last;
        digest = ParticleFnv1a(digest, last);
    }
    EXPECT_EQ(first[0], 3701687786u);
    EXPECT_EQ(first[1], 458299110u);
    EXPECT_EQ(first[2], 2500872618u);
    EXPECT_EQ(last, 4090088915u);
    EXPECT_EQ(digest, 0x7A718E84BE637ACBull);
}

TEST(ParticleRandom, SeedingAndTheStatelessFirstOutputMatchTheReference)
{
    ParticleRandom zero(0);
    EXPECT_EQ(zero.x, 0u);
    EXPECT_EQ(zero.y, 1u);
    EXPECT_EQ(zero.z, 1812433254u);
    EXPECT_EQ(zero.w, 1900727103u);

    uint64_t words = kFnvStart;
    uint64_t firsts = kFnvStart;
    bool statelessAgrees = true;
    for (uint32_t i = 0; i < 100000; ++i)
    {
        const uint32_t seed = i * 0x9E3779B9u + 0x7F4A7C15u;
        ParticleRandom random(seed);
        words = ParticleFnv1a(ParticleFnv1a(ParticleFnv1a(ParticleFnv1a(words, random.x), random.y), random.z), random.w);
        const uint32_t first = random.Get();
        firsts = ParticleFnv1a(firsts, first);
        statelessAgrees &= ParticleRandomFirstBits(seed) == first;
    }
    EXPECT_EQ(words, 0x993684434B999539ull);
    EXPECT_EQ(firsts, 0x0E6CAB4D6FE145A1ull);
    EXPECT_TRUE(statelessAgrees);
}

TEST(ParticleRandom, FloatsReachOneAtTheLargestInputAndIndicesClamp)
{
    EXPECT_EQ(ParticleRandomBitsToFloat(0x7FFFFFu), 1.0f);
    EXPECT_EQ(ParticleRandomBitsToFloat(0xFFFFFFFFu), 1.0f); // only the low 23 bits count
    EXPECT_EQ(ParticleRandomBitsToFloat(0u), 0.0f);
    EXPECT_EQ(ParticleRandomBitsToFloat(1u), 1.1920930376163597e-07f);
    EXPECT_EQ(ParticleRandomBitsToFloat(0x400000u), 0.5000000596046448f);

    struct Case
    {
        float r;
        int n;
        int index;
    };
    const Case cases[] = {{0.0f, 4, 0}, {0.2499f, 4, 0}, {0.25f, 4, 1}, {0.999f, 4, 3}, {1.0f, 4, 3}, {1.0f, 1, 0}, {0.5f, 0, 0}, {-0.1f, 3, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ParticleRandomIndex(c.r, c.n), c.index) << c.r << " of " << c.n;
}

TEST(ParticleRandom, PerParticleValuesUseTheSeedPlusTheOffset)
{
    // The offset wraps; the value is the first float of a generator on seed + offset.
    const uint32_t seed = 0xFFFFFFF0u;
    ParticleRandom random(seed + kParticleRandomOffsetStartSpeed);
    EXPECT_EQ(GenerateParticleRandom(seed, kParticleRandomOffsetStartSpeed), ParticleRandomBitsToFloat(random.Get()));
    // The four-lane generator runs four copies of one generator.
    ParticleRandom4 lanes;
    lanes.SetSeed(7);
    ParticleRandom one(7);
    uint32_t out[4];
    lanes.Get(out);
    const uint32_t expected = one.Get();
    for (uint32_t v : out)
        EXPECT_EQ(v, expected);
}
