// The scroll view's bars (size, value, visibility), its viewport and bar layout after the
// content's layout, its part in the rebuild queue, its lifecycle, and the descriptions.
#include <cmath>

#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Attributes/Attributes.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Managed/OndrelEngine/UI/Controls/ScrollPanel.h"
#include "Managed/OndrelEngine/UI/Layout/DrivenPropertyRecord.h"
#include "Managed/OndrelEngine/UI/Layout/LayoutRebuildTask.h"
#include "Managed/OndrelEngine/UIModule/Canvas.h"

namespace OndrelEngine::UI
{
// Clears the cached view rectangle so that the next get_effectiveViewRect resolves again, to the
// new viewport or, for null, to the panel's own rectangle. Without the reset the boxes would still
// be measured against the old viewport.
void ScrollPanel::set_viewportRect(mr::Ref<RectTransform> value)
{
    viewportRect = value;
    viewRectCache = nullptr;
    MarkForRelayout();
}

// The old bar must lose the listener before the field is overwritten; afterwards it could no
// longer be reached from here and would go on calling into this panel. Null is accepted for the
// old and the new bar.
void ScrollPanel::set_horizontalBar(mr::Ref<ScrollBarControl> value)
{
    if (!IsNull(horizontalBar))
        horizontalBar->valueChanged->RemoveListener(horizontalListener);
    horizontalBar = value;
    if (!IsNull(horizontalBar))
        horizontalBar->valueChanged->AddListener(horizontalListener);
    MarkForRelayout();
}

// Works in the same order as the horizontal setter, with the listener for the vertical value.
// Passing null only detaches the old bar.
void ScrollPanel::set_verticalBar(mr::Ref<ScrollBarControl> value)
{
    if (!IsNull(verticalBar))
        verticalBar->valueChanged->RemoveListener(verticalListener);
    verticalBar = value;
    if (!IsNull(verticalBar))
        verticalBar->valueChanged->AddListener(verticalListener);
    MarkForRelayout();
}

// The mode feeds growForHorizontalBar, which is computed in CacheLayoutData during the panel's own
// rebuild phase. MarkLayoutDirty alone would not register the panel for that phase.
void ScrollPanel::set_horizontalBarVisibility(ScrollBarVisibility value)
{
    horizontalBarVisibility = value;
    MarkForRelayout();
}

void ScrollPanel::set_verticalBarVisibility(ScrollBarVisibility value)
{
    verticalBarVisibility = value;
    MarkForRelayout();
}

// Spacing is read directly while the layout is applied, and no value cached by CacheLayoutData
// depends on it, so marking the layout is enough.
void ScrollPanel::set_horizontalBarSpacing(float value)
{
    horizontalBarSpacing = value;
    MarkLayoutDirty();
}

void ScrollPanel::set_verticalBarSpacing(float value)
{
    verticalBarSpacing = value;
    MarkLayoutDirty();
}

// Asks for a layout of the panel's own rectangle without registering for RunRebuildPhase. IsActive
// also demands a content, so a panel without one asks for nothing.
void ScrollPanel::MarkLayoutDirty()
{
    if (IsActive())
        LayoutRebuildTask::MarkForRebuild(get_ownRect());
}

// Makes two requests that serve different steps. The queue entry brings RunRebuildPhase, which
// caches the bar data before the layout and updates the bars after it; the marked rectangle brings
// the layout itself. A change of bar, viewport or visibility mode needs both.
void ScrollPanel::MarkForRelayout()
{
    if (!IsActive())
        return;
    CanvasRebuildQueue::TryRegisterForLayoutRebuild(mr::Ref<CanvasRebuildElement>(this));
    LayoutRebuildTask::MarkForRebuild(get_ownRect());
}

// A new panel size can change whether the content fits. The bars and their modes stay as they
// were, so no queue entry is made.
void ScrollPanel::OnRectTransformDimensionsChange()
{
    Base::OnRectTransformDimensionsChange();
    MarkLayoutDirty();
}

bool ScrollPanel::get_horizontalScrollingNeeded()
{
    if (!Application::get_isPlaying())
        return true;
    return contentBox.get_size().x > viewBox.get_size().x + 0.01f;
}

// ApplyHorizontalLayout asks this again after it has shrunk the view; the answer can change only
// if viewBox and contentBox were recomputed in between.
bool ScrollPanel::get_verticalScrollingNeeded()
{
    if (!Application::get_isPlaying())
        return true;
    return contentBox.get_size().y > viewBox.get_size().y + 0.01f;
}

// Sets thumb size and value from the stored boxes, which the caller must have brought up to date.
// The offset is the overstretch found by LimitCorrection and makes the thumb shrink: with a view
// of 100 and content of 400 the thumb is 0.25, and stretched by 20 it is (100 - 20) / 400 = 0.2.
void ScrollPanel::SyncBars(Vector2 offset)
{
    // The order matters: index 0 is the x axis and index 1 the y axis in the vectors read below.
    mr::Ref<ScrollBarControl> bars[2] = {horizontalBar, verticalBar};
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        mr::Ref<ScrollBarControl> bar = bars[axis];
        if (IsNull(bar))
            continue;
        const float contentSize = contentBox.get_size()[axis];
        // Guards the division. Empty content gets a full thumb, and the clamp keeps the size at 0
        // when the overstretch exceeds the view.
        if (contentSize > 0.0f)
            bar->set_thumbFraction(Mathf::Clamp01((viewBox.get_size()[axis] - std::fabs(offset[axis])) / contentSize));
        else
            bar->set_thumbFraction(1.0f);
        // FractionFromBoxes is used because it does not recompute; size and value therefore come
        // from the same pair of boxes.
        bar->SetValue(FractionFromBoxes(axis), true);
    }
}

