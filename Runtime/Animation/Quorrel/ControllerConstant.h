#pragma once
// The compiled form of an animator controller, the root of the blob its asset owns: layers,
// state machines with their states, transitions, conditions and entry/exit selector nodes, the
// parameter description and the parameters' default values. Every record transfers in every
// kind; the checked read converts states stored by older versions. CheckControllerConstant
// refuses, once at load, a constant whose indices the evaluation could not follow safely. Built
// on the loading path, read by any thread afterwards and never modified once loaded.
#include "Runtime/Animation/Quorrel/BlendTreeConstant.h"
#include "Runtime/Animation/Quorrel/HumanPose.h"
#include "Runtime/Animation/Quorrel/Skeleton.h"
#include "Runtime/Core/String.h"

namespace quorrel
{
/// Destinations at and above this value name selector node (value - base).
constexpr UInt32 kSelectorStateBase = 30000;
constexpr UInt32 kNoDestination = 0xFFFFFFFFu;

enum ConditionMode : UInt32
{
    kConditionIf = 1,
    kConditionIfNot = 2,
    kConditionGreater = 3,
    kConditionLess = 4,
    kConditionEquals = 6,
    kConditionNotEqual = 7
};

enum InterruptionSource : SInt32
{
    kInterruptionNone = 0,
    kInterruptionSource = 1,
    kInterruptionDestination = 2,
    kInterruptionSourceThenDestination = 3,
    kInterruptionDestinationThenSource = 4
};

enum LayerBlendingMode : SInt32
{
    kLayerBlendingOverride = 0,
    kLayerBlendingAdditive = 1
};

struct ConditionConstant
{
    UInt32 m_ConditionMode = kConditionIf;
    UInt32 m_EventID = 0;
    float m_EventThreshold = 0.0f;
    float m_ExitTime = 0.0f; ///< stored, never read by the test

    static const char* GetTypeString() { return "ConditionConstant"; }
    static constexpr size_t kMinimalStreamedByteSize = 16;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ConditionMode, "m_ConditionMode");
        transfer.Transfer(m_EventID, "m_EventID");
        transfer.Transfer(m_EventThreshold, "m_EventThreshold");
        transfer.Transfer(m_ExitTime, "m_ExitTime");
    }
};

struct TransitionConstant
{
    UInt32 m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    UInt32 m_DestinationState = 0;
    UInt32 m_FullPathID = 0;
    UInt32 m_ID = 0;
    UInt32 m_UserID = 0;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    float m_ExitTime = 0.9f;
    bool m_HasExitTime = false;
    bool m_HasFixedDuration = false;
    SInt32 m_InterruptionSource = kInterruptionNone;
    bool m_OrderedInterruption = true;
    bool m_CanTransitionToSelf = false;

    static const char* GetTypeString() { return "TransitionConstant"; }
    static constexpr size_t kMinimalStreamedByteSize = 40;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(m_ConditionConstantArray, m_ConditionConstantCount, "m_ConditionConstantArray", transfer);
        transfer.Transfer(m_DestinationState, "m_DestinationState");
        transfer.Transfer(m_FullPathID, "m_FullPathID");
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_UserID, "m_UserID");
        transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
        transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
        transfer.Transfer(m_ExitTime, "m_ExitTime");
        transfer.Transfer(m_HasExitTime, "m_HasExitTime");
        transfer.Transfer(m_HasFixedDuration, "m_HasFixedDuration");
        transfer.Align();
        transfer.Transfer(m_InterruptionSource, "m_InterruptionSource");
        transfer.Transfer(m_OrderedInterruption, "m_OrderedInterruption");
        transfer.Transfer(m_CanTransitionToSelf, "m_CanTransitionToSelf");
        transfer.Align();
    }
};

/// One entry of the leaf list older states stored: the clip ids of one motion set and the index
/// of its first clip in the controller's clip list. Read only to convert such states.
struct LeafInfoConstant
{
    UInt32 m_IDCount = 0;
    OffsetPtr<UInt32> m_IDArray;
    UInt32 m_IndexOffset = 0;

    static const char* GetTypeString() { return "LeafInfoConstant"; }
    static constexpr size_t kMinimalStreamedByteSize = 8;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(m_IDArray, m_IDCount, "m_IDArray", transfer);
        transfer.Transfer(m_IndexOffset, "m_IndexOffset");
    }
};

