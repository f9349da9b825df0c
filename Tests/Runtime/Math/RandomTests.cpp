/*
 * Checks the generator's seeding, stepping and range mapping against worked values, and the
 * four-lane version against four single generators. Equal seeds must give equal sequences, which
 * lets a second generator predict what the first will use.
 */
#include "Runtime/Math/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

TEST(Rand, SetSeedAndStep)
{
    Rand r(0);
    EXPECT_EQ(r.x, 0u);
    EXPECT_EQ(r.y, 1u);
    EXPECT_EQ(r.z, 1812433254u);
    EXPECT_EQ(r.w, 1900727103u);

    // The closed forms of the seeding recurrence.
    const uint32_t seed = 0xDEADBEEFu;
    r.SetSeed(seed);
    // With K = 1812433253, each word is the previous one times K plus 1, so z is seed·K² + K + 1.
    // All of it wraps modulo 2^32.
    EXPECT_EQ(r.y, seed * 1812433253u + 1u);
    EXPECT_EQ(r.z, seed * 88293849u + 1812433254u);
    EXPECT_EQ(r.w, seed * 1790253981u + 1900727103u);

    // One xorshift128 step from (0, 1, 1812433254, 1900727103).
    r.SetSeed(0);
    const uint32_t w = 1900727103u;
    // The shifted-out word x is 0 and adds nothing, so only the terms from w remain.
    EXPECT_EQ(r.Get(), w ^ (w >> 19));
    EXPECT_EQ(r.x, 1u);
    EXPECT_EQ(r.w, w ^ (w >> 19));
}

TEST(Rand, FourLaneStatesMatchSingleGenerators)
{
    for (uint32_t seed : {0u, 12345u, 0xFFFFFFF0u})
    {
        RandState4 state;
        InitializeRandomStates(state, seed);
        // Lane seeds lie 367 apart and wrap: 0xFFFFFFF0 + 367 becomes 351.
        Rand lanes[4] = {Rand(seed), Rand(seed + 367u), Rand(seed + 734u), Rand(seed + 1101u)};
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(state.x[k], lanes[k].x);
            EXPECT_EQ(state.y[k], lanes[k].y);
            EXPECT_EQ(state.z[k], lanes[k].z);
            EXPECT_EQ(state.w[k], lanes[k].w);
        }
        for (int step = 0; step < 5; ++step)
        {
            uint32_t out[4];
            GetRandomStates(state, out);
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(out[k], lanes[k].Get()) << seed << " lane " << k;
        }
    }
}

TEST(Rand, UnitFloatStaysBelowOne)
{
    const float scale = 1.192093e-07f;
    uint32_t bits;
    std::memcpy(&bits, &scale, 4);
    // One step above 2^-23, whose bits are 0x34000000; this excess is what rounds the top product
    // up to 1.
    EXPECT_EQ(bits, 0x34000001u);
    EXPECT_EQ(RandomUnitFloat(0), 0.0f);
    // 8388607 times the scale rounds to 1.0f in float arithmetic; the largest result is the
    // largest float below one.
    EXPECT_EQ(RandomUnitFloat(0xFFFFFFFFu), 0.99999994f);
    EXPECT_EQ(RandomUnitFloat(0x7FFFFEu), 8388606.0f * scale);
    EXPECT_LT(RandomUnitFloat(0x7FFFFEu), 0.99999994f);
    // The two inputs differ only above the low 23 bits, which must not affect the result.
    EXPECT_EQ(RandomUnitFloat(0x7FFFFFu), RandomUnitFloat(0xFF7FFFFFu));
}

TEST(Rand, Ranges)
{
    Rand r(7);
    for (int i = 0; i < 1000; ++i)
    {
        const float f = RangedRandom(r, 2.0f, 5.0f);
        EXPECT_GT(f, 2.0f); // f·min + (1 − f)·max with f < 1 never reaches min
        EXPECT_LE(f, 5.0f);
        const int32_t n = RangedRandom(r, -3, 4);
        EXPECT_GE(n, -3);
        EXPECT_LT(n, 4);
        // With the bounds reversed the first is still included and the second excluded, so the
        // results run from 4 down to -2.
        const int32_t m = RangedRandom(r, 4, -3);
        EXPECT_LE(m, 4);
        EXPECT_GT(m, -3);
        // The full int32 span does not overflow.
        const int32_t wide = RangedRandom(r, INT32_MIN, INT32_MAX);
        EXPECT_LT(wide, INT32_MAX);
        const int32_t wideDown = RangedRandom(r, INT32_MAX, INT32_MIN);
        EXPECT_GT(wideDown, INT32_MIN);
    }
    // Equal bounds have width 0, which must not reach the modulo.
    EXPECT_EQ(RangedRandom(r, 9, 9), 9);

    // Exact values: min + value mod width.
    Rand a(3), b(3);
    // Same seed, so this is the value the call on a consumes.
    const uint32_t v = b.Get();
    EXPECT_EQ(RangedRandom(a, INT32_MIN, INT32_MAX), int32_t(int64_t(INT32_MIN) + int64_t(v % 0xFFFFFFFFull)));
}

TEST(Rand, GlobalGeneratorIsOneInstance)
{
    EXPECT_EQ(&GetGlobalRand(), &GetGlobalRand());
}