// Runs at the end of each LateUpdate that has a content, so it must cost little when nothing
// changes.
void ScrollPanel::RefreshBarVisibility()
{
    struct Bar
    {
        mr::Ref<ScrollBarControl> bar;
        bool needed;
        bool allowed;
        ScrollBarVisibility visibility;
    };
    // Both needs are read before the first SetActive, so switching one bar cannot influence the
    // decision for the other within this pass.
    const Bar bars[2] = {
        {verticalBar, get_verticalScrollingNeeded(), allowVertical, verticalBarVisibility},
        {horizontalBar, get_horizontalScrollingNeeded(), allowHorizontal, horizontalBarVisibility},
    };
    for (const Bar& b : bars)
    {
        if (IsNull(b.bar))
            continue;
        // AlwaysShown follows whether the axis may scroll, not whether anything overflows: with
        // allowVertical off, the vertical bar is hidden even for content of 400 in a view of 100.
        // The two hiding modes follow the overflow test.
        const bool wanted = b.visibility == ScrollBarVisibility::AlwaysShown ? b.allowed : b.needed;
        mr::Ref<GameObject> object = b.bar->get_gameObject();
        // Compares first so that an unchanged bar is not activated or deactivated again every
        // frame.
        if (object->get_activeSelf() != wanted)
            object->SetActive(wanted);
    }
}

// Brings the first layout forward for callers that are about to read or move the content. The flag
// is not set here but in the AfterLayout phase, so repeated calls keep forcing an update until the
// panel has really been through a rebuild. OnDisable clears it again.
void ScrollPanel::ForceLayoutOnce()
{
    // Never while the rebuild queue runs: a layout or graphic rebuild that reads the position
    // would run the queue again in the middle of its own loop.
    if (layoutRebuiltOnce || CanvasRebuildQueue::IsRebuildingLayout() || CanvasRebuildQueue::IsRebuildingGraphics())
        return;
    Canvas::UpdateCanvasesNow();
}

// Brackets the layout: what ApplyHorizontalLayout and PlaceBars need is collected before it, and
// the results are published to the bars after it. Other phases are ignored.
void ScrollPanel::RunRebuildPhase(CanvasRebuildPhase phase)
{
    if (phase == CanvasRebuildPhase::BeforeLayout)
    {
        CacheLayoutData();
    }
    else if (phase == CanvasRebuildPhase::AfterLayout)
    {
        // The boxes must come first, since the two calls after it read them. Remembering the state
        // last means that LateUpdate finds no difference afterwards, so a shift caused by the
        // layout alone does not raise valueChanged. The zero offset gives the thumbs their
        // unstretched size.
        RecomputeBoxes();
        SyncBars(Vector2(0.0f, 0.0f));
        RememberReportedState();
        layoutRebuiltOnce = true;
    }
}

