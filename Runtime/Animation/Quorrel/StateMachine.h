#pragma once
// One layer's state machine, advanced once per frame: the records the step reads and writes
// (input, start request, the state-machine memory and the mixer records it drives), the
// transition search with its conditions, exit times, interruptions and entry/exit selector
// resolution, the state evaluation that weights and times a state's clips, and the step itself.
// Pure computation on caller-owned records and read-only constants; one animator's records on
// the one thread that evaluates it, allocation-free. Messages to behaviours go through the
// playable handle and may run script code; the step checks the handle after each delivery.
#include "Runtime/Animation/Quorrel/AvatarRuntime.h"
#include "Runtime/Animation/Quorrel/ControllerConstant.h"
#include "Runtime/Animation/Quorrel/ControllerRuntime.h"
#include "Runtime/Animation/Quorrel/RuntimeStateBlobs.h"

class AnimationClip;

namespace quorrel
{
/// Behaviour message bits; the step writes only the combinations below and kNoStateMessage.
enum StateMachineMessage : SInt32
{
    kMessageEnter = 1,
    kMessageExit = 2,
    kMessageUpdate = 4,
    kMessageMove = 8,
    kMessageIK = 16,
    kMessageStateMachineEnter = 32,
    kMessageStateMachineExit = 64,
    kEnterMessage = kMessageEnter | kMessageMove | kMessageIK,   // 25
    kExitMessage = kMessageExit | kMessageMove | kMessageIK,     // 26
    kUpdateMessage = kMessageUpdate | kMessageMove | kMessageIK, // 28
};

enum TransitionTypeBits : UInt32
{
    kTransitionTypeTransition = 1,
    kTransitionTypeEntry = 2,
    kTransitionTypeExit = 4
};

/// The controller playable as the step sees it: whether it is still alive and the delivery of
/// state-machine enter and exit messages to its behaviours.
class StateMachinePlayableHandle
{
public:
    virtual bool IsValid() const = 0;
    virtual bool CanSendStateMachineMessages() const = 0;
    virtual void SendStateMachineMessage(UInt32 fullPathID, SInt32 layerIndex, SInt32 message) = 0;

protected:
    ~StateMachinePlayableHandle() = default;
};

/// What the step gives one clip input of a state mixer.
struct StateClipInput
{
    const AnimationClip* clip = nullptr;
    float weight = 0.0f;
    float speed = 0.0f;
    bool mirror = false;
    float cycleOffset = 0.0f;
    UInt32 nameID = 0, pathID = 0, fullPathID = 0, tagID = 0;
    bool loop = false;
    bool ikOnFeet = false;
    float localTime = 0.0f;         ///< normalised time × clip length
    float previousLocalTime = 0.0f; ///< previous normalised time × clip length
    float timeParameterPrevious = -1.0f;
    float timeParameterCurrent = 0.0f;
    const StateMachineMemory* memory = nullptr;
    bool writeDefaultValues = false;
    float stateNormalizedTime = 0.0f;
    float stateDuration = 0.0f;
    float stateSpeed = 0.0f;
    float speedModifier = 0.0f;
};

/// The inputs of one state: a clip input per blend-tree leaf, then the pose input.
struct StateMixer
{
    UInt32 clipInputCount = 0;
    StateClipInput* clipInputs = nullptr;
    float poseWeight = 0.0f;
    bool poseHold = false;
    bool hold = false; ///< the frozen blend of an interrupted transition
};

/// One motion set's mixer of the current state (input 0) and the next state (input 1).
struct StateMachineMixer
{
    StateMixer* inputs[2] = {nullptr, nullptr};
    float inputWeights[2] = {1.0f, 0.0f};
    SInt32 activeInput = 0;
    bool blendHeld = false;
    bool currentStateEmpty = false; ///< recorded when the blend was held
    bool heldIKOnFeet = false;
    UInt32 resetCount = 0;

