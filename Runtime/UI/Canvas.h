// UI::Canvas: the component that turns a transform subtree into one drawable surface. It keeps
// the elements of the canvas renderers below it in hierarchy order, has them batched on job
// workers and draws the result over the screen (ScreenSpaceOverlay), in front of one camera
// (ScreenSpaceCamera) or as a world object (WorldSpace). Canvases nest; a nested canvas draws
// inside its parent unless it overrides sorting. It also drives the rect transform of a root
// screen-space canvas. Main thread only; the batching jobs read the element list between the
// schedule and the batch fence.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/UI/CanvasBatching.h"
#include "Runtime/UI/CanvasElement.h"

class Camera;
class Material;
class Transform;
class MessageIdentifier;

// Sent through a subtree when canvases may have come, gone or moved in it.
extern MessageIdentifier kCanvasHierarchyChanged;
// Sent through a subtree when a canvas group's effect on it changed.
extern MessageIdentifier kCanvasGroupChanged;

namespace UI
{
class RectTransform;

enum CanvasRenderMode : int32_t
{
    kRenderModeScreenSpaceOverlay = 0,
    kRenderModeScreenSpaceCamera = 1,
    kRenderModeWorldSpace = 2,
};

// Dirty bits of a canvas.
constexpr uint16_t kCanvasDirtyGeometry = 2;
constexpr uint16_t kCanvasDirtyHierarchy = 4;

// Something that refers to a canvas and must hear when it goes away (the intermediate renderers
// of its batches).
class ICanvasUser
{
public:
    virtual void OnCanvasGone() = 0;

protected:
    ~ICanvasUser() = default;
};

class Canvas final : public Behaviour
{
public:
    static constexpr int kClassVersion = 3;

    explicit Canvas(MemLabelId label);
    ~Canvas() override;

    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    // Class start-up: the hierarchy message, the canvas manager and the three change systems.
    static void InitializeClass();
    static void CleanupClass();

    ONDREL_DECLARE_OBJECT_SERIALIZE(Canvas)

    void CleanupOnMainThread() override;
    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void WillDestroyComponent() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Releases the batch data's device geometry; the next update rebuilds everything.
    void ReleaseDeviceGeometry();

    // ---- effective values (read through the hierarchy) ----
    // The root's mode; a ScreenSpaceCamera root whose camera resolves to nothing counts as overlay.
    int GetRenderMode() const;
    int GetStoredRenderMode() const { return m_RenderMode; }
    bool GetPixelPerfect() const;
    int32_t GetSortingLayerID() const;
    int16_t GetSortingOrder() const;
    int16_t GetSortingLayerIndex() const;
    float GetScaleFactor() const;
    float GetReferencePixelsPerUnit() const;
    int8_t GetTargetDisplay() const;
    Camera* GetWorldCamera() const;
    int32_t GetWorldCameraID() const;
    float GetPlaneDistance() const { return m_PlaneDistance; }
    bool GetOverrideSorting() const { return m_OverrideSorting; }
    bool GetOverridePixelPerfect() const { return m_OverridePixelPerfect; }
    bool GetReceivesEvents() const { return m_ReceivesEvents; }
    float GetSortingBucketNormalizedSize() const { return m_SortingBucketNormalizedSize; }
    int32_t GetAdditionalShaderChannels() const { return m_AdditionalShaderChannelsFlag; }
    int16_t GetOwnSortingOrder() const { return m_SortingOrder; }
    int32_t GetOwnSortingLayerID() const { return m_SortingLayerID; }
    float GetOwnScaleFactor() const { return m_ScaleFactor; }
    int8_t GetOwnTargetDisplay() const { return m_TargetDisplay; }
    bool IsRoot() const { return m_ParentCanvas == nullptr; }
    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    Canvas& GetRootCanvas();
    const Canvas& GetRootCanvas() const;
    Canvas& GetSortingRoot();
    const Canvas& GetSortingRoot() const;
    bool IsBeingDestroyed() const { return m_BeingDestroyed; }

    // ---- setters ----
    void SetRenderMode(int mode);
    void SetWorldCamera(int32_t cameraInstanceID);
    void SetScaleFactor(float value);
    void SetReferencePixelsPerUnit(float value);
    void SetPixelPerfect(bool value);
    void SetPlaneDistance(float value);
    void SetOverrideSorting(bool value);
    void SetSortingLayerID(int32_t id);
    void SetSortingOrder(int16_t order);

    // ---- state the module reads ----
    uint16_t GetDirtyFlags() const { return m_DirtyFlags; }
    void SetDirty(uint16_t bits) { m_DirtyFlags |= bits; }
    const Matrix4x4f& GetCanvasMatrix() const { return m_CanvasMatrix; }
    const Matrix4x4f& GetOverlayProjection() const { return m_OverlayProjection; }
    dynamic_array<CanvasElement>& GetElements() { return m_Elements; }
    const dynamic_array<CanvasElement>& GetElements() const { return m_Elements; }
    dynamic_array<CanvasElementHandle*>& GetHandles() { return m_Handles; }
    const dynamic_array<Canvas*>& GetNestedCanvases() const { return m_NestedCanvases; }
    dynamic_array<Canvas*>& GetNestedCanvasesInternal() { return m_NestedCanvases; }
    uint32_t GetVertexTotal() const { return m_VertexTotal; }
    uint32_t GetIndexTotal() const { return m_IndexTotal; }
    // Adds the difference between a renderer's new and old contribution (never below zero).
    void UpdateTotals(uint32_t oldVertices, uint32_t newVertices, uint32_t oldIndices, uint32_t newIndices);
    CanvasBatchData& GetBatchData() { return m_BatchData; }
    const CanvasBatchData& GetBatchData() const { return m_BatchData; }
    float GetOrderIndex() const { return m_OrderIndex; }
    float GetInheritedAlpha() const { return m_InheritedAlpha; }
    // The batch fence, which also guards the element list.
    void SyncBatchFence();

