// Renderer: the component base of every drawable component (mesh, skinned mesh, sprite, trail,
// particle renderers). It joins the object model with the rendering data of BaseRenderer: its
// materials, per-renderer property sheet and serialized settings, its membership in the renderer
// scene (in it exactly while enabled, renderable and on an active game object), the
// became-visible and became-invisible messages, and its transform information kept current by
// the renderer-update table. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Graphics/SortingGroupRegistry.h"

class LODGroup;
class Material;
class MessageIdentifier;
class RendererScene;
class Transform;

// Script messages of renderers: sent to the game object when a camera first sees the renderer
// and after the first frame in which none did. "OnWillRenderObject" is the culling's message; the
// scene entry records whether the game object handles it.
extern MessageIdentifier kBecameVisible;
extern MessageIdentifier kBecameInvisible;
extern MessageIdentifier kWillRenderObject;

// Listener events a renderer sends to the listeners registered on it.
enum RendererEvent : int
{
    kRendererBecameVisibleEvent = 0,
    kRendererBecameInvisibleEvent = 1,
};

// Sorting key of a sorting order and sorting-layer value: (order + 32768) in the low half,
// (layer value + 32768) in the high half.
constexpr uint32_t MakeRendererSortingKey(int16_t sortingOrder, int16_t sortingLayer)
{
    return static_cast<uint32_t>(static_cast<int32_t>(sortingOrder) + 32768) |
        (static_cast<uint32_t>(static_cast<int32_t>(sortingLayer) + 32768) << 16);
}

// No component of the bounds is infinite or NaN.
bool IsFiniteBounds(const AABB& bounds);

class Renderer : public Component, public BaseRenderer, public ISortingGroupRenderer
{
public:
    // Reflection-probe, light-probe usage and motion vectors start at 1; no scene handle.
    Renderer(MemLabelId label, RendererType type, ObjectCreationMode mode);
    // Releases the property sheet; a change still queued in the scene is cancelled.
    ~Renderer() override;

    const TypeRecord* GetType() const override;
    // Leaves its LOD group and the scene (or cancels a queued addition).
    void CleanupOnMainThread() override;
    void AfterLoad(int mode) override;
    // "subMeshCount" of the static batch info at most the material count.
    void CheckConsistency() override;
    // One material slot.
    void Reset() override;
    // Refreshes whether the game object handles "OnWillRenderObject" in the scene entry.
    void SupportedMessagesDidChange(uint32_t mask) override;
    // The game object leaves the scene: the renderer leaves it (or cancels a queued addition).
    void Deactivate(int deactivationMode) override;
    bool SupportsEnabled() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    void SetEnabled(bool enabled) override;

    // Visible bit, listener event 0, then "OnBecameVisible" to the game object.
    void RendererBecameVisible() override;
    // Clears the bit, "OnBecameInvisible", then listener event 1.
    void RendererBecameInvisible() override;
    int GetLayer() const override;
    int GetMaterialCount() const override { return static_cast<int>(m_Materials.size()); }
    int32_t GetMaterial(int index) const override;
    // Through the static batch info: min(index, subMeshCount - 1) + firstSubMesh when batched.
    int GetSubsetIndex(int materialIndex) const override;

    // Hooks a subclass overrides: after the renderer entered the scene, and as it leaves it.
    virtual void AddedToScene() {}
    virtual void RemovedFromScene() {}

    // Joins or leaves the scene to match enabled, renderable and the owner's activity.
    void UpdateSceneMembership();
    // Membership, then the sorting key, then the scene entry's shadow and occludee fields.
    void RefreshSceneState();
    // A second switch subclasses use to leave the scene while they have nothing to draw.
    void SetRenderable(bool renderable);
    bool IsRenderableSwitchOn() const { return m_Renderable != 0; }
    bool IsInScene() const { return m_SceneHandle != -1; }
    int32_t GetSceneHandle() const { return m_SceneHandle; }
    // The scene moves entries when others leave; only the scene calls this.
    void SetSceneHandleInternal(int32_t handle) { m_SceneHandle = handle; }
    bool IsVisibleInScene() const { return IsVisibleFlagSet() && m_SceneHandle != -1; }

    // The static-batch root's transform when statically batched (when it resolves), else the
    // game object's transform. Null without a game object.
    Transform* GetTransform() const;
    // For a statically batched renderer its batch root (the identity transform when it has none),
    // else its own transform.
    Transform* GetTransformForRendering() const;
    // Brought up to date by the renderer update first.
    const RendererTransformInfo& GetTransformInfo();
    const AABB& GetWorldBounds() { return GetTransformInfo().worldBounds; }
    const AABB& GetLocalBounds() { return GetTransformInfo().localBounds; }
    void UpdateTransformInfo();
    // Marks the transform changed for every renderer system, when in the scene.
    void MarkTransformChanged();