    /// which 1: the current state's mixer (input 0); 0: the next state's (input 1).
    StateMixer* GetStateMixer(SInt32 which) const { return inputs[(which ^ 1) & 1]; }
    StateMixer* GetActiveInput() const { return inputs[activeInput & 1]; }
    void HoldBlendForInterruption(bool ikOnFeet, bool currentEmpty);
    void ResetAfterTransition();
};

struct StateMachineInput
{
    float deltaTime = 0.0f;
    const RuntimeClipSet* animationSet = nullptr;
    float speed = 1.0f;
    ValueArray* parameterValues = nullptr;
    const float* motionSetWeights = nullptr;
    GotoStateRequest* startRequest = nullptr;
    SInt32 firstEval = 0;
    StateMachinePlayableHandle* playableHandle = nullptr;
    SInt32 layerIndex = 0;
};

/// The time window of a transition test, in normalised time of the tested state.
struct TransitionWindow
{
    const ValueArray* values = nullptr;
    float now = 0.0f;
    float previous = 0.0f;
};

struct TransitionResult
{
    bool fired = false;
    float exitOffset = 0.0f; ///< normalised time past the exit time
};

// ---- records ----
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& machine, memory::Allocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator);
/// The largest node count among the blend trees of the machine's states (0 for clip-free ones).
UInt32 LargestBlendTreeNodeCount(const StateMachineConstant& machine);
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& machine, UInt32 leafCapacity, memory::Allocator& allocator);

// ---- transitions and conditions ----
bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* parameters, const ValueArray* values);
void EvaluateTransition(const TransitionConstant& transition, const TransitionWindow& window, TransitionResult& result, const ValueArrayConstant* parameters);
bool EvaluateSelectorConditions(const SelectorTransitionConstant& transition, const ValueArrayConstant* parameters, const ValueArray* values);
void ConsumeTriggers(const OffsetPtr<ConditionConstant>* conditions, UInt32 count, const ValueArrayConstant* parameters, StateMachineWorkspace& workspace);
/// The state a destination leads to through selector nodes. A destination left open, a selector
/// without a passing transition and a selector chain longer than the selector count (a loop in
/// corrupt data) fall back to the machine's default state, reported once per controller (the
/// workspace carries the controller's flag while its machine steps).
UInt32 ResolveDestination(const StateMachineConstant& machine, const ValueArrayConstant* parameters, const ValueArray* values, UInt32 destination,
                          const StateMachineInput& input, StateMachineMemory& memory, StateMachineWorkspace& workspace);
bool EvaluateTransitionList(const OffsetPtr<TransitionConstant>* transitions, UInt32 count, const TransitionWindow& window, TransitionResult& result,
                            const ValueArrayConstant* parameters, const StateMachineConstant& machine, const StateMachineInput& input, StateMachineOutput& output,
                            StateMachineMemory& memory, StateMachineWorkspace& workspace, SInt32 sourceStateIndex);
/// The first state whose full path, path or name id (in that order) is id; -1 when none.
SInt32 FindStateIndex(const StateMachineConstant& machine, UInt32 id);
const TransitionConstant* GetActiveTransition(const StateMachineConstant& machine, const StateMachineMemory& memory);
/// sourceKind 0: the active transition came from any state, 1: from the current state, 2: other.
SInt32 GetInterruptionPass(SInt32 interruptionSource, SInt32 sourceKind);
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, UInt32 motionSet);
bool IsStateMachineAborted(const StateMachineInput& input);

// ---- state evaluation (which 1: the current state, 0: the next state) ----
float ComputeStateSpeed(const ValueArrayConstant* parameters, const StateConstant& state, const StateMachineInput& input, StateMachineMemory& memory,
                        SInt32 which);
float EvaluateStateMotion(const StateConstant& state, StateMachineMixer* const* mixers, MotionSetBlendTreeRecords& records, const ValueArrayConstant* parameters,
                          const StateMachineInput& input, SInt32 which);
void EvaluateState(const ValueArrayConstant* parameters, const StateConstant& state, const StateMachineInput& input, StateMachineOutput& output,
                   StateMachineMemory& memory, MotionSetBlendTreeRecords& records, SInt32 which, bool restart);
void BindStateClips(const StateMachineConstant& machine, const StateMachineInput& input, StateMachineOutput& output, const StateMachineMemory& memory,
                    SInt32 which);
UInt32 CountWeightedClips(const StateMachineOutput& output, const StateMachineMemory& memory, UInt32 motionSet, SInt32 which);

// ---- the step ----
void EvaluateStateMachine(const StateMachineConstant& machine, const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                          StateMachineWorkspace& workspace);
void EvaluateCurrentState(const StateMachineConstant& machine, const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                          StateMachineWorkspace& workspace);
void CleanAfterTransition(const StateMachineConstant& machine, StateMachineOutput& output, StateMachineMemory& memory);
}
