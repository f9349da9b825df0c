/*
 * Gives human bones their default masses, upgrades avatar data stored by older versions and checks
 * that an avatar's indices stay inside the arrays they point into. The upgrades fill in what older
 * data lacks: a bone slot, the root-motion skeleton with its pose and index array, and the
 * avatar-to-human reverse map. The check changes nothing in the avatar; it stops at the first
 * inconsistency and describes it in the caller's string. Throughout, -1 means "no entry" and is
 * accepted wherever an index is optional.
 */
#include "Runtime/Animation/Quorrel/AvatarConstant.h"

#include "Runtime/Utilities/Format.h"

namespace quorrel
{
namespace
{
// The body's share per human bone before normalisation; they sum to 82.5.
const float kBoneMassWeights[kHumanBoneCount] = {12.0f, 10.0f, 10.0f, 4.0f, 4.0f, 0.8f, 0.8f, 2.5f, 12.0f, 12.0f, 1.0f, 4.0f, 0.5f,
                                                 0.5f, 2.0f, 2.0f, 1.5f, 1.5f, 0.5f, 0.5f, 0.2f, 0.2f, 0.0f, 0.0f, 0.0f};
// Must be updated together with the table, or the default masses no longer add up to 1. The first
// bone gets 12 / 82.5, about 0.145.
constexpr float kBoneMassWeightSum = 82.5f;

SInt32* AllocateIndexArray(memory::Allocator* allocator, UInt32 count)
{
    // Null covers both "nothing to store" and "no allocator"; callers then record a count of 0
    // beside the null array.
    if (allocator == nullptr || count == 0)
        return nullptr;
    // The count is widened before the multiplication, so the byte size cannot wrap at 32 bits.
    return static_cast<SInt32*>(allocator->Allocate(uint64_t(count) * sizeof(SInt32), 4));
}

// A skeleton the repairs may walk: its arrays are present for its counts.
bool IsWalkable(const Skeleton& skeleton)
{
    // Tests only that arrays exist for their counts; parent and axes indices are left to
    // CheckSkeleton.
    return skeleton.m_NodeCount == skeleton.m_IDCount && (skeleton.m_NodeCount == 0 || (!skeleton.m_Node.IsNull() && !skeleton.m_ID.IsNull())) &&
           (skeleton.m_AxesCount == 0 || !skeleton.m_AxesArray.IsNull());
}

bool CheckSkeleton(const Skeleton& skeleton, const char* name, core::string& reason)
{
    if (skeleton.m_NodeCount != skeleton.m_IDCount)
    {
        reason = Format("%s holds %u nodes but %u node ids", name, skeleton.m_NodeCount, skeleton.m_IDCount);
        return false;
    }
    for (UInt32 i = 0; i < skeleton.m_NodeCount; ++i)
    {
        const Node& node = skeleton.m_Node[i];
        // The kernels propagate parents first: a parent must come before its child.
        if (node.m_ParentId < -1 || (node.m_ParentId >= 0 && static_cast<UInt32>(node.m_ParentId) >= i))
        {
            reason = Format("%s node %u names parent %d, which does not come before it", name, i, node.m_ParentId);
            return false;
        }
        // With 3 axes entries, -1 and 0 to 2 pass. The sign is tested before the cast, since a
        // negative value would turn into a huge unsigned one.
        if (node.m_AxesId < -1 || (node.m_AxesId >= 0 && static_cast<UInt32>(node.m_AxesId) >= skeleton.m_AxesCount))
        {
            reason = Format("%s node %u names axes %d of %u", name, i, node.m_AxesId, skeleton.m_AxesCount);
            return false;
        }
    }
    return true;
}

bool CheckPose(const SkeletonPose* pose, const Skeleton* skeleton, const char* name, core::string& reason)
{
    // An absent pose or skeleton passes, and so does a pose with spare transforms. Only a shorter
    // one fails, such as 10 transforms for 12 nodes, because a walk over the nodes would run past
    // its end.
    if (pose == nullptr || skeleton == nullptr || pose->m_Count >= skeleton->m_NodeCount)
        return true;
    reason = Format("%s holds %u transforms for %u nodes", name, pose->m_Count, skeleton->m_NodeCount);
    return false;
}

bool CheckIndices(const SInt32* indices, UInt32 count, UInt32 limit, const char* name, core::string& reason)
{
    for (UInt32 i = 0; i < count; ++i)
    {
        // When the limit is 0, only -1 passes, so an array that refers to an absent skeleton may
        // hold nothing but unmapped entries.
        if (indices[i] < -1 || (indices[i] >= 0 && static_cast<UInt32>(indices[i]) >= limit))
        {
            reason = Format("%s entry %u is %d, outside the %u entries it indexes", name, i, indices[i], limit);
            return false;
        }
    }
    return true;
}

UInt32 NodeCount(const Skeleton* skeleton)
{
    return skeleton != nullptr ? skeleton->m_NodeCount : 0;
}
}

float GetDefaultHumanBoneMass(int bone)
{
    // A negative bone becomes a large unsigned number, so one comparison rejects both ends of the
    // range and yields 0.
    return static_cast<unsigned>(bone) < static_cast<unsigned>(kHumanBoneCount) ? kBoneMassWeights[bone] / kBoneMassWeightSum : 0.0f;
}

Human::Human()
{
    // Bones start unmapped and without a collider, but already carry their default mass.
    for (int i = 0; i < kHumanBoneCount; ++i)
    {
        m_HumanBoneIndex[i] = -1;
        m_HumanBoneMass[i] = GetDefaultHumanBoneMass(i);
        m_ColliderIndex[i] = -1;
    }
}

void RepairVersion1HumanBoneIndex(Human& human, SInt32 storedBoneCount)
{
    // A stored array with kHumanBoneCount entries or more already has the slot, and shifting it
    // would corrupt the mapping.
    if (storedBoneCount < 0 || storedBoneCount > kHumanBoneCount - 1)
        return;
    // Opens a gap at kUpperChest by moving that entry and those after it up one place. The loop
    // runs downwards so that each value is read before it is overwritten; upwards, one value would
    // be copied into every later slot.
    for (int i = kHumanBoneCount - 1; i > kUpperChest; --i)
        human.m_HumanBoneIndex[i] = human.m_HumanBoneIndex[i - 1];
    human.m_HumanBoneIndex[kUpperChest] = -1;
}

void RepairOldAvatarConstant(AvatarConstant& constant, bool version1OrLower, bool version2OrLower, memory::Allocator* allocator)
{
    Skeleton* avatarSkeleton = constant.m_AvatarSkeleton.Get();
    if (avatarSkeleton == nullptr || allocator == nullptr || !IsWalkable(*avatarSkeleton))
        return;
    // A root bone of -1 means there is no root motion, so nothing is built for it.
    if (version1OrLower && constant.m_RootMotionBoneIndex != -1)
    {
        Skeleton* skeleton = CreateSkeleton(avatarSkeleton->m_NodeCount, avatarSkeleton->m_AxesCount, *allocator);
        if (skeleton != nullptr)
        {
            CopySkeleton(*avatarSkeleton, *skeleton);
            constant.m_RootMotionSkeleton.Set(skeleton);
            SkeletonPose* pose = CreateSkeletonPose(*skeleton, *allocator);
            if (pose != nullptr && !constant.m_AvatarSkeletonPose.IsNull())
                CopySkeletonPose(*constant.m_AvatarSkeletonPose, *pose);
            constant.m_RootMotionSkeletonPose.Set(pose);
            SInt32* indices = AllocateIndexArray(allocator, skeleton->m_NodeCount);
            // The root-motion skeleton is a full copy of the avatar's, so node i maps to avatar
            // node i and the index array is the identity.
            for (UInt32 i = 0; indices != nullptr && i < skeleton->m_NodeCount; ++i)
                indices[i] = static_cast<SInt32>(i);
            constant.m_RootMotionSkeletonIndexArray.Set(indices);
            // The count follows the allocation, so a failed one leaves an empty array and not a
            // count over null.
            constant.m_RootMotionSkeletonIndexCount = indices != nullptr ? skeleton->m_NodeCount : 0;
        }
    }
    const Human* human = constant.m_Human.Get();
    const UInt32 humanNodes = human != nullptr ? NodeCount(human->m_Skeleton.Get()) : 0;
    if (version2OrLower && humanNodes > 0)
    {
        const UInt32 count = avatarSkeleton->m_NodeCount;
        SInt32* reverse = AllocateIndexArray(allocator, count);
        // Avatar nodes that no human node maps to must read as -1, so the whole array is set
        // before the mapping is inverted.
        for (UInt32 j = 0; reverse != nullptr && j < count; ++j)
            reverse[j] = -1;
        // Only the mapped entries the stored array holds; a later human node wins.
        const UInt32 mapped = humanNodes < constant.m_HumanSkeletonIndexCount ? humanNodes : constant.m_HumanSkeletonIndexCount;
        for (UInt32 i = 0; reverse != nullptr && i < mapped; ++i)
        {
            // Inverts human-to-avatar into avatar-to-human. For four avatar nodes and stored
            // indices {2, 0, 2}, the result is {1, -1, 2, -1}: node 2 is named twice and keeps
            // human node 2.
            const SInt32 j = constant.m_HumanSkeletonIndexArray[i];
            // The stored indices have not been checked at this point, so unmapped and out-of-range
            // ones are skipped to keep the write inside the array.
            if (j >= 0 && static_cast<UInt32>(j) < count)
                reverse[j] = static_cast<SInt32>(i);
        }
        constant.m_HumanSkeletonReverseIndexArray.Set(reverse);
        constant.m_HumanSkeletonReverseIndexCount = reverse != nullptr ? count : 0;
    }
}

// The reason is written only on failure. Absent skeletons, poses, hands and human data are
// accepted.
bool CheckAvatarConstant(const AvatarConstant& constant, core::string& reason)
{
    const Skeleton* avatarSkeleton = constant.m_AvatarSkeleton.Get();
    const Skeleton* rootMotionSkeleton = constant.m_RootMotionSkeleton.Get();
    const Human* human = constant.m_Human.Get();
    const Skeleton* humanSkeleton = human != nullptr ? human->m_Skeleton.Get() : nullptr;
    // Skeletons are checked first because their node counts serve as the limits for the poses and
    // index arrays below.
    if (avatarSkeleton != nullptr && !CheckSkeleton(*avatarSkeleton, "the avatar skeleton", reason))
        return false;
    if (rootMotionSkeleton != nullptr && !CheckSkeleton(*rootMotionSkeleton, "the root-motion skeleton", reason))
        return false;
    if (humanSkeleton != nullptr && !CheckSkeleton(*humanSkeleton, "the human skeleton", reason))
        return false;
    if (!CheckPose(constant.m_AvatarSkeletonPose.Get(), avatarSkeleton, "the avatar skeleton pose", reason) ||
        !CheckPose(constant.m_DefaultPose.Get(), avatarSkeleton, "the default pose", reason) ||
        !CheckPose(constant.m_RootMotionSkeletonPose.Get(), rootMotionSkeleton, "the root-motion pose", reason))
        return false;
    const UInt32 avatarNodes = NodeCount(avatarSkeleton);
    const UInt32 humanNodes = NodeCount(humanSkeleton);
    if (constant.m_RootMotionBoneIndex < -1 || (constant.m_RootMotionBoneIndex >= 0 && static_cast<UInt32>(constant.m_RootMotionBoneIndex) >= avatarNodes))
    {
        reason = Format("the root-motion bone %d is not one of the %u avatar nodes", constant.m_RootMotionBoneIndex, avatarNodes);
        return false;
    }
    // Each array is limited by the skeleton it points into, not the one it is indexed by: the
    // human array holds avatar nodes and the reverse array holds human nodes.
    if (!CheckIndices(constant.m_HumanSkeletonIndexArray.Get(), constant.m_HumanSkeletonIndexCount, avatarNodes, "m_HumanSkeletonIndexArray", reason) ||
        !CheckIndices(constant.m_HumanSkeletonReverseIndexArray.Get(), constant.m_HumanSkeletonReverseIndexCount, humanNodes,
                      "m_HumanSkeletonReverseIndexArray", reason) ||
        !CheckIndices(constant.m_RootMotionSkeletonIndexArray.Get(), constant.m_RootMotionSkeletonIndexCount, avatarNodes,
                      "m_RootMotionSkeletonIndexArray", reason))
        return false;
    if (human == nullptr)
        return true;
    // Bone indices refer to the human skeleton's nodes, while collider indices are limited by the
    // human's own collider count.
    if (!CheckPose(human->m_SkeletonPose.Get(), humanSkeleton, "the human skeleton pose", reason) ||
        !CheckIndices(human->m_HumanBoneIndex.data(), kHumanBoneCount, humanNodes, "m_HumanBoneIndex", reason) ||
        !CheckIndices(human->m_ColliderIndex.data(), kHumanBoneCount, human->m_ColliderCount, "m_ColliderIndex", reason))
        return false;
    // Either hand may be missing; the bones of a present one index the human skeleton too.
    for (const Hand* hand : {human->m_LeftHand.Get(), human->m_RightHand.Get()})
    {
        if (hand != nullptr && !CheckIndices(hand->m_HandBoneIndex.data(), kHandBoneCount, humanNodes, "m_HandBoneIndex", reason))
            return false;
    }
    return true;
}
}
