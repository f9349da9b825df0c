/*
 * Turns plain descriptions into linked controller records and then steps the result. The builders
 * work from the bottom up: conditions go into transitions, transitions and trees into states,
 * states and selectors into a machine, and machines, layers and parameters into a controller, all
 * allocated from the caller's arena. Nothing here frees those records, so the arena must outlive
 * the controller and whatever runs it. ControllerRun takes the finished controller, creates its
 * parameters, memory and scratch, adds one MixerSet per state machine and passes these with its
 * RecordingHandle to the evaluation on each Step. Memory and handle persist between steps, so
 * results build up over a test.
 */
#pragma once
// Builds small controller constants in an arena for the state-machine tests (parameters, states
// of one-leaf or multi-leaf trees, transitions with conditions, selectors, layers) and runs
// them: the runtime records, one mixer record per motion set and a playable handle that records
// the state-machine messages it is asked to deliver.
#include <memory>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Quorrel/ClipMuscleConstant.h"
#include "Runtime/Animation/Quorrel/ControllerConstant.h"
#include "Runtime/Animation/Quorrel/Memory/ChainedAllocator.h"
#include "Runtime/Animation/Quorrel/Memory/QuorrelAllocator.h"
#include "Runtime/Animation/Quorrel/StateMachine.h"
#include "Runtime/Animation/Quorrel/ValueArray.h"

