#pragma once
// Retargeting a humanoid pose onto an avatar's human skeleton: the human bone hierarchy and goal
// tables, the body centre (mass-weighted position and orientation) of a skeleton pose, the muscle
// values of absent bones handed to their neighbours, muscles and translation offsets to the
// skeleton, the whole retarget step, and the goal helpers (default hints, goal rotation offsets).
// The Human constant and its reference pose are read-only; every pose belongs to the caller.
// No allocation; any thread, one pose set per thread.
#include "Runtime/Animation/Quorrel/AvatarConstant.h"
#include "Runtime/Animation/Quorrel/HumanPose.h"

namespace quorrel
{
/// The human parent of a bone (-1 for the Hips and outside 0..24).
int GetHumanParentBone(int bone);
/// The limb of a goal (0 left foot, 1 right foot, 2 left hand, 3 right hand): top, middle, end.
void GetGoalBones(int goal, int& top, int& middle, int& end);
/// The offset between a goal's rotation and its end bone's frame (goal 0..3).
float4 GoalRotationOffset(int goal);

/// The skeleton node of a human bone, -1 when unmapped or outside the human skeleton.
SInt32 HumanBoneNode(const Human& human, int bone);

/// Where a bone's mass sits in a global pose of the human skeleton.
float4 BoneMassPoint(const Human& human, const SkeletonPose& globalPose, int bone);
/// The body's orientation: right and up from the limbs' roots, against the human's reference.
float4 ComputeBodyRotation(const Human& human, const SkeletonPose& globalPose);
/// The body centre: the mass-weighted mean of the present bones' mass points, the body rotation,
/// scale 1. The identity when no bone is present.
xform ComputeBodyX(const Human& human, const SkeletonPose& globalPose);

/// Hands the muscle values of absent Neck, UpperChest, Chest and shoulders to their neighbours.
void AbsorbMissingBoneMuscles(const Human& human, HumanPose& pose);
/// Local rotations of every mapped bone but the Hips from its muscles, then the mapped fingers of
/// the hands the human has.
void MusclesToSkeleton(const Human& human, const HumanPose& pose, SkeletonPose& localPose);
/// Moves the bones by the pose's translation offsets (in their human parents' frames).
void TDoFToSkeleton(const Human& human, const HumanPose& pose, const SkeletonPose& referencePose, SkeletonPose& localPose, SkeletonPose& globalPose);
/// The retarget step: the work pose becomes the placement pose with root and goals scaled and
/// placed by avatarX; the skeleton takes its muscles and is placed so that its body centre lies on
/// the root; with a detail pose the joints then take the detail pose's muscles. Work may be the
/// placement pose itself.
void RetargetTo(const Human& human, const HumanPose& placement, const HumanPose* detail, const xform& avatarX, HumanPose& work,
                SkeletonPose& localPose, SkeletonPose& globalPose);

/// The default knee or elbow position of a goal: the elbow itself, or a point a quarter of the
/// human scale before the knee.
float4 DefaultHintPosition(const Human& human, const SkeletonPose& globalPose, int goal);
}
