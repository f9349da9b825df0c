/*
 * Runs an animator controller inside a playable graph. Loading a controller allocates its
 * evaluation memory, builds a tree of layer mixer, state-machine mixers, state mixers, clips and
 * poses, and copies the state behaviours. On a frame the state machines are evaluated into mixer
 * records, and ApplyStateMachine carries those records over to the playables' clips, times and
 * weights. During evaluation, float parameters bound to curves travel through the animator's
 * values and back. The graph may free nodes in any order, so tree pointers are used only after
 * their handles are checked, and m_Memory must be loaded before the tree is built.
 */
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"

#include <utility>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/AnimationSet.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableMemoryPool.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Utilities/Format.h"

using namespace quorrel;

namespace
{
/// Hide flags of the behaviour copies a controller playable makes: kept out of saving and
/// hierarchies.
constexpr uint32_t kBehaviourCopyHideFlags = 61;

template<class T>
T* NewNode(PlayableGraph* graph)
{
    // The node comes from the playable pool and is handed to the graph at once.
    T* playable = NewPooledPlayable<T>();
    if (graph != nullptr)
        graph->AddPlayable(playable);
    return playable;
}

bool IsShared(const MonoBehaviour& behaviour)
{
    // A behaviour without a script cache counts as not shared, so CreateBehaviours makes a copy of
    // it.
    const MonoScriptCache* cache = behaviour.GetScriptCache();
    return cache != nullptr && cache->IsSharedBetweenAnimators();
}
} // namespace

AnimatorControllerPlayable::~AnimatorControllerPlayable()
{
    // After Destroy the mixer array is null and m_Memory is reset, so the destructor does not take
    // the subgraph apart a second time.
    DeallocateBindings();
    if (m_StateMachineMixers != nullptr)
        DestroySubgraph();
    ReleaseControllerState();
}

PlayableScriptClass AnimatorControllerPlayable::GetScriptClass() const
{
    return ModuleScriptClass(&AnimationScriptingClasses::animatorControllerPlayable);
}

bool AnimatorControllerPlayable::IsOfScriptClass(PlayableScriptClass klass) const
{
    return IsOfModuleScriptClass(klass, &AnimationScriptingClasses::animatorControllerPlayable);
}

Object* AnimatorControllerPlayable::GetAsset() const
{
    return m_Controller;
}

const StateMachineBehaviourDescription* AnimatorControllerPlayable::GetBehaviourDescription() const
{
    return m_Controller != nullptr ? m_Controller->GetBehaviourDescription() : nullptr;
}

void AnimatorControllerPlayable::SendStateMachineMessage(uint32_t, int32_t, int32_t)
{
    // Behaviour messages go out through the animator's behaviour player once the animator runs
    // this playable; the state machine only asks when there are behaviours.
}

// ---- controller state ----

void AnimatorControllerPlayable::LoadControllerState()
{
    // The old state goes first, so a missing or invalid controller leaves m_Memory empty instead
    // of keeping the previous controller's data.
    ReleaseControllerState();
    const ControllerConstant* constant = m_Controller != nullptr ? m_Controller->GetControllerConstant(1) : nullptr;
    if (constant == nullptr)
    {
        if (m_Controller != nullptr)
            WarningStringObject(Format("The Animator Controller (%s) you have used is not valid. Animations will not play", m_Controller->GetName()),
                                m_Controller->GetInstanceID());
        return;
    }
    m_Memory.constant = constant;
    m_Memory.params = CreateControllerEvalParams(*constant, m_Allocator);
    m_Memory.memory = CreateControllerMemory(*constant, m_Allocator);
    m_Memory.workspace = CreateControllerEvalScratch(*constant, m_Allocator);
    m_Memory.memorySize = 0;
    // All three blocks or none: if one allocation fails, the others are released and m_Memory is
    // empty again.
    if (m_Memory.params == nullptr || m_Memory.memory == nullptr || m_Memory.workspace == nullptr)
        ReleaseControllerState();
}

void AnimatorControllerPlayable::ReleaseControllerState()
{
    DestroyControllerEvalScratch(m_Memory.workspace, m_Allocator);
    DestroyControllerMemory(m_Memory.memory, m_Allocator);
    DestroyControllerEvalParams(m_Memory.params, m_Allocator);
    // Resetting the record drops the freed pointers and the constant together. Destroy and the
    // destructor both come through here, so a second call must not find the old addresses.
    m_Memory = Memory();
}

const RuntimeClipSet* AnimatorControllerPlayable::ClipSet() const
{
    // A clip set held by the playable itself takes precedence over the one in the controller's
    // animation set. The result is null when there is neither.
    if (m_ClipSet != nullptr)
        return m_ClipSet;
    AnimationSet* set = m_Controller != nullptr ? m_Controller->GetAnimationSet() : nullptr;
    return set != nullptr ? set->m_ClipSet : nullptr;
}

void AnimatorControllerPlayable::SetController(RuntimeAnimatorController* controller)
{
    if (controller == m_Controller)
        return;
    m_Controller = controller;
    // The order matters. The old copies go first because CreateBehaviours does nothing while the
    // list has entries, and BuildSubgraph reads its layer and clip counts from the state that
    // LoadControllerState has just allocated.
    DestroyBehaviours();
    LoadControllerState();
    BuildSubgraph();
    CreateBehaviours();
    // The new tree and parameter set no longer match the existing bindings, so the playable asks
    // to be bound again.
    MarkNeedsRebind(*this);
    const uint8_t multithreaded = controller != nullptr && controller->IsMultiThreaded() ? 1 : 0;
    if (multithreaded != m_Multithreaded)
    {
        m_Multithreaded = multithreaded;
        if (m_Graph != nullptr)
            m_Graph->RequestNativeRecheck();
    }
}

void AnimatorControllerPlayable::Rebuild()
{
    LoadControllerState();
    BuildSubgraph();
    // Behaviours are not destroyed here. If the list still has entries this call returns at once,
    // and the existing copies live on through a rebuild.
    CreateBehaviours();
}

// ---- the subgraph ----

void AnimatorControllerPlayable::DestroySubgraph()
{
    // Through the handle: the layer mixer may be gone already (its graph frees in any order).
    if (m_Graph != nullptr && m_LayerMixerHandle.IsValid())
        m_Graph->DestroySubgraph(m_LayerMixerHandle);
    // The cached pointer and its handle are cleared together, so LiveLayerMixer cannot return a
    // node of the old subgraph.
    m_LayerMixer = nullptr;
    m_LayerMixerHandle = HPlayable::Null();
    for (uint32_t m = 0; m_StateMachineMixers != nullptr && m < m_StateMachineCount; ++m)
    {
        StateMachineTrees& trees = m_StateMachineMixers[m];
        for (uint32_t s = 0; s < trees.count; ++s)
        {
            // The arrays hold objects made with placement new in raw allocator memory, so the
            // destructor is called by hand before the block is freed. The clip inputs of both
            // sides are one block and are freed once.
            if (trees.sets[s].clipInputs != nullptr)
                m_Allocator.Deallocate(trees.sets[s].clipInputs);
            trees.sets[s].~MotionSetTree();
        }
        if (trees.sets != nullptr)
            m_Allocator.Deallocate(trees.sets);
        if (trees.records != nullptr)
            m_Allocator.Deallocate(trees.records);
    }
    if (m_StateMachineMixers != nullptr)
        m_Allocator.Deallocate(m_StateMachineMixers);
    m_StateMachineMixers = nullptr;
    m_StateMachineCount = 0;
}

