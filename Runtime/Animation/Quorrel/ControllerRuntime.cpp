#include "Runtime/Animation/Quorrel/ControllerRuntime.h"

#include <algorithm>
#include <new>

namespace quorrel
{
namespace
{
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
    out = nullptr;
    if (count == 0)
        return true;
    void* p = allocator.Allocate(uint64_t(sizeof(T)) * count, alignof(T));
    if (p == nullptr)
        return false;
    out = static_cast<T*>(p);
    for (UInt32 i = 0; i < count; ++i)
        new (&out[i]) T();
    return true;
}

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
    Free(list->entries, allocator);
    Free(list, allocator);
}

BlendTreeScratch* CreateBlendTreeScratch(UInt32 size, memory::Allocator& allocator)
{
    BlendTreeScratch* scratch = NewRecord<BlendTreeScratch>(allocator);
    if (scratch == nullptr)
        return nullptr;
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

MotionSetBlendTreeRecords* CreateMotionSetBlendTreeRecords(UInt32 setCount, UInt32 scratchSize, UInt32 leafCapacity, memory::Allocator& allocator)
{
    MotionSetBlendTreeRecords* records = NewRecord<MotionSetBlendTreeRecords>(allocator);
    if (records == nullptr)
        return nullptr;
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
    workspace->leafCapacity = shape.largestNodeCount;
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

ControllerEvalScratch* CreateControllerEvalScratch(const StateMachineScratchShape* machines, UInt32 machineCount, UInt32 triggerCount,
    memory::Allocator& allocator)
{
    ControllerEvalScratch* scratch = NewRecord<ControllerEvalScratch>(allocator);
    if (scratch == nullptr)
        return nullptr;
    UInt32 largestMotionSetCount = 0;
    for (UInt32 i = 0; i < machineCount; ++i)
        largestMotionSetCount = std::max(largestMotionSetCount, machines[i].motionSetCount);
    bool complete = NewArray(machineCount, allocator, scratch->stateMachineWorkspaces) &&
                    NewArray(machineCount, allocator, scratch->stateMachineOutputs) &&
                    NewArray(largestMotionSetCount, allocator, scratch->motionSetWeights);
    if (complete)
    {
        scratch->stateMachineCount = static_cast<SInt32>(machineCount);
        for (UInt32 i = 0; i < machineCount && complete; ++i)
        {
            scratch->stateMachineOutputs[i] = CreateStateMachineOutput(allocator);
            scratch->stateMachineWorkspaces[i] = CreateStateMachineWorkspace(machines[i], allocator);
            complete = scratch->stateMachineOutputs[i] != nullptr && scratch->stateMachineWorkspaces[i] != nullptr;
        }
    }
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
    Free(scratch->motionSetWeights, allocator);
    Free(scratch->triggerResets, allocator);
    Free(scratch->stateMachineWorkspaces, allocator);
    Free(scratch->stateMachineOutputs, allocator);
    Free(scratch, allocator);
}
}
