// Humanoid inverse kinematics on the test humanoid: look-at stages with their weights and the
// clamp, goal positions with stretch and hints, goal rotations, and the inputs that do nothing.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Animation/Quorrel/HumanIK.h"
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
using solver::V3;

using humanoid_test::kPi;
// Multiplying by this turns radians into degrees; dividing goes back, as the clamp test does with
// its 115 degrees.
const float kDegrees = 57.29578f;

/// The rig with the head's look axis (−y of its frame) facing forward (+z).
struct LookRig : Rig
{
    LookRig()
    {
        // A turn of −90° about x carries (0, −1, 0) to (0, 0, 1), so with the head unrotated
        // HeadLook returns straight forward.
        AxesOf(kHead).m_PostQ = AxisAngle(1, 0, 0, -0.5f * kPi);
        ResetToReference();
    }
    V3 HeadLook()
    {
        // Solve writes the local pose, so the global one is rebuilt here before it is read. The
        // look axis belongs to the bone's frame including m_PostQ, not to the bone's bare
        // rotation.
        Globalize();
        const float4 frame = solver::QNormalize(solver::QMul(global->m_X[Node(kHead)].q, AxesOf(kHead).m_PostQ));
        return solver::Rotate(frame, solver::MakeV3(0.0f, -1.0f, 0.0f));
    }
    void Solve(HumanPose& pose) { SolveHumanIK(*human, pose, *local, *global, *scratch); }
    // Compares local rotations, so a turn inherited from a parent is not counted. That is what
    // lets the tests add up the turns of several bones in one chain.
    float TurnOf(int bone, const float4& before) { return AngleBetween(local->m_X[Node(bone)].q, before) * kDegrees; }
};

// The cross length and the dot product both scale with the lengths of a and b, so neither has to
// be normalised. The result runs from 0 to 180 and stays precise near both ends: (0, 0, 1) against
// (0.8, 0.4, 1.5) gives atan2(0.894, 1.5), about 30.8 degrees.
float AngleBetweenVectors(const V3& a, const V3& b)
{
    return std::atan2(solver::Length(solver::Cross(a, b)), solver::Dot(a, b)) * kDegrees;
}

TEST(HumanIK, NoWeightChangesNothing)
{
    LookRig rig;
    HumanPose pose;
    // Positions are given but no weight is set, so a stage that acted on a position without asking
    // for its weight would move bones.
    pose.m_LookAtPosition = float4{1.0f, 2.0f, 3.0f, 0.0f};
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X.t = float3{0.5f, 0.5f, 0.5f, 0.0f};
    // Takes the pose away from the reference, so a solver that rebuilt bones from the reference
    // would be noticed as well.
    rig.local->m_X[rig.Node(kLeftLowerArm)].q = AxisAngle(0, 1, 0, 0.3f);
    rig.Globalize();
    const size_t bytes = sizeof(xform) * rig.local->m_Count;
    std::vector<xform> before(rig.local->m_X.Get(), rig.local->m_X.Get() + rig.local->m_Count);
    rig.Solve(pose);
    // Bytes are compared, not angles: even renormalising an untouched quaternion could change its
    // last bits and fail here.
    EXPECT_EQ(std::memcmp(before.data(), rig.local->m_X.Get(), bytes), 0);
}

