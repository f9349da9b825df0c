/*
 * Holds the registry of renderer entries as three arrays in which one index, the scene handle,
 * addresses an entry, its box and its visibility byte. Adding appends and removing a dynamic entry
 * fills the hole from the end; while the busy counter is raised both are only queued, and
 * ApplyPendingChanges replays them. In a frame, UpdateStaticData comes before a camera's culling,
 * the after-culling callback leads to MarkVisible, and EndFrameVisibility ages the bytes.
 * RebuildStaticData reorders the arrays so that the occlusion data's renderers take the first
 * handles, which they then keep.
 */
#include "Runtime/Camera/RendererScene.h"

#include <algorithm>
#include <utility>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Interfaces/ICullingModule.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
RendererScene* g_RendererScene = nullptr;

void MarkVisibleAfterCulling(const void* userData, const IndexList* visible, const RendererCullData*)
{
    // Each scene registers itself as userData, so with two scenes alive this runs once for each.
    // The cast is allowed because the registered object is not const.
    RendererScene& scene = *static_cast<RendererScene*>(const_cast<void*>(userData));
    // The culling read the installed scene's lists; another scene (one a test set aside) keeps
    // its bytes.
    if (&scene != GetRendererScene())
        return;
    scene.MarkVisible(visible[kStaticRendererList], visible[kDynamicRendererList]);
}

// Kept apart from g_RendererScene, which may point to another scene by the time of cleanup: only
// the scene made here is destroyed.
RendererScene* g_OwnedScene = nullptr;

void CreateProcessRendererScene(void*)
{
    if (GetRendererScene() != nullptr)
        return;
    g_OwnedScene = ONDREL_NEW(RendererScene, kMemRenderer)();
    SetRendererScene(g_OwnedScene);
}

void DestroyProcessRendererScene(void*)
{
    if (g_OwnedScene == nullptr)
        return;
    g_OwnedScene->ClearStaticData();
    g_OwnedScene->ClearIntermediateRenderers();
    if (GetRendererScene() == g_OwnedScene)
        SetRendererScene(nullptr);
    ONDREL_DELETE(g_OwnedScene, kMemRenderer);
    g_OwnedScene = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_RendererSceneRegistration(&CreateProcessRendererScene, &DestroyProcessRendererScene);

// Every entry of the scene holds a Renderer component (intermediate renderers have their own lists).
Renderer* AsRenderer(BaseRenderer* renderer)
{
    return static_cast<Renderer*>(renderer);
}
} // namespace

void RendererScene::AddListener(IRendererSceneListener* listener)
{
    if (listener == nullptr || std::find(m_Listeners.begin(), m_Listeners.end(), listener) != m_Listeners.end())
        return;
    m_Listeners.push_back(listener);
}

void RendererScene::RemoveListener(IRendererSceneListener* listener)
{
    auto it = std::find(m_Listeners.begin(), m_Listeners.end(), listener);
    if (it != m_Listeners.end())
        m_Listeners.erase(it);
}

void RendererScene::NotifyListeners()
{
    // A listener may remove itself or another one while it is told: walk a copy and skip those
    // that have left.
    dynamic_array<IRendererSceneListener*> listeners(m_Listeners);
    // A listener added during the walk is not in the copy and hears only of the next change.
    // Leavers are found by comparing pointers, without touching the object.
    for (IRendererSceneListener* listener : listeners)
        if (std::find(m_Listeners.begin(), m_Listeners.end(), listener) != m_Listeners.end())
            listener->OnRendererSceneChanged();
}

RendererScene* GetRendererScene()
{
    return g_RendererScene;
}

RendererScene* SetRendererScene(RendererScene* scene)
{
    RendererScene* previous = g_RendererScene;
    g_RendererScene = scene;
    return previous;
}

RendererScene::RendererScene()
    : m_PendingChanges(kMemDynamicArray), m_RemovedHandles(kMemDynamicArray), m_Entries(kMemRenderer), m_Bounds(kMemRenderer),
      m_Visibility(kMemRenderer)
{
    m_RegisteredMarkVisible = EngineCallbackLists::Get().afterCameraCulling.Register(&MarkVisibleAfterCulling, this);
}

