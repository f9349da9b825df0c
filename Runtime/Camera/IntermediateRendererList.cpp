#include "Runtime/Camera/IntermediateRendererList.h"

#include "Runtime/Camera/BaseRenderer.h"

IntermediateRendererList::IntermediateRendererList() : m_Entries(kMemDynamicArray), m_Bounds(kMemDynamicArray)
{
}

IntermediateRendererList::~IntermediateRendererList()
{
    Clear();
}

int IntermediateRendererList::Add(BaseRenderer* renderer, int layer, const AABB& worldBounds)
{
    RendererSceneEntry entry;
    entry.renderer = renderer;
    entry.layer = layer;
    m_Entries.push_back(entry);
    m_Bounds.push_back(worldBounds);
    return static_cast<int>(m_Entries.size()) - 1;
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
