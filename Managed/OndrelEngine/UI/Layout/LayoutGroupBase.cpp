// The layout group base: gathering, totals, alignment, edge placement and dirty marking, with the
// deferred request of the layout phases, and their descriptions.
#include "Managed/OndrelEngine/UI/Layout/LayoutGroupBase.h"

#include "Managed/OndrelEngine/CoreModule/Attributes/Attributes.h"
#include "Managed/OndrelEngine/UI/Core/ChangeSetter.h"
#include "Managed/OndrelEngine/UI/Layout/LayoutRebuildTask.h"

namespace OndrelEngine::UI
{
namespace LayoutGroupText
{
// Supplies what the arranging groups share: the list of children that take part, the totals per
// axis, the alignment arithmetic and the rebuild requests. ComputeHorizontalSizes fills
// childRects, a derived group works out its sizes from that list and stores them with
// SetLayoutTotals, then places children through GetStartOffset and SetChildAlongAxis. Setters and
// engine callbacks meet in MarkDirty, which ignores inactive groups and, while a layout rebuild is
// running, hands the request to a DeferredMarkForRebuild coroutine. Bad stored settings are read
// as a defined value and logged once per cause, tracked by bits in reportedFaults.
constexpr const char* kAlignment = "A layout group's child alignment is not one of the nine anchors; its children are aligned to the upper left.";
constexpr const char* kSetting = "A layout group holds a setting that is not a number; it is read as 0.";
} // namespace LayoutGroupText

// A hand-written iterator: the first call yields a null value and returns true, the second makes
// the request and returns false. Dispose sets the state to -1, so a request disposed between the
// two calls falls to the default case and marks nothing.
bool DeferredMarkForRebuild::MoveNext()
{
    switch (state)
    {
    case 0:
        current = nullptr;
        if (!disposed)
            state = 1;
        return true;
    case 1:
        // The state ends before the call, so the request cannot be made twice even if the call
        // throws or leads back here.
        state = -1;
        LayoutRebuildTask::MarkForRebuild(rect);
        return false;
    default:
        return false;
    }
}

void DeferredMarkForRebuild::Reset()
{
    mr::Throw<System::NotSupportedException>(mr::String::FromUtf8("A deferred layout request cannot be restarted."));
}

void LayoutGroupBase::ctor()
{
    // Both objects are created before the base constructor runs. ComputeHorizontalSizes uses
    // childRects without a null check, whereas the padding may be absent later and is tested
    // wherever it is read.
    padding = mr::New<RectOffset>();
    childAlignment = TextAnchor::UpperLeft;
    childRects = mr::New<RectList>();
    Base::ctor();
}

// Editing the edges of the object already held does not pass through this setter, so it requests
// no rebuild by itself.
void LayoutGroupBase::set_padding(mr::Ref<RectOffset> value)
{
    if (ChangeSetter::SetReferenceIfChanged(padding, value))
        MarkDirty();
}

void LayoutGroupBase::set_childAlignment(TextAnchor value)
{
    if (ChangeSetter::SetValueIfChanged(childAlignment, value))
        MarkDirty();
}

mr::Ref<RectTransform> LayoutGroupBase::get_rectTransform()
{
    // Looked up on first use and kept. If the object has no rect transform, nothing is cached and
    // each call searches again, so callers have to test the result.
    if (!cachedRect.ObjectStart())
        cachedRect = GetComponent<RectTransform>();
    return cachedRect;
}

void LayoutGroupBase::ComputeHorizontalSizes()
{
    // Cleared before the rect is checked, so a group without a rect transform ends up with an
    // empty list rather than the previous children.
    childRects->Clear();
    mr::Ref<RectTransform> rect = get_rectTransform();
    if (IsNull(rect))
        return;
    BorrowedComponentList exclusions;
    const int32_t children = rect->get_childCount();
    // Children are added in sibling order, and that order decides which place each one gets.
    for (int32_t i = 0; i < children; ++i)
    {
        mr::Ref<RectTransform> child = mr::As<RectTransform>(rect->GetChild(i));
        // Drops children whose transform is not a rect transform and those inactive in the
        // hierarchy.
        if (IsNull(child) || !child->get_gameObject()->get_activeInHierarchy())
            continue;
        // Every exclusion counts, enabled or not; one that does not exclude lets the child in.
        CollectImplementingOn<LayoutExclusion>(child, exclusions);
        // A child without exclusions takes part at once. Otherwise the loop stops at the first
        // exclusion that answers false: with one answering true and one false the child is in, and
        // it stays out only if all answer true.
        bool takesPart = exclusions->get_Count() == 0;
        for (int32_t j = 0; j < exclusions->get_Count() && !takesPart; ++j)
            takesPart = !mr::Ref<LayoutExclusion>::FromObject(exclusions->get_Item(j).ObjectStart())->ExcludeFromLayout();
        if (takesPart)
            childRects->Add(child);
    }
}

// Axis 0 writes the x components and axis 1 the y components, so the vertical pass leaves the
// width totals untouched.
void LayoutGroupBase::SetLayoutTotals(float minimum, float preferred, float stretch, int32_t axis)
{
    totalMinimum.set_Item(axis, minimum);
    totalPreferred.set_Item(axis, preferred);
    totalStretch.set_Item(axis, stretch);
}

float LayoutGroupBase::GetAlignmentOnAxis(int32_t axis)
{
    int32_t anchor = static_cast<int32_t>(childAlignment);
    if (anchor < 0 || anchor > 8)
    {
        ReportLayoutFaultOnce(reportedFaults, kGroupFaultAlignment, mr::Ref<Object>(this), LayoutGroupText::kAlignment);
        anchor = 0;
    }
    // The nine anchors run left to right, then top to bottom. Anchor 5 gives 5 % 3 = 2, so 1.0
    // (right), and 5 / 3 = 1, so 0.5 (middle).
    return axis == 0 ? float(anchor % 3) * 0.5f : float(anchor / 3) * 0.5f;
}

float LayoutGroupBase::PaddingOnAxis(int32_t axis)
{
    if (padding.ObjectStart() == nullptr)
        return 0.0f;
    // The sum of both edges on the axis, not the leading edge alone; GetStartOffset takes the
    // leading one separately.
    return float(axis == 0 ? padding->get_horizontal() : padding->get_vertical());
}

float LayoutGroupBase::FiniteSetting(float value)
{
    if (IsFiniteSize(value))
        return value;
    // All settings read this way share one bit, so only the first bad one on a component is
    // logged.
    ReportLayoutFaultOnce(reportedFaults, kGroupFaultSetting, mr::Ref<Object>(this), LayoutGroupText::kSetting);
    return 0.0f;
}

float LayoutGroupBase::GetStartOffset(int32_t axis, float required)
{
    mr::Ref<RectTransform> rect = get_rectTransform();
    if (IsNull(rect))
        return 0.0f; // a group on an object without a rect transform places nothing
    const float requiredSpace = required + PaddingOnAxis(axis);
    const float available = rect->get_rect().get_size().get_Item(axis);
    const float surplus = available - requiredSpace;
    // The surplus is shared out by the alignment. With 350 available, 300 required, left padding
    // 10 and right padding 20, the surplus is 20 and centring starts the block at 10 + 10 = 20. A
    // negative surplus is kept: without padding, 300 centred in 200 starts at -50 and overflows
    // equally on both sides.
    return (axis == 0 ? PaddingLeft() : PaddingTop()) + surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroupBase::SetChildAlongAxis(mr::Ref<RectTransform> child, int32_t axis, float position)
{
    if (IsNull(child))
        return;
    // Keeps the child's size by passing its size delta on, which equals the real size only where
    // the child's anchors coincide on this axis.
    SetChildAlongAxis(child, axis, position, child->get_sizeDelta().get_Item(axis));
}

void LayoutGroupBase::SetChildAlongAxis(mr::Ref<RectTransform> child, int32_t axis, float position, float size)
{
    if (IsNull(child))
        return;
    // The engine call also moves the child's anchors on this axis to the named edge, so earlier
    // anchor values there do not survive.
    child->SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, position, size);
}

// Looks at the immediate parent only: a group below a plain object counts as a root even if a
// layout group sits higher up.
bool LayoutGroupBase::IsRootLayoutGroup()
{
    mr::Ref<Transform> parent = get_transform()->get_parent();
    if (IsNull(parent))
        return true;
    BorrowedComponentList groups;
    CollectImplementingOn<LayoutGroupMarker>(parent, groups);
    return groups->get_Count() == 0;
}

void LayoutGroupBase::MarkDirty()
{
    // Changes made while inactive are stored without a request; OnEnable makes one when the group
    // comes back.
    if (!IsActive())
        return;
    if (CanvasRebuildQueue::IsRebuildingLayout())
    {
        // Never add to the queue that is being run: ask again in the next frame.
        mr::Ref<DeferredMarkForRebuild> deferred = mr::New<DeferredMarkForRebuild>(0);
        deferred->rect = get_rectTransform();
        // StartCoroutine runs the iterator up to its first yield straight away, so state 0 must
        // only yield; marking there would still fall within the running rebuild.
        StartCoroutine(mr::Ref<System::Collections::IEnumerator>::FromObject(deferred.ObjectStart()));
        return;
    }
    LayoutRebuildTask::MarkForRebuild(get_rectTransform());
}

void LayoutGroupBase::OnEnable()
{
    Base::OnEnable();
    MarkDirty();
}

// Calls the rebuild task directly, because MarkDirty returns early for a group that is not active.
void LayoutGroupBase::OnDisable()
{
    // At once and while inactive: the parent layout takes the space back.
    LayoutRebuildTask::MarkForRebuild(get_rectTransform());
    Base::OnDisable();
}

void LayoutGroupBase::OnRectTransformDimensionsChange()
{
    Base::OnRectTransformDimensionsChange();
    // A nested group's size is its parent group's doing.
    if (IsRootLayoutGroup())
        MarkDirty();
}
} // namespace OndrelEngine::UI

