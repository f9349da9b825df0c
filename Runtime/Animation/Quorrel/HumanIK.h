#pragma once
// The humanoid inverse kinematics that bends a retargeted human skeleton towards what its pose
// asks for: a look-at target with clamp, body, head and eyes weights, and for each of the four
// goals a position, a knee or elbow hint and a rotation, each with its weight. Works on the human
// skeleton's local and global poses and a scratch pose; the Human constant is read-only.
// No allocation; any thread, one pose set per thread.
#include "Runtime/Animation/Quorrel/AvatarConstant.h"
#include "Runtime/Animation/Quorrel/HumanPose.h"

namespace quorrel
{
/// The rotation (by weight) that turns the look axis of a bone's frame, seen from origin, towards
/// the target: the identity when the target is at the origin.
float4 WeightedLookRotation(const xform& bone, const float4& origin, const float4& frame, const float4& axis, const float4& target, float weight);
/// Gives the goal's end bone the global rotation and moves its twist into the middle bone.
void SetGoalRotation(const Human& human, const float4& rotation, int goal, SkeletonPose& localPose, SkeletonPose& globalPose, SkeletonPose& workPose);
/// The whole pass: clamp, body, head, eyes, goal positions and hints, goal rotations. A stage
/// whose weight is 0 does nothing; goals and hints that are not numbers are skipped.
void SolveHumanIK(const Human& human, HumanPose& pose, SkeletonPose& localPose, SkeletonPose& globalPose, SkeletonPose& workPose);
}
