// OndrelEngine.RaycastLocationFilter (a component that can refuse pointer hits on its object and
// its children) and OndrelEngine.CanvasGroup (a group's alpha, interactable, blocks-raycasts and
// ignore-parent-groups settings; as a filter it answers its blocks-raycasts flag for any point).
// Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector2.h"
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
    // The group's raycast filter test: its blocks-raycasts flag; point and camera are not used.
    bool AcceptsRaycastAt(Vector2 screenPoint, mr::Ref<Camera> eventCamera) { return get_blocksRaycasts(); }
    bool IsLocationValid(Vector2 screenPoint, mr::Ref<Camera> eventCamera) override { return AcceptsRaycastAt(screenPoint, eventCamera); }
};
} // namespace OndrelEngine
