#include "Runtime/Camera/CullingGroup.h"

#include "Runtime/Memory/MemoryManager.h"

namespace
{
using CullingGroupList = dynamic_array<CullingGroup*>;
CullingGroupList* g_CullingGroups = nullptr;

CullingGroupList& CullingGroupListOrCreate()
{
    if (g_CullingGroups == nullptr)
        g_CullingGroups = ONDREL_NEW(CullingGroupList, kMemCulling)(kMemDynamicArray);
    return *g_CullingGroups;
}
} // namespace

CullingGroup::CullingGroup() : m_States(kMemCulling), m_PreviousStates(kMemCulling), m_ReferencePoint(0.0f, 0.0f, 0.0f)
{
}

CullingGroup::~CullingGroup()
{
    CullingGroupDestroy(this);
}

void CullingGroup::SetSphereCount(int count)
{
    const size_t size = count > 0 ? static_cast<size_t>(count) : 0;
    m_States.resize_initialized(size, 0);
    m_PreviousStates.resize_initialized(size, 0);
    m_SphereCount = static_cast<int>(size);
}

void CullingGroupRegister(CullingGroup* group, bool add)
{
    if (group == nullptr)
        return;
    if (add)
    {
        if (group->m_ListIndex != -1)
            return;
        CullingGroupList& list = CullingGroupListOrCreate();
        group->m_ListIndex = static_cast<int>(list.size());
        list.push_back(group);
        return;
    }
    if (group->m_ListIndex == -1 || g_CullingGroups == nullptr)
        return;
    CullingGroupList& list = *g_CullingGroups;
    const size_t index = static_cast<size_t>(group->m_ListIndex);
    CullingGroup* last = list.back();
    list[index] = last;
    last->m_ListIndex = static_cast<int>(index);
    list.pop_back();
    group->m_ListIndex = -1;
}

void CullingGroupDestroy(CullingGroup* group)
{
    if (group == nullptr)
        return;
    CullingGroupRegister(group, false);
    group->m_ManagedObject.Release();
    group->m_StateChangedCallback.Release();
    group->m_States.clear_and_free();
    group->m_PreviousStates.clear_and_free();
    group->m_SphereCount = 0;
}

size_t GetRegisteredCullingGroupCount()
{
    return g_CullingGroups != nullptr ? g_CullingGroups->size() : 0;
}

CullingGroup* GetRegisteredCullingGroup(size_t index)
{
    return g_CullingGroups != nullptr && index < g_CullingGroups->size() ? (*g_CullingGroups)[index] : nullptr;
}

void CleanupCullingGroups()
{
    if (g_CullingGroups == nullptr)
        return;
    for (CullingGroup* group : *g_CullingGroups)
        group->m_ListIndex = -1;
    ONDREL_DELETE(g_CullingGroups, kMemCulling);
    g_CullingGroups = nullptr;
}