AnimationStateMachineMixerPlayable* AnimatorControllerPlayable::GetStateMachineMixer(uint32_t stateMachine, uint32_t motionSet) const
{
    if (m_StateMachineMixers == nullptr || stateMachine >= m_StateMachineCount || motionSet >= m_StateMachineMixers[stateMachine].count)
        return nullptr;
    const MotionSetTree& tree = m_StateMachineMixers[stateMachine].sets[motionSet];
    // A tree whose nodes the graph has freed or marked is reported as null, the same as an index
    // out of range.
    return TreeAlive(tree) ? tree.mixer : nullptr;
}

AnimationLayerMixerPlayable* AnimatorControllerPlayable::LiveLayerMixer() const
{
    Playable* layers = m_LayerMixerHandle.Get();
    // A node marked for destruction still resolves through its handle, so the flag is tested as
    // well.
    if (layers == nullptr || (layers->m_Flags & kPlayableMarkedForDestruction) != 0)
        return nullptr;
    return m_LayerMixer;
}

bool AnimatorControllerPlayable::TreeAlive(const MotionSetTree& tree)
{
    if (tree.mixer == nullptr)
        return false;
    // Covers the state-machine mixer and its two state mixers. Clips and poses below them are not
    // covered; users look those up through the mixer's inputs and test the result.
    for (const HPlayable& handle : tree.handles)
    {
        const Playable* playable = handle.Get();
        if (playable == nullptr || (playable->m_Flags & kPlayableMarkedForDestruction) != 0)
            return false;
    }
    return true;
}

float AnimatorControllerPlayable::MotionSetWeight(uint32_t layer) const
{
    const ControllerConstant& constant = *m_Memory.constant;
    const LayerConstant& record = *constant.m_LayerArray[layer];
    // A layer whose state machine or motion set index is out of range weighs 0. The method reads
    // m_Memory without a check, so callers must have made sure that it is loaded.
    if (record.m_StateMachineIndex >= m_Memory.memory->m_StateMachineCount)
        return 0.0f;
    const StateMachineMemory& memory = *m_Memory.memory->m_StateMachineMemory[record.m_StateMachineIndex];
    return record.m_StateMachineMotionSetIndex < memory.m_MotionSetCount ? memory.m_MotionSetAutoWeightArray[record.m_StateMachineMotionSetIndex] : 0.0f;
}

