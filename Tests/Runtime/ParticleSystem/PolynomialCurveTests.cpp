// Polynomial curves: integral and double-integral ranges of MinMaxCurves, the eight-segment form
// (representability, building, integrals against exact rational references from
// ParticleIntegralReference.py), the keyed value range and the cubic solver.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/ParticleSystem/PolynomialCurve.h"

namespace
{
// One slope serves both sides of a key, so the curves built from these have no kinks.
struct IntegralKey
{
    float time, value, slope;
};

AnimationCurve MakeIntegralCurve(const std::vector<IntegralKey>& keys)
{
    AnimationCurve curve;
    for (const IntegralKey& k : keys)
    {
        Keyframe key(k.time, k.value);
        key.inSlope = key.outSlope = k.slope;
        curve.AddKey(key);
    }
    return curve;
}

// Compares the lowest and highest value that the running integral, or the integral of that
// integral, takes over times 0 to 1.
void ExpectRange(const MinMaxCurve& curve, bool doubleIntegral, float low, float high, const char* what)
{
    float l = 0.0f, h = 0.0f;
    if (doubleIntegral)
        curve.DoubleIntegratedRange(l, h);
    else
        curve.IntegratedRange(l, h);
    EXPECT_NEAR(l, low, 1e-6f) << what;
    EXPECT_NEAR(h, high, 1e-6f) << what;
}
} // namespace

TEST(PolynomialCurve, ConstantRangesIncludeZeroAndTwoConstantsDoNot)
{
    MinMaxCurve curve(kMemTempAlloc);
    curve.Reset(kMinMaxCurveConstant, -2.0f);
    // The integral of -2 runs from 0 at time 0 to -2 at time 1, so 0 is the upper end. Integrated
    // twice it is -t², which ends at -1.
    ExpectRange(curve, false, -2.0f, 0.0f, "constant -2");
    ExpectRange(curve, true, -1.0f, 0.0f, "constant -2, double");
    curve.Reset(kMinMaxCurveTwoConstants, 3.0f);
    curve.minScalar = 1.0f;
    // For two constants the range spans the two integrals at time 1, here 1 and 3, and leaves out
    // the 0 they start from. The double integral halves both.
    ExpectRange(curve, false, 1.0f, 3.0f, "constants 3 and 1");
    ExpectRange(curve, true, 0.5f, 1.5f, "constants 3 and 1, double");
    // The value range of a single constant reaches 0 too.
    curve.Reset(kMinMaxCurveConstant, -2.0f);
    float low, high;
    curve.GetValueRange(low, high);
    EXPECT_EQ(low, -2.0f);
    EXPECT_EQ(high, 0.0f);
}

TEST(PolynomialCurve, TheHumpsRangesEndAtItsIntegralsAtOne)
{
    MinMaxCurve curve(kMemTempAlloc);
    curve.Reset(kMinMaxCurveCurve, 1.0f);
    *curve.GetMaxCurve() = MakeIntegralCurve({{0.0f, 0.0f, 0.0f}, {0.5f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}});
    // The keys were replaced through the pointer, so the optimized form has to be rebuilt before
    // the ranges are read.
    curve.RebuildOptimized();
    ASSERT_TRUE(curve.IsOptimized());
    // The hump never goes below 0, so its integral only grows and peaks at time 1. Symmetry about
    // 0.5 gives an area of 0.5 and, with a mean remaining time of 0.5, a double integral of 0.25.
    ExpectRange(curve, false, 0.0f, 0.5f, "hump integral");     // I(1) = 0.5
    ExpectRange(curve, true, 0.0f, 0.25f, "hump double integral"); // D(1) = 0.25
    // The eight-segment form of the same curve agrees.
    PolynomialCurve polynomial;
    polynomial.Build(curve.GetMaxCurveRecord()->curve, 1.0f);
    // Build stores the curve itself; Integrate has to follow before the integrated range is asked
    // for.
    polynomial.Integrate();
    float low, high;
    polynomial.IntegratedRange(low, high);
    EXPECT_NEAR(low, 0.0f, 1e-6f);
    EXPECT_NEAR(high, 0.5f, 1e-5f);
}

TEST(PolynomialCurve, EightSegmentIntegralsMatchTheExactReference)
{
    const AnimationCurve keys = MakeIntegralCurve(
        {{0.0f, 0.0f, 0.0f}, {0.25f, 1.0f, 2.0f}, {0.5f, 0.5f, -1.0f}, {0.75f, 2.0f, 0.0f}, {1.0f, 1.0f, 0.0f}});
    ASSERT_EQ(PolynomialCurve::CheckRepresentable(keys), PolynomialCurve::kRepresentable);
    const float times[4] = {0.1f, 0.3f, 0.6f, 1.0f};
    // Check by hand at 1: the spans are equal, so the slope terms cancel and the trapezoids
    // remain, 0.25 × (0.5 + 0.75 + 1.25 + 1.5) = 1.
    const double integral[4] = {0.0109333333, 0.165708333, 0.384175, 1.0};
    const double doubleIntegral[4] = {0.000285333333, 0.0153366667, 0.100291833, 0.383333333};
    PolynomialCurve single;
    single.Build(keys, 1.0f);
    single.Integrate();
    // Built a second time from the keys, so that single and double integration each start from the
    // plain curve.
    PolynomialCurve twice;
    twice.Build(keys, 1.0f);
    twice.DoubleIntegrate();
    float out[4], outDouble[4];
    single.EvaluateIntegrated(times, out);
    twice.EvaluateDoubleIntegrated(times, outDouble);
    for (int i = 0; i < 4; ++i)
    {
        // The tolerance is relative, because the references range from about 0.0003 to 1 and a
        // fixed one would hardly test the small values.
        EXPECT_NEAR(out[i], integral[i], 1e-5 * std::fabs(integral[i])) << times[i];
        EXPECT_NEAR(outDouble[i], doubleIntegral[i], 1e-5 * std::fabs(doubleIntegral[i])) << times[i];
    }
}

