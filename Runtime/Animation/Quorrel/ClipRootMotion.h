#pragma once
// Root motion of one clip evaluation: from the values a clip sampled at the previous and the
// current time and the clip's import settings, the motion delta as velocities, the root and the
// feet relative to the motion, and the motion at the clip's start and stop. Handles looping with
// a cycle offset, reverse play, the loop-pose correction, baking of rotation, height and
// horizontal position into the pose, motion derived from the root, mirroring and foot speeds.
// Pure arithmetic on caller-owned records; any thread, allocation-free, never fails.
#include "Runtime/Animation/Quorrel/ClipMuscleConstant.h"
#include "Runtime/Animation/Quorrel/RootMotion.h"

namespace quorrel
{
/// What the clip playable hands to the kernel for one evaluation.
struct ClipMotionInput
{
    float time = 0.0f; ///< normalised clip time (clip time / clip length), before offset and looping
    float previousTime = 0.0f;
    float speed = 1.0f; ///< only its sign and magnitude are used
    bool mirror = false;
    float cycleOffset = 0.0f; ///< added to the clip's own
    bool accumulateLoops = false; ///< motionX includes every completed loop since the start
    bool relativeToStart = false; ///< motion fields relative to the clip's motion start
};

/// Built-in channel indices the kernel reads.
constexpr int kMotionChannel = 0;
constexpr int kRootChannel = 7;
constexpr int kLeftFootGoalChannel = 14;
constexpr int kRightFootGoalChannel = 21;

bool HasMotionCurves(const ClipMuscleConstant& constant);
bool HasRootCurves(const ClipMuscleConstant& constant);

/// t from channels first..first+2, q from first+3..first+6 normalised, s = 1; an unbound t or q
/// component reads 0, an unbound q.w reads 1.
xform ValuesToXform(const ClipMuscleConstant& constant, const float* values, int first);
/// The same from the start (stop) values of the clip's value deltas.
xform DeltaStartToXform(const ClipMuscleConstant& constant, int first);
xform DeltaStopToXform(const ClipMuscleConstant& constant, int first);

struct ClipTimeSpan
{
    float time; ///< start + (stop − start) · normalised time
    float length; ///< stop − start
};
/// The normalised time f of a time x with cycle offset c: looping splits c + x into whole loops
/// (loopCount) and a fraction, adding 1 to the fraction when negativeTime; not looping clamps x
/// to [0, 1] and ignores c. A speed with its sign bit set plays the fraction backwards (1 − f).
ClipTimeSpan ComputeClipTime(bool loop, float& normalizedTime, float& loopCount, bool negativeTime, float time, float startTime, float stopTime,
                             float cycleOffset, float speed);

/// x composed with itself n times (the identity for n ≤ 0).
xform XformPower(const xform& x, int n);
/// P^|n|·x with P = stop·inv(start), or start·inv(stop) when exactly one of n and speed is
/// negative; x itself for n = 0.
xform AddLoopsToXform(const xform& x, const xform& start, const xform& stop, int n, float speed);
/// target.t += offset, target.q = normalize(offsetRotation·target.q), then the kept parts
/// taken from the reference.
void ApplyMotionOffset(xform& target, const float4& offset, const float4& offsetRotation, const xform& reference, bool keepRotation, bool keepY,
                       bool keepXZ);

/// Fills record from the clip's motion, root and foot channels (humanoid: the clip is evaluated
/// for a humanoid avatar, which adds the feet and mirroring).
void EvaluateClipRootMotion(const ClipMuscleConstant& constant, const ClipMotionInput& input, const float* previousValues, const float* currentValues,
                            RootMotionRecord& record, bool humanoid);
}
