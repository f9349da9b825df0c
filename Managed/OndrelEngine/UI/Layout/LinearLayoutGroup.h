// OndrelEngine.UI.LinearLayoutGroup with RowLayoutGroup (children left to right) and
// ColumnLayoutGroup (top to bottom): on the stacking axis the children share the length between
// their minimum and preferred sizes, then extra length by stretch weight; on the cross axis each
// child is sized and aligned on its own within the padded rectangle. Main thread.
#pragma once

#include "Managed/OndrelEngine/UI/Layout/LayoutGroupBase.h"

namespace OndrelEngine::UI
{
class LinearLayoutGroup : public LayoutGroupBase
{
    MR_CLASS(LinearLayoutGroup, LayoutGroupBase)
public:
    float spacing;
    bool expandChildWidth;
    bool expandChildHeight;
    bool controlChildWidth;
    bool controlChildHeight;

    void ctor();

    float get_spacing() { return spacing; }
    void set_spacing(float value);
    bool get_expandChildWidth() { return expandChildWidth; }
    void set_expandChildWidth(bool value);
    bool get_expandChildHeight() { return expandChildHeight; }
    void set_expandChildHeight(bool value);
    bool get_controlChildWidth() { return controlChildWidth; }
    void set_controlChildWidth(bool value);
    bool get_controlChildHeight() { return controlChildHeight; }
    void set_controlChildHeight(bool value);

    // The group's totals on one axis; vertical: the stacking axis is 1 (a column).
    void ComputeAxisSizes(int32_t axis, bool vertical);
    void PlaceChildrenOnAxis(int32_t axis, bool vertical);
    // A child's minimum, preferred and stretch on an axis: its layout sizes with control, else its
    // own size with no stretch; expand raises the stretch to at least 1. A size a layout source
    // reports that is not finite counts as 0 (answered true in `hadNonFinite`).
    static void GetChildSizes(mr::Ref<RectTransform> child, int32_t axis, bool control, bool expand, float& minimum, float& preferred,
        float& stretch, bool& hadNonFinite);
    void ChildSizes(mr::Ref<RectTransform> child, int32_t axis, bool control, bool expand, float& minimum, float& preferred, float& stretch);
};

class RowLayoutGroup : public LinearLayoutGroup
{
    MR_CLASS(RowLayoutGroup, LinearLayoutGroup)
public:
    void ctor() { Base::ctor(); }
    void ComputeHorizontalSizes() override
    {
        LayoutGroupBase::ComputeHorizontalSizes();
        ComputeAxisSizes(0, false);
    }
    void ComputeVerticalSizes() override { ComputeAxisSizes(1, false); }
    void ApplyHorizontalLayout() override { PlaceChildrenOnAxis(0, false); }
    void ApplyVerticalLayout() override { PlaceChildrenOnAxis(1, false); }
};

class ColumnLayoutGroup : public LinearLayoutGroup
{
    MR_CLASS(ColumnLayoutGroup, LinearLayoutGroup)
public:
    void ctor() { Base::ctor(); }
    void ComputeHorizontalSizes() override
    {
        LayoutGroupBase::ComputeHorizontalSizes();
        ComputeAxisSizes(0, true);
    }
    void ComputeVerticalSizes() override { ComputeAxisSizes(1, true); }
    void ApplyHorizontalLayout() override { PlaceChildrenOnAxis(0, true); }
    void ApplyVerticalLayout() override { PlaceChildrenOnAxis(1, true); }
};
} // namespace OndrelEngine::UI