void AnimatorControllerPlayable::BuildSubgraph()
{
    // A rebuild starts by taking the old tree down, even when the checks below then stop a new one
    // from being made.
    DestroySubgraph();
    // The subgraph's playables belong to the graph, which frees them: without one, none is made.
    if (m_Memory.constant == nullptr || m_Memory.memory == nullptr || m_Graph == nullptr)
        return;
    const ControllerConstant& constant = *m_Memory.constant;
    ControllerMemory& memory = *m_Memory.memory;
    PlayableGraph* graph = m_Graph;

    m_LayerMixer = NewNode<AnimationLayerMixerPlayable>(graph);
    m_LayerMixerHandle = m_LayerMixer->GetHandle();
    // The first build adds an input to this playable, while a rebuild connects the new layer mixer
    // to the existing input 0. Elsewhere in this method -1 likewise means a further input at the
    // end.
    ConnectAnimation(m_LayerMixer, this, 0, GetInputCount() == 0 ? -1 : 0);

    m_StateMachineCount = constant.m_StateMachineCount;
    if (m_StateMachineCount > 0)
    {
        m_StateMachineMixers = static_cast<StateMachineTrees*>(m_Allocator.Allocate(sizeof(StateMachineTrees) * m_StateMachineCount, alignof(StateMachineTrees)));
        for (uint32_t m = 0; m < m_StateMachineCount; ++m)
        {
            StateMachineTrees& trees = *new (&m_StateMachineMixers[m]) StateMachineTrees();
            trees.count = constant.m_StateMachineArray[m]->m_MotionSetCount;
            if (trees.count == 0)
                continue;
            trees.sets = static_cast<MotionSetTree*>(m_Allocator.Allocate(sizeof(MotionSetTree) * trees.count, alignof(MotionSetTree)));
            trees.records = static_cast<StateMachineMixer**>(m_Allocator.Allocate(sizeof(StateMachineMixer*) * trees.count, alignof(StateMachineMixer*)));
            for (uint32_t s = 0; s < trees.count; ++s)
            {
                new (&trees.sets[s]) MotionSetTree();
                // Entries stay null until a layer claims the motion set below, so a record pointer
                // is either null or points into a constructed tree.
                trees.records[s] = nullptr;
            }
        }
    }

    for (uint32_t l = 0; l < constant.m_LayerCount; ++l)
    {
        const LayerConstant& layer = *constant.m_LayerArray[l];
        const uint32_t m = layer.m_StateMachineIndex;
        const uint32_t set = layer.m_StateMachineMotionSetIndex;
        // The new mixer starts with its pose at input 2, the arrangement without an interruption,
        // so the memory must not claim that one is still running.
        if (m < memory.m_StateMachineCount)
            memory.m_StateMachineMemory[m]->m_InInterruptedTransition = false;
        AnimationStateMachineMixerPlayable* mixer = NewNode<AnimationStateMachineMixerPlayable>(graph);
        ConnectAnimation(mixer, m_LayerMixer, 0, -1);
        // A starting value. SetLayerWeights at the end of the build multiplies the weight of
        // layers above 0 by their motion set's weight, which is known only after the start states
        // were evaluated.
        m_LayerMixer->SetInputWeight(static_cast<int>(l), l == 0 ? 1.0f : memory.m_LayerWeights[l]);
        AnimationMixerPlayable* stateMixers[2] = {NewNode<AnimationMixerPlayable>(graph), NewNode<AnimationMixerPlayable>(graph)};
        AnimationPosePlayable* pose = NewNode<AnimationPosePlayable>(graph);
        ConnectAnimation(stateMixers[0], mixer, 0, -1);
        ConnectAnimation(stateMixers[1], mixer, 0, -1);
        ConnectAnimation(pose, mixer, 0, -1);
        // The current state starts at full weight, while the next state and the pose wait silent.
        // SetPoseSlot(2) must agree with the connection order just above.
        mixer->SetInputWeight(0, 1.0f);
        mixer->SetInputWeight(1, 0.0f);
        mixer->SetInputWeight(2, 0.0f);
        mixer->SetPoseSlot(2);
        // Each state mixer gets as many clip inputs as the workspace has leaves, followed by one
        // pose input. A leaf capacity of 4 gives inputs 0 to 3 for clips and input 4 for the pose;
        // ApplyStateMixer and CollectEvents count on that order.
        const uint32_t clipCount = m < static_cast<uint32_t>(m_Memory.workspace->stateMachineCount) ? m_Memory.workspace->stateMachineWorkspaces[m]->leafCapacity : 0;
        for (AnimationMixerPlayable* stateMixer : stateMixers)
        {
            for (uint32_t k = 0; k < clipCount; ++k)
            {
                ConnectAnimation(NewNode<AnimationClipPlayable>(graph), stateMixer, 0, -1);
                stateMixer->SetInputWeight(static_cast<int>(k), 0.0f);
            }
            ConnectAnimation(NewNode<AnimationPosePlayable>(graph), stateMixer, 0, -1);
            stateMixer->SetInputWeight(static_cast<int>(clipCount), 0.0f);
        }
        // The first layer that uses a pair of state machine and motion set owns its tree; a later
        // layer with the same pair does not replace it. Pairs out of range get no tree.
        if (m >= m_StateMachineCount || set >= m_StateMachineMixers[m].count || m_StateMachineMixers[m].sets[set].mixer != nullptr)
            continue;
        MotionSetTree& tree = m_StateMachineMixers[m].sets[set];
        tree.mixer = mixer;
        tree.stateMixers[0] = stateMixers[0];
        tree.stateMixers[1] = stateMixers[1];
        tree.handles[0] = mixer->GetHandle();
        tree.handles[1] = stateMixers[0]->GetHandle();
        tree.handles[2] = stateMixers[1]->GetHandle();
        tree.clipCount = clipCount;
        if (clipCount > 0)
        {
            // One block serves both sides. With a clipCount of 4 it holds 8 entries: side 0 uses
            // entries 0 to 3 and side 1 uses 4 to 7.
            tree.clipInputs = static_cast<StateClipInput*>(m_Allocator.Allocate(sizeof(StateClipInput) * clipCount * 2, alignof(StateClipInput)));
            for (uint32_t k = 0; k < clipCount * 2; ++k)
                new (&tree.clipInputs[k]) StateClipInput();
        }
        for (int side = 0; side < 2; ++side)
        {
            // With a clipCount of 0 there is no block, so both sides get a null pointer and a
            // count of 0.
            tree.states[side].clipInputCount = tree.clipInputs != nullptr ? clipCount : 0;
            tree.states[side].clipInputs = tree.clipInputs != nullptr ? tree.clipInputs + side * clipCount : nullptr;
            tree.record.inputs[side] = &tree.states[side];
        }
        // The record, and the state pointers in it, point into the tree itself. The sets array
        // must therefore not be moved or reallocated while the tree is in use.
        m_StateMachineMixers[m].records[set] = &tree.record;
    }

    // Every state machine enters its start state without advancing.
    ControllerEvalScratch& scratch = *m_Memory.workspace;
    for (uint32_t m = 0; m < m_StateMachineCount && m < static_cast<uint32_t>(scratch.stateMachineCount); ++m)
    {
        const StateMachineConstant& machine = *constant.m_StateMachineArray[m];
        // The weight array is scratch memory that the state machines share, so leftovers of the
        // previous one are cleared.
        for (uint32_t k = 0; k < machine.m_MotionSetCount; ++k)
            scratch.motionSetWeights[k] = 0.0f;
        for (uint32_t l = 0; l < constant.m_LayerCount; ++l)
        {
            const LayerConstant& layer = *constant.m_LayerArray[l];
            if (layer.m_StateMachineIndex != m || layer.m_StateMachineMotionSetIndex >= machine.m_MotionSetCount)
                continue;
            // Motion set 0 always counts fully. A synced layer on set 1 with weight 0.5 adds 0.5
            // if it affects timing, and otherwise stays at 0, so it has no part in the weights
            // handed to the evaluation.
            if (layer.m_StateMachineMotionSetIndex == 0)
                scratch.motionSetWeights[0] = 1.0f;
            else if (layer.m_SyncedLayerAffectsTiming)
                scratch.motionSetWeights[layer.m_StateMachineMotionSetIndex] = memory.m_LayerWeights[l];
        }
        StateMachineInput input;
        input.animationSet = ClipSet();
        input.parameterValues = memory.m_Values.Get();
        input.motionSetWeights = scratch.motionSetWeights;
        input.firstEval = memory.m_FirstEval;
        input.playableHandle = this;
        StateMachineWorkspace& workspace = *scratch.stateMachineWorkspaces[m];
        workspace.parameterConstant = constant.m_Values.Get();
        workspace.triggerResets = scratch.triggerResets;
        StateMachineOutput& output = *scratch.stateMachineOutputs[m];
        // The evaluation gets the records through this pointer, so it must be set before the call.
        // ApplyStateMachine then moves the result into the playables.
        output.stateMixers = m_StateMachineMixers[m].records;
        EvaluateCurrentState(machine, input, output, *memory.m_StateMachineMemory[m], workspace);
        ApplyStateMachine(m);
    }
    SetLayerWeights();
}

void AnimatorControllerPlayable::SetLayerWeights()
{
    AnimationLayerMixerPlayable* layers = LiveLayerMixer();
    // The graph may have removed the layer mixer while the controller state still exists, so both
    // are checked.
    if (layers == nullptr || !IsValid())
        return;
    const ControllerConstant& constant = *m_Memory.constant;
    for (uint32_t i = 0; i < constant.m_LayerCount; ++i)
    {
        // The input weight includes the motion set's own weight, the layer weight does not. With a
        // layer weight of 0.5 and a motion set weight of 0.4 the input gets 0.2 and the layer 0.5.
        // Layer 0 stays at 1 in both.
        const float w = m_Memory.memory->m_LayerWeights[i];
        layers->SetInputWeight(static_cast<int>(i), i == 0 ? 1.0f : w * MotionSetWeight(i));
        layers->SetLayerWeight(static_cast<int>(i), i == 0 ? 1.0f : w);
        layers->SetLayerAdditive(static_cast<int>(i), constant.m_LayerArray[i]->m_LayerBlendingMode == kLayerBlendingAdditive);
    }
}

// ---- the frame ----

void AnimatorControllerPlayable::PrepareFrame(PlayableTraversal& traversal)
{
    UpdateController(static_cast<float>(traversal.localDeltaTime));
}

