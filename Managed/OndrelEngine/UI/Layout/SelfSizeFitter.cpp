// The self size fitter's passes and its description.
#include "Managed/OndrelEngine/UI/Layout/SelfSizeFitter.h"

#include "Managed/OndrelEngine/CoreModule/Attributes/Attributes.h"
#include "Managed/OndrelEngine/UI/Core/ChangeSetter.h"
#include "Managed/OndrelEngine/UI/Layout/LayoutRebuildTask.h"

namespace OndrelEngine::UI
{
namespace SelfSizeFitterText
{
constexpr const char* kMode = "A self size fitter's fit mode is outside its range; that axis is not fitted.";
constexpr const char* kSize = "A self size fitter's layout sources report a size that is not finite; that axis is left as it is.";
// Both codes are reported against the fitter's one reportedFaults field, so they must stay
// different.
constexpr int32_t kFaultMode = 1;
constexpr int32_t kFaultSize = 2;
} // namespace SelfSizeFitterText

void SelfSizeFitter::ctor()
{
    Base::ctor();
    horizontalFit = SelfFitMode::NoFit;
    verticalFit = SelfFitMode::NoFit;
}

void SelfSizeFitter::set_horizontalFit(SelfFitMode value)
{
    if (ChangeSetter::SetValueIfChanged(horizontalFit, value))
        MarkDirty();
}

void SelfSizeFitter::set_verticalFit(SelfFitMode value)
{
    if (ChangeSetter::SetValueIfChanged(verticalFit, value))
        MarkDirty();
}

// Looks the transform up on first use and keeps it. The test is on the reference itself, so a
// transform destroyed later is still returned; FitAxis checks for that with IsNull.
mr::Ref<RectTransform> SelfSizeFitter::get_rectTransform()
{
    if (!ownRect.ObjectStart())
        ownRect = GetComponent<RectTransform>();
    return ownRect;
}

void SelfSizeFitter::OnEnable()
{
    Base::OnEnable();
    MarkDirty();
}

// Goes to the rebuild task directly because MarkDirty asks IsActive first, and the layout has to
// be redone without this fitter whatever that answers.
void SelfSizeFitter::OnDisable()
{
    DrivenPropertyRecord::Clear(drivenProperties);
    LayoutRebuildTask::MarkForRebuild(get_rectTransform());
    Base::OnDisable();
}

// A change made while inactive requests nothing; OnEnable calls this after the base, and that
// request covers it.
void SelfSizeFitter::MarkDirty()
{
    if (IsActive())
        LayoutRebuildTask::MarkForRebuild(get_rectTransform());
}

// Clears the record for both axes and then adds the width, while ApplyVerticalLayout only adds the
// height. The horizontal pass therefore has to come first, or it would wipe the height's entry.
void SelfSizeFitter::ApplyHorizontalLayout()
{
    DrivenPropertyRecord::Clear(drivenProperties);
    FitAxis(0);
}

void SelfSizeFitter::FitAxis(int32_t axis)
{
    const SelfFitMode fit = axis == 0 ? horizontalFit : verticalFit;
    if (fit == SelfFitMode::NoFit)
        return;
    // The mode is an int32_t underneath, so a cast value such as 7 can be neither. That axis is
    // left before it is recorded as driven.
    if (fit != SelfFitMode::FitToMinimum && fit != SelfFitMode::FitToPreferred)
    {
        ReportLayoutFaultOnce(reportedFaults, SelfSizeFitterText::kFaultMode, mr::Ref<Object>(this), SelfSizeFitterText::kMode);
        return;
    }
    DrivenPropertyRecord::Add(drivenProperties, axis == 0 ? kDrivenSizeDeltaX : kDrivenSizeDeltaY);
    mr::Ref<RectTransform> rect = get_rectTransform();
    if (IsNull(rect))
        return;
    // With sources that report minimum 40 and preferred 120, FitToMinimum asks for 40 and
    // FitToPreferred for 120.
    const float size = fit == SelfFitMode::FitToMinimum ? LayoutQuery::GetMinimumSize(rect, axis) : LayoutQuery::GetPreferredSize(rect, axis);
    if (!IsFiniteSize(size))
    {
        ReportLayoutFaultOnce(reportedFaults, SelfSizeFitterText::kFaultSize, mr::Ref<Object>(this), SelfSizeFitterText::kSize);
        return;
    }
    // Only a finite size gets here, so NaN or infinity does not reach the transform. A resize
    // reported through OnRectTransformDimensionsChange calls MarkDirty and so requests a rebuild
    // again.
    rect->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
}
} // namespace OndrelEngine::UI

using OndrelEngine::UI::kUIAssembly;
using OndrelEngine::UI::kUINamespace;

MR_DESCRIBE_ENUM(OndrelEngine::UI::SelfFitMode, c)
{
    using E = OndrelEngine::UI::SelfFitMode;
    c.Name(kUIAssembly, kUINamespace, "SelfFitMode");
    c.Value("NoFit", E::NoFit).Value("FitToMinimum", E::FitToMinimum).Value("FitToPreferred", E::FitToPreferred);
}

MR_DESCRIBE(OndrelEngine::UI::SelfSizeFitter, c)
{
    c.Name(kUIAssembly, kUINamespace, "SelfSizeFitter");
    // Both interfaces are listed, though the class itself names only SelfLayoutController beside
    // its base.
    c.template Implements<OndrelEngine::UI::LayoutController>().template Implements<OndrelEngine::UI::SelfLayoutController>();
    MR_FIELD(c, horizontalFit, mr::Protected).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, verticalFit, mr::Protected).Attr<OndrelEngine::SerializeField>();
    // These three carry no SerializeField: they are working state that the fitter finds or
    // rebuilds as it runs.
    MR_FIELD(c, ownRect, mr::Private);
    MR_FIELD(c, drivenProperties, mr::Private);
    MR_FIELD(c, reportedFaults, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, horizontalFit);
    MR_PROPERTY(c, verticalFit);
    MR_PROPERTY_GET(c, rectTransform);
    MR_METHOD(c, OnEnable, mr::Protected).Virtual();
    MR_METHOD(c, OnDisable, mr::Protected).Virtual();
    MR_METHOD(c, OnRectTransformDimensionsChange, mr::Protected).Virtual();
    MR_METHOD(c, MarkDirty, mr::Protected).Virtual();
    MR_METHOD(c, ApplyHorizontalLayout, mr::Public).Virtual();
    MR_METHOD(c, ApplyVerticalLayout, mr::Public).Virtual();
    MR_METHOD(c, FitAxis, mr::Private);
}
