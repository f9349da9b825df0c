#pragma once
// The root-motion record every clip evaluation produces (motion velocities, root, motion and
// foot transforms, weights), the weighted-sum, copy and lerp operations mixers combine them
// with, and the conversions between its velocities and a delta transform. Plain functions over
// caller-owned records; any thread, one record set per thread.
#include "Runtime/Animation/Quorrel/HumanPose.h"

namespace quorrel
{
struct alignas(16) RootMotionRecord
{
    float deltaTime = 0.0f; ///< seconds covered by the evaluation step
    float4 linearVelocity;
    float4 angularVelocity; ///< axis × angle per second
    xform rootX;
    xform motionX;
    xform motionStartX;
    xform motionStopX;
    xform leftFootX;
    xform rightFootX;
    xform leftFootDeltaX;
    xform rightFootDeltaX;
    float leftFootSpeed[2] = {0.0f, 0.0f}; ///< linear, then angular
    float rightFootSpeed[2] = {0.0f, 0.0f};
    float gravityWeight = 0.0f;
    float motionXZWeight = 0.0f;
    xform extraX;
};

// The root part is handled when root is true or (human and mask bit 0); each foot part when
// human and its goal bit; motionXZWeight whenever human. deltaTime only by the clears.
void ClearRootMotion(RootMotionRecord& record);
/// As ClearRootMotion, keeping rootX, motionX, gravityWeight and motionXZWeight.
void ClearRootMotionKeepRoot(RootMotionRecord& record);
void CopyRootMotion(RootMotionRecord& dst, const RootMotionRecord& src, bool root, bool human, const HumanPoseMask& mask);
/// Prepares a weighted sum (velocities and weights 0, xforms t 0, q 0, s 1; deltaTime kept).
void ZeroRootMotion(RootMotionRecord& record);
void AddRootMotion(RootMotionRecord& acc, const RootMotionRecord& src, bool root, bool human, const HumanPoseMask& mask, float w);
/// Completes a weighted sum whose weights total *weightSum.
void FinishRootMotion(RootMotionRecord& record, bool root, bool human, const HumanPoseMask& mask, const float* weightSum);
void LerpRootMotion(RootMotionRecord& dst, const RootMotionRecord& src, bool root, bool human, const HumanPoseMask& mask, float w);

// Velocities and deltas over the record's deltaTime; a zero deltaTime gives zero velocities and
// the identity delta.
float4 VelocityTranslation(const RootMotionRecord& record);
float4 VelocityRotation(const RootMotionRecord& record);
xform VelocityToDeltaX(const RootMotionRecord& record);
void SetLinearVelocity(RootMotionRecord& record, const float4& deltaTranslation);
void SetAngularVelocity(RootMotionRecord& record, const float4& deltaRotation);
void SetVelocitiesFromDeltaX(RootMotionRecord& record, const xform& deltaX);
}
