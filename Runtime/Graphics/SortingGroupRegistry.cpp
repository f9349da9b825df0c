/*
 * Tracks sorting groups and builds the records that sorting reads. Renderers refer to a group by
 * its index in m_Groups; UpdateRendererSortingGroup uses that index to queue the group as dirty,
 * or clears the renderer's indices when no group is found. Update drains the queue and rewrites
 * the records of root groups, which CopySortRecords then hands out, so a copy is as current as the
 * last Update. One registry exists between the runtime's initialise and cleanup callbacks, and the
 * getter returns null outside that span.
 */
#include "Runtime/Graphics/SortingGroupRegistry.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
SortingGroupRegistry* s_SortingGroupRegistry = nullptr;

void CreateSortingGroupRegistry(void*)
{
    if (!s_SortingGroupRegistry)
        s_SortingGroupRegistry = ONDREL_NEW(SortingGroupRegistry, kMemManager)();
}

void DestroySortingGroupRegistry(void*)
{
    DeleteObjectWithLabel(s_SortingGroupRegistry, kMemManager);
    // Reset so that a later initialise creates a new registry instead of keeping a dangling
    // pointer.
    s_SortingGroupRegistry = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_SortingGroupRegistryRegistration(&CreateSortingGroupRegistry, &DestroySortingGroupRegistry);
}

SortingGroupRegistry* GetSortingGroupRegistry()
{
    return s_SortingGroupRegistry;
}

SortingGroupRegistry::SortingGroupRegistry() : m_Groups(kMemDynamicArray), m_SortRecords(kMemDynamicArray) {}

void SortingGroupRegistry::ClearRendererSortingGroups(ISortingGroupRenderer& renderer)
{
    const int count = renderer.GetSortingGroupIndexCount();
    for (int i = 0; i < count; ++i)
        renderer.SetSortingGroupIndex(i, kInvalidSortingGroupIndex);
}

SortingGroup* SortingGroupRegistry::FindSortingGroupInParents(ISortingGroupRenderer&) const
{
    // Groups are components of the sorting-group behaviour, whose class is a placeholder in this
    // program: no game object can carry one, so the search up the hierarchy finds nothing.
    return nullptr;
}

void SortingGroupRegistry::MarkDirty(SortingGroup& group)
{
    group.m_Dirty = true;
    // A group marked several times before an Update is queued once.
    if (!group.m_DirtyNode.IsInList())
        m_DirtyGroups.push_back(group.m_DirtyNode);
}

void SortingGroupRegistry::UpdateRendererSortingGroup(ISortingGroupRenderer& renderer)
{
    // Index 0 stands for the whole renderer; one without any indices is treated as ungrouped.
    const uint32_t index = renderer.GetSortingGroupIndexCount() > 0 ? renderer.GetSortingGroupIndex(0) : kInvalidSortingGroupIndex;
    if (index == kInvalidSortingGroupIndex)
    {
        SortingGroup* group = FindSortingGroupInParents(renderer);
        if (!group)
        {
            ClearRendererSortingGroups(renderer);
            return;
        }
        group->m_Dirty = true;
        // A group without an index is flagged but not queued, since it has no place in m_Groups
        // yet.
        if (group->m_Index != kInvalidSortingGroupIndex)
            MarkDirty(*group);
        return;
    }
    // An index beyond the current groups is ignored.
    if (index < m_Groups.size())
        MarkDirty(*m_Groups[index]);
}

void SortingGroupRegistry::Update()
{
    if (m_Groups.empty())
        return;
    // A group's own membership recompute belongs to the sorting-group behaviour; here the
    // dirty list is drained and the flags cleared.
    while (ListNode<SortingGroup>* node = m_DirtyGroups.front())
    {
        // Unlinking is what advances the loop, and it lets MarkDirty queue the group again.
        node->RemoveFromList();
        node->GetOwner()->m_Dirty = false;
    }
    m_SortRecords.resize_initialized(m_Groups.size());
    for (size_t i = 0; i < m_Groups.size(); ++i)
    {
        const SortingGroup& group = *m_Groups[i];
        // Nested groups get no record written, but their slot remains, so record i still belongs
        // to group i.
        if (group.m_ParentIndex != kInvalidSortingGroupIndex)
            continue;
        SortingGroupRecord& record = m_SortRecords[i];
        // A group without a transform sorts from a default-constructed position.
        record.position = group.m_Transform ? group.m_Transform->GetPosition() : Vector3f();
        record.one[0] = record.one[1] = record.one[2] = 1.0f;
        record.sortKey = MakeSortingGroupSortKey(group.m_SortingLayerValue, group.m_SortingOrder);
    }
}

void SortingGroupRegistry::CopySortRecords(dynamic_array<SortingGroupRecord>& destination) const
{
    destination.assign(m_SortRecords.begin(), m_SortRecords.end());
}
