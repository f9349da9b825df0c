// OndrelEngine.UI.SelfSizeFitter: sets its own width and/or height to the minimum or preferred
// size the layout sources of its object report, so that a box grows with its text or children.
// It is run by the layout rebuild, which it requests when enabled, disabled or resized. Main
// thread.
#pragma once

#include "Managed/OndrelEngine/UI/Layout/DrivenPropertyRecord.h"
#include "Managed/OndrelEngine/UI/Layout/LayoutFaultLog.h"
#include "Managed/OndrelEngine/UI/Layout/LayoutQuery.h"

namespace OndrelEngine::UI
{
enum class SelfFitMode : int32_t
{
    NoFit = 0,
    FitToMinimum = 1,
    FitToPreferred = 2,
};

class SelfSizeFitter : public UiComponent, public SelfLayoutController
{
    MR_CLASS(SelfSizeFitter, UiComponent)
public:
    SelfFitMode horizontalFit;
    SelfFitMode verticalFit;
    mr::Ref<RectTransform> ownRect;
    int32_t drivenProperties; // mask of DrivenRectProperties
    int32_t reportedFaults;

    void ctor();

    SelfFitMode get_horizontalFit() { return horizontalFit; }
    void set_horizontalFit(SelfFitMode value);
    SelfFitMode get_verticalFit() { return verticalFit; }
    void set_verticalFit(SelfFitMode value);
    mr::Ref<RectTransform> get_rectTransform();

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override { MarkDirty(); }
    virtual void MarkDirty();
    void ApplyHorizontalLayout() override;
    void ApplyVerticalLayout() override { FitAxis(1); }
    void FitAxis(int32_t axis);
};
} // namespace OndrelEngine::UI