namespace controller_test
{
using namespace quorrel;

// This overload exists for braced lists such as {way.second}: T can be deduced from a braced list
// through std::initializer_list, but not through a std::vector parameter.
template<class T>
OffsetPtr<T>* Records(memory::Allocator& arena, std::initializer_list<T*> items)
{
    // An empty list gives null rather than an array of length zero; the callers store the matching
    // count of 0 next to it.
    if (items.size() == 0)
        return nullptr;
    OffsetPtr<T>* records = AllocateBlobElements<OffsetPtr<T>>(&arena, items.size());
    size_t i = 0;
    for (T* item : items)
        records[i++].Set(item);
    return records;
}

// Same result for lists that are built up at run time. The order of items is kept, and indices
// stored elsewhere, such as transition destinations and child indices, rely on that.
template<class T>
OffsetPtr<T>* Records(memory::Allocator& arena, const std::vector<T*>& items)
{
    if (items.empty())
        return nullptr;
    OffsetPtr<T>* records = AllocateBlobElements<OffsetPtr<T>>(&arena, items.size());
    for (size_t i = 0; i < items.size(); ++i)
        records[i].Set(items[i]);
    return records;
}

struct Parameter
{
    // Conditions, blend nodes and a state's speed refer to the parameter by this id, not by its
    // position in the list.
    UInt32 id;
    // Selects the value bank in Controller: float, int, or the bool bank for anything else,
    // triggers included.
    UInt32 type;
    float value = 0.0f; ///< the default (integers and bools converted)
};

// The id is that of a parameter. The threshold can be left out for modes that compare with no
// number, as SampleController does with kConditionIf.
inline ConditionConstant* Condition(memory::Allocator& arena, UInt32 mode, UInt32 id, float threshold = 0.0f)
{
    ConditionConstant* c = AllocateBlobRecord<ConditionConstant>(&arena);
    c->m_ConditionMode = mode;
    c->m_EventID = id;
    c->m_EventThreshold = threshold;
    return c;
}

struct TransitionSpec
{
    // Position of the target in the list of states given to Machine, so reordering that list
    // redirects transitions. SampleController also uses values from 30000 up, which lie outside
    // its three states.
    UInt32 destination = 0;
    // The records are referenced, not copied, so they must come from an arena that lives as long
    // as the transition.
    std::vector<ConditionConstant*> conditions;
    bool hasExitTime = false;
    // Copied into the record even while hasExitTime is false, so setting the flag alone gives an
    // exit time of 0.9.
    float exitTime = 0.9f;
    float duration = 0.0f;
    bool fixedDuration = false;
    SInt32 interruptionSource = kInterruptionNone;
    bool orderedInterruption = true;
    bool canTransitionToSelf = false;
    float offset = 0.0f;
};

// Reads the spec once. Changing the spec afterwards does not alter the record, so one spec can be
// adjusted and reused for several transitions.
inline TransitionConstant* Transition(memory::Allocator& arena, const TransitionSpec& spec)
{
    TransitionConstant* t = AllocateBlobRecord<TransitionConstant>(&arena);
    t->m_ConditionConstantCount = static_cast<UInt32>(spec.conditions.size());
    t->m_ConditionConstantArray.Set(Records(arena, spec.conditions));
    t->m_DestinationState = spec.destination;
    t->m_HasExitTime = spec.hasExitTime;
    t->m_ExitTime = spec.exitTime;
    t->m_TransitionDuration = spec.duration;
    t->m_HasFixedDuration = spec.fixedDuration;
    t->m_InterruptionSource = spec.interruptionSource;
    t->m_OrderedInterruption = spec.orderedInterruption;
    t->m_CanTransitionToSelf = spec.canTransitionToSelf;
    t->m_TransitionOffset = spec.offset;
    return t;
}

/// A tree whose root blends its leaves (1D on no parameter: weights stay with the first) or, with
/// one leaf, a lone clip node.
inline BlendTreeConstant* LeafTree(memory::Allocator& arena, const std::vector<UInt32>& clips, float leafDuration = 1.0f, float leafCycleOffset = 0.0f)
{
    BlendTreeConstant* tree = AllocateBlobRecord<BlendTreeConstant>(&arena);
    std::vector<BlendTreeNodeConstant*> nodes;
    // Only two or more clips get a root. With one clip the leaf itself is node 0, and with none
    // the tree has node count 0 and a null node array.
    if (clips.size() > 1)
    {
        BlendTreeNodeConstant* root = AllocateBlobRecord<BlendTreeNodeConstant>(&arena);
        // A direct blend takes one event id per child, hence the id array of the same length as
        // the child list. A test that wants another blend type changes node 0 afterwards, as
        // SampleController does.
        root->m_BlendType = kBlendDirect;
        root->m_ChildCount = static_cast<UInt32>(clips.size());
        UInt32* children = AllocateBlobElements<UInt32>(&arena, clips.size());
        root->m_ChildIndices.Set(children);
        BlendDirectDataConstant* direct = AllocateBlobRecord<BlendDirectDataConstant>(&arena);
        direct->m_ChildBlendEventIDCount = static_cast<UInt32>(clips.size());
        UInt32* events = AllocateBlobElements<UInt32>(&arena, clips.size());
        direct->m_ChildBlendEventIDArray.Set(events);
        root->m_BlendDirectData.Set(direct);
        for (size_t i = 0; i < clips.size(); ++i)
        {
            // Leaf i ends up at node i + 1 because the root takes node 0. For clips {4, 7} the
            // children are {1, 2}: node 1 plays clip 4 and node 2 plays clip 7.
            children[i] = static_cast<UInt32>(i + 1);
            events[i] = kNoBlendEvent; // weight 0 unless a test sets an id
        }
        // Must be added before the leaves, or the child indices above would be off by one.
        nodes.push_back(root);
    }
    // Leaves share one duration and one cycle offset; a test that needs them to differ edits the
    // nodes of the returned tree.
    for (UInt32 clip : clips)
    {
        BlendTreeNodeConstant* leaf = AllocateBlobRecord<BlendTreeNodeConstant>(&arena);
        leaf->m_ClipID = clip;
        leaf->m_Duration = leafDuration;
        leaf->m_CycleOffset = leafCycleOffset;
        nodes.push_back(leaf);
    }
    tree->m_NodeCount = static_cast<UInt32>(nodes.size());
    tree->m_NodeArray.Set(Records(arena, nodes));
    return tree;
}

struct StateSpec
{
    // Not explicit and with the transitions optional, so a state can be described by a name and
    // its trees, and the remaining fields set afterwards.
    StateSpec(UInt32 name, std::vector<BlendTreeConstant*> motions, std::vector<TransitionConstant*> ways = {})
        : nameID(name), trees(std::move(motions)), transitions(std::move(ways))
    {
    }

