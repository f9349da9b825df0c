// Curve evaluation per wrap mode, its caches, key editing and hostile key data.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Math/AnimationCurve.h"

namespace
{
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The expected values follow 3t² - 2t³ between the two keys, that is, a curve flat at both ends:
// 0.25 gives 0.15625 and 0.75 gives 0.84375, while 0.5 gives 0.5.
AnimationCurve Ramp(int pre, int post)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, 0.0f));
    curve.AddKey(Keyframe(1.0f, 1.0f));
    curve.SetPreInfinityInternal(pre);
    curve.SetPostInfinityInternal(post);
    return curve;
}
}

TEST(AnimationCurve, EvaluatesEachWrapModeWithAndWithoutCache)
{
    struct Case
    {
        int mode;
        float t;
        float expected;
    };
    // Repeat maps 2.0 to the start of a cycle, giving 0 and not 1, and -0.75 to 0.25. Ping-pong
    // runs odd cycles backwards, so 1.25 reads the curve at 0.75, and -0.25 is mirrored to 0.25.
    const Case cases[] = {
        {kInternalClamp, 0.5f, 0.5f},      {kInternalClamp, -1.0f, 0.0f},      {kInternalClamp, 2.0f, 1.0f},
        {kInternalClamp, 1.0f, 1.0f},      {kInternalRepeat, 2.5f, 0.5f},      {kInternalRepeat, 2.0f, 0.0f},
        {kInternalRepeat, -0.75f, 0.15625f}, {kInternalPingPong, 1.25f, 0.84375f}, {kInternalPingPong, 2.5f, 0.5f},
        {kInternalPingPong, -0.25f, 0.15625f}, {7, 2.5f, 0.5f}, // unknown modes repeat
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = Ramp(c.mode, c.mode);
        EXPECT_FLOAT_EQ(curve.Evaluate(c.t), c.expected) << c.mode << " at " << c.t;
        // The first call may fill the cache and the second may be answered from it, so both paths
        // must agree with the uncached result.
        EXPECT_FLOAT_EQ(curve.Evaluate(c.t), c.expected) << "second call, " << c.mode << " at " << c.t;
        EXPECT_FLOAT_EQ(curve.EvaluateWithoutCache(c.t), c.expected) << c.mode << " at " << c.t;
    }
}

