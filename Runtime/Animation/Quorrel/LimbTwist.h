#pragma once
// Moving twist (the rotation of a bone about its own length) between the segments of an arm or
// leg: keeping a share of each limb segment's twist and handing the rest to the child bone, and
// moving a hand's or foot's twist into the lower arm or leg. Both keep the child's orientation
// and work on the human skeleton's local pose with a scratch pose of the same node count.
// No allocation; any thread, one pose set per thread.
#include "Runtime/Animation/Quorrel/AvatarConstant.h"

namespace quorrel
{
/// The segment keeps factor × its twist; the child takes the rest and keeps its orientation.
/// Skipped when either bone is unmapped or the segment has no axes.
void ScaleSegmentTwist(const Human& human, SkeletonPose& localPose, SkeletonPose& scratchPose, int segmentBone, int childBone, float factor);
/// The eight segments of the arms and legs with the human's twist factors, lower before upper,
/// left before right, arms before legs.
void DistributeLimbTwist(const Human& human, SkeletonPose& localPose, SkeletonPose& scratchPose);
/// Moves the end bone's twist into the middle bone, at most `iterations` times, while the end's
/// twist is at least thresholdDegrees; the end bone keeps its orientation.
void MoveEndTwistToMiddle(const Human& human, SkeletonPose& localPose, SkeletonPose& scratchPose, int middleBone, int endBone, int iterations,
                          float thresholdDegrees);
}
