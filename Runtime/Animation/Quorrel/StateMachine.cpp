/*
 * Advances an animator state machine by one step and writes the clip weights, clip times and blend
 * weights that its mixers use. EvaluateStateMachine drives the rest: it evaluates the current
 * state, takes a requested or a conditional transition, evaluates the next state and moves the
 * cross-fade on, promoting the next state once the fade is complete. StateMachineMemory carries
 * the indices, times and flags from one step to the next, while the workspace holds scratch
 * records and pending trigger resets. Clips have to be bound to a state's mixers before that state
 * is evaluated. Where a playable handle is present, sending a message can invalidate it, so the
 * transition code checks it again and stops early.
 */
#include "Runtime/Animation/Quorrel/StateMachine.h"

#include <cmath>
#include <limits>
#include <new>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Quorrel/BlendTreeEvaluation.h"
#include "Runtime/Animation/Quorrel/ClipMuscleConstant.h"
#include "Runtime/Animation/Quorrel/ValueArray.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace quorrel
{
namespace
{
// Serves as the duration of a state whose speed is zero: dividing elapsed time by it gives 0, so
// such a state stays where it is.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Returns null when the id has no entry. The result points into the constant array, so it lives
// only as long as that array does.
const ValueConstant* FindParameter(const ValueArrayConstant* parameters, UInt32 id)
{
    const SInt32 index = FindValueIndex(parameters, id);
    return index < 0 ? nullptr : &parameters->m_ValueArray[index];
}

// Leaves out untouched whenever it returns false, so callers load their default into it first and
// may ignore the result. Id 0 stands for "no parameter bound", and a parameter of another type is
// refused rather than converted.
bool GetFloatParameter(const ValueArrayConstant* parameters, const ValueArray* values, UInt32 id, float& out)
{
    if (id == 0 || values == nullptr)
        return false;
    const ValueConstant* parameter = FindParameter(parameters, id);
    if (parameter == nullptr || parameter->m_Type != kFloatType || parameter->m_Index >= values->m_FloatCount)
        return false;
    out = values->m_FloatValues[parameter->m_Index];
    return true;
}

// Follows the same contract as GetFloatParameter: out keeps the caller's default on failure. The
// type has to be exactly bool, so a trigger is refused here although EvaluateCondition reads
// triggers from the same value array.
bool GetBoolParameter(const ValueArrayConstant* parameters, const ValueArray* values, UInt32 id, bool& out)
{
    if (id == 0 || values == nullptr)
        return false;
    const ValueConstant* parameter = FindParameter(parameters, id);
    if (parameter == nullptr || parameter->m_Type != kBoolType || parameter->m_Index >= values->m_BoolCount)
        return false;
    out = values->m_BoolValues[parameter->m_Index];
    return true;
}

// A missing clip, or one without muscle data, has length 0, which puts its local time at 0 in
// EvaluateState.
float ClipLength(const AnimationClip* clip)
{
    const ClipMuscleConstant* constant = clip != nullptr ? clip->GetMuscleClip() : nullptr;
    return constant != nullptr ? constant->m_StopTime - constant->m_StartTime : 0.0f;
}

// Null is a normal answer for a motion set without a mixer, and callers skip their writes then.
// The index itself is not checked, so motionSet must lie within the mixers array.
StateMixer* GetMixer(StateMachineMixer* const* mixers, UInt32 motionSet, SInt32 which)
{
    if (mixers == nullptr || mixers[motionSet] == nullptr)
        return nullptr;
    return mixers[motionSet]->GetStateMixer(which);
}

// Without a weight array, the first motion set counts in full and the others not at all.
float MotionSetWeight(const StateMachineInput& input, UInt32 motionSet)
{
    if (input.motionSetWeights != nullptr)
        return input.motionSetWeights[motionSet];
    return motionSet == 0 ? 1.0f : 0.0f;
}

// A null handle counts as valid: there is then no graph that could have been torn down, so
// evaluation may go on.
bool HandleValid(const StateMachineInput& input)
{
    return input.playableHandle == nullptr || input.playableHandle->IsValid();
}

// Gives transition routing a usable state when the entry and exit nodes yield none. The error is
// logged once per workspace, because the same bad routing could otherwise report on every step.
UInt32 FallBackToDefault(const StateMachineConstant& machine, StateMachineWorkspace& workspace, const char* why)
{
    if (!workspace.selectorFallbackReported)
    {
        workspace.selectorFallbackReported = true;
        ErrorString(Format("Animator controller: %s; the state machine goes to its default state %u", why, machine.m_DefaultState));
    }
    return machine.m_DefaultState;
}
} // namespace

// ---- mixer records ----

void StateMachineMixer::HoldBlendForInterruption(bool ikOnFeet, bool currentEmpty)
{
    blendHeld = true;
    heldIKOnFeet = ikOnFeet;
    currentStateEmpty = currentEmpty;
    activeInput = 0;
}

// Undoes HoldBlendForInterruption and releases the held inputs. Called through
// CleanAfterTransition, one step after the fade completed.
void StateMachineMixer::ResetAfterTransition()
{
    blendHeld = false;
    currentStateEmpty = false;
    activeInput = 0;
    ++resetCount;
    for (StateMixer* input : inputs)
    {
        if (input != nullptr)
            input->hold = false;
    }
}

// ---- records ----

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& machine, memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(StateMachineMemory), 8);
    if (block == nullptr)
        return nullptr;
    StateMachineMemory* memory = new (block) StateMachineMemory();
    if (machine.m_MotionSetCount > 0)
    {
        float* weights = static_cast<float*>(allocator.Allocate(uint64_t(machine.m_MotionSetCount) * sizeof(float), 4));
        if (weights == nullptr)
        {
            allocator.Deallocate(memory);
            return nullptr;
        }
        for (UInt32 i = 0; i < machine.m_MotionSetCount; ++i)
            weights[i] = 0.0f;
        memory->m_MotionSetAutoWeightArray.Set(weights);
        memory->m_MotionSetCount = machine.m_MotionSetCount;
    }
    // Starts in the default state with no transition: index -1 makes GetActiveTransition return
    // null.
    memory->m_CurrentStateIndex = machine.m_DefaultState;
    memory->m_TransitionIndex = -1;
    memory->m_TransitionSourceStateIndex = -1;
    memory->m_TransitionType = kTransitionTypeTransition;
    return memory;
}

// Accepts null. The allocator has to be the one passed to CreateStateMachineMemory, and the weight
// array goes first because its pointer is stored in the record.
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    if (!memory->m_MotionSetAutoWeightArray.IsNull())
        allocator.Deallocate(memory->m_MotionSetAutoWeightArray.Get());
    allocator.Deallocate(memory);
}

