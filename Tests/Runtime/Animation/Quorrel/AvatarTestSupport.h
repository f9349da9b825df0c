#pragma once
// Shared pieces of the avatar tests: skeletons, poses and a human built in an arena, a whole
// avatar constant of a chain skeleton with a human and root-motion records, and the stored form
// of a record with its version patched to an older one.
#include <vector>

#include "Runtime/Animation/Quorrel/AvatarConstant.h"
#include "Runtime/Animation/Quorrel/Memory/ChainedAllocator.h"
#include "Tests/Runtime/Animation/Quorrel/QuorrelBlobTestSupport.h"

namespace avatar_test
{
using namespace quorrel;

/// A chain (each node's parent the node before) with ids idBase + i and axes on the first nodes.
inline Skeleton* MakeSkeleton(UInt32 nodes, UInt32 axes, UInt32 idBase, memory::Allocator& allocator)
{
    Skeleton* skeleton = CreateSkeleton(nodes, axes, allocator);
    for (UInt32 i = 0; i < nodes; ++i)
    {
        skeleton->m_Node[i].m_ParentId = static_cast<SInt32>(i) - 1;
        skeleton->m_Node[i].m_AxesId = i < axes ? static_cast<SInt32>(i) : -1;
        skeleton->m_ID[i] = idBase + i;
    }
    for (UInt32 a = 0; a < axes; ++a)
        skeleton->m_AxesArray[a].m_Length = 1.0f + a;
    return skeleton;
}

/// One transform per node, translation (i, 2i, 3i) plus offset.
inline SkeletonPose* MakePose(const Skeleton& skeleton, float offset, memory::Allocator& allocator)
{
    SkeletonPose* pose = CreateSkeletonPose(skeleton, allocator);
    for (UInt32 i = 0; i < pose->m_Count; ++i)
        pose->m_X[i].t = float3{offset + float(i), 2.0f * float(i), 3.0f * float(i), 0.0f};
    return pose;
}

inline SInt32* MakeIndices(std::initializer_list<SInt32> values, memory::Allocator& allocator)
{
    SInt32* array = AllocateBlobElements<SInt32>(&allocator, values.size());
    size_t i = 0;
    for (SInt32 v : values)
        array[i++] = v;
    return array;
}

/// A 30-node, 12-axes avatar skeleton with both poses and name ids; a human of 5 nodes whose ids
/// are those of avatar nodes 0, 3, 3, 10 and one missing, with its index array [0 3 3 10 -1] and
/// a stored reverse array of all 1; stored root-motion records of 2 nodes with index array [7 7].
inline AvatarConstant* MakeStoredAvatarConstant(memory::Allocator& allocator, SInt32 rootMotionBoneIndex)
{
    AvatarConstant* constant = AllocateBlobRecord<AvatarConstant>(&allocator);
    Skeleton* skeleton = MakeSkeleton(30, 12, 100, allocator);
    constant->m_AvatarSkeleton.Set(skeleton);
    constant->m_AvatarSkeletonPose.Set(MakePose(*skeleton, 0.5f, allocator));
    constant->m_DefaultPose.Set(MakePose(*skeleton, 0.25f, allocator));
    constant->m_SkeletonNameIDCount = 30;
    constant->m_SkeletonNameIDArray.Set(AllocateBlobElements<UInt32>(&allocator, 30));
    for (UInt32 i = 0; i < 30; ++i)
        constant->m_SkeletonNameIDArray[i] = 1000 + i;
    Human* human = AllocateBlobRecord<Human>(&allocator);
    Skeleton* humanSkeleton = MakeSkeleton(5, 0, 0, allocator);
    const UInt32 ids[5] = {100, 103, 103, 110, 7777};
    for (UInt32 i = 0; i < 5; ++i)
        humanSkeleton->m_ID[i] = ids[i];
    human->m_Skeleton.Set(humanSkeleton);
    human->m_SkeletonPose.Set(MakePose(*humanSkeleton, 0.0f, allocator));
    constant->m_Human.Set(human);
    constant->m_HumanSkeletonIndexCount = 5;
    constant->m_HumanSkeletonIndexArray.Set(MakeIndices({0, 3, 3, 10, -1}, allocator));
    constant->m_HumanSkeletonReverseIndexCount = 30;
    constant->m_HumanSkeletonReverseIndexArray.Set(AllocateBlobElements<SInt32>(&allocator, 30));
    for (UInt32 i = 0; i < 30; ++i)
        constant->m_HumanSkeletonReverseIndexArray[i] = 1;
    constant->m_RootMotionBoneIndex = rootMotionBoneIndex;
    Skeleton* rootMotion = MakeSkeleton(2, 0, 500, allocator);
    constant->m_RootMotionSkeleton.Set(rootMotion);
    constant->m_RootMotionSkeletonPose.Set(MakePose(*rootMotion, 9.0f, allocator));
    constant->m_RootMotionSkeletonIndexCount = 2;
    constant->m_RootMotionSkeletonIndexArray.Set(MakeIndices({7, 7}, allocator));
    return constant;
}

/// The stored form of a record (its current tree and streamed bytes), the root node's version
/// set to `version`.
template<class T>
StoredObject StoreWithVersion(T& record, int version, memory::Allocator& allocator)
{
    StoredObject stored;
    stored.tree = quorrel_test::BuildTree(record);
    stored.tree.NodeAt(0).m_Version = static_cast<int16_t>(version);
    stored.bytes = quorrel_test::WriteStream(record, &allocator);
    return stored;
}

inline std::vector<SInt32> Indices(const SInt32* data, UInt32 count)
{
    return data == nullptr ? std::vector<SInt32>() : std::vector<SInt32>(data, data + count);
}
}
