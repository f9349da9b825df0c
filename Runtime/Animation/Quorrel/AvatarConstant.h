#pragma once
// The compiled description of a character rig, kept as one blob owned by its Avatar: the avatar
// skeleton with two poses, the node name ids, the humanoid description (Human with its own
// skeleton, hands, handles and colliders), the index tables between the two skeletons and the
// root-motion skeleton. Records transfer in every kind; the checked read repairs older stored
// versions; CheckAvatarConstant refuses what the kernels could not walk safely. Built on the
// loading thread, read by any thread afterwards, never modified once loaded.
#include "Runtime/Animation/Quorrel/HumanNames.h"
#include "Runtime/Animation/Quorrel/SkeletonPose.h"
#include "Runtime/Core/String.h"

namespace quorrel
{
constexpr int kHandBoneCount = 15;

/// One finger bone per entry (five fingers from the thumb, three phalanges each), a node of the
/// human skeleton or -1.
struct Hand
{
    Hand()
    {
        for (int i = 0; i < kHandBoneCount; ++i)
            m_HandBoneIndex[i] = -1;
    }

    StaticVector<SInt32, kHandBoneCount> m_HandBoneIndex;

    static const char* GetTypeString() { return "Hand"; }
    static constexpr size_t kMinimalStreamedByteSize = 4;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferStaticVector(m_HandBoneIndex, "m_HandBoneIndex", transfer);
    }
};

/// A point attached to a human bone.
struct Handle
{
    xform m_X;
    UInt32 m_ParentHumanIndex = 0xFFFFFFFFu;
    UInt32 m_ID = 0xFFFFFFFFu;

    static const char* GetTypeString() { return "Handle"; }
    static constexpr size_t kMinimalStreamedByteSize = 48;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_ParentHumanIndex, "m_ParentHumanIndex");
        transfer.Transfer(m_ID, "m_ID");
    }
};

/// The human collider record (not the physics Collider component). Only X has a minimum limit.
/// The type and motion-type codes pass through unchanged.
struct Collider
{
    xform m_X;
    UInt32 m_Type = 1;
    UInt32 m_XMotionType = 0;
    UInt32 m_YMotionType = 0;
    UInt32 m_ZMotionType = 0;
    float m_MinLimitX = 0.0f;
    float m_MaxLimitX = 0.0f;
    float m_MaxLimitY = 0.0f;
    float m_MaxLimitZ = 0.0f;

    static const char* GetTypeString() { return "Collider"; }
    static constexpr size_t kMinimalStreamedByteSize = 72;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_XMotionType, "m_XMotionType");
        transfer.Transfer(m_YMotionType, "m_YMotionType");
        transfer.Transfer(m_ZMotionType, "m_ZMotionType");
        transfer.Transfer(m_MinLimitX, "m_MinLimitX");
        transfer.Transfer(m_MaxLimitX, "m_MaxLimitX");
        transfer.Transfer(m_MaxLimitY, "m_MaxLimitY");
        transfer.Transfer(m_MaxLimitZ, "m_MaxLimitZ");
    }
};

/// The default share of the body's mass each human bone carries; the 25 values sum to 1.
float GetDefaultHumanBoneMass(int bone);

/// The humanoid description. A new record has no skeleton, hands or colliders, every bone index
/// -1, the default masses, scale 1, twists 0.5 and stretches 0.05.
struct Human
{
    static constexpr int kVersion = 2;

    Human();

    xform m_RootX;
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_SkeletonPose;
    OffsetPtr<Hand> m_LeftHand;
    OffsetPtr<Hand> m_RightHand;
    UInt32 m_HandlesCount = 0;
    OffsetPtr<Handle> m_Handles;
    UInt32 m_ColliderCount = 0;
    OffsetPtr<Collider> m_ColliderArray;
    StaticVector<SInt32, kHumanBoneCount> m_HumanBoneIndex;
    StaticVector<float, kHumanBoneCount> m_HumanBoneMass;
    StaticVector<SInt32, kHumanBoneCount> m_ColliderIndex;
    float m_Scale = 1.0f;
    float m_ArmTwist = 0.5f;
    float m_ForeArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LegTwist = 0.5f;
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0.0f;
    bool m_HasLeftHand = false;
    bool m_HasRightHand = false;
    bool m_HasTDoF = false;

    static const char* GetTypeString() { return "Human"; }
    static constexpr size_t kMinimalStreamedByteSize = 40;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

/// A stored Human of version 1 lacked the UpperChest bone (index 9): when it held 24 indices or
/// fewer, entries 9..23 move up one place and entry 9 becomes -1.
void RepairVersion1HumanBoneIndex(Human& human, SInt32 storedBoneCount);

struct AvatarConstant
{
    static constexpr int kVersion = 3;

    OffsetPtr<Skeleton> m_AvatarSkeleton;
    OffsetPtr<SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<SkeletonPose> m_DefaultPose;
    UInt32 m_SkeletonNameIDCount = 0;
    OffsetPtr<UInt32> m_SkeletonNameIDArray;
    OffsetPtr<Human> m_Human;
    UInt32 m_HumanSkeletonIndexCount = 0;
    OffsetPtr<SInt32> m_HumanSkeletonIndexArray;
    UInt32 m_HumanSkeletonReverseIndexCount = 0;
    OffsetPtr<SInt32> m_HumanSkeletonReverseIndexArray;
    SInt32 m_RootMotionBoneIndex = -1;
    xform m_RootMotionBoneX;
    OffsetPtr<Skeleton> m_RootMotionSkeleton;
    OffsetPtr<SkeletonPose> m_RootMotionSkeletonPose;
    UInt32 m_RootMotionSkeletonIndexCount = 0;
    OffsetPtr<SInt32> m_RootMotionSkeletonIndexArray;

