// [QuorrelMath] The SIMD and scalar paths agree bit for bit on every composite operation, and
// the operations mean what they say (rotation, composition, inverse, zero normalisation).
#include <random>

#include <gtest/gtest.h>

#include "Runtime/Animation/Quorrel/QuorrelMath.h"
#include "Tests/Runtime/Animation/Quorrel/KernelTestSupport.h"

namespace quorrel_math_tests
{
using quorrel::float4;
using quorrel::xform;
using quorrel::math::ScalarOps;
using quorrel::math::SimdOps;
using quorrel_kernel_test::Near4;
using quorrel_kernel_test::SameBits;

// Components are drawn from [-3, 3), so the vectors are in general not unit length and the
// quaternion operations also run on unnormalised input. A braced list evaluates from left to
// right, so the same generator state gives the same vector.
float4 RandomVector(std::mt19937& rng)
{
    std::uniform_real_distribution<float> d(-3.0f, 3.0f);
    return float4{d(rng), d(rng), d(rng), d(rng)};
}

// Stores either path's register type into a plain float4, which gives both paths one type to
// compare. M appears only inside M::V and cannot be deduced, so callers have to name it.
template<class M>
float4 Out(typename M::V v)
{
    float4 r;
    M::Store(r, v);
    return r;
}

TEST(QuorrelMath, SimdAndScalarPathsGiveIdenticalBits)
{
    // The fixed seed repeats the same inputs on each run, so a mismatch can be reproduced.
    std::mt19937 rng(76);
    for (int i = 0; i < 2000; ++i)
    {
        const float4 a = RandomVector(rng), b = RandomVector(rng), c = RandomVector(rng);
        // Lies within [-0.75, 0.75), so weights of both signs are tried.
        const float w = a.x * 0.25f;
// Evaluates the same expression text twice: first with M naming SimdOps, then in an inner scope
// where M is hidden by ScalarOps. An expression must therefore reach its operations through M, or
// both sides would run the same path.
#define QUORREL_EXPECT_SAME(expr)                                                                                     \
    do                                                                                                               \
    {                                                                                                                \
        typedef SimdOps M;                                                                                           \
        const float4 simd = Out<M>(expr);                                                                            \
        {                                                                                                            \
            typedef ScalarOps M;                                                                                     \
            EXPECT_TRUE(SameBits(simd, Out<M>(expr))) << #expr;                                                      \
        }                                                                                                            \
    } while (0)
        QUORREL_EXPECT_SAME(M::QuatMul(M::Load(a), M::Load(b)));
        QUORREL_EXPECT_SAME(M::Rotate(M::Load(a), M::Load(b)));
        QUORREL_EXPECT_SAME(M::Normalize(M::Load(a)));
        QUORREL_EXPECT_SAME(M::Weighted(M::Load(a), w));
        QUORREL_EXPECT_SAME(M::AlignSignBit(M::Load(a), M::Load(b)));
        QUORREL_EXPECT_SAME(M::AlignNegative(M::Load(a), M::Load(b)));
        QUORREL_EXPECT_SAME(M::Dot(M::Load(a), M::Load(b)));
        QUORREL_EXPECT_SAME(M::SafeReciprocal(M::Load(c)));
        // The commas between the braces are legal in a macro argument because the parentheses of
        // the MulX call enclose them.
        QUORREL_EXPECT_SAME(M::MulX({M::Load(a), M::Normalize(M::Load(b)), M::Load(c)}, {M::Load(b), M::Load(a), M::Load(c)}).t);
        QUORREL_EXPECT_SAME(M::InvMulX({M::Load(a), M::Normalize(M::Load(b)), M::Load(c)}, {M::Load(b), M::Load(a), M::Load(c)}).t);
        QUORREL_EXPECT_SAME(M::InverseX({M::Load(a), M::Normalize(M::Load(b)), M::Load(c)}).t);
#undef QUORREL_EXPECT_SAME
    }
}

TEST(QuorrelMath, ZeroQuaternionNormalisesToIdentityAndSignRulesDifferOnNegativeZero)
{
    typedef SimdOps M;
    EXPECT_TRUE(SameBits(Out<M>(M::Normalize(M::Zero())), float4{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(SameBits(Out<ScalarOps>(ScalarOps::Normalize(ScalarOps::Zero())), float4{0.0f, 0.0f, 0.0f, 1.0f}));
    // dot((0,0,0,0), (−1,−1,−1,−1)) is −0.0: the sign-bit rule negates, the negative rule does not.
    const float4 negative{-1.0f, -1.0f, -1.0f, -1.0f};
    // 0 times -1 is -0.0, and summing four of those keeps the sign. The sign bit is set, so
    // (-1,-1,-1,-1) flips to ones; but -0.0 < 0 is false, so the other rule returns it unchanged.
    EXPECT_TRUE(SameBits(Out<M>(M::AlignSignBit(M::Zero(), M::Load(negative))), float4{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(SameBits(Out<M>(M::AlignNegative(M::Zero(), M::Load(negative))), negative));
}

TEST(QuorrelMath, RotationCompositionAndInverse)
{
    // A quaternion holds the half angle: sin 45° = cos 45° = h, about 0.7071, so (0, h, 0, h)
    // turns 90 degrees about y and takes +x to -z.
    const float h = std::sqrt(0.5f);
    const float4 yaw90{0.0f, h, 0.0f, h};
    EXPECT_TRUE(Near4(quorrel::math::RotateVector(yaw90, float4{1.0f, 0.0f, 0.0f, 0.0f}), 0.0f, 0.0f, -1.0f, 0.0f));

    xform a;
    a.t = {1.0f, 2.0f, 3.0f, 0.0f};
    a.q = yaw90;
    a.s = {2.0f, 2.0f, 2.0f, 1.0f};
    xform b;
    b.t = {1.0f, 0.0f, 0.0f, 0.0f};
    // b's offset (1,0,0) is scaled to (2,0,0), turned to (0,0,-2), then moved by a.t: (1,2,3) +
    // (0,0,-2) = (1,2,1).
    const xform ab = quorrel::math::MulXform(a, b);
    EXPECT_TRUE(Near4(ab.t, 1.0f, 2.0f, 1.0f, 0.0f, 1e-5f));
    // Undoing a goes in reverse order: (1,2,1) - (1,2,3) = (0,0,-2), turned back to (2,0,0), then
    // halved to (1,0,0). That is b again, and its untouched rotation comes back as identity.
    const xform back = quorrel::math::MulXform(quorrel::math::InverseXform(a), ab);
    EXPECT_TRUE(Near4(back.t, 1.0f, 0.0f, 0.0f, 0.0f, 1e-5f));
    EXPECT_TRUE(Near4(back.q, 0.0f, 0.0f, 0.0f, 1.0f, 1e-6f));
}
}
