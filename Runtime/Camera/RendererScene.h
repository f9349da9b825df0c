// The renderer scene: one entry per renderer that cameras may see (enabled, renderable, on an
// active game object), addressed by the renderer's scene handle, with a parallel array of world
// bounds that the transform handlers write and culling reads; also the list of script components
// with OnRenderObject. Entries are added and removed on the main thread; handlers write bounds
// entries from jobs, each entry by one job.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"

class BaseRenderer;

struct RendererSceneEntry
{
    static constexpr int64_t kNoCullScene = INT64_MIN;
    static constexpr uint32_t kWillRenderObjectBit = 1u << 28; // game object handles "OnWillRenderObject"
    static constexpr uint32_t kRemovedWhileBusyBit = 1u << 29;

    int64_t cullScene = kNoCullScene;
    BaseRenderer* renderer = nullptr;
    int32_t layer = 0;
    int32_t staticOcclusionIndex = -1;
    uint16_t lodDataIndex = 0;
    uint8_t dynamicOccludee = 1;
    uint8_t lodMask = 0;
    uint32_t cullingFlags = 0; // bits 30-31 cast shadows
};

class RendererScene
{
public:
    RendererScene();
    ~RendererScene();
    RendererScene(const RendererScene&) = delete;
    RendererScene& operator=(const RendererScene&) = delete;

    // Appends an entry for the renderer (a Renderer component) and returns its handle.
    int AddRenderer(BaseRenderer& renderer, int layer);
    // Appends an entry, an empty bounds slot and a visibility byte 0; the handle is the old count.
    int AddEntry(BaseRenderer* renderer, int layer);
    // Removes the entry; the last entry moves into its slot and its renderer gets the new handle.
    // "Invalid SceneHandle" and null for a handle outside the scene.
    BaseRenderer* RemoveRenderer(int handle);

    size_t GetRendererCount() const { return m_Entries.size(); }
    RendererSceneEntry& GetEntry(int handle) { return m_Entries[handle]; }
    const RendererSceneEntry& GetEntry(int handle) const { return m_Entries[handle]; }
    RendererSceneEntry* GetEntries() { return m_Entries.data(); }
    // One world box per scene handle; the array moves when entries are added.
    AABB* GetBoundsArray() { return m_Bounds.data(); }
    const AABB& GetBounds(int handle) const { return m_Bounds[handle]; }
    uint8_t* GetVisibilityStates() { return m_Visibility.data(); }

    // Puts a script component's OnRenderObject node at the front of the list (newest first);
    // withdrawing is unlinking the node.
    void AddRenderObjectBehaviour(BehaviourListNode& node);
    const List<Behaviour>& GetRenderObjectBehaviours() const { return m_RenderObjectBehaviours; }
    // While rendering: OnRenderObject of each listed behaviour, in list order. A behaviour that
    // leaves the list during a call is not called afterwards; one that joins is called in this pass.
    void CallRenderObjects();

private:
    dynamic_array<RendererSceneEntry> m_Entries;
    dynamic_array<AABB> m_Bounds;
    dynamic_array<uint8_t> m_Visibility;
    List<Behaviour> m_RenderObjectBehaviours;
};

// The process-wide scene (made by the Renderer class initialisation); tests may install their own.
RendererScene* GetRendererScene();
RendererScene* SetRendererScene(RendererScene* scene);
