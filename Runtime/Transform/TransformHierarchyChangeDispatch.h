// Transform hierarchy change dispatch: reports structural changes (storage moved, children or
// parent changed, subtree destroyed, transform replaced) synchronously to up to 31 systems, each
// hearing only about the transforms it declared interest in. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/String.h"
#include "Runtime/Transform/TransformHierarchy.h"

class TransformHierarchyChangeDispatch
{
public:
    enum InterestKind : uint32_t
    {
        kHierarchyRelocated = 1,
        kHierarchyChildrenChanged = 2,
        kHierarchyParentChanged = 4,
        kHierarchyDestroyed = 8,
        kHierarchyTransformReplaced = 16,
    };
    static constexpr int kMaxSystems = 31;
    // Reports up to this many transforms gather on the stack.
    static constexpr uint32_t kStackGatherCount = 124;

    using Callback = void (*)(const TransformAccess* transforms, uint32_t count);

    TransformHierarchyChangeDispatch();

    // Index 0-30, or -1 when full or when kinds is 0 (such an entry would stay free).
    int RegisterSystem(const char* name, uint32_t kinds, Callback callback);
    void UnregisterSystem(int& index);
    void SetSystemInterested(TransformHierarchy& hierarchy, uint32_t index, int system, bool interested);
    bool IsSystemInterested(const TransformHierarchy& hierarchy, uint32_t index, int system) const
    {
        return IsHierarchySystemInterested(hierarchy, index, system);
    }
    uint32_t GetRegisteredSystems() const { return m_RegisteredSystems; }

    void NotifySubtree(TransformHierarchy& hierarchy, uint32_t index, uint32_t kinds);
    void NotifyAncestors(TransformHierarchy& hierarchy, uint32_t index, uint32_t kinds);
    void NotifyTransform(TransformHierarchy& hierarchy, uint32_t index, uint32_t kinds);

private:
    struct System
    {
        uint32_t interestKinds = 0;
        Callback callback = nullptr;
        core::string name;
    };
    // Calls every taking part system with the slots (walked by `walk`) it is interested in;
    // `listening` gives the union of those slots' interests.
    template <typename Walk, typename Listening>
    void Dispatch(TransformHierarchy& hierarchy, uint32_t count, uint32_t kinds, Walk walk, Listening listening);

    uint32_t m_RegisteredSystems = 0;
    System m_Systems[kMaxSystems];
};

// The process-wide dispatch (made by the initialisation pass); tests may install their own.
TransformHierarchyChangeDispatch* GetTransformHierarchyChangeDispatch();
TransformHierarchyChangeDispatch* SetTransformHierarchyChangeDispatch(TransformHierarchyChangeDispatch* dispatch);
