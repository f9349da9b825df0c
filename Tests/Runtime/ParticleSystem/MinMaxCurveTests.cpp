// MinMaxCurve: the modes and their defaults, lazy curve records, the two-segment form and when a
// curve takes it, evaluation in every mode (four lanes and whole runs included), and the stored
// form with old data and out-of-range modes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"

namespace
{
void SetCurveKeys(MinMaxCurve& curve, std::initializer_list<Keyframe> keys, bool minCurve = false)
{
    AnimationCurve* target = minCurve ? curve.GetMinCurve() : curve.GetMaxCurve();
    target->Assign(keys.begin(), keys.end());
    curve.RebuildOptimized();
}

Keyframe CurveKey(float time, float value, float in = 0.0f, float out = 0.0f)
{
    Keyframe k(time, value);
    k.inSlope = in;
    k.outSlope = out;
    return k;
}

// The stored form of an old (version 1) curve: the constants of two-constant mode were the first
// keys of the curves.
struct OldMinMaxCurve
{
    uint16_t minMaxState = kMinMaxCurveTwoConstants;
    float scalar = 2.0f;
    AnimationCurve maxCurve{kMemDefault};
    AnimationCurve minCurve{kMemDefault};
    static const char* GetTypeString() { return "MinMaxCurve"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
        transfer.Transfer(scalar, "scalar");
        transfer.Transfer(maxCurve, "maxCurve");
        transfer.Transfer(minCurve, "minCurve");
    }
};
} // namespace

TEST(MinMaxCurve, ResetGivesTheModesAndAllocatesCurvesOnlyForCurveModes)
{
    MinMaxCurve curve(kMemDefault);
    EXPECT_EQ(curve.GetState(), kMinMaxCurveConstant);
    EXPECT_EQ(curve.scalar, 1.0f);
    EXPECT_EQ(curve.GetMaxCurveRecord(), nullptr);

    EXPECT_TRUE(curve.Reset(kMinMaxCurveTwoConstants, 3.0f));
    EXPECT_EQ(curve.minScalar, 3.0f);
    EXPECT_EQ(curve.scalar, 3.0f);
    EXPECT_EQ(curve.GetMaxCurveRecord(), nullptr);
    EXPECT_EQ(curve.GetMinCurveRecord(), nullptr);
    EXPECT_FALSE(curve.IsOptimized());

    EXPECT_TRUE(curve.Reset(kMinMaxCurveCurve, 5.0f));
    ASSERT_NE(curve.GetMaxCurveRecord(), nullptr);
    EXPECT_EQ(curve.GetMaxCurveRecord()->curve.GetKeyCount(), 2u);
    EXPECT_TRUE(curve.IsOptimized());
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f, 0.0f), 2.5f);
    EXPECT_EQ(curve.GetStateAndFlags(), 1u | (1u << 16));

    // A mode change never frees a record: back to a constant, the ramp turns into a flat curve.
    curve.Reset(kMinMaxCurveConstant, 0.0f);
    ASSERT_NE(curve.GetMaxCurveRecord(), nullptr);
    EXPECT_EQ(curve.GetMaxCurveRecord()->curve.GetKey(1).value, 0.0f);
}

