/*
 * Supplies the name parts of the fingers and turns a hand's finger values into bone rotations.
 * Values are stored four to a finger and bones three to a finger, and HandPoseToSkeletonPose maps
 * one layout onto the other. The name tables follow the same order.
 */
#include "Runtime/Animation/Quorrel/HandPose.h"

#include "Runtime/Animation/Quorrel/Axes.h"

namespace quorrel
{
namespace HandPoseFile
{
const char* const kFingerNames[kFingerCount] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kPhalangeNames[kPhalangeCount] = {"Proximal", "Intermediate", "Distal"};
// The order matches the four values of a finger, which are read by position below.
const char* const kFingerMuscleNames[kFingerMuscleCount] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};
}

const char* GetFingerName(int finger)
{
    // The unsigned cast turns a negative index into a huge one, so one comparison rejects both
    // ends.
    return static_cast<unsigned>(finger) < static_cast<unsigned>(kFingerCount) ? HandPoseFile::kFingerNames[finger] : "";
}

const char* GetPhalangeName(int phalange)
{
    return static_cast<unsigned>(phalange) < static_cast<unsigned>(kPhalangeCount) ? HandPoseFile::kPhalangeNames[phalange] : "";
}

const char* GetFingerMuscleName(int muscle)
{
    return static_cast<unsigned>(muscle) < static_cast<unsigned>(kFingerMuscleCount) ? HandPoseFile::kFingerMuscleNames[muscle] : "";
}

void CopyHandPoseDoF(const HandPose& source, HandPose& destination)
{
    for (int i = 0; i < kHandMuscleCount; ++i)
        destination.m_DoFArray[i] = source.m_DoFArray[i];
}

void HandPoseToSkeletonPose(const Hand& hand, const Skeleton& skeleton, const HandPose& handPose, SkeletonPose& pose)
{
    for (int f = 0; f < kFingerCount; ++f)
    {
        const float* dof = handPose.m_DoFArray + 4 * f;
        for (int p = 0; p < kPhalangeCount; ++p)
        {
            const SInt32 node = hand.m_HandBoneIndex[f * kPhalangeCount + p];
            // Unmapped bones, and indices of a stale map beyond the skeleton, are left alone.
            if (node < 0 || static_cast<UInt32>(node) >= skeleton.m_NodeCount || static_cast<UInt32>(node) >= pose.m_Count)
                continue;
            const float spread = p == 0 ? dof[1] : 0.0f;
            // Index finger (f = 1): bones 3, 4 and 5 take their stretch from values 4, 6 and 7,
            // and value 5 spreads bone 3.
            const float stretch = p == 0 ? dof[0] : dof[p + 1];
            SetJointMuscles(skeleton, pose, float4{0.0f, spread, stretch, 0.0f}, node);
        }
    }
}
}
