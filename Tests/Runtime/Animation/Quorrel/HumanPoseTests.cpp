// [HumanPose] Name tables, the part mask, and the pose algebra: masked copies, weighted sums,
// override and additive blends, subtraction and mirroring.
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "Runtime/Animation/Quorrel/HumanPose.h"
#include "Runtime/Animation/Quorrel/QuorrelMath.h"
#include "Tests/Runtime/Animation/Quorrel/KernelTestSupport.h"

namespace human_pose_tests
{
using namespace quorrel;
using quorrel_kernel_test::Near4;
using quorrel_kernel_test::SameBits;

// A pose with distinct values everywhere the algebra reaches.
HumanPose SamplePose(float seed)
{
    // Values depend on both the seed and the index, so an element copied from the wrong slot or
    // the wrong pose shows up. With seed 0.5, muscle 4 is 0.54.
    HumanPose pose;
    for (int i = 0; i < kHumanMuscleCount; ++i)
        pose.m_DoFArray[i] = seed + 0.01f * float(i);
    for (int i = 0; i < kHandMuscleCount; ++i)
    {
        // The left hand falls with the index and the right hand rises, so swapped hands differ
        // everywhere but at index 0. With seed 0.6, entry 3 is 0.54 on the left and 0.69 on the
        // right.
        pose.m_LeftHandPose.m_DoFArray[i] = seed - 0.02f * float(i);
        pose.m_RightHandPose.m_DoFArray[i] = seed + 0.03f * float(i);
    }
    for (int j = 0; j < kHumanTDoFCount; ++j)
        pose.m_TDoFArray[j] = float4{seed + float(j), -float(j), 0.5f * float(j), 0.0f};
    for (int g = 0; g < kHumanGoalCount; ++g)
    {
        pose.m_GoalArray[g].m_X.t = float3{seed + float(g), 1.0f + float(g), -float(g), 0.0f};
        pose.m_GoalArray[g].m_X.q = math::NormalizeQuat(float4{0.1f * float(g + 1), seed, 0.3f, 1.0f});
        // Not zero, so the tests can tell a kept weight from a cleared one.
        pose.m_GoalArray[g].m_WeightT = 0.25f;
    }
    pose.m_RootX.t = float3{seed, 2.0f, 3.0f, 0.0f};
    pose.m_RootX.q = math::NormalizeQuat(float4{seed, 0.2f, -0.1f, 1.0f});
    pose.m_LookAtWeight = float4{0.5f, 0.5f, 0.5f, 0.5f};
    return pose;
}

// Compares bits: 0.0 and −0.0 count as different, identical NaNs as equal. Goal weights, hints,
// look-at values and grab values are not compared, so two poses can be the same here and still
// differ in those.
bool SamePose(const HumanPose& a, const HumanPose& b)
{
    bool same = std::memcmp(a.m_DoFArray, b.m_DoFArray, sizeof(a.m_DoFArray)) == 0 &&
                std::memcmp(a.m_LeftHandPose.m_DoFArray, b.m_LeftHandPose.m_DoFArray, sizeof(a.m_LeftHandPose.m_DoFArray)) == 0 &&
                std::memcmp(a.m_RightHandPose.m_DoFArray, b.m_RightHandPose.m_DoFArray, sizeof(a.m_RightHandPose.m_DoFArray)) == 0 &&
                std::memcmp(a.m_TDoFArray, b.m_TDoFArray, sizeof(a.m_TDoFArray)) == 0 && std::memcmp(&a.m_RootX, &b.m_RootX, sizeof(xform)) == 0;
    for (int g = 0; g < kHumanGoalCount; ++g)
        same = same && std::memcmp(&a.m_GoalArray[g].m_X, &b.m_GoalArray[g].m_X, sizeof(xform)) == 0;
    return same;
}

TEST(HumanPose, NameTablesAndMask)
{
    EXPECT_STREQ(GetHumanBoneName(0), "Hips");
    EXPECT_STREQ(GetHumanBoneName(24), "Jaw");
    EXPECT_STREQ(GetMuscleName(0), "Spine Front-Back");
    EXPECT_STREQ(GetMuscleName(54), "Right Hand In-Out");
    EXPECT_STREQ(GetMuscleName(15), "Left Eye Down-Up");
#if defined(__OPTIMIZE__)
    // Out of range: the empty name (debug builds also assert).
    EXPECT_STREQ(GetHumanBoneName(25), "");
    EXPECT_STREQ(GetMuscleName(-1), "");
#endif
    const struct
    {
        // The rows cover the first and last valid index, 0 and 20, and indices outside them, which
        // must give −1 instead of reading past the table. An offset index is not a bone number.
        int index, bone;
    } tdof[] = {{0, kSpine}, {5, kLeftUpperLeg}, {8, kLeftToes}, {12, kRightToes}, {20, kRightHand}, {21, -1}, {1000, -1}, {-1, -1}};
    for (const auto& c : tdof)
        EXPECT_EQ(GetTDoFBone(c.index), c.bone) << c.index;
    // The second argument picks the axis of the bone. The lower leg has muscles on axes 0 and 2
    // but none on axis 1, which is reported as −1, so callers have to test the result before using
    // it as an index.
    EXPECT_EQ(GetBoneMuscle(kLeftLowerLeg, 0), 24);
    EXPECT_EQ(GetBoneMuscle(kLeftLowerLeg, 1), -1);
    EXPECT_EQ(GetBoneMuscle(kLeftLowerLeg, 2), 25);
    EXPECT_EQ(GetBoneMuscle(kJaw, 1), 20);
    EXPECT_EQ(GetBoneMuscle(kHips, 0), -1);

    const HumanPoseMask full = FullHumanPoseMask();
    EXPECT_EQ(full.word0, 0xFFFFFFFFu);
    EXPECT_EQ(full.word1, 0xFFFFFFFFu);
    // Two full words and 19 bits of the third make 83 bits, 0 to 82; the highest one belongs to
    // translation offset 20.
    EXPECT_EQ(full.word2, 0x7FFFFu);
    HumanPoseMask feet;
    feet.Set(57, true);
    EXPECT_FALSE(MaskHasLeftFootGoal(feet));
    EXPECT_TRUE(MaskHasRightFootGoal(feet));
    // Bit 57 lies in the second word at position 57 − 32 = 25.
    EXPECT_EQ(feet.word1, 1u << 25);
}

TEST(HumanPose, ConstructorResetZeroAndCopies)
{
    HumanPose fresh;
    EXPECT_TRUE(Near4(fresh.m_GoalArray[3].m_X.q, 0, 0, 0, 1, 0));
    EXPECT_TRUE(Near4(fresh.m_RightHandPose.m_GrabX.s, 1, 1, 1, 1, 0));
    EXPECT_EQ(fresh.m_RightHandPose.m_Grab, 0.0f);
    EXPECT_EQ(fresh.m_DoFArray[54], 0.0f);

    HumanPose pose = SamplePose(0.5f);
    ZeroHumanPose(pose);
    // The rotation becomes all zeros, not the identity, so that weighted quaternions can be summed
    // onto it. It is no valid rotation until the blend is finished, while the scale stays at 1.
    EXPECT_TRUE(Near4(pose.m_RootX.q, 0, 0, 0, 0, 0) && Near4(pose.m_RootX.s, 1, 1, 1, 1, 0));
    EXPECT_EQ(pose.m_GoalArray[1].m_WeightT, 0.25f); // weights and look-at are kept
    EXPECT_EQ(pose.m_LookAtWeight.x, 0.5f);
    // Unlike zeroing, a reset brings the identity rotations back.
    ResetHumanPose(pose);
    EXPECT_TRUE(Near4(pose.m_GoalArray[2].m_X.q, 0, 0, 0, 1, 0));

    const HumanPose source = SamplePose(0.7f);
    HumanPose all;
    CopyHumanPose(all, source, false);
    EXPECT_TRUE(SamePose(all, source));
    // The source has 0.25 here, so even the full copy leaves goal weights out.
    EXPECT_EQ(all.m_GoalArray[0].m_WeightT, 0.0f);
    HumanPose muscles;
    CopyHumanPose(muscles, source, true);
    // With the last argument true only muscles are taken over; the root keeps what the constructor
    // gave it.
    EXPECT_TRUE(Near4(muscles.m_RootX.t, 0, 0, 0, 0, 0));
    EXPECT_EQ(muscles.m_DoFArray[3], source.m_DoFArray[3]);

    HumanPose masked = SamplePose(0.1f);
    CopyHumanPoseMasked(masked, source, FullHumanPoseMask());
    EXPECT_TRUE(SamePose(masked, all));
    // An empty mask does not mean that nothing happens: parts that are not selected are set to
    // their defaults, and the earlier content of the destination is lost. LerpHumanPose differs,
    // as it leaves unselected parts alone.
    CopyHumanPoseMasked(masked, source, HumanPoseMask());
    HumanPose empty;
    EXPECT_TRUE(SamePose(masked, empty));

    // Steps of the masked copy: muscle 4 (bit 5), right hand (61), goal 2 (58), root (0),
    // offset 20 (82).
    HumanPoseMask some;
    // Bit 0 is the root, muscle i sits at bit 1 + i, goal g at 56 + g and offset j at 62 + j,
    // which leads to the numbers above: 1 + 4 = 5, 56 + 2 = 58 and 62 + 20 = 82.
    for (int bit : {5, 61, 58, 0, 82})
        some.Set(bit, true);
    HumanPose part = SamplePose(0.2f);
    CopyHumanPoseMasked(part, source, some);
    EXPECT_EQ(part.m_DoFArray[4], source.m_DoFArray[4]);
    // Muscle 5 held 0.25 before the copy; its bit is not set, so it is cleared.
    EXPECT_EQ(part.m_DoFArray[5], 0.0f);
    EXPECT_EQ(part.m_RightHandPose.m_DoFArray[7], source.m_RightHandPose.m_DoFArray[7]);
    EXPECT_EQ(part.m_LeftHandPose.m_DoFArray[7], 0.0f);
    EXPECT_TRUE(SameBits(part.m_GoalArray[2].m_X.q, source.m_GoalArray[2].m_X.q));
    EXPECT_TRUE(Near4(part.m_GoalArray[1].m_X.t, 0, 0, 0, 0, 0));
    EXPECT_TRUE(SameBits(part.m_RootX.t, source.m_RootX.t));
    EXPECT_TRUE(SameBits(part.m_TDoFArray[20], source.m_TDoFArray[20]));
    EXPECT_TRUE(Near4(part.m_TDoFArray[19], 0, 0, 0, 0, 0));
    // The mask covers the goal's transform only: goal 1 is not selected, yet its weight is not
    // cleared.
    EXPECT_EQ(part.m_GoalArray[1].m_WeightT, 0.25f);

    HumanPose applied = source;
    // Masking in place must give the same result as a masked copy from the same source.
    ApplyHumanPoseMask(applied, some);
    EXPECT_TRUE(SamePose(applied, part));
}

TEST(HumanPose, WeightedSumFillsMissingWeightWithIdentity)
{
    // Sine and cosine of 45 degrees, so the root quaternion below is a quarter turn about x.
    const float h = std::sqrt(0.5f);
    HumanPose a, acc;
    a.m_RootX.q = float4{h, 0.0f, 0.0f, h};
    a.m_DoFArray[0] = 4.0f;
    a.m_TDoFArray[3] = float4{4.0f, 0.0f, 0.0f, 0.0f};
    // The sum has to start from zeroed quaternions; the identity from the constructor would add an
    // extra 1 to w.
    ZeroHumanPose(acc);
    AccumulateHumanPose(acc, a, 0.25f);
    EXPECT_EQ(acc.m_DoFArray[0], 1.0f);
    EXPECT_EQ(acc.m_TDoFArray[3].x, 1.0f);
    // A weight sum of 0.25 leaves 0.75 missing, which is added as identity, that is to w, before
    // normalising. Here x is 0.177 and w is 0.177 + 0.75 = 0.927, a turn of about 21.6 degrees.
    // This is not exactly a quarter of 90, because quaternions are blended linearly.
    FinishHumanPoseBlend(acc, 0.25f);
    const float len = std::sqrt(0.25f * h * 0.25f * h + (0.25f * h + 0.75f) * (0.25f * h + 0.75f));
    EXPECT_TRUE(Near4(acc.m_RootX.q, 0.25f * h / len, 0, 0, (0.25f * h + 0.75f) / len));

    // A fully negative quaternion into the zeroed accumulator: the dot is −0.0, so it is negated.
    HumanPose negative, sum;
    // q and −q are the same rotation, so a term may be negated to keep the sum from cancelling.
    // Against an all-zero sum only the sign bit of the dot product can decide that, so a plain
    // test for less than zero would not give the expected bits.
    negative.m_GoalArray[0].m_X.q = float4{-0.5f, -0.5f, -0.5f, -0.5f};
    ZeroHumanPose(sum);
    AccumulateHumanPose(sum, negative, 1.0f);
    EXPECT_TRUE(SameBits(sum.m_GoalArray[0].m_X.q, float4{0.5f, 0.5f, 0.5f, 0.5f}));
    // Weight sum ≥ 1 only normalises; nothing accumulated gives the identity rather than NaN.
    FinishHumanPoseBlend(sum, 1.5f);
    EXPECT_TRUE(Near4(sum.m_GoalArray[0].m_X.q, 0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(SameBits(sum.m_GoalArray[1].m_X.q, float4{0, 0, 0, 1}));
}

TEST(HumanPose, LerpAdditiveSubtractAndWeight)
{
    const HumanPose source = SamplePose(0.9f);
    const HumanPose start = SamplePose(0.1f);
    HumanPoseMask muscleOnly;
    // Bit 1 is muscle 0, so every other muscle and the root must stay as they were.
    muscleOnly.Set(1, true);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Every ordered comparison with NaN is false, so the early exit has to treat "not greater than
    // zero" as its condition; a test for w <= 0 would let NaN into the blend.
    for (float w : {0.0f, -1.0f, nan})
    {
        HumanPose pose = start;
        LerpHumanPose(pose, source, FullHumanPoseMask(), w);
        EXPECT_TRUE(SamePose(pose, start)) << w;
    }
    HumanPose copied = start;
    // A weight above 1 acts as 1 and does not extrapolate: muscle 0 becomes exactly the source's
    // value.
    LerpHumanPose(copied, source, muscleOnly, 1.5f);
    EXPECT_EQ(copied.m_DoFArray[0], source.m_DoFArray[0]);
    EXPECT_EQ(copied.m_DoFArray[1], start.m_DoFArray[1]);
    EXPECT_TRUE(SameBits(copied.m_RootX.t, start.m_RootX.t));
    HumanPose half = start;
    LerpHumanPose(half, source, FullHumanPoseMask(), 0.5f);
    EXPECT_EQ(half.m_DoFArray[2], 0.5f * start.m_DoFArray[2] + 0.5f * source.m_DoFArray[2]);
    EXPECT_NEAR(half.m_RootX.t.x, 0.5f, 1e-6f);
    const float4 q = half.m_RootX.q;
    // The average of two different unit quaternions is shorter than 1, so the blend has to
    // normalise its result.
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-6f);

    // Subtracting and adding back restores the pose; scales come out as 1 whatever the inputs.
    HumanPose a = SamplePose(0.4f), b = SamplePose(0.3f), delta, again;
    // Scales that differ from each other and from 1 would show up in the difference if the
    // subtraction used them.
    a.m_RootX.s = float3{2.0f, 2.0f, 2.0f, 2.0f};
    b.m_RootX.s = float3{3.0f, 3.0f, 3.0f, 3.0f};
    SubtractHumanPose(delta, a, b);
    EXPECT_TRUE(Near4(delta.m_RootX.s, 1, 1, 1, 1, 0));
    EXPECT_TRUE(Near4(delta.m_GoalArray[3].m_X.s, 1, 1, 1, 1, 0));
    // Adding back is checked on a base of unit scale, so the scale of 3 is removed first.
    b.m_RootX.s = float3{1.0f, 1.0f, 1.0f, 1.0f};
    // The base comes before the difference. Composing rotations depends on the order, so the
    // arguments cannot be exchanged.
    AddHumanPose(again, b, delta);
    EXPECT_TRUE(Near4(again.m_RootX.t, a.m_RootX.t.x, a.m_RootX.t.y, a.m_RootX.t.z, 0.0f, 1e-5f));
    EXPECT_TRUE(Near4(again.m_GoalArray[2].m_X.q, a.m_GoalArray[2].m_X.q.x, a.m_GoalArray[2].m_X.q.y, a.m_GoalArray[2].m_X.q.z,
                      a.m_GoalArray[2].m_X.q.w, 1e-5f));
    EXPECT_NEAR(again.m_DoFArray[10], a.m_DoFArray[10], 1e-6f);

    // Additive at full weight equals the plain add for a unit-scale base; w ≤ 0 does nothing.
    HumanPose additive = b;
    AdditiveBlendHumanPose(additive, delta, FullHumanPoseMask(), 1.0f);
    EXPECT_TRUE(Near4(additive.m_RootX.t, again.m_RootX.t.x, again.m_RootX.t.y, again.m_RootX.t.z, 0.0f, 1e-5f));
    EXPECT_NEAR(additive.m_DoFArray[10], again.m_DoFArray[10], 1e-6f);
    HumanPose unchanged = b;
    AdditiveBlendHumanPose(unchanged, delta, FullHumanPoseMask(), 0.0f);
    EXPECT_TRUE(SamePose(unchanged, b));

    HumanPose weighted;
    // Weight zero gives a neutral pose with identity rotation and unit scale, not the all-zero
    // quaternion that ZeroHumanPose leaves.
    WeightHumanPose(weighted, a, 0.0f);
    EXPECT_TRUE(Near4(weighted.m_RootX.q, 0, 0, 0, 1, 1e-6f));
    EXPECT_TRUE(Near4(weighted.m_RootX.s, 1, 1, 1, 1, 0));
    EXPECT_EQ(weighted.m_DoFArray[7], 0.0f);
}

TEST(HumanPose, MirrorSwapsSidesAndTwiceRestores)
{
    const HumanPose original = SamplePose(0.6f);
    HumanPose pose = original;
    MirrorHumanPose(pose);
    EXPECT_EQ(pose.m_DoFArray[15], original.m_DoFArray[15]); // Left Eye Down-Up keeps its sign
    // The eye muscles stay in their own slots; a sideways one changes sign instead of trading
    // places with the other eye.
    EXPECT_EQ(pose.m_DoFArray[16], -original.m_DoFArray[16]);
    EXPECT_EQ(pose.m_DoFArray[1], -original.m_DoFArray[1]);
    // Limb muscles trade sides and keep their sign. The distance between the sides differs by
    // limb: 8 for this leg muscle (21 and 29), 9 for the arm muscle below (45 and 54).
    EXPECT_EQ(pose.m_DoFArray[21], original.m_DoFArray[29]);
    EXPECT_EQ(pose.m_DoFArray[54], original.m_DoFArray[45]);
    EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[3], original.m_RightHandPose.m_DoFArray[3]);
    // The mirror plane is x = 0, so offsets trade sides and negate x only. With seed 0.6, offset 9
    // has x = 9.6 and arrives in slot 5 as −9.6.
    EXPECT_TRUE(Near4(pose.m_TDoFArray[5], -original.m_TDoFArray[9].x, original.m_TDoFArray[9].y, original.m_TDoFArray[9].z, 0.0f, 0.0f));
    EXPECT_TRUE(Near4(pose.m_TDoFArray[20], -original.m_TDoFArray[16].x, original.m_TDoFArray[16].y, original.m_TDoFArray[16].z, 0.0f, 0.0f));
    EXPECT_EQ(pose.m_GoalArray[0].m_X.t.x, -original.m_GoalArray[1].m_X.t.x);
    EXPECT_EQ(pose.m_GoalArray[0].m_WeightT, original.m_GoalArray[0].m_WeightT);
    // Foot goals: normalize((x, −y, −z, w) ⊗ (0, 1, 0, 0)); hand goals with (0, 0, 1, 0).
    const float4 r = original.m_GoalArray[1].m_X.q;
    // Negating y and z reflects the rotation across x = 0. The factor (0, 1, 0, 0) is a half turn
    // about y and (0, 0, 1, 0) one about z, so the extra turn depends on whether the goal is a
    // foot or a hand.
    const float4 foot = math::NormalizeQuat(math::QuatMul(float4{r.x, -r.y, -r.z, r.w}, float4{0, 1, 0, 0}));
    EXPECT_TRUE(SameBits(pose.m_GoalArray[0].m_X.q, foot));
    const float4 l = original.m_GoalArray[2].m_X.q;
    const float4 hand = math::NormalizeQuat(math::QuatMul(float4{l.x, -l.y, -l.z, l.w}, float4{0, 0, 1, 0}));
    EXPECT_TRUE(SameBits(pose.m_GoalArray[3].m_X.q, hand));
    const float4 root = original.m_RootX.q;
    // The root has no opposite side: it is only reflected, without the extra half turn of the
    // goals.
    EXPECT_TRUE(Near4(pose.m_RootX.q, root.x, -root.y, -root.z, root.w, 0.0f));

    MirrorHumanPose(pose);
    // Swaps and sign flips lose no bits, so mirroring twice must restore these values exactly.
    // Goal rotations are left out of the exact checks because they pass through a product and a
    // normalisation, which can round.
    EXPECT_EQ(std::memcmp(pose.m_DoFArray, original.m_DoFArray, sizeof(pose.m_DoFArray)), 0);
    EXPECT_EQ(std::memcmp(pose.m_LeftHandPose.m_DoFArray, original.m_LeftHandPose.m_DoFArray, sizeof(pose.m_LeftHandPose.m_DoFArray)), 0);
    EXPECT_EQ(std::memcmp(pose.m_TDoFArray, original.m_TDoFArray, sizeof(pose.m_TDoFArray)), 0);
    EXPECT_TRUE(SameBits(pose.m_RootX.t, original.m_RootX.t));
    EXPECT_TRUE(SameBits(pose.m_RootX.q, original.m_RootX.q));
    for (int g = 0; g < kHumanGoalCount; ++g)
        EXPECT_TRUE(SameBits(pose.m_GoalArray[g].m_X.t, original.m_GoalArray[g].m_X.t)) << g;
}
}