TEST(HumanIK, HeadAndEyesLookAtTheTarget)
{
    // A target up, left and forward of the head.
    const float3 head = humanoid_test::TPosePosition(kHead);
    const float4 target{head.x + 0.8f, head.y + 0.4f, head.z + 1.5f, 0.0f};
    {
        LookRig rig;
        rig.Unmap(kLeftEye);
        rig.Unmap(kRightEye);
        HumanPose pose;
        pose.m_LookAtPosition = target;
        // The look-at weight holds clamp, body, head and eyes in x, y, z and w; this block turns
        // on the head stage alone.
        pose.m_LookAtWeight = float4{0.0f, 0.0f, 1.0f, 0.0f};
        const float4 neckBefore = rig.local->m_X[rig.Node(kNeck)].q;
        const V3 lookBefore = rig.HeadLook();
        rig.Solve(pose);
        // Measured from the head's position after the solve, because the neck's turn carries the
        // head along. The total below starts from the T-pose head instead, since it describes the
        // turn asked for at the start.
        const V3 wanted = solver::ToV3(target) - solver::ToV3(rig.Pos(kHead));
        EXPECT_LT(AngleBetweenVectors(rig.HeadLook(), wanted), 0.01f);
        // The neck takes about half of the turn.
        const float total = AngleBetweenVectors(lookBefore, solver::ToV3(target) - solver::ToV3(head));
        // The whole turn is about 30.8 degrees, so the neck may take roughly 13 to 18 of them.
        EXPECT_NEAR(rig.TurnOf(kNeck, neckBefore) / total, 0.5f, 0.08f);
    }
    {
        LookRig rig;
        HumanPose pose;
        pose.m_LookAtPosition = target;
        pose.m_LookAtWeight = float4{0.0f, 0.0f, 0.0f, 1.0f};
        rig.Solve(pose);
        rig.Globalize();
        for (int eye : {kLeftEye, kRightEye})
        {
            const xform& g = rig.global->m_X[rig.Node(eye)];
            // An eye looks along +x of its frame, unlike the head with its −y. The wanted
            // direction starts at each eye's own position, so the two eyes converge on the target
            // instead of staying parallel.
            const V3 axis = solver::XAxis(solver::QNormalize(solver::QMul(g.q, rig.AxesOf(eye).m_PostQ)));
            EXPECT_LT(AngleBetweenVectors(axis, solver::ToV3(target) - solver::ToV3(g.t)), 0.01f) << eye;
        }
    }
}

TEST(HumanIK, BodyWeightTurnsSpineChestAndUpperChestByHalfAndQuarters)
{
    LookRig rig;
    const float3 head = humanoid_test::TPosePosition(kHead);
    HumanPose pose;
    // Equal offsets in x and z at head height ask for a level turn of atan2(3, 3) = 45 degrees.
    pose.m_LookAtPosition = float4{head.x + 3.0f, head.y, head.z + 3.0f, 0.0f};
    pose.m_LookAtWeight = float4{0.0f, 1.0f, 0.0f, 0.0f};
    const float4 identity{0.0f, 0.0f, 0.0f, 1.0f};
    rig.Solve(pose);
    const float spine = rig.TurnOf(kSpine, identity), chest = rig.TurnOf(kChest, identity), upper = rig.TurnOf(kUpperChest, identity);
    const float total = spine + chest + upper;
    // The tolerance is wide because turning the spine also moves the head, which changes the angle
    // to the target. Shares of one half and two quarters of 45 degrees are 22.5, 11.25 and 11.25.
    EXPECT_NEAR(total, 45.0f, 3.0f);
    EXPECT_NEAR(spine / total, 0.5f, 0.03f);
    EXPECT_NEAR(chest / total, 0.25f, 0.03f);
    EXPECT_NEAR(upper / total, 0.25f, 0.03f);
    // The head's own weight is zero, so its look direction reaches the target only by being
    // carried by the three bones below it.
    EXPECT_LT(AngleBetweenVectors(rig.HeadLook(), solver::ToV3(pose.m_LookAtPosition) - solver::ToV3(rig.Pos(kHead))), 0.01f);
    // Half the weight leaves part of the turn undone.
    LookRig half;
    // A second rig is needed because the first already holds the solved turn. The bound of 0.75
    // only asks for a clearly smaller turn, not for exactly half.
    pose.m_LookAtWeight = float4{0.0f, 0.5f, 0.0f, 0.0f};
    half.Solve(pose);
    EXPECT_LT(half.TurnOf(kSpine, identity) + half.TurnOf(kChest, identity) + half.TurnOf(kUpperChest, identity), 0.75f * total);
}

