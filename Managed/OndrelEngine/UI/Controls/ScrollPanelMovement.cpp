// The scroll view's data, boxes and limits, normalised position, frame update and pointer events.
#include <cmath>
#include <limits>

#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Managed/OndrelEngine/UI/Controls/ScrollPanel.h"
#include "Managed/OndrelEngine/UI/Events/EventRecords.h"
#include "Managed/OndrelEngine/UIModule/RectTransformUtility.h"
#include "Managed/OndrelEngine/UIModule/UISystemProfilerApi.h"

namespace OndrelEngine::UI
{
namespace
{
// The limit applies to the squared length, so vectors shorter than about 0.00001 count as zero. A
// NaN fails the comparison and counts as not zero.
bool ScrollVectorIsZero(Vector2 v)
{
    return v.get_sqrMagnitude() < 1e-10f;
}

// One bad axis is enough to reject the whole vector.
bool ScrollVectorIsFinite(Vector2 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Returns a reference into the vector, so loops over the axes can write through it. Any index
// other than 0 means y.
float& ScrollAxis(Vector2& v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}

// Uses the same tolerance as ScrollVectorIsZero, for centre and half size separately. Boxes
// containing NaN are never equal.
bool ScrollBoxesEqual(const Bounds& a, const Bounds& b)
{
    return (a.get_center() - b.get_center()).get_sqrMagnitude() < 1e-10f && (a.get_extents() - b.get_extents()).get_sqrMagnitude() < 1e-10f;
}
} // namespace

// Sets the defaults and creates the objects that other methods use without a null test, such as
// valueChanged and the corner array.
void ScrollPanel::ctor()
{
    allowHorizontal = true;
    allowVertical = true;
    movementKind = MovementKind::Springy;
    springTime = 0.1f;
    coastAfterDrag = true;
    // The share of speed left after one second of coasting: 1000 units per second become 135.
    speedKeptPerSecond = 0.135f;
    wheelScale = 1.0f;
    valueChanged = mr::New<ScrollPanelEvent>();
    cornerScratch = mr::Array<Vector3>::New(4);
    // Created once and kept, so that the bar setters, OnEnable and OnDisable add and remove the
    // same listener objects.
    horizontalListener = mr::New<BarListener>(mr::Bind<&ScrollPanel::OnHorizontalBarValue>(this));
    verticalListener = mr::New<BarListener>(mr::Bind<&ScrollPanel::OnVerticalBarValue>(this));
    Base::ctor();
}

// Resolved on first use and then kept; set_viewportRect has to clear the cache for another
// viewport to take effect.
mr::Ref<RectTransform> ScrollPanel::get_effectiveViewRect()
{
    if (IsNull(viewRectCache))
        viewRectCache = !IsNull(viewportRect) ? viewportRect : mr::As<RectTransform>(mr::Ref<mr::Object>::FromObject(get_transform().ObjectStart()));
    return viewRectCache;
}

mr::Ref<RectTransform> ScrollPanel::get_ownRect()
{
    if (IsNull(ownRectCache))
        ownRectCache = mr::As<RectTransform>(mr::Ref<mr::Object>::FromObject(get_transform().ObjectStart()));
    return ownRectCache;
}

// Without a content the panel counts as inactive: it then ignores drags and wheel input and
// requests no layout.
bool ScrollPanel::IsActive()
{
    return Base::IsActive() && !IsNull(contentRect);
}

// Yields zero without a content, so RememberReportedState also works after a rebuild of an empty
// panel.
Vector2 ScrollPanel::ContentPosition()
{
    return IsNull(contentRect) ? Vector2(0.0f, 0.0f) : contentRect->get_anchoredPosition();
}

// The box lies in the view's own local space, where the pivot is the origin: a view 100 wide with
// pivot x 0 has its centre at x 50.
Bounds ScrollPanel::ViewBoxOf(mr::Ref<RectTransform> view)
{
    if (IsNull(view))
        return Bounds();
    const Rect r = view->get_rect();
    return Bounds(Vector3(r.get_center().x, r.get_center().y, 0.0f), Vector3(r.get_width(), r.get_height(), 0.0f));
}

// Takes the content's corners through world space into the view's space, so scale and rotation are
// included, and encloses them in an upright box.
Bounds ScrollPanel::ContentBoxInView()
{
    mr::Ref<RectTransform> view = get_effectiveViewRect();
    if (IsNull(contentRect) || IsNull(view))
        return Bounds();
    // The array is reused and overwritten by each call.
    contentRect->GetWorldCorners(cornerScratch);
    const Matrix4x4 toView = view->get_worldToLocalMatrix();
    const float big = std::numeric_limits<float>::max();
    // The limits start reversed, so the first corner replaces both.
    Vector3 low(big, big, big);
    Vector3 high(-big, -big, -big);
    for (int32_t i = 0; i < 4; ++i)
    {
        const Vector3 p = toView.MultiplyPoint3x4(cornerScratch[i]);
        low = Vector3::Min(p, low);
        high = Vector3::Max(p, high);
    }
    // A content whose rectangle is not a number counts as exactly fitting the view.
    if (!std::isfinite(low.x) || !std::isfinite(low.y) || !std::isfinite(high.x) || !std::isfinite(high.y) || low.x > high.x || low.y > high.y)
        return ViewBoxOf(view);
    return Bounds((low + high) * 0.5f, high - low);
}

// Refreshes both boxes, then pads content smaller than the view up to the view's size. Thanks to
// the padding LimitCorrection finds no gap that small content could never close, and the fraction
// never divides by a negative difference.
void ScrollPanel::RecomputeBoxes()
{
    viewBox = ViewBoxOf(get_effectiveViewRect());
    contentBox = ContentBoxInView();
    if (IsNull(contentRect))
        return;
    Vector3 size = contentBox.get_size();
    Vector3 centre = contentBox.get_center();
    const Vector2 pivot = contentRect->get_pivot();
    const Vector3 viewSize = viewBox.get_size();
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        const float excess = viewSize[axis] - size[axis];
        if (excess > 0.0f)
        {
            // Extends away from the pivot, so the edge at the pivot stays put. For a view of 100,
            // content of 60 and pivot y 1, the centre moves down by 40 * 0.5 = 20 while the half
            // size grows from 30 to 50: the top edge is unchanged.
            centre.set_Item(axis, centre[axis] - excess * (pivot[axis] - 0.5f));
            size.set_Item(axis, viewSize[axis]);
        }
    }
    contentBox.set_size(size);
    contentBox.set_center(centre);
}

// Returns what must be added to the move so that the content still covers the view; the stored
// boxes are not changed. For a view from 0 to 100 and content from 0 to 400, a move of +30 in x
// exposes the left edge and gives -30. A locked axis gives 0.
Vector2 ScrollPanel::LimitCorrection(Vector2 delta)
{
    Vector2 offset(0.0f, 0.0f);
    if (movementKind == MovementKind::Unbounded)
        return offset;
    Vector2 low(contentBox.get_min().x, contentBox.get_min().y);
    Vector2 high(contentBox.get_max().x, contentBox.get_max().y);
    const Vector3 viewLow = viewBox.get_min();
    const Vector3 viewHigh = viewBox.get_max();
    if (allowHorizontal)
    {
        low.x += delta.x;
        high.x += delta.x;
        if (low.x > viewLow.x)
            offset.x = viewLow.x - low.x;
        else if (high.x < viewHigh.x)
            offset.x = viewHigh.x - high.x;
    }
    if (allowVertical)
    {
        low.y += delta.y;
        high.y += delta.y;
        if (high.y < viewHigh.y)
            offset.y = viewHigh.y - high.y;
        else if (low.y > viewLow.y)
            offset.y = viewLow.y - low.y;
    }
    return offset;
}

// Turns the pulled distance into a shown one that grows ever more slowly and stays below the view
// size. In a view of 100, a pull of 100 shows as (1 - 1 / 1.55) * 100, about 35.5. The sign is
// kept.
float ScrollPanel::StretchResistance(float overStretch, float viewSize)
{
    const float sign = overStretch < 0.0f ? -1.0f : 1.0f;
    return (1.0f - 1.0f / (std::fabs(overStretch) * 0.55f / viewSize + 1.0f)) * viewSize * sign;
}

// Applies a position while respecting the axis locks: a locked axis keeps its current value
// whatever the caller passes.
void ScrollPanel::MoveContentTo(Vector2 position)
{
    if (IsNull(contentRect))
        return;
    const Vector2 current = contentRect->get_anchoredPosition();
    if (!allowHorizontal)
        position.x = current.x;
    if (!allowVertical)
        position.y = current.y;
    // A position that is not a finite number would stay with the content for good.
    if (!ScrollVectorIsFinite(position))
        return;
    // Skips moves too small to matter. After a real move the boxes are renewed, so callers can
    // read them straight away.
    if ((position - current).get_sqrMagnitude() >= 1e-10f)
    {
        contentRect->set_anchoredPosition(position);
        RecomputeBoxes();
    }
}

// Advances the content by one frame: measure, spring or coast, take the drag speed, then report
// changes and show or hide the bars. The steps depend on each other through the stored boxes and
// reportedPosition.
void ScrollPanel::LateUpdate()
{
    if (IsNull(contentRect))
        return;
    // Unscaled time keeps the panel moving while the game's time scale is 0.
    const float dt = Time::get_unscaledDeltaTime();
    // Must come before the boxes are measured, or they would describe content that has not been
    // laid out.
    ForceLayoutOnce();
    RecomputeBoxes();
    Vector2 offset = LimitCorrection(Vector2(0.0f, 0.0f));
    // Without a positive frame time there is no step to spring, coast or measure a speed over.
    const bool stepping = std::isfinite(dt) && dt > 0.0f;
    if (!ScrollVectorIsFinite(scrollVelocity))
        scrollVelocity = Vector2(0.0f, 0.0f);
    // During a drag the pointer decides the position, so springing and coasting are left out.
    if (stepping && !dragActive && (!ScrollVectorIsZero(offset) || !ScrollVectorIsZero(scrollVelocity)))
    {
        const Vector2 anchored = contentRect->get_anchoredPosition();
        Vector2 position = anchored;
        // Settings that are not numbers act as a spring without delay and no coasting.
        const float spring = std::isnan(springTime) ? 0.0f : springTime;
        const float kept = std::isnan(speedKeptPerSecond) ? 0.0f : speedKeptPerSecond;
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            float& velocity = ScrollAxis(scrollVelocity, axis);
            // Decided per axis: one axis can spring back while the other still coasts.
            if (movementKind == MovementKind::Springy && offset[axis] != 0.0f)
            {
                float speed = velocity;
                ScrollAxis(position, axis) = Mathf::SmoothDamp(anchored[axis], anchored[axis] + offset[axis], speed, spring,
                    std::numeric_limits<float>::infinity(), dt);
                // Ends the slow creep below 1 unit per second. The negated comparison also catches
                // a NaN speed.
                if (!(std::fabs(speed) >= 1.0f))
                    speed = 0.0f;
                velocity = speed;
            }
            else if (coastAfterDrag)
            {
                // The power makes the decay independent of the frame rate: with 0.135, two steps
                // of half a second keep about 0.367 each, again 0.135 together.
                velocity *= std::pow(kept, dt);
                if (!(std::fabs(velocity) >= 1.0f))
                    velocity = 0.0f;
                ScrollAxis(position, axis) += velocity * dt;
            }
            else
            {
                velocity = 0.0f;
            }
        }
        if (!ScrollVectorIsFinite(scrollVelocity))
            scrollVelocity = Vector2(0.0f, 0.0f);
        if (movementKind == MovementKind::HardStop)
        {
            // Measures the intended move instead of the current state, so the content stops at the
            // limit in this very frame. The new offset is also the one SyncBars receives.
            offset = LimitCorrection(position - anchored);
            position = position + offset;
        }
        MoveContentTo(position);
    }
    if (stepping && dragActive && coastAfterDrag)
    {
        // reportedPosition still holds the position of the last report, so the difference is the
        // drag's recent movement.
        const Vector2 moved = ContentPosition() - reportedPosition;
        const Vector2 measured(moved.x / dt, moved.y / dt);
        // Smooths the speed. Moving 10 units in 0.02 s measures 500; t is 0.2, so a speed of 0
        // rises to 100. From 0.1 s upwards the measured speed is taken over fully.
        const float t = Mathf::Clamp01(dt * 10.0f);
        scrollVelocity = Vector2(scrollVelocity.x + (measured.x - scrollVelocity.x) * t, scrollVelocity.y + (measured.y - scrollVelocity.y) * t);
        if (!ScrollVectorIsFinite(scrollVelocity))
            scrollVelocity = Vector2(0.0f, 0.0f);
    }
    // The boxes are compared as well, because a resized view or content changes the bars without
    // any movement.
    if (!ScrollBoxesEqual(viewBox, reportedViewBox) || !ScrollBoxesEqual(contentBox, reportedContentBox) ||
        !ScrollVectorIsZero(ContentPosition() - reportedPosition))
    {
        SyncBars(offset);
        UISystemProfilerApi::AddMarker(u"ScrollPanel.valueChanged"_ms, mr::Ref<mr::Object>(this));
        // The boxes are those of this frame already.
        valueChanged->Invoke(Vector2(FractionFromBoxes(0), FractionFromBoxes(1)));
        // Must stay behind the speed measurement above, which needs the previous position.
        RememberReportedState();
    }
    RefreshBarVisibility();
}