// Collects the bar rectangles, the grow flags and the bar thickness once per rebuild, so that both
// layout passes work with the same numbers.
void ScrollPanel::CacheLayoutData()
{
    horizontalBarRect = IsNull(horizontalBar) ? nullptr : mr::As<RectTransform>(mr::Ref<mr::Object>::FromObject(horizontalBar->get_transform().ObjectStart()));
    verticalBarRect = IsNull(verticalBar) ? nullptr : mr::As<RectTransform>(mr::Ref<mr::Object>::FromObject(verticalBar->get_transform().ObjectStart()));
    mr::Ref<Transform> own = get_transform();
    mr::Ref<RectTransform> view = get_effectiveViewRect();
    // Growing sets anchors, which are relative to the parent, so the view and the existing bars
    // must be direct children of the panel. A missing bar does not stand in the way. Without a
    // viewport the effective view is the panel itself, which is not its own child, so growing
    // stays off.
    const bool viewIsChild = !IsNull(view) && SameObject(view->get_parent(), own);
    const bool hIsChild = IsNull(horizontalBarRect) || SameObject(horizontalBarRect->get_parent(), own);
    const bool vIsChild = IsNull(verticalBarRect) || SameObject(verticalBarRect->get_parent(), own);
    if (viewIsChild && hIsChild && vIsChild)
    {
        growForHorizontalBar = !IsNull(horizontalBarRect) && horizontalBarVisibility == ScrollBarVisibility::HideAndGrowViewport;
        growForVerticalBar = !IsNull(verticalBarRect) && verticalBarVisibility == ScrollBarVisibility::HideAndGrowViewport;
    }
    else
    {
        // The flags must be reset: a true left from an earlier rebuild would let
        // ApplyHorizontalLayout overwrite the anchors of a view with another parent.
        growForHorizontalBar = false;
        growForVerticalBar = false;
    }
    // Each bar takes room across its own direction: the horizontal one costs height, the vertical
    // one width. A missing bar costs 0.
    horizontalBarHeight = IsNull(horizontalBarRect) ? 0.0f : horizontalBarRect->get_rect().get_height();
    verticalBarWidth = IsNull(verticalBarRect) ? 0.0f : verticalBarRect->get_rect().get_width();
}

// Finds the view size by trial: it starts with the full panel and takes away room for each bar
// that proves necessary. For a panel of 200 by 100, bars 20 thick, no spacing and fixed content of
// 190 by 150, the height overflows, so the view becomes 180 wide; now 190 overflows as well and
// the height drops to 80.
void ScrollPanel::ApplyHorizontalLayout()
{
    // Cleared before any return, so entries from the previous pass do not remain when growing has
    // been switched off or the view is gone.
    DrivenPropertyRecord::Clear(drivenProperties);
    mr::Ref<RectTransform> view = get_effectiveViewRect();
    if (IsNull(view))
        return;
    auto recompute = [&] {
        // Takes the measured content box, without the padding to view size that RecomputeBoxes
        // adds.
        viewBox = ViewBoxOf(view);
        contentBox = ContentBoxInView();
    };
    auto rebuildContent = [&] {
        // The content's size may depend on the view's, so it is laid out at once; otherwise the
        // next measurement would use its former size.
        if (!IsNull(contentRect))
            LayoutRebuildTask::RebuildNow(contentRect);
    };
    if (growForHorizontalBar || growForVerticalBar)
    {
        // The flags name the values written just below: both anchors, the size and the position.
        DrivenPropertyRecord::Add(drivenProperties, kDrivenAnchorMinX | kDrivenAnchorMinY | kDrivenAnchorMaxX | kDrivenAnchorMaxY | kDrivenSizeDeltaX |
                                                        kDrivenSizeDeltaY | kDrivenAnchoredPositionX | kDrivenAnchoredPositionY);
        // With anchors from 0 to 1 and zero size and position, the view fills the panel. From then
        // on sizeDelta is the plain difference to the panel's size: -20 in a panel of 200 means
        // 180.
        view->set_anchorMin(Vector2(0.0f, 0.0f));
        view->set_anchorMax(Vector2(1.0f, 1.0f));
        view->set_sizeDelta(Vector2(0.0f, 0.0f));
        view->set_anchoredPosition(Vector2(0.0f, 0.0f));
        rebuildContent();
        recompute();
    }
    // A narrower view can make the content taller or let it overflow sideways, so content and
    // boxes are renewed before the horizontal test.
    if (growForVerticalBar && get_verticalScrollingNeeded())
    {
        view->set_sizeDelta(Vector2(-(verticalBarWidth + verticalBarSpacing), view->get_sizeDelta().y));
        rebuildContent();
        recompute();
    }
    // Keeps the x value of the step above; writing 0 there would give the vertical bar's room back
    // to the view. The recompute serves the last test: content 95 high fits a view of 100, but not
    // the 80 left beside a bar of 20.
    if (growForHorizontalBar && get_horizontalScrollingNeeded())
    {
        view->set_sizeDelta(Vector2(view->get_sizeDelta().x, -(horizontalBarHeight + horizontalBarSpacing)));
        recompute();
    }
    // The horizontal bar appeared after the first vertical test said no.
    if (growForVerticalBar && get_verticalScrollingNeeded() && view->get_sizeDelta().x == 0.0f && view->get_sizeDelta().y < 0.0f)
        view->set_sizeDelta(Vector2(-(verticalBarWidth + verticalBarSpacing), view->get_sizeDelta().y));
}

