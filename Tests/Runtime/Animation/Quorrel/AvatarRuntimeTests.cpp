// [AvatarRuntime] The per-animator avatar records: the index tables of a made constant, which
// records exist for which avatar, node outputs and their reset, the animation set, and that
// every record goes back to its allocator (null included).
#include <gtest/gtest.h>

#include "Runtime/Animation/Quorrel/AvatarRuntime.h"
#include "Tests/Runtime/Animation/Quorrel/AvatarTestSupport.h"
#include "Tests/Runtime/Animation/Quorrel/KernelTestSupport.h"

namespace avatar_runtime_tests
{
using namespace quorrel;
using namespace avatar_test;
using quorrel_kernel_test::CountingAllocator;

// Each table maps the nodes of one skeleton to another by matching ids. The skeletons come from an
// arena and the constant from a counting allocator, so the live count at the end covers just what
// making the constant allocated.
TEST(AvatarRuntime, ConstantIndexTables)
{
    struct Case
    {
        const char* what;
        std::vector<UInt32> humanIDs; // empty: no human
        SInt32 rootMotionBone;
        // One entry per human node: the avatar node with the same id, or -1 if there is none. Ids
        // {101, 9, 103} against 100..103 give {1, -1, 3}.
        std::vector<SInt32> index;
        // The inverse, one entry per avatar node, so its length is 4 even with three human nodes.
        // When two human nodes share an avatar node the later one wins: ids {100, 102, 102} leave
        // human node 2, not 1, at avatar node 2.
        std::vector<SInt32> reverse;
        // One entry per root-motion node, filled only when a root-motion bone is set. The skeleton
        // is passed in every case, yet a bone of -1 leaves the table empty; with bone 1, id 102
        // gives 2 and the unknown id 9 gives -1.
        std::vector<SInt32> rootMotion;
    };
    // The avatar skeleton has 4 nodes with ids 100..103; the root-motion skeleton 2 nodes, 102 and 9.
    const Case cases[] = {
        {"human with a missing id", {101, 9, 103}, -1, {1, -1, 3}, {-1, 0, -1, 2}, {}},
        {"two human nodes on one avatar node", {100, 102, 102}, -1, {0, 2, 2}, {0, -1, 2, -1}, {}},
        {"no human, no root-motion bone", {}, -1, {}, {}, {}},
        {"no human, a root-motion bone", {}, 1, {}, {}, {2, -1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        memory::ChainedAllocator arena(kMemAnimation);
        CountingAllocator allocator;
        Skeleton* avatar = MakeSkeleton(4, 0, 100, arena);
        Skeleton* rootMotion = MakeSkeleton(2, 0, 0, arena);
        rootMotion->m_ID[0] = 102;
        rootMotion->m_ID[1] = 9;
        Human* human = nullptr;
        if (!c.humanIDs.empty())
        {
            human = AllocateBlobRecord<Human>(&arena);
            Skeleton* humanSkeleton = MakeSkeleton(static_cast<UInt32>(c.humanIDs.size()), 0, 0, arena);
            for (size_t i = 0; i < c.humanIDs.size(); ++i)
                humanSkeleton->m_ID[i] = c.humanIDs[i];
            human->m_Skeleton.Set(humanSkeleton);
        }
        AvatarConstant* constant = CreateAvatarConstant(avatar, nullptr, nullptr, human, rootMotion, c.rootMotionBone, xform(), allocator);
        ASSERT_NE(constant, nullptr);
        // Indices turns a null array into an empty vector, so the empty expectations also accept a
        // table that was never allocated.
        EXPECT_EQ(Indices(constant->m_HumanSkeletonIndexArray.Get(), constant->m_HumanSkeletonIndexCount), c.index);
        EXPECT_EQ(Indices(constant->m_HumanSkeletonReverseIndexArray.Get(), constant->m_HumanSkeletonReverseIndexCount), c.reverse);
        EXPECT_EQ(Indices(constant->m_RootMotionSkeletonIndexArray.Get(), constant->m_RootMotionSkeletonIndexCount), c.rootMotion);
        // The constant points at the caller's skeleton instead of a copy, so the skeleton has to
        // outlive it.
        EXPECT_EQ(constant->m_AvatarSkeleton.Get(), avatar);
        EXPECT_EQ(constant->m_RootMotionBoneIndex, c.rootMotionBone);
        DestroyAvatarConstant(constant, allocator);
        EXPECT_EQ(allocator.LiveCount(), 0u);
    }
}

// Two inputs decide which records exist: whether the constant has a human, and whether the
// skeleton output is skipped.
TEST(AvatarRuntime, RecordsPerAvatarKind)
{
    struct Case
    {
        const char* what;
        bool human;
        bool skipSkeleton;
        bool scratchPoses;
        bool skeletonPose;
        bool matrices;
    };
    // Scratch poses follow the human alone and matrices follow skipSkeleton alone. The skeleton
    // pose is missing only when both say so: a humanoid keeps it even when the hierarchy is
    // written directly.
    const Case cases[] = {
        {"generic", false, false, false, true, true},
        {"generic, hierarchy written directly", false, true, false, false, false},
        {"humanoid", true, false, true, true, true},
        {"humanoid, hierarchy written directly", true, true, true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        memory::ChainedAllocator arena(kMemAnimation);
        CountingAllocator allocator;
        AvatarConstant* constant = MakeStoredAvatarConstant(arena, -1);
        // Clearing the human is enough to make the avatar generic; the human index arrays stay in
        // the constant and must not bring back any humanoid record.
        if (!c.human)
            constant->m_Human.Set(nullptr);

        AvatarEvalParams* params = CreateAvatarEvalParams(allocator);
        EXPECT_EQ(params->deltaTime, 0.0f);
        EXPECT_EQ(params->targetIndex, -1);
        EXPECT_EQ(params->targetWeight, 1.0f);
        EXPECT_EQ(params->pivotBlend, 1.0f);
        EXPECT_FALSE(params->stabilizeFeet || params->copyPoseForIK || params->animatorFlag);
        AvatarFrameState* state = CreateAvatarFrameState(*constant, allocator);
        EXPECT_EQ(state->m_PivotWeight, 0.5f);
        // A new state starts as a first evaluation, with the pivot weight midway between the feet
        // and an identity rotation (w = 1), not an all-zero one.
        EXPECT_TRUE(state->m_FirstEval);
        EXPECT_FALSE(state->m_SkeletonPoseOutputReady);
        EXPECT_EQ(state->m_AvatarX.q.w, 1.0f);
        AvatarEvalScratch* scratch = CreateAvatarEvalScratch(*constant, allocator);
        EXPECT_EQ(scratch->localPose != nullptr, c.scratchPoses);
        EXPECT_EQ(scratch->workPose != nullptr, c.scratchPoses);
        if (c.scratchPoses)
        {
            // Scratch poses are sized by the human skeleton's 5 nodes, not the avatar's 30.
            EXPECT_EQ(scratch->globalPose->m_Count, 5u);
        }
        AvatarEvalOutput* output = CreateAvatarEvalOutput(*constant, c.skipSkeleton, allocator);
        EXPECT_EQ(output->skeletonPose != nullptr, c.skeletonPose);
        EXPECT_EQ(output->skeletonMatrices != nullptr, c.matrices);
        EXPECT_EQ(output->humanPose != nullptr, c.human);
        EXPECT_EQ(output->basePose != nullptr, c.human);
        if (c.matrices)
        {
            // Node 29 is the last of 30, so a diagonal 1 here shows that the initial matrices are
            // filled to the end of the array.
            EXPECT_EQ(output->skeletonMatrices->m_X[29].m_Col[2].z, 1.0f);
        }

        ValueArrayConstant* values = quorrel_kernel_test::MakeConstant({kFloatType, kPositionType}, allocator);
        EXPECT_NE(BindAvatarEvalOutputValues(*output, true, values, allocator), nullptr);
        EXPECT_NE(output->motion, nullptr);
        EXPECT_EQ(output->values->m_FloatCount, 1u);
        // Releasing nulls the pointers as well as freeing the records, which lets the same output
        // be bound again below, this time without motion.
        ReleaseAvatarEvalOutputValues(*output, allocator);
        EXPECT_EQ(output->values, nullptr);
        EXPECT_EQ(output->motion, nullptr);
        BindAvatarEvalOutputValues(*output, false, values, allocator);
        EXPECT_EQ(output->motion, nullptr);

        DestroyAvatarEvalParams(params, allocator);
        // The values from the second binding were not released, so destroying the output has to
        // free them for the count to reach zero.
        DestroyAvatarEvalOutput(output, allocator);
        DestroyAvatarFrameState(state, allocator);
        DestroyAvatarEvalScratch(scratch, allocator);
        DestroyValueArrayConstant(values, allocator);
        EXPECT_EQ(allocator.LiveCount(), 0u);
    }
}

TEST(AvatarRuntime, NodeOutputsAndTheirResets)
{
    CountingAllocator allocator;
    ValueArrayConstant* values = quorrel_kernel_test::MakeConstant({kFloatType, kQuaternionType}, allocator);
    // With all three flags false the node carries values but neither motion nor human poses.
    PoseNodeOutput* plain = CreatePoseNodeOutput(values, false, false, false, allocator);
    EXPECT_EQ(plain->motion, nullptr);
    EXPECT_EQ(plain->humanPose, nullptr);
    EXPECT_EQ(plain->basePose, nullptr);
    plain->motionValid = true;
    plain->values->m_FloatValues[0] = 4.0f;
    // This node has no motion record, so the reset must cope with a null one. It drops the valid
    // flag and leaves the values alone: the 4.0 survives.
    ResetPoseNodeMotion(*plain);
    EXPECT_FALSE(plain->motionValid);
    EXPECT_EQ(plain->values->m_FloatValues[0], 4.0f);

    // The flags (false, true, true) give motion and a human pose but no base pose; (true, true,
    // false) below gives a base pose too.
    PoseNodeOutput* human = CreatePoseNodeOutput(values, false, true, true, allocator);
    EXPECT_NE(human->motion, nullptr);
    EXPECT_NE(human->humanPose, nullptr);
    EXPECT_EQ(human->basePose, nullptr);
    PoseNodeOutput* full = CreatePoseNodeOutput(values, true, true, false, allocator);
    ASSERT_NE(full->basePose, nullptr);

    // A copy carries values, mask, motion and (humanoid) the poses.
    full->values->m_FloatValues[0] = 7.0f;
    full->valuesMask->m_FloatValues[0] = true;
    full->motion->rootX.t.x = 3.0f;
    full->humanPose->m_DoFArray[4] = 0.5f;
    // The source comes first. The destination has no base pose while the source has one, so the
    // copy must handle a pose present on one side only.
    CopyPoseNodeOutput(*full, *human, true, true, FullHumanPoseMask());
    EXPECT_EQ(human->values->m_FloatValues[0], 7.0f);
    EXPECT_TRUE(human->valuesMask->m_FloatValues[0]);
    EXPECT_EQ(human->motion->rootX.t.x, 3.0f);
    EXPECT_EQ(human->humanPose->m_DoFArray[4], 0.5f);

    full->poseWord = 9;
    full->humanPose->m_RootX.t.y = 2.0f;
    // The reset zeroes the pose word along with the pose contents: root height 2 and degree of
    // freedom 0.5 both return to 0.
    ResetPoseNodeHumanPoses(*full);
    EXPECT_EQ(full->poseWord, 0u);
    EXPECT_EQ(full->humanPose->m_RootX.t.y, 0.0f);
    EXPECT_EQ(full->humanPose->m_DoFArray[4], 0.0f);

    DestroyPoseNodeOutput(plain, allocator);
    DestroyPoseNodeOutput(human, allocator);
    DestroyPoseNodeOutput(full, allocator);
    // All three nodes were created from this one constant and none of them owns it, so it is
    // destroyed separately, once.
    DestroyValueArrayConstant(values, allocator);
    EXPECT_EQ(allocator.LiveCount(), 0u);
}

TEST(AvatarRuntime, AnimationSetAndNullRecords)
{
    CountingAllocator allocator;
    RuntimeClipSet* set = CreateAnimationSet(3, allocator);
    EXPECT_EQ(set->clipCount, 3u);
    EXPECT_EQ(set->gravityWeightIndex, -1);
    EXPECT_EQ(set->reservedIndex, -1);
    // Entries start out empty up to the last one, which lets the set be destroyed when a builder
    // has filled only some of them.
    EXPECT_EQ(set->clips[2].clip, nullptr);
    EXPECT_EQ(set->clips[2].totalCurveCount, 0u);
    EXPECT_EQ(set->clips[2].binding.floatCurves, nullptr);
    // The set owns what its builder puts in the entries.
    set->clips[1].binding.floatCurves = static_cast<SInt16*>(allocator.Allocate(8, 2));
    // Entry 1 holds only float curves, entry 2 only these flags and entry 0 nothing, so
    // destruction must treat each array on its own and skip the null ones. The arrays must come
    // from the allocator later passed to DestroyAnimationSet.
    set->clips[2].binding.pptrFlags = static_cast<SInt16*>(allocator.Allocate(8, 2));
    // Unlike a node output, the set owns its value constant, so no separate destroy call follows.
    set->valueConstant = quorrel_kernel_test::MakeConstant({kFloatType}, allocator);
    DestroyAnimationSet(set, allocator);
    RuntimeClipSet* empty = CreateAnimationSet(0, allocator);
    // A count of zero leaves the clip array null, and destroying such a set must still work.
    EXPECT_EQ(empty->clips, nullptr);
    DestroyAnimationSet(empty, allocator);
    EXPECT_EQ(allocator.LiveCount(), 0u);

    DestroyAvatarConstant(nullptr, allocator);
    DestroyAvatarEvalParams(nullptr, allocator);
    DestroyAvatarFrameState(nullptr, allocator);
    DestroyAvatarEvalScratch(nullptr, allocator);
    DestroyAvatarEvalOutput(nullptr, allocator);
    DestroyPoseNodeOutput(nullptr, allocator);
    DestroyAnimationSet(static_cast<RuntimeClipSet*>(nullptr), allocator);
    // The count was already zero before the null calls, so this shows that they leave the
    // allocator's balance unchanged.
    EXPECT_EQ(allocator.LiveCount(), 0u);
}
}