// Null states and null trees are skipped, and a machine without trees gives 0. The result bounds
// the leaves of any one tree, since leaves are themselves nodes.
UInt32 LargestBlendTreeNodeCount(const StateMachineConstant& machine)
{
    UInt32 largest = 0;
    for (UInt32 s = 0; s < machine.m_StateConstantCount; ++s)
    {
        const StateConstant* state = machine.m_StateConstantArray[s].Get();
        for (UInt32 t = 0; state != nullptr && t < state->m_BlendTreeCount; ++t)
        {
            const BlendTreeConstant* tree = state->m_BlendTreeConstantArray[t].Get();
            if (tree != nullptr && tree->m_NodeCount > largest)
                largest = tree->m_NodeCount;
        }
    }
    return largest;
}

// Passes leafCapacity on as the largest node count, so the scratch buffers are sized by the
// caller's figure instead of a scan of the machine's trees.
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& machine, UInt32 leafCapacity, memory::Allocator& allocator)
{
    StateMachineScratchShape shape;
    shape.motionSetCount = machine.m_MotionSetCount;
    shape.largestNodeCount = leafCapacity;
    return CreateStateMachineWorkspace(shape, allocator);
}

// ---- transitions and conditions ----

bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* parameters, const ValueArray* values)
{
    const UInt32 mode = condition.m_ConditionMode;
    if (mode != kConditionIf && mode != kConditionIfNot && mode != kConditionGreater && mode != kConditionLess && mode != kConditionEquals &&
        mode != kConditionNotEqual)
        return false;
    const ValueConstant* parameter = FindParameter(parameters, condition.m_EventID);
    if (parameter == nullptr || values == nullptr)
        return false;
    const float threshold = condition.m_EventThreshold;
    const UInt32 index = parameter->m_Index;
    switch (parameter->m_Type)
    {
    case kIntType:
    {
        if (index >= values->m_IntCount)
            return false;
        // Integers are compared as floats because the threshold is one. Float holds each integer
        // exactly only up to 2^24, so larger neighbouring values can compare equal.
        const float value = static_cast<float>(values->m_IntValues[index]);
        if (mode == kConditionEquals)
            return value == threshold;
        if (mode == kConditionNotEqual)
            return !(value == threshold);
        if (mode == kConditionLess)
            return value < threshold;
        // Greater is built from "not less" and "not equal", so an equal value fails, and a NaN
        // threshold counts as greater.
        if (mode == kConditionGreater)
            return !(value < threshold) && !(value == threshold);
        return false;
    }
    case kBoolType:
    // Triggers live in the bool values and are tested like bools. Reading one here does not clear
    // it; ConsumeTriggers does the marking once a transition is taken.
    case kTriggerType:
    {
        if (index >= values->m_BoolCount)
            return false;
        const bool value = values->m_BoolValues[index];
        if (mode == kConditionIf)
            return value;
        if (mode == kConditionIfNot)
            return !value;
        return false;
    }
    // Floats support only less and greater; equality modes fall through to false.
    case kFloatType:
    {
        if (index >= values->m_FloatCount)
            return false;
        const float value = values->m_FloatValues[index];
        if (mode == kConditionLess)
            return value < threshold;
        if (mode == kConditionGreater)
            return !(value < threshold) && !(value == threshold);
        return false;
    }
    default: return false;
    }
}

namespace
{
// An empty list holds, so a selector transition without conditions is always taken when reached.
// EvaluateTransition differs: with no conditions it needs an exit time to fire.
bool AllConditionsHold(const OffsetPtr<OffsetPtr<ConditionConstant>>& conditions, UInt32 count, const ValueArrayConstant* parameters, const ValueArray* values)
{
    for (UInt32 i = 0; i < count; ++i)
    {
        if (!EvaluateCondition(*conditions[i], parameters, values))
            return false;
    }
    return true;
}
} // namespace

// Fires when the exit time, if there is one, was crossed within the window and all conditions
// hold. exitOffset is how far, in normalised time, the state ran past the exit. When time runs
// backwards, no exit time is crossed, as the test needs previous < e <= now.
void EvaluateTransition(const TransitionConstant& transition, const TransitionWindow& window, TransitionResult& result, const ValueArrayConstant* parameters)
{
    // Without an exit time, a transition that has no conditions can never fire. With one, the
    // crossing alone decides this flag before the conditions are read.
    result.fired = transition.m_ConditionConstantCount > 0;
    result.exitOffset = 0.0f;
    if (transition.m_HasExitTime)
    {
        result.fired = false;
        const float e = transition.m_ExitTime;
        const float now = window.now, previous = window.previous;
        if (e > 1.0f)
        {
            // A later loop: reached once, when the state's time passes it.
            if (previous < e && e <= now)
            {
                result.fired = true;
                result.exitOffset = now - e;
            }
        }
        else
        {
            // Once per loop, also when a frame steps over a loop boundary.
            const float p = std::trunc(previous), n = std::trunc(now);
            // Both ends are measured from the loop the window began in. For an exit at 0.75, a
            // step from 1.6 to 1.8 gives 0.6 < 0.75 <= 0.8 and an offset of 0.05. Because now
            // keeps its excess over the loop, an exit at 1.0 is caught too: 0.95 to 1.05 also
            // gives 0.05.
            if (previous - p < e && e <= now - p)
            {
                result.fired = true;
                result.exitOffset = now - p - e;
            }
            else if (p != n && previous - n < e && e <= now - n)
            {
                // Reached when the exit lies early in the new loop. For an exit at 0.1 and a step
                // from 0.95 to 1.15, the first test fails as 0.95 is not below 0.1; measured from
                // loop 1 the window is -0.05 to 0.15, so it fires with offset 0.05.
                result.fired = true;
                result.exitOffset = now - n - e;
            }
        }
        // The crossing lasts one window. Conditions that become true later have to wait for the
        // next loop, or miss their chance altogether when the exit time is above 1.
        if (!result.fired)
            return;
    }
    // With an empty list the loop leaves fired as the exit time set it; otherwise the first
    // failing condition clears it.
    for (UInt32 i = 0; i < transition.m_ConditionConstantCount; ++i)
    {
        result.fired = EvaluateCondition(*transition.m_ConditionConstantArray[i], parameters, window.values);
        if (!result.fired)
            break;
    }
}

bool EvaluateSelectorConditions(const SelectorTransitionConstant& transition, const ValueArrayConstant* parameters, const ValueArray* values)
{
    return AllConditionsHold(transition.m_ConditionConstantArray, transition.m_ConditionConstantCount, parameters, values);
}