TEST(AnimationCurve, CachesCoverTheSegmentOfTheCurrentCycle)
{
    AnimationCurve repeat = Ramp(kInternalClamp, kInternalRepeat);
    EXPECT_FLOAT_EQ(repeat.Evaluate(2.0f), 0.0f);
    // The cached range is kept in the caller's time, not in wrapped time: evaluating at 2.0 caches
    // 2 to 3, although the keys lie at 0 and 1.
    EXPECT_EQ(repeat.GetEvaluationCache().time, 2.0f);
    EXPECT_EQ(repeat.GetEvaluationCache().timeEnd, 3.0f);
    // A hit must not be recomputed: poisoning the keys shows whether the cache served it.
    repeat.GetKeys()[1].value = 100.0f;
    EXPECT_FLOAT_EQ(repeat.Evaluate(2.5f), 0.5f);

    AnimationCurve clamp = Ramp(kInternalClamp, kInternalClamp);
    EXPECT_FLOAT_EQ(clamp.EvaluateClamp(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(clamp.EvaluateClamp(-5.0f), 0.0f);
    // Before the first key the cache holds a constant range that starts 1000 below the requested
    // time, -5 - 1000 = -1005, and ends at the first key.
    EXPECT_EQ(clamp.GetClampCache().time, -1005.0f);
    EXPECT_EQ(clamp.GetClampCache().timeEnd, 0.0f);
    clamp.GetKeys()[0].value = 100.0f;
    // Time -1004 lies inside that range, so the old value 0 is returned although the key now holds
    // 100. Writing through GetKeys does not reset the caches; InvalidateCache has to follow.
    EXPECT_FLOAT_EQ(clamp.EvaluateClamp(-1004.0f), 0.0f);
    clamp.InvalidateCache();
    EXPECT_EQ(clamp.GetClampCache().index, 0);
    // An empty cache is marked by a start time of +infinity, which no finite time can reach.
    EXPECT_EQ(clamp.GetClampCache().time, kInf);

    // A caller's own cache leaves the curve's caches alone.
    AnimationCurve shared = Ramp(kInternalClamp, kInternalClamp);
    AnimationCurve::Cache own;
    EXPECT_FLOAT_EQ(shared.Evaluate(0.5f, &own), 0.5f);
    EXPECT_EQ(own.timeEnd, 1.0f);
    // Still +infinity, so the curve's own cache was never filled.
    EXPECT_EQ(shared.GetEvaluationCache().time, kInf);
}

TEST(AnimationCurve, SteppedSegmentsShortSegmentsAndSingleKeys)
{
    AnimationCurve curve = Ramp(kInternalClamp, kInternalClamp);
    // An infinite out slope on the left key makes the segment hold its left value up to the next
    // key, so 0.75 still reads 0.
    curve.GetKeys()[0].outSlope = kInf;
    curve.InvalidateCache();
    EXPECT_EQ(curve.Evaluate(0.75f), 0.0f);
    EXPECT_EQ(curve.EvaluateWithoutCache(0.75f), 0.0f);
    curve.GetKeys()[0].outSlope = -kInf; // only +∞ steps
    curve.InvalidateCache();
    // Minus infinity goes through the normal cubic arithmetic, so the result is not finite; which
    // kind is left open.
    EXPECT_TRUE(std::isnan(curve.Evaluate(0.75f)) || std::isinf(curve.Evaluate(0.75f)));

    AnimationCurveVec3 vec;
    KeyframeTpl<Vector3f> k0(0.0f, Vector3f(0, 0, 0)), k1(1.0f, Vector3f(1, 1, 1));
    // Vector curves step per component: only y holds its left value, while x and z still blend to
    // 0.5.
    k0.outSlope.y = kInf;
    vec.AddKey(k0);
    vec.AddKey(k1);
    const Vector3f v = vec.EvaluateClamp(0.5f);
    EXPECT_FLOAT_EQ(v.x, 0.5f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_FLOAT_EQ(v.z, 0.5f);

    AnimationCurveQuat quat;
    KeyframeTpl<Quaternionf> q0(0.0f, Quaternionf(0, 0, 0, 0)), q1(1.0f, Quaternionf(1, 1, 1, 1));
    q1.inSlope.w = kInf; // one component steps the whole rotation
    quat.AddKey(q0);
    quat.AddKey(q1);
    EXPECT_EQ(quat.EvaluateClamp(0.5f).x, 0.0f);

    // A segment shorter than 0.0001 is fitted over 0.0001.
    AnimationCurve tiny;
    tiny.AddKey(Keyframe(0.0f, 0.0f));
    tiny.AddKey(Keyframe(0.00001f, 1.0f));
    // Called only to fill the clamp cache, whose coefficient b is checked next. With flat ends and
    // a rise of 1, b is 3 / width², so 0.0001 gives about 3e8, where the real width would give
    // 3e10.
    tiny.EvaluateClamp(0.000005f);
    EXPECT_FLOAT_EQ(tiny.GetClampCache().b, 3.0f / (0.0001f * 0.0001f));

    AnimationCurve one;
    one.AddKey(Keyframe(3.0f, 7.0f));
    for (int mode : {0, 1, 2})
    {
        one.SetPostInfinityInternal(mode);
        one.SetPreInfinityInternal(mode);
        // With one key there is no segment to search or wrap, so even NaN returns the key's value.
        for (float t : {-100.0f, 3.0f, 100.0f, kNaN})
        {
            EXPECT_EQ(one.Evaluate(t), 7.0f);
            EXPECT_EQ(one.EvaluateClamp(t), 7.0f);
        }
    }
    AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(1.0f), 0.0f);
    EXPECT_EQ(empty.EvaluateClamp(1.0f), 0.0f);
    EXPECT_EQ(AnimationCurveVec3().EvaluateClamp(1.0f).x, 0.0f);
    // An empty quaternion curve gives all zeros here, not the identity rotation, so w is 0.
    EXPECT_EQ(AnimationCurveQuat().EvaluateClamp(1.0f).w, 0.0f);
}

TEST(AnimationCurve, HostileTimesAndKeysGiveDefinedValues)
{
    for (int mode : {0, 1, 2})
    {
        AnimationCurve curve = Ramp(mode, mode);
        // Infinite times are not wrapped, even in the repeating modes: they give the value of the
        // last or first key, and NaN gives that of the first.
        EXPECT_EQ(curve.Evaluate(kInf), 1.0f);
        EXPECT_EQ(curve.Evaluate(-kInf), 0.0f);
        EXPECT_EQ(curve.Evaluate(kNaN), 0.0f);
        EXPECT_EQ(curve.EvaluateClamp(kInf), 1.0f);
        EXPECT_EQ(curve.EvaluateClamp(kNaN), 0.0f);
        EXPECT_EQ(curve.EvaluateWithoutCache(kNaN), 0.0f);
    }
    // Unsorted keys as a file may hold them: every segment stays inside the array.
    AnimationCurve unsorted;
    // Pushing into GetKeys bypasses the ordering that AddKey keeps, so the times stay 2, 0, 1.
    unsorted.GetKeys().push_back(Keyframe(2.0f, 5.0f));
    unsorted.GetKeys().push_back(Keyframe(0.0f, 1.0f));
    unsorted.GetKeys().push_back(Keyframe(1.0f, 3.0f));
    for (float t : {-1.0f, 0.5f, 1.5f, 3.0f})
    {
        EXPECT_TRUE(std::isfinite(unsorted.Evaluate(t))) << t;
        EXPECT_TRUE(std::isfinite(unsorted.EvaluateClamp(t))) << t;
        EXPECT_TRUE(std::isfinite(unsorted.EvaluateWithoutCache(t))) << t;
    }
    // Starting values outside the array show that FindIndex writes both outputs, even for a NaN
    // time.
    int lhs = -5, rhs = -5;
    unsorted.FindIndex(-1, kNaN, lhs, rhs);
    EXPECT_EQ(lhs, 0);
    EXPECT_EQ(rhs, 1);
    unsorted.FindIndex(99, 0.5f, lhs, rhs); // a foreign cache's index is no hint
    EXPECT_GE(lhs, 0);
    EXPECT_LT(rhs, 3);
    // A key at an infinite time makes Evaluate give 0.
    AnimationCurve infinite;
    infinite.GetKeys().push_back(Keyframe(0.0f, 4.0f));
    infinite.GetKeys().push_back(Keyframe(kInf, 5.0f));
    EXPECT_EQ(infinite.Evaluate(1.0f), 0.0f);
}

TEST(AnimationCurve, EditingKeepsKeysSortedAndDropsInvalidOnes)
{
    AnimationCurve curve;
    // An empty curve returns an inverted range, so its minimum is above its maximum.
    EXPECT_EQ(curve.GetRange(), std::make_pair(kInf, -kInf));
    EXPECT_EQ(curve.AddKey(Keyframe(1.0f, 1.0f)), 0);
    EXPECT_EQ(curve.AddKey(Keyframe(0.0f, 0.0f)), 0);
    EXPECT_EQ(curve.AddKey(Keyframe(0.5f, 2.0f)), 1);
    // AddKey returns the index of the new key. A second key at an existing time is refused with -1
    // and the first one keeps its value 2.
    EXPECT_EQ(curve.AddKey(Keyframe(0.5f, 9.0f)), -1);
    ASSERT_EQ(curve.GetKeyCount(), 3u);
    EXPECT_EQ(curve.GetKey(1).value, 2.0f);
    EXPECT_EQ(curve.GetRange(), std::make_pair(0.0f, 1.0f));

    curve.SetLinearTangents();
    // The keys are (0, 0), (0.5, 2) and (1, 1), so the segment slopes are 2 / 0.5 = 4 and -1 / 0.5
    // = -2.
    EXPECT_FLOAT_EQ(curve.GetKey(0).outSlope, 4.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(1).inSlope, 4.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(1).outSlope, -2.0f);
    curve.ScaleTime(2.0f);
    EXPECT_EQ(curve.GetKey(2).time, 2.0f);
    // Doubling the times stretches the segments, so slopes are halved: -2 becomes -1.
    EXPECT_FLOAT_EQ(curve.GetKey(1).outSlope, -1.0f);
    // The end index lies past the last key and is cut to the key count.
    curve.RemoveKeys(1, 10);
    EXPECT_EQ(curve.GetKeyCount(), 1u);

    // The second key has a NaN value and the third an infinite time; both are dropped, leaving the
    // keys at 0 and 2.
    const Keyframe keys[] = {Keyframe(0, 1), Keyframe(1, kNaN), Keyframe(kInf, 1), Keyframe(2, 3)};
    curve.Assign(keys, keys + 4);
    ASSERT_EQ(curve.GetKeyCount(), 2u);
    EXPECT_EQ(curve.GetKey(1).time, 2.0f);

    struct WrapCase
    {
        int internal, expected;
    };
    // Internal and public wrap numbers differ, and internal values outside 0 to 3 read back as 8,
    // the same as internal 2.
    for (WrapCase c : {WrapCase{0, 4}, WrapCase{1, 2}, WrapCase{2, 8}, WrapCase{3, 0}, WrapCase{9, 8}, WrapCase{-1, 8}})
    {
        curve.SetPostInfinityInternal(c.internal);
        EXPECT_EQ(curve.GetPostInfinity(), c.expected) << c.internal;
    }
    AnimationCurve fresh;
    EXPECT_EQ(fresh.GetPreInfinityInternal(), kInternalClamp);
    EXPECT_EQ(fresh.m_RotationOrder, 4);
    EXPECT_EQ(fresh.GetKeys().get_memory_label().identifier, kMemDynamicArray.identifier);
}