// PlaceBars decides with the boxes left by ApplyHorizontalLayout, which must have run before. The
// boxes are renewed because the last step there can narrow the view without measuring again.
void ScrollPanel::ApplyVerticalLayout()
{
    PlaceBars();
    viewBox = ViewBoxOf(get_effectiveViewRect());
    contentBox = ContentBoxInView();
}

// Stretches each bar along its side of the panel and leaves the corner free for the other one. The
// conditions cross over: the horizontal bar is adjusted when the vertical one is in growing mode,
// and the reverse.
void ScrollPanel::PlaceBars()
{
    if (growForVerticalBar && !IsNull(horizontalBarRect))
    {
        // All four values are read first and only x is changed, so the bar keeps its own height
        // and vertical place.
        Vector2 anchorMin = horizontalBarRect->get_anchorMin();
        Vector2 anchorMax = horizontalBarRect->get_anchorMax();
        Vector2 position = horizontalBarRect->get_anchoredPosition();
        Vector2 size = horizontalBarRect->get_sizeDelta();
        anchorMin.x = 0.0f;
        anchorMax.x = 1.0f;
        position.x = 0.0f;
        // A vertical bar 20 wide with a spacing of -3 gives -17, so in a panel of 200 the
        // horizontal bar is 183 long. When no vertical scrolling is needed it takes the full
        // width.
        size.x = get_verticalScrollingNeeded() ? -(verticalBarWidth + verticalBarSpacing) : 0.0f;
        horizontalBarRect->set_anchorMin(anchorMin);
        horizontalBarRect->set_anchorMax(anchorMax);
        horizontalBarRect->set_anchoredPosition(position);
        horizontalBarRect->set_sizeDelta(size);
    }
    if (growForHorizontalBar && !IsNull(verticalBarRect))
    {
        // The same with the axes exchanged: y is rewritten, while the bar's width and horizontal
        // place stay.
        Vector2 anchorMin = verticalBarRect->get_anchorMin();
        Vector2 anchorMax = verticalBarRect->get_anchorMax();
        Vector2 position = verticalBarRect->get_anchoredPosition();
        Vector2 size = verticalBarRect->get_sizeDelta();
        anchorMin.y = 0.0f;
        anchorMax.y = 1.0f;
        position.y = 0.0f;
        // A horizontal bar 15 high with a spacing of 5 gives -20, so in a panel of 100 the
        // vertical bar is 80 long.
        size.y = get_horizontalScrollingNeeded() ? -(horizontalBarHeight + horizontalBarSpacing) : 0.0f;
        verticalBarRect->set_anchorMin(anchorMin);
        verticalBarRect->set_anchorMax(anchorMax);
        verticalBarRect->set_anchoredPosition(position);
        verticalBarRect->set_sizeDelta(size);
    }
}

// Attaches the listeners that OnDisable takes off.
void ScrollPanel::OnEnable()
{
    Base::OnEnable();
    if (!IsNull(horizontalBar))
        horizontalBar->valueChanged->AddListener(horizontalListener);
    if (!IsNull(verticalBar))
        verticalBar->valueChanged->AddListener(verticalListener);
    // Registers without the IsActive test in MarkForRelayout, so a panel that has no content yet
    // is queued too.
    CanvasRebuildQueue::TryRegisterForLayoutRebuild(mr::Ref<CanvasRebuildElement>(this));
}

