#include "Runtime/Animation/Quorrel/LimbTwist.h"

#include <cmath>

#include "Runtime/Animation/Quorrel/Axes.h"
#include "Runtime/Animation/Quorrel/HumanRetarget.h"
#include "Runtime/Animation/Quorrel/SolverMath.h"

namespace quorrel
{
namespace LimbTwistFile
{
using namespace solver;

bool Usable(const SkeletonPose& pose, SInt32 node)
{
    return node >= 0 && static_cast<UInt32>(node) < pose.m_Count;
}

/// The rotations from node a down to node b relative to a's parent (set to the identity).
void RelativeRotationChain(const Skeleton& skeleton, const SkeletonPose& localPose, SkeletonPose& scratchPose, SInt32 a, SInt32 b)
{
    const SInt32 parent = skeleton.m_Node[a].m_ParentId;
    if (parent >= 0)
        scratchPose.m_X[parent].q = Identity();
    ComputeGlobalRotationChain(skeleton, localPose, scratchPose, b, a);
}

/// The twist angle in degrees of a local rotation in its axes frame.
float TwistDegrees(const Axes& axes, const float4& rotation)
{
    const float4 t = QNormalize(QMul(QMul(Conj(axes.m_PreQ), rotation), axes.m_PostQ));
    const float w = std::fabs(t.w) < 0.000001f ? 0.000001f : t.w;
    return std::fabs(2.0f * std::atan(t.x / w) * 57.29578f);
}

/// The rotation without its twist about the axes' x axis (swing only).
float4 WithoutTwist(const Axes& axes, const float4& rotation)
{
    const float4 t = QNormalize(QMul(QMul(Conj(axes.m_PreQ), rotation), axes.m_PostQ));
    const float4 twist = QNormalize(float4{t.x, 0.0f, 0.0f, t.w});
    const float4 swing = QMul(t, Conj(twist));
    return QNormalize(QMul(QMul(axes.m_PreQ, swing), Conj(axes.m_PostQ)));
}
}

void ScaleSegmentTwist(const Human& human, SkeletonPose& localPose, SkeletonPose& scratchPose, int segmentBone, int childBone, float factor)
{
    using namespace LimbTwistFile;
    if (human.m_Skeleton.IsNull())
        return;
    const Skeleton& skeleton = *human.m_Skeleton;
    const SInt32 a = HumanBoneNode(human, segmentBone);
    const SInt32 b = HumanBoneNode(human, childBone);
    const Axes* axes = GetNodeAxes(skeleton, a);
    if (axes == nullptr || b < 0 || !Usable(localPose, a) || !Usable(localPose, b) || !Usable(scratchPose, a) || !Usable(scratchPose, b))
        return;

    RelativeRotationChain(skeleton, localPose, scratchPose, a, b);
    const float4 q = localPose.m_X[a].q;
    const float4 childRotation = scratchPose.m_X[b].q;

    float4 muscles = AxesAnglesToMuscles(*axes, RotationToAxesAngles(*axes, q));
    muscles.x *= factor;
    float4 scaled = AxesAnglesToRotation(*axes, MusclesToAxesAngles(*axes, muscles));
    ReplaceTwist(skeleton, q, scaled, a);
    localPose.m_X[a].q = scaled;

    RelativeRotationChain(skeleton, localPose, scratchPose, a, b);
    scratchPose.m_X[b].q = childRotation;
    ComputeLocalRotationChain(skeleton, scratchPose, localPose, b, b);
}

void DistributeLimbTwist(const Human& human, SkeletonPose& localPose, SkeletonPose& scratchPose)
{
    ScaleSegmentTwist(human, localPose, scratchPose, kLeftLowerArm, kLeftHand, human.m_ForeArmTwist);
    ScaleSegmentTwist(human, localPose, scratchPose, kLeftUpperArm, kLeftLowerArm, human.m_ArmTwist);
    ScaleSegmentTwist(human, localPose, scratchPose, kRightLowerArm, kRightHand, human.m_ForeArmTwist);
    ScaleSegmentTwist(human, localPose, scratchPose, kRightUpperArm, kRightLowerArm, human.m_ArmTwist);
    ScaleSegmentTwist(human, localPose, scratchPose, kLeftLowerLeg, kLeftFoot, human.m_LegTwist);
    ScaleSegmentTwist(human, localPose, scratchPose, kLeftUpperLeg, kLeftLowerLeg, human.m_UpperLegTwist);
    ScaleSegmentTwist(human, localPose, scratchPose, kRightLowerLeg, kRightFoot, human.m_LegTwist);
    ScaleSegmentTwist(human, localPose, scratchPose, kRightUpperLeg, kRightLowerLeg, human.m_UpperLegTwist);
}

void MoveEndTwistToMiddle(const Human& human, SkeletonPose& localPose, SkeletonPose& scratchPose, int middleBone, int endBone, int iterations,
                          float thresholdDegrees)
{
    using namespace LimbTwistFile;
    if (iterations < 1 || human.m_Skeleton.IsNull())
        return;
    const Skeleton& skeleton = *human.m_Skeleton;
    const SInt32 m = HumanBoneNode(human, middleBone);
    const SInt32 e = HumanBoneNode(human, endBone);
    const Axes* middleAxes = GetNodeAxes(skeleton, m);
    const Axes* endAxes = GetNodeAxes(skeleton, e);
    if (middleAxes == nullptr || endAxes == nullptr || !Usable(localPose, m) || !Usable(localPose, e) || !Usable(scratchPose, m) ||
        !Usable(scratchPose, e))
        return;

    // The end bone's rotation relative to the middle bone's parent stays as it is now.
    RelativeRotationChain(skeleton, localPose, scratchPose, m, e);
    const float4 endRotation = scratchPose.m_X[e].q;
    float previous = 360.0f;
    for (int i = 0; i < iterations; ++i)
    {
        const float4 endLocal = localPose.m_X[e].q;
        const float theta = TwistDegrees(*endAxes, endLocal);
        if (!(theta >= thresholdDegrees) || (i >= 2 && theta > previous))
            break;
        previous = theta;
        // The end's twist, as a turn in the middle bone's frame, is added to the middle bone;
        // its twist axis is then put back where it was, so that its swing is kept.
        const float4 twistTurn = QMul(endLocal, Conj(WithoutTwist(*endAxes, endLocal)));
        const float4 middleBefore = localPose.m_X[m].q;
        float4 middleAfter = QNormalize(QMul(middleBefore, twistTurn));
        ReplaceTwist(skeleton, middleBefore, middleAfter, m);
        localPose.m_X[m].q = middleAfter;
        RelativeRotationChain(skeleton, localPose, scratchPose, m, e);
        scratchPose.m_X[e].q = endRotation;
        ComputeLocalRotationChain(skeleton, scratchPose, localPose, e, e);
    }
}
}
