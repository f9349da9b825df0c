/*
 * Builds, steps and releases the records a controller is evaluated with. A creator allocates the
 * outer record first, then its arrays and nested records; when a step fails it hands the
 * half-built record to the matching destroyer, which relies on unfilled pointers being null and on
 * counts that stay 0 until their arrays exist. EvaluateControllerStateMachines uses the finished
 * records frame by frame: it steps the machines in index order through shared weight and trigger
 * buffers and writes consumed triggers back to the parameter values last. The constant passed to a
 * step must fit the records that were sized from it.
 */
#include "Runtime/Animation/Quorrel/ControllerRuntime.h"

#include <algorithm>
#include <new>

#include "Runtime/Animation/Quorrel/ControllerConstant.h"
#include "Runtime/Animation/Quorrel/StateMachine.h"
#include "Runtime/Animation/Quorrel/ValueArray.h"

namespace quorrel
{
namespace
{
// The `T()` applies the member initialisers of the record, so its pointers start null and its
// counts 0. The destroyers depend on that when a creator gives up halfway.
template<class T>
T* NewRecord(memory::Allocator& allocator)
{
    void* p = allocator.Allocate(sizeof(T), alignof(T));
    return p != nullptr ? new (p) T() : nullptr;
}

/// `count` value-initialised elements into `out`; false when the allocator fails. No storage
/// (and true) for 0.
template<class T>
bool NewArray(UInt32 count, memory::Allocator& allocator, T*& out)
{
    // Cleared before anything can fail, so that a caller can pass the pointer to Free whatever the
    // result. A null `out` alone does not mean failure, since a count of 0 gives null and true.
    out = nullptr;
    if (count == 0)
        return true;
    // The size is multiplied in 64 bits: 200,000,000 elements of 24 bytes ask for 4,800,000,000
    // bytes, which 32 bits could not hold.
    void* p = allocator.Allocate(uint64_t(sizeof(T)) * count, alignof(T));
    if (p == nullptr)
        return false;
    out = static_cast<T*>(p);
    for (UInt32 i = 0; i < count; ++i)
        new (&out[i]) T();
    return true;
}

// Hands back the memory without running a destructor, so anything a record owns has to be released
// before the record itself.
void Free(void* p, memory::Allocator& allocator)
{
    if (p != nullptr)
        allocator.Deallocate(p);
}
} // namespace

BlendTreeParams* CreateBlendTreeParams(memory::Allocator& allocator)
{
    return NewRecord<BlendTreeParams>(allocator);
}

void DestroyBlendTreeParams(BlendTreeParams* params, memory::Allocator& allocator)
{
    Free(params, allocator);
}

BlendTreeLeafList* CreateBlendTreeLeafList(UInt32 capacity, memory::Allocator& allocator)
{
    BlendTreeLeafList* list = NewRecord<BlendTreeLeafList>(allocator);
    if (list == nullptr)
        return nullptr;
    // The capacity is stored only once the entries exist. Fresh entries carry clipIndex 0, which
    // is not the end marker, so a new list does not read as an empty one until a marker is
    // written.
    if (!NewArray(capacity, allocator, list->entries))
    {
        DestroyBlendTreeLeafList(list, allocator);
        return nullptr;
    }
    list->capacity = capacity;
    return list;
}

void DestroyBlendTreeLeafList(BlendTreeLeafList* list, memory::Allocator& allocator)
{
    if (list == nullptr)
        return;
    // The entries go first because their pointer is stored in the list record.
    Free(list->entries, allocator);
    Free(list, allocator);
}

BlendTreeScratch* CreateBlendTreeScratch(UInt32 size, memory::Allocator& allocator)
{
    BlendTreeScratch* scratch = NewRecord<BlendTreeScratch>(allocator);
    if (scratch == nullptr)
        return nullptr;
    // The chain stops at the first array that fails. The later pointers keep their null
    // initialisers, so the destroyer frees just what was made.
    if (!NewArray(size, allocator, scratch->nodeWeights) || !NewArray(size, allocator, scratch->childWeights) ||
        !NewArray(size, allocator, scratch->nearestChild) || !NewArray(size, allocator, scratch->childPairs))
    {
        DestroyBlendTreeScratch(scratch, allocator);
        return nullptr;
    }
    return scratch;
}

void DestroyBlendTreeScratch(BlendTreeScratch* scratch, memory::Allocator& allocator)
{
    if (scratch == nullptr)
        return;
    Free(scratch->nodeWeights, allocator);
    Free(scratch->childWeights, allocator);
    Free(scratch->nearestChild, allocator);
    Free(scratch->childPairs, allocator);
    Free(scratch, allocator);
}

// Builds in two stages, first the three pointer arrays and then the records they point to. With 2
// sets, a scratch size of 7 and a leaf capacity of 7, each set gets a params record, a 7-entry
// leaf list and four 7-element buffers.
MotionSetBlendTreeRecords* CreateMotionSetBlendTreeRecords(UInt32 setCount, UInt32 scratchSize, UInt32 leafCapacity, memory::Allocator& allocator)
{
    MotionSetBlendTreeRecords* records = NewRecord<MotionSetBlendTreeRecords>(allocator);
    if (records == nullptr)
        return nullptr;
    // Until all three arrays exist the count stays 0, so the destroyer does not index an array
    // that is null.
    bool complete = NewArray(setCount, allocator, records->params) && NewArray(setCount, allocator, records->leafLists) &&
                    NewArray(setCount, allocator, records->scratches);
    if (complete)
    {
        // The count covers the arrays from here on, so that a partial set is released whole.
        records->count = setCount;
        for (UInt32 i = 0; i < setCount && complete; ++i)
        {
            records->params[i] = CreateBlendTreeParams(allocator);
            records->leafLists[i] = CreateBlendTreeLeafList(leafCapacity, allocator);
            records->scratches[i] = CreateBlendTreeScratch(scratchSize, allocator);
            // All three records of a set are attempted before the check. Any of them may be null
            // here, as may those of the sets not reached, and the destroyers skip them.
            complete = records->params[i] != nullptr && records->leafLists[i] != nullptr && records->scratches[i] != nullptr;
        }
    }
    if (!complete)
    {
        DestroyMotionSetBlendTreeRecords(records, allocator);
        return nullptr;
    }
    return records;
}

void DestroyMotionSetBlendTreeRecords(MotionSetBlendTreeRecords* records, memory::Allocator& allocator)
{
    if (records == nullptr)
        return;
    // The records are reached through the pointer arrays, so the arrays can be freed only after
    // this loop.
    for (UInt32 i = 0; i < records->count; ++i)
    {
        DestroyBlendTreeParams(records->params[i], allocator);
        DestroyBlendTreeLeafList(records->leafLists[i], allocator);
        DestroyBlendTreeScratch(records->scratches[i], allocator);
    }
    Free(records->params, allocator);
    Free(records->leafLists, allocator);
    Free(records->scratches, allocator);
    Free(records, allocator);
}

StateMachineOutput* CreateStateMachineOutput(memory::Allocator& allocator)
{
    return NewRecord<StateMachineOutput>(allocator);
}

void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator)
{
    Free(output, allocator);
}

StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineScratchShape& shape, memory::Allocator& allocator)
{
    StateMachineWorkspace* workspace = NewRecord<StateMachineWorkspace>(allocator);
    if (workspace == nullptr)
        return nullptr;
    // This is the same number that sizes each leaf list below, so the workspace value and the
    // lists' own capacities have to change together.
    workspace->leafCapacity = shape.largestNodeCount;
    // The set count may be 0: the result is then a record with three null arrays and not a null
    // pointer, so the check below still means an allocation failure.
    workspace->blendTreeRecords = CreateMotionSetBlendTreeRecords(shape.motionSetCount, shape.largestNodeCount, shape.largestNodeCount, allocator);
    if (workspace->blendTreeRecords == nullptr)
    {
        DestroyStateMachineWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    DestroyMotionSetBlendTreeRecords(workspace->blendTreeRecords, allocator);
    Free(workspace, allocator);
}

// Builds the scratch from bare shapes, without a controller constant; the overload taking a
// constant works out the shapes and calls this one.
ControllerEvalScratch* CreateControllerEvalScratch(const StateMachineScratchShape* machines, UInt32 machineCount, UInt32 triggerCount,
    memory::Allocator& allocator)
{
    ControllerEvalScratch* scratch = NewRecord<ControllerEvalScratch>(allocator);
    if (scratch == nullptr)
        return nullptr;
    // One weight buffer serves all machines because they are stepped one after another. Motion set
    // counts of 1, 3 and 2 give a buffer of 3 floats, and each step clears and fills just its own
    // machine's part.
    UInt32 largestMotionSetCount = 0;
    for (UInt32 i = 0; i < machineCount; ++i)
        largestMotionSetCount = std::max(largestMotionSetCount, machines[i].motionSetCount);
    bool complete = NewArray(machineCount, allocator, scratch->stateMachineWorkspaces) &&
                    NewArray(machineCount, allocator, scratch->stateMachineOutputs) &&
                    NewArray(largestMotionSetCount, allocator, scratch->motionSetWeights);
    if (complete)
    {
        // Set once both pointer arrays exist and before they are filled. If the loop then fails at
        // machine 1 of 3, the destroyer still visits all three slots and finds null in those not
        // reached.
        scratch->stateMachineCount = static_cast<SInt32>(machineCount);
        for (UInt32 i = 0; i < machineCount && complete; ++i)
        {
            scratch->stateMachineOutputs[i] = CreateStateMachineOutput(allocator);
            scratch->stateMachineWorkspaces[i] = CreateStateMachineWorkspace(machines[i], allocator);
            complete = scratch->stateMachineOutputs[i] != nullptr && scratch->stateMachineWorkspaces[i] != nullptr;
        }
    }
    // The `&&` keeps an earlier failure and skips this allocation. A trigger count of 0 succeeds
    // with a null pointer, which the evaluation tests for before it uses the flags.
    complete = complete && NewArray(triggerCount, allocator, scratch->triggerResets);
    if (!complete)
    {
        DestroyControllerEvalScratch(scratch, allocator);
        return nullptr;
    }
    return scratch;
}

void DestroyControllerEvalScratch(ControllerEvalScratch* scratch, memory::Allocator& allocator)
{
    if (scratch == nullptr)
        return;
    for (SInt32 i = 0; i < scratch->stateMachineCount; ++i)
    {
        DestroyStateMachineOutput(scratch->stateMachineOutputs[i], allocator);
        DestroyStateMachineWorkspace(scratch->stateMachineWorkspaces[i], allocator);
    }
    // Each workspace was given a borrowed copy of the triggerResets pointer during evaluation and
    // does not free it; the scratch owns the buffer and releases it here once.
    Free(scratch->motionSetWeights, allocator);
    Free(scratch->triggerResets, allocator);
    Free(scratch->stateMachineWorkspaces, allocator);
    Free(scratch->stateMachineOutputs, allocator);
    Free(scratch, allocator);
}

ControllerEvalParams* CreateControllerEvalParams(const ControllerConstant& constant, memory::Allocator& allocator)
{
    ControllerEvalParams* params = NewRecord<ControllerEvalParams>(allocator);
    if (params == nullptr)
        return nullptr;
    // The requests are indexed by layer, not by state machine. With 0 layers the pointer stays
    // null and the evaluation passes no start request.
    if (!NewArray(constant.m_LayerCount, allocator, params->gotoRequests))
    {
        DestroyControllerEvalParams(params, allocator);
        return nullptr;
    }
    return params;
}

void DestroyControllerEvalParams(ControllerEvalParams* params, memory::Allocator& allocator)
{
    if (params == nullptr)
        return;
    Free(params->gotoRequests, allocator);
    Free(params, allocator);
}

// Sizes the memory from the constant and fills it with the starting state. The two arrays are held
// in local pointers until both exist, because before that the record has no hold on them and its
// destroyer could not release them.
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& allocator)
{
    ControllerMemory* memory = NewRecord<ControllerMemory>(allocator);
    if (memory == nullptr)
        return nullptr;
    OffsetPtr<StateMachineMemory>* machines = nullptr;
    float* weights = nullptr;
    bool complete = NewArray(constant.m_StateMachineCount, allocator, machines) && NewArray(constant.m_LayerCount, allocator, weights);
    if (complete)
    {
        // The counts cover the arrays from here on, so that a partial memory is released whole.
        memory->m_StateMachineCount = constant.m_StateMachineCount;
        memory->m_StateMachineMemory.Set(machines);
        memory->m_LayerCount = constant.m_LayerCount;
        memory->m_LayerWeights.Set(weights);
        // Weights are per layer, so several layers that share one state machine each keep their
        // own.
        for (UInt32 l = 0; l < constant.m_LayerCount; ++l)
            weights[l] = constant.m_LayerArray[l]->m_DefaultWeight;
        ValueArray* values = CreateValueArray(constant.m_Values.Get(), allocator);
        complete = values != nullptr;
        // The values are attached even if a later step fails, so that the destroyer finds them.
        // Without a defaults table they stay as CreateValueArray made them.
        if (values != nullptr)
        {
            if (!constant.m_DefaultValues.IsNull())
                CopyValueArray(*constant.m_DefaultValues, *values);
            memory->m_Values.Set(values);
        }
        // Stops at the first machine memory that cannot be made. The pointers after it remain null
        // from NewArray, and the counts stored above let the destroyer walk the whole array.
        for (UInt32 m = 0; complete && m < constant.m_StateMachineCount; ++m)
        {
            machines[m].Set(CreateStateMachineMemory(*constant.m_StateMachineArray[m], allocator));
            complete = !machines[m].IsNull();
        }
    }
    else
    {
        // Neither array is attached to the record on this path, so both are released by hand. One
        // or both may be null, depending on which allocation failed.
        Free(machines, allocator);
        Free(weights, allocator);
    }
    if (!complete)
    {
        DestroyControllerMemory(memory, allocator);
        return nullptr;
    }
    return memory;
}

