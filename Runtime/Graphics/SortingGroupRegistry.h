// The registry of sorting groups: gives each renderer the index of the group whose subtree it
// sorts in and writes one sort record per root group each frame for culling. The sorting-group
// behaviour is not part of this program, so the registry never holds a group. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/LinkedList.h"
#include "Runtime/Math/Vector3.h"

class GameObject;
class Transform;

// The sorting-group index that means "none" (20 bits).
constexpr uint32_t kInvalidSortingGroupIndex = 0xFFFFF;

// What the registry needs from a renderer: its sorting-group indices and where to start
// searching for a group.
class ISortingGroupRenderer
{
public:
    virtual ~ISortingGroupRenderer() = default;
    virtual int GetSortingGroupIndexCount() const = 0;
    virtual uint32_t GetSortingGroupIndex(int i) const = 0;
    virtual void SetSortingGroupIndex(int i, uint32_t index) = 0;
    virtual GameObject* GetSortingGroupGameObject() const = 0;
};

// The registry-facing state of a sorting group.
struct SortingGroup
{
    uint32_t m_Index = kInvalidSortingGroupIndex;
    uint32_t m_ParentIndex = kInvalidSortingGroupIndex; // none for a root group
    int16_t m_SortingLayerValue = 0;
    int16_t m_SortingOrder = 0;
    bool m_Dirty = false;
    Transform* m_Transform = nullptr;
    ListNode<SortingGroup> m_DirtyNode{this};
};

struct SortingGroupRecord
{
    Vector3f position; // world position of the group's transform
    float one[3];      // always 1.0
    uint32_t sortKey;
};

// Both sorting values offset by 32768, the first in the upper half, so that unsigned comparison
// orders by the first and then by the second.
constexpr uint32_t MakeSortingGroupSortKey(int16_t first, int16_t second)
{
    return (static_cast<uint32_t>(static_cast<int32_t>(first) + 32768) << 16) |
           static_cast<uint32_t>(static_cast<int32_t>(second) + 32768);
}

class SortingGroupRegistry
{
public:
    SortingGroupRegistry();

    // After the renderer recomputed its sorting key, when its first index is not none.
    void UpdateRendererSortingGroup(ISortingGroupRenderer& renderer);
    // Sets every sorting-group index of the renderer to none (its parent changed).
    static void ClearRendererSortingGroups(ISortingGroupRenderer& renderer);
    // The nearest enabled, enrolled and indexed group on the renderer's object or its ancestors.
    SortingGroup* FindSortingGroupInParents(ISortingGroupRenderer& renderer) const;
    // The per-frame step: recomputes dirty groups and writes the root groups' records.
    void Update();
    void CopySortRecords(dynamic_array<SortingGroupRecord>& destination) const;

    size_t GetGroupCount() const { return m_Groups.size(); }
    size_t GetSortRecordCount() const { return m_SortRecords.size(); }

private:
    void MarkDirty(SortingGroup& group);

    dynamic_array<SortingGroup*> m_Groups;
    dynamic_array<SortingGroupRecord> m_SortRecords;
    List<SortingGroup> m_DirtyGroups;
};

// The process-wide instance; null outside runtime initialisation and cleanup.
SortingGroupRegistry* GetSortingGroupRegistry();
