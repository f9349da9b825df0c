// A list of intermediate renderers: renderers without a component (immediate mesh draws, canvas
// batches) that live for one frame or one camera, kept as culling entries with their world
// bounds so that culling walks them like the scene's own lists. The list owns its renderers
// (allocated under the "Renderer" label) and destroys them when cleared. Main thread.
#pragma once

#include "Runtime/Camera/RendererCullLists.h"
#include "Runtime/Camera/RendererSceneEntry.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"

class BaseRenderer;

class IntermediateRendererList
{
public:
    IntermediateRendererList();
    // Destroys the renderers still listed.
    ~IntermediateRendererList();
    IntermediateRendererList(const IntermediateRendererList&) = delete;
    IntermediateRendererList& operator=(const IntermediateRendererList&) = delete;

    // Takes ownership of `renderer` (made with ONDREL_NEW under kMemRenderer); returns its index.
    // The entry carries the renderer's shadow-casting mode in its culling flags.
    int Add(BaseRenderer* renderer, int layer, const AABB& worldBounds, int64_t cullScene = RendererSceneEntry::kNoCullScene);
    // Destroys the renderers from `count` on, in index order, and cuts the list to `count` (a
    // count at or above the size changes nothing).
    void Resize(size_t count);
    // Destroys every listed renderer and empties the list.
    void Clear();

    size_t size() const { return m_Entries.size(); }
    RendererCullData GetCullData() const { return RendererCullData{m_Entries.data(), m_Bounds.data(), static_cast<uint32_t>(m_Entries.size())}; }

private:
    dynamic_array<RendererSceneEntry> m_Entries;
    dynamic_array<AABB> m_Bounds;
};