void AnimatorControllerPlayable::UpdateController(float deltaTime)
{
    // During playback the state machines are not advanced, and the flags of the top playable are
    // left as they are.
    if (!IsValid() || GetInputCount() == 0 || m_Memory.memory->m_InPlayback)
        return;
    UpdateStateMachines(deltaTime);
    // The dirty and prepare flags are raised on the top of the chain because this playable may sit
    // below pass-through nodes. They are only set here, never cleared, so a request made by
    // someone else stays.
    AnimationPlayable* top = FindPassThroughTop(this);
    if (top == nullptr)
        return;
    if (m_BindingsDirty != 0 || m_BindingsAllocated == 0 || m_SubtreeDirty != 0)
        top->SetSubtreeDirty(true);
    if (m_NeedsPrepare != 0)
        top->SetNeedsPrepare(true);
}

void AnimatorControllerPlayable::UpdateStateMachines(float deltaTime)
{
    // Cleared first and raised again below, so the flag speaks for this update alone.
    m_NeedsPrepare = 0;
    if (!IsValid())
        return;
    // The state machines' mixer records, on the stack for the usual few machines.
    constexpr uint32_t kInlineMachines = 16;
    // Up to 16 state machines use the stack array; with 17 the temporary allocation replaces it.
    // One or the other serves, never a mix.
    StateMachineMixer** inlineRecords[kInlineMachines];
    dynamic_array<StateMachineMixer**> moreRecords(kMemTempAlloc);
    StateMachineMixer*** records = inlineRecords;
    if (m_StateMachineCount > kInlineMachines)
    {
        moreRecords.resize_uninitialized(m_StateMachineCount);
        records = moreRecords.data();
    }
    for (uint32_t m = 0; m < m_StateMachineCount; ++m)
        records[m] = m_StateMachineMixers[m].records;
    ControllerStepInput input;
    input.deltaTime = deltaTime;
    input.animationSet = ClipSet();
    input.playableHandle = this;
    input.stateMixers = m_StateMachineCount == 0 ? nullptr : records;
    const bool completed = EvaluateControllerStateMachines(*m_Memory.constant, *m_Memory.memory, *m_Memory.params, *m_Memory.workspace, input);
    // Tested again because the evaluation was handed this playable and the code below reads
    // m_Memory.
    if (!IsValid())
        return;
    for (uint32_t m = 0; m < m_StateMachineCount && m < static_cast<uint32_t>(m_Memory.workspace->stateMachineCount); ++m)
    {
        ApplyStateMachine(m);
        // While an interrupted transition lasts, each update asks for the prepare step again, not
        // just the one in which the interruption began.
        if (m < m_Memory.memory->m_StateMachineCount && m_Memory.memory->m_StateMachineMemory[m]->m_InInterruptedTransition)
            m_NeedsPrepare = 1;
    }
    // If the evaluation did not complete, the layers keep the weights of the last completed
    // update.
    if (completed)
        SetLayerWeights();
}

void AnimatorControllerPlayable::ApplyStateMachine(uint32_t stateMachine)
{
    if (m_StateMachineMixers == nullptr || stateMachine >= m_StateMachineCount)
        return;
    const StateMachineOutput& output = *m_Memory.workspace->stateMachineOutputs[stateMachine];
    StateMachineTrees& trees = m_StateMachineMixers[stateMachine];
    for (uint32_t s = 0; s < trees.count; ++s)
    {
        MotionSetTree& tree = trees.sets[s];
        // Nodes of a tree may have been freed by the graph. Such a tree is skipped, and the others
        // of the same state machine are still updated.
        if (!TreeAlive(tree))
            continue;
        if (output.interrupted)
        {
            // The blend so far freezes into the pose playable; a freeze while one is held
            // replaces it.
            if (AnimationPosePlayable* pose = tree.mixer->GetPoseInput())
                pose->RequestCapture();
            // With the pose already at input 0 a further interruption needs only the new capture.
            // Interrupt must not run again, since it would take the pose for the current state.
            if (tree.mixer->GetPoseSlot() != 0)
                tree.mixer->Interrupt(true, true);
            // PrepareBindings is what carries out a requested capture, so the request has to be
            // passed up through this flag.
            m_NeedsPrepare = 1;
        }
        if (output.transitionFinished)
        {
            // With or without an interruption, FinishTransition leaves the next state at input 0
            // and the former current state at input 1. One swap of the records, weights and mixer
            // pointers therefore matches both cases.
            tree.mixer->FinishTransition();
            std::swap(tree.record.inputs[0], tree.record.inputs[1]);
            std::swap(tree.record.inputWeights[0], tree.record.inputWeights[1]);
            std::swap(tree.stateMixers[0], tree.stateMixers[1]);
            // The former current state's inputs go silent, as its mixer did.
            StateMixer& former = *tree.record.inputs[1];
            for (uint32_t k = 0; k < former.clipInputCount; ++k)
            {
                former.clipInputs[k].weight = 0.0f;
                former.clipInputs[k].clip = nullptr;
            }
            former.poseWeight = 0.0f;
        }
        // Runs after the swap, so that each side's record is written to the mixer that now belongs
        // to it. This also hands the cleared clips of the former state to its clip playables.
        ApplyStateMixer(tree, 0);
        ApplyStateMixer(tree, 1);
        // During an interrupted transition input 0 is the frozen pose, so the weight of the
        // current state goes to the pose.
        tree.mixer->SetInputWeight(0, tree.record.inputWeights[0]);
        tree.mixer->SetInputWeight(1, tree.record.inputWeights[1]);
        // Input 2 holds whatever is not blended: the waiting pose, or the state which the pose
        // displaced.
        tree.mixer->SetInputWeight(2, 0.0f);
    }
}

void AnimatorControllerPlayable::ApplyStateMixer(MotionSetTree& tree, int side)
{
    AnimationMixerPlayable* mixer = tree.stateMixers[side];
    StateMixer* state = tree.record.inputs[side];
    if (mixer == nullptr || state == nullptr)
        return;
    for (uint32_t k = 0; k < state->clipInputCount; ++k)
    {
        // Clip playables are found again through the mixer's inputs on each update, so a slot that
        // was disconnected or holds another kind of node is passed over.
        AnimationClipPlayable* clip = dynamic_cast<AnimationClipPlayable*>(FindAnimationInput(*mixer, static_cast<int>(k)));
        if (clip == nullptr)
            continue;
        StateClipInput& input = state->clipInputs[k];
        // A null clip is handed on as well, so that an unused slot lets go of its former clip.
        // Only the times and state information are skipped for it.
        clip->SetClip(const_cast<AnimationClip*>(input.clip));
        mixer->SetInputWeight(static_cast<int>(k), input.weight);
        if (input.clip == nullptr)
            continue;
        // Both the previous and the current local time are passed on, so the clip knows the span
        // covered by this update as well as its end.
        clip->SetLocalTimes(input.previousLocalTime, input.localTime);
        clip->SetMotionSpeed(input.speed);
        clip->SetMirror(input.mirror);
        clip->SetCycleOffset(input.cycleOffset);
        clip->SetWriteDefaults(input.writeDefaultValues);
        AnimatorStateInfo info;
        info.nameID = input.nameID;
        info.pathID = input.pathID;
        info.fullPathID = input.fullPathID;
        info.normalizedTime = input.stateNormalizedTime;
        info.length = input.stateDuration;
        info.speed = input.stateSpeed;
        info.speedMultiplier = input.speedModifier;
        info.tagID = input.tagID;
        info.loop = input.loop ? 1 : 0;
        clip->SetStateInfo(info);
    }
    const int poseIndex = static_cast<int>(state->clipInputCount);
    if (AnimationPosePlayable* pose = dynamic_cast<AnimationPosePlayable*>(FindAnimationInput(*mixer, poseIndex)))
    {
        // A state that holds the last pose captures it when it starts to.
        if (state->poseHold && !(mixer->GetInputWeight(poseIndex) > 0.0f))
        {
            // The weight tested is still that of the last update, as the new one is written below.
            // A state that goes on holding has a weight above 0 by then and keeps its first
            // capture.
            pose->RequestCapture();
            m_NeedsPrepare = 1;
        }
        // The request is used up here; it has to be raised again in the record before another
        // capture can follow.
        state->poseHold = false;
        mixer->SetInputWeight(poseIndex, state->poseWeight);
    }
}

