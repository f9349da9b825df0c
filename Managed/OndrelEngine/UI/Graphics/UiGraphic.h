// OndrelEngine.UI.UiGraphic: the abstract base of everything the UI library draws. It owns the
// element's colour and material choice, caches its rect transform, canvas renderer and canvas,
// records what must be rebuilt and, at the render rebuild, generates the mesh and hands mesh,
// material and texture to the canvas renderer. A property change only marks the graphic dirty and
// queues it with CanvasRebuildQueue. It registers in GraphicCanvasTable for the raycaster, answers
// the raycaster's final hit test, and fades the renderer's tint with colour tweens. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Material.h"
#include "Managed/OndrelEngine/CoreModule/Mesh.h"
#include "Managed/OndrelEngine/CoreModule/RectTransform.h"
#include "Managed/OndrelEngine/CoreModule/Texture.h"
#include "Managed/OndrelEngine/UI/Core/CanvasRebuildQueue.h"
#include "Managed/OndrelEngine/UI/Core/Tweens.h"
#include "Managed/OndrelEngine/UI/Core/UiComponent.h"
#include "Managed/OndrelEngine/UI/Graphics/VertexHelper.h"
#include "Managed/OndrelEngine/UIModule/Canvas.h"
#include "Managed/OndrelEngine/UIModule/CanvasGroup.h"
#include "Managed/OndrelEngine/UIModule/CanvasRenderer.h"

namespace OndrelEngine::UI
{
// A component that substitutes the material a graphic renders with.
class MaterialModifier : public virtual mr::Interface
{
public:
    virtual mr::Ref<Material> ModifyMaterial(mr::Ref<Material> baseMaterial) = 0;
};

// A mesh effect: reworks a graphic's mesh after the graphic generated it.
class IMeshModifier : public virtual mr::Interface
{
public:
    virtual void ModifyLegacyMesh(mr::Ref<Mesh> mesh) = 0;
    virtual void ModifyMesh(mr::Ref<VertexHelper> builder) = 0;
};

class UiGraphic : public UiComponent, public CanvasRebuildElement
{
    MR_CLASS(UiGraphic, UiComponent)
public:
    using DirtyCallback = System::Action<>;

    mr::Ref<Material> materialOverride;
    Color color;
    bool receivesRaycasts;
    mr::Ref<RectTransform> cachedRectTransform;
    mr::Ref<CanvasRenderer> cachedCanvasRenderer;
    mr::Ref<Canvas> cachedCanvas;
    bool geometryDirty;
    bool materialDirty;
    mr::Ref<DirtyCallback> layoutDirtyCallback;
    mr::Ref<DirtyCallback> geometryDirtyCallback;
    mr::Ref<DirtyCallback> materialDirtyCallback;
    mr::Ref<TweenRunner<ColorTween>> colorTweenRunner;
    bool useLegacyMeshPath;

    struct Statics
    {
        mr::Ref<Material> defaultGraphicMaterial;
        mr::Ref<Texture2D> whiteTexture;
        mr::Ref<Mesh> workMesh;
        mr::Ref<VertexHelper> sharedMeshBuilder;
    };
    MR_STATICS(Statics)

public:
    static void cctor();
    void ctor();

    // Virtual operations, in slot order after those of UiComponent.
    virtual Color get_color() { return color; }
    virtual void set_color(Color value);
    virtual bool get_receivesRaycasts() { return receivesRaycasts; }
    virtual void set_receivesRaycasts(bool value) { receivesRaycasts = value; }
    virtual void MarkAllDirty();
    virtual void MarkLayoutDirty();
    virtual void MarkGeometryDirty();
    virtual void MarkMaterialDirty();
    virtual mr::Ref<Material> get_defaultMaterial() { return get_defaultGraphicMaterial(); }
    virtual mr::Ref<Material> get_material();
    virtual void set_material(mr::Ref<Material> value);
    virtual mr::Ref<Material> get_renderMaterial();
    virtual mr::Ref<Texture> get_mainTexture() { return S().whiteTexture; }
    virtual void OnCullStateChanged();
    void RunRebuildPhase(CanvasRebuildPhase phase) override;
    void OnLayoutRebuildDone() override {}
    void OnGraphicRebuildDone() override {}
    virtual void ApplyMaterial();
    virtual void ApplyGeometry();
    virtual void PopulateLegacyMesh(mr::Ref<Mesh> mesh);
    virtual void OnPopulateMesh(mr::Ref<VertexHelper> builder);
    virtual void SizeToContent() {}
    virtual bool HitTest(Vector2 screenPoint, mr::Ref<Camera> eventCamera);
    virtual void FadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha);
    virtual void FadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useColor);
    virtual void FadeAlpha(float alpha, float duration, bool ignoreTimeScale);

    mr::Ref<Transform> GetTransform() override { return get_transform(); }
    bool IsDestroyed() override { return UiComponent::IsDestroyed(); }

    bool get_useLegacyMeshPath() { return useLegacyMeshPath; }
    void set_useLegacyMeshPath(bool value) { useLegacyMeshPath = value; }
    int32_t get_depth() { return get_canvasRenderer()->get_absoluteDepth(); }
    mr::Ref<RectTransform> get_rectTransform();
    mr::Ref<CanvasRenderer> get_canvasRenderer();
    mr::Ref<Canvas> get_canvas();
    static mr::Ref<Material> get_defaultGraphicMaterial();
    static mr::Ref<Mesh> get_workMesh();
    static mr::Ref<VertexHelper> get_sharedMeshBuilder() { return S().sharedMeshBuilder; }

    void AddLayoutDirtyCallback(mr::Ref<DirtyCallback> callback) { layoutDirtyCallback = mr::Combine(layoutDirtyCallback, callback); }
    void RemoveLayoutDirtyCallback(mr::Ref<DirtyCallback> callback) { layoutDirtyCallback = mr::Remove(layoutDirtyCallback, callback); }
    void AddGeometryDirtyCallback(mr::Ref<DirtyCallback> callback) { geometryDirtyCallback = mr::Combine(geometryDirtyCallback, callback); }
    void RemoveGeometryDirtyCallback(mr::Ref<DirtyCallback> callback) { geometryDirtyCallback = mr::Remove(geometryDirtyCallback, callback); }
    void AddMaterialDirtyCallback(mr::Ref<DirtyCallback> callback) { materialDirtyCallback = mr::Combine(materialDirtyCallback, callback); }
    void RemoveMaterialDirtyCallback(mr::Ref<DirtyCallback> callback) { materialDirtyCallback = mr::Remove(materialDirtyCallback, callback); }

    void GenerateMesh();
    void GenerateLegacyMesh();
    Rect PixelSnappedRect();
    Vector2 SnapPointToPixel(Vector2 point);
    static Color ColorFromAlpha(float alpha) { return Color(0.0f, 0.0f, 0.0f, alpha); }
    void SetRendererColor(Color value);

    // Engine messages.
    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;
    void OnBeforeTransformParentChanged() override;
    void OnTransformParentChanged() override;
    void OnDidApplyAnimationProperties() override { MarkAllDirty(); }
    void OnCanvasHierarchyChanged() override;

    void FindCanvas();
    bool UsesPlainRect();
    // This graphic as a rebuild element, without a run-time cast.
    CanvasRebuildQueue::ElementRef SelfAsElement() { return CanvasRebuildQueue::ElementRef::FromObject(static_cast<mr::Object*>(static_cast<UiComponent*>(this))); }
};
} // namespace OndrelEngine::UI
