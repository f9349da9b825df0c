#pragma once
// The per-frame avatar steps that work on the avatar as a whole: the feet pivot and the advance
// of the avatar's root by root motion, the preparation of the humanoid pose for inverse
// kinematics with foot stabilisation and feet spacing, the inverse-kinematics pass, and the
// transfer of the humanoid result into the avatar's skeleton. Each call works on one animator's
// records inside that animator's evaluation job; none allocates. Every humanoid step does
// nothing for an avatar that is not humanoid.
//
// Retargeting, limb twist and the IK solve are reached through a table of functions that the
// humanoid solver installs; a call whose entry is missing is skipped.
#include "Runtime/Animation/Quorrel/AvatarRuntime.h"

namespace quorrel
{
struct HumanSolverTable
{
    /// Copies second (when given) into pose, scales the root by the human's scale, expresses root
    /// and goals in the avatar's frame and computes the human skeleton's local and global poses;
    /// with a source pose the skeleton pose comes from it.
    void (*humanPoseToAvatarFrame)(const Human& human, const HumanPose* second, const HumanPose* source, const xform& avatarX, HumanPose& pose,
                                   SkeletonPose& localPose, SkeletonPose& globalPose) = nullptr;
    /// Solves look-at and the four goals by their weights into the pose and skeleton poses.
    void (*solveHumanIK)(const Human& human, HumanPose& pose, SkeletonPose& localPose, SkeletonPose& globalPose, SkeletonPose& workPose) = nullptr;
    /// The hint position of a goal's middle joint (goal 0 to 3).
    float4 (*humanGoalHint)(const Human& human, const SkeletonPose& globalPose, int goal) = nullptr;
    /// Spreads the twist between the arm and leg bone pairs from source into destination; the
    /// source's entries may be overwritten as working values.
    void (*applyHumanTwist)(const Human& human, SkeletonPose& source, SkeletonPose& destination) = nullptr;
};

/// The table of the humanoid solver kernels (retargeting, inverse kinematics, default hints,
/// limb twist); the animation module installs it at start-up.
const HumanSolverTable& GetHumanSolverKernels();
/// Installs the solver's table (null removes it) and returns the one it replaces; set at
/// start-up and shutdown, read by every job.
const HumanSolverTable* SetHumanSolverTable(const HumanSolverTable* table);
const HumanSolverTable* GetHumanSolverTable();

/// The delta of a motion record: t = velocity · deltaTime, q from angularVelocity · deltaTime, s 1.
xform MotionRecordDeltaX(const RootMotionRecord& record);
/// velocity = x.t / deltaTime, or 0 when deltaTime is 0.
void SetMotionVelocity(RootMotionRecord& record, const xform& x);

/// The pivot correction of the root motion (the record's motionXZWeight is the clips' pivot
/// factor), the new pivot weight and pivot, and scratch.nextAvatarX.
void ComputeFeetPivot(const AvatarConstant& constant, const AvatarEvalParams& params, AvatarFrameState& state, AvatarEvalScratch& scratch,
                      AvatarEvalOutput& output);
/// m_AvatarX advanced by the motion delta (translation times the human scale for a humanoid).
void AccumulateAvatarMotion(const AvatarConstant& constant, const AvatarEvalParams& params, AvatarEvalOutput& output, AvatarFrameState& state,
                            AvatarEvalScratch& scratch);
/// Pose in the avatar frame, goal and look-at weights cleared, then the feet goals when asked.
void PrepareHumanIK(const AvatarConstant& constant, const AvatarEvalParams& params, AvatarEvalOutput& output, AvatarFrameState& state,
                    AvatarEvalScratch& scratch, bool keepCopy);
/// One foot goal (side 1 left, 0 right): weighted, held at the stored foot within the allowed
/// speeds, and spread by the feet spacing.
void StabilizeFootGoal(int side, const AvatarConstant& constant, const AvatarEvalParams& params, AvatarFrameState& state, AvatarEvalScratch& scratch,
                       AvatarEvalOutput& output);
/// The IK solve when a weight asks for it, the feet stored, every weight cleared.
void RunHumanIKPass(const AvatarConstant& constant, const AvatarEvalParams& params, AvatarEvalOutput& output, AvatarFrameState& state,
                    AvatarEvalScratch& scratch, bool computeHints);
/// The human skeleton's result, twisted, written into the avatar skeleton pose under node r.
void WriteHumanToAvatarSkeleton(const AvatarConstant& constant, const AvatarEvalParams& params, AvatarEvalOutput& output, AvatarFrameState& state,
                                AvatarEvalScratch& scratch);
/// m_FirstEval stays set only while the delta time is 0.
void ClearFirstEval(AvatarFrameState& state, float deltaTime);
}