TEST(MinMaxCurve, TheTwoSegmentFormAndWhenACurveTakesIt)
{
    struct Case
    {
        const char* what;
        std::vector<Keyframe> keys;
        bool optimized;
        float tolerance = 1e-5f; // the two-segment form takes a first key within 1e-4 of 0 as 0
    };
    const Case cases[] = {
        {"empty", {}, true},
        {"one key", {CurveKey(0.4f, 2.0f)}, true},
        {"first key at 0.00005", {CurveKey(0.00005f, 0.0f), CurveKey(1.0f, 1.0f)}, true, 2e-4f},
        {"first key at 0.001", {CurveKey(0.001f, 0.0f), CurveKey(1.0f, 1.0f)}, false},
        {"last key short of 1", {CurveKey(0.0f, 0.0f), CurveKey(0.99f, 1.0f)}, false},
        {"three keys", {CurveKey(0.0f, 0.0f), CurveKey(0.3f, 1.0f), CurveKey(1.0f, 0.0f)}, true},
        {"four keys", {CurveKey(0.0f, 0.0f), CurveKey(0.3f, 1.0f), CurveKey(0.6f, 0.0f), CurveKey(1.0f, 1.0f)}, false},
    };
    for (const Case& c : cases)
    {
        MinMaxCurve curve(kMemDefault);
        curve.Reset(kMinMaxCurveCurve, 2.0f);
        curve.GetMaxCurve()->Assign(c.keys.data(), c.keys.data() + c.keys.size());
        curve.RebuildOptimized();
        EXPECT_EQ(curve.IsOptimized(), c.optimized) << c.what;
        // Whatever the form, values are the keyed curve times the scalar.
        for (float t : {0.0f, 0.25f, 0.3f, 0.31f, 0.7f, 1.0f})
            EXPECT_NEAR(curve.Evaluate(t, 0.5f), 2.0f * (c.keys.empty() ? 0.0f : curve.GetMaxCurveRecord()->curve.EvaluateWithoutCache(t)), c.tolerance)
                << c.what << " at " << t;
    }

    // Three keys split at the middle key: t 0.31 is segment 1 at 0.01.
    MinMaxCurve curve(kMemDefault);
    curve.Reset(kMinMaxCurveCurve, 1.0f);
    SetCurveKeys(curve, {CurveKey(0.0f, 0.0f, 0.0f, 1.0f), CurveKey(0.3f, 1.0f, 2.0f, -1.0f), CurveKey(1.0f, 0.5f)});
    const OptimizedPolynomialCurve& poly = curve.GetMaxCurveRecord()->polynomial;
    EXPECT_FLOAT_EQ(poly.splitTime, 0.3f);
    const float* s1 = poly.segments[1];
    const float x = 0.01f;
    EXPECT_FLOAT_EQ(curve.Evaluate(0.31f, 0.0f), ((s1[0] * x + s1[1]) * x + s1[2]) * x + s1[3]);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.3f, 0.0f), 1.0f); // segment 0 at its end
    float times[4] = {0.0f, 0.3f, 0.31f, 1.0f};
    float randoms[4] = {};
    float four[4];
    curve.Evaluate4(times, randoms, four);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(four[i], curve.Evaluate(times[i], 0.0f));
    // Four lanes give each time the one-by-one bits, on both sides of the split, at it, outside
    // [0, 1] and at -0.
    for (int first = -20; first < 100; first += 4)
    {
        for (int i = 0; i < 4; ++i)
            times[i] = 0.0125f * static_cast<float>(first + i);
        if (first == 24)
            times[0] = 0.3f;
        if (first == 0)
            times[0] = -0.0f;
        poly.Evaluate4(times, four);
        float lanes[4];
        curve.Evaluate4(times, randoms, lanes);
        for (int i = 0; i < 4; ++i)
        {
            const float one = poly.Evaluate(times[i]);
            EXPECT_EQ(std::memcmp(&four[i], &one, sizeof(float)), 0) << "t " << times[i] << ": " << four[i] << " against " << one;
            EXPECT_EQ(std::memcmp(&lanes[i], &one, sizeof(float)), 0) << "t " << times[i] << ": " << lanes[i] << " against " << one;
        }
    }

    // A stepped key makes its segment constant.
    SetCurveKeys(curve, {CurveKey(0.0f, 3.0f, 0.0f, std::numeric_limits<float>::infinity()), CurveKey(1.0f, 7.0f)});
    EXPECT_TRUE(curve.IsOptimized());
    EXPECT_FLOAT_EQ(curve.Evaluate(0.9f, 0.0f), 3.0f);
}

// Four-lane evaluation reads the polynomial's coefficients repeated per lane: they follow every
// rebuild (keys, scalar, mode), and both curves of two-curve mode.
TEST(MinMaxCurve, FourLanesFollowEveryRebuildOfThePolynomial)
{
    MinMaxCurve curve(kMemDefault);
    curve.Reset(kMinMaxCurveCurve, 1.0f);
    const float times[4] = {0.05f, 0.35f, 0.6f, 1.0f};
    const float randoms[4] = {0.0f, 0.25f, 0.75f, 1.0f};
    const auto expectOneByOne = [&](const char* what) {
        ASSERT_TRUE(curve.IsOptimized()) << what;
        float four[4];
        curve.Evaluate4(times, randoms, four);
        for (int i = 0; i < 4; ++i)
        {
            const float one = curve.Evaluate(times[i], randoms[i]);
            EXPECT_EQ(std::memcmp(&four[i], &one, sizeof(float)), 0) << what << " lane " << i << ": " << four[i] << " against " << one;
        }
    };
    expectOneByOne("the ramp");
    SetCurveKeys(curve, {CurveKey(0.0f, 1.0f, 0.0f, -2.0f), CurveKey(0.5f, 0.25f, 1.0f, 3.0f), CurveKey(1.0f, 2.0f)});
    expectOneByOne("three keys");
    curve.SetScalar(-3.5f);
    curve.RebuildOptimized();
    expectOneByOne("a new scalar");
    curve.Reset(kMinMaxCurveTwoCurves, 2.0f);
    SetCurveKeys(curve, {CurveKey(0.0f, 0.5f, 0.0f, 4.0f), CurveKey(0.3f, -1.0f), CurveKey(1.0f, 0.0f)}, true);
    expectOneByOne("two curves");
}

