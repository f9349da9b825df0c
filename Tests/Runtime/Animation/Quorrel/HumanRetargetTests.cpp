// Retargeting a human pose onto the test humanoid: body centre and rotation, absent bones'
// muscles, translation offsets, hints, and the retarget step placing the body centre on the root.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Animation/Quorrel/Axes.h"
#include "Runtime/Animation/Quorrel/HumanRetarget.h"
#include "Runtime/Animation/Quorrel/SolverMath.h"
#include "Tests/Runtime/Animation/Quorrel/HumanoidRigSupport.h"

namespace
{
using namespace quorrel;
using humanoid_test::AngleBetween;
using humanoid_test::AxisAngle;
using humanoid_test::Distance;
using humanoid_test::Rig;
using humanoid_test::TPosePosition;

// Adds b scaled by k, which serves both as plain sum and as weighted accumulation. The last
// component is set to zero.
float3 Add(const float3& a, const float3& b, float k = 1.0f)
{
    return float3{a.x + k * b.x, a.y + k * b.y, a.z + k * b.z, 0.0f};
}
float3 Scale(const float3& a, float k)
{
    return float3{a.x * k, a.y * k, a.z * k, 0.0f};
}
// Expected values are built from the rig's T-pose table and not from the global pose, so they do
// not depend on the code under test.
float3 P(int bone)
{
    return TPosePosition(bone);
}
float3 MidOf(int a, int b)
{
    return Scale(Add(P(a), P(b)), 0.5f);
}

TEST(HumanRetarget, NewHumanHasTheDefaults)
{
    Human human;
    EXPECT_EQ(human.m_Scale, 1.0f);
    EXPECT_EQ(human.m_ArmTwist, 0.5f);
    EXPECT_EQ(human.m_LegTwist, 0.5f);
    EXPECT_EQ(human.m_ArmStretch, 0.05f);
    EXPECT_EQ(human.m_LegStretch, 0.05f);
    EXPECT_FALSE(human.m_HasTDoF);
    // Each default mass is a share of 82.5 in total.
    EXPECT_FLOAT_EQ(human.m_HumanBoneMass[kHips], 12.0f / 82.5f);
    EXPECT_FLOAT_EQ(human.m_HumanBoneMass[kLeftLowerArm], 1.5f / 82.5f);
    // −1 marks a human bone without a skeleton node; a new human has no bones mapped until
    // something sets the indices.
    EXPECT_EQ(human.m_HumanBoneIndex[kJaw], -1);
    EXPECT_EQ(GetHumanParentBone(kLeftToes), kLeftFoot);
    EXPECT_EQ(GetHumanParentBone(kNeck), kUpperChest);
    EXPECT_EQ(GetHumanParentBone(kHips), -1);
    uint32_t bits;
    const float4 offset = GoalRotationOffset(2);
    // The offset is compared by its exact bits, since a tolerance would hide a change in the last
    // digits. Copying the bytes reads them without breaking aliasing rules.
    std::memcpy(&bits, &offset.x, 4);
    EXPECT_EQ(bits, 0x3F3504F7u);
}

TEST(HumanRetarget, BodyCentreIsTheMassWeightedMeanOfTheMassPoints)
{
    Rig rig;
    const Human& h = *rig.human;
    // The mass points of the T-pose by the table; the left lower arm's from upper arm to hand.
    float3 points[kHumanBoneCount];
    // Bones without a rule of their own below, such as head, hands and feet, have their mass at
    // the joint itself.
    for (int b = 0; b < kHumanBoneCount; ++b)
        points[b] = P(b);
    // The hips use the centre of the three joints attached to them, both upper legs and the spine,
    // not their own position.
    points[kHips] = Scale(Add(Add(P(kLeftUpperLeg), P(kRightUpperLeg)), P(kSpine)), 0.33333334f);
    points[kLeftUpperLeg] = MidOf(kLeftUpperLeg, kLeftLowerLeg);
    points[kRightUpperLeg] = MidOf(kRightUpperLeg, kRightLowerLeg);
    points[kLeftLowerLeg] = MidOf(kLeftLowerLeg, kLeftFoot);
    points[kRightLowerLeg] = MidOf(kRightLowerLeg, kRightFoot);
    points[kSpine] = MidOf(kSpine, kChest);
    points[kChest] = MidOf(kChest, kUpperChest);
    points[kUpperChest] = Scale(Add(Add(P(kUpperChest), P(kNeck)), Add(P(kLeftShoulder), P(kRightShoulder))), 0.25f);
    points[kNeck] = MidOf(kNeck, kHead);
    points[kLeftShoulder] = MidOf(kLeftShoulder, kLeftUpperArm);
    points[kRightShoulder] = MidOf(kRightShoulder, kRightUpperArm);
    points[kLeftUpperArm] = MidOf(kLeftUpperArm, kLeftLowerArm);
    points[kRightUpperArm] = MidOf(kRightUpperArm, kRightLowerArm);
    points[kLeftLowerArm] = MidOf(kLeftUpperArm, kLeftHand);
    points[kRightLowerArm] = MidOf(kRightLowerArm, kRightHand);
    float3 sum;
    float mass = 0.0f;
    for (int b = 0; b < kHumanBoneCount; ++b)
    {
        // Checking each point before the sum makes a failure name its bone; the body centre alone
        // would only show that some point is off.
        EXPECT_LE(humanoid_test::Distance(BoneMassPoint(h, *rig.global, b), float4{points[b].x, points[b].y, points[b].z, 0.0f}), 1e-6f) << b;
        sum = Add(sum, points[b], h.m_HumanBoneMass[b]);
        mass += h.m_HumanBoneMass[b];
    }
    const xform body = ComputeBodyX(h, *rig.global);
    // Dividing by the summed mass keeps this a mean even where the shares do not add up to exactly
    // 1.
    EXPECT_LE(Distance(body.t, Scale(sum, 1.0f / mass)), 1e-5f);
    EXPECT_TRUE(AngleBetween(body.q, float4{0.0f, 0.0f, 0.0f, 1.0f}) < 1e-5f);
    EXPECT_EQ(body.s.x, 1.0f);
}

TEST(HumanRetarget, MassPointsOfAbsentChestBones)
{
    Rig noChest;
    noChest.Unmap(kChest);
    // Without a chest, the spine's mass point leans far towards the arms: a tenth of the spine and
    // 0.45 of each upper arm, which add up to 1.
    const float3 spine = Add(Scale(P(kSpine), 0.1f), Scale(Add(P(kLeftUpperArm), P(kRightUpperArm)), 0.45f));
    EXPECT_LE(Distance(BoneMassPoint(*noChest.human, *noChest.global, kSpine), float4{spine.x, spine.y, spine.z, 0.0f}), 1e-6f);

    Rig noUpperChest;
    noUpperChest.Unmap(kUpperChest);
    // The chest takes over the rule of the absent upper chest, with its own position in the place
    // of that bone.
    const float3 chest = Scale(Add(Add(P(kChest), P(kNeck)), Add(P(kLeftShoulder), P(kRightShoulder))), 0.25f);
    EXPECT_LE(Distance(BoneMassPoint(*noUpperChest.human, *noUpperChest.global, kChest), float4{chest.x, chest.y, chest.z, 0.0f}), 1e-6f);
    // The upper chest stays unmapped, so both bones are absent now. The four-point rule needs the
    // neck, and the chest falls back to three points with the upper arms in place of the
    // shoulders.
    noUpperChest.Unmap(kNeck);
    const float3 chest3 = Scale(Add(Add(P(kChest), P(kLeftUpperArm)), P(kRightUpperArm)), 0.33333334f);
    EXPECT_LE(Distance(BoneMassPoint(*noUpperChest.human, *noUpperChest.global, kChest), float4{chest3.x, chest3.y, chest3.z, 0.0f}), 1e-6f);

    // No bone at all: the identity, not a division by zero.
    Rig none;
    // With every bone unmapped the total mass is zero, which is the divisor of the centre.
    for (int b = 0; b < kHumanBoneCount; ++b)
        none.Unmap(b);
    const xform body = ComputeBodyX(*none.human, *none.global);
    EXPECT_EQ(body.t.x, 0.0f);
    EXPECT_EQ(body.t.y, 0.0f);
    EXPECT_EQ(body.q.w, 1.0f);
}

TEST(HumanRetarget, AbsentBonesHandTheirMusclesOn)
{
    struct Case
    {
        std::initializer_list<int> absent;
        int muscle;
        // With chest and upper chest both absent, spine muscle 2 gets 3 + 6 + 0.5 · 9 = 13.5: all
        // of the chest's value and half of the upper chest's. For an absent left shoulder, muscle
        // 39 becomes 40 + 0.15 · 38 = 45.7. Rows that expect 0 check that a muscle handed on is
        // also cleared, so it cannot count twice.
        float expected;
    };
    // Muscle i starts at i + 1.
    const Case cases[] = {
        {{kChest}, 0, 1.0f + 4.0f},               // Spine += Chest
        {{kChest}, 3, 0.0f},
        {{kUpperChest}, 4, 5.0f + 0.5f * 8.0f},   // Chest += ½ UpperChest
        {{kUpperChest}, 7, 0.0f},
        {{kChest, kUpperChest}, 2, 3.0f + 6.0f + 0.5f * 9.0f},
        {{kNeck}, 13, 14.0f + 11.0f},             // Head += Neck
        {{kLeftShoulder}, 39, 40.0f + 0.15f * 38.0f},
        {{kLeftShoulder}, 40, 41.0f + 0.28125f * 39.0f},
        {{kRightShoulder}, 48, 49.0f + 0.15f * 47.0f},
        {{kRightShoulder}, 47, 0.0f},
        {{}, 5, 6.0f},
    };
    for (const Case& c : cases)
    {
        // Unmapping lasts as long as the rig does, so each case needs a new one.
        Rig rig;
        for (int b : c.absent)
            rig.Unmap(b);
        HumanPose pose;
        for (int i = 0; i < kHumanMuscleCount; ++i)
            pose.m_DoFArray[i] = float(i + 1);
        AbsorbMissingBoneMuscles(*rig.human, pose);
        EXPECT_FLOAT_EQ(pose.m_DoFArray[c.muscle], c.expected) << "muscle " << c.muscle;
    }
}

TEST(HumanRetarget, BodyRotationFollowsTheWholePose)
{
    Rig rig;
    EXPECT_LT(AngleBetween(ComputeBodyRotation(*rig.human, *rig.global), float4{0.0f, 0.0f, 0.0f, 1.0f}), 1e-5f);
    // The last rotation, −3 radians or about −172 degrees, lies close to a half turn, where w is
    // almost zero and the sign of the quaternion is easily lost.
    for (const float4& R : {AxisAngle(0, 1, 0, 2.5f), AxisAngle(1, 2, -1, 0.9f), AxisAngle(0, 0, 1, -3.0f)})
    {
        rig.ResetToReference();
        // Turning the node at index 0 carries the whole body with it, so the body rotation must
        // come out as R itself.
        rig.local->m_X[0].q = R;
        rig.Globalize();
        const float4 q = ComputeBodyRotation(*rig.human, *rig.global);
        EXPECT_LT(AngleBetween(q, R), 2e-5f);
        const float c[4] = {q.x, q.y, q.z, q.w};
        float largest = 0.0f;
        // Finds the component of largest magnitude and keeps its sign, which must not be negative.
        // This fixes which of q and −q is returned: for −3 radians about z, z is −0.997 and w is
        // 0.071, so the negated quaternion is expected.
        for (float v : c)
            largest = std::fabs(v) > std::fabs(largest) ? v : largest;
        EXPECT_GE(largest, 0.0f);
    }
}

TEST(HumanRetarget, DefaultHints)
{
    Rig rig;
    rig.human->m_Scale = 2.0f;
    const float4 leftHint = DefaultHintPosition(*rig.human, *rig.global, kLeftHandGoal);
    const float4 rightHint = DefaultHintPosition(*rig.human, *rig.global, kRightHandGoal);
    // The default hint of a hand is the elbow's present position. Twelve bytes cover x, y and z
    // and leave the fourth component out.
    EXPECT_EQ(std::memcmp(&leftHint, &rig.global->m_X[rig.Node(kLeftLowerArm)].t, 12), 0);
    EXPECT_EQ(std::memcmp(&rightHint, &rig.global->m_X[rig.Node(kRightLowerArm)].t, 12), 0);
    // Identity frames: the foot's y axis is up, so the hint lies half a unit below the knee.
    const float4 hint = DefaultHintPosition(*rig.human, *rig.global, kLeftFootGoal);
    const float3 knee = rig.Pos(kLeftLowerLeg);
    EXPECT_NEAR(hint.x, knee.x, 1e-6f);
    // The distance is a quarter of the human's scale, here 0.25 · 2 = 0.5.
    EXPECT_NEAR(hint.y, knee.y - 0.5f, 1e-6f);
    EXPECT_NEAR(Distance(hint, float4{knee.x, knee.y, knee.z, 0.0f}), 0.25f * rig.human->m_Scale, 1e-6f);
}

TEST(HumanRetarget, TranslationOffsetsMoveBonesInTheirParentsFrame)
{
    Rig rig;
    rig.human->m_Scale = 2.0f;
    rig.human->m_HasTDoF = true;
    HumanPose pose;
    // Offsets are given for a human of scale 1. With scale 2 this becomes (0.02, 0.04, 0), added
    // to the spine's reference translation, whose height is 0.1.
    pose.m_TDoFArray[0] = float4{0.01f, 0.02f, 0.0f, 0.0f}; // Spine, under the Hips
    pose.m_TDoFArray[3] = float4{0.05f, 0.0f, 0.0f, 0.0f};  // Neck, under UpperChest
    // The turned hips show which frame is used: the stored local translation must still read 0.02
    // along x, although that axis now points elsewhere in the world.
    rig.local->m_X[rig.Node(kHips)].q = AxisAngle(0, 1, 0, 0.5f * humanoid_test::kPi);
    rig.Globalize();
    // The neck's parent in the human hierarchy is now absent, so no frame is left for its offset.
    rig.Unmap(kUpperChest);
    TDoFToSkeleton(*rig.human, pose, *rig.reference, *rig.local, *rig.global);
    // The Hips turned a quarter about y: +x of its frame is −z.
    const float3 spine = rig.local->m_X[rig.Node(kSpine)].t;
    EXPECT_NEAR(spine.x, 0.02f, 1e-6f);
    EXPECT_NEAR(spine.y, 0.1f + 0.04f, 1e-6f);
    EXPECT_NEAR(spine.z, 0.0f, 1e-6f);
    // With UpperChest unmapped the Neck offset is skipped.
    const float3 neck = rig.local->m_X[rig.Node(kNeck)].t;
    // All three coordinates must match the reference bit for bit, so a skipped offset adds nothing
    // at all.
    EXPECT_EQ(std::memcmp(&neck, &rig.reference->m_X[rig.Node(kNeck)].t, 12), 0);
}

/// A pose with a few muscles, a turned and moved root and goals.
HumanPose SamplePose()
{
    // The muscles set below belong to the torso, head, a leg and the arms, so the limbs are not
    // symmetric and the body centre differs from that of the T-pose.
    HumanPose pose;
    pose.m_DoFArray[0] = 0.2f;
    pose.m_DoFArray[14] = -0.3f;
    pose.m_DoFArray[21] = 0.4f;
    pose.m_DoFArray[42] = 0.5f;
    pose.m_DoFArray[51] = -0.2f;
    pose.m_RootX.t = float3{0.3f, 0.9f, -0.2f, 0.0f};
    pose.m_RootX.q = AxisAngle(0, 1, 0, 0.7f);
    for (int g = 0; g < kHumanGoalCount; ++g)
        pose.m_GoalArray[g].m_X.t = float3{0.1f * float(g), 0.5f, 0.0f, 0.0f};
    return pose;
}

TEST(HumanRetarget, RetargetPlacesTheBodyCentreOnThePlacedRoot)
{
    Rig rig;
    rig.human->m_Scale = 1.5f;
    const HumanPose source = SamplePose();
    xform avatarX;
    avatarX.t = float3{2.0f, 0.0f, 1.0f, 0.0f};
    avatarX.q = AxisAngle(0, 1, 0, -0.4f);
    HumanPose work;
    // The null pointer means there is no separate detail pose, so the joints take their muscles
    // from the source itself.
    RetargetTo(*rig.human, source, nullptr, avatarX, work, *rig.local, *rig.global);
    // The global pose is rebuilt from the final local one, so the centre below is measured on the
    // skeleton the retarget really left behind.
    rig.Globalize();
    const xform body = ComputeBodyX(*rig.human, *rig.global);
    // The body centre depends on all bones and is computed here from the finished skeleton. It can
    // only match if the hips were moved to make up for the posed limbs.
    EXPECT_LE(Distance(body.t, work.m_RootX.t), 1e-5f);
    EXPECT_LT(AngleBetween(body.q, work.m_RootX.q), 1e-4f);
    // The root is scaled, then placed.
    const xform expectedRoot = math::MulXform(avatarX, xform{float3{0.45f, 1.35f, -0.3f, 0.0f}, source.m_RootX.q, source.m_RootX.s});
    // Scaling comes before the avatar's placement: (0.3, 0.9, −0.2) · 1.5 = (0.45, 1.35, −0.3),
    // and the avatar's own translation is not scaled. In the other order the avatar would move by
    // 1.5 times its offset.
    EXPECT_LE(Distance(work.m_RootX.t, expectedRoot.t), 1e-6f);
    // Foot goals are lowered by the foot's length along their own −x.
    const xform left = math::MulXform(avatarX, xform{float3{0.0f, 0.75f, 0.0f, 0.0f}, source.m_GoalArray[0].m_X.q, source.m_GoalArray[0].m_X.s});
    // The foot's length of 0.1 is taken along the goal's axis after placement, so it turns with
    // the avatar. The goal's height of 0.5 was scaled to 0.75 first, while the 0.1 is not
    // multiplied by the scale.
    const float4 down = math::RotateVector(left.q, float4{-0.1f, 0.0f, 0.0f, 0.0f});
    EXPECT_LE(Distance(work.m_GoalArray[0].m_X.t, float3{left.t.x + down.x, left.t.y + down.y, left.t.z + down.z, 0.0f}), 1e-6f);
    // The muscles reached the joints.
    const float4 m = GetJointMuscles(*rig.skeleton, *rig.local, rig.Node(kLeftLowerArm));
    // Reading the muscles back from the joint undoes the conversion: 0.5 in muscle 42 returns as
    // the z muscle of the left lower arm.
    EXPECT_NEAR(m.z, 0.5f, 1e-4f);
}

TEST(HumanRetarget, DetailPoseGivesTheJointsAndTranslationOffsetsAreUnreadWithoutTheFlag)
{
    Rig rig;
    HumanPose placement = SamplePose();
    HumanPose detail = SamplePose();
    // The placement pose has 0.5 here, so the −0.6 read back below proves that the joints follow
    // the detail pose.
    detail.m_DoFArray[42] = -0.6f;
    HumanPose work;
    RetargetTo(*rig.human, placement, &detail, xform(), work, *rig.local, *rig.global);
    EXPECT_NEAR(GetJointMuscles(*rig.skeleton, *rig.local, rig.Node(kLeftLowerArm)).z, -0.6f, 1e-4f);
    const xform hips = rig.local->m_X[rig.Node(kHips)];

    // Offsets that are not numbers change nothing while the human has none.
    for (float4& offset : placement.m_TDoFArray)
        offset = float4{NAN, NAN, NAN, NAN};
    for (float4& offset : detail.m_TDoFArray)
        offset = float4{NAN, NAN, NAN, NAN};
    // NaN spreads through any sum or product it enters, so a single offset that was read would
    // show in the translations. The flag m_HasTDoF keeps its default, false.
    RetargetTo(*rig.human, placement, &detail, xform(), work, *rig.local, *rig.global);
    for (UInt32 i = 0; i < rig.local->m_Count; ++i)
    {
        EXPECT_TRUE(std::isfinite(rig.local->m_X[i].t.x) && std::isfinite(rig.local->m_X[i].t.y)) << i;
    }
    // The hips are placed last from the body centre, which draws on the other bones, so equal
    // bytes here speak for more than one bone.
    EXPECT_EQ(std::memcmp(&hips, &rig.local->m_X[rig.Node(kHips)], sizeof hips), 0);

    // The work pose may be the placement pose itself.
    HumanPose same = SamplePose();
    // Input and output are the same object, so the retarget must not read a source value after
    // overwriting it. Afterwards the root of this pose is the placed one.
    RetargetTo(*rig.human, same, nullptr, xform(), same, *rig.local, *rig.global);
    rig.Globalize();
    EXPECT_LE(Distance(ComputeBodyX(*rig.human, *rig.global).t, same.m_RootX.t), 1e-5f);
}
}