void AnimatorControllerPlayable::RefreshClips()
{
    // Binds the clips of the active states again without advancing any state machine.
    if (!IsValid() || m_StateMachineMixers == nullptr)
        return;
    const ControllerConstant& constant = *m_Memory.constant;
    for (uint32_t m = 0; m < m_StateMachineCount && m < static_cast<uint32_t>(m_Memory.workspace->stateMachineCount); ++m)
    {
        const StateMachineConstant& machine = *constant.m_StateMachineArray[m];
        const StateMachineMemory& memory = *m_Memory.memory->m_StateMachineMemory[m];
        StateMachineOutput& output = *m_Memory.workspace->stateMachineOutputs[m];
        output.stateMixers = m_StateMachineMixers[m].records;
        StateMachineInput input;
        input.animationSet = ClipSet();
        // The next state is bound only during a transition and only if its index is within the
        // machine's state array.
        if (memory.m_InTransition && memory.m_NextStateIndex < machine.m_StateConstantCount)
            BindStateClips(machine, input, output, memory, 0);
        // In an interrupted transition the frozen pose stands for the current state, so its clips
        // are not bound again.
        if (!memory.m_InInterruptedTransition)
            BindStateClips(machine, input, output, memory, 1);
        StateMachineTrees& trees = m_StateMachineMixers[m];
        for (uint32_t s = 0; s < trees.count; ++s)
        {
            if (!TreeAlive(trees.sets[s]))
                continue;
            ApplyStateMixer(trees.sets[s], 0);
            ApplyStateMixer(trees.sets[s], 1);
        }
    }
}

void AnimatorControllerPlayable::AdvanceStartState()
{
    // Only the value 1 moves on to 2. Any other value stays, so calling this repeatedly has no
    // further effect.
    if (IsValid() && m_Memory.memory->m_FirstEval == 1)
        m_Memory.memory->m_FirstEval = 2;
}

// ---- binding and evaluation ----

void AnimatorControllerPlayable::AllocateBindings(const AnimationEvaluationConstant& constant)
{
    // The maps and the value array are made once. When bindings exist already, or no controller is
    // set, only the base class's part runs.
    if (m_BindingsAllocated != 0 || m_Controller == nullptr)
    {
        AnimationPlayable::AllocateBindings(constant);
        return;
    }
    if (IsValid())
    {
        const ValueArrayConstant* parameters = m_Memory.constant->m_Values.Get();
        m_ParameterCount = parameters != nullptr ? parameters->m_ValueCount : 0;
        if (m_ParameterCount > 0)
        {
            m_ParameterCurveMap = static_cast<SInt32*>(m_Allocator.Allocate(sizeof(SInt32) * m_ParameterCount, alignof(SInt32)));
            // The map leads from a parameter's position to a float value index, and -1 means that
            // no curve drives it. If the allocation failed the map stays null, which the loops
            // here and the evaluation steps test.
            for (uint32_t p = 0; m_ParameterCurveMap != nullptr && p < m_ParameterCount; ++p)
                m_ParameterCurveMap[p] = -1;
        }
        const AnimatorValueBinding* binding = constant.binding;
        for (uint32_t b = 0; m_ParameterCurveMap != nullptr && binding != nullptr && b < binding->floatBindingCount; ++b)
        {
            const GenericBinding& generic = binding->floatBindings[b];
            // Only bindings of the animator itself can name a parameter. Without this test a float
            // curve on some other object with an equal attribute would drive it.
            if (generic.typeID != binding->animatorTypeID)
                continue;
            // Only float parameters are matched. If parameter 2 has the attribute of binding 5,
            // entry 2 becomes 5; if several bindings match, the last one wins.
            for (uint32_t p = 0; p < m_ParameterCount; ++p)
                if (parameters->m_ValueArray[p].m_ID == generic.attribute && parameters->m_ValueArray[p].m_Type == kFloatType)
                    m_ParameterCurveMap[p] = static_cast<SInt32>(b);
        }
    }
    if (AnimationLayerMixerPlayable* layers = IsValid() ? LiveLayerMixer() : nullptr)
    {
        for (uint32_t i = 0; i < m_Memory.constant->m_LayerCount; ++i)
        {
            const LayerConstant& layer = *m_Memory.constant->m_LayerArray[i];
            layers->SetLayerMasks(static_cast<int>(i), layer.m_BodyMask, layer.m_SkeletonMask.IsNull() ? nullptr : layer.m_SkeletonMask.Get());
        }
    }
    m_ValueSet = constant.valueSet;
    // A copy of the defaults private to this playable. ProcessMotion writes current parameter
    // values into it, which it must not do in the defaults of the constant, since these are shared
    // and read-only.
    m_ParameterValues = CreateValueArray(constant.valueSet, m_Allocator);
    if (m_ParameterValues != nullptr && constant.defaultValues != nullptr)
        CopyValueArray(*constant.defaultValues, *m_ParameterValues);
    AnimationPlayable::AllocateBindings(constant);
}

void AnimatorControllerPlayable::DeallocateBindings()
{
    // The map and its count are cleared together, because SetFloat and the evaluation steps use
    // the count as the bound of the map.
    if (m_ParameterCurveMap != nullptr)
        m_Allocator.Deallocate(m_ParameterCurveMap);
    m_ParameterCurveMap = nullptr;
    m_ParameterCount = 0;
    DestroyValueArray(m_ParameterValues, m_Allocator);
    m_ParameterValues = nullptr;
    AnimationPlayable::DeallocateBindings();
}

