/*
 * Keeps owned renderers as culling entries in one array and their world bounds in a second,
 * matched by index. Add appends to both, and Resize and Clear shorten both after deleting the
 * renderers, so the arrays stay the same length.
 */
#include "Runtime/Camera/IntermediateRendererList.h"

#include "Runtime/Camera/BaseRenderer.h"

IntermediateRendererList::IntermediateRendererList() : m_Entries(kMemDynamicArray), m_Bounds(kMemDynamicArray)
{
}

IntermediateRendererList::~IntermediateRendererList()
{
    Clear();
}

int IntermediateRendererList::Add(BaseRenderer* renderer, int layer, const AABB& worldBounds, int64_t cullScene)
{
    RendererSceneEntry entry;
    entry.renderer = renderer;
    entry.layer = layer;
    entry.cullScene = cullScene;
    // A null renderer is accepted: its entry keeps the default flags, and the deleting loops skip
    // it.
    if (renderer != nullptr)
        entry.cullingFlags = (renderer->GetCastShadows() << RendererSceneEntry::kCastShadowsShift) & RendererSceneEntry::kCastShadowsMask;
    m_Entries.push_back(entry);
    m_Bounds.push_back(worldBounds);
    return static_cast<int>(m_Entries.size()) - 1;
}

void IntermediateRendererList::Resize(size_t count)
{
    if (count >= m_Entries.size())
        return;
    // The entries hold plain pointers, so the renderers must be deleted before the cut drops them.
    for (size_t i = count; i < m_Entries.size(); ++i)
        if (m_Entries[i].renderer != nullptr)
            ONDREL_DELETE(m_Entries[i].renderer, kMemRenderer);
    m_Entries.resize_uninitialized(count);
    m_Bounds.resize_uninitialized(count);
}

void IntermediateRendererList::Clear()
{
    for (RendererSceneEntry& entry : m_Entries)
    {
        if (entry.renderer != nullptr)
            ONDREL_DELETE(entry.renderer, kMemRenderer);
    }
    m_Entries.clear_and_free();
    m_Bounds.clear_and_free();
}