    UInt32 nameID = 0;
    /// Per motion set the state's tree (null: no motion in that set).
    std::vector<BlendTreeConstant*> trees;
    // In the order given, which is also their order in the state's record.
    std::vector<TransitionConstant*> transitions;
    float speed = 1.0f;
    bool loop = true;
    bool writeDefaults = true;
    bool mirror = false;
    float cycleOffset = 0.0f;
    UInt32 speedParamID = 0;
};

inline StateConstant* State(memory::Allocator& arena, const StateSpec& spec)
{
    StateConstant* s = AllocateBlobRecord<StateConstant>(&arena);
    s->m_NameID = spec.nameID;
    // The three ids are consecutive: name 0x21 gives path 0x22 and full path 0x23. They differ
    // within a state, so a test can tell which one it received, but states with neighbouring names
    // share numbers across the three kinds.
    s->m_PathID = spec.nameID + 1;
    s->m_FullPathID = spec.nameID + 2;
    s->m_Speed = spec.speed;
    s->m_Loop = spec.loop;
    s->m_WriteDefaultValues = spec.writeDefaults;
    s->m_Mirror = spec.mirror;
    s->m_CycleOffset = spec.cycleOffset;
    s->m_SpeedParamID = spec.speedParamID;
    s->m_TransitionConstantCount = static_cast<UInt32>(spec.transitions.size());
    s->m_TransitionConstantArray.Set(Records(arena, spec.transitions));
    // Holds only the trees that exist, while the index array keeps one entry per motion set. For
    // {A, null, B} the indices are {0, -1, 1} and the trees {A, B}, giving an index count of 3 and
    // a tree count of 2.
    std::vector<BlendTreeConstant*> trees;
    s->m_BlendTreeConstantIndexCount = static_cast<UInt32>(spec.trees.size());
    if (!spec.trees.empty())
    {
        SInt32* indices = AllocateBlobElements<SInt32>(&arena, spec.trees.size());
        for (size_t i = 0; i < spec.trees.size(); ++i)
        {
            // The size is read before the tree is appended, so it is the position the tree is
            // about to take.
            indices[i] = spec.trees[i] == nullptr ? -1 : static_cast<SInt32>(trees.size());
            if (spec.trees[i] != nullptr)
                trees.push_back(spec.trees[i]);
        }
        s->m_BlendTreeConstantIndexArray.Set(indices);
    }
    // Set after the loop, since the number of non-null trees is known only then.
    s->m_BlendTreeCount = static_cast<UInt32>(trees.size());
    s->m_BlendTreeConstantArray.Set(Records(arena, trees));
    return s;
}

// Each way is a destination with at most one condition, and the ways keep their order. A way with
// a null condition is unconditional, so it belongs last, as {0, nullptr} is in SampleController's
// entry selector.
inline SelectorStateConstant* Selector(memory::Allocator& arena, bool entry, UInt32 fullPathID, std::vector<std::pair<UInt32, ConditionConstant*>> ways)
{
    SelectorStateConstant* s = AllocateBlobRecord<SelectorStateConstant>(&arena);
    s->m_IsEntry = entry;
    s->m_FullPathID = fullPathID;
    std::vector<SelectorTransitionConstant*> transitions;
    for (const auto& way : ways)
    {
        SelectorTransitionConstant* t = AllocateBlobRecord<SelectorTransitionConstant>(&arena);
        t->m_Destination = way.first;
        if (way.second != nullptr)
        {
            t->m_ConditionConstantCount = 1;
            // The condition is wrapped in a list of one, matching the count set above.
            t->m_ConditionConstantArray.Set(Records(arena, {way.second}));
        }
        transitions.push_back(t);
    }
    s->m_TransitionConstantCount = static_cast<UInt32>(transitions.size());
    s->m_TransitionConstantArray.Set(Records(arena, transitions));
    return s;
}

// The motion set count is taken as given and not derived from the states. It should equal the
// number of trees listed in each StateSpec, and it also decides how many mixers ControllerRun
// creates for the machine.
inline StateMachineConstant* Machine(memory::Allocator& arena, const std::vector<StateConstant*>& states, UInt32 defaultState = 0, UInt32 motionSets = 1,
                                     const std::vector<TransitionConstant*>& any = {}, const std::vector<SelectorStateConstant*>& selectors = {})
{
    StateMachineConstant* m = AllocateBlobRecord<StateMachineConstant>(&arena);
    m->m_StateConstantCount = static_cast<UInt32>(states.size());
    m->m_StateConstantArray.Set(Records(arena, states));
    m->m_AnyStateTransitionConstantCount = static_cast<UInt32>(any.size());
    m->m_AnyStateTransitionConstantArray.Set(Records(arena, any));
    m->m_SelectorStateConstantCount = static_cast<UInt32>(selectors.size());
    m->m_SelectorStateConstantArray.Set(Records(arena, selectors));
    m->m_DefaultState = defaultState;
    m->m_MotionSetCount = motionSets;
    return m;
}

struct LayerSpec
{
    // Position in the list of machines given to Controller. Two layers may name the same machine,
    // as the sample's base and synced layers do.
    UInt32 machine = 0;
    // Selects which of the machine's motion sets the layer uses, and so must be below that
    // machine's motion set count.
    UInt32 motionSet = 0;
    float defaultWeight = 1.0f;
    bool syncedAffectsTiming = false;
};

inline ControllerConstant* Controller(memory::Allocator& arena, const std::vector<StateMachineConstant*>& machines, const std::vector<LayerSpec>& layers,
                                      const std::vector<Parameter>& parameters)
{
    ControllerConstant* c = AllocateBlobRecord<ControllerConstant>(&arena);
    c->m_StateMachineCount = static_cast<UInt32>(machines.size());
    c->m_StateMachineArray.Set(Records(arena, machines));
    std::vector<LayerConstant*> layerRecords;
    for (const LayerSpec& spec : layers)
    {
        LayerConstant* layer = AllocateBlobRecord<LayerConstant>(&arena);
        layer->m_StateMachineIndex = spec.machine;
        layer->m_StateMachineMotionSetIndex = spec.motionSet;
        layer->m_DefaultWeight = spec.defaultWeight;
        layer->m_SyncedLayerAffectsTiming = spec.syncedAffectsTiming;
        layerRecords.push_back(layer);
    }
    c->m_LayerCount = static_cast<UInt32>(layerRecords.size());
    c->m_LayerArray.Set(Records(arena, layerRecords));
    ValueArrayConstant* values = AllocateBlobRecord<ValueArrayConstant>(&arena);
    values->m_ValueCount = static_cast<UInt32>(parameters.size());
    ValueConstant* entries = AllocateBlobElements<ValueConstant>(&arena, parameters.size());
    // Each counter serves twice: it gives the next free index in its bank while the loop runs and
    // the size of that bank afterwards.
    UInt32 floats = 0, ints = 0, bools = 0;
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const UInt32 type = parameters[i].type;
        // A reference, so the increment below reaches the chosen counter. For the sample's float,
        // trigger, bool and int parameters the indices are 0, 0, 1 and 0, and the banks end with 1
        // float, 1 int and 2 bools.
        UInt32& counter = type == kFloatType ? floats : (type == kIntType ? ints : bools);
        entries[i] = {parameters[i].id, type, counter++};
    }
    values->m_ValueArray.Set(entries);
    c->m_Values.Set(values);
    // Comes after the first pass because the bank sizes are not known earlier.
    ValueArray* defaults = AllocateBlobRecord<ValueArray>(&arena);
    defaults->m_FloatCount = floats;
    defaults->m_FloatValues.Set(AllocateBlobElements<float>(&arena, floats));
    defaults->m_IntCount = ints;
    defaults->m_IntValues.Set(AllocateBlobElements<SInt32>(&arena, ints));
    defaults->m_BoolCount = bools;
    defaults->m_BoolValues.Set(AllocateBlobElements<bool>(&arena, bools));
    // The second pass writes each default at the type and index assigned in the first, so the two
    // tables agree. Integers are truncated toward zero (2.9 becomes 2), and any value other than 0
    // makes a bool or trigger true.
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const ValueConstant& e = entries[i];
        if (e.m_Type == kFloatType)
            defaults->m_FloatValues[e.m_Index] = parameters[i].value;
        else if (e.m_Type == kIntType)
            defaults->m_IntValues[e.m_Index] = static_cast<SInt32>(parameters[i].value);
        else
            defaults->m_BoolValues[e.m_Index] = parameters[i].value != 0.0f;
    }
    c->m_DefaultValues.Set(defaults);
    return c;
}