TEST(PolynomialCurve, BuildingHoldsTheEndsAndTheCheckCountsSegments)
{
    PolynomialCurve curve;
    curve.Build(MakeIntegralCurve({{0.2f, 1.0f, 0.0f}, {0.8f, 3.0f, 0.0f}}), 1.0f);
    // Two keys inside the range give three segments: a hold up to 0.2, the curve from 0.2 to 0.8
    // and a hold after it. The times are segment ends, and the last lies beyond 1 so that time 1
    // still falls inside.
    ASSERT_EQ(curve.segmentCount, 3);
    EXPECT_EQ(curve.times[0], 0.2f);
    EXPECT_EQ(curve.times[1], 0.8f);
    EXPECT_EQ(curve.times[2], 1.01f);
    // Index 3 is the constant term of a segment's cubic, thus the whole value where the curve is
    // held.
    EXPECT_EQ(curve.segments[0][3], 1.0f); // held before the first key
    EXPECT_EQ(curve.segments[2][3], 3.0f); // and after the last

    // An empty curve is the constant scale here, but 0 in the two-segment form.
    const AnimationCurve empty;
    curve.Build(empty, 5.0f);
    // The same object is built again, so its count must drop from 3 to 1.
    EXPECT_EQ(curve.segmentCount, 1);
    EXPECT_EQ(curve.segments[0][3], 5.0f);
    OptimizedPolynomialCurve optimized;
    ASSERT_TRUE(optimized.BuildOptimizedCurve(empty, 5.0f));
    EXPECT_EQ(optimized.Evaluate(0.5f), 0.0f);

    struct Case
    {
        float firstTime;
        int preWrap; // internal mode
        // Nine keys from 0 to 1 make exactly eight segments and pass. Starting at 0.1 adds a hold
        // in front, a ninth segment, and gives 3. The repeat mode gives 1 for the same keys, so
        // the wrap mode is reported ahead of the count.
        int status;
    } cases[] = {{0.0f, kInternalClamp, 0}, {0.1f, kInternalClamp, 3}, {0.1f, kInternalRepeat, 1}};
    for (const Case& c : cases)
    {
        std::vector<IntegralKey> keys;
        for (int i = 0; i < 9; ++i)
            keys.push_back({i == 0 ? c.firstTime : float(i) / 8.0f, float(i), 0.0f});
        AnimationCurve nine = MakeIntegralCurve(keys);
        nine.SetPreInfinityInternal(c.preWrap);
        EXPECT_EQ(PolynomialCurve::CheckRepresentable(nine), c.status) << c.firstTime << " " << c.preWrap;
    }
}

TEST(PolynomialCurve, SolveCubicFindsTheRealRootsLargestFirst)
{
    float roots[3];
    // Coefficients run from the cubic term down to the constant. With the first two zero this is
    // 2x - 4 = 0, so the solver must handle lower degrees without dividing by the leading zero.
    ASSERT_EQ(SolveCubic(roots, 0, 0, 2, -4), 1);
    EXPECT_FLOAT_EQ(roots[0], 2.0f);
    // This is (x - 1)(x - 2)(x - 3), and the roots are expected in falling order.
    ASSERT_EQ(SolveCubic(roots, 1, -6, 11, -6), 3);
    EXPECT_NEAR(roots[0], 3.0f, 1e-5f);
    EXPECT_NEAR(roots[1], 2.0f, 1e-5f);
    EXPECT_NEAR(roots[2], 1.0f, 1e-5f);
    // x³ = 0 (a triple root) and x² + 1 (none) stay defined.
    ASSERT_GE(SolveCubic(roots, 1, 0, 0, 0), 1);
    EXPECT_NEAR(roots[0], 0.0f, 1e-6f);
    EXPECT_EQ(SolveCubic(roots, 0, 1, 0, 1), 0);

    // The keyed value range finds the hump's top between keys.
    float low = INFINITY, high = -INFINITY;
    // The range goes in inverted, so the first values met replace both ends. Both keys have value
    // 0, so looking at the keys alone would miss the top at x = 0.5.
    CurveValueRange(low, high, MakeIntegralCurve({{0.0f, 0.0f, 4.0f}, {1.0f, 0.0f, -4.0f}}));
    EXPECT_EQ(low, 0.0f);
    EXPECT_NEAR(high, 1.0f, 1e-5f); // 4x(1 − x) peaks at 1
}
