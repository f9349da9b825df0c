#pragma once
// The per-controller evaluation workspace that a controller playable keeps beside its memory:
// per state machine an output record and a workspace holding one set of blend-tree records per
// motion set, the motion-set weights and the consumed-trigger flags. Every record is allocated
// through the Quorrel allocator it is created with and freed through the same one. Plain
// records; each workspace is used by the one thread that evaluates its animator.
#include "Runtime/Animation/Quorrel/Blob/BlobVectors.h"
#include "Runtime/Animation/Quorrel/Memory/Allocator.h"
#include "Runtime/Animation/Quorrel/ValueConstant.h"

namespace quorrel
{
struct ControllerConstant;
struct ControllerMemory;
struct BlendTreeConstant;
struct BlendTreeNodeConstant;
struct RuntimeClipSet;
struct StateMachineMixer;
class StateMachinePlayableHandle;

/// A layer's request to start a state (stateID 0: the start of a conditional transition).
struct GotoStateRequest
{
    UInt32 stateID = 0;
    float normalizedTime = 0.0f;
    float elapsedTime = 0.0f; ///< seconds already played in the destination
    float transitionDuration = 0.0f;
    float transitionTime = 0.0f;
    bool fixedDuration = false;
};
static_assert(sizeof(GotoStateRequest) == 24, "GotoStateRequest is 24 bytes");

/// The evaluation parameters of one controller playable: the animator's speed, which every
/// state's speed is multiplied by, and one start request per layer.
struct ControllerEvalParams
{
    float speed = 1.0f;
    UInt64 reserved0 = 0;
    UInt64 reserved1 = 0;
    GotoStateRequest* gotoRequests = nullptr;
};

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
    StateMachineMixer** stateMixers = nullptr; // one per motion set, set by the controller playable each frame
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
    bool selectorFallbackReported = false; // a corrupt selector chain is logged once (the controller's flag while it steps)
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
    bool selectorFallbackReported = false; // a corrupt selector chain is logged once per controller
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

// ---- records sized from a controller constant ----

/// Speed 1 and one zeroed request per layer (none for 0 layers).
ControllerEvalParams* CreateControllerEvalParams(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerEvalParams(ControllerEvalParams* params, memory::Allocator& allocator);
/// The parameter values from the defaults, each layer's default weight, one state-machine memory
/// per state machine; first evaluation 0 and not in playback.
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator);
/// Per state machine an output and a workspace sized by its largest blend tree; one reset flag
/// per boolean or trigger parameter; the motion-set weights of the largest state machine.
ControllerEvalScratch* CreateControllerEvalScratch(const ControllerConstant& constant, memory::Allocator& allocator);

/// Destruction of a constant assembled at run time (not of a loaded blob, which goes whole).
void DestroyBlendTreeNodeConstant(BlendTreeNodeConstant* node, memory::Allocator& allocator);
void DestroyBlendTreeConstant(BlendTreeConstant* tree, memory::Allocator& allocator);
void DestroyControllerConstantArrays(ControllerConstant* constant, memory::Allocator& allocator);

/// What the controller playable hands its state machines each frame.
struct ControllerStepInput
{
    float deltaTime = 0.0f;
    const RuntimeClipSet* animationSet = nullptr;
    StateMachinePlayableHandle* playableHandle = nullptr;
    /// Per state machine its mixers, one per motion set; null for none.
    StateMachineMixer** const* stateMixers = nullptr;
};

/// One frame of every state machine of the controller, in order: the first evaluation flag
/// advances, each machine steps with its owning layer's request and the timing weights of the
/// layers that share it, and the triggers the transitions consumed are reset after the last
/// machine, so every layer sees a trigger in the frame it is consumed. False when the playable
/// handle became invalid during the frame (the rest of the controller is not evaluated).
bool EvaluateControllerStateMachines(const ControllerConstant& constant, ControllerMemory& memory, ControllerEvalParams& params, ControllerEvalScratch& scratch,
                                     const ControllerStepInput& input);
}

/// The animator's release of its controller's workspace (held by its controller bindings).
inline void DestroyControllerWorkspace(quorrel::ControllerEvalScratch* workspace, quorrel::memory::Allocator& allocator)
{
    quorrel::DestroyControllerEvalScratch(workspace, allocator);
}