/// A controller of one of everything, for fuzz seeds and benchmarks: a state machine of three
/// states (a 1D blend of two clips on "speed", a single clip, no motion) with two motion sets,
/// a base layer and a synced layer, an any-state transition on a trigger, exit-time and
/// conditional transitions, an entry node and an exit node.
inline ControllerConstant* SampleController(memory::Allocator& arena)
{
    // The ids only have to differ from one another; the conditions, the blend and the parameter
    // list at the end all use these constants.
    constexpr UInt32 kSpeed = 0x11u, kJump = 0x12u, kGrounded = 0x13u, kCount = 0x14u;
    BlendTreeConstant* blend = LeafTree(arena, {0, 1});
    // With two clips node 0 is the root, so it can be switched here from a direct blend to a 1D
    // blend with its own event id and thresholds.
    BlendTreeNodeConstant& root = *blend->m_NodeArray[0];
    root.m_BlendType = kBlend1D;
    root.m_BlendEventID = kSpeed;
    Blend1dDataConstant* thresholds = AllocateBlobRecord<Blend1dDataConstant>(&arena);
    // Two thresholds, one for each of the two clips under the root.
    thresholds->m_ChildThresholdCount = 2;
    float* values = AllocateBlobElements<float>(&arena, 2);
    values[1] = 1.0f;
    thresholds->m_ChildThresholdArray.Set(values);
    root.m_Blend1dData.Set(thresholds);
    // The destinations below are positions in the state list given to Machine further down: idle
    // 0, run 1, air 2.
    TransitionSpec toRun, toIdle, jump, viaEntry;
    toRun.destination = 1;
    toRun.conditions = {Condition(arena, kConditionGreater, kSpeed, 0.5f)};
    toRun.duration = 0.2f;
    toRun.interruptionSource = kInterruptionSourceThenDestination;
    toIdle.destination = 0;
    toIdle.hasExitTime = true;
    toIdle.exitTime = 0.75f;
    toIdle.duration = 0.1f;
    toIdle.fixedDuration = true;
    toIdle.conditions = {Condition(arena, kConditionLess, kSpeed, 0.5f)};
    jump.destination = 2;
    jump.conditions = {Condition(arena, kConditionIf, kJump)};
    viaEntry.destination = 30000;
    // The defaults set at the end, 1 for kGrounded and 2 for kCount, already match both
    // conditions, so no test has to set them first.
    viaEntry.conditions = {Condition(arena, kConditionIf, kGrounded), Condition(arena, kConditionEquals, kCount, 2.0f)};
    StateSpec idle(0x21, {blend, LeafTree(arena, {2})}, {Transition(arena, toRun)});
    // A tree in the first motion set and none in the second, which yields the indices {0, -1}.
    StateSpec run(0x22, {LeafTree(arena, {1}), nullptr}, {Transition(arena, toIdle)});
    run.speedParamID = kSpeed;
    // Two null entries rather than an empty list: the state still has an index for each motion
    // set, both -1, and no trees.
    StateSpec air(0x23, {nullptr, nullptr}, {Transition(arena, viaEntry)});
    air.writeDefaults = false;
    StateMachineConstant* machine = Machine(arena, {State(arena, idle), State(arena, run), State(arena, air)}, 0, 2, {Transition(arena, jump)},
                                            {Selector(arena, true, 0x31, {{30001, Condition(arena, kConditionIf, kGrounded)}, {0, nullptr}}),
                                             Selector(arena, false, 0x32, {{1, nullptr}})});
    // Both layers run machine 0. The second reads motion set 1 at weight 0.5 and has the synced
    // timing flag set.
    return Controller(arena, {machine}, {{0, 0, 1.0f}, {0, 1, 0.5f, true}},
                      {{kSpeed, kFloatType, 0.0f}, {kJump, kTriggerType}, {kGrounded, kBoolType, 1.0f}, {kCount, kIntType, 2.0f}});
}