// Only marks triggers for reset and leaves their values alone, so a trigger still reads as set for
// conditions tested later in the same step. Call it just for a transition that is really taken, or
// triggers would be lost to candidates that failed.
void ConsumeTriggers(const OffsetPtr<ConditionConstant>* conditions, UInt32 count, const ValueArrayConstant* parameters, StateMachineWorkspace& workspace)
{
    if (workspace.triggerResets == nullptr)
        return;
    for (UInt32 i = 0; i < count; ++i)
    {
        const ConditionConstant& condition = *conditions[i];
        // A transition that tests for the trigger being unset did not use it up.
        if (condition.m_ConditionMode != kConditionIf)
            continue;
        const ValueConstant* parameter = FindParameter(parameters, condition.m_EventID);
        if (parameter != nullptr && parameter->m_Type == kTriggerType)
            workspace.triggerResets[parameter->m_Index] = 1;
    }
}

// Follows entry and exit nodes until a real state is reached. The 0 returned after the handle
// became invalid is no usable state index, so callers must check the handle before they rely on
// the result.
UInt32 ResolveDestination(const StateMachineConstant& machine, const ValueArrayConstant* parameters, const ValueArray* values, UInt32 destination,
                          const StateMachineInput& input, StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    // Each pass through a selector moves one node on: a chain longer than the node count loops.
    for (UInt32 visited = 0;; ++visited)
    {
        if (!HandleValid(input))
            return 0;
        if (destination == kNoDestination)
            return FallBackToDefault(machine, workspace, "a transition has no destination");
        if (destination < kSelectorStateBase)
            return destination;
        const UInt32 s = destination - kSelectorStateBase;
        // With two selector nodes, passes 0 and 1 may each go through one; a selector still
        // pending at pass 2 means that some node was met twice. An index beyond the selector array
        // ends in the same fallback.
        if (visited >= machine.m_SelectorStateConstantCount || s >= machine.m_SelectorStateConstantCount)
            return FallBackToDefault(machine, workspace, "its entry and exit nodes lead in a circle");
        const SelectorStateConstant& selector = *machine.m_SelectorStateConstantArray[s];
        // Flags are added, not replaced, so the type records both kinds when the path leaves one
        // machine and enters another. The caller has to set the base type beforehand.
        memory.m_TransitionType |= selector.m_IsEntry ? kTransitionTypeEntry : kTransitionTypeExit;
        StateMachinePlayableHandle* handle = input.playableHandle;
        if (handle != nullptr && handle->CanSendStateMachineMessages())
        {
            handle->SendStateMachineMessage(selector.m_FullPathID, input.layerIndex, selector.m_IsEntry ? kMessageStateMachineEnter : kMessageStateMachineExit);
            // The message can run code that destroys the graph, so nothing more may be done for
            // this step if the handle did not survive it.
            if (!handle->IsValid())
                return 0;
        }
        const SelectorTransitionConstant* taken = nullptr;
        // Array order is priority: the search stops at the first transition whose conditions hold.
        for (UInt32 t = 0; t < selector.m_TransitionConstantCount && taken == nullptr; ++t)
        {
            const SelectorTransitionConstant& candidate = *selector.m_TransitionConstantArray[t];
            if (EvaluateSelectorConditions(candidate, parameters, values))
                taken = &candidate;
        }
        if (taken == nullptr)
            return FallBackToDefault(machine, workspace, "an entry or exit node has no transition whose conditions hold");
        ConsumeTriggers(taken->m_ConditionConstantArray.Get(), taken->m_ConditionConstantCount, parameters, workspace);
        destination = taken->m_Destination;
    }
}

// Array order is priority here as well: the first transition that fires is started and later ones
// are not tested. False means either that nothing fired or that the handle died during routing. In
// the second case memory is already partly changed, so the caller must check the handle.
bool EvaluateTransitionList(const OffsetPtr<TransitionConstant>* transitions, UInt32 count, const TransitionWindow& window, TransitionResult& result,
                            const ValueArrayConstant* parameters, const StateMachineConstant& machine, const StateMachineInput& input, StateMachineOutput& output,
                            StateMachineMemory& memory, StateMachineWorkspace& workspace, SInt32 sourceStateIndex)
{
    for (UInt32 i = 0; i < count; ++i)
    {
        const TransitionConstant& transition = *transitions[i];
        EvaluateTransition(transition, window, result, parameters);
        if (!result.fired)
            continue;
        // Outside a transition, one that leads back to the current state is passed over unless it
        // allows that, and the search goes on. Its triggers stay unconsumed because this test
        // comes first.
        if (!transition.m_CanTransitionToSelf && !memory.m_InTransition && transition.m_DestinationState == memory.m_CurrentStateIndex)
        {
            result.fired = false;
            continue;
        }
        ConsumeTriggers(transition.m_ConditionConstantArray.Get(), transition.m_ConditionConstantCount, parameters, workspace);
        memory.m_InTransition = true;
        // Reset before ResolveDestination, which adds its entry and exit flags to this value.
        memory.m_TransitionType = kTransitionTypeTransition;
        memory.m_NextStateIndex = ResolveDestination(machine, parameters, window.values, transition.m_DestinationState, input, memory, workspace);
        if (!HandleValid(input))
            return false;
        // The position in the list and the source state together identify the transition, and
        // GetActiveTransition looks it up again from them on later steps. The number also marks
        // its priority for ordered interruption.
        memory.m_TransitionIndex = static_cast<SInt32>(i);
        memory.m_TransitionSourceStateIndex = sourceStateIndex;
        memory.m_TransitionTime = 0.0f;
        memory.m_TransitionDuration = transition.m_TransitionDuration;
        memory.m_TransitionOffset = transition.m_TransitionOffset;
        memory.m_TransitionStartTime = transition.m_HasExitTime ? transition.m_ExitTime : window.now;
        // Together with stateID 0 below, this tells EvaluateState that a conditional transition
        // has just begun and that the start time is in the request.
        memory.m_ActiveGotoState = true;
        memory.m_FixedTransition = transition.m_HasFixedDuration;
        if (GotoStateRequest* request = input.startRequest)
        {
            request->stateID = 0;
            request->normalizedTime = transition.m_TransitionOffset;
            // Turns the overshoot into time, since the next state may have another length: an
            // offset of 0.05 in a state lasting 2 gives 0.1. An infinite duration is handled apart
            // because 0 times infinity would be NaN.
            request->elapsedTime = std::isinf(memory.m_CurrentStateDuration) ? 0.0f : result.exitOffset * memory.m_CurrentStateDuration;
        }
        output.nextMessage = kEnterMessage;
        return true;
    }
    return false;
}