void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    // The machine memories are found through the offset pointers of the array, which therefore has
    // to outlive this loop.
    for (UInt32 m = 0; m < memory->m_StateMachineCount; ++m)
        DestroyStateMachineMemory(memory->m_StateMachineMemory[m].Get(), allocator);
    DestroyValueArray(memory->m_Values.Get(), allocator);
    Free(memory->m_LayerWeights.Get(), allocator);
    Free(memory->m_StateMachineMemory.Get(), allocator);
    Free(memory, allocator);
}

// Derives a shape per machine into a temporary array, then builds the scratch from it. The array
// is freed whether or not the scratch could be made, and a null result is passed on to the caller.
ControllerEvalScratch* CreateControllerEvalScratch(const ControllerConstant& constant, memory::Allocator& allocator)
{
    StateMachineScratchShape* shapes = nullptr;
    if (!NewArray(constant.m_StateMachineCount, allocator, shapes))
        return nullptr;
    for (UInt32 m = 0; m < constant.m_StateMachineCount; ++m)
    {
        const StateMachineConstant& machine = *constant.m_StateMachineArray[m];
        shapes[m].motionSetCount = machine.m_MotionSetCount;
        shapes[m].largestNodeCount = LargestBlendTreeNodeCount(machine);
    }
    // This count must cover the bool array of the controller's values, since the evaluation clears
    // one flag for each of its bools. A controller without a parameter table gets no flags.
    const UInt32 flags = constant.m_Values.IsNull() ? 0 : CountValues(*constant.m_Values).bools;
    ControllerEvalScratch* scratch = CreateControllerEvalScratch(shapes, constant.m_StateMachineCount, flags, allocator);
    // The shapes are read only while the scratch is built and no pointer to them is kept, so they
    // can go now.
    Free(shapes, allocator);
    return scratch;
}