/// Records what the step asks the playable to deliver; IsValid turns false after invalidateAfter
/// messages (never when negative).
class RecordingHandle final : public StateMachinePlayableHandle
{
public:
    // With invalidateAfter 2 the handle is valid while 0 or 1 messages are stored and invalid from
    // the second on. A value of 0 makes it invalid from the start.
    bool IsValid() const override { return invalidateAfter < 0 || static_cast<int>(messages.size()) < invalidateAfter; }
    bool CanSendStateMachineMessages() const override { return true; }
    void SendStateMachineMessage(UInt32 fullPathID, SInt32 layerIndex, SInt32 message) override
    {
        // Message and path are appended together, so equal positions in the two lists belong to
        // the same delivery. The layer index is not kept.
        messages.push_back(message);
        paths.push_back(fullPathID);
    }

    std::vector<SInt32> messages;
    std::vector<UInt32> paths;
    int invalidateAfter = -1;
};

/// Two state mixers of clipInputs inputs each per motion set.
struct MixerSet
{
    explicit MixerSet(UInt32 motionSets, UInt32 clipInputs = 4)
    {
        for (UInt32 i = 0; i < motionSets; ++i)
        {
            auto mixer = std::make_unique<StateMachineMixer>();
            for (int k = 0; k < 2; ++k)
            {
                auto state = std::make_unique<StateMixer>();
                // The outer vector may grow later, but that moves the inner vectors without moving
                // their elements, so the data pointers stored in earlier states remain valid.
                inputs.emplace_back(clipInputs);
                state->clipInputCount = clipInputs;
                state->clipInputs = inputs.back().data();
                // Taken before the state is moved into the owning list. Moving a unique_ptr leaves
                // the object where it is, so the raw pointer stays good.
                mixer->inputs[k] = state.get();
                states.push_back(std::move(state));
            }
            pointers.push_back(mixer.get());
            mixers.push_back(std::move(mixer));
        }
    }
    // The array has one mixer pointer per motion set and belongs to this object, so it is usable
    // only while the MixerSet lives.
    StateMachineMixer** Get() { return pointers.data(); }