// An id may be the full path, the path or the plain name. The first state in array order that
// matches any of them wins, so a name shared by several states finds the earliest. Returns -1 when
// there is none.
SInt32 FindStateIndex(const StateMachineConstant& machine, UInt32 id)
{
    for (UInt32 i = 0; i < machine.m_StateConstantCount; ++i)
    {
        const StateConstant& state = *machine.m_StateConstantArray[i];
        if (state.m_FullPathID == id || state.m_PathID == id || state.m_NameID == id)
            return static_cast<SInt32>(i);
    }
    return -1;
}

// Null both when no transition runs and when one was started by request, as that has no record in
// any list. A negative source index selects the any-state list.
const TransitionConstant* GetActiveTransition(const StateMachineConstant& machine, const StateMachineMemory& memory)
{
    if (memory.m_TransitionIndex < 0)
        return nullptr;
    const UInt32 index = static_cast<UInt32>(memory.m_TransitionIndex);
    if (memory.m_TransitionSourceStateIndex < 0)
        return index < machine.m_AnyStateTransitionConstantCount ? machine.m_AnyStateTransitionConstantArray[index].Get() : nullptr;
    const StateConstant* source = GetState(machine, static_cast<UInt32>(memory.m_TransitionSourceStateIndex));
    return source != nullptr && index < source->m_TransitionConstantCount ? source->m_TransitionConstantArray[index].Get() : nullptr;
}

// Tells in which pass the list holding the active transition is searched, and so has to agree with
// the order in PlanSearch. Source kind 0 is the any-state list, 1 the current state and 2 another
// state. For example, destination-then-source puts the current state's list in pass 2. -1 means
// that the list is not searched.
SInt32 GetInterruptionPass(SInt32 interruptionSource, SInt32 sourceKind)
{
    if (sourceKind == 0)
        return 0;
    if (sourceKind == 1)
    {
        if (interruptionSource == kInterruptionSource || interruptionSource == kInterruptionSourceThenDestination)
            return 1;
        if (interruptionSource == kInterruptionDestinationThenSource)
            return 2;
    }
    if (sourceKind == 2)
    {
        if (interruptionSource == kInterruptionDestination || interruptionSource == kInterruptionDestinationThenSource)
            return 1;
        if (interruptionSource == kInterruptionSourceThenDestination)
            return 2;
    }
    return -1;
}

// Null means that the state has no motion for this set, either because the set lies beyond its
// index array or because its entry is negative or out of range.
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, UInt32 motionSet)
{
    if (motionSet >= state.m_BlendTreeConstantIndexCount)
        return nullptr;
    const SInt32 index = state.m_BlendTreeConstantIndexArray[motionSet];
    if (index < 0 || static_cast<UInt32>(index) >= state.m_BlendTreeCount)
        return nullptr;
    return state.m_BlendTreeConstantArray[index].Get();
}

// Lets callers tell a step cut short by an invalid handle from one that ran to its end.
bool IsStateMachineAborted(const StateMachineInput& input)
{
    return !HandleValid(input);
}

// ---- state evaluation ----

float ComputeStateSpeed(const ValueArrayConstant* parameters, const StateConstant& state, const StateMachineInput& input, StateMachineMemory& memory,
                        SInt32 which)
{
    float modifier = 1.0f;
    GetFloatParameter(parameters, input.parameterValues, state.m_SpeedParamID, modifier);
    (which != 0 ? memory.m_CurrentStateSpeedModifier : memory.m_NextStateSpeedModifier) = modifier;
    // The state's own sign goes to its clips; its normalised time runs by the magnitude.
    return input.speed * modifier * std::fabs(state.m_Speed);
}

// Writes the leaf weights and per-clip settings of each motion set into its mixers and returns the
// state's duration, blended over the sets. Clip times are not set here, as they depend on that
// duration; EvaluateState adds them afterwards.
float EvaluateStateMotion(const StateConstant& state, StateMachineMixer* const* mixers, MotionSetBlendTreeRecords& records, const ValueArrayConstant* parameters,
                          const StateMachineInput& input, SInt32 which)
{
    bool mirror = state.m_Mirror;
    GetBoolParameter(parameters, input.parameterValues, state.m_MirrorParamID, mirror);
    float cycle = state.m_CycleOffset;
    GetFloatParameter(parameters, input.parameterValues, state.m_CycleOffsetParamID, cycle);
    // A parameter can hold any value, so the cycle offset is limited to one loop.
    cycle = cycle < 0.0f ? 0.0f : (cycle > 1.0f ? 1.0f : cycle);
    // Mirroring swaps left and right, so the clip is also shifted by half a cycle.
    const float mirrorShift = mirror ? 0.5f : 0.0f;
    const UInt32 sets = state.m_BlendTreeConstantIndexCount;
    float total = 0.0f;
    for (UInt32 i = 0; i < sets; ++i)
    {
        StateMixer* mixer = GetMixer(mixers, i, which);
        if (mixer != nullptr)
        {
            // Cleared first because the leaf list covers only the leaves it names; others would
            // keep the weight from the step before.
            for (UInt32 k = 0; k < mixer->clipInputCount; ++k)
                mixer->clipInputs[k].weight = 0.0f;
            mixer->poseWeight = 0.0f;
        }
        const BlendTreeConstant* tree = GetStateBlendTree(state, i);
        if (tree == nullptr || i >= records.count)
            continue;
        BlendTreeParams& params = *records.params[i];
        BlendTreeLeafList& list = *records.leafLists[i];
        params.parameters = parameters;
        params.values = input.parameterValues;
        ComputeBlendTreeLeafWeights(*tree, params, list, *records.scratches[i], input.animationSet);
        // The list ends at the first kNoClip entry, or at its capacity when it is full.
        for (UInt32 e = 0; e < list.capacity && list.entries[e].clipIndex != kNoClip; ++e)
        {
            const LeafWeight& leaf = list.entries[e];
            if (mixer == nullptr || leaf.leafIndex >= mixer->clipInputCount)
                continue;
            // leafIndex has to number the leaves the way BindStateClips does, in node order, or
            // weights would land on the wrong clips.
            StateClipInput& clip = mixer->clipInputs[leaf.leafIndex];
            clip.weight = leaf.weight;
            clip.speed = state.m_Speed * leaf.timeScale;
            // Inequality acts as exclusive or: a mirrored leaf in a mirrored state plays
            // unmirrored.
            clip.mirror = leaf.mirror != mirror;
            // For a mirrored state with cycle offset 0.25 and a leaf offset of 0.1 this gives 0.5
            // + 0.25 + 0.1 = 0.85.
            clip.cycleOffset = mirrorShift + cycle + leaf.cycleOffset;
            clip.nameID = state.m_NameID;
            clip.pathID = state.m_PathID;
            clip.fullPathID = state.m_FullPathID;
            clip.tagID = state.m_TagID;
            clip.loop = state.m_Loop;
        }
        // Later synced sets take their timing share first; this set counts with what is left.
        float f = 1.0f;
        // With trees in three sets weighted 1, 0.5 and 0.25, the first keeps 0.75 * 0.5 = 0.375,
        // the second 0.75 * 0.5 = 0.375 and the third 0.25, which add up to 1. Durations of 2, 4
        // and 1 then blend to 2.5. Sets without a tree take no share.
        for (UInt32 k = sets; k-- > i + 1;)
        {
            if (GetStateBlendTree(state, k) != nullptr)
                f -= f * MotionSetWeight(input, k);
        }
        total += f * list.duration * MotionSetWeight(input, i);
    }
    return total;
}