RendererScene::~RendererScene()
{
    if (m_RegisteredMarkVisible)
        EngineCallbackLists::Get().afterCameraCulling.Unregister(&MarkVisibleAfterCulling, this);
    ClearStaticData();
    ClearIntermediateRenderers();
    // Renderers still queued would otherwise keep an index into a queue that is gone.
    for (const PendingChange& change : m_PendingChanges)
    {
        if (change.renderer != nullptr)
            change.renderer->m_ScenePendingIndex = -1;
    }
}

// ---- adding and removing -----------------------------------------------------------------------

int RendererScene::AddRenderer(Renderer& renderer)
{
    if (!IsBusy())
        return AddEntry(&renderer, renderer.GetLayer());
    // One pending change per renderer, found through the renderer's own index.
    int32_t index = renderer.m_ScenePendingIndex;
    // The stored index counts only if its slot still names this renderer, as the queue may have
    // been taken out since. A second call while busy thus reuses the slot.
    if (index < 0 || static_cast<size_t>(index) >= m_PendingChanges.size() || m_PendingChanges[index].renderer != &renderer)
    {
        index = static_cast<int32_t>(m_PendingChanges.size());
        m_PendingChanges.push_back(PendingChange{&renderer, 1});
        renderer.m_ScenePendingIndex = index;
    }
    PendingChange& change = m_PendingChanges[index];
    change.add = 1;
    // The renderer's old entry waits for its removal: it is added again after that.
    const int32_t removed = renderer.m_SceneRemovedHandle;
    // An add of 0 means "after the removals". If entry 7 is marked for removal and its renderer
    // comes back in the same busy stretch, ApplyPendingChanges first drops entry 7 and then calls
    // UpdateSceneMembership.
    if (removed >= 0 && static_cast<size_t>(removed) < m_Entries.size() && m_Entries[removed].renderer == &renderer &&
        (m_Entries[removed].cullingFlags & RendererSceneEntry::kRemovedWhileBusyBit) != 0)
        change.add = 0;
    return -1;
}

// The three arrays grow together, which keeps one handle valid for all of them. Growing can move
// them, so pointers and references to entries do not survive this call.
int RendererScene::AddEntry(BaseRenderer* renderer, int layer)
{
    const int handle = static_cast<int>(m_Entries.size());
    RendererSceneEntry entry;
    entry.renderer = renderer;
    entry.layer = layer;
    m_Entries.push_back(entry);
    m_Bounds.push_back(AABB::zero);
    m_Visibility.push_back(0);
    return handle;
}

BaseRenderer* RendererScene::RemoveRenderer(int handle)
{
    if (handle < 0 || static_cast<size_t>(handle) >= m_Entries.size())
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }
    RendererSceneEntry& entry = m_Entries[handle];
    BaseRenderer* result = entry.renderer;
    if (IsBusy())
    {
        // Already queued: a second push would have the handle removed twice, the second time
        // hitting whichever entry had been moved into it.
        if ((entry.cullingFlags & RendererSceneEntry::kRemovedWhileBusyBit) != 0)
            return result;
        if (Renderer* renderer = AsRenderer(result))
        {
            const int32_t pending = renderer->m_ScenePendingIndex;
            if (pending >= 0 && static_cast<size_t>(pending) < m_PendingChanges.size() && m_PendingChanges[pending].renderer == renderer)
                m_PendingChanges[pending].renderer = nullptr;
            renderer->m_ScenePendingIndex = -1;
            // Lets AddRenderer and CancelPendingRenderer find the entry, which keeps naming the
            // renderer until the removal is applied.
            renderer->m_SceneRemovedHandle = handle;
        }
        entry.cullingFlags |= RendererSceneEntry::kRemovedWhileBusyBit;
        m_RemovedHandles.push_back(handle);
        return result;
    }
    if (static_cast<uint32_t>(handle) < m_StaticCount)
    {
        // Static slots keep their place: the occlusion data addresses them by position.
        m_Visibility[handle] = 0;
        entry.renderer = nullptr;
        return result;
    }
    const int last = static_cast<int>(m_Entries.size()) - 1;
    // With 5 entries, removing handle 1 copies entry 4 into slot 1, tells its renderer about
    // handle 1 and shrinks the arrays to 4. The last entry is a dynamic one, since handle itself
    // is not below m_StaticCount.
    if (handle != last)
    {
        m_Entries[handle] = m_Entries[last];
        m_Bounds[handle] = m_Bounds[last];
        m_Visibility[handle] = m_Visibility[last];
        StoreHandle(static_cast<uint32_t>(handle));
    }
    m_Entries.pop_back();
    m_Bounds.pop_back();
    m_Visibility.pop_back();
    return result;
}

