#pragma once
// The joint axes of a humanoid skeleton: the conversions between a node's local rotation and its
// three muscle values (through the node's pre- and post-rotation, signs, limits and type), the
// alignment that keeps a rotation's twist while taking another's twist axis, and the three limb
// kernels of the inverse kinematics: stretching a limb towards a goal, solving a two-bone limb and
// turning a limb towards a hint. All work in place on a skeleton's local and global poses;
// nothing allocates or reports. Any thread, one pose set per thread.
#include "Runtime/Animation/Quorrel/SkeletonPose.h"

namespace quorrel
{
/// The axes of a node, or null when it has none (or its axes index is outside the table).
const Axes* GetNodeAxes(const Skeleton& skeleton, SInt32 node);

/// The angle of a muscle value through the limits (per component) and back.
float4 MusclesToAxesAngles(const Axes& axes, const float4& muscles);
float4 AxesAnglesToMuscles(const Axes& axes, const float4& angles);
/// The rotation of three axes angles in the axes' frame: Euler angles (x, then y, then z) for
/// type 3, otherwise the wrapped half-angle tangents combined by type; then the pre- and
/// post-rotations, normalised.
float4 AxesAnglesToRotation(const Axes& axes, const float4& angles);
/// The three axes angles of a local rotation (the inverse of AxesAnglesToRotation inside the
/// limits of the half-angle tangents).
float4 RotationToAxesAngles(const Axes& axes, const float4& rotation);

/// The node's local rotation from three muscle values (the fourth lane ignored).
void SetJointMuscles(const Skeleton& skeleton, SkeletonPose& localPose, const float4& muscles, SInt32 node);
/// The node's three muscle values (the fourth lane undefined).
float4 GetJointMuscles(const Skeleton& skeleton, const SkeletonPose& localPose, SInt32 node);
/// b takes a's twist axis direction (in the node's axes frame) and keeps its own twist.
void ReplaceTwist(const Skeleton& skeleton, const float4& a, float4& b, SInt32 node);

/// Lengthens the middle and end bones when the goal lies beyond (1 − allowance) of the limb's
/// length, by at most the allowance. The caller recomputes the global chain.
void StretchLimb(const Skeleton& skeleton, SInt32 top, SInt32 middle, SInt32 end, const float4& goal, const float4& allowance,
                 SkeletonPose& localPose, SkeletonPose& globalPose);
/// Bends the middle joint and turns the top bone so that the end reaches towards the goal, by
/// weight. A goal at the top bone leaves the limb as it is.
void SolveTwoBoneLimb(const Skeleton& skeleton, SInt32 top, SInt32 middle, SInt32 end, const float4& goal, SkeletonPose& localPose,
                      SkeletonPose& globalPose, float weight);
/// Turns the top bone about the limb's axis so that the middle joint bends towards the hint;
/// nothing while the limb is nearly straight (bent less than factor × its length).
void SolveLimbHint(const Skeleton& skeleton, SInt32 top, SInt32 middle, SInt32 end, const float4& hint, SkeletonPose& localPose,
                   SkeletonPose& globalPose, float weight, float factor);
}