// Moves one state on by a step and hands the resulting times to its clips. which is nonzero for
// the current state and zero for the next, and picks the matching fields in memory. restart makes
// the start time come from a state request.
void EvaluateState(const ValueArrayConstant* parameters, const StateConstant& state, const StateMachineInput& input, StateMachineOutput& output,
                   StateMachineMemory& memory, MotionSetBlendTreeRecords& records, SInt32 which, bool restart)
{
    const bool current = which != 0;
    float duration = EvaluateStateMotion(state, output.stateMixers, records, parameters, input, which);
    // A state without motion gets length 1, which avoids dividing by zero and still lets its
    // normalised time and exit times run.
    if (duration == 0.0f)
        duration = 1.0f;
    // Kept without speed applied: while an interrupted blend is frozen, EvaluateStateMachine
    // derives the current duration from it.
    if (!current)
        memory.m_NextStateBaseDuration = duration;
    const float speed = ComputeStateSpeed(parameters, state, input, memory, which);
    float& stateDuration = current ? memory.m_CurrentStateDuration : memory.m_NextStateDuration;
    stateDuration = speed == 0.0f ? kInfinity : duration / std::fabs(speed);
    // Normalised time covered in this step: speed 1, a delta of 0.1 and a duration of 2 give 0.05.
    const float step = speed * input.deltaTime / duration;
    float& previousTime = current ? memory.m_CurrentStatePreviousTime : memory.m_NextStatePreviousTime;
    // Copied because the clips need the old time as their lower bound, while the reference is
    // overwritten at the end.
    float previous = previousTime;
    float t;
    GotoStateRequest* request = input.startRequest;
    if (memory.m_ActiveGotoState && request != nullptr && request->stateID == 0)
    {
        // A conditional transition started this frame: begin at its offset plus the time past the exit.
        t = request->normalizedTime + request->elapsedTime / stateDuration;
        memory.m_ActiveGotoState = false;
        // Spent here, so that the overshoot is not added again when the request is read later.
        request->elapsedTime = 0.0f;
        // The field still holds a time from before this start. One step back from t gives the
        // clips a window that fits the new position.
        previous = t - step;
    }
    else if (restart && request != nullptr)
    {
        // EvaluateStateMachine has stored the requested normalised time in this field. With 0.2
        // there, an elapsed time of 0.1 and a duration of 2, the state begins at 0.25.
        t = memory.m_NextStatePreviousTime + request->elapsedTime / stateDuration;
        request->elapsedTime = 0.0f;
        previous = t - step;
    }
    else
    {
        t = previous + step;
    }

    float timeParameter = 0.0f;
    // The parameter replaces the time of the clips only. The state's own time still advances, so
    // exit times keep working.
    const bool hasTimeParameter = GetFloatParameter(parameters, input.parameterValues, state.m_TimeParamID, timeParameter);
    SInt32& message = current ? output.currentMessage : output.nextMessage;
    for (UInt32 i = 0; i < state.m_BlendTreeConstantIndexCount; ++i)
    {
        StateMixer* mixer = GetMixer(output.stateMixers, i, which);
        bool poseUsed;
        if (GetStateBlendTree(state, i) == nullptr)
        {
            // Without a tree, the pose input takes over when the state does not write defaults.
            poseUsed = !state.m_WriteDefaultValues;
        }
        else
        {
            bool anyWeight = false;
            for (UInt32 k = 0; mixer != nullptr && k < mixer->clipInputCount; ++k)
            {
                StateClipInput& clip = mixer->clipInputs[k];
                // Inputs without weight or clip are skipped and keep their earlier time values.
                if (clip.weight == 0.0f || clip.clip == nullptr)
                    continue;
                anyWeight = anyWeight || clip.weight > 0.0f;
                const float length = ClipLength(clip.clip);
                float time = t;
                if (hasTimeParameter)
                {
                    time = timeParameter;
                    // The pair shifts until both values match. From 0.1 and 0.2, a parameter of
                    // 0.3 gives 0.2 and 0.3; if it stays at 0.3 the next step gives 0.3 twice, and
                    // then the shifting stops.
                    if (timeParameter != clip.timeParameterPrevious)
                    {
                        clip.timeParameterPrevious = clip.timeParameterCurrent;
                        clip.timeParameterCurrent = timeParameter;
                    }
                }
                else
                {
                    clip.timeParameterPrevious = -1.0f;
                }
                clip.ikOnFeet = state.m_IKOnFeet;
                clip.localTime = time * length;
                clip.previousLocalTime = previous * length;
                clip.memory = &memory;
                clip.writeDefaultValues = state.m_WriteDefaultValues;
                clip.stateNormalizedTime = t;
                clip.stateDuration = stateDuration;
                clip.stateSpeed = state.m_Speed;
                clip.speedModifier = current ? memory.m_CurrentStateSpeedModifier : memory.m_NextStateSpeedModifier;
            }
            // Weights may all be zero even with a tree, for instance when no leaf was selected.
            // The state then counts as empty, and the pose input is used under the same rule as
            // without a tree.
            poseUsed = !anyWeight && !state.m_WriteDefaultValues;
        }
        if (mixer != nullptr)
        {
            mixer->poseWeight = poseUsed ? 1.0f : 0.0f;
            if (poseUsed)
                mixer->poseHold = true;
        }
        output.poseInputUsed = poseUsed;
        // An enter message already set by a transition is kept, and the first motion set settles
        // the message for the others.
        if (message == kNoStateMessage)
            message = input.firstEval == 1 ? kEnterMessage : kUpdateMessage;
    }
    previousTime = t;
    output.ikOnFeet = output.ikOnFeet || state.m_IKOnFeet;
}