// Frees the arrays that hang from the node and from its 1D, direct and 2D data, then the node. A
// null data pointer means the node has no data of that kind and skips that part.
void DestroyBlendTreeNodeConstant(BlendTreeNodeConstant* node, memory::Allocator& allocator)
{
    if (node == nullptr)
        return;
    Free(node->m_ChildIndices.Get(), allocator);
    if (Blend1dDataConstant* data = node->m_Blend1dData.Get())
        Free(data->m_ChildThresholdArray.Get(), allocator);
    if (BlendDirectDataConstant* data = node->m_BlendDirectData.Get())
        Free(data->m_ChildBlendEventIDArray.Get(), allocator);
    if (Blend2dDataConstant* data = node->m_Blend2dData.Get())
    {
        Free(data->m_ChildPositionArray.Get(), allocator);
        Free(data->m_ChildMagnitudeArray.Get(), allocator);
        Free(data->m_ChildPairVectorArray.Get(), allocator);
        Free(data->m_ChildPairAvgMagInvArray.Get(), allocator);
        // Each neighbour list owns an array of its own. Freeing the list array before this loop
        // would lose the pointers to them.
        for (UInt32 i = 0; i < data->m_ChildNeighborListCount; ++i)
            Free(data->m_ChildNeighborListArray[i].m_NeighborArray.Get(), allocator);
        Free(data->m_ChildNeighborListArray.Get(), allocator);
    }
    // The data records themselves belong to whoever assembled the node.
    Free(node, allocator);
}

