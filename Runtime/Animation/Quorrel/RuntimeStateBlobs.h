/*
 * Defines three plain records, each with a Transfer method that presents its fields by name to
 * whatever transfer object is passed in. ControllerMemory is the root of a small tree: it reaches
 * the state-machine records, the layer weights and one value array through offset pointers, while
 * AvatarFrameState stands alone and holds no pointers. Array counts travel with their arrays
 * through TransferBlobArray. The assertions at the end pin sizes and selected offsets, so a change
 * of fields has to be made in the declaration, in Transfer and, where the layout moves, in the
 * assertions.
 */
#pragma once
// The per-animator runtime state kept as blob records, so that a whole state packs into one
// block (CopyBlob) for the recorder: the avatar frame state, the controller memory and one
// state-machine memory per state machine. Written by the animator's own evaluation; a packed
// copy is read by one thread at a time.
#include "Runtime/Animation/Quorrel/Blob/BlobTransfer.h"
#include "Runtime/Animation/Quorrel/ValueConstant.h"

namespace quorrel
{
// The three transforms take 144 bytes, the pivot 16, the weight 4 and the two flags 2, which makes
// 166; alignment to 16 pads this to 176. A small field added at the end can fit in the padding
// without tripping the size assertion.
struct AvatarFrameState
{
    xform m_AvatarX;
    xform m_LeftFootX;
    xform m_RightFootX;
    float3 m_Pivot;
    float m_PivotWeight = 0.0f;
    bool m_FirstEval = false;
    bool m_SkeletonPoseOutputReady = false;

    static const char* GetTypeString() { return "AvatarFrameState"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Fields are presented in declaration order; one left out here would stay in the struct
        // but never reach the transfer object.
        transfer.Transfer(m_AvatarX, "m_AvatarX");
        transfer.Transfer(m_LeftFootX, "m_LeftFootX");
        transfer.Transfer(m_RightFootX, "m_RightFootX");
        transfer.Transfer(m_Pivot, "m_Pivot");
        transfer.Transfer(m_PivotWeight, "m_PivotWeight");
        transfer.Transfer(m_FirstEval, "m_FirstEval");
        transfer.Transfer(m_SkeletonPoseOutputReady, "m_SkeletonPoseOutputReady");
    }
};

struct StateMachineMemory
{
    // Element count of the array below; the two must be changed together, because Transfer passes
    // this count for that array.
    UInt32 m_MotionSetCount = 0;
    OffsetPtr<float> m_MotionSetAutoWeightArray;
    UInt32 m_CurrentStateIndex = 0;
    UInt32 m_NextStateIndex = 0;
    UInt32 m_ExitStateIndex = 0;
    UInt32 m_InterruptedStateIndex = 0;
    SInt32 m_TransitionIndex = 0;
    SInt32 m_TransitionSourceStateIndex = 0;
    UInt32 m_TransitionType = 0;
    // The four groups of per-state values do not share one order: exit and interrupted swap places
    // between the previous times and the durations. All are floats, so reordering them would move
    // values within the blob while the size assertion still held.
    float m_CurrentStatePreviousTime = 0.0f;
    float m_NextStatePreviousTime = 0.0f;
    float m_InterruptedStatePreviousTime = 0.0f;
    float m_ExitStatePreviousTime = 0.0f;
    float m_CurrentStateDuration = 0.0f;
    float m_NextStateDuration = 0.0f;
    float m_NextStateBaseDuration = 0.0f;
    float m_ExitStateDuration = 0.0f;
    float m_InterruptedStateDuration = 0.0f;
    float m_CurrentStateSpeedModifier = 0.0f;
    float m_NextStateSpeedModifier = 0.0f;
    float m_ExitStateSpeedModifier = 0.0f;
    float m_InterruptedStateSpeedModifier = 0.0f;
    float m_TransitionStartTime = 0.0f;
    float m_TransitionTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    // Seven one-byte flags fill bytes 112 to 118, leaving one byte of padding in the 120. An
    // eighth flag would not change the size, so the assertion would not report it.
    bool m_InInterruptedTransition = false;
    bool m_InTransition = false;
    bool m_InDynamicTransition = false;
    bool m_ActiveGotoState = false;
    bool m_FixedTransition = false;
    bool m_CleanAfterTransition = false;
    bool m_ResetPlayableGraph = false;