// A run of any length gives each particle the bits of its group's four-lane call, in every mode
// (the optimized single curve takes the run's own loop), writes nothing past its end, and may
// write over its own times.
TEST(MinMaxCurve, RunsOfAnyLengthGiveTheFourLaneBitsAndWriteOnlyTheirParticles)
{
    struct Case
    {
        const char* what;
        MinMaxCurveState state;
        bool fourKeys; // not optimized: through the keyed curve
    };
    const Case cases[] = {{"optimized curve", kMinMaxCurveCurve, false}, {"keyed curve", kMinMaxCurveCurve, true},
        {"two curves", kMinMaxCurveTwoCurves, false}, {"two constants", kMinMaxCurveTwoConstants, false},
        {"constant", kMinMaxCurveConstant, false}};
    constexpr size_t kMost = 19;
    float times[kMost], randoms[kMost];
    for (size_t i = 0; i < kMost; ++i)
    {
        times[i] = i == 7 ? 0.4f : float((i * 7) % kMost) / float(kMost - 1) * 1.1f - 0.05f; // 0.4: the split
        randoms[i] = float((i * 5) % kMost) / float(kMost);
    }
    for (const Case& c : cases)
    {
        MinMaxCurve curve(kMemDefault);
        curve.Reset(c.state, 1.5f);
        curve.SetMinScalar(-0.5f);
        if (c.state == kMinMaxCurveCurve || c.state == kMinMaxCurveTwoCurves)
        {
            if (c.fourKeys)
                SetCurveKeys(curve, {CurveKey(0.0f, 1.0f), CurveKey(0.2f, -1.0f, 2.0f, 2.0f), CurveKey(0.6f, 0.5f), CurveKey(1.0f, 2.0f)});
            else
                SetCurveKeys(curve, {CurveKey(0.0f, 1.0f, 0.0f, -2.0f), CurveKey(0.4f, 0.25f, 1.0f, 3.0f), CurveKey(1.0f, 2.0f)});
            if (c.state == kMinMaxCurveTwoCurves)
                SetCurveKeys(curve, {CurveKey(0.0f, 0.5f, 0.0f, 4.0f), CurveKey(0.3f, -1.0f), CurveKey(1.0f, 0.0f)}, true);
            ASSERT_EQ(curve.IsOptimized(), !c.fourKeys) << c.what;
        }
        for (size_t count = 0; count <= kMost; ++count)
        {
            float expected[kMost + 1];
            for (size_t i = 0; i < count; i += 4)
            {
                float t[4], r[4], v[4];
                for (size_t k = 0; k < 4; ++k)
                {
                    const size_t from = i + k < count ? i + k : count - 1;
                    t[k] = times[from];
                    r[k] = randoms[from];
                }
                curve.Evaluate4(t, r, v);
                for (size_t k = 0; k < 4 && i + k < count; ++k)
                    expected[i + k] = v[k];
            }
            float out[kMost + 1];
            std::fill(std::begin(out), std::end(out), -777.0f);
            curve.Evaluate4(times, randoms, out, count);
            float inPlace[kMost];
            std::memcpy(inPlace, times, sizeof(times));
            curve.Evaluate4(inPlace, randoms, inPlace, count);
            for (size_t i = 0; i < count; ++i)
            {
                EXPECT_EQ(std::memcmp(&out[i], &expected[i], sizeof(float)), 0) << c.what << ", " << count << " particles, particle " << i;
                EXPECT_EQ(std::memcmp(&inPlace[i], &expected[i], sizeof(float)), 0) << c.what << ", in place, " << count << " particles";
            }
            for (size_t i = count; i <= kMost; ++i)
                EXPECT_EQ(out[i], -777.0f) << c.what << ", " << count << " particles wrote past the end";
        }
    }
}