using OndrelEngine::UI::kUIAssembly;
using OndrelEngine::UI::kUINamespace;

// The four fields are the iterator's whole state. Current is registered by hand with a null
// setter, which makes it read-only.
MR_DESCRIBE(OndrelEngine::UI::DeferredMarkForRebuild, c)
{
    c.Name(kUIAssembly, kUINamespace, "DeferredMarkForRebuild").Sealed();
    c.template Implements<System::Collections::IEnumerator>().template Implements<System::IDisposable>();
    MR_FIELD(c, rect, mr::Public);
    MR_FIELD(c, current, mr::Private);
    MR_FIELD(c, disposed, mr::Private);
    MR_FIELD(c, state, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, MoveNext, mr::Public).Virtual();
    c.Property("Current", MR_METHOD(c, get_Current, mr::Public).Virtual().Info(), nullptr);
    MR_METHOD(c, Reset, mr::Public).Virtual();
    MR_METHOD(c, Dispose, mr::Public).Virtual();
}

MR_DESCRIBE(OndrelEngine::UI::LayoutGroupBase, c)
{
    c.Name(kUIAssembly, kUINamespace, "LayoutGroupBase");
    // Abstract applies to the managed type only; the C++ class has empty bodies for the vertical
    // sizes and both placements, so a derived group that forgets one still compiles and does
    // nothing there.
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
    c.template Implements<OndrelEngine::UI::LayoutElementSource>()
        .template Implements<OndrelEngine::UI::LayoutController>()
        .template Implements<OndrelEngine::UI::LayoutGroupMarker>();
    // Only the padding and the alignment are serialized. The remaining fields are working state:
    // the list is refilled by ComputeHorizontalSizes and the rect is looked up on demand.
    MR_FIELD(c, padding, mr::Protected).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, childAlignment, mr::Protected).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, cachedRect, mr::Private);
    MR_FIELD(c, totalMinimum, mr::Private);
    MR_FIELD(c, totalPreferred, mr::Private);
    MR_FIELD(c, totalStretch, mr::Private);
    MR_FIELD(c, childRects, mr::Private);
    MR_FIELD(c, reportedFaults, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, padding);
    MR_PROPERTY(c, childAlignment);
    MR_PROPERTY_GET(c, rectTransform);
    MR_PROPERTY_GET(c, rectChildren);
    MR_METHOD(c, ComputeHorizontalSizes, mr::Public).Virtual();
    MR_METHOD(c, ComputeVerticalSizes, mr::Public).Virtual();
    MR_METHOD(c, MinimumWidth, mr::Public).Virtual();
    MR_METHOD(c, PreferredWidth, mr::Public).Virtual();
    MR_METHOD(c, StretchWidth, mr::Public).Virtual();
    MR_METHOD(c, MinimumHeight, mr::Public).Virtual();
    MR_METHOD(c, PreferredHeight, mr::Public).Virtual();
    MR_METHOD(c, StretchHeight, mr::Public).Virtual();
    MR_METHOD(c, SourcePriority, mr::Public).Virtual();
    MR_METHOD(c, ApplyHorizontalLayout, mr::Public).Virtual();
    MR_METHOD(c, ApplyVerticalLayout, mr::Public).Virtual();
    MR_METHOD(c, GetTotalMinimumSize, mr::Protected);
    MR_METHOD(c, GetTotalPreferredSize, mr::Protected);
    MR_METHOD(c, GetTotalStretchSize, mr::Protected);
    MR_METHOD(c, SetLayoutTotals, mr::Protected);
    MR_METHOD(c, GetAlignmentOnAxis, mr::Protected);
    MR_METHOD(c, GetStartOffset, mr::Protected);
    using Group = OndrelEngine::UI::LayoutGroupBase;
    using RectRef = mr::Ref<OndrelEngine::RectTransform>;
    // The casts choose between the two overloads, since the bare name would be ambiguous as a
    // template argument.
    c.Method<static_cast<void (Group::*)(RectRef, int32_t, float)>(&Group::SetChildAlongAxis)>("SetChildAlongAxis", mr::Protected);
    c.Method<static_cast<void (Group::*)(RectRef, int32_t, float, float)>(&Group::SetChildAlongAxis)>("SetChildAlongAxis", mr::Protected);
    MR_METHOD(c, IsRootLayoutGroup, mr::Private);
    MR_METHOD(c, MarkDirty, mr::Protected);
    MR_METHOD(c, OnEnable, mr::Protected).Virtual();
    MR_METHOD(c, OnDisable, mr::Protected).Virtual();
    MR_METHOD(c, OnDidApplyAnimationProperties, mr::Protected).Virtual();
    MR_METHOD(c, OnRectTransformDimensionsChange, mr::Protected).Virtual();
    // Registered without Virtual, unlike the callbacks above, because the header declares it as an
    // ordinary method.
    MR_METHOD(c, OnTransformChildrenChanged, mr::Protected);
}