// Assigns clips to the mixer inputs of the current or next state, with one input per leaf in node
// order. Needed whenever a mixer begins to serve another state, since EvaluateState passes over
// inputs whose clip is null.
void BindStateClips(const StateMachineConstant& machine, const StateMachineInput& input, StateMachineOutput& output, const StateMachineMemory& memory,
                    SInt32 which)
{
    const StateConstant* state = GetState(machine, which != 0 ? memory.m_CurrentStateIndex : memory.m_NextStateIndex);
    if (state == nullptr)
        return;
    const RuntimeClipSet* clips = input.animationSet;
    for (UInt32 i = 0; i < state->m_BlendTreeConstantIndexCount; ++i)
    {
        StateMixer* mixer = GetMixer(output.stateMixers, i, which);
        if (mixer == nullptr)
            continue;
        UInt32 k = 0;
        if (const BlendTreeConstant* tree = GetStateBlendTree(*state, i))
        {
            for (UInt32 n = 0; n < tree->m_NodeCount && k < mixer->clipInputCount; ++n)
            {
                const BlendTreeNodeConstant& node = *tree->m_NodeArray[n];
                if (!node.IsLeaf())
                    continue;
                const bool known = clips != nullptr && clips->clips != nullptr && node.m_ClipID < clips->clipCount;
                // An id beyond the clip set leaves the input empty but still uses up its slot, so
                // the following leaves keep their numbers.
                mixer->clipInputs[k++].clip = known ? clips->clips[node.m_ClipID].clip : nullptr;
            }
        }
        // Inputs past the last leaf may still hold clips of the state this mixer served before.
        for (; k < mixer->clipInputCount; ++k)
            mixer->clipInputs[k].clip = nullptr;
    }
}

// Used mainly to ask whether a side contributes anything. During an interrupted transition the
// current side is a frozen blend and counts as one source whatever its inputs say. A pose input in
// use counts as one as well.
UInt32 CountWeightedClips(const StateMachineOutput& output, const StateMachineMemory& memory, UInt32 motionSet, SInt32 which)
{
    if (which != 0 && memory.m_InInterruptedTransition)
        return 1;
    const StateMixer* mixer = GetMixer(output.stateMixers, motionSet, which);
    if (mixer == nullptr)
        return 0;
    UInt32 count = mixer->poseWeight != 0.0f ? 1 : 0;
    for (UInt32 k = 0; k < mixer->clipInputCount; ++k)
        count += mixer->clipInputs[k].weight != 0.0f ? 1 : 0;
    return count;
}

// ---- the step ----

namespace
{
// Gives a motion set full weight if the current state contributes to it and none otherwise. A
// running cross-fade refines these values later in the same step.
void SetAutoWeights(const StateMachineOutput& output, StateMachineMemory& memory)
{
    for (UInt32 i = 0; i < memory.m_MotionSetCount; ++i)
        memory.m_MotionSetAutoWeightArray[i] = CountWeightedClips(output, memory, i, 1) > 0 ? 1.0f : 0.0f;
}

/// Which state's list a pass tests: -2 the any-state list, else a state index.
constexpr SInt32 kAnyStateList = -2;

struct SearchPlan
{
    SInt32 lists[3] = {kAnyStateList, 0, 0};
    bool destination[3] = {false, false, false}; ///< the pass tests the next state's list
    UInt32 passCount = 0;
};

// Decides which transition lists are tested, and in what order. Pass 0 is the any-state list,
// which therefore goes before each state's own list. With no active transition, the current
// state's list follows.
SearchPlan PlanSearch(const TransitionConstant* active, const StateMachineMemory& memory)
{
    SearchPlan plan;
    const SInt32 current = static_cast<SInt32>(memory.m_CurrentStateIndex), next = static_cast<SInt32>(memory.m_NextStateIndex);
    auto set = [&plan](UInt32 pass, SInt32 list, bool destination) {
        plan.lists[pass] = list;
        plan.destination[pass] = destination;
    };
    if (active == nullptr)
    {
        plan.passCount = 2;
        set(1, current, false);
        return plan;
    }
    switch (active->m_InterruptionSource)
    {
    case kInterruptionSource: plan.passCount = 2; set(1, current, false); break;
    case kInterruptionDestination: plan.passCount = 2; set(1, next, true); break;
    case kInterruptionSourceThenDestination: plan.passCount = 3; set(1, current, false); set(2, next, true); break;
    case kInterruptionDestinationThenSource: plan.passCount = 3; set(1, next, true); set(2, current, false); break;
    default: plan.passCount = 0; break; // cannot be interrupted, not even from any state
    }
    return plan;
}
} // namespace

