/*
 * Checks the four-lane float and integer operations by storing each result to an array and
 * comparing single lanes. Inputs differ from lane to lane where a mixed-up order should show, and
 * the integer cases sit at the edges of 32 bits.
 */
#include "Platform/Simd/Simd4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
void ToArray(simd::float4 v, float out[4])
{
    simd::Store(out, v);
}
} // namespace

TEST(Simd4, LaneOperations)
{
    const simd::float4 a = simd::Set(1.0f, 2.0f, 3.0f, 4.0f);
    const simd::float4 b = simd::Set(-0.5f, 0.25f, 8.0f, -2.0f);
    float r[4];
    // Lane 0 is 1 * -0.5 + 1 = 0.5 and lane 3 is 4 * -2 + 1 = -7.
    ToArray(simd::MulAdd(a, b, simd::Splat(1.0f)), r);
    EXPECT_EQ(r[0], 0.5f);
    EXPECT_EQ(r[3], -7.0f);
    ToArray(simd::Sub(simd::Neg(a), b), r);
    EXPECT_EQ(r[2], -11.0f);
    ToArray(simd::SplatLane<2>(a), r);
    EXPECT_EQ(r[0], 3.0f);
    EXPECT_EQ(r[3], 3.0f);
    EXPECT_EQ(simd::GetLane<1>(b), 0.25f);
    ToArray(simd::SetLane3(a, 9.0f), r);
    EXPECT_EQ(r[0], 1.0f);
    EXPECT_EQ(r[2], 3.0f);
    EXPECT_EQ(r[3], 9.0f);

    simd::float4 c0 = simd::Set(0, 1, 2, 3), c1 = simd::Set(4, 5, 6, 7), c2 = simd::Set(8, 9, 10, 11), c3 = simd::Set(12, 13, 14, 15);
    // Works in place: c1 ends up with the second lane of each input, 1, 5, 9, 13.
    simd::Transpose(c0, c1, c2, c3);
    ToArray(c1, r);
    EXPECT_EQ(r[0], 1.0f);
    EXPECT_EQ(r[1], 5.0f);
    EXPECT_EQ(r[3], 13.0f);
}

TEST(Simd4, FusedAndUnfusedMulAddAgreeWithinRounding)
{
    // a·b + c with a product that is not representable: a fused result rounds once, an unfused
    // one twice; both must be within one ulp of the exact value.
    const float a = 1.0f + std::ldexp(1.0f, -12), c = -1.0f;
    float r[4];
    ToArray(simd::MulAdd(simd::Splat(a), simd::Splat(a), simd::Splat(c)), r);
    const double exact = double(a) * double(a) + double(c);
    EXPECT_NEAR(r[0], exact, std::ldexp(1.0, -24));
    if (simd::kHasFusedMulAdd)
    {
        EXPECT_EQ(double(r[0]), exact);
    }
}

TEST(Simd4, ThreeLaneLoadsAndStoresTouchTwelveBytes)
{
    // The fifth float is a guard: storing three lanes from index 1 may change indices 1 to 3 only,
    // so the 10 must not reach it.
    float memory[5] = {1, 2, 3, 4, 5};
    float r[4];
    ToArray(simd::Load3(memory), r);
    EXPECT_EQ(r[2], 3.0f);
    EXPECT_EQ(r[3], 0.0f);
    simd::Store3(memory + 1, simd::Set(7, 8, 9, 10));
    EXPECT_EQ(memory[0], 1.0f);
    EXPECT_EQ(memory[3], 9.0f);
    EXPECT_EQ(memory[4], 5.0f);
}

TEST(Simd4, IntegerLanes)
{
    // The first value has only its top and bottom bits set, so a left shift by 11 drops one and
    // leaves 0x800.
    const uint32_t in[4] = {0x80000001u, 0xFFFFFFFFu, 12345u, 0u};
    const simd::int4 a = simd::LoadInt(in);
    uint32_t r[4];
    simd::StoreInt(r, simd::ShiftLeft<11>(a));
    EXPECT_EQ(r[0], 0x80000001u << 11);
    simd::StoreInt(r, simd::ShiftRight<19>(a));
    EXPECT_EQ(r[1], 0xFFFFFFFFu >> 19); // logical, not arithmetic
    simd::StoreInt(r, simd::Xor(a, simd::SetInt(1, 1, 1, 1)));
    EXPECT_EQ(r[0], 0x80000000u);
    simd::StoreInt(r, simd::AddInt(a, simd::SetInt(1, 1, 1, 1)));
    EXPECT_EQ(r[1], 0u); // wraps
    // Only the low 32 bits of each product are kept, which matches the unsigned multiplication in
    // the expected value.
    simd::StoreInt(r, simd::MulLow(a, simd::SetInt(1812433253, 1812433253, 1812433253, 1812433253)));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(r[i], in[i] * 1812433253u) << i;
    // Lane 0 ends in binary 01; the OR with 2 makes that 11, and the mask removes the top bit,
    // leaving 3.
    simd::StoreInt(r, simd::And(simd::Or(a, simd::SetInt(2, 2, 2, 2)), simd::SetInt(3, 3, 3, 3)));
    EXPECT_EQ(r[0], 3u);
    simd::StoreInt(r, simd::SubInt(simd::SetInt(0, 0, 0, 0), a));
    EXPECT_EQ(r[1], 1u);
}
