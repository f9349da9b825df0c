/*
 * Builds, copies, resets and releases the records an animator needs to evaluate an avatar. An
 * AvatarConstant comes first, because the scratch poses and the evaluation output take their shape
 * from its skeletons. The value arrays of an evaluation output are bound and released apart from
 * the rest, so they can be replaced while its poses stay. Optional parts are null pointers, and
 * the copy and reset functions test each one before touching it. Each create function has a
 * matching destroy function that must be given the same allocator.
 */
#include "Runtime/Animation/Quorrel/AvatarRuntime.h"

#include <cstring>
#include <new>

namespace quorrel
{
namespace
{
// Value-initialises the record, so the default member initialisers in the header supply its
// starting state. The caller passes the alignment, which must be at least what T needs:
// AvatarConstant, for instance, is asserted to be 16-aligned.
template<class T>
T* New(memory::Allocator& allocator, uint64_t align)
{
    void* memory = allocator.Allocate(sizeof(T), align);
    return memory == nullptr ? nullptr : new (memory) T();
}

// Returns the memory without running a destructor, so a type whose destructor does work needs it
// called first, as DestroyHumanPose does. The pointer is taken by reference and nulled, which
// makes a second call on the same variable harmless.
template<class T>
void Free(T*& record, memory::Allocator& allocator)
{
    if (record != nullptr)
        allocator.Deallocate(record);
    record = nullptr;
}

// count entries, each the first avatar node with the same id as the source node, -1 for none.
SInt32* MapNodesByID(const Skeleton& source, const Skeleton* target, memory::Allocator& allocator)
{
    // Null also means that an allocation failed, so callers set an array and its count only when
    // they get a pointer back.
    if (source.m_NodeCount == 0)
        return nullptr;
    // Widening the count first keeps the byte size in 64 bits: 0x40000000 nodes need 0x100000000
    // bytes, which would wrap to 0 in 32 bits.
    SInt32* indices = static_cast<SInt32*>(allocator.Allocate(uint64_t(source.m_NodeCount) * sizeof(SInt32), 4));
    if (indices == nullptr)
        return nullptr;
    // A null target still yields a full table, with -1 in every entry.
    for (UInt32 i = 0; i < source.m_NodeCount; ++i)
        indices[i] = target != nullptr ? FindNode(*target, source.m_ID[i]) : -1;
    return indices;
}

void DestroyHumanPose(HumanPose*& pose, memory::Allocator& allocator)
{
    if (pose != nullptr)
        pose->~HumanPose();
    Free(pose, allocator);
}
}

// Links the given skeletons, poses and human, then derives index tables by matching node ids. A
// human skeleton with nodes gets a table in each direction; without any human, a root-motion
// skeleton gets one table towards the avatar. A human whose skeleton is missing or empty gets
// neither. The linked records are not owned here, so they must outlive the constant.
AvatarConstant* CreateAvatarConstant(Skeleton* avatarSkeleton, SkeletonPose* avatarSkeletonPose, SkeletonPose* defaultPose, Human* human,
                                     Skeleton* rootMotionSkeleton, SInt32 rootMotionBoneIndex, const xform& rootMotionBoneX, memory::Allocator& allocator)
{
    AvatarConstant* constant = New<AvatarConstant>(allocator, 16);
    if (constant == nullptr)
        return nullptr;
    constant->m_AvatarSkeleton.Set(avatarSkeleton);
    constant->m_AvatarSkeletonPose.Set(avatarSkeletonPose);
    constant->m_DefaultPose.Set(defaultPose);
    constant->m_Human.Set(human);
    constant->m_RootMotionSkeleton.Set(rootMotionSkeleton);
    constant->m_RootMotionBoneIndex = rootMotionBoneIndex;
    constant->m_RootMotionBoneX = rootMotionBoneX;
    const Skeleton* humanSkeleton = human != nullptr ? human->m_Skeleton.Get() : nullptr;
    if (humanSkeleton != nullptr && humanSkeleton->m_NodeCount > 0)
    {
        // One entry per human node, holding an avatar node. With 3 human nodes and 5 avatar nodes
        // this table has 3 entries and the reverse table below has 5.
        SInt32* indices = MapNodesByID(*humanSkeleton, avatarSkeleton, allocator);
        if (indices != nullptr)
        {
            constant->m_HumanSkeletonIndexArray.Set(indices);
            constant->m_HumanSkeletonIndexCount = humanSkeleton->m_NodeCount;
        }
        const UInt32 avatarNodes = avatarSkeleton != nullptr ? avatarSkeleton->m_NodeCount : 0;
        // The reverse table is built from the forward one, so it needs that table to exist. The
        // node count is 0 for a null avatar skeleton, which also guards the dereference below.
        if (indices != nullptr && avatarNodes > 0)
        {
            SInt32* reverse = static_cast<SInt32*>(allocator.Allocate(uint64_t(avatarNodes) * sizeof(SInt32), 4));
            if (reverse != nullptr)
            {
                BuildSkeletonReverseIndexArray(reverse, indices, *humanSkeleton, *avatarSkeleton);
                constant->m_HumanSkeletonReverseIndexArray.Set(reverse);
                constant->m_HumanSkeletonReverseIndexCount = avatarNodes;
            }
        }
    }
    else if (human == nullptr && rootMotionBoneIndex != -1 && rootMotionSkeleton != nullptr && rootMotionSkeleton->m_NodeCount > 0)
    {
        SInt32* indices = MapNodesByID(*rootMotionSkeleton, avatarSkeleton, allocator);
        if (indices != nullptr)
        {
            constant->m_RootMotionSkeletonIndexArray.Set(indices);
            constant->m_RootMotionSkeletonIndexCount = rootMotionSkeleton->m_NodeCount;
        }
    }
    return constant;
}

// Meant for constants made by CreateAvatarConstant, whose index arrays are separate allocations.
// The arrays go first because their pointers are read out of the constant itself.
void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    for (OffsetPtr<SInt32>* array : {&constant->m_HumanSkeletonIndexArray, &constant->m_HumanSkeletonReverseIndexArray, &constant->m_RootMotionSkeletonIndexArray})
    {
        if (!array->IsNull())
            allocator.Deallocate(array->Get());
    }
    allocator.Deallocate(constant);
}