// Undoes OnEnable and drops the state that must not outlive the active period.
void ScrollPanel::OnDisable()
{
    CanvasRebuildQueue::Unregister(mr::Ref<CanvasRebuildElement>(this));
    if (!IsNull(horizontalBar))
        horizontalBar->valueChanged->RemoveListener(horizontalListener);
    if (!IsNull(verticalBar))
        verticalBar->valueChanged->RemoveListener(verticalListener);
    // After the next enabling, ForceLayoutOnce may again force a layout before positions are read.
    layoutRebuiltOnce = false;
    DrivenPropertyRecord::Clear(drivenProperties);
    // A speed left over would make the content coast on as soon as the panel is enabled again.
    scrollVelocity = Vector2(0.0f, 0.0f);
    // Calls the task directly, because MarkLayoutDirty would make the request depend on IsActive.
    LayoutRebuildTask::MarkForRebuild(get_ownRect());
    Base::OnDisable();
}
} // namespace OndrelEngine::UI

// In the movement code Unbounded gets no correction from LimitCorrection, Springy may overstretch
// and is pulled back over several frames, and HardStop is corrected within the same step.
MR_DESCRIBE_ENUM(OndrelEngine::UI::MovementKind, c)
{
    using M = OndrelEngine::UI::MovementKind;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "MovementKind");
    c.Value("Unbounded", M::Unbounded).Value("Springy", M::Springy).Value("HardStop", M::HardStop);
}

// HideWhenFits only switches the bar off, whereas HideAndGrowViewport also sets the grow flags, so
// the view takes over the room.
MR_DESCRIBE_ENUM(OndrelEngine::UI::ScrollBarVisibility, c)
{
    using V = OndrelEngine::UI::ScrollBarVisibility;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ScrollBarVisibility");
    c.Value("AlwaysShown", V::AlwaysShown).Value("HideWhenFits", V::HideWhenFits).Value("HideAndGrowViewport", V::HideAndGrowViewport);
}