struct StateConstant;

/// The conversions of a checked read of an older state, applied after its current members:
/// up to version 1 the cycle offset was not stored (0); up to version 2 leaf clip ids were
/// indices into per-motion-set lists, rewritten here to controller clip indices. A stored leaf
/// list whose length differs from the blend-tree index list's (no writer produces one) fails the
/// read with a log.
void ConvertOldStateConstant(StateConstant& state, bool version1OrLower, bool version2OrLower, TypeTreeCheckedReadTransfer& transfer);

struct StateConstant
{
    static constexpr int kVersion = 3;

    UInt32 m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_TransitionConstantArray;
    UInt32 m_BlendTreeConstantIndexCount = 0;
    OffsetPtr<SInt32> m_BlendTreeConstantIndexArray;
    UInt32 m_BlendTreeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    UInt32 m_NameID = 0;
    UInt32 m_PathID = 0;
    UInt32 m_FullPathID = 0;
    UInt32 m_TagID = 0;
    UInt32 m_SpeedParamID = 0;
    UInt32 m_MirrorParamID = 0;
    UInt32 m_CycleOffsetParamID = 0;
    UInt32 m_TimeParamID = 0;
    float m_Speed = 1.0f;
    float m_CycleOffset = 0.0f;
    bool m_IKOnFeet = true;
    bool m_WriteDefaultValues = true;
    bool m_Loop = false;
    bool m_Mirror = false;

    static const char* GetTypeString() { return "StateConstant"; }
    static constexpr size_t kMinimalStreamedByteSize = 56;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kVersion);
        TransferBlobArray(m_TransitionConstantArray, m_TransitionConstantCount, "m_TransitionConstantArray", transfer);
        TransferBlobArray(m_BlendTreeConstantIndexArray, m_BlendTreeConstantIndexCount, "m_BlendTreeConstantIndexArray", transfer);
        TransferBlobArray(m_BlendTreeConstantArray, m_BlendTreeCount, "m_BlendTreeConstantArray", transfer);
        transfer.Transfer(m_NameID, "m_NameID");
        transfer.Transfer(m_PathID, "m_PathID");
        transfer.Transfer(m_FullPathID, "m_FullPathID");
        transfer.Transfer(m_TagID, "m_TagID");
        transfer.Transfer(m_SpeedParamID, "m_SpeedParamID");
        transfer.Transfer(m_MirrorParamID, "m_MirrorParamID");
        transfer.Transfer(m_CycleOffsetParamID, "m_CycleOffsetParamID");
        transfer.Transfer(m_TimeParamID, "m_TimeParamID");
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(m_IKOnFeet, "m_IKOnFeet");
        transfer.Transfer(m_WriteDefaultValues, "m_WriteDefaultValues");
        transfer.Transfer(m_Loop, "m_Loop");
        transfer.Transfer(m_Mirror, "m_Mirror");
        transfer.Align();
        if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
        {
            const bool v1 = transfer.IsVersionSmallerOrEqual(1);
            const bool v2 = transfer.IsVersionSmallerOrEqual(2);
            if (v1 || v2)
                ConvertOldStateConstant(*this, v1, v2, transfer);
        }
    }
};

struct SelectorTransitionConstant
{
    UInt32 m_Destination = 0;
    UInt32 m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;

    static const char* GetTypeString() { return "SelectorTransitionConstant"; }
    static constexpr size_t kMinimalStreamedByteSize = 8;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Destination, "m_Destination");
        TransferBlobArray(m_ConditionConstantArray, m_ConditionConstantCount, "m_ConditionConstantArray", transfer);
    }
};

struct SelectorStateConstant
{
    UInt32 m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorTransitionConstant>> m_TransitionConstantArray;
    UInt32 m_FullPathID = 0;
    bool m_IsEntry = false;

    static const char* GetTypeString() { return "SelectorStateConstant"; }
    static constexpr size_t kMinimalStreamedByteSize = 12;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(m_TransitionConstantArray, m_TransitionConstantCount, "m_TransitionConstantArray", transfer);
        transfer.Transfer(m_FullPathID, "m_FullPathID");
        transfer.Transfer(m_IsEntry, "m_IsEntry");
        transfer.Align();
    }
};