AvatarEvalParams* CreateAvatarEvalParams(memory::Allocator& allocator)
{
    return New<AvatarEvalParams>(allocator, 4);
}

// The parameter is a copy of the caller's pointer, so the null that Free writes does not reach the
// caller, who must drop its own pointer.
void DestroyAvatarEvalParams(AvatarEvalParams* params, memory::Allocator& allocator)
{
    Free(params, allocator);
}

// The constant is not consulted: the frame state has the same form for every avatar.
AvatarFrameState* CreateAvatarFrameState(const AvatarConstant&, memory::Allocator& allocator)
{
    AvatarFrameState* state = New<AvatarFrameState>(allocator, 16);
    if (state == nullptr)
        return nullptr;
    state->m_PivotWeight = 0.5f;
    state->m_FirstEval = true;
    state->m_SkeletonPoseOutputReady = false;
    return state;
}

void DestroyAvatarFrameState(AvatarFrameState* state, memory::Allocator& allocator)
{
    Free(state, allocator);
}

AvatarEvalScratch* CreateAvatarEvalScratch(const AvatarConstant& constant, memory::Allocator& allocator)
{
    AvatarEvalScratch* scratch = New<AvatarEvalScratch>(allocator, 16);
    if (scratch == nullptr)
        return nullptr;
    // IsHuman has already checked the human and its skeleton, so both can be dereferenced here.
    // The poses are sized by the human skeleton, not by the avatar skeleton.
    if (constant.IsHuman() && !constant.m_AvatarSkeleton.IsNull())
    {
        const Skeleton& skeleton = *constant.m_Human->m_Skeleton;
        scratch->localPose = CreateSkeletonPose(skeleton, allocator);
        scratch->globalPose = CreateSkeletonPose(skeleton, allocator);
        scratch->workPose = CreateSkeletonPose(skeleton, allocator);
    }
    return scratch;
}

void DestroyAvatarEvalScratch(AvatarEvalScratch* scratch, memory::Allocator& allocator)
{
    if (scratch == nullptr)
        return;
    DestroySkeletonPose(scratch->workPose, allocator);
    DestroySkeletonPose(scratch->globalPose, allocator);
    DestroySkeletonPose(scratch->localPose, allocator);
    allocator.Deallocate(scratch);
}

