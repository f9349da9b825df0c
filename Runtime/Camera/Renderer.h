// Renderer: the component base of every drawable component (mesh, skinned mesh, sprite, trail,
// particle renderers). It joins the object model with the rendering data of BaseRenderer: its
// materials and serialized settings, its membership in the renderer scene, and its transform
// information kept current by the renderer-update table. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Graphics/SortingGroupRegistry.h"

class Transform;

class Renderer : public Component, public BaseRenderer, public ISortingGroupRenderer
{
public:
    // Reflection-probe, light-probe usage and motion vectors start at 1; no scene handle.
    Renderer(MemLabelId label, RendererType type, ObjectCreationMode mode);
    ~Renderer() override;

    const TypeRecord* GetType() const override;
    // Leaves the scene before the derived parts are gone.
    void CleanupOnMainThread() override;
    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(int deactivationMode) override;
    bool SupportsEnabled() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    void SetEnabled(bool enabled) override;

    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    int GetLayer() const override;
    int GetMaterialCount() const override { return static_cast<int>(m_Materials.size()); }
    int32_t GetMaterial(int index) const override;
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
    bool IsInScene() const { return m_SceneHandle != -1; }
    int32_t GetSceneHandle() const { return m_SceneHandle; }
    // The scene moves entries when others leave; only the scene calls this.
    void SetSceneHandleInternal(int32_t handle) { m_SceneHandle = handle; }
    bool IsVisibleInScene() const { return IsVisibleFlagSet() && m_SceneHandle != -1; }

    // The static-batch root's transform when statically batched (when it resolves), else the
    // game object's transform. Null without a game object.
    Transform* GetTransform() const;
    // Brought up to date by the renderer update first.
    const RendererTransformInfo& GetTransformInfo();
    const AABB& GetWorldBounds() { return GetTransformInfo().worldBounds; }
    const AABB& GetLocalBounds() { return GetTransformInfo().localBounds; }
    void UpdateTransformInfo();
    // Marks the transform changed for every renderer system, when in the scene.
    void MarkTransformChanged();

    void SetMaterialCount(int count);
    // The index must be below the material count.
    void SetMaterial(int32_t materialInstanceID, int index);
    const dynamic_array<int32_t>& GetMaterialIDs() const { return m_Materials; }

    int32_t GetSortingLayerID() const { return m_SortingLayerID; }
    int16_t GetSortingLayer() const { return m_SortingLayer; }
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int16_t order);
    void SetSortingLayer(int16_t layerValue);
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

    ONDREL_DECLARE_OBJECT_SERIALIZE(Renderer)

protected:
    void AddToScene();
    void RemoveFromScene();

    dynamic_array<int32_t> m_Materials;
    int32_t m_SceneHandle = -1;
    int32_t m_StaticBatchRoot = 0; // instance id of a Transform
    uint8_t m_Enabled = 1;
    uint8_t m_Renderable = 1;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int16_t m_SortingLayer = 0; // the sorting layer's value
};