Vector2 ScrollPanel::get_scrollFraction()
{
    return Vector2(get_horizontalFraction(), get_verticalFraction());
}

// Sets one axis after the other; the second call measures again after the first move.
void ScrollPanel::set_scrollFraction(Vector2 value)
{
    ScrollToFraction(value.x, 0);
    ScrollToFraction(value.y, 1);
}

// Measures before answering, unlike FractionFromBoxes, which relies on the stored boxes.
float ScrollPanel::FractionOnAxis(int32_t axis)
{
    RecomputeBoxes();
    return FractionFromBoxes(axis);
}

// Gives 0 with the content's low edge at the view's low edge and 1 with the high edges together.
// Content of 400 starting 150 below a view of 100 gives 150 / 300 = 0.5. Overstretched content
// gives values outside 0 to 1.
float ScrollPanel::FractionFromBoxes(int32_t axis)
{
    const float contentSize = contentBox.get_size()[axis];
    const float viewSize = viewBox.get_size()[axis];
    const float contentLow = contentBox.get_min()[axis];
    const float viewLow = viewBox.get_min()[axis];
    // Avoids dividing by zero; when everything fits, the answer is either 0 or 1.
    if (contentSize <= viewSize)
        return viewLow > contentLow ? 1.0f : 0.0f;
    return (viewLow - contentLow) / (contentSize - viewSize);
}

