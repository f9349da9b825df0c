// OndrelEngine.UI.MaskableUiGraphic: the graphic that stencil masks and rect clip masks act on,
// the base of the visible UI graphics. Below active stencil masks it draws with a shared material
// copy that passes only where all their stencil bits are set; below a rect clip mask it hands the
// mask's rectangle to its canvas renderer and is culled when it lies outside that rectangle or
// outside the root canvas. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Events/OndrelEvent.h"
#include "Managed/OndrelEngine/UI/Graphics/UiGraphic.h"
#include "Managed/OndrelEngine/UI/Masking/MaskTargets.h"

namespace OndrelEngine::UI
{
class RectClipMask;

// Whether two rectangles overlap, each normalised first (sizes may be negative): on both axes each
// one's maximum lies strictly beyond the other's minimum.
bool RectsOverlap(Rect a, Rect b);

// Raised with the new culled state whenever it changes.
class CullStateEvent : public Events::OndrelEvent<bool>
{
    MR_CLASS(CullStateEvent, Events::OndrelEvent<bool>)
public:
    void ctor() { Base::ctor(); }
};

class MaskableUiGraphic : public UiGraphic, public ClipTarget, public MaskTarget, public MaterialModifier
{
    MR_CLASS(MaskableUiGraphic, UiGraphic)
public:
    // The stencil holds 8 bits: a depth beyond that writes and tests nothing more.
    static constexpr int32_t kStencilBits = 8;

    bool stencilDirty;
    mr::Ref<Material> maskMaterial;
    mr::Ref<RectClipMask> parentClipMask;
    bool maskable;
    mr::Ref<CullStateEvent> cullStateChanged;
    int32_t stencilDepth;
    mr::Array<Vector3> corners;

    void ctor();

    // Virtual operations, in slot order after those of UiGraphic.
    mr::Ref<Material> ModifyMaterial(mr::Ref<Material> baseMaterial) override;
    void ApplyCulling(Rect clipRect, bool valid) override;
    void ApplyClipRect(Rect clipRect, bool valid) override;
    void RefreshClipParent() override { UpdateClipParent(); }
    void RefreshMasking() override;

    mr::Ref<GameObject> GetTargetObject() override { return get_gameObject(); }
    mr::Ref<RectTransform> GetTargetRect() override { return get_rectTransform(); }
    bool get_maskable() { return maskable; }
    void set_maskable(bool value);
    mr::Ref<CullStateEvent> get_onCullStateChanged() { return cullStateChanged; }
    void set_onCullStateChanged(mr::Ref<CullStateEvent> value) { cullStateChanged = value; }
    void UpdateCull(bool cull);
    void UpdateClipParent();
    Rect get_RootCanvasRect();

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;
    void OnCanvasHierarchyChanged() override;
};
} // namespace OndrelEngine::UI