    std::vector<std::unique_ptr<StateMachineMixer>> mixers;
    std::vector<std::unique_ptr<StateMixer>> states;
    std::vector<std::vector<StateClipInput>> inputs;
    std::vector<StateMachineMixer*> pointers;
};

/// Clips of the given lengths as a clip set.
struct ClipSet
{
    explicit ClipSet(std::vector<float> lengths)
    {
        // Sized in full before addresses are taken. Growing the vector inside the loop could move
        // the constants and leave the pointers handed to SetMuscleClip dangling.
        constants.resize(lengths.size());
        for (size_t i = 0; i < lengths.size(); ++i)
        {
            constants[i].m_StopTime = lengths[i];
            clips.push_back(std::make_unique<AnimationClip>(kMemAnimation));
            clips.back()->SetMuscleClip(&constants[i], sizeof(ClipMuscleConstant));
        }
        // Sized once for the same reason: the set below points straight into this vector.
        entries.resize(lengths.size());
        for (size_t i = 0; i < lengths.size(); ++i)
            entries[i].clip = clips[i].get();
        set.clipCount = static_cast<UInt32>(entries.size());
        set.clips = entries.data();
    }
    // Declared before the clips, so it is destroyed after them and a clip never outlives its
    // constant.
    std::vector<ClipMuscleConstant> constants;
    std::vector<std::unique_ptr<AnimationClip>> clips;
    std::vector<AnimationSetClip> entries;
    RuntimeClipSet set;
};