// The inverse of FractionFromBoxes: with 300 hidden and a value of 0.5, the content's low edge
// belongs 150 below the view's. The value is not clamped, and NaN is ignored.
void ScrollPanel::ScrollToFraction(float value, int32_t axis)
{
    if (std::isnan(value) || IsNull(contentRect))
        return;
    ForceLayoutOnce();
    RecomputeBoxes();
    const float hidden = contentBox.get_size()[axis] - viewBox.get_size()[axis];
    const float newLow = viewBox.get_min()[axis] - value * hidden;
    // The move goes through the anchored position, which is the local position less a fixed
    // reference: the same step on the axis, read back at once.
    Vector2 anchored = contentRect->get_anchoredPosition();
    const float step = newLow - contentBox.get_min()[axis];
    if (std::isfinite(step) && std::fabs(step) > 0.01f)
    {
        ScrollAxis(anchored, axis) += step;
        contentRect->set_anchoredPosition(anchored);
        // Stops coasting on this axis, which would carry the content away from the requested
        // place.
        ScrollAxis(scrollVelocity, axis) = 0.0f;
        RecomputeBoxes();
    }
}

// Position and boxes have to be stored together, since LateUpdate takes a difference in any of
// them as a change to report.
void ScrollPanel::RememberReportedState()
{
    reportedPosition = ContentPosition();
    reportedViewBox = viewBox;
    reportedContentBox = contentBox;
}