TEST(MinMaxCurve, EveryModeBlendsByTheRandomValue)
{
    MinMaxCurve curve(kMemDefault);
    curve.Reset(kMinMaxCurveTwoConstants, 4.0f);
    curve.minScalar = 2.0f;
    EXPECT_FLOAT_EQ(curve.Evaluate(0.7f, 0.25f), 2.5f);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.7f, 1.0f), 4.0f);

    // Two ramps scaled by 2 (max) and 2 × a flat 0.5 (min): at t 0.5, 1 and 0.5 … blended by r.
    curve.Reset(kMinMaxCurveTwoCurves, 2.0f);
    SetCurveKeys(curve, {CurveKey(0.0f, 0.5f), CurveKey(1.0f, 0.5f)}, true);
    EXPECT_TRUE(curve.IsOptimized());
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(1.0f, 0.5f), 1.5f);
    // A four-key min curve takes the whole value off the two-segment form.
    SetCurveKeys(curve, {CurveKey(0.0f, 0.5f), CurveKey(0.2f, 0.5f), CurveKey(0.4f, 0.5f), CurveKey(1.0f, 0.5f)}, true);
    EXPECT_FALSE(curve.IsOptimized());
    EXPECT_FLOAT_EQ(curve.Evaluate(1.0f, 0.5f), 1.5f);

    // Keys that are not finite are dropped; a single key gives key × scalar.
    curve.Reset(kMinMaxCurveCurve, 3.0f);
    SetCurveKeys(curve, {CurveKey(std::nanf(""), 1.0f), CurveKey(0.5f, 2.0f)});
    EXPECT_EQ(curve.GetMaxCurveRecord()->curve.GetKeyCount(), 1u);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.1f, 0.0f), 6.0f);
}

TEST(MinMaxCurve, TheStoredFormWritesOnlyTheCurvesTheModeUses)
{
    MinMaxCurve curve(kMemDefault);
    curve.Reset(kMinMaxCurveTwoCurves, 2.0f);
    SetCurveKeys(curve, {CurveKey(0.0f, 0.25f), CurveKey(0.5f, 1.0f), CurveKey(1.0f, 0.0f)});
    StoredObject stored = Store(curve);

    MinMaxCurve read(kMemDefault);
    CheckedRead(stored.tree, stored.bytes, read);
    EXPECT_EQ(read.GetState(), kMinMaxCurveTwoCurves);
    EXPECT_TRUE(read.IsOptimized());
    EXPECT_EQ(read.GetMaxCurveRecord()->curve.GetKeyCount(), 3u);
    EXPECT_FLOAT_EQ(read.Evaluate(0.5f, 0.0f), curve.Evaluate(0.5f, 0.0f));

    // A constant that once held curves writes two empty curves; reading that back leaves the
    // reader's records as they were.
    curve.Reset(kMinMaxCurveConstant, 7.0f);
    stored = Store(curve);
    CheckedRead(stored.tree, stored.bytes, read);
    EXPECT_EQ(read.GetState(), kMinMaxCurveConstant);
    EXPECT_EQ(read.scalar, 7.0f);
    EXPECT_EQ(read.GetMaxCurveRecord()->curve.GetKeyCount(), 3u);
    MinMaxCurve empty(kMemDefault);
    CheckedRead(stored.tree, stored.bytes, empty);
    EXPECT_EQ(empty.GetMaxCurveRecord(), nullptr);

    // Modes above 3 read their curves into temporaries, but evaluate like a curve.
    curve.SetState(static_cast<MinMaxCurveState>(9));
    stored = Store(curve);
    MinMaxCurve odd(kMemDefault);
    CheckedRead(stored.tree, stored.bytes, odd);
    EXPECT_EQ(odd.minMaxState, 9);
    EXPECT_TRUE(odd.IsOptimized()); // BuildCurves made the max curve: the flat curve of value 1
    EXPECT_FLOAT_EQ(odd.Evaluate(0.5f, 0.0f), 7.0f);
}

TEST(MinMaxCurve, OldTwoConstantDataKeptTheConstantsInTheCurves)
{
    OldMinMaxCurve old;
    const Keyframe minKey(0.0f, 0.5f);
    const Keyframe maxKey(0.0f, 3.0f);
    old.minCurve.Assign(&minKey, &minKey + 1);
    old.maxCurve.Assign(&maxKey, &maxKey + 1);
    StoredObject stored = Store(old);
    MinMaxCurve read(kMemDefault);
    CheckedRead(stored.tree, stored.bytes, read);
    EXPECT_EQ(read.GetState(), kMinMaxCurveTwoConstants);
    EXPECT_FLOAT_EQ(read.minScalar, 1.0f);
    EXPECT_FLOAT_EQ(read.scalar, 6.0f);
    EXPECT_EQ(read.GetMaxCurveRecord(), nullptr);
}