void AnimatorControllerPlayable::ProcessMotion(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputPair& pair)
{
    // Works on a copy, so the changed defaults and float switch reach the inputs but not the
    // caller. The mask and avatar input are pointers, and changes made through those do reach the
    // caller.
    AnimationEvaluationInput step = input;
    const ValueArrayConstant* parameters = IsValid() ? m_Memory.constant->m_Values.Get() : nullptr;
    ValueArray* values = IsValid() ? m_Memory.memory->m_Values.Get() : nullptr;
    const bool mapped = m_ParameterCurveMap != nullptr && parameters != nullptr && values != nullptr && m_ParameterValues != nullptr;
    if (mapped)
    {
        step.floatValues = true;
        for (uint32_t p = 0; p < m_ParameterCount; ++p)
        {
            const SInt32 k = m_ParameterCurveMap[p];
            // The two indices belong to different arrays: k to the animator's float values, slot
            // to the controller's own. With k 5 and slot 3, controller float 3 is copied to output
            // float 5 before the inputs run, and back again afterwards.
            const UInt32 slot = parameters->m_ValueArray[p].m_Index;
            // Skips parameters without a curve and indices beyond either array.
            if (k < 0 || static_cast<UInt32>(k) >= pair.output->values->m_FloatCount || slot >= values->m_FloatCount)
                continue;
            if (input.valueMask != nullptr && static_cast<UInt32>(k) < input.valueMask->m_FloatCount)
                input.valueMask->m_FloatValues[k] = true;
            pair.output->values->m_FloatValues[k] = values->m_FloatValues[slot];
            if (static_cast<UInt32>(k) < m_ParameterValues->m_FloatCount)
                m_ParameterValues->m_FloatValues[k] = values->m_FloatValues[slot];
        }
        // Where no curve writes a parameter, completing from these defaults yields its present
        // value and not the value set's default.
        step.defaultValues = m_ParameterValues;
    }
    AnimationPlayable::ProcessMotion(constant, step, pair);
    if (!IsValid())
        return;
    // Target matching is switched off through the caller's input, so it ends for the animator and
    // not just for this step. State machine 0 alone decides this.
    if (m_Memory.constant->m_StateMachineCount > 0 && m_Memory.memory->m_StateMachineMemory[0]->m_CleanAfterTransition && input.avatarInput != nullptr)
        input.avatarInput->targetIndex = -1;
    if (mapped)
    {
        // Takes the evaluated curve values back into the controller, where state machine
        // conditions and GetFloat can read them. This would overwrite a value set by hand, which
        // is why SetFloat refuses driven parameters.
        for (uint32_t p = 0; p < m_ParameterCount; ++p)
        {
            const SInt32 k = m_ParameterCurveMap[p];
            const UInt32 slot = parameters->m_ValueArray[p].m_Index;
            if (k >= 0 && static_cast<UInt32>(k) < pair.output->values->m_FloatCount && slot < values->m_FloatCount)
                values->m_FloatValues[slot] = pair.output->values->m_FloatValues[k];
        }
    }
}

void AnimatorControllerPlayable::ProcessPose(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputPair& pair)
{
    AnimationEvaluationInput step = input;
    if (m_ParameterCurveMap != nullptr && m_ParameterValues != nullptr)
    {
        step.floatValues = true;
        // Takes back the mask bits that ProcessMotion set for driven parameters.
        for (uint32_t p = 0; input.valueMask != nullptr && p < m_ParameterCount; ++p)
        {
            const SInt32 k = m_ParameterCurveMap[p];
            if (k >= 0 && static_cast<UInt32>(k) < input.valueMask->m_FloatCount)
                input.valueMask->m_FloatValues[k] = false;
        }
        // These defaults were filled in by ProcessMotion, so the motion step has to run before the
        // pose step of the same evaluation.
        step.defaultValues = m_ParameterValues;
    }
    AnimationPlayable::ProcessPose(constant, step, pair);
}

void AnimatorControllerPlayable::PrepareBindings(const AnimationEvaluationConstant& constant, AnimationEvaluationOutput*)
{
    // Each state-machine mixer is given the output of its own layer and not the controller's
    // blended one, so that a pose captured below it freezes that layer alone. The output passed in
    // is therefore not used.
    if (AnimationLayerMixerPlayable* layers = IsValid() ? LiveLayerMixer() : nullptr)
    {
        for (uint32_t l = 0; l < m_Memory.constant->m_LayerCount; ++l)
        {
            const LayerConstant& layer = *m_Memory.constant->m_LayerArray[l];
            if (AnimationStateMachineMixerPlayable* mixer = GetStateMachineMixer(layer.m_StateMachineIndex, layer.m_StateMachineMotionSetIndex))
                mixer->PrepareBindings(constant, layers->GetLayerOutput(static_cast<int>(l)));
        }
    }
    // Cleared last, after the captures these flags asked for had their chance to run.
    m_InputsChanged = 0;
    m_NeedsPrepare = 0;
}

void AnimatorControllerPlayable::CollectClips(dynamic_array<AnimationClip*>& clips)
{
    // Clips come from the controller's list and not from the clip playables, which hold only the
    // clips of active states. Motions that are not clips are skipped, and repeated entries are
    // passed on as they are.
    if (m_Controller == nullptr)
        return;
    for (const PPtr<Motion>& reference : m_Controller->GetAnimationClips())
        if (AnimationClip* clip = dynamic_cast<AnimationClip*>(static_cast<Motion*>(reference)))
            clips.push_back(clip);
}

void AnimatorControllerPlayable::CollectControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& playables)
{
    // Adds itself without looking further down, since its inputs are the nodes that BuildSubgraph
    // made.
    playables.push_back(this);
}

void AnimatorControllerPlayable::RegisterUser(UserList& users)
{
    // Registers with the controller's dependents as well as with whatever the inputs register
    // through the base class.
    if (m_Controller != nullptr)
        users.AddUser(m_Controller->GetDependents());
    AnimationPlayable::RegisterUser(users);
}