// Pressing the left button stops content that is still coasting, before any drag begins.
void ScrollPanel::OnPotentialDrag(mr::Ref<PointerEventRecord> record)
{
    if (record->button != PointerButton::Left)
        return;
    scrollVelocity = Vector2(0.0f, 0.0f);
}

// Stores the pointer, in the view's space, and the content position as the fixed base of the whole
// drag.
void ScrollPanel::OnDragStarted(mr::Ref<PointerEventRecord> record)
{
    if (record->button != PointerButton::Left || !IsActive())
        return;
    RecomputeBoxes();
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(get_effectiveViewRect(), record->position, record->get_pressCamera(), local))
        local = Vector2(0.0f, 0.0f);
    dragStartPointer = local;
    dragStartContent = contentRect->get_anchoredPosition();
    dragActive = true;
}

// Works from the start of the drag instead of adding up single moves, so rounding and resistance
// do not accumulate.
void ScrollPanel::OnDragged(mr::Ref<PointerEventRecord> record)
{
    if (record->button != PointerButton::Left || !IsActive())
        return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(get_effectiveViewRect(), record->position, record->get_pressCamera(), local))
        return;
    RecomputeBoxes();
    Vector2 position = dragStartContent + (local - dragStartPointer);
    const Vector2 offset = LimitCorrection(position - contentRect->get_anchoredPosition());
    // Puts the content at the limit first. For Springy the resistance then gives part of the way
    // back: a pull of 100 past the left limit in a view of 100 has the offset -100, and
    // subtracting -35.5 leaves the content 35.5 beyond the limit.
    position = position + offset;
    if (movementKind == MovementKind::Springy)
    {
        const Vector3 viewSize = viewBox.get_size();
        for (int32_t axis = 0; axis < 2; ++axis)
            if (offset[axis] != 0.0f)
                ScrollAxis(position, axis) -= StretchResistance(offset[axis], viewSize[axis]);
    }
    MoveContentTo(position);
}

