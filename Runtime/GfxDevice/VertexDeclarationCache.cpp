#include "Runtime/GfxDevice/VertexDeclarationCache.h"

void* VertexDeclarationCache::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto published = m_Published.find(layout);
    if (published != m_Published.end())
        return published->second;
    auto pending = m_Pending.find(layout);
    if (pending != m_Pending.end())
        return pending->second;
    void* declaration = CreateDeclaration(layout);
    if (declaration != nullptr)
        m_Pending.emplace(layout, declaration);
    return declaration;
}

void VertexDeclarationCache::Publish()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Published.merge(m_Pending);
}

void VertexDeclarationCache::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (auto& [layout, declaration] : m_Published)
        DestroyDeclaration(declaration);
    for (auto& [layout, declaration] : m_Pending)
        DestroyDeclaration(declaration);
    m_Published.clear();
    m_Pending.clear();
}

size_t VertexDeclarationCache::Count()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Published.size() + m_Pending.size();
}