namespace
{
/// Double-precision rotations and chains, independent of the kernels' float math.
struct DQuat
{
    // The defaults make the identity, so bones and chains that are never assigned stay unrotated.
    double x = 0, y = 0, z = 0, w = 1;
};
struct DVec
{
    double x = 0, y = 0, z = 0;
};
// Hamilton product: the result applies b first and then a. A chain is therefore built as parent
// times local.
DQuat DMul(const DQuat& a, const DQuat& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
DVec DRotate(const DQuat& q, const DVec& v)
{
    // The vector is treated as a quaternion with w = 0 and multiplied by q and its conjugate. The
    // conjugate equals the inverse only for a unit q, and nothing here normalises it.
    const DQuat p = DMul(DMul(q, DQuat{v.x, v.y, v.z, 0}), DQuat{-q.x, -q.y, -q.z, q.w});
    return {p.x, p.y, p.z};
}
// The axis must have length 1, or the result is not a unit quaternion and DRotate would scale what
// it rotates.
DQuat DAxisAngle(double x, double y, double z, double angle)
{
    return {x * std::sin(angle / 2), y * std::sin(angle / 2), z * std::sin(angle / 2), std::cos(angle / 2)};
}

struct RetargetCase
{
    const char* what;
    // −1 marks an unused entry, so a case can drive no muscle, one or two; the bones below follow
    // the same rule.
    int muscles[2];
    float values[2];
    int bones[2]; // the bones those muscles turn, with their rotations below
    DQuat rotations[2];
};

TEST(HumanRetarget, MusclePosesReachTheHandComputedSkeleton)
{
    const double pi = 3.14159265358979323846;
    const RetargetCase cases[] = {
        {"T-pose", {-1, -1}, {0, 0}, {-1, -1}, {}},
        // "Left/Right Forearm Stretch" at 1 with ±90° limits: each elbow bends 90° about its z axis.
        {"elbows bent", {42, 51}, {1.0f, 1.0f}, {kLeftLowerArm, kRightLowerArm}, {DAxisAngle(0, 0, 1, pi / 2), DAxisAngle(0, 0, 1, pi / 2)}},
        // "Spine Twist Left-Right" at 1 with ±30° limits: the spine turns 30° about its x axis.
        {"spine twist", {2, -1}, {1.0f, 0}, {kSpine, -1}, {DAxisAngle(1, 0, 0, pi / 6), DQuat()}},
    };
    for (const RetargetCase& c : cases)
    {
        Rig rig;
        for (int bone : {kLeftLowerArm, kRightLowerArm})
        {
            // A muscle value of 1 stands for the upper limit, so these limits make it a bend of
            // exactly 90 degrees. They must be in place before the retarget converts muscles to
            // rotations.
            rig.AxesOf(bone).m_Limit.m_Min.z = -0.5f * humanoid_test::kPi;
            rig.AxesOf(bone).m_Limit.m_Max.z = 0.5f * humanoid_test::kPi;
        }
        rig.AxesOf(kSpine).m_Limit.m_Min.x = -humanoid_test::kPi / 6.0f;
        rig.AxesOf(kSpine).m_Limit.m_Max.x = humanoid_test::kPi / 6.0f;
        HumanPose pose;
        for (int i = 0; i < 2; ++i)
            if (c.muscles[i] >= 0)
                pose.m_DoFArray[c.muscles[i]] = c.values[i];
        pose.m_RootX.t = float3{0.0f, 1.0f, 0.0f, 0.0f};
        HumanPose work;
        RetargetTo(*rig.human, pose, nullptr, xform(), work, *rig.local, *rig.global);
        rig.Globalize();

        // By hand: every bone's rotation relative to its parent, then the chains from the hips.
        DQuat local[kHumanBoneCount];
        for (int i = 0; i < 2; ++i)
            if (c.bones[i] >= 0)
                local[c.bones[i]] = c.rotations[i];
        DQuat rotation[kHumanBoneCount];
        DVec position[kHumanBoneCount];
        // Walking up by index relies on each parent having a lower index than its child; otherwise
        // the parent's rotation and position would still be at their defaults. The hips, at index
        // 0, stay at the origin without rotation.
        for (int b = 1; b < kHumanBoneCount; ++b)
        {
            const int parent = humanoid_test::ParentBone(b);
            const float3 t = rig.reference->m_X[rig.Node(b)].t;
            const DVec offset = DRotate(rotation[parent], DVec{t.x, t.y, t.z});
            position[b] = {position[parent].x + offset.x, position[parent].y + offset.y, position[parent].z + offset.z};
            // Stored after the position is computed from the parent: a bone's own turn moves its
            // children but not its own joint.
            rotation[b] = DMul(rotation[parent], local[b]);
        }
        const xform& hips = rig.global->m_X[rig.Node(kHips)];
        // The retarget moves and turns the hips to put the body centre on the root, while the
        // chains above start at the origin. The conjugate undoes the hips' rotation, so both sides
        // are compared in the hips' frame.
        const float4 toHips = float4{-hips.q.x, -hips.q.y, -hips.q.z, hips.q.w};
        // Hands, feet and head end long chains, so an error in any bone on the way to them adds up
        // in their positions.
        for (int b : {kLeftHand, kRightHand, kLeftFoot, kRightFoot, kHead, kLeftLowerArm})
        {
            const float3& g = rig.global->m_X[rig.Node(b)].t;
            const float4 rel = math::RotateVector(toHips, float4{g.x - hips.t.x, g.y - hips.t.y, g.z - hips.t.z, 0.0f});
            EXPECT_NEAR(rel.x, position[b].x, 1e-4) << c.what << " bone " << b;
            EXPECT_NEAR(rel.y, position[b].y, 1e-4) << c.what << " bone " << b;
            EXPECT_NEAR(rel.z, position[b].z, 1e-4) << c.what << " bone " << b;
        }
        for (int b : {kLeftLowerArm, kRightLowerArm, kSpine, kLeftHand, kChest})
        {
            const float4 rel = math::QuatMul(toHips, rig.global->m_X[rig.Node(b)].q);
            const DQuat& e = rotation[b];
            // The factor turns radians into degrees, so a deviation of up to 0.05 degrees is
            // accepted between the kernels' float results and the double chain.
            EXPECT_LT(AngleBetween(rel, float4{float(e.x), float(e.y), float(e.z), float(e.w)}) * 57.29578f, 0.05f) << c.what << " bone " << b;
        }
        // The body centre lies on the pose's root.
        EXPECT_LE(Distance(ComputeBodyX(*rig.human, *rig.global).t, work.m_RootX.t), 1e-5f) << c.what;
    }
}
}

namespace
{
TEST(HumanRetarget, FingersAreSetOnlyForTheHandsTheHumanHas)
{
    Rig rig;
    // A spare node stands in for the left thumb's first phalanx.
    Hand* hand = AllocateBlobRecord<Hand>(&rig.arena);
    // The pose sets no jaw muscle, so any turn of this node can only come from the thumb.
    hand->m_HandBoneIndex[0] = rig.Node(kJaw);
    HumanPose pose;
    pose.m_LeftHandPose.m_DoFArray[0] = 0.5f;
    struct Case
    {
        // Both the flag and a mapped hand are needed for a turn. The case with the flag but no
        // hand checks that a null hand is skipped instead of followed.
        bool has;
        bool mapped;
        bool turned;
    };
    for (const Case& c : {Case{false, true, false}, Case{true, false, false}, Case{true, true, true}})
    {
        rig.human->m_HasLeftHand = c.has;
        rig.human->m_LeftHand.Set(c.mapped ? hand : nullptr);
        // Starts each round from the reference, so a turn from an earlier case cannot be taken for
        // one from this case.
        rig.ResetToReference();
        MusclesToSkeleton(*rig.human, pose, *rig.local);
        const float4 q = rig.local->m_X[rig.Node(kJaw)].q;
        // w is the cosine of half the angle, so below 0.999 means the node turned by more than
        // about 5 degrees; rounding alone cannot reach that.
        EXPECT_EQ(q.w < 0.999f, c.turned) << c.has << " " << c.mapped;
    }
}
}