struct StateMachineConstant
{
    UInt32 m_StateConstantCount = 0;
    OffsetPtr<OffsetPtr<StateConstant>> m_StateConstantArray;
    UInt32 m_AnyStateTransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    UInt32 m_SelectorStateConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorStateConstant>> m_SelectorStateConstantArray;
    UInt32 m_DefaultState = 0;
    UInt32 m_MotionSetCount = 0;

    static const char* GetTypeString() { return "StateMachineConstant"; }
    static constexpr size_t kMinimalStreamedByteSize = 20;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(m_StateConstantArray, m_StateConstantCount, "m_StateConstantArray", transfer);
        TransferBlobArray(m_AnyStateTransitionConstantArray, m_AnyStateTransitionConstantCount, "m_AnyStateTransitionConstantArray", transfer);
        TransferBlobArray(m_SelectorStateConstantArray, m_SelectorStateConstantCount, "m_SelectorStateConstantArray", transfer);
        transfer.Transfer(m_DefaultState, "m_DefaultState");
        transfer.Transfer(m_MotionSetCount, "m_MotionSetCount");
    }
};

struct LayerConstant
{
    UInt32 m_StateMachineIndex = 0;
    UInt32 m_StateMachineMotionSetIndex = 0;
    HumanPoseMask m_BodyMask;
    OffsetPtr<SkeletonMask> m_SkeletonMask;
    UInt32 m_Binding = 0;
    SInt32 m_LayerBlendingMode = kLayerBlendingOverride;
    float m_DefaultWeight = 0.0f;
    bool m_IKPass = true;
    bool m_SyncedLayerAffectsTiming = false;

    static const char* GetTypeString() { return "LayerConstant"; }
    static constexpr size_t kMinimalStreamedByteSize = 40;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateMachineIndex, "m_StateMachineIndex");
        transfer.Transfer(m_StateMachineMotionSetIndex, "m_StateMachineMotionSetIndex");
        transfer.Transfer(m_BodyMask, "m_BodyMask");
        TransferOffsetPtr(m_SkeletonMask, "m_SkeletonMask", transfer);
        transfer.Transfer(m_Binding, "m_Binding");
        // The stored name keeps the cast it was first written with.
        transfer.Transfer(m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
        transfer.Transfer(m_DefaultWeight, "m_DefaultWeight");
        transfer.Transfer(m_IKPass, "m_IKPass");
        transfer.Transfer(m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
        transfer.Align();
    }
};

struct ControllerConstant
{
    UInt32 m_LayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray;
    UInt32 m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;

    static const char* GetTypeString() { return "ControllerConstant"; }
    static constexpr size_t kMinimalStreamedByteSize = 32;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(m_LayerArray, m_LayerCount, "m_LayerArray", transfer);
        TransferBlobArray(m_StateMachineArray, m_StateMachineCount, "m_StateMachineArray", transfer);
        TransferOffsetPtr(m_Values, "m_Values", transfer);
        TransferOffsetPtr(m_DefaultValues, "m_DefaultValues", transfer);
        transfer.Align();
    }
};

/// Older stored names the checked read accepts: the layer array of controllers stored before
/// layers were generalised, and the state path id stored as "m_ID".
void RegisterControllerConstantNameConversions();

/// Whether the evaluation can follow every index of the constant: present records behind every
/// counted array, layers naming existing state machines and motion sets, default states, state
/// and selector destinations and blend-tree indices inside their arrays, blend-tree children
/// after their parent and inside the node array, parameter indices inside the default values.
/// False with the first fault in reason.
bool CheckControllerConstant(const ControllerConstant& constant, core::string& reason);

/// The state machine's state at index, or null outside the array.
inline const StateConstant* GetState(const StateMachineConstant& machine, UInt32 index)
{
    return index < machine.m_StateConstantCount ? machine.m_StateConstantArray[index].Get() : nullptr;
}

static_assert(sizeof(TransitionConstant) == 56 && offsetof(TransitionConstant, m_InterruptionSource) == 48, "TransitionConstant keeps its blob layout");
static_assert(sizeof(StateConstant) == 96 && offsetof(StateConstant, m_Speed) == 80, "StateConstant keeps its blob layout");
}