void AnimatorControllerPlayable::CollectEvents(AnimationClipEventList& events, float weight)
{
    AnimationLayerMixerPlayable* layers = IsValid() ? LiveLayerMixer() : nullptr;
    if (layers == nullptr)
        return;
    for (uint32_t l = 0; l < m_Memory.constant->m_LayerCount; ++l)
    {
        const AnimationLayerMixerPlayable::LayerRecord* record = layers->GetLayerRecord(static_cast<int>(l));
        // Layers of weight 0 are left out entirely, so none of their clips adds an event.
        if (record == nullptr || record->weight == 0.0f)
            continue;
        const LayerConstant& layer = *m_Memory.constant->m_LayerArray[l];
        if (layer.m_StateMachineIndex >= m_StateMachineCount || layer.m_StateMachineMotionSetIndex >= m_StateMachineMixers[layer.m_StateMachineIndex].count)
            continue;
        const MotionSetTree& tree = m_StateMachineMixers[layer.m_StateMachineIndex].sets[layer.m_StateMachineMotionSetIndex];
        if (!TreeAlive(tree))
            continue;
        for (int side = 0; side < 2; ++side)
        {
            // The current state is skipped while a frozen pose stands for it.
            if (side == 0 && tree.mixer->GetPoseSlot() == 0)
                continue;
            AnimationMixerPlayable* mixer = tree.stateMixers[side];
            if (mixer == nullptr)
                continue;
            // The product of layer, caller and state weight. With 0.5, 1 and 0.4, t is 0.2, and a
            // clip weighing 0.5 collects its events with 0.1.
            const float t = record->weight * weight * tree.mixer->GetBlendWeight(side);
            // The last input of a state mixer is its pose playable, which has no events, so the
            // loop stops one short.
            for (int k = 0; k + 1 < mixer->GetInputCount(); ++k)
            {
                AnimationClipPlayable* clip = dynamic_cast<AnimationClipPlayable*>(FindAnimationInput(*mixer, k));
                if (clip == nullptr)
                    continue;
                // A clip of weight 0 collects nothing and is only handed t. Negative weights
                // arrive here as 0, because GetBlendWeight turns them into that.
                const float u = mixer->GetBlendWeight(k);
                if (u == 0.0f && t > 0.0f)
                    clip->SetEventWeight(t);
                else if (u != 0.0f && t * u != 0.0f)
                    clip->CollectEvents(events, t * u);
            }
        }
    }
}

// ---- parameters ----

int32_t AnimatorControllerPlayable::FindParameter(uint32_t id, uint32_t& type, uint32_t& index, int& parameter) const
{
    // On success, parameter is the position in the list, which the curve map uses, and index is
    // the place in the array of the value's type. The two can differ, for example when a bool
    // comes before a float.
    if (!IsValid())
        return kParameterControllerNotValid;
    const ValueArrayConstant* parameters = m_Memory.constant->m_Values.Get();
    for (uint32_t p = 0; parameters != nullptr && p < parameters->m_ValueCount; ++p)
    {
        if (parameters->m_ValueArray[p].m_ID != id)
            continue;
        type = parameters->m_ValueArray[p].m_Type;
        index = parameters->m_ValueArray[p].m_Index;
        parameter = static_cast<int>(p);
        return kParameterDone;
    }
    return kParameterDoesNotExist;
}

template <class T>
int32_t AnimatorControllerPlayable::FindValueSlot(uint32_t id, uint32_t typeA, uint32_t typeB, UInt32 ValueArray::*count, OffsetPtr<T> ValueArray::*values,
    T*& slot, int& parameter) const
{
    // The slot stays null on each failing path, and the getters rely on that to return a default
    // value. The member pointers choose the typed array, so a single search serves floats,
    // integers and bools.
    slot = nullptr;
    uint32_t type = 0, index = 0;
    const int32_t result = FindParameter(id, type, index, parameter);
    if (result != kParameterDone)
        return result;
    ValueArray& array = *m_Memory.memory->m_Values;
    // Accepts either of two types, which lets bools and triggers share one lookup. An index beyond
    // the typed array is also reported as a type mismatch.
    if ((type != typeA && type != typeB) || index >= array.*count)
        return kParameterTypeMismatch;
    slot = &(array.*values)[index];
    return kParameterDone;
}

int32_t AnimatorControllerPlayable::GetFloat(uint32_t id, float* value) const
{
    float* slot = nullptr;
    int parameter = -1;
    // The caller's value is written in either case: it becomes 0 when the parameter is missing or
    // of another type, and the returned code tells the difference.
    const int32_t result = FindValueSlot(id, kFloatType, kFloatType, &ValueArray::m_FloatCount, &ValueArray::m_FloatValues, slot, parameter);
    *value = slot != nullptr ? *slot : 0.0f;
    return result;
}

int32_t AnimatorControllerPlayable::SetFloat(uint32_t id, const float* value)
{
    float* slot = nullptr;
    int parameter = -1;
    const int32_t result = FindValueSlot(id, kFloatType, kFloatType, &ValueArray::m_FloatCount, &ValueArray::m_FloatValues, slot, parameter);
    if (result != kParameterDone)
        return result;
    // A value set here would be lost at the next ProcessMotion, which writes the curve's result
    // into the same slot, so the caller gets a code of its own instead.
    if (m_ParameterCurveMap != nullptr && static_cast<uint32_t>(parameter) < m_ParameterCount && m_ParameterCurveMap[parameter] >= 0)
        return kParameterDrivenByCurve;
    *slot = *value;
    return kParameterDone;
}

int32_t AnimatorControllerPlayable::GetInteger(uint32_t id, int32_t* value) const
{
    SInt32* slot = nullptr;
    int parameter = -1;
    const int32_t result = FindValueSlot(id, kIntType, kIntType, &ValueArray::m_IntCount, &ValueArray::m_IntValues, slot, parameter);
    *value = slot != nullptr ? *slot : 0;
    return result;
}

int32_t AnimatorControllerPlayable::SetInteger(uint32_t id, int32_t value)
{
    SInt32* slot = nullptr;
    int parameter = -1;
    // No test for curves is needed, because AllocateBindings maps float parameters only.
    const int32_t result = FindValueSlot(id, kIntType, kIntType, &ValueArray::m_IntCount, &ValueArray::m_IntValues, slot, parameter);
    if (result == kParameterDone)
        *slot = value;
    return result;
}

int32_t AnimatorControllerPlayable::GetBool(uint32_t id, bool* value) const
{
    bool* slot = nullptr;
    int parameter = -1;
    // Triggers are stored among the bools, so a trigger can be read this way too.
    const int32_t result = FindValueSlot(id, kBoolType, kTriggerType, &ValueArray::m_BoolCount, &ValueArray::m_BoolValues, slot, parameter);
    *value = slot != nullptr ? *slot : false;
    return result;
}

int32_t AnimatorControllerPlayable::SetBool(uint32_t id, const bool* value)
{
    bool* slot = nullptr;
    int parameter = -1;
    const int32_t result = FindValueSlot(id, kBoolType, kTriggerType, &ValueArray::m_BoolCount, &ValueArray::m_BoolValues, slot, parameter);
    if (result == kParameterDone)
        *slot = *value;
    return result;
}

int32_t AnimatorControllerPlayable::ResetTrigger(uint32_t id)
{
    const bool off = false;
    // Goes through SetBool, so the id of a plain bool parameter is accepted as well and set to
    // false.
    return SetBool(id, &off);
}

int32_t AnimatorControllerPlayable::SetTrigger(uint32_t id)
{
    const bool on = true;
    return SetBool(id, &on);
}

// ---- layers and states ----

int AnimatorControllerPlayable::GetLayerCount() const
{
    return IsValid() ? static_cast<int>(m_Memory.constant->m_LayerCount) : 0;
}

