#pragma once
// The per-animator records of an avatar's evaluation (the avatar constant an animator builds for
// a plain hierarchy, evaluation parameters, frame state, scratch poses, outputs), the output of
// one animation playable and the animation-set record listing a controller's clips: their
// creation with defaults, copies, resets and release. Every record comes from the Quorrel
// allocator given and goes back to it; destroyers accept null. Created and destroyed by the
// animator outside its evaluation jobs; during evaluation each record is touched only by the
// job of its animator or playable.
#include "Runtime/Animation/Quorrel/AvatarConstant.h"
#include "Runtime/Animation/Quorrel/RootMotion.h"
#include "Runtime/Animation/Quorrel/RuntimeStateBlobs.h"
#include "Runtime/Animation/Quorrel/ValueArray.h"

class AnimationClip;

namespace quorrel
{
/// What the animator sets before each evaluation.
struct AvatarEvalParams
{
    float deltaTime = 0.0f;
    SInt32 targetIndex = -1; ///< match target: 0 root, 1 body, 2..5 the goals
    float targetWeight = 1.0f; ///< owned by the animator
    float pivotBlend = 1.0f;
    bool stabilizeFeet = false;
    bool copyPoseForIK = false;
    bool animatorFlag = false; ///< owned by the animator
    bool feetGoals = false; ///< written by the animator before each evaluation
};

/// The human skeleton's working poses (all null for an avatar that is not humanoid).
struct AvatarEvalScratch
{
    SkeletonPose* localPose = nullptr;
    SkeletonPose* globalPose = nullptr;
    SkeletonPose* workPose = nullptr;
    xform nextAvatarX;
    bool computeHints = false;
    bool runIKPass = false;
    bool writeSkeletonPose = false;
};

struct AvatarEvalOutput
{
    ValueArray* values = nullptr;
    ValueArrayMask* valuesMask = nullptr;
    SkeletonPose* skeletonPose = nullptr;
    SkeletonMatrixPose* skeletonMatrices = nullptr;
    RootMotionRecord* motion = nullptr;
    HumanPose* basePose = nullptr;
    HumanPose* humanPose = nullptr;
    uint64_t reserved = 0;
};

/// The output of one animation playable.
struct PoseNodeOutput
{
    ValueArray* values = nullptr;
    ValueArrayMask* valuesMask = nullptr;
    RootMotionRecord* motion = nullptr;
    bool motionValid = false;
    HumanPose* humanPose = nullptr;
    HumanPose* basePose = nullptr;
    uint64_t poseWord = 0; ///< 0 at creation and whenever the human poses are reset
};

/// How the sampled curves of one clip map onto the set's value array: per value-array entry of
/// each kind the clip curve that drives it (-1 for none). pptrMapping points into the clip.
struct ClipBindingTable
{
    SInt16* positionCurves = nullptr;
    SInt16* quaternionCurves = nullptr;
    SInt16* eulerCurves = nullptr;
    SInt16* rotationOrders = nullptr;
    SInt16* scaleCurves = nullptr;
    SInt16* floatCurves = nullptr;
    SInt16* intCurves = nullptr;
    SInt16* pptrFlags = nullptr;
    const SInt32* pptrMapping = nullptr;
};

struct AnimationSetClip
{
    AnimationClip* clip = nullptr;
    UInt32 totalCurveCount = 0;
    ClipBindingTable binding;
};

/// The clips of an animator's controller; the set builder fills the entries and the constant.
struct RuntimeClipSet
{
    UInt32 clipCount = 0;
    AnimationSetClip* clips = nullptr;
    ValueArrayConstant* valueConstant = nullptr;
    SInt32 gravityWeightIndex = -1;
    SInt32 reservedIndex = -1;
    UInt8 flags = 0;
};

/// The index arrays are this constant's own; the skeletons, poses and human are not.
AvatarConstant* CreateAvatarConstant(Skeleton* avatarSkeleton, SkeletonPose* avatarSkeletonPose, SkeletonPose* defaultPose, Human* human,
                                     Skeleton* rootMotionSkeleton, SInt32 rootMotionBoneIndex, const xform& rootMotionBoneX, memory::Allocator& allocator);
void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator);

AvatarEvalParams* CreateAvatarEvalParams(memory::Allocator& allocator);
void DestroyAvatarEvalParams(AvatarEvalParams* params, memory::Allocator& allocator);
/// Identity transforms, pivot weight 0.5, first evaluation pending.
AvatarFrameState* CreateAvatarFrameState(const AvatarConstant& constant, memory::Allocator& allocator);
void DestroyAvatarFrameState(AvatarFrameState* state, memory::Allocator& allocator);
/// The three poses only for a humanoid constant that also has an avatar skeleton.
AvatarEvalScratch* CreateAvatarEvalScratch(const AvatarConstant& constant, memory::Allocator& allocator);
void DestroyAvatarEvalScratch(AvatarEvalScratch* scratch, memory::Allocator& allocator);

/// skipSkeleton: the animator writes a transform hierarchy directly (the skeleton pose is then
/// made only for a human, and no matrices).
AvatarEvalOutput* CreateAvatarEvalOutput(const AvatarConstant& constant, bool skipSkeleton, memory::Allocator& allocator);
/// The motion record (when withMotion), then the values and their mask; returns the mask.
ValueArrayMask* BindAvatarEvalOutputValues(AvatarEvalOutput& output, bool withMotion, const ValueArrayConstant* valueConstant, memory::Allocator& allocator);
void ReleaseAvatarEvalOutputValues(AvatarEvalOutput& output, memory::Allocator& allocator);
void DestroyAvatarEvalOutput(AvatarEvalOutput* output, memory::Allocator& allocator);

/// A motion record when withMotion or humanoid; with humanoid a human pose, and a base pose
/// unless noBasePose.
PoseNodeOutput* CreatePoseNodeOutput(const ValueArrayConstant* valueConstant, bool withMotion, bool humanoid, bool noBasePose, memory::Allocator& allocator);
void DestroyPoseNodeOutput(PoseNodeOutput* output, memory::Allocator& allocator);
void CopyPoseNodeMotion(const PoseNodeOutput& source, PoseNodeOutput& destination, bool rootMotion, bool humanoid, const HumanPoseMask& mask);
void CopyPoseNodeHumanPoses(const PoseNodeOutput& source, PoseNodeOutput& destination, const HumanPoseMask& mask);
void CopyPoseNodeOutput(const PoseNodeOutput& source, PoseNodeOutput& destination, bool rootMotion, bool humanoid, const HumanPoseMask& mask);
/// Clears the motion record (when present) and motionValid.
void ResetPoseNodeMotion(PoseNodeOutput& output);
void ResetPoseNodeHumanPoses(PoseNodeOutput& output);

/// clipCount zeroed entries.
RuntimeClipSet* CreateAnimationSet(UInt32 clipCount, memory::Allocator& allocator);
/// Frees each entry's eight binding arrays, the entries, the value constant and the set.
void DestroyAnimationSet(RuntimeClipSet* set, memory::Allocator& allocator);

static_assert(sizeof(AnimationSetClip) == 88, "AnimationSetClip is 88 bytes");
static_assert(sizeof(RuntimeClipSet) == 40, "RuntimeClipSet is 40 bytes");
}