// The event behind valueChanged; LateUpdate invokes it with the scroll fraction, x horizontal and
// y vertical.
MR_DESCRIBE(OndrelEngine::UI::ScrollPanelEvent, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ScrollPanelEvent").Serializable();
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::UI::ScrollPanel, c)
{
    using OndrelEngine::SerializeField;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ScrollPanel")
        .Implements<OndrelEngine::UI::PotentialDragReceiver>()
        .Implements<OndrelEngine::UI::DragStartReceiver>()
        .Implements<OndrelEngine::UI::DragReceiver>()
        .Implements<OndrelEngine::UI::DragEndReceiver>()
        .Implements<OndrelEngine::UI::ScrollReceiver>()
        .Implements<OndrelEngine::UI::CanvasRebuildElement>()
        .Implements<OndrelEngine::UI::LayoutElementSource>()
        .Implements<OndrelEngine::UI::LayoutController>()
        .Implements<OndrelEngine::UI::EventReceiver>()
        .Implements<OndrelEngine::EventSystems::IEventReceiver>();
    // The fields from here to valueChanged are the settings and carry SerializeField.
    MR_FIELD(c, contentRect, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, allowHorizontal, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, allowVertical, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, movementKind, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, springTime, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, coastAfterDrag, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, speedKeptPerSecond, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, wheelScale, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, viewportRect, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, horizontalBar, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, verticalBar, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, horizontalBarVisibility, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, verticalBarVisibility, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, horizontalBarSpacing, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, verticalBarSpacing, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, valueChanged, mr::Private).Attr<SerializeField>();
    // From here on the fields hold working state and caches and are described without
    // SerializeField.
    MR_FIELD(c, dragStartPointer, mr::Private);
    MR_FIELD(c, dragStartContent, mr::Private);
    MR_FIELD(c, viewRectCache, mr::Private);
    MR_FIELD(c, contentBox, mr::Private);
    MR_FIELD(c, viewBox, mr::Private);
    MR_FIELD(c, scrollVelocity, mr::Private);
    MR_FIELD(c, dragActive, mr::Private);
    // These three form one snapshot, written together by RememberReportedState and compared in
    // LateUpdate.
    MR_FIELD(c, reportedPosition, mr::Private);
    MR_FIELD(c, reportedContentBox, mr::Private);
    MR_FIELD(c, reportedViewBox, mr::Private);
    MR_FIELD(c, layoutRebuiltOnce, mr::Private);
    MR_FIELD(c, growForHorizontalBar, mr::Private);
    MR_FIELD(c, growForVerticalBar, mr::Private);
    MR_FIELD(c, horizontalBarHeight, mr::Private);
    MR_FIELD(c, verticalBarWidth, mr::Private);
    MR_FIELD(c, ownRectCache, mr::Private);
    MR_FIELD(c, horizontalBarRect, mr::Private);
    MR_FIELD(c, verticalBarRect, mr::Private);
    MR_FIELD(c, drivenProperties, mr::Private);
    MR_FIELD(c, cornerScratch, mr::Private);
    MR_FIELD(c, horizontalListener, mr::Private);
    MR_FIELD(c, verticalListener, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, contentRect);
    MR_PROPERTY(c, allowHorizontal);
    MR_PROPERTY(c, allowVertical);
    MR_PROPERTY(c, movementKind);
    MR_PROPERTY(c, springTime);
    MR_PROPERTY(c, coastAfterDrag);
    MR_PROPERTY(c, speedKeptPerSecond);
    MR_PROPERTY(c, wheelScale);
    MR_PROPERTY(c, valueChanged);
    MR_PROPERTY(c, scrollVelocity);
    MR_PROPERTY(c, viewportRect);
    MR_PROPERTY(c, horizontalBar);
    MR_PROPERTY(c, verticalBar);
    MR_PROPERTY(c, horizontalBarVisibility);
    MR_PROPERTY(c, verticalBarVisibility);
    MR_PROPERTY(c, horizontalBarSpacing);
    MR_PROPERTY(c, verticalBarSpacing);
    // Described with a getter only: the value is resolved from viewportRect or the panel itself,
    // and is changed through viewportRect.
    MR_PROPERTY_GET(c, effectiveViewRect);
    MR_PROPERTY(c, scrollFraction);
    MR_PROPERTY(c, horizontalFraction);
    MR_PROPERTY(c, verticalFraction);
    MR_PROPERTY_GET(c, horizontalScrollingNeeded);
    MR_PROPERTY_GET(c, verticalScrollingNeeded);
    MR_METHOD(c, HaltMotion, mr::Public);
    MR_METHOD(c, OnHorizontalBarValue, mr::Private);
    MR_METHOD(c, OnVerticalBarValue, mr::Private);
    MR_METHOD(c, OnEnable, mr::Protected).Virtual();
    MR_METHOD(c, OnDisable, mr::Protected).Virtual();
    MR_METHOD(c, IsActive, mr::Public).Virtual();
    MR_METHOD(c, OnRectTransformDimensionsChange, mr::Protected).Virtual();
    MR_METHOD(c, LateUpdate, mr::Protected);
    MR_METHOD(c, MoveContentTo, mr::Protected).Virtual();
    MR_METHOD(c, ScrollToFraction, mr::Protected).Virtual();
    MR_METHOD(c, RecomputeBoxes, mr::Protected);
    MR_METHOD(c, ContentBoxInView, mr::Private);
    MR_METHOD(c, LimitCorrection, mr::Protected);
    MR_STATIC_METHOD(c, StretchResistance, mr::Private);
    MR_METHOD(c, SyncBars, mr::Private);
    MR_METHOD(c, RefreshBarVisibility, mr::Private);
    MR_METHOD(c, ForceLayoutOnce, mr::Private);
    MR_METHOD(c, MarkLayoutDirty, mr::Protected);
    MR_METHOD(c, MarkForRelayout, mr::Protected);
    MR_METHOD(c, OnPotentialDrag, mr::Public).Virtual();
    MR_METHOD(c, OnDragStarted, mr::Public).Virtual();
    MR_METHOD(c, OnDragged, mr::Public).Virtual();
    MR_METHOD(c, OnDragEnded, mr::Public).Virtual();
    MR_METHOD(c, OnScrolled, mr::Public).Virtual();
    MR_METHOD(c, RunRebuildPhase, mr::Public).Virtual();
    MR_METHOD(c, OnLayoutRebuildDone, mr::Public).Virtual();
    MR_METHOD(c, OnGraphicRebuildDone, mr::Public).Virtual();
    MR_METHOD(c, GetTransform, mr::Public).Virtual();
    MR_METHOD(c, IsDestroyed, mr::Public).Virtual();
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
}