    // ---- algorithms ----
    // Looks for the nearest enclosing canvas and moves this one between the lists when it changed.
    void FindParentCanvas();
    // Root rect-transform update (with the nested canvases).
    void UpdateCanvasRectTransform(bool placeCameraCanvas);
    // Places a ScreenSpaceCamera root in front of its camera.
    void PlaceCanvasInFrontOfCamera();
    // The element list again, when dirty bit 4 is set.
    void UpdateHierarchy();
    // The per-frame update of this canvas and its nested canvases (Canvas::UpdateCanvas).
    void UpdateCanvas(bool updateRectTransform);
    // Draws this canvas and its nested canvases over the screen.
    void DrawOverlay();
    // Whether any sub-batch of the batch clips.
    bool BatchNeedsClipping(const CanvasBatch& batch) const;
    void DrawBatch(const CanvasBatch& batch);
    // One intermediate renderer per batch for the camera.
    void AddIntermediateRenderers(Camera& camera, int& counter);
    // The union of this canvas's and its nested canvases' geometry bounds, in canvas space.
    const CanvasBounds& GetCanvasBounds();
    void MarkBoundsDirtyUpwards();
    // The depth grid's smallest cell from the rect transform's rect (120 without one).
    int32_t GetSortingBucketCount();
    void RecomputeCanvasMatrix();
    // Drops every element (mesh references released, handles detached, totals zeroed).
    void DetachAllHandles();
    // The nested order (layer unless overlay, effective order, order index with -1 last).
    void SortNestedCanvases();
    // Hands out absolute depths from this canvas down.
    void AssignDepths(int& counter);
    // A strict weak order of nested canvases for SortNestedCanvases.
    static bool NestedCanvasLess(const Canvas* a, const Canvas* b, bool compareLayers);

    // The 64-bit sorting data of this canvas's intermediate renderers: the 20 top bits set, then
    // the layer index shifted up 16 with the word's top bit flipped, or'ed with order + 0x8000.
    uint64_t GetIntermediateRendererSortingKey() const;
    static uint64_t MakeSortingKey(int16_t layerIndex, int16_t order);

    void AddUser(ICanvasUser* user);
    void RemoveUser(ICanvasUser* user);

    Transform* GetTransformPtr() const;
    RectTransform* GetRectTransform() const;

    // Process-wide default materials, made once.
    static Material* GetDefaultCanvasMaterial();
    static Material* GetETC1SupportedCanvasMaterial();
    // Forgets the cached defaults (they are destroyed with the other objects).
    static void ForgetDefaultMaterials();

private:
    friend class CanvasManager;
    void SetParentCanvas(Canvas* parent);
    void EnterPlace();
    void LeavePlace();
    void CacheSortingLayerIndex();
    void ApplyLoadedChanges();
    void UpdateCanvasRectTransformSelf(bool placeCameraCanvas);
    void AppendPlaceholder(Canvas& nested);
    void WalkForHierarchy(Transform& transform, float& counter);
    void DrawBatchesOf(Canvas& canvas);
    void AddRenderersOf(Canvas& canvas, Camera& camera, int& counter);

    int32_t m_RenderMode = kRenderModeWorldSpace;
    int32_t m_Camera = 0;
    Matrix4x4f m_OverlayProjection = MathConstants::Identity4x4();
    Matrix4x4f m_CanvasMatrix = MathConstants::Identity4x4();
    dynamic_array<CanvasElementHandle*> m_Handles;
    dynamic_array<CanvasElement> m_Elements;
    uint32_t m_VertexTotal = 0;
    uint32_t m_IndexTotal = 0;
    uint16_t m_DirtyFlags = 0;
    CanvasBatchData m_BatchData;
    Canvas* m_ParentCanvas = nullptr;
    float m_OrderIndex = 0.0f;
    float m_ScaleFactor = 1.0f;
    float m_ReferencePixelsPerUnit = 100.0f;
    bool m_PixelPerfect = false;
    bool m_OverridePixelPerfect = false;
    bool m_ReceivesEvents = true;
    float m_PlaneDistance = 100.0f;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int8_t m_TargetDisplay = 0;
    bool m_OverrideSorting = false;
    CanvasBounds m_Bounds;
    bool m_BoundsDirty = true;
    float m_SortingBucketNormalizedSize = 0.0f;
    bool m_BeingDestroyed = false;
    int32_t m_AdditionalShaderChannelsFlag = 0;
    float m_LastPlaneDistance = 100.0f;
    bool m_LastPixelPerfect = false;
    bool m_LastOverrideSorting = false;
    float m_LastBucketSize = 0.0f;
    int16_t m_SortingLayerIndex = 0;
    dynamic_array<Canvas*> m_NestedCanvases;
    dynamic_array<ICanvasUser*> m_Users;
    float m_InheritedAlpha = 1.0f;
};

// The group-alpha walk: from `start` towards the root, stopping before `stop`, multiplying the
// alphas of enabled canvas groups; a group that ignores parent groups ends the walk at once.
// Without such a group the product is multiplied by `factor`.
float ComputeGroupAlpha(Transform* start, Transform* stop, float factor);
} // namespace UI