    /// A human description whose skeleton has nodes.
    bool IsHuman() const { return !m_Human.IsNull() && !m_Human->m_Skeleton.IsNull() && m_Human->m_Skeleton->m_NodeCount > 0; }

    static const char* GetTypeString() { return "AvatarConstant"; }
    static constexpr size_t kMinimalStreamedByteSize = 80;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

/// The repairs of a checked read of older stored data, through the read's allocator: version 1
/// or lower with a root-motion bone rebuilds the root-motion skeleton, pose and index array from
/// the avatar skeleton; version 2 or lower with a human skeleton of nodes rebuilds the reverse
/// index array. Repairs that would read past a malformed record are skipped (the check refuses it).
void RepairOldAvatarConstant(AvatarConstant& constant, bool version1OrLower, bool version2OrLower, memory::Allocator* allocator);

/// Whether every index the evaluation follows stays inside its table: equal node and id counts,
/// parents below their own node, axes, bone, hand, collider and cross-skeleton indices in range,
/// poses that cover their skeleton. False with the first fault in reason.
bool CheckAvatarConstant(const AvatarConstant& constant, core::string& reason);

template<class TransferFunction>
void Human::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kVersion);
    transfer.Transfer(m_RootX, "m_RootX");
    TransferOffsetPtr(m_Skeleton, "m_Skeleton", transfer);
    TransferOffsetPtr(m_SkeletonPose, "m_SkeletonPose", transfer);
    TransferOffsetPtr(m_LeftHand, "m_LeftHand", transfer);
    TransferOffsetPtr(m_RightHand, "m_RightHand", transfer);
    TransferBlobArray(m_Handles, m_HandlesCount, "m_Handles", transfer);
    TransferBlobArray(m_ColliderArray, m_ColliderCount, "m_ColliderArray", transfer);
    SInt32 storedBones = -1;
    TransferStaticVector(m_HumanBoneIndex, "m_HumanBoneIndex", transfer, &storedBones);
    TransferStaticVector(m_HumanBoneMass, "m_HumanBoneMass", transfer);
    TransferStaticVector(m_ColliderIndex, "m_ColliderIndex", transfer);
    transfer.Transfer(m_Scale, "m_Scale");
    transfer.Transfer(m_ArmTwist, "m_ArmTwist");
    transfer.Transfer(m_ForeArmTwist, "m_ForeArmTwist");
    transfer.Transfer(m_UpperLegTwist, "m_UpperLegTwist");
    transfer.Transfer(m_LegTwist, "m_LegTwist");
    transfer.Transfer(m_ArmStretch, "m_ArmStretch");
    transfer.Transfer(m_LegStretch, "m_LegStretch");
    transfer.Transfer(m_FeetSpacing, "m_FeetSpacing");
    transfer.Transfer(m_HasLeftHand, "m_HasLeftHand");
    transfer.Transfer(m_HasRightHand, "m_HasRightHand");
    transfer.Transfer(m_HasTDoF, "m_HasTDoF");
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
    {
        if (transfer.IsVersionSmallerOrEqual(1))
            RepairVersion1HumanBoneIndex(*this, storedBones);
    }
}

template<class TransferFunction>
void AvatarConstant::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kVersion);
    TransferOffsetPtr(m_AvatarSkeleton, "m_AvatarSkeleton", transfer);
    TransferOffsetPtr(m_AvatarSkeletonPose, "m_AvatarSkeletonPose", transfer);
    TransferOffsetPtr(m_DefaultPose, "m_DefaultPose", transfer);
    TransferBlobArray(m_SkeletonNameIDArray, m_SkeletonNameIDCount, "m_SkeletonNameIDArray", transfer);
    TransferOffsetPtr(m_Human, "m_Human", transfer);
    TransferBlobArray(m_HumanSkeletonIndexArray, m_HumanSkeletonIndexCount, "m_HumanSkeletonIndexArray", transfer);
    TransferBlobArray(m_HumanSkeletonReverseIndexArray, m_HumanSkeletonReverseIndexCount, "m_HumanSkeletonReverseIndexArray", transfer);
    transfer.Transfer(m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
    transfer.Transfer(m_RootMotionBoneX, "m_RootMotionBoneX");
    TransferOffsetPtr(m_RootMotionSkeleton, "m_RootMotionSkeleton", transfer);
    TransferOffsetPtr(m_RootMotionSkeletonPose, "m_RootMotionSkeletonPose", transfer);
    TransferBlobArray(m_RootMotionSkeletonIndexArray, m_RootMotionSkeletonIndexCount, "m_RootMotionSkeletonIndexArray", transfer);
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
        RepairOldAvatarConstant(*this, transfer.IsVersionSmallerOrEqual(1), transfer.IsVersionSmallerOrEqual(2), GetBlobAllocator(transfer));
}

static_assert(sizeof(Hand) == 60 && alignof(Hand) == 4, "Hand keeps its blob layout");
static_assert(sizeof(Handle) == 64 && offsetof(Handle, m_ID) == 52, "Handle keeps its blob layout");
static_assert(sizeof(Collider) == 80 && alignof(Collider) == 16, "Collider keeps its blob layout");
static_assert(sizeof(Human) == 448 && offsetof(Human, m_HumanBoneIndex) == 112 && offsetof(Human, m_HasTDoF) == 446, "Human keeps its blob layout");
static_assert(sizeof(AvatarConstant) == 176 && offsetof(AvatarConstant, m_RootMotionBoneX) == 96 && alignof(AvatarConstant) == 16,
              "AvatarConstant keeps its blob layout");
}