// Does not ask IsActive, so a drag also ends when the content has been removed meanwhile. The
// speed is kept, and LateUpdate coasts with it.
void ScrollPanel::OnDragEnded(mr::Ref<PointerEventRecord> record)
{
    if (record->button != PointerButton::Left)
        return;
    dragActive = false;
}

void ScrollPanel::OnScrolled(mr::Ref<PointerEventRecord> record)
{
    if (!IsActive())
        return;
    ForceLayoutOnce();
    RecomputeBoxes();
    Vector2 delta = record->scrollDelta;
    // Flipped so that a positive wheel delta lowers the content's anchored y.
    delta.y = -delta.y;
    // A wheel delta that is not a number moves nothing on its axis.
    if (std::isnan(delta.x))
        delta.x = 0.0f;
    if (std::isnan(delta.y))
        delta.y = 0.0f;
    // With one axis open, the stronger component drives it, so a sideways wheel can scroll a
    // vertical panel: (3, -1) after the flip becomes (0, 3).
    if (allowVertical && !allowHorizontal)
    {
        if (std::fabs(delta.x) > std::fabs(delta.y))
            delta.y = delta.x;
        delta.x = 0.0f;
    }
    if (allowHorizontal && !allowVertical)
    {
        if (std::fabs(delta.y) > std::fabs(delta.x))
            delta.x = delta.y;
        delta.y = 0.0f;
    }
    Vector2 step(delta.x * wheelScale, delta.y * wheelScale);
    if (movementKind == MovementKind::HardStop)
    {
        // A step longer than content and view together ends at the limit all the same; held to
        // that length, its correction is exact however large the wheel delta was.
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            const float reach = contentBox.get_size()[axis] + viewBox.get_size()[axis];
            ScrollAxis(step, axis) = Mathf::Clamp(step[axis], -reach, reach);
        }
        // HardStop is limited at once, while for Springy any overshoot is left to the spring in
        // LateUpdate.
        step = step + LimitCorrection(step);
    }
    MoveContentTo(contentRect->get_anchoredPosition() + step);
    RecomputeBoxes();
}
} // namespace OndrelEngine::UI
