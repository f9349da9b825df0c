// OndrelEngine.RaycastLocationFilter (a component that can refuse pointer hits on its object and
// its children), OndrelEngine.CanvasGroup (a group's alpha, interactable, blocks-raycasts and
// ignore-parent-groups settings; as a filter it answers its blocks-raycasts flag) and
// OndrelEngine.RectTransformUtility's pixel snapping. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Math/Rect.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector2.h"
#include "Managed/OndrelEngine/CoreModule/RectTransform.h"
#include "Managed/OndrelEngine/UIModule/Canvas.h"

namespace OndrelEngine
{
class RaycastLocationFilter : public virtual mr::Interface
{
public:
    virtual bool IsLocationValid(Vector2 screenPoint, mr::Ref<Camera> eventCamera) = 0;
};

class CanvasGroup : public Behaviour, public RaycastLocationFilter
{
    MR_CLASS(CanvasGroup, Behaviour)
public:
    void ctor() { Base::ctor(); }
    float get_alpha();
    void set_alpha(float value);
    bool get_interactable();
    void set_interactable(bool value);
    bool get_blocksRaycasts();
    void set_blocksRaycasts(bool value);
    bool get_ignoreParentGroups();
    bool IsLocationValid(Vector2 screenPoint, mr::Ref<Camera> eventCamera) override { return get_blocksRaycasts(); }
};

class RectTransformUtility : public mr::Object
{
    MR_CLASS(RectTransformUtility, mr::Object)
public:
    // The point, in the transform's space, snapped to the canvas's pixel grid.
    static Vector2 PixelAdjustPoint(Vector2 point, mr::Ref<Transform> elementTransform, mr::Ref<Canvas> canvas);
    // The rect transform's rectangle snapped to the canvas's pixels.
    static Rect PixelAdjustRect(mr::Ref<RectTransform> rectTransform, mr::Ref<Canvas> canvas);
};
} // namespace OndrelEngine