bool AnimatorControllerPlayable::ValidateLayerIndex(int index) const
{
    // Without a loaded controller the answer is false and nothing is logged. The warning is kept
    // for an index that is wrong for the layers that exist.
    if (!IsValid())
        return false;
    if (index >= 0 && index < GetLayerCount())
        return true;
    WarningStringObject(Format("Invalid Layer Index '%d'", index), m_Controller != nullptr ? m_Controller->GetInstanceID() : 0);
    return false;
}

const StateMachineConstant* AnimatorControllerPlayable::GetStateMachineConstant(int layer) const
{
    return ValidateLayerIndex(layer) ? MachineConstantAt(layer) : nullptr;
}

StateMachineMemory* AnimatorControllerPlayable::GetStateMachineMemory(int layer) const
{
    return ValidateLayerIndex(layer) ? MachineMemoryAt(layer) : nullptr;
}

const StateMachineConstant* AnimatorControllerPlayable::MachineConstantAt(int layer) const
{
    // Expects a validated layer and loaded state; only the state machine index is checked here.
    // Layers that share a state machine get the same constant.
    const UInt32 m = m_Memory.constant->m_LayerArray[layer]->m_StateMachineIndex;
    return m < m_Memory.constant->m_StateMachineCount ? m_Memory.constant->m_StateMachineArray[m].Get() : nullptr;
}

StateMachineMemory* AnimatorControllerPlayable::MachineMemoryAt(int layer) const
{
    const UInt32 m = m_Memory.constant->m_LayerArray[layer]->m_StateMachineIndex;
    return m < m_Memory.memory->m_StateMachineCount ? m_Memory.memory->m_StateMachineMemory[m].Get() : nullptr;
}

bool AnimatorControllerPlayable::IsInTransition(int layer) const
{
    const StateMachineMemory* memory = GetStateMachineMemory(layer);
    return memory != nullptr && memory->m_InTransition;
}

bool AnimatorControllerPlayable::GetStateInfo(int layer, int which, AnimatorStateInfo& info) const
{
    // Validated once, followed by the unchecked accessors. The two public getters would each
    // validate, and log a bad index twice.
    if (!ValidateLayerIndex(layer))
        return false;
    const StateMachineConstant* machine = MachineConstantAt(layer);
    const StateMachineMemory* memory = MachineMemoryAt(layer);
    if (machine == nullptr || memory == nullptr)
        return false;
    UInt32 index;
    float time, duration, modifier;
    switch (which)
    {
        case 0:
            index = memory->m_CurrentStateIndex, time = memory->m_CurrentStatePreviousTime, duration = memory->m_CurrentStateDuration;
            modifier = memory->m_CurrentStateSpeedModifier;
            break;
        case 1:
            // The next state's fields are reported only during a transition. The exit and
            // interrupted states have no such test and depend on the index check below.
            if (!memory->m_InTransition)
                return false;
            index = memory->m_NextStateIndex, time = memory->m_NextStatePreviousTime, duration = memory->m_NextStateDuration;
            modifier = memory->m_NextStateSpeedModifier;
            break;
        case 2:
            index = memory->m_ExitStateIndex, time = memory->m_ExitStatePreviousTime, duration = memory->m_ExitStateDuration;
            modifier = memory->m_ExitStateSpeedModifier;
            break;
        case 3:
            index = memory->m_InterruptedStateIndex, time = memory->m_InterruptedStatePreviousTime, duration = memory->m_InterruptedStateDuration;
            modifier = memory->m_InterruptedStateSpeedModifier;
            break;
        default:
            return false;
    }
    // On each failing path info is left untouched, so callers must look at the result before they
    // use it.
    if (index >= machine->m_StateConstantCount)
        return false;
    const StateConstant& state = *machine->m_StateConstantArray[index];
    info.nameID = state.m_NameID;
    info.pathID = state.m_PathID;
    info.fullPathID = state.m_FullPathID;
    info.normalizedTime = time;
    info.length = duration;
    info.speed = state.m_Speed;
    info.speedMultiplier = modifier;
    info.tagID = state.m_TagID;
    info.loop = state.m_Loop ? 1 : 0;
    return true;
}

// ---- behaviours ----

void AnimatorControllerPlayable::CreateBehaviours()
{
    // A filled list means that the behaviours exist already, so a rebuild makes no second set.
    if (!IsValid() || !m_Behaviours.empty() || m_Controller == nullptr)
        return;
    StateMachineBehaviourVector* list = m_Controller->GetStateMachineBehaviourList();
    if (list == nullptr)
        return;
    const size_t count = list->size();
    for (size_t i = 0; i < count; ++i)
    {
        // Cloning may run script code that changes the list, so its size is read again before each
        // access rather than trusting the count taken at the start.
        if (i >= list->size())
            break;
        const int32_t id = (*list)[i];
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(Object::IDToPointer(id));
        // Behaviours that are shared, missing or without a class are listed by their own id with
        // the copy mark 0. DestroyBehaviours then leaves them alone.
        if (behaviour == nullptr || behaviour->GetClass() == nullptr || IsShared(*behaviour))
        {
            m_Behaviours.push_back(id);
            m_BehaviourCopies.push_back(0);
            continue;
        }
        // The name is taken before cloning, because it is needed for the error message if the
        // clone's Awake resets the animator.
        const core::string className = behaviour->GetScriptClassNameForLog();
        Object* copy = CloneObject(*behaviour);
        if (list->empty())
        {
            // The copy's Awake reset the animator: the controller's state is gone under us.
            m_Behaviours.clear();
            m_BehaviourCopies.clear();
            ReleaseControllerState();
            ErrorString(Format("An animator Reset was caused during %s::Awake. This will lead to undefined behaviour", className.c_str()));
            return;
        }
        if (copy != nullptr)
        {
            copy->SetHideFlags(kBehaviourCopyHideFlags);
            // Id and copy mark are always added as a pair, so that the same position in both lists
            // describes the same behaviour.
            m_Behaviours.push_back(copy->GetInstanceID());
            m_BehaviourCopies.push_back(1);
        }
    }
}

void AnimatorControllerPlayable::DestroyBehaviours()
{
    // Only the copies this playable made go; the controller's own behaviours stay with it.
    for (size_t i = 0; i < m_Behaviours.size() && i < m_BehaviourCopies.size(); ++i)
    {
        if (m_BehaviourCopies[i] == 0)
            continue;
        // Looked up by id because the copy may have been destroyed in the meantime; in that case
        // the lookup gives null and the entry is only dropped from the list.
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(Object::IDToPointer(m_Behaviours[i]));
        if (behaviour != nullptr && !IsShared(*behaviour))
            DestroyObjectHighLevel(behaviour);
    }
    m_Behaviours.clear();
    m_BehaviourCopies.clear();
}

void AnimatorControllerPlayable::Destroy()
{
    // The subgraph goes first, while this playable still has its graph and handles, and the base
    // class's destruction comes last. The controller state is released only after the records that
    // were filled from it are gone.
    DestroySubgraph();
    DestroyBehaviours();
    ReleaseControllerState();
    AnimationPlayable::Destroy();
}