AvatarEvalOutput* CreateAvatarEvalOutput(const AvatarConstant& constant, bool skipSkeleton, memory::Allocator& allocator)
{
    AvatarEvalOutput* output = New<AvatarEvalOutput>(allocator, 8);
    if (output == nullptr)
        return nullptr;
    const Skeleton* skeleton = constant.m_AvatarSkeleton.Get();
    const bool human = constant.IsHuman();
    // With skipSkeleton the choice rests on the avatar being human, otherwise on its skeleton
    // having nodes. A non-human avatar of 40 nodes gets a pose and matrices normally and neither
    // with skipSkeleton; a human one still gets the pose.
    if (skeleton != nullptr && (skipSkeleton ? human : skeleton->m_NodeCount > 0))
        output->skeletonPose = CreateSkeletonPose(*skeleton, allocator);
    if (skeleton != nullptr && !skipSkeleton && skeleton->m_NodeCount > 0)
        output->skeletonMatrices = CreateSkeletonMatrixPose(*skeleton, allocator);
    if (human)
    {
        output->humanPose = New<HumanPose>(allocator, 16);
        output->basePose = New<HumanPose>(allocator, 16);
    }
    return output;
}

// Overwrites the pointers without freeing what they held, so an output that is already bound must
// go through ReleaseAvatarEvalOutputValues first. Without withMotion the motion pointer is left as
// it was.
ValueArrayMask* BindAvatarEvalOutputValues(AvatarEvalOutput& output, bool withMotion, const ValueArrayConstant* valueConstant, memory::Allocator& allocator)
{
    if (withMotion)
        output.motion = New<RootMotionRecord>(allocator, 16);
    output.values = CreateValueArray(valueConstant, allocator);
    output.valuesMask = CreateValueArrayMask(valueConstant, allocator);
    return output.valuesMask;
}

// Nulls every pointer it frees, so the output can be bound again, or destroyed later even though
// DestroyAvatarEvalOutput calls this function once more.
void ReleaseAvatarEvalOutputValues(AvatarEvalOutput& output, memory::Allocator& allocator)
{
    Free(output.motion, allocator);
    DestroyValueArray(output.values, allocator);
    output.values = nullptr;
    DestroyValueArrayMask(output.valuesMask, allocator);
    output.valuesMask = nullptr;
}

void DestroyAvatarEvalOutput(AvatarEvalOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    ReleaseAvatarEvalOutputValues(*output, allocator);
    DestroySkeletonPose(output->skeletonPose, allocator);
    DestroySkeletonMatrixPose(output->skeletonMatrices, allocator);
    DestroyHumanPose(output->humanPose, allocator);
    DestroyHumanPose(output->basePose, allocator);
    allocator.Deallocate(output);
}

PoseNodeOutput* CreatePoseNodeOutput(const ValueArrayConstant* valueConstant, bool withMotion, bool humanoid, bool noBasePose, memory::Allocator& allocator)
{
    PoseNodeOutput* output = New<PoseNodeOutput>(allocator, 8);
    if (output == nullptr)
        return nullptr;
    output->values = CreateValueArray(valueConstant, allocator);
    output->valuesMask = CreateValueArrayMask(valueConstant, allocator);
    // A humanoid node gets a motion record even when withMotion is false.
    if (withMotion || humanoid)
        output->motion = New<RootMotionRecord>(allocator, 16);
    if (humanoid)
    {
        output->humanPose = New<HumanPose>(allocator, 16);
        // Without a base pose the pointer stays null, and the copy and reset functions then pass
        // over it.
        if (!noBasePose)
            output->basePose = New<HumanPose>(allocator, 16);
    }
    return output;
}

void DestroyPoseNodeOutput(PoseNodeOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    DestroyValueArray(output->values, allocator);
    DestroyValueArrayMask(output->valuesMask, allocator);
    Free(output->motion, allocator);
    DestroyHumanPose(output->humanPose, allocator);
    DestroyHumanPose(output->basePose, allocator);
    allocator.Deallocate(output);
}

