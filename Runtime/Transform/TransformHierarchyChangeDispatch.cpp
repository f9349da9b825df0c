/*
 * Reports structural changes of a hierarchy to registered systems at once, inside the call that
 * made the change. The three Notify methods differ only in which slots they cover, and each hands
 * a walk over those slots to the shared Dispatch. A system is called when its kinds mask meets the
 * reported kinds and its bit is set in hierarchyInterests of at least one covered slot. Bit i of
 * that word belongs to table entry i, so an index returned by registration must be kept and used
 * for both interest changes and unregistering.
 */
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

#include "Runtime/Core/TempMemoryScope.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RegisteredStatic.h"

namespace
{
RegisteredStatic<TransformHierarchyChangeDispatch> g_HierarchyDispatch(kMemDefault);
// Not owned: while set it takes the place of the registered instance, and null falls back to that
// instance.
TransformHierarchyChangeDispatch* g_HierarchyOverride = nullptr;
struct HierarchyDispatchRegistration
{
    HierarchyDispatchRegistration() { g_HierarchyDispatch.Init("", "", kRegisteredStaticCreateAtInitialize, -2); }
} g_HierarchyDispatchRegistration;
} // namespace

TransformHierarchyChangeDispatch* GetTransformHierarchyChangeDispatch()
{
    return g_HierarchyOverride != nullptr ? g_HierarchyOverride : g_HierarchyDispatch.Get();
}

TransformHierarchyChangeDispatch* SetTransformHierarchyChangeDispatch(TransformHierarchyChangeDispatch* dispatch)
{
    // The previous override goes back to the caller, who can reinstall it later; null there means
    // the registered instance was in use.
    TransformHierarchyChangeDispatch* previous = g_HierarchyOverride;
    g_HierarchyOverride = dispatch;
    return previous;
}

TransformHierarchyChangeDispatch::TransformHierarchyChangeDispatch()
{
}

int TransformHierarchyChangeDispatch::RegisterSystem(const char* name, uint32_t kinds, Callback callback)
{
    if (kinds == 0)
    {
        ErrorString("TransformHierarchyChangeDispatch needs at least one change kind to register a system");
        return -1;
    }
    // The lowest free entry wins, so indices are reused: with 0, 1 and 2 taken and 1 unregistered,
    // the next system gets 1.
    for (int i = 0; i < kMaxSystems; ++i)
    {
        System& system = m_Systems[i];
        if (system.interestKinds != 0)
            continue;
        system.interestKinds = kinds;
        system.callback = callback;
        system.name = name != nullptr ? name : "";
        m_RegisteredSystems |= 1u << i;
        return i;
    }
    ErrorString("TransformHierarchyChangeDispatch only supports up to 31 systems");
    return -1;
}

void TransformHierarchyChangeDispatch::UnregisterSystem(int& index)
{
    // Takes the index by reference and leaves it at -1, so a second call with the same variable
    // ends here.
    if (index < 0 || index >= kMaxSystems)
    {
        index = -1;
        return;
    }
    m_RegisteredSystems &= ~(1u << index);
    m_Systems[index].interestKinds = 0;
    m_Systems[index].callback = nullptr;
    m_Systems[index].name = "";
    index = -1;
}

void TransformHierarchyChangeDispatch::SetSystemInterested(TransformHierarchy& h, uint32_t index, int system, bool interested)
{
    // Must come before the shifts below, which are undefined for a negative count.
    if (system < 0 || system >= kMaxSystems)
        return;
    if (interested)
        h.hierarchyInterests[index] |= 1u << system;
    else
        h.hierarchyInterests[index] &= ~(1u << system);
}

template <typename Walk, typename Listening>
void TransformHierarchyChangeDispatch::Dispatch(TransformHierarchy& h, uint32_t count, uint32_t kinds, Walk walk, Listening listening)
{
    // Only registered systems can take part; most reports find none (no walk over every record).
    bool anyTakesPart = false;
    // Each round clears the lowest set bit: 0b1010 tests entry 1, then entry 3, and stops at the
    // first that takes part.
    for (uint32_t bits = m_RegisteredSystems; bits != 0 && !anyTakesPart; bits &= bits - 1)
    {
        const System& system = m_Systems[__builtin_ctz(bits)];
        anyTakesPart = (system.interestKinds & kinds) != 0 && system.callback != nullptr;
    }
    if (!anyTakesPart || count == 0)
        return;

    // One pass first: when no slot listens to anyone, no callback runs (and none can change that).
    if (listening() == 0)
        return;

    TransformAccess stackGather[kStackGatherCount];
    TempMemoryScope scope;
    // The slot count bounds what one system can gather, so one buffer sized once serves every
    // system in turn. The heap block lives as long as the scope, which outlasts the last callback.
    TransformAccess* gather = count <= kStackGatherCount
        ? stackGather
        : static_cast<TransformAccess*>(scope.AllocateHeap(sizeof(TransformAccess) * count));
    // Read live: a callback may register or unregister systems.
    for (int i = 0; i < kMaxSystems; ++i)
    {
        const System& system = m_Systems[i];
        if ((system.interestKinds & kinds) == 0 || system.callback == nullptr)
            continue;
        const uint32_t bit = 1u << i;
        uint32_t found = 0;
        walk([&](uint32_t slot) {
            if (h.hierarchyInterests[slot] & bit)
                gather[found++] = TransformAccess{&h, slot};
        });
        // A callback never receives an empty list. The array is refilled for the next system, so
        // its contents hold only during the call.
        if (found > 0)
            system.callback(gather, found);
    }
}

void TransformHierarchyChangeDispatch::NotifySubtree(TransformHierarchy& h, uint32_t index, uint32_t kinds)
{
    const uint32_t count = h.subtreeSize[index];
    // This pointer is read only by the listening pass, which ends before the first callback; the
    // gathering walk reads the interests through the hierarchy again.
    const uint32_t* const interests = h.hierarchyInterests;
    Dispatch(
        h, count, kinds, [&](auto&& visit) { ForEachSlotInOrder(h, index, count, visit); },
        [&]() {
            uint32_t any = 0;
            ForEachRunInOrder(h, index, count, [&](uint32_t start, uint32_t length) {
                for (uint32_t s = start; s < start + length; ++s)
                    any |= interests[s];
            });
            return any;
        });
}

void TransformHierarchyChangeDispatch::NotifyAncestors(TransformHierarchy& h, uint32_t index, uint32_t kinds)
{
    // The slot itself counts as the first of its ancestors: a slot two levels below the root gives
    // a count of 3. Dispatch needs the number beforehand to size its buffer.
    uint32_t count = 0;
    for (int32_t slot = static_cast<int32_t>(index); slot != -1; slot = h.parentIndex[slot])
        ++count;
    auto walk = [&](auto&& visit) {
        for (int32_t slot = static_cast<int32_t>(index); slot != -1; slot = h.parentIndex[slot])
            visit(static_cast<uint32_t>(slot));
    };
    Dispatch(h, count, kinds, walk, [&]() {
        uint32_t any = 0;
        walk([&](uint32_t slot) { any |= h.hierarchyInterests[slot]; });
        return any;
    });
}

void TransformHierarchyChangeDispatch::NotifyTransform(TransformHierarchy& h, uint32_t index, uint32_t kinds)
{
    Dispatch(h, 1, kinds, [&](auto&& visit) { visit(index); }, [&]() { return h.hierarchyInterests[index]; });
}