    // Resizes the list (new slots 0); "subMeshCount" follows it down. Nothing for the same count.
    void SetMaterialCount(int count);
    // The index must be below the material count.
    void SetMaterial(int32_t materialInstanceID, int index);
    const dynamic_array<int32_t>& GetMaterialIDs() const { return m_Materials; }
    // The renderer's own copy of the material at the index (stored there, the list grown to
    // hold it); null for a negative index.
    Material* GetMaterialInstance(int index, bool quiet);

    // The per-renderer property sheet to write: made on first use, copied first while shared.
    ShaderPropertySheet& GetCustomProperties();
    void ClearCustomProperties();
    void ClearStaticBatchInfo();
    void SetStaticBatchInfo(const StaticBatchInfo& info) { m_StaticBatchInfo = info; }
    void SetStaticBatchRoot(int32_t transformInstanceID) { m_StaticBatchRoot = transformInstanceID; }

    // The LOD group listing the renderer (set by LOD groups), and the levels that list it.
    LODGroup* GetLODGroup() const { return m_LODGroup; }
    uint8_t GetLODMask() const { return m_LODGroup != nullptr ? m_LODMask : 0; }

    int32_t GetSortingLayerID() const { return m_SortingLayerID; }
    int16_t GetSortingLayer() const { return m_SortingLayer; }
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int16_t order);
    void SetSortingLayer(int16_t layerValue);
    // The unique id of the sorting layer whose value is "m_SortingLayer"; 0 when out of range.
    uint32_t GetSortingLayerUniqueID() const;
    // Recomputes the packed sorting key; refreshes the sorting group when the renderer has one.
    void UpdateSortingKey();

    // What the sorting-group registry reads and writes: one index, the sorting-group word's.
    int GetSortingGroupIndexCount() const override { return 1; }
    uint32_t GetSortingGroupIndex(int) const override { return BaseRenderer::GetSortingGroupIndex(); }
    void SetSortingGroupIndex(int, uint32_t index) override { BaseRenderer::SetSortingGroupIndex(index); }
    GameObject* GetSortingGroupGameObject() const override { return m_GameObject; }

    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();
    // The hierarchy-change system whose parent changes clear renderers' sorting groups; -1 none.
    static int GetParentHierarchySystem();
    // The hidden transform statically batched renderers without a root draw with.
    static Transform* GetIdentityTransform();
    // Game objects with renderers in the scene, and how many each has there.
    static size_t GetGameObjectsInSceneCount();
    static int GetRenderersInSceneCount(const GameObject& gameObject);
    // Every live renderer, in the scene or not, in no particular order, for walks that must
    // reach each one (lightmap index shifts) without searching the object map. The scope holds
    // the list's lock (the loading thread makes renderers too): renderers made or destroyed on
    // other threads meanwhile wait, and the walk itself must make or destroy none.
    class LiveRenderers
    {
    public:
        LiveRenderers();
        ~LiveRenderers();
        LiveRenderers(const LiveRenderers&) = delete;
        LiveRenderers& operator=(const LiveRenderers&) = delete;
        Renderer* const* begin() const { return m_Begin; }
        Renderer* const* end() const { return m_End; }
        size_t size() const { return static_cast<size_t>(m_End - m_Begin); }
    private:
        Renderer* const* m_Begin = nullptr;
        Renderer* const* m_End = nullptr;
    };

    ONDREL_DECLARE_OBJECT_SERIALIZE(Renderer)

protected:
    void AddToScene();
    void RemoveFromScene();
    // The scene entry's bit 28: the game object handles "OnWillRenderObject".
    void RefreshWillRenderObjectBit();

    dynamic_array<int32_t> m_Materials;
    int32_t m_SceneHandle = -1;
    int32_t m_StaticBatchRoot = 0; // instance id of a Transform
    LODGroup* m_LODGroup = nullptr;
    uint8_t m_Enabled = 1;
    uint8_t m_Renderable = 1;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int16_t m_SortingLayer = 0; // the sorting layer's value
    uint8_t m_LODMask = 0;

private:
    friend class RendererScene;
    // The scene's bookkeeping of changes queued while it is busy: the index of this renderer's
    // queued change, and the handle of its entry whose removal is queued (-1 for none).
    int32_t m_ScenePendingIndex = -1;
    int32_t m_SceneRemovedHandle = -1;
    // Position in the list of live renderers.
    int32_t m_LiveIndex = -1;
};