TEST(HumanIK, ClampSoftensTheTurnTowardsItsCone)
{
    struct Case
    {
        float clampWeight, turnDegrees;
    };
    // The target stays at 115 degrees while the clamp weight rises. Weight 0 lets the full turn
    // through, and the effect is not linear: going from 0 to 0.5 removes about 35 degrees, going
    // from 0.8 to 1 only 2.5.
    const Case cases[] = {{0.0f, 115.0f}, {0.5f, 79.8f}, {0.8f, 59.5f}, {1.0f, 57.0f}};
    for (const Case& c : cases)
    {
        LookRig rig;
        // Without neck and eyes, and with no body weight, the head bone makes the whole turn, so
        // the measured angle is the clamped angle itself.
        rig.Unmap(kNeck);
        rig.Unmap(kLeftEye);
        rig.Unmap(kRightEye);
        const float3 head = humanoid_test::TPosePosition(kHead);
        const float a = 115.0f / kDegrees;
        HumanPose pose;
        // At 115 degrees the offset is about (1.81, 0, −0.85): level with the head and slightly
        // behind it.
        pose.m_LookAtPosition = float4{head.x + 2.0f * std::sin(a), head.y, head.z + 2.0f * std::cos(a), 0.0f};
        pose.m_LookAtWeight = float4{c.clampWeight, 0.0f, 1.0f, 0.0f};
        const V3 before = rig.HeadLook();
        rig.Solve(pose);
        EXPECT_NEAR(AngleBetweenVectors(before, rig.HeadLook()), c.turnDegrees, 0.15f) << c.clampWeight;
    }
}