// Copies only the record, and only when both nodes have one; the destination's motionValid keeps
// its value.
void CopyPoseNodeMotion(const PoseNodeOutput& source, PoseNodeOutput& destination, bool rootMotion, bool humanoid, const HumanPoseMask& mask)
{
    if (source.motion != nullptr && destination.motion != nullptr)
        CopyRootMotion(*destination.motion, *source.motion, rootMotion, humanoid, mask);
}

// The two poses are tested separately, so a node made with noBasePose can still exchange its human
// pose with one that has both. The destination's poseWord is not changed.
void CopyPoseNodeHumanPoses(const PoseNodeOutput& source, PoseNodeOutput& destination, const HumanPoseMask& mask)
{
    if (source.humanPose != nullptr && destination.humanPose != nullptr)
        CopyHumanPoseMasked(*destination.humanPose, *source.humanPose, mask);
    if (source.basePose != nullptr && destination.basePose != nullptr)
        CopyHumanPoseMasked(*destination.basePose, *source.basePose, mask);
}

void CopyPoseNodeOutput(const PoseNodeOutput& source, PoseNodeOutput& destination, bool rootMotion, bool humanoid, const HumanPoseMask& mask)
{
    // Argument order differs between the helpers: the value copies take the source first, while
    // CopyRootMotion and CopyHumanPoseMasked take the destination first.
    if (source.values != nullptr && destination.values != nullptr)
        CopyValueArray(*source.values, *destination.values);
    if (source.valuesMask != nullptr && destination.valuesMask != nullptr)
        CopyValueMask(*source.valuesMask, *destination.valuesMask);
    CopyPoseNodeMotion(source, destination, rootMotion, humanoid, mask);
    if (humanoid)
        CopyPoseNodeHumanPoses(source, destination, mask);
}

// The flag is cleared even when there is no motion record.
void ResetPoseNodeMotion(PoseNodeOutput& output)
{
    if (output.motion != nullptr)
        ClearRootMotion(*output.motion);
    output.motionValid = false;
}

void ResetPoseNodeHumanPoses(PoseNodeOutput& output)
{
    if (output.humanPose != nullptr)
        ResetHumanPose(*output.humanPose);
    if (output.basePose != nullptr)
        ResetHumanPose(*output.basePose);
    output.poseWord = 0;
}

// A count of 0 gives a valid set with a null clips array, so a null result means only that an
// allocation failed.
RuntimeClipSet* CreateAnimationSet(UInt32 clipCount, memory::Allocator& allocator)
{
    RuntimeClipSet* set = New<RuntimeClipSet>(allocator, 8);
    if (set == nullptr || clipCount == 0)
        return set;
    void* clips = allocator.Allocate(uint64_t(clipCount) * sizeof(AnimationSetClip), 8);
    if (clips == nullptr)
    {
        // The set is given back before failing, so the caller receives either a complete set or
        // nothing to release.
        allocator.Deallocate(set);
        return nullptr;
    }
    set->clips = static_cast<AnimationSetClip*>(clips);
    // The entries are raw memory until constructed. Their null defaults matter because
    // DestroyAnimationSet frees whatever binding arrays are non-null, including in entries that
    // were never filled.
    for (UInt32 i = 0; i < clipCount; ++i)
        new (set->clips + i) AnimationSetClip();
    set->clipCount = clipCount;
    return set;
}

void DestroyAnimationSet(RuntimeClipSet* set, memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    for (UInt32 i = 0; set->clips != nullptr && i < set->clipCount; ++i)
    {
        ClipBindingTable& table = set->clips[i].binding;
        // The eight arrays belong to the set. pptrMapping is left out of the list because it
        // points into the clip's own data, and the clip itself is not released either.
        for (SInt16** array : {&table.positionCurves, &table.quaternionCurves, &table.eulerCurves, &table.rotationOrders, &table.scaleCurves,
                               &table.floatCurves, &table.intCurves, &table.pptrFlags})
            Free(*array, allocator);
    }
    // The entries can go only after the loop, since the binding array pointers are stored inside
    // them.
    Free(set->clips, allocator);
    DestroyValueArrayConstant(set->valueConstant, allocator);
    allocator.Deallocate(set);
}
}
