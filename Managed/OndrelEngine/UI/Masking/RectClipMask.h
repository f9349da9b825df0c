// OndrelEngine.UI.RectClipMask: clips everything below it to its own rectangle without the
// stencil buffer. Maskable graphics below register with their nearest rect clip mask; once per
// frame, after layout, the clip registry asks the mask to clip: it hands its targets the
// intersection of its rectangle with those of the rect clip masks above it, in canvas space, and
// culls targets outside it or outside a screen-space root canvas. It also keeps pointer hits on
// its children within its rectangle. RectCornerClipper converts a rect transform into a rectangle
// in a canvas's space. Main thread.
#pragma once

#include "Managed/OndrelEngine/UI/Core/CanvasRebuildQueue.h"
#include "Managed/OndrelEngine/UI/Core/UiComponent.h"
#include "Managed/OndrelEngine/UI/Masking/MaskTargets.h"
#include "Managed/OndrelEngine/UIModule/Canvas.h"
#include "Managed/OndrelEngine/UIModule/CanvasGroup.h"
#include "Platform/ManagedRuntime/Corlib/Collections/HashSet.h"

namespace OndrelEngine::UI
{
class RectCornerClipper : public mr::Object
{
    MR_CLASS(RectCornerClipper, mr::Object)
public:
    mr::Array<Vector3> worldCorners;
    mr::Array<Vector3> canvasCorners;

    void ctor();
    // (0, 0, 0, 0) without a canvas.
    Rect GetCanvasRect(mr::Ref<RectTransform> rect, mr::Ref<Canvas> canvas);
};

class RectClipMask : public UiComponent, public ClipperElement, public ClipRectSource, public RaycastLocationFilter
{
    MR_CLASS(RectClipMask, UiComponent)
public:
    using TargetSet = System::Collections::Generic::HashSet<mr::Ref<ClipTarget>>;
    using TargetList = System::Collections::Generic::List<mr::Ref<ClipTarget>>;
    using MaskList = System::Collections::Generic::List<mr::Ref<RectClipMask>>;

    mr::Ref<RectCornerClipper> cornerClipper;
    mr::Ref<RectTransform> cachedRect;
    mr::Ref<TargetSet> clipTargets;
    bool clipMasksDirty;
    mr::Ref<MaskList> clipMasks;
    Rect lastClipRect;
    bool forceClip;
    mr::Ref<Canvas> cachedCanvas;
    mr::Array<Vector3> corners;
    // The rectangle sources of clipMasks, for the clip rectangle math.
    mr::Ref<ClipRectMath::MaskList> clipSources;

    void ctor();

    mr::Ref<Canvas> get_canvas();
    Rect get_CanvasRect();
    Rect GetCanvasRect() override { return get_CanvasRect(); }
    mr::Ref<RectTransform> get_rectTransform();
    Rect get_RootCanvasRect();
    void AddTarget(mr::Ref<ClipTarget> target);
    void RemoveTarget(mr::Ref<ClipTarget> target);
    void ApplyClipping() override;
    bool IsLocationValid(Vector2 screenPoint, mr::Ref<Camera> eventCamera) override;

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;
    void OnCanvasHierarchyChanged() override;
};
} // namespace OndrelEngine::UI
