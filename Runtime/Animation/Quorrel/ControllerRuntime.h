#pragma once
// The per-controller evaluation workspace that a controller playable keeps beside its memory:
// per state machine an output record and a workspace holding one set of blend-tree records per
// motion set, the motion-set weights and the consumed-trigger flags. Every record is allocated
// through the Quorrel allocator it is created with and freed through the same one. Plain
// records; each workspace is used by the one thread that evaluates its animator.
#include "Runtime/Animation/Quorrel/Blob/BlobVectors.h"
#include "Runtime/Animation/Quorrel/Memory/Allocator.h"
#include "Runtime/Animation/Quorrel/ValueConstant.h"

class AnimationStateMachineMixerPlayable;

namespace quorrel
{
/// The parameters a blend tree reads; the caller fills both before each evaluation.
struct BlendTreeParams
{
    const ValueArrayConstant* parameters = nullptr;
    const ValueArray* values = nullptr;
};

/// One weighted leaf of an evaluation; clipIndex 0xFFFFFFFF ends a list.
struct LeafWeight
{
    float weight = 0.0f;
    UInt32 clipIndex = 0;
    float timeScale = 1.0f;
    bool mirror = false;
    float cycleOffset = 0.0f;
    UInt32 leafIndex = 0;
};

struct BlendTreeLeafList
{
    LeafWeight* entries = nullptr;
    UInt32 capacity = 0;
    float duration = 0.0f;
};

/// Buffers of one tree walk, each sized for the largest node count of the state machine's trees.
struct BlendTreeScratch
{
    float* nodeWeights = nullptr;
    float* childWeights = nullptr;
    SInt32* nearestChild = nullptr;
    float2* childPairs = nullptr;
};

/// Per motion set a params record, a leaf list and a scratch (three arrays of `count` pointers).
struct MotionSetBlendTreeRecords
{
    BlendTreeParams** params = nullptr;
    BlendTreeLeafList** leafLists = nullptr;
    BlendTreeScratch** scratches = nullptr;
    UInt32 count = 0;
};

/// The message set value that means no message.
inline constexpr SInt32 kNoStateMessage = 128;

struct StateMachineOutput
{
    SInt32 currentMessage = kNoStateMessage;
    SInt32 nextMessage = kNoStateMessage;
    SInt32 interruptedMessage = kNoStateMessage;
    AnimationStateMachineMixerPlayable** stateMixers = nullptr; // set by the controller playable each frame
    bool ikOnFeet = false;
    bool poseInputUsed = false;
    bool interrupted = false;
    bool transitionFinished = false;
};

struct StateMachineWorkspace
{
    MotionSetBlendTreeRecords* blendTreeRecords = nullptr;
    const ValueArrayConstant* parameterConstant = nullptr; // set each frame
    UInt8* triggerResets = nullptr;                        // set each frame
    UInt32 leafCapacity = 0;
};

/// The controller's workspace: the per-state-machine records, the reset flag of each boolean or
/// trigger parameter (null when there is none) and one weight per motion set of the largest state
/// machine (null when no state machine has a motion set).
struct ControllerEvalScratch
{
    StateMachineWorkspace** stateMachineWorkspaces = nullptr;
    StateMachineOutput** stateMachineOutputs = nullptr;
    UInt8* triggerResets = nullptr;
    SInt32 stateMachineCount = 0;
    float* motionSetWeights = nullptr;
};

/// What sizes one state machine's records: its motion set count and the largest node count
/// among the blend trees of its states and motion sets (0 for clip-only machines).
struct StateMachineScratchShape
{
    UInt32 motionSetCount = 0;
    UInt32 largestNodeCount = 0;
};

// Creators return null when the allocator fails, having freed what they had made; destroyers
// accept null and free through the allocator the record was created with, innermost first.
BlendTreeParams* CreateBlendTreeParams(memory::Allocator& allocator);
void DestroyBlendTreeParams(BlendTreeParams* params, memory::Allocator& allocator);
/// `capacity` default entries (no entry array for 0) and duration 0.
BlendTreeLeafList* CreateBlendTreeLeafList(UInt32 capacity, memory::Allocator& allocator);
void DestroyBlendTreeLeafList(BlendTreeLeafList* list, memory::Allocator& allocator);
/// Four arrays of `size` elements, the first three zeroed; size 0 leaves the four pointers null.
BlendTreeScratch* CreateBlendTreeScratch(UInt32 size, memory::Allocator& allocator);
void DestroyBlendTreeScratch(BlendTreeScratch* scratch, memory::Allocator& allocator);

MotionSetBlendTreeRecords* CreateMotionSetBlendTreeRecords(UInt32 setCount, UInt32 scratchSize, UInt32 leafCapacity, memory::Allocator& allocator);
void DestroyMotionSetBlendTreeRecords(MotionSetBlendTreeRecords* records, memory::Allocator& allocator);

/// Messages 128, flags false.
StateMachineOutput* CreateStateMachineOutput(memory::Allocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator);
/// The leaf capacity stored, and the blend-tree records of `shape` (scratch size and leaf
/// capacity both its largest node count).
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineScratchShape& shape, memory::Allocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator);

/// One output and one workspace per shape, the motion-set weights sized for the largest motion
/// set count and `triggerCount` zeroed reset flags.
ControllerEvalScratch* CreateControllerEvalScratch(const StateMachineScratchShape* machines, UInt32 machineCount, UInt32 triggerCount,
    memory::Allocator& allocator);
/// Per state machine its output and workspace, then the weights, the reset flags, the two
/// pointer arrays and the record.
void DestroyControllerEvalScratch(ControllerEvalScratch* scratch, memory::Allocator& allocator);
}

/// The animator's release of its controller's workspace (held by its controller bindings).
inline void DestroyControllerWorkspace(quorrel::ControllerEvalScratch* workspace, quorrel::memory::Allocator& allocator)
{
    quorrel::DestroyControllerEvalScratch(workspace, allocator);
}