    static const char* GetTypeString() { return "StateMachineMemory"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The count has no transfer call of its own; it goes in with the array.
        TransferBlobArray(m_MotionSetAutoWeightArray, m_MotionSetCount, "m_MotionSetAutoWeightArray", transfer);
        transfer.Transfer(m_CurrentStateIndex, "m_CurrentStateIndex");
        transfer.Transfer(m_NextStateIndex, "m_NextStateIndex");
        transfer.Transfer(m_ExitStateIndex, "m_ExitStateIndex");
        transfer.Transfer(m_InterruptedStateIndex, "m_InterruptedStateIndex");
        transfer.Transfer(m_TransitionIndex, "m_TransitionIndex");
        transfer.Transfer(m_TransitionSourceStateIndex, "m_TransitionSourceStateIndex");
        transfer.Transfer(m_TransitionType, "m_TransitionType");
        transfer.Transfer(m_CurrentStatePreviousTime, "m_CurrentStatePreviousTime");
        transfer.Transfer(m_NextStatePreviousTime, "m_NextStatePreviousTime");
        transfer.Transfer(m_InterruptedStatePreviousTime, "m_InterruptedStatePreviousTime");
        transfer.Transfer(m_ExitStatePreviousTime, "m_ExitStatePreviousTime");
        transfer.Transfer(m_CurrentStateDuration, "m_CurrentStateDuration");
        transfer.Transfer(m_NextStateDuration, "m_NextStateDuration");
        transfer.Transfer(m_NextStateBaseDuration, "m_NextStateBaseDuration");
        transfer.Transfer(m_ExitStateDuration, "m_ExitStateDuration");
        transfer.Transfer(m_InterruptedStateDuration, "m_InterruptedStateDuration");
        transfer.Transfer(m_CurrentStateSpeedModifier, "m_CurrentStateSpeedModifier");
        transfer.Transfer(m_NextStateSpeedModifier, "m_NextStateSpeedModifier");
        transfer.Transfer(m_ExitStateSpeedModifier, "m_ExitStateSpeedModifier");
        transfer.Transfer(m_InterruptedStateSpeedModifier, "m_InterruptedStateSpeedModifier");
        transfer.Transfer(m_TransitionStartTime, "m_TransitionStartTime");
        transfer.Transfer(m_TransitionTime, "m_TransitionTime");
        transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
        transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
        transfer.Transfer(m_InInterruptedTransition, "m_InInterruptedTransition");
        transfer.Transfer(m_InTransition, "m_InTransition");
        transfer.Transfer(m_InDynamicTransition, "m_InDynamicTransition");
        transfer.Transfer(m_ActiveGotoState, "m_ActiveGotoState");
        transfer.Transfer(m_FixedTransition, "m_FixedTransition");
        transfer.Transfer(m_CleanAfterTransition, "m_CleanAfterTransition");
        transfer.Transfer(m_ResetPlayableGraph, "m_ResetPlayableGraph");
    }
};

struct ControllerMemory
{
    UInt32 m_StateMachineCount = 0;
    // An array of pointers rather than of records: each state machine has its own block, which in
    // turn points to its own weight array.
    OffsetPtr<OffsetPtr<StateMachineMemory>> m_StateMachineMemory;
    UInt32 m_LayerCount = 0;
    OffsetPtr<float> m_LayerWeights;
    // A single record, so it has no count and goes through TransferOffsetPtr.
    OffsetPtr<ValueArray> m_Values;
    // Four bytes wide, unlike the bool of the same name in AvatarFrameState; narrowing it would
    // shift m_InPlayback yet leave the total at 48.
    SInt32 m_FirstEval = 0;
    bool m_InPlayback = false;

    static const char* GetTypeString() { return "ControllerMemory"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(m_StateMachineMemory, m_StateMachineCount, "m_StateMachineMemory", transfer);
        TransferBlobArray(m_LayerWeights, m_LayerCount, "m_LayerWeights", transfer);
        TransferOffsetPtr(m_Values, "m_Values", transfer);
        transfer.Transfer(m_FirstEval, "m_FirstEval");
        transfer.Transfer(m_InPlayback, "m_InPlayback");
    }
};

static_assert(sizeof(AvatarFrameState) == 176 && alignof(AvatarFrameState) == 16, "AvatarFrameState keeps its blob layout");
// Offset 32 follows from the count, padding to 8, an eight-byte offset pointer and four indices: 4
// + 4 + 8 + 16. It catches a change in the pointer's width or in the fields ahead of the
// transition index.
static_assert(sizeof(StateMachineMemory) == 120 && offsetof(StateMachineMemory, m_TransitionIndex) == 32, "StateMachineMemory keeps its blob layout");
static_assert(sizeof(ControllerMemory) == 48 && offsetof(ControllerMemory, m_Values) == 32, "ControllerMemory keeps its blob layout");
}
