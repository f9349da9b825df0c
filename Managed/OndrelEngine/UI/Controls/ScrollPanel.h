// OndrelEngine.UI.ScrollPanel: moves a content rectangle inside a viewport by dragging, by the
// scroll wheel or through two scroll bars. It keeps the content within free, springy or hard
// limits, keeps it moving after a drag with decaying speed, and reports a position in [0, 1] per
// axis. It shows, hides and lays out its scroll bars and shrinks the viewport for them after the
// content's own layout (the movement in ScrollPanelMovement.cpp, the bars, viewport layout and
// lifecycle in ScrollPanelLayout.cpp). Driven by "LateUpdate" and the pointer events. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Events/OndrelEvent.h"
#include "Managed/OndrelEngine/CoreModule/Math/Bounds.h"
#include "Managed/OndrelEngine/CoreModule/RectTransform.h"
#include "Managed/OndrelEngine/UI/Controls/ScrollBarControl.h"
#include "Managed/OndrelEngine/UI/Core/CanvasRebuildQueue.h"
#include "Managed/OndrelEngine/UI/Core/UiComponent.h"
#include "Managed/OndrelEngine/UI/Events/ReceiverInterfaces.h"
#include "Managed/OndrelEngine/UI/Layout/LayoutQuery.h"

namespace OndrelEngine::UI
{
enum class MovementKind : int32_t
{
    Unbounded = 0, // no limits
    Springy = 1,   // may be pulled past the limits and springs back
    HardStop = 2,  // never past the limits
};

enum class ScrollBarVisibility : int32_t
{
    AlwaysShown = 0,
    HideWhenFits = 1,
    HideAndGrowViewport = 2,
};

// Invoked with the normalised position.
class ScrollPanelEvent : public Events::OndrelEvent<Vector2>
{
    MR_CLASS(ScrollPanelEvent, Events::OndrelEvent<Vector2>)
public:
    void ctor() { Base::ctor(); }
};

class ScrollPanel : public UiComponent,
                    public PotentialDragReceiver,
                    public DragStartReceiver,
                    public DragReceiver,
                    public DragEndReceiver,
                    public ScrollReceiver,
                    public CanvasRebuildElement,
                    public LayoutElementSource,
                    public LayoutController
{
    MR_CLASS(ScrollPanel, UiComponent)
public:
    using BarListener = System::Action<float>;

    mr::Ref<RectTransform> contentRect;
    bool allowHorizontal;
    bool allowVertical;
    MovementKind movementKind;
    float springTime;
    bool coastAfterDrag;
    float speedKeptPerSecond;
    float wheelScale;
    mr::Ref<RectTransform> viewportRect;
    mr::Ref<ScrollBarControl> horizontalBar;
    mr::Ref<ScrollBarControl> verticalBar;
    ScrollBarVisibility horizontalBarVisibility;
    ScrollBarVisibility verticalBarVisibility;
    float horizontalBarSpacing;
    float verticalBarSpacing;
    mr::Ref<ScrollPanelEvent> valueChanged;
    Vector2 dragStartPointer;
    Vector2 dragStartContent;
    mr::Ref<RectTransform> viewRectCache;
    Bounds contentBox;
    Bounds viewBox;
    Vector2 scrollVelocity;
    bool dragActive;
    Vector2 reportedPosition;
    Bounds reportedContentBox;
    Bounds reportedViewBox;
    bool layoutRebuiltOnce;
    bool growForHorizontalBar;
    bool growForVerticalBar;
    float horizontalBarHeight;
    float verticalBarWidth;
    mr::Ref<RectTransform> ownRectCache;
    mr::Ref<RectTransform> horizontalBarRect;
    mr::Ref<RectTransform> verticalBarRect;
    int32_t drivenProperties; // what the layout drives now (the engine keeps no tracker here)
    mr::Array<Vector3> cornerScratch;
    mr::Ref<BarListener> horizontalListener;
    mr::Ref<BarListener> verticalListener;

    void ctor();

    // Plain properties.
    mr::Ref<RectTransform> get_contentRect() { return contentRect; }
    void set_contentRect(mr::Ref<RectTransform> value) { contentRect = value; }
    bool get_allowHorizontal() { return allowHorizontal; }
    void set_allowHorizontal(bool value) { allowHorizontal = value; }
    bool get_allowVertical() { return allowVertical; }
    void set_allowVertical(bool value) { allowVertical = value; }
    MovementKind get_movementKind() { return movementKind; }
    void set_movementKind(MovementKind value) { movementKind = value; }
    float get_springTime() { return springTime; }
    void set_springTime(float value) { springTime = value; }
    bool get_coastAfterDrag() { return coastAfterDrag; }
    void set_coastAfterDrag(bool value) { coastAfterDrag = value; }
    float get_speedKeptPerSecond() { return speedKeptPerSecond; }
    void set_speedKeptPerSecond(float value) { speedKeptPerSecond = value; }
    float get_wheelScale() { return wheelScale; }
    void set_wheelScale(float value) { wheelScale = value; }
    mr::Ref<ScrollPanelEvent> get_valueChanged() { return valueChanged; }
    void set_valueChanged(mr::Ref<ScrollPanelEvent> value) { valueChanged = value; }
    Vector2 get_scrollVelocity() { return scrollVelocity; }
    void set_scrollVelocity(Vector2 value) { scrollVelocity = value; }

    // Properties that change the layout.
    mr::Ref<RectTransform> get_viewportRect() { return viewportRect; }
    void set_viewportRect(mr::Ref<RectTransform> value);
    mr::Ref<ScrollBarControl> get_horizontalBar() { return horizontalBar; }
    // The panel's listener moves from the old bar to the new one.
    void set_horizontalBar(mr::Ref<ScrollBarControl> value);
    mr::Ref<ScrollBarControl> get_verticalBar() { return verticalBar; }
    void set_verticalBar(mr::Ref<ScrollBarControl> value);
    ScrollBarVisibility get_horizontalBarVisibility() { return horizontalBarVisibility; }
    void set_horizontalBarVisibility(ScrollBarVisibility value);
    ScrollBarVisibility get_verticalBarVisibility() { return verticalBarVisibility; }
    void set_verticalBarVisibility(ScrollBarVisibility value);
    float get_horizontalBarSpacing() { return horizontalBarSpacing; }
    void set_horizontalBarSpacing(float value);
    float get_verticalBarSpacing() { return verticalBarSpacing; }
    void set_verticalBarSpacing(float value);

    // The viewport, else the panel's own rect; resolved once and kept.
    mr::Ref<RectTransform> get_effectiveViewRect();
    mr::Ref<RectTransform> get_ownRect();
    void HaltMotion() { scrollVelocity = Vector2(0.0f, 0.0f); }
    Vector2 get_scrollFraction();
    void set_scrollFraction(Vector2 value);
    float get_horizontalFraction() { return FractionOnAxis(0); }
    void set_horizontalFraction(float value) { ScrollToFraction(value, 0); }
    float get_verticalFraction() { return FractionOnAxis(1); }
    void set_verticalFraction(float value) { ScrollToFraction(value, 1); }
    void OnHorizontalBarValue(float value) { ScrollToFraction(value, 0); }
    void OnVerticalBarValue(float value) { ScrollToFraction(value, 1); }
    bool get_horizontalScrollingNeeded();
    bool get_verticalScrollingNeeded();

    // Engine messages.
    void OnEnable() override;
    void OnDisable() override;
    bool IsActive() override;
    void OnRectTransformDimensionsChange() override;
    void LateUpdate();

    // Virtual operations the panel adds.
    virtual void MoveContentTo(Vector2 position);
    virtual void ScrollToFraction(float value, int32_t axis);

    // Movement and bounds.
    void RecomputeBoxes();
    Bounds ContentBoxInView();
    Bounds ViewBoxOf(mr::Ref<RectTransform> view);
    Vector2 LimitCorrection(Vector2 delta);
    static float StretchResistance(float overStretch, float viewSize);
    float FractionOnAxis(int32_t axis);
    // The same from the boxes as they are (the frame update and the bars' sync have just made them).
    float FractionFromBoxes(int32_t axis);
    void RememberReportedState();
    Vector2 ContentPosition();

    // Bars, layout and lifecycle.
    void SyncBars(Vector2 offset);
    void RefreshBarVisibility();
    void ForceLayoutOnce();
    void MarkLayoutDirty();
    void MarkForRelayout();
    void CacheLayoutData();
    void PlaceBars();

    // Receivers.
    void OnPotentialDrag(mr::Ref<PointerEventRecord> record) override;
    void OnDragStarted(mr::Ref<PointerEventRecord> record) override;
    void OnDragged(mr::Ref<PointerEventRecord> record) override;
    void OnDragEnded(mr::Ref<PointerEventRecord> record) override;
    void OnScrolled(mr::Ref<PointerEventRecord> record) override;

    // Rebuild element.
    void RunRebuildPhase(CanvasRebuildPhase phase) override;
    void OnLayoutRebuildDone() override {}
    void OnGraphicRebuildDone() override {}
    mr::Ref<Transform> GetTransform() override { return get_transform(); }
    bool IsDestroyed() override { return UiComponent::IsDestroyed(); }

    // Layout: the panel reports no size of its own and lays out its viewport and bars.
    void ComputeHorizontalSizes() override {}
    void ComputeVerticalSizes() override {}
    float MinimumWidth() override { return -1.0f; }
    float PreferredWidth() override { return -1.0f; }
    float StretchWidth() override { return -1.0f; }
    float MinimumHeight() override { return -1.0f; }
    float PreferredHeight() override { return -1.0f; }
    float StretchHeight() override { return -1.0f; }
    int32_t SourcePriority() override { return -1; }
    void ApplyHorizontalLayout() override;
    void ApplyVerticalLayout() override;
};
} // namespace OndrelEngine::UI