void DestroyBlendTreeConstant(BlendTreeConstant* tree, memory::Allocator& allocator)
{
    if (tree == nullptr)
        return;
    // Nodes are freed from the flat node array, not by following child indices, so each slot is
    // visited once whatever the shape of the tree.
    for (UInt32 i = 0; i < tree->m_NodeCount; ++i)
        DestroyBlendTreeNodeConstant(tree->m_NodeArray[i].Get(), allocator);
    Free(tree->m_NodeArray.Get(), allocator);
    Free(tree, allocator);
}

// Releases the two pointer arrays and the constant itself. The layers and state machines they
// point to are not touched, nor are the parameter table and its defaults, so their owner must
// still hold pointers to them.
void DestroyControllerConstantArrays(ControllerConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    Free(constant->m_LayerArray.Get(), allocator);
    Free(constant->m_StateMachineArray.Get(), allocator);
    Free(constant, allocator);
}

bool EvaluateControllerStateMachines(const ControllerConstant& constant, ControllerMemory& memory, ControllerEvalParams& params, ControllerEvalScratch& scratch,
                                     const ControllerStepInput& input)
{
    const ValueArrayConstant* parameters = constant.m_Values.Get();
    ValueArray* values = memory.m_Values.Get();
    // The flags are cleared once per frame and not per machine, so that they collect what all the
    // machines consume.
    if (scratch.triggerResets != nullptr && values != nullptr)
        std::fill(scratch.triggerResets, scratch.triggerResets + values->m_BoolCount, UInt8(0));
    // The flag leaves 0 at the first step with a non-zero delta and goes from 1 to 2 at the next
    // call, whatever its delta. Deltas of 0, 0.02 and 0 give 0, 1 and 2, so the value 1 lasts for
    // exactly one call.
    if (memory.m_FirstEval == 0 && input.deltaTime != 0.0f)
        memory.m_FirstEval = 1;
    else if (memory.m_FirstEval == 1)
        memory.m_FirstEval = 2;

    // Takes the smaller count, so a scratch built for fewer machines limits the step instead of
    // being indexed past its end.
    const UInt32 machineCount = std::min(constant.m_StateMachineCount, static_cast<UInt32>(scratch.stateMachineCount));
    for (UInt32 m = 0; m < machineCount; ++m)
    {
        const StateMachineConstant& machine = *constant.m_StateMachineArray[m];
        // The layer that owns the machine plays motion set 0; synced layers count for timing
        // by their weight when they ask to.
        SInt32 owner = -1;
        // The buffer still holds the weights of the previous machine, so the part used by this one
        // is cleared first.
        for (UInt32 k = 0; k < machine.m_MotionSetCount; ++k)
            scratch.motionSetWeights[k] = 0.0f;
        for (UInt32 l = 0; l < constant.m_LayerCount; ++l)
        {
            const LayerConstant& layer = *constant.m_LayerArray[l];
            // The motion set index is checked against the machine because it indexes the weight
            // buffer below.
            if (layer.m_StateMachineIndex != m || layer.m_StateMachineMotionSetIndex >= machine.m_MotionSetCount)
                continue;
            if (layer.m_StateMachineMotionSetIndex == 0)
            {
                // The first layer that plays set 0 becomes the owner, and its index selects the
                // start request. For layer 0 on set 0, layer 1 on set 1 affecting timing at weight
                // 0.4 and layer 2 on set 2 not affecting it, the weights are 1, 0.4 and 0.
                if (owner < 0)
                    owner = static_cast<SInt32>(l);
                scratch.motionSetWeights[0] = 1.0f;
            }
            else if (layer.m_SyncedLayerAffectsTiming)
            {
                scratch.motionSetWeights[layer.m_StateMachineMotionSetIndex] = memory.m_LayerWeights[l];
            }
        }
        StateMachineInput stepInput;
        stepInput.deltaTime = input.deltaTime;
        stepInput.animationSet = input.animationSet;
        stepInput.speed = params.speed;
        stepInput.parameterValues = values;
        stepInput.motionSetWeights = scratch.motionSetWeights;
        // Points into the params array rather than copying, so the step works on the layer's own
        // request. A machine without an owning layer gets no request and reports layer 0 below.
        stepInput.startRequest = owner >= 0 && params.gotoRequests != nullptr ? &params.gotoRequests[owner] : nullptr;
        stepInput.firstEval = memory.m_FirstEval;
        stepInput.playableHandle = input.playableHandle;
        stepInput.layerIndex = owner < 0 ? 0 : owner;
        StateMachineWorkspace& workspace = *scratch.stateMachineWorkspaces[m];
        // The workspace borrows the parameter table and the reset flags for the step; both are set
        // again each frame.
        workspace.parameterConstant = parameters;
        workspace.triggerResets = scratch.triggerResets;
        StateMachineOutput& output = *scratch.stateMachineOutputs[m];
        output.stateMixers = input.stateMixers != nullptr ? input.stateMixers[m] : nullptr;
        // The flag is carried into the workspace and back out after the step, so a report made by
        // one machine also silences the machines after it.
        workspace.selectorFallbackReported = scratch.selectorFallbackReported;
        EvaluateStateMachine(machine, stepInput, output, *memory.m_StateMachineMemory[m], workspace);
        scratch.selectorFallbackReported = workspace.selectorFallbackReported;
        // Cleared after the step, which is the last point in this frame where the machine could
        // read it.
        memory.m_StateMachineMemory[m]->m_ResetPlayableGraph = false;
        // Leaves before the reset pass below, so flags raised so far in this frame are not applied
        // to the values.
        if (IsStateMachineAborted(stepInput))
            return false;
    }
    if (scratch.triggerResets != nullptr && values != nullptr && parameters != nullptr)
    {
        for (UInt32 i = 0; i < parameters->m_ValueCount; ++i)
        {
            const ValueConstant& parameter = parameters->m_ValueArray[i];
            // The type is tested first because m_Index is used here as a position in the bool
            // array, and the index of a parameter of another type could hit an unrelated bool.
            // Plain bools are reset too when their flag was raised.
            if ((parameter.m_Type == kBoolType || parameter.m_Type == kTriggerType) && parameter.m_Index < values->m_BoolCount &&
                scratch.triggerResets[parameter.m_Index] != 0)
                values->m_BoolValues[parameter.m_Index] = false;
        }
    }
    return true;
}
}
