// OndrelEngine.UI.AspectRatioLock: keeps its own rectangle at a width-to-height ratio, deriving
// one side from the other, or making it the largest rectangle inside its parent or the smallest
// that covers it. It acts outside the layout passes: on the first "Update" after it is enabled,
// on every size change of its rectangle and on every change of its settings. Main thread.
#pragma once

#include "Managed/OndrelEngine/UI/Layout/DrivenPropertyRecord.h"
#include "Managed/OndrelEngine/UI/Layout/LayoutFaultLog.h"
#include "Managed/OndrelEngine/UI/Layout/LayoutQuery.h"

namespace OndrelEngine::UI
{
enum class AspectLockMode : int32_t
{
    NoLock = 0,
    HeightFromWidth = 1,
    WidthFromHeight = 2,
    FitInsideParent = 3,
    CoverParent = 4,
};

class AspectRatioLock : public UiComponent, public SelfLayoutController
{
    MR_CLASS(AspectRatioLock, UiComponent)
public:
    AspectLockMode aspectMode;
    float aspectRatio; // width / height
    mr::Ref<RectTransform> ownRect;
    bool pendingRefresh;
    int32_t drivenProperties; // mask of DrivenRectProperties
    int32_t reportedFaults;

    void ctor();

    AspectLockMode get_aspectMode() { return aspectMode; }
    void set_aspectMode(AspectLockMode value);
    float get_aspectRatio() { return aspectRatio; }
    void set_aspectRatio(float value);
    mr::Ref<RectTransform> get_rectTransform();

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override { RefreshAspect(); }
    void Update();
    void RefreshAspect();
    virtual void MarkDirty() { RefreshAspect(); }
    void ApplyHorizontalLayout() override {}
    void ApplyVerticalLayout() override {}

    // The parent's rectangle size when the parent is a rect transform, else (0, 0).
    Vector2 ParentSize();
    float SizeDeltaForSize(float size, int32_t axis);
};
} // namespace OndrelEngine::UI
