#pragma once
// The humanoid pose a muscle clip gives at its current time: root, goals, muscles, finger
// muscles and translation offsets read from the sampled values through the clip's channel
// table, with the clip's loop-pose correction and mirroring, placed in the frame of the clip's
// motion. Pure functions over caller-owned records; any thread, allocation-free.
#include "Runtime/Animation/Quorrel/ClipRootMotion.h"

namespace quorrel
{
/// Fills the root, goal transforms, muscles, finger muscles and offsets of pose from one value
/// per slot; an unbound channel reads 0, an unbound rotation w reads 1.
void ValuesToHumanPose(const ClipMuscleConstant& constant, const float* values, HumanPose& pose);
/// The same from the start member of each value delta pair.
void DeltaStartToHumanPose(const ClipMuscleConstant& constant, const ValueDelta* deltas, HumanPose& pose);
/// The clip's pose for input's current time, root and goals relative to the motion of record.
void ClipHumanPose(const ClipMuscleConstant& constant, const ClipMotionInput& input, const float* values, const RootMotionRecord& record,
                   HumanPose& pose);
/// Streamed + dense + constant curves of the clip's curve store.
UInt32 ClipCurveCount(const ClipMuscleConstant& constant);
/// True when a goal, muscle, finger or translation channel (14 to 199) is bound.
bool IsHumanClip(const ClipMuscleConstant& constant);
}