void RendererScene::CancelPendingRenderer(Renderer& renderer)
{
    const int32_t pending = renderer.m_ScenePendingIndex;
    // Set to null and not erased, because the other renderers' m_ScenePendingIndex values are
    // positions in this queue.
    if (pending >= 0 && static_cast<size_t>(pending) < m_PendingChanges.size() && m_PendingChanges[pending].renderer == &renderer)
        m_PendingChanges[pending].renderer = nullptr;
    renderer.m_ScenePendingIndex = -1;
    const int32_t removed = renderer.m_SceneRemovedHandle;
    if (removed >= 0 && static_cast<size_t>(removed) < m_Entries.size() && m_Entries[removed].renderer == &renderer)
        m_Entries[removed].renderer = nullptr;
    renderer.m_SceneRemovedHandle = -1;
}

void RendererScene::ApplyPendingChanges()
{
    if (IsBusy())
        return;
    // Taken out first: a renderer that joins may set off changes of its own.
    dynamic_array<PendingChange> changes(kMemDynamicArray);
    std::swap(changes, m_PendingChanges);
    // The indices pointed into the queue just taken out, so all are reset before the first
    // renderer runs code that may queue again.
    for (const PendingChange& change : changes)
    {
        if (change.renderer != nullptr)
            change.renderer->m_ScenePendingIndex = -1;
    }
    for (const PendingChange& change : changes)
    {
        if (change.add != 0 && change.renderer != nullptr)
            change.renderer->UpdateSceneMembership();
    }
    if (!m_RemovedHandles.empty())
    {
        dynamic_array<int32_t> removed(kMemDynamicArray);
        std::swap(removed, m_RemovedHandles);
        std::sort(removed.begin(), removed.end());
        // Highest first: the swap with the last entry never moves an entry still to be removed.
        for (size_t i = removed.size(); i-- > 0;)
        {
            // Example with 6 entries and handles 2 and 5: 5 is popped, then entry 4 fills slot 2.
            // Starting with 2 would move the marked entry 5 into slot 2, and handle 5 would then
            // be out of range.
            const int32_t handle = removed[i];
            if (static_cast<size_t>(handle) >= m_Entries.size())
                continue;
            RendererSceneEntry& entry = m_Entries[handle];
            // A static slot stays in the array after its removal, and ClearStaticData later sweeps
            // only empty slots without this bit.
            entry.cullingFlags &= ~RendererSceneEntry::kRemovedWhileBusyBit;
            if (Renderer* renderer = AsRenderer(entry.renderer))
                renderer->m_SceneRemovedHandle = -1;
            RemoveRenderer(handle);
        }
    }
    for (const PendingChange& change : changes)
    {
        if (change.add == 0 && change.renderer != nullptr)
            change.renderer->UpdateSceneMembership();
    }
}

// ---- visibility --------------------------------------------------------------------------------