// Order matters throughout: clean up the finished fade, evaluate the current state, look for a new
// transition, then evaluate the next state and set the blend weights. Exit times are tested
// against the time the current state has just reached.
void EvaluateStateMachine(const StateMachineConstant& machine, const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                          StateMachineWorkspace& workspace)
{
    output.interrupted = false;
    // With no states there is nothing to play, so the weights drop to zero and the message fields
    // are left as they were.
    if (machine.m_StateConstantCount == 0)
    {
        for (UInt32 i = 0; i < memory.m_MotionSetCount; ++i)
            memory.m_MotionSetAutoWeightArray[i] = 0.0f;
        return;
    }
    output.transitionFinished = false;
    output.currentMessage = output.nextMessage = output.interruptedMessage = kNoStateMessage;
    const ValueArrayConstant* parameters = workspace.parameterConstant;
    MotionSetBlendTreeRecords& records = *workspace.blendTreeRecords;
    const UInt32 sets = machine.m_MotionSetCount;

    // Has to run before the clip count below, because it ends the interrupted mode in which
    // CountWeightedClips answers 1 without looking at the mixer.
    if (memory.m_CleanAfterTransition)
        CleanAfterTransition(machine, output, memory);
    // Nothing weighted in the first set suggests that the inputs are not set up yet. A frozen
    // blend is not rebound after a graph reset, since its inputs no longer belong to the current
    // state alone.
    if (CountWeightedClips(output, memory, 0, 1) == 0 || (memory.m_ResetPlayableGraph && !memory.m_InInterruptedTransition))
        BindStateClips(machine, input, output, memory, 1);
    for (UInt32 i = 0; output.stateMixers != nullptr && i < sets; ++i)
    {
        if (StateMachineMixer* mixer = output.stateMixers[i])
        {
            // Full weight on the current state is the starting point; a running transition
            // overwrites it near the end.
            mixer->inputWeights[0] = 1.0f;
            mixer->inputWeights[1] = 0.0f;
        }
    }

    const StateConstant* currentState = GetState(machine, memory.m_CurrentStateIndex);
    if (currentState == nullptr)
        return;
    // Taken before EvaluateState moves the time on, as it is the lower edge of the window for exit
    // times.
    const float currentBefore = memory.m_CurrentStatePreviousTime;
    if (!memory.m_InInterruptedTransition)
    {
        EvaluateState(parameters, *currentState, input, output, memory, records, 1, false);
    }
    else
    {
        // The frozen blend does not advance; only its length at the present speed is kept.
        const float speed = std::fabs(ComputeStateSpeed(parameters, *currentState, input, memory, 1));
        memory.m_CurrentStateDuration = speed == 0.0f ? kInfinity : memory.m_NextStateBaseDuration / speed;
        output.currentMessage = kUpdateMessage;
    }
    // Saved before the search, because a transition that interrupts this one overwrites the
    // next-state fields.
    if (memory.m_InTransition)
    {
        memory.m_InterruptedStateIndex = memory.m_NextStateIndex;
        memory.m_InterruptedStatePreviousTime = memory.m_NextStatePreviousTime;
        memory.m_InterruptedStateDuration = memory.m_NextStateDuration;
        memory.m_InterruptedStateSpeedModifier = memory.m_NextStateSpeedModifier;
    }
    SetAutoWeights(output, memory);

    bool requestTaken = false;
    // A request is looked up by state id. An id that matches no state leaves the machine as it
    // was, and conditional transitions are searched as usual.
    if (memory.m_ActiveGotoState && input.startRequest != nullptr)
    {
        const SInt32 found = FindStateIndex(machine, input.startRequest->stateID);
        if (found >= 0)
        {
            const GotoStateRequest& request = *input.startRequest;
            requestTaken = true;
            output.interrupted = memory.m_InTransition;
            memory.m_ActiveGotoState = false;
            memory.m_InTransition = true;
            // While this is set, conditions are not tested, so a requested transition runs to its
            // end unless another request replaces it.
            memory.m_InDynamicTransition = true;
            memory.m_NextStateIndex = static_cast<UInt32>(found);
            // No list entry stands behind a request, so GetActiveTransition has to return null
            // from here on.
            memory.m_TransitionIndex = memory.m_TransitionSourceStateIndex = -1;
            memory.m_TransitionDuration = request.transitionDuration;
            memory.m_TransitionOffset = request.normalizedTime;
            memory.m_TransitionTime = request.transitionTime;
            memory.m_FixedTransition = request.fixedDuration;
            memory.m_TransitionStartTime = currentBefore;
            // Read back by EvaluateState as the start time when it is called with restart.
            memory.m_NextStatePreviousTime = request.normalizedTime;
            output.nextMessage = kEnterMessage;
        }
    }
    // Without a handle the step ends here: the current state has been evaluated and a request may
    // have been recorded, but no conditions are tested and no fade advances.
    if (input.playableHandle == nullptr)
        return;

    const TransitionConstant* active = GetActiveTransition(machine, memory);
    TransitionResult result;
    bool fired = false;
    if (!requestTaken && !memory.m_InDynamicTransition)
    {
        // Remembered because EvaluateTransitionList sets m_InTransition itself, and only a
        // transition that replaces another counts as an interruption.
        const bool wasInTransition = memory.m_InTransition;
        const SearchPlan plan = PlanSearch(active, memory);
        // Ordered interruption: only transitions of higher priority than the active one.
        UInt32 orderedPass = 0xFFFFFFFFu;
        SInt32 sourceKind = 0;
        if (memory.m_InTransition && active != nullptr && active->m_OrderedInterruption)
        {
            sourceKind = memory.m_TransitionSourceStateIndex < 0 ? 0 : (memory.m_TransitionSourceStateIndex == static_cast<SInt32>(memory.m_CurrentStateIndex) ? 1 : 2);
            // A result of -1 becomes the largest unsigned value, which sets no limit on the
            // passes.
            orderedPass = static_cast<UInt32>(GetInterruptionPass(active->m_InterruptionSource, sourceKind));
        }
        for (UInt32 pass = 0; pass < plan.passCount && !fired; ++pass)
        {
            // Passes beyond the active transition's own list have lower priority than it.
            if (pass > orderedPass)
                break;
            const SInt32 list = plan.lists[pass];
            const OffsetPtr<TransitionConstant>* transitions;
            UInt32 count;
            TransitionWindow window;
            window.values = input.parameterValues;
            if (list == kAnyStateList)
            {
                transitions = machine.m_AnyStateTransitionConstantArray.Get();
                count = machine.m_AnyStateTransitionConstantCount;
            }
            else
            {
                const StateConstant* state = GetState(machine, static_cast<UInt32>(list));
                if (state == nullptr)
                    continue;
                transitions = state->m_TransitionConstantArray.Get();
                count = state->m_TransitionConstantCount;
            }
            if (plan.destination[pass])
            {
                window.now = memory.m_NextStatePreviousTime;
                // The next state has not been evaluated in this step yet, so its window is the
                // step it covered last. With time 0.5, a delta of 0.1, speed 1 and a duration of
                // 2, the window runs from 0.45 to 0.5. An infinite duration makes it empty.
                window.previous = window.now - input.deltaTime * input.speed / memory.m_NextStateDuration;
            }
            else
            {
                window.now = memory.m_CurrentStatePreviousTime;
                window.previous = currentBefore;
            }
            // Within its own list the active transition can be interrupted only by entries ahead
            // of it: if it has index 2, only 0 and 1 are tested. Lists of source kind 2 are
            // searched whole.
            if (pass == orderedPass && sourceKind != 2 && memory.m_TransitionIndex >= 0 && static_cast<UInt32>(memory.m_TransitionIndex) < count)
                count = static_cast<UInt32>(memory.m_TransitionIndex);
            fired = EvaluateTransitionList(transitions, count, window, result, parameters, machine, input, output, memory, workspace,
                                           list == kAnyStateList ? -1 : list);
            // A message sent during routing may have ended the graph. Memory may then hold a
            // half-started transition, so the step goes no further.
            if (!HandleValid(input))
                return;
        }
        output.interrupted = wasInTransition && fired;
    }

    if (output.interrupted)
    {
        output.interruptedMessage = kExitMessage;
        // A second interruption keeps the blend that is already frozen, so it is recorded only the
        // first time.
        if (!memory.m_InInterruptedTransition)
        {
            for (UInt32 i = 0; output.stateMixers != nullptr && i < sets; ++i)
            {
                if (StateMachineMixer* mixer = output.stateMixers[i])
                    mixer->HoldBlendForInterruption(output.ikOnFeet, CountWeightedClips(output, memory, i, 1) == 0);
            }
            // Set after the loop, because the flag would make CountWeightedClips return 1 and hide
            // that a current state was empty.
            memory.m_InInterruptedTransition = true;
        }
        for (UInt32 i = 0; output.stateMixers != nullptr && i < sets; ++i)
        {
            if (StateMachineMixer* mixer = output.stateMixers[i])
            {
                if (StateMixer* held = mixer->GetActiveInput())
                    held->hold = true;
            }
        }
    }
    if (!memory.m_InTransition)
        return;
    // The next state's mixer has to receive its clips when the target has just changed or the
    // graph was rebuilt.
    if (fired || requestTaken || memory.m_ResetPlayableGraph)
        BindStateClips(machine, input, output, memory, 0);

    // Progress of the cross-fade.
    const bool fixed = memory.m_FixedTransition || (active != nullptr && active->m_HasFixedDuration);
    // Fixed transitions are measured in time, others as a fraction of the current state's
    // duration. If that duration is infinite, a transition that is not fixed gains nothing from
    // the passing of time.
    float d = fixed ? 1.0f : memory.m_CurrentStateDuration;
    if (d == 0.0f)
        d = 1.0f;
    // On the step it fires, a conditional transition advances only by the time past its exit, not
    // by the whole delta.
    const float base = fired ? 0.0f : input.deltaTime * input.speed / d;
    const float factor = fixed && std::isfinite(memory.m_CurrentStateDuration) ? memory.m_CurrentStateDuration : 1.0f;
    // The time past an exit counts only for the transition that fired on it.
    const float exitOffset = fired ? result.exitOffset : 0.0f;
    // An overshoot of 0.05 in a current state lasting 2, with a transition duration of 0.25, gives
    // 0.1 / 0.25 = 0.4 when fixed and 0.05 / 0.25 = 0.2 otherwise. A zero duration adds 1, so the
    // transition completes in this very step.
    memory.m_TransitionTime += memory.m_TransitionDuration == 0.0f ? 1.0f : (base + exitOffset * factor) / memory.m_TransitionDuration;

    const StateConstant* nextState = GetState(machine, memory.m_NextStateIndex);
    if (nextState != nullptr)
    {
        EvaluateState(parameters, *nextState, input, output, memory, records, 0, requestTaken && memory.m_InDynamicTransition);
        output.ikOnFeet = output.ikOnFeet || nextState->m_IKOnFeet;
    }

    const float w = memory.m_TransitionTime < 1.0f ? memory.m_TransitionTime : 1.0f;
    for (UInt32 i = 0; i < sets; ++i)
    {
        StateMachineMixer* mixer = output.stateMixers != nullptr ? output.stateMixers[i] : nullptr;
        const bool n = CountWeightedClips(output, memory, i, 0) > 0;
        bool c = CountWeightedClips(output, memory, i, 1) > 0;
        // Corrects the fixed count of 1 for a frozen blend that had nothing to show when it was
        // held.
        if (mixer != nullptr && memory.m_InInterruptedTransition && mixer->currentStateEmpty)
            c = false;
        float in0 = 1.0f - w, in1 = w;
        // With only one side present there is nothing to mix, so that input stays at full strength
        // and the whole set fades instead. At w = 0.3, a set found only in the next state gets
        // weight 0.3, and one found only in the current state 0.7. With both present, the set
        // keeps the weight of 1 from SetAutoWeights.
        if (n && !c)
        {
            memory.m_MotionSetAutoWeightArray[i] = w;
            in0 = 0.0f;
            in1 = 1.0f;
        }
        else if (c && !n)
        {
            memory.m_MotionSetAutoWeightArray[i] = 1.0f - w;
            in0 = 1.0f;
            in1 = 0.0f;
        }
        else if (!c && !n)
        {
            memory.m_MotionSetAutoWeightArray[i] = 0.0f;
        }
        if (mixer != nullptr)
        {
            mixer->inputWeights[0] = in0;
            mixer->inputWeights[1] = in1;
        }
    }

    // The fade is complete. The old current state is copied to the exit fields before the next
    // state overwrites it, so that its last values remain available.
    if (memory.m_TransitionTime >= 1.0f)
    {
        output.transitionFinished = true;
        memory.m_ExitStateIndex = memory.m_CurrentStateIndex;
        memory.m_ExitStatePreviousTime = memory.m_CurrentStatePreviousTime;
        memory.m_ExitStateDuration = memory.m_CurrentStateDuration;
        memory.m_ExitStateSpeedModifier = memory.m_CurrentStateSpeedModifier;
        output.currentMessage = kExitMessage;
        memory.m_CurrentStateIndex = memory.m_NextStateIndex;
        memory.m_CurrentStatePreviousTime = memory.m_NextStatePreviousTime;
        memory.m_CurrentStateDuration = memory.m_NextStateDuration;
        memory.m_CurrentStateSpeedModifier = memory.m_NextStateSpeedModifier;
        memory.m_InTransition = false;
        memory.m_InDynamicTransition = false;
        memory.m_TransitionTime = 0.0f;
        memory.m_TransitionOffset = 0.0f;
        memory.m_TransitionIndex = memory.m_TransitionSourceStateIndex = -1;
        // The clean-up waits for the next step, so the mixers keep the final blend and any held
        // inputs for the output of this one.
        memory.m_CleanAfterTransition = true;
    }
}

// Evaluates just the current state, with no requests looked up, no conditions tested and no fade
// advanced. Clips are rebound on each call, and message fields already set in output are kept.
void EvaluateCurrentState(const StateMachineConstant& machine, const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                          StateMachineWorkspace& workspace)
{
    const StateConstant* state = GetState(machine, memory.m_CurrentStateIndex);
    if (state == nullptr)
        return;
    BindStateClips(machine, input, output, memory, 1);
    EvaluateState(workspace.parameterConstant, *state, input, output, memory, *workspace.blendTreeRecords, 1, false);
    SetAutoWeights(output, memory);
}

// Returns the mixers to normal use and ends interrupted mode. Both have to happen together: with
// the flag left set, the current state would go on being treated as a frozen blend and would not
// be evaluated.
void CleanAfterTransition(const StateMachineConstant& machine, StateMachineOutput& output, StateMachineMemory& memory)
{
    for (UInt32 i = 0; output.stateMixers != nullptr && i < machine.m_MotionSetCount; ++i)
    {
        if (StateMachineMixer* mixer = output.stateMixers[i])
            mixer->ResetAfterTransition();
    }
    memory.m_CleanAfterTransition = false;
    memory.m_InInterruptedTransition = false;
}
}
