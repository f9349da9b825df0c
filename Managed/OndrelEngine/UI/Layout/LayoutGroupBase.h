// OndrelEngine.UI.LayoutGroupBase: the abstract base of the components that arrange their
// children (the cell grid, the row and column groups). It gathers the children that take part in
// layout, keeps the group's own totals (which it reports to its parent as a layout source),
// computes where the block of children starts for an alignment, places a child along one axis,
// and asks for a layout rebuild whenever the arrangement may change. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Math/Vector2.h"
#include "Managed/OndrelEngine/CoreModule/RectOffset.h"
#include "Managed/OndrelEngine/TextRenderingModule/Font.h"
#include "Managed/OndrelEngine/UI/Layout/LayoutFaultLog.h"
#include "Managed/OndrelEngine/UI/Layout/LayoutQuery.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace OndrelEngine::UI
{
// The request a group makes while the layout phases run: it yields once, so that the rebuild
// lands in the next frame's queue rather than the one being run.
class DeferredMarkForRebuild : public mr::Object, public System::Collections::IEnumerator, public System::IDisposable
{
    MR_CLASS(DeferredMarkForRebuild, mr::Object)
public:
    mr::Ref<RectTransform> rect;
    mr::Ref<mr::Object> current;
    bool disposed;
    int32_t state; // 0 created, 1 yielded once, -1 ended

    void ctor(int32_t initialState)
    {
        Base::ctor();
        state = initialState;
    }
    bool MoveNext() override;
    mr::Ref<mr::Object> get_Current() override { return current; }
    void Reset() override;
    void Dispose() override
    {
        disposed = true;
        state = -1;
    }
};

// Fault causes a group reports once (bits of reportedFaults).
enum LayoutGroupFault : int32_t
{
    kGroupFaultAlignment = 1,
    kGroupFaultSetting = 2,
    kGroupFaultSourceSize = 4,
    kGroupFaultEnumeration = 8,
};

class LayoutGroupBase : public UiComponent, public LayoutElementSource, public LayoutGroupMarker
{
    MR_CLASS(LayoutGroupBase, UiComponent)
public:
    using RectList = System::Collections::Generic::List<mr::Ref<RectTransform>>;

    mr::Ref<RectOffset> padding;
    TextAnchor childAlignment;
    mr::Ref<RectTransform> cachedRect;
    Vector2 totalMinimum;
    Vector2 totalPreferred;
    Vector2 totalStretch;
    mr::Ref<RectList> childRects;
    int32_t reportedFaults;

    void ctor();

    mr::Ref<RectOffset> get_padding() { return padding; }
    void set_padding(mr::Ref<RectOffset> value);
    TextAnchor get_childAlignment() { return childAlignment; }
    void set_childAlignment(TextAnchor value);
    mr::Ref<RectTransform> get_rectTransform();
    mr::Ref<RectList> get_rectChildren() { return childRects; }

    // Layout source: the base gathers the children; the concrete groups (the managed class is
    // abstract) supply the vertical sizes and both placements.
    void ComputeHorizontalSizes() override;
    void ComputeVerticalSizes() override {}
    float MinimumWidth() override { return totalMinimum.x; }
    float PreferredWidth() override { return totalPreferred.x; }
    float StretchWidth() override { return totalStretch.x; }
    float MinimumHeight() override { return totalMinimum.y; }
    float PreferredHeight() override { return totalPreferred.y; }
    float StretchHeight() override { return totalStretch.y; }
    int32_t SourcePriority() override { return 0; }
    void ApplyHorizontalLayout() override {}
    void ApplyVerticalLayout() override {}

    // Component axis (0 x, 1 y) of a total; another axis raises the vector's index error.
    float GetTotalMinimumSize(int32_t axis) { return totalMinimum.get_Item(axis); }
    float GetTotalPreferredSize(int32_t axis) { return totalPreferred.get_Item(axis); }
    float GetTotalStretchSize(int32_t axis) { return totalStretch.get_Item(axis); }
    void SetLayoutTotals(float minimum, float preferred, float stretch, int32_t axis);
    // 0 left or top, 0.5 centre, 1 right or bottom.
    float GetAlignmentOnAxis(int32_t axis);
    // Where a block needing `required` (padding excluded) starts, from the left or top inner edge.
    float GetStartOffset(int32_t axis, float required);
    // Positions count rightwards from the left edge (axis 0) and downwards from the top (axis 1).
    void SetChildAlongAxis(mr::Ref<RectTransform> child, int32_t axis, float position);
    void SetChildAlongAxis(mr::Ref<RectTransform> child, int32_t axis, float position, float size);
    bool IsRootLayoutGroup();
    void MarkDirty();

    // The padding's edges; an absent padding counts as 0.
    float PaddingLeft() { return padding.ObjectStart() != nullptr ? float(padding->get_left()) : 0.0f; }
    float PaddingTop() { return padding.ObjectStart() != nullptr ? float(padding->get_top()) : 0.0f; }
    float PaddingOnAxis(int32_t axis);
    // A stored float setting that is not finite reads as 0 (reported once).
    float FiniteSetting(float value);

    void OnEnable() override;
    void OnDisable() override;
    void OnDidApplyAnimationProperties() override { MarkDirty(); }
    void OnRectTransformDimensionsChange() override;
    void OnTransformChildrenChanged() { MarkDirty(); }
};
} // namespace OndrelEngine::UI