void RendererScene::MarkVisible(const IndexList& staticVisible, const IndexList& dynamicVisible)
{
    const uint32_t count = static_cast<uint32_t>(m_Visibility.size());
    for (int32_t i = 0; i < staticVisible.size; ++i)
    {
        const uint32_t index = static_cast<uint32_t>(staticVisible.indices[i]);
        if (index < m_StaticCount)
            m_Visibility[index] |= kRendererSeenThisFrame;
    }
    for (int32_t i = 0; i < dynamicVisible.size; ++i)
    {
        // Added in 64 bits: with 10 static entries, index -1 would wrap to 9 in 32 bits and mark a
        // static slot.
        const uint64_t index = uint64_t(m_StaticCount) + static_cast<uint32_t>(dynamicVisible.indices[i]);
        if (index < count)
            m_Visibility[index] |= kRendererSeenThisFrame;
    }
    SetBusy(true);
    // The messages may queue changes, never move entries: the size is fixed while busy.
    for (uint32_t i = 0; i < m_Entries.size(); ++i)
    {
        // Exactly 1 means seen now, not seen in the last frame and not yet told. 3 was visible
        // before; 5 was told after an earlier camera of this frame.
        if (m_Visibility[i] != kRendererSeenThisFrame)
            continue;
        const RendererSceneEntry& entry = m_Entries[i];
        // A removed entry's renderer may already be gone.
        if (entry.renderer == nullptr || (entry.cullingFlags & RendererSceneEntry::kRemovedWhileBusyBit) != 0)
            continue;
        m_Visibility[i] |= kRendererBecameVisibleSent;
        entry.renderer->RendererBecameVisible();
    }
    SetBusy(false);
}

void RendererScene::EndFrameVisibility()
{
    SetBusy(true);
    for (uint32_t i = 0; i < m_Entries.size(); ++i)
    {
        const uint8_t state = m_Visibility[i];
        // Only the seen bit moves on: 1, 3 and 5 become 2, while 2 and 0 become 0. A state of
        // exactly 2 was seen last frame but not in this one.
        m_Visibility[i] = static_cast<uint8_t>((state & kRendererSeenThisFrame) << 1);
        if (state != kRendererSeenLastFrame)
            continue;
        const RendererSceneEntry& entry = m_Entries[i];
        if (entry.renderer != nullptr && (entry.cullingFlags & RendererSceneEntry::kRemovedWhileBusyBit) == 0)
            entry.renderer->RendererBecameInvisible();
    }
    SetBusy(false);
    ApplyPendingChanges();
}

// ---- static part -------------------------------------------------------------------------------

void RendererScene::UpdateStaticData()
{
    ApplyPendingChanges();
    if (m_StaticDataDirty == 0)
        return;
    // Lowered before the rebuild, so a request made while it runs is kept for the next call.
    m_StaticDataDirty = 0;
    RebuildStaticData();
}

void RendererScene::ClearStaticData()
{
    ICullingModule* module = GetCullingModuleInterface();
    if (m_OcclusionVisibility != nullptr && module != nullptr)
        module->DestroyVisibilityBuffer(m_OcclusionVisibility);
    m_OcclusionVisibility = nullptr;
    m_OcclusionData = nullptr;
    // Has to be 0 before the sweep below: RemoveRenderer would otherwise only empty a static slot
    // again and not shrink the arrays.
    m_StaticCount = 0;
    for (RendererSceneEntry& entry : m_Entries)
        entry.staticOcclusionIndex = -1;
    if (module != nullptr)
        module->ResetOcclusionObjectIndices();
    // Only now, with no static part left, may a swap move entries into the former static slots.
    for (size_t i = 0; i < m_Entries.size();)
    {
        if (m_Entries[i].renderer == nullptr && (m_Entries[i].cullingFlags & RendererSceneEntry::kRemovedWhileBusyBit) == 0)
        {
            const size_t before = m_Entries.size();
            // If the arrays shrank, the former last entry may now sit in slot i, so i is examined
            // again. While busy the entry is only marked and the walk goes on.
            RemoveRenderer(static_cast<int>(i));
            if (m_Entries.size() < before)
                continue;
        }
        ++i;
    }
}

