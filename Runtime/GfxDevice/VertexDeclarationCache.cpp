#include "Runtime/GfxDevice/VertexDeclarationCache.h"

void* VertexDeclarationCache::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    // The main map only changes in a merge or a teardown, which never overlap a lookup.
    auto found = m_Main.find(layout);
    if (found != m_Main.end())
        return found->second;
    Mutex::AutoLock lock(m_Mutex);
    auto pending = m_Pending.find(layout);
    if (pending != m_Pending.end())
        return pending->second;
    void* declaration = CreateVertexDeclaration(layout);
    m_Pending.emplace(layout, declaration);
    return declaration;
}

void VertexDeclarationCache::MergePendingDeclarations()
{
    Mutex::AutoLock lock(m_Mutex);
    // Keys the main map already holds keep their entry.
    m_Main.merge(m_Pending);
    m_Pending.clear();
}

void VertexDeclarationCache::DestroyAllDeclarations()
{
    MergePendingDeclarations();
    for (auto& entry : m_Main)
        DestroyVertexDeclaration(entry.second);
    m_Main.clear();
}

size_t VertexDeclarationCache::GetPendingCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Pending.size();
}
