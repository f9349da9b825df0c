// The renderer scene: the one registry of everything cameras can see. Every enabled, renderable
// Renderer on an active game object owns one culling entry, addressed by its scene handle, with
// a world bounds box (written by the renderer-update handlers, read by culling) and a visibility
// byte (turned into "OnBecameVisible" and "OnBecameInvisible"). Entries, bounds and bytes are
// parallel dense arrays that culling jobs stream over; renderers baked into the loaded scenes'
// occlusion data sit first, in the data's order (the static part). While culling results are
// applied or script messages run the scene is busy: additions and removals are queued and
// applied afterwards, so no array moves under a reader. Main thread; culling jobs only read,
// between their scheduling and the wait.
#pragma once

#include <cstdint>

#include "Runtime/Camera/IntermediateRendererList.h"
#include "Runtime/Camera/RendererCullLists.h"
#include "Runtime/Camera/RendererSceneEntry.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"

class BaseRenderer;
class OcclusionData;
class Renderer;

// Bits of an entry's visibility byte.
enum RendererVisibilityBits : uint8_t
{
    kRendererSeenThisFrame = 1,
    kRendererSeenLastFrame = 2,
    kRendererBecameVisibleSent = 4, // "OnBecameVisible" already sent this frame
};

// Told when the engine's renderer-scene hook runs (its global callback list).
class IRendererSceneListener
{
public:
    virtual ~IRendererSceneListener() = default;
    virtual void OnRendererSceneChanged() = 0;
};

class RendererScene
{
public:
    // A change queued while the scene was busy; a null renderer is a cancelled change.
    struct PendingChange
    {
        Renderer* renderer;
        uint8_t add;
    };

    // Registers MarkVisible in the engine's after-culling list (a full list reports and leaves
    // the scene unregistered).
    RendererScene();
    // Unregisters MarkVisible, forgets the static data and destroys the intermediate renderers.
    ~RendererScene();
    RendererScene(const RendererScene&) = delete;
    RendererScene& operator=(const RendererScene&) = delete;

    // Appends an entry for the renderer and returns its handle; while busy, queues the addition
    // and returns -1 (the renderer adds itself when the changes are applied).
    int AddRenderer(Renderer& renderer);
    // Appends an entry (renderer may be null), an empty bounds slot and a visibility byte 0; the
    // handle is the old entry count.
    int AddEntry(BaseRenderer* renderer, int layer);
    // Returns the entry's renderer. Not busy: a static slot is emptied in place, a dynamic entry
    // is replaced by the last one (whose renderer gets the new handle). Busy: the entry is marked
    // and removed when the changes are applied. A handle outside the scene reports
    // "Invalid SceneHandle", changes nothing and returns null.
    BaseRenderer* RemoveRenderer(int handle);
    // The renderer goes away: its queued addition is cancelled and an entry whose removal is
    // queued no longer names it, so nothing applied later reaches it.
    void CancelPendingRenderer(Renderer& renderer);

    // Nests: adds 1 for true, subtracts 1 for false.
    void SetBusy(bool busy) { m_BusyCounter += busy ? 1 : -1; }
    bool IsBusy() const { return m_BusyCounter > 0; }
    // Applies the queued changes (nothing while busy): additions, then the removals from the
    // highest handle down, then re-additions of renderers whose old entry was just removed.
    void ApplyPendingChanges();

    // Before each camera's culling: the queued changes, then a rebuild of the static part when
    // its dirty flag is set (nothing in the engine sets it; see MarkStaticDataDirty).
    void UpdateStaticData();
    // Forgets the occlusion data (static count 0), frees its visibility buffer, resets every
    // occlusion index and removes the empty static slots.
    void ClearStaticData();
    // Clears, then, when the occlusion module has baked data, puts static renderer i at handle i
    // (an empty slot for one that is not loaded) and makes the visibility buffer.
    void RebuildStaticData();
    // Asks the next UpdateStaticData for a rebuild. No code of the engine raises it, so the
    // static part stays empty in the player; tests do, with an occlusion stand-in.
    void MarkStaticDataDirty() { m_StaticDataDirty = 1; }
    bool IsStaticDataDirty() const { return m_StaticDataDirty != 0; }

    // A camera's visible indices (static part, dynamic part counted from the static count):
    // marks them seen and sends "OnBecameVisible" to renderers first seen this frame.
    void MarkVisible(const IndexList& staticVisible, const IndexList& dynamicVisible);
    // Once per frame between two frames' rendering: "OnBecameInvisible" to renderers seen in the
    // previous frame and not in this one, the bytes age by a frame, then the queued changes.
    void EndFrameVisibility();
    // Destroys the frame's intermediate renderers.
    void ClearIntermediateRenderers() { m_IntermediateRenderers.Clear(); }
    IntermediateRendererList& GetIntermediateRenderers() { return m_IntermediateRenderers; }

    size_t GetRendererCount() const { return m_Entries.size(); }
    uint32_t GetStaticRendererCount() const { return m_StaticCount; }
    uint32_t GetDynamicRendererCount() const { return static_cast<uint32_t>(m_Entries.size()) - m_StaticCount; }
    // The static part and the dynamic part as culling lists (the dynamic one from the static count on).
    RendererCullData GetStaticRenderers() const;
    RendererCullData GetDynamicRenderers() const;
    RendererSceneEntry& GetEntry(int handle) { return m_Entries[handle]; }
    const RendererSceneEntry& GetEntry(int handle) const { return m_Entries[handle]; }
    RendererSceneEntry* GetEntries() { return m_Entries.data(); }
    // One world box per scene handle; the array moves when entries are added.
    AABB* GetBoundsArray() { return m_Bounds.data(); }
    const AABB& GetBounds(int handle) const { return m_Bounds[handle]; }
    uint8_t* GetVisibilityStates() { return m_Visibility.data(); }
    const OcclusionData* GetOcclusionData() const { return m_OcclusionData; }
    void* GetOcclusionVisibilityBuffer() const { return m_OcclusionVisibility; }
    size_t GetPendingChangeCount() const { return m_PendingChanges.size(); }
    size_t GetRemovedHandleCount() const { return m_RemovedHandles.size(); }

    // Listeners, told in the order they were added; adding one twice or a null one does nothing.
    void AddListener(IRendererSceneListener* listener);
    void RemoveListener(IRendererSceneListener* listener);
    // Tells every listener from the first on; one removed during the walk is not told after.
    void NotifyListeners();
    size_t GetListenerCount() const { return m_Listeners.size(); }

private:
    void SwapEntries(uint32_t a, uint32_t b);
    void StoreHandle(uint32_t handle);

    IntermediateRendererList m_IntermediateRenderers;
    dynamic_array<PendingChange> m_PendingChanges;
    dynamic_array<int32_t> m_RemovedHandles;
    dynamic_array<RendererSceneEntry> m_Entries;
    dynamic_array<AABB> m_Bounds;
    dynamic_array<uint8_t> m_Visibility;
    dynamic_array<IRendererSceneListener*> m_Listeners;
    void* m_OcclusionVisibility = nullptr;
    const OcclusionData* m_OcclusionData = nullptr;
    int32_t m_BusyCounter = 0;
    uint8_t m_StaticDataDirty = 0;
    uint32_t m_StaticCount = 0;
    bool m_RegisteredMarkVisible = false;
};

// The process-wide scene (made by runtime initialisation); tests may install their own.
RendererScene* GetRendererScene();
RendererScene* SetRendererScene(RendererScene* scene);