void RendererScene::RebuildStaticData()
{
    ClearStaticData();
    ICullingModule* module = GetCullingModuleInterface();
    const OcclusionData* data = module != nullptr ? module->GetOcclusionData() : nullptr;
    if (data == nullptr)
        return;
    const int staticCount = module->GetStaticRendererCount(*data);
    const int tableSize = module->GetRendererTableSize(*data);
    if (staticCount <= 0)
        return;
    dynamic_array<int32_t> table(kMemTempAlloc);
    table.resize_initialized(tableSize > 0 ? static_cast<size_t>(tableSize) : 0, 0);
    if (tableSize > 0)
        module->FillRendererTable(*data, table.data(), tableSize);

    InstanceIDMap* objects = GetInstanceIDMap();
    // Each index below staticCount is given to exactly one entry. A slot outside the table, an id
    // of 0, an object that is not found or a renderer already claimed by an earlier index leads to
    // an empty entry, so no position is left open.
    for (int i = 0; i < staticCount; ++i)
    {
        const int slot = module->GetStaticRendererSlot(*data, i);
        const int32_t id = slot >= 0 && slot < tableSize ? table[slot] : 0;
        Object* object = id != 0 && objects != nullptr ? objects->Find(id) : nullptr;
        Renderer* renderer = object != nullptr && object->IsDerivedFrom(&ClassType::Renderer) ? static_cast<Renderer*>(object) : nullptr;
        const int32_t handle = renderer != nullptr ? renderer->GetSceneHandle() : -1;
        if (handle >= 0 && static_cast<size_t>(handle) < m_Entries.size() && m_Entries[handle].renderer == renderer &&
            m_Entries[handle].staticOcclusionIndex == -1)
            m_Entries[handle].staticOcclusionIndex = i;
        else
            m_Entries[AddEntry(nullptr, 0)].staticOcclusionIndex = i;
    }

    // Where each entry goes: static renderer i to handle i, the others after them in their order.
    const uint32_t count = static_cast<uint32_t>(m_Entries.size());
    dynamic_array<uint32_t> target(kMemTempAlloc);
    target.resize_uninitialized(count);
    uint32_t nextDynamic = static_cast<uint32_t>(staticCount);
    for (uint32_t k = 0; k < count; ++k)
    {
        const int32_t index = m_Entries[k].staticOcclusionIndex;
        target[k] = index >= 0 ? static_cast<uint32_t>(index) : nextDynamic++;
    }
    // Follows the cycles of the permutation in place. Entries A, B, C, D with static indices -1,
    // 1, -1, 0 and a staticCount of 2 get targets 2, 1, 3, 0; swapping slots 0 and 2, then 0 and
    // 3, yields D, B, A, C. Each swap puts at least one entry where it belongs, so the loop ends.
    for (uint32_t k = 0; k < count; ++k)
    {
        while (target[k] != k)
        {
            const uint32_t t = target[k];
            SwapEntries(k, t);
            std::swap(target[k], target[t]);
        }
    }
    // SwapEntries does not tell the renderers, so the handles are written once the order is final.
    for (uint32_t k = 0; k < count; ++k)
        StoreHandle(k);
    m_StaticCount = static_cast<uint32_t>(staticCount);
    m_OcclusionData = data;
    m_OcclusionVisibility = module->CreateVisibilityBuffer(*data);
}

void RendererScene::SwapEntries(uint32_t a, uint32_t b)
{
    std::swap(m_Entries[a], m_Entries[b]);
    std::swap(m_Bounds[a], m_Bounds[b]);
    std::swap(m_Visibility[a], m_Visibility[b]);
}

void RendererScene::StoreHandle(uint32_t handle)
{
    if (Renderer* renderer = AsRenderer(m_Entries[handle].renderer))
        renderer->SetSceneHandleInternal(static_cast<int32_t>(handle));
}

RendererCullData RendererScene::GetStaticRenderers() const
{
    // Points straight into the arrays, so the view is stale once an entry is added or removed.
    return RendererCullData{m_Entries.data(), m_Bounds.data(), m_StaticCount};
}

RendererCullData RendererScene::GetDynamicRenderers() const
{
    // Indices found in this view start at 0; MarkVisible adds m_StaticCount back, so with 10
    // static entries index 3 is handle 13.
    return RendererCullData{m_Entries.data() + m_StaticCount, m_Bounds.data() + m_StaticCount, GetDynamicRendererCount()};
}