TEST(HumanIK, LookTargetAtTheHeadLeavesTheBones)
{
    LookRig rig;
    // The eyes sit away from the head's origin and would still have a valid direction to this
    // target, so they are taken out.
    rig.Unmap(kLeftEye);
    rig.Unmap(kRightEye);
    HumanPose pose;
    // The direction from head to target has zero length and cannot be normalised. All weights are
    // full, so only the handling of that case can keep the bones still.
    pose.m_LookAtPosition = solver::ToFloat4(solver::ToV3(rig.Pos(kHead)));
    pose.m_LookAtWeight = float4{1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<xform> before(rig.local->m_X.Get(), rig.local->m_X.Get() + rig.local->m_Count);
    rig.Solve(pose);
    for (UInt32 i = 0; i < rig.local->m_Count; ++i)
        EXPECT_LT(AngleBetween(before[i].q, rig.local->m_X[i].q), 1e-6f) << i;
}

TEST(HumanIK, GoalsReachStretchByTheirLimbAndClampTheirWeights)
{
    // A reachable hand goal (the elbow slightly bent about its bending axis first) is reached.
    {
        LookRig rig;
        // A straight arm does not tell which way the elbow folds; this bend of about 23 degrees
        // gives it a plane.
        rig.local->m_X[rig.Node(kLeftLowerArm)].q = AxisAngle(0, 0, 1, 0.4f);
        rig.Globalize();
        HumanPose pose;
        pose.m_GoalArray[kLeftHandGoal].m_X.t = float3{-0.5f, 1.3f, 0.3f, 0.0f};
        pose.m_GoalArray[kLeftHandGoal].m_WeightT = 1.0f;
        rig.Solve(pose);
        rig.Globalize();
        EXPECT_LE(Distance(rig.Pos(kLeftHand), pose.m_GoalArray[kLeftHandGoal].m_X.t), 1e-4f);
    }
    // Out of reach: each limb lengthens by its own allowance.
    LookRig rig;
    // Differs from the arm's default of 0.05, so the two checks below expect factors of 1.05 and
    // 1.2 and would fail if the limbs used each other's allowance.
    rig.human->m_LegStretch = 0.2f;
    const float arm = Distance(rig.Pos(kRightUpperArm), rig.Pos(kRightHand));
    const float leg = Distance(rig.Pos(kLeftUpperLeg), rig.Pos(kLeftFoot));
    HumanPose pose;
    pose.m_GoalArray[kRightHandGoal].m_X.t = float3{5.0f, 1.5f, 0.0f, 0.0f};
    pose.m_GoalArray[kRightHandGoal].m_WeightT = 2.0f;
    pose.m_GoalArray[kLeftFootGoal].m_X.t = float3{-0.1f, -5.0f, 0.0f, 0.0f};
    pose.m_GoalArray[kLeftFootGoal].m_WeightT = 1.0f;
    // A goal that is not a number is skipped.
    pose.m_GoalArray[kRightFootGoal].m_X.t = float3{NAN, 0.0f, 0.0f, 0.0f};
    // Full weights on the NaN position and the NaN hint mean that a weight test alone would not
    // skip them.
    pose.m_GoalArray[kRightFootGoal].m_WeightT = 1.0f;
    pose.m_GoalArray[kRightFootGoal].m_HintT = float4{NAN, 0.0f, 0.0f, 0.0f};
    pose.m_GoalArray[kRightFootGoal].m_HintWeightT = 1.0f;
    rig.Solve(pose);
    rig.Globalize();
    EXPECT_NEAR(Distance(rig.Pos(kRightUpperArm), rig.Pos(kRightHand)), arm * 1.05f, 1e-4f);
    EXPECT_NEAR(Distance(rig.Pos(kLeftUpperLeg), rig.Pos(kLeftFoot)), leg * 1.2f, 1e-4f);
    // An exact 1 means the lower leg kept its identity rotation; a NaN that leaked into it would
    // fail the comparison too.
    EXPECT_EQ(rig.local->m_X[rig.Node(kRightLowerLeg)].q.w, 1.0f);

    // Weight 2 acts as 1.
    LookRig one;
    one.human->m_LegStretch = 0.2f;
    pose.m_GoalArray[kRightHandGoal].m_WeightT = 1.0f;
    one.Solve(pose);
    EXPECT_EQ(std::memcmp(one.local->m_X.Get(), rig.local->m_X.Get(), sizeof(xform) * rig.local->m_Count), 0);
}

TEST(HumanIK, GoalRotationGivesTheEndBoneItsFrameAndAHintBendsTheKnee)
{
    LookRig rig;
    // The hint swings the knee around the line from hip to foot, so the knee must lie off that
    // line for the swing to move it.
    rig.local->m_X[rig.Node(kLeftLowerLeg)].q = AxisAngle(1, 0, 0, 0.5f);
    rig.Globalize();
    HumanPose pose;
    HumanGoal& hand = pose.m_GoalArray[kRightHandGoal];
    hand.m_X.q = AxisAngle(0.3f, 1.0f, 0.2f, 1.1f);
    // Only the rotation weight is set, so the hand must turn without its goal position being used.
    // The foot below likewise has a hint weight but no position weight.
    hand.m_WeightR = 1.0f;
    HumanGoal& foot = pose.m_GoalArray[kLeftFootGoal];
    foot.m_HintT = float4{-1.0f, 0.55f, 0.0f, 0.0f};
    foot.m_HintWeightT = 1.0f;
    const float3 kneeBefore = rig.Pos(kLeftLowerLeg);
    const float3 footBefore = rig.Pos(kLeftFoot);
    rig.Solve(pose);
    rig.Globalize();
    // The goal rotation describes the bone's frame including m_PostQ, so the bare global rotation
    // would not match it.
    const float4 frame = solver::QNormalize(solver::QMul(rig.global->m_X[rig.Node(kRightHand)].q, rig.AxesOf(kRightHand).m_PostQ));
    EXPECT_LT(AngleBetween(frame, hand.m_X.q), 1e-4f);
    // The knee swings out towards −x about the hip-to-foot axis; the foot stays.
    EXPECT_LT(rig.Pos(kLeftLowerLeg).x, kneeBefore.x - 0.1f);
    EXPECT_LE(Distance(rig.Pos(kLeftFoot), footBefore), 1e-4f);
}
}