/// A controller's runtime records with mixers for every state machine, stepped by Step.
struct ControllerRun
{
    // Keeps a reference to the controller and a pointer to the clip set, so both must outlive the
    // run. Without a clip set, Step passes null.
    explicit ControllerRun(const ControllerConstant& c, const RuntimeClipSet* clipSet = nullptr) : constant(c), clips(clipSet)
    {
        params = CreateControllerEvalParams(constant, allocator);
        memory = CreateControllerMemory(constant, allocator);
        scratch = CreateControllerEvalScratch(constant, allocator);
        // Two loops: the first creates a mixer set per machine, sized by that machine's motion set
        // count, and the second collects their pointer arrays. The sets sit on the heap, so the
        // collected pointers do not depend on where the vector keeps its elements.
        for (UInt32 m = 0; m < constant.m_StateMachineCount; ++m)
            mixerSets.push_back(std::make_unique<MixerSet>(constant.m_StateMachineArray[m]->m_MotionSetCount));
        for (auto& set : mixerSets)
            perMachine.push_back(set->Get());
    }
    // Releases in the reverse order of creation and through the same allocator, which as a member
    // is still alive while this body runs.
    ~ControllerRun()
    {
        DestroyControllerEvalScratch(scratch, allocator);
        DestroyControllerMemory(memory, allocator);
        DestroyControllerEvalParams(params, allocator);
    }
    // Builds a new input each time, while memory, parameters and scratch carry over, so successive
    // calls advance the same run. Returns what the evaluation reports.
    bool Step(float deltaTime)
    {
        ControllerStepInput input;
        input.deltaTime = deltaTime;
        input.animationSet = clips;
        input.playableHandle = &handle;
        input.stateMixers = perMachine.data();
        return EvaluateControllerStateMachines(constant, *memory, *params, *scratch, input);
    }
    StateMachineMemory& Machine(UInt32 m = 0) { return *memory->m_StateMachineMemory[m]; }
    StateMachineOutput& Output(UInt32 m = 0) { return *scratch->stateMachineOutputs[m]; }
    ValueArray& Values() { return *memory->m_Values; }
    // Indexed by state machine first, then by motion set. Neither index is checked.
    StateMachineMixer& Mixer(UInt32 m = 0, UInt32 set = 0) { return *perMachine[m][set]; }

    const ControllerConstant& constant;
    const RuntimeClipSet* clips;
    memory::QuorrelAllocator allocator{kMemAnimation};
    ControllerEvalParams* params = nullptr;
    ControllerMemory* memory = nullptr;
    ControllerEvalScratch* scratch = nullptr;
    std::vector<std::unique_ptr<MixerSet>> mixerSets;
    std::vector<StateMachineMixer**> perMachine;
    // Collects the messages of all steps, so a test that looks at one step must clear the lists or
    // remember their sizes.
    RecordingHandle handle;
};
}
