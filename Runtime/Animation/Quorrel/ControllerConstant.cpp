/*
 * Upgrades states stored by older versions and tests a loaded controller constant before the
 * evaluation relies on its indices. The conversion is called from the end of StateConstant's
 * checked-read Transfer, while CheckControllerConstant walks the finished constant from the root
 * down: state machines with their transitions, selectors, states and blend trees first, then
 * layers, then parameters. Each step proves that storage and records are present before a later
 * step dereferences them, so the order of the tests matters. The helpers share one convention:
 * true means no fault, false means reason holds the message of the first fault and the walk stops
 * there.
 */
#include "Runtime/Animation/Quorrel/ControllerConstant.h"

#include "Runtime/Animation/Quorrel/ValueArray.h"

#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Utilities/Format.h"

namespace quorrel
{
// Relies on the state's current members being read already, since it compares against the
// motion-set count and rewrites nodes inside the blend trees. The two flags are cumulative: a
// version 1 state sets both and gets both conversions, a version 2 state only the id rewrite.
void ConvertOldStateConstant(StateConstant& state, bool version1OrLower, bool version2OrLower, TypeTreeCheckedReadTransfer& transfer)
{
    if (version1OrLower)
        state.m_CycleOffset = 0.0f;
    if (!version2OrLower)
        return;
    // Its storage stays in the arena, referenced by nothing once the ids are rewritten.
    OffsetPtr<LeafInfoConstant> leafInfo;
    // A sentinel rather than 0 keeps an absent list apart from a stored but empty one. The absent
    // list ends the conversion quietly, while an empty one still has to match the motion-set count
    // below.
    UInt32 leafCount = kNoClip; // stays so when the stored state has no leaf list
    TransferBlobArray(leafInfo, leafCount, "m_LeafInfoArray", transfer);
    if (leafCount == kNoClip)
        return;
    // Refused before any node is touched, so on a mismatch the clip ids keep their stored values.
    if (leafCount != state.m_BlendTreeConstantIndexCount)
    {
        BlobReadScope::ReportFault(Format("a state lists %u leaf entries for %u motion sets", leafCount, state.m_BlendTreeConstantIndexCount).c_str());
        transfer.GetCache().ReportOutOfBounds();
        return;
    }
    for (UInt32 t = 0; t < state.m_BlendTreeCount; ++t)
    {
        // Missing trees and nodes are stepped over here, because this runs during the read and
        // CheckRecords refuses them only when the whole constant is checked.
        BlendTreeConstant* tree = state.m_BlendTreeConstantArray[t].Get();
        if (tree == nullptr)
            continue;
        for (UInt32 n = 0; n < tree->m_NodeCount; ++n)
        {
            BlendTreeNodeConstant* node = tree->m_NodeArray[n].Get();
            if (node == nullptr)
                continue;
            // Every entry is compared with the stored id, so the last match wins.
            const UInt32 stored = node->m_ClipID;
            // The search uses the copy in stored, not the member, so an index already written is
            // never mistaken for another id to look up. An id found in no list leaves the node
            // unchanged.
            for (UInt32 k = 0; k < leafCount; ++k)
            {
                const LeafInfoConstant& entry = leafInfo[k];
                for (UInt32 l = 0; l < entry.m_IDCount; ++l)
                {
                    // The new index is the list's first clip plus the position in the list. With
                    // lists {50, 70} at offset 0 and {70, 90} at offset 2, a stored 70 first
                    // becomes 0 + 1 = 1 and then 2 + 0 = 2, which stays.
                    if (entry.m_IDArray[l] == stored)
                        node->m_ClipID = entry.m_IndexOffset + l;
                }
            }
        }
    }
}

// Each conversion is registered for one type name, so the old "m_ID" is redirected for states only
// and the m_ID that TransitionConstant still stores keeps its meaning.
void RegisterControllerConstantNameConversions()
{
    RegisterAllowNameConversion("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterAllowNameConversion("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
    RegisterAllowNameConversion("StateConstant", "m_ID", "m_PathID");
}

namespace
{
// For arrays of pointers to records: tests the array's storage and then each entry. Callers depend
// on the second part, as they dereference entries without a null test once this has returned true.
template<class T>
bool CheckRecords(const OffsetPtr<OffsetPtr<T>>& array, UInt32 count, const char* name, core::string& reason)
{
    // An empty array is valid with or without storage.
    if (count == 0)
        return true;
    if (array.IsNull())
    {
        reason = Format("%s holds %u entries but no storage", name, count);
        return false;
    }
    for (UInt32 i = 0; i < count; ++i)
    {
        if (array[i].IsNull())
        {
            reason = Format("%s entry %u is missing", name, i);
            return false;
        }
    }
    return true;
}

// For arrays holding their elements in place, where there is no per-entry pointer to test. The
// elements' contents are left to the caller.
template<class T>
bool CheckStorage(const OffsetPtr<T>& array, UInt32 count, const char* name, core::string& reason)
{
    if (count == 0 || !array.IsNull())
        return true;
    reason = Format("%s holds %u entries but no storage", name, count);
    return false;
}

bool CheckConditions(const OffsetPtr<OffsetPtr<ConditionConstant>>& conditions, UInt32 count, core::string& reason)
{
    return CheckRecords(conditions, count, "m_ConditionConstantArray", reason);
}

// Decodes the one number that stands for a state, a selector or nothing. In a machine with 20
// states and 3 selectors, 12 is state 12 and 30002 is selector 2, while 20 and 30003 are refused.
// machineIndex serves the message only.
bool CheckDestination(UInt32 destination, const StateMachineConstant& machine, UInt32 machineIndex, core::string& reason)
{
    // Has to come before the range tests: the value lies above kSelectorStateBase and would
    // otherwise be refused as a selector far outside the array.
    if (destination == kNoDestination)
        return true;
    if (destination < kSelectorStateBase)
    {
        if (destination < machine.m_StateConstantCount)
            return true;
        reason = Format("state machine %u names state %u of %u", machineIndex, destination, machine.m_StateConstantCount);
        return false;
    }
    if (destination - kSelectorStateBase < machine.m_SelectorStateConstantCount)
        return true;
    reason = Format("state machine %u names selector %u of %u", machineIndex, destination - kSelectorStateBase, machine.m_SelectorStateConstantCount);
    return false;
}

// Destinations are resolved against the machine that owns the transitions, so the caller passes
// that machine for a state's own list and for the any-state list alike.
bool CheckTransitions(const OffsetPtr<OffsetPtr<TransitionConstant>>& transitions, UInt32 count, const StateMachineConstant& machine, UInt32 machineIndex,
                      core::string& reason)
{
    if (!CheckRecords(transitions, count, "m_TransitionConstantArray", reason))
        return false;
    for (UInt32 i = 0; i < count; ++i)
    {
        const TransitionConstant& transition = *transitions[i];
        if (!CheckConditions(transition.m_ConditionConstantArray, transition.m_ConditionConstantCount, reason) ||
            !CheckDestination(transition.m_DestinationState, machine, machineIndex, reason))
            return false;
    }
    return true;
}

// Requiring children to come after their parent also rules out cycles and self-references, so a
// single forward pass over the nodes reaches each parent before its children. Node 2 of 5 may name
// only 3 and 4, and the last node can have no children.
bool CheckNode(const BlendTreeNodeConstant& node, UInt32 nodeIndex, UInt32 nodeCount, core::string& reason)
{
    if (!CheckStorage(node.m_ChildIndices, node.m_ChildCount, "m_ChildIndices", reason))
        return false;
    for (UInt32 c = 0; c < node.m_ChildCount; ++c)
    {
        // Weights flow in array order: a child comes after its parent and inside the array.
        const UInt32 child = node.m_ChildIndices[c];
        if (child <= nodeIndex || child >= nodeCount)
        {
            reason = Format("blend-tree node %u names child %u of %u nodes", nodeIndex, child, nodeCount);
            return false;
        }
    }
    // The three data blocks are optional and tested by presence, not by the node's kind, so a
    // block that exists must be well formed even if the node does not use it.
    if (const Blend1dDataConstant* d = node.m_Blend1dData.Get())
    {
        if (!CheckStorage(d->m_ChildThresholdArray, d->m_ChildThresholdCount, "m_ChildThresholdArray", reason))
            return false;
    }
    if (const BlendDirectDataConstant* d = node.m_BlendDirectData.Get())
    {
        if (!CheckStorage(d->m_ChildBlendEventIDArray, d->m_ChildBlendEventIDCount, "m_ChildBlendEventIDArray", reason))
            return false;
    }
    if (const Blend2dDataConstant* d = node.m_Blend2dData.Get())
    {
        if (!CheckStorage(d->m_ChildPositionArray, d->m_ChildPositionCount, "m_ChildPositionArray", reason) ||
            !CheckStorage(d->m_ChildMagnitudeArray, d->m_ChildMagnitudeCount, "m_ChildMagnitudeArray", reason) ||
            !CheckStorage(d->m_ChildPairVectorArray, d->m_ChildPairVectorCount, "m_ChildPairVectorArray", reason) ||
            !CheckStorage(d->m_ChildPairAvgMagInvArray, d->m_ChildPairAvgMagInvCount, "m_ChildPairAvgMagInvArray", reason) ||
            !CheckStorage(d->m_ChildNeighborListArray, d->m_ChildNeighborListCount, "m_ChildNeighborListArray", reason))
            return false;
        // The neighbour lists are stored in place, yet each one owns a further array, which needs
        // its own storage test.
        for (UInt32 i = 0; i < d->m_ChildNeighborListCount; ++i)
        {
            const MotionNeighborList& list = d->m_ChildNeighborListArray[i];
            if (!CheckStorage(list.m_NeighborArray, list.m_NeighborCount, "m_NeighborArray", reason))
                return false;
        }
    }
    return true;
}

// The index list and the tree records are proved present first, because the loops below read them
// directly.
bool CheckState(const StateConstant& state, UInt32 stateIndex, const StateMachineConstant& machine, UInt32 machineIndex, core::string& reason)
{
    // The evaluation drives one mixer per motion set of the machine.
    if (state.m_BlendTreeConstantIndexCount > machine.m_MotionSetCount)
    {
        reason = Format("state %u of state machine %u lists %u motion sets of %u", stateIndex, machineIndex, state.m_BlendTreeConstantIndexCount,
                        machine.m_MotionSetCount);
        return false;
    }
    if (!CheckTransitions(state.m_TransitionConstantArray, state.m_TransitionConstantCount, machine, machineIndex, reason) ||
        !CheckStorage(state.m_BlendTreeConstantIndexArray, state.m_BlendTreeConstantIndexCount, "m_BlendTreeConstantIndexArray", reason) ||
        !CheckRecords(state.m_BlendTreeConstantArray, state.m_BlendTreeCount, "m_BlendTreeConstantArray", reason))
        return false;
    for (UInt32 i = 0; i < state.m_BlendTreeConstantIndexCount; ++i)
    {
        const SInt32 tree = state.m_BlendTreeConstantIndexArray[i];
        // The entry -1 is accepted and names no tree. The sign is tested before the cast, so a
        // negative number never turns into a large unsigned one. With 2 trees, -1, 0 and 1 pass,
        // while -2 and 2 are refused.
        if (tree < -1 || (tree >= 0 && static_cast<UInt32>(tree) >= state.m_BlendTreeCount))
        {
            reason = Format("state %u of state machine %u names blend tree %d of %u", stateIndex, machineIndex, tree, state.m_BlendTreeCount);
            return false;
        }
    }
    for (UInt32 t = 0; t < state.m_BlendTreeCount; ++t)
    {
        const BlendTreeConstant& tree = *state.m_BlendTreeConstantArray[t];
        // All nodes of a tree must be present before the first is checked, since the loop
        // dereferences each of them.
        if (!CheckRecords(tree.m_NodeArray, tree.m_NodeCount, "m_NodeArray", reason))
            return false;
        for (UInt32 n = 0; n < tree.m_NodeCount; ++n)
        {
            if (!CheckNode(*tree.m_NodeArray[n], n, tree.m_NodeCount, reason))
                return false;
        }
    }
    return true;
}

bool CheckStateMachine(const StateMachineConstant& machine, UInt32 machineIndex, core::string& reason)
{
    if (!CheckRecords(machine.m_StateConstantArray, machine.m_StateConstantCount, "m_StateConstantArray", reason) ||
        !CheckRecords(machine.m_SelectorStateConstantArray, machine.m_SelectorStateConstantCount, "m_SelectorStateConstantArray", reason))
        return false;
    // A machine without states has nothing to start in, so its default state is not examined.
    if (machine.m_StateConstantCount > 0 && machine.m_DefaultState >= machine.m_StateConstantCount)
    {
        reason = Format("state machine %u starts in state %u of %u", machineIndex, machine.m_DefaultState, machine.m_StateConstantCount);
        return false;
    }
    if (!CheckTransitions(machine.m_AnyStateTransitionConstantArray, machine.m_AnyStateTransitionConstantCount, machine, machineIndex, reason))
        return false;
    for (UInt32 s = 0; s < machine.m_SelectorStateConstantCount; ++s)
    {
        // Selector transitions are a record type of their own, so CheckTransitions cannot take
        // them; the same condition and destination tests are applied here one by one.
        const SelectorStateConstant& selector = *machine.m_SelectorStateConstantArray[s];
        if (!CheckRecords(selector.m_TransitionConstantArray, selector.m_TransitionConstantCount, "m_TransitionConstantArray", reason))
            return false;
        for (UInt32 t = 0; t < selector.m_TransitionConstantCount; ++t)
        {
            const SelectorTransitionConstant& transition = *selector.m_TransitionConstantArray[t];
            if (!CheckConditions(transition.m_ConditionConstantArray, transition.m_ConditionConstantCount, reason) ||
                !CheckDestination(transition.m_Destination, machine, machineIndex, reason))
                return false;
        }
    }
    for (UInt32 s = 0; s < machine.m_StateConstantCount; ++s)
    {
        if (!CheckState(*machine.m_StateConstantArray[s], s, machine, machineIndex, reason))
            return false;
    }
    return true;
}

/// How many values the live parameter store, made from the description, holds of a type.
UInt32 ValueCount(const ValueArrayCounts& counts, UInt32 type)
{
    // Bools and triggers share one count, so their indices run over the same range.
    switch (type)
    {
    case kFloatType: return counts.floats;
    case kIntType: return counts.integers;
    case kBoolType:
    case kTriggerType: return counts.bools;
    case kPositionType: return counts.positions;
    case kQuaternionType: return counts.rotations;
    case kScaleType: return counts.scales;
    default: return UINT32_MAX; // a type without storage is skipped by every consumer
    }
}
} // namespace

// Machines are checked before layers because a layer reads the motion-set count of the machine it
// names.
bool CheckControllerConstant(const ControllerConstant& constant, core::string& reason)
{
    if (!CheckRecords(constant.m_LayerArray, constant.m_LayerCount, "m_LayerArray", reason) ||
        !CheckRecords(constant.m_StateMachineArray, constant.m_StateMachineCount, "m_StateMachineArray", reason))
        return false;
    for (UInt32 m = 0; m < constant.m_StateMachineCount; ++m)
    {
        if (!CheckStateMachine(*constant.m_StateMachineArray[m], m, reason))
            return false;
    }
    for (UInt32 l = 0; l < constant.m_LayerCount; ++l)
    {
        const LayerConstant& layer = *constant.m_LayerArray[l];
        // Must precede the lookup below, which uses the index to dereference the machine's record.
        if (layer.m_StateMachineIndex >= constant.m_StateMachineCount)
        {
            reason = Format("layer %u runs state machine %u of %u", l, layer.m_StateMachineIndex, constant.m_StateMachineCount);
            return false;
        }
        const UInt32 motionSets = constant.m_StateMachineArray[layer.m_StateMachineIndex]->m_MotionSetCount;
        if (layer.m_StateMachineMotionSetIndex >= motionSets)
        {
            reason = Format("layer %u plays motion set %u of %u", l, layer.m_StateMachineMotionSetIndex, motionSets);
            return false;
        }
        // A layer without a skeleton mask is valid; only a mask that exists needs storage behind
        // its count.
        if (const SkeletonMask* mask = layer.m_SkeletonMask.Get())
        {
            if (!CheckStorage(mask->m_Data, mask->m_Count, "m_Data", reason))
                return false;
        }
    }
    // A controller without a parameter description passes with no parameter tested.
    if (const ValueArrayConstant* values = constant.m_Values.Get())
    {
        if (!CheckStorage(values->m_ValueArray, values->m_ValueCount, "m_ValueArray", reason))
            return false;
        // The limits come from counting the description itself, one count per kind of value. An
        // index is therefore compared with its own type's count and not with the total: if the
        // description yields 3 floats and 5 bools, a float parameter may use 0 to 2 and index 3 is
        // refused.
        const ValueArrayCounts counts = CountValues(*values);
        for (UInt32 i = 0; i < values->m_ValueCount; ++i)
        {
            const ValueConstant& value = values->m_ValueArray[i];
            if (value.m_Index >= ValueCount(counts, value.m_Type))
            {
                reason = Format("parameter %u of type %u has index %u beyond its values", i, value.m_Type, value.m_Index);
                return false;
            }
        }
    }
    return true;
}
}
