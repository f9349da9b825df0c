// Limb twist on the test humanoid (identity axes: the arms lie along x, their twist axis).
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Animation/Quorrel/Axes.h"
#include "Runtime/Animation/Quorrel/LimbTwist.h"
#include "Runtime/Animation/Quorrel/SolverMath.h"
#include "Tests/Runtime/Animation/Quorrel/HumanoidRigSupport.h"

namespace
{
using namespace quorrel;
using humanoid_test::AngleBetween;
using humanoid_test::AxisAngle;
using humanoid_test::Rig;

// Recomputes the global pose first, so the result follows the latest edit of the local one. It is
// returned by value, which keeps a rotation taken before a solver call intact when the next call
// overwrites the global pose.
float4 GlobalRotation(Rig& rig, int bone)
{
    rig.Globalize();
    return rig.global->m_X[rig.Node(bone)].q;
}

TEST(LimbTwist, SegmentKeepsItsShareAndTheChildTakesTheRest)
{
    struct Case
    {
        float factor, segment, child;
    };
    // The segment gets factor times the 0.8 rad twist and the child the remainder: 0.25 gives 0.2
    // and 0.6. The two add up to 0.8 in each row, which is why the hand's global rotation can stay
    // where it was.
    const Case cases[] = {{0.25f, 0.2f, 0.6f}, {1.0f, 0.8f, 0.0f}, {0.0f, 0.0f, 0.8f}, {0.5f, 0.4f, 0.4f}};
    for (const Case& c : cases)
    {
        Rig rig;
        rig.local->m_X[rig.Node(kLeftLowerArm)].q = AxisAngle(1, 0, 0, 0.8f);
        const float4 childBefore = GlobalRotation(rig, kLeftHand);
        ScaleSegmentTwist(*rig.human, *rig.local, *rig.scratch, kLeftLowerArm, kLeftHand, c.factor);
        EXPECT_LT(AngleBetween(rig.local->m_X[rig.Node(kLeftLowerArm)].q, AxisAngle(1, 0, 0, c.segment)), 2e-5f) << c.factor;
        EXPECT_LT(AngleBetween(rig.local->m_X[rig.Node(kLeftHand)].q, AxisAngle(1, 0, 0, c.child)), 2e-5f) << c.factor;
        EXPECT_LT(AngleBetween(GlobalRotation(rig, kLeftHand), childBefore), 2e-5f) << c.factor;
    }
}

TEST(LimbTwist, SwingStaysAndAnUntwistedSegmentChangesNothing)
{
    Rig rig;
    const SInt32 segment = rig.Node(kRightUpperArm);
    // The muscle vector holds the twist in x and the swing in y and z. Scaling by 0.25 should turn
    // 0.8 into 0.2 and leave 0.3 and -0.2 alone.
    SetJointMuscles(*rig.skeleton, *rig.local, float4{0.8f, 0.3f, -0.2f, 0.0f}, segment);
    ScaleSegmentTwist(*rig.human, *rig.local, *rig.scratch, kRightUpperArm, kRightLowerArm, 0.25f);
    const float4 m = GetJointMuscles(*rig.skeleton, *rig.local, segment);
    EXPECT_NEAR(m.x, 0.2f, 2e-5f);
    EXPECT_NEAR(m.y, 0.3f, 2e-5f);
    EXPECT_NEAR(m.z, -0.2f, 2e-5f);

    // Here only the hand is twisted. The forearm has no twist to share, so the hand's own 0.8 must
    // not be pulled up into it.
    Rig child;
    child.local->m_X[child.Node(kLeftHand)].q = AxisAngle(1, 0, 0, 0.8f);
    const xform before[2] = {child.local->m_X[child.Node(kLeftLowerArm)], child.local->m_X[child.Node(kLeftHand)]};
    ScaleSegmentTwist(*child.human, *child.local, *child.scratch, kLeftLowerArm, kLeftHand, 0.25f);
    EXPECT_LT(AngleBetween(child.local->m_X[child.Node(kLeftLowerArm)].q, before[0].q), 1e-6f);
    EXPECT_LT(AngleBetween(child.local->m_X[child.Node(kLeftHand)].q, before[1].q), 1e-6f);
}

TEST(LimbTwist, DistributionRunsEverySegmentAndSkipsUnmappedOnes)
{
    Rig rig;
    // Leaves the right forearm twisted but without a child that could take the rest of its twist.
    rig.Unmap(kRightHand);
    for (int bone : {kLeftLowerArm, kLeftUpperArm, kRightLowerArm})
        rig.local->m_X[rig.Node(bone)].q = AxisAngle(1, 0, 0, 0.8f);
    DistributeLimbTwist(*rig.human, *rig.local, *rig.scratch);
    // Left forearm first (0.8 → 0.4, the hand 0.4), then the upper arm hands 0.4 to the forearm.
    EXPECT_LT(AngleBetween(rig.local->m_X[rig.Node(kLeftLowerArm)].q, AxisAngle(1, 0, 0, 0.8f)), 2e-5f);
    // The order of the segments shows in these values. With the upper arm first, the forearm would
    // reach 0.8 + 0.4 = 1.2 and then split it, leaving 0.6 in both forearm and hand.
    EXPECT_LT(AngleBetween(rig.local->m_X[rig.Node(kLeftUpperArm)].q, AxisAngle(1, 0, 0, 0.4f)), 2e-5f);
    EXPECT_LT(AngleBetween(rig.local->m_X[rig.Node(kLeftHand)].q, AxisAngle(1, 0, 0, 0.4f)), 2e-5f);
    // The right forearm's child is unmapped: the segment keeps its twist.
    EXPECT_LT(AngleBetween(rig.local->m_X[rig.Node(kRightLowerArm)].q, AxisAngle(1, 0, 0, 0.8f)), 1e-6f);
}

TEST(LimbTwist, EndTwistMovesToTheMiddleBone)
{
    struct Case
    {
        int iterations;
        float twist;
        bool moved;
    };
    // Zero iterations change nothing, and one already moves the twist in full. A twist of 0.03
    // still moves although the last argument is 0.05, while 0.0008 is left alone.
    const Case cases[] = {{0, 0.8f, false}, {1, 0.8f, true}, {1, 0.03f, true}, {1, 0.0008f, false}, {3, 0.5f, true}};
    for (const Case& c : cases)
    {
        Rig rig;
        rig.local->m_X[rig.Node(kLeftHand)].q = AxisAngle(1, 0, 0, c.twist);
        const float4 endBefore = GlobalRotation(rig, kLeftHand);
        // Kept as raw bits for the rows that must not move: the comparison below is a memcmp, so
        // even a rewrite with a rounding difference would fail.
        const float4 localBefore = rig.local->m_X[rig.Node(kLeftHand)].q;
        MoveEndTwistToMiddle(*rig.human, *rig.local, *rig.scratch, kLeftLowerArm, kLeftHand, c.iterations, 0.05f);
        if (c.moved)
        {
            EXPECT_LT(AngleBetween(rig.local->m_X[rig.Node(kLeftLowerArm)].q, AxisAngle(1, 0, 0, c.twist)), 2e-5f) << c.twist;
            EXPECT_LT(AngleBetween(rig.local->m_X[rig.Node(kLeftHand)].q, float4{0.0f, 0.0f, 0.0f, 1.0f}), 2e-5f) << c.twist;
        }
        else
        {
            EXPECT_EQ(std::memcmp(&localBefore, &rig.local->m_X[rig.Node(kLeftHand)].q, sizeof localBefore), 0) << c.twist;
            EXPECT_EQ(rig.local->m_X[rig.Node(kLeftLowerArm)].q.w, 1.0f);
        }
        // Holds for moved and unmoved rows alike: what the hand loses locally it gets back through
        // its parent.
        EXPECT_LT(AngleBetween(GlobalRotation(rig, kLeftHand), endBefore), 2e-5f) << c.twist;
    }
}

TEST(LimbTwist, EndTwistKeepsTheMiddlesSwingUnderABentWrist)
{
    Rig rig;
    const SInt32 middle = rig.Node(kLeftLowerArm);
    rig.local->m_X[middle].q = AxisAngle(0, 0, 1, 0.4f);
    // A wrist bent by 0.5 rad about y that also carries 0.6 rad of twist about x, so the twist has
    // to be separated from the bend before it can move.
    rig.local->m_X[rig.Node(kLeftHand)].q = solver::QMul(AxisAngle(0, 1, 0, 0.5f), AxisAngle(1, 0, 0, 0.6f));
    const float4 endBefore = GlobalRotation(rig, kLeftHand);
    // A twist about x does not change where the bone's own x axis points, so comparing this axis
    // before and after checks the swing alone.
    const solver::V3 axisBefore = solver::XAxis(rig.local->m_X[middle].q);
    MoveEndTwistToMiddle(*rig.human, *rig.local, *rig.scratch, kLeftLowerArm, kLeftHand, 1, 0.05f);
    const solver::V3 axisAfter = solver::XAxis(rig.local->m_X[middle].q);
    EXPECT_NEAR(solver::Length(axisAfter - axisBefore), 0.0f, 1e-5f);
    EXPECT_LT(AngleBetween(GlobalRotation(rig, kLeftHand), endBefore), 2e-5f);
    // Without this check a call that did nothing would pass the two above. The bound of 0.3 rad
    // lies well under the 0.6 rad of twist on offer.
    EXPECT_GT(AngleBetween(rig.local->m_X[middle].q, AxisAngle(0, 0, 1, 0.4f)), 0.3f);
}
}
