// The slider handler's event dispatch, geometry and paging, and the drag state's description.
#include "Managed/OndrelEngine/IMGUIModule/SliderHandler.h"

#include <cmath>

#include "Managed/OndrelEngine/IMGUIModule/Event.h"
#include "Managed/OndrelEngine/IMGUIModule/GUI.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIUtility.h"

namespace OndrelEngine
{
namespace
{
constexpr int64_t kFirstRepeatDelay = 250; // milliseconds from the press to the second page
// Counted from the time of the page just made, so a late repaint delays the next page instead of
// causing several at once.
constexpr int64_t kRepeatInterval = 30;

mr::Ref<Event> CurrentEvent()
{
    return Event::get_current();
}
} // namespace

int32_t SliderHandler::EventTypeForControl() const
{
    return CurrentEvent()->GetTypeForControl(controlId);
}

bool SliderHandler::SupportsPaging() const
{
    return thumbExtent != 0.0f && GUI::get_usePageScrollbars();
}

float SliderHandler::RangeMin() const
{
    return std::min(rangeStart, rangeEnd);
}

// The largest value the thumb's near edge may take: a range of 0 to 100 with a thumb of 20 ends at
// 80, where the thumb touches the far end.
float SliderHandler::RangeMax() const
{
    return std::max(rangeStart, rangeEnd) - thumbExtent;
}

float SliderHandler::ClampToRange(float v) const
{
    if (std::isnan(v))
    {
        // A NaN would stay in the script's field for good.
        if (!std::isnan(value))
            return value;
        const float low = RangeMin();
        return std::isnan(low) ? 0.0f : low;
    }
    if (v < RangeMin())
        return RangeMin();
    if (v > RangeMax())
        return RangeMax();
    return v;
}

// Measured from the trough's outer edge, padding included; PageBound uses the same origin, so the
// two can be compared directly.
float SliderHandler::PointerOffset() const
{
    const Vector2 mouse = CurrentEvent()->get_mousePosition();
    return horizontal ? mouse.x - area.m_XMin : mouse.y - area.m_YMin;
}

// The thumb's pixel length at an extent of zero: the style's fixed size, or its padding when that
// is 0. The thumb areas add the extent's own pixels to it.
float SliderHandler::ThumbLength() const
{
    if (horizontal)
    {
        const float fixed = thumbStyle->get_fixedWidth();
        return fixed != 0.0f ? fixed : static_cast<float>(thumbStyle->get_paddingOffset()->get_horizontal());
    }
    const float fixed = thumbStyle->get_fixedHeight();
    return fixed != 0.0f ? fixed : static_cast<float>(thumbStyle->get_paddingOffset()->get_vertical());
}

// A trough 220 wide with 10 of padding and a thumb length of 10 over a range of 0 to 100 gives 2
// pixels per unit. A reversed range gives a negative scale. An empty range divides by zero, so
// callers that divide by the scale test it for zero and for being finite first.
float SliderHandler::ValueScale() const
{
    mr::Ref<RectOffset> padding = slider->get_paddingOffset();
    if (horizontal)
        return (area.m_Width - static_cast<float>(padding->get_horizontal()) - ThumbLength()) / (rangeEnd - rangeStart);
    return (area.m_Height - static_cast<float>(padding->get_vertical()) - ThumbLength()) / (rangeEnd - rangeStart);
}

Rect SliderHandler::HorizontalThumbArea() const
{
    const float s = ValueScale();
    const float c = ClampedValue();
    const float length = ThumbLength();
    mr::Ref<RectOffset> p = slider->get_paddingOffset();
    if (rangeStart < rangeEnd)
        return Rect((c - rangeStart) * s + area.m_XMin + static_cast<float>(p->get_left()), area.m_YMin + static_cast<float>(p->get_top()),
            thumbExtent * s + length, area.m_Height - static_cast<float>(p->get_vertical()));
    // For a reversed range the scale is negative, so the left edge belongs to the value plus the
    // extent, and subtracting the extent's pixels lengthens the thumb. With a range of 100 to 0,
    // scale -2, value 30 and extent 20, the edge lies at (50 - 100) * -2 = 100 pixels.
    return Rect((c + thumbExtent - rangeStart) * s + area.m_XMin + static_cast<float>(p->get_left()), area.m_YMin, length - thumbExtent * s,
        area.m_Height);
}

Rect SliderHandler::VerticalThumbArea() const
{
    const float s = ValueScale();
    const float c = ClampedValue();
    const float length = ThumbLength();
    mr::Ref<RectOffset> p = slider->get_paddingOffset();
    if (rangeStart < rangeEnd)
        return Rect(area.m_XMin + static_cast<float>(p->get_left()), (c - rangeStart) * s + area.m_YMin + static_cast<float>(p->get_top()),
            area.m_Width - static_cast<float>(p->get_horizontal()), thumbExtent * s + length);
    return Rect(area.m_XMin + static_cast<float>(p->get_left()), (c + thumbExtent - rangeStart) * s + area.m_YMin + static_cast<float>(p->get_top()),
        area.m_Width - static_cast<float>(p->get_horizontal()), length - thumbExtent * s);
}

Rect SliderHandler::ThumbArea() const
{
    return horizontal ? HorizontalThumbArea() : VerticalThumbArea();
}

Rect SliderHandler::GrabArea() const
{
    Rect r = ThumbArea();
    if (r.m_Width < 12.0f)
    {
        // The shift needs the old width, so it comes before the width is overwritten: a thumb 4
        // wide moves 4 to the left and becomes 12.
        r.m_XMin -= (12.0f - r.m_Width) * 0.5f;
        r.m_Width = 12.0f;
    }
    if (r.m_Height < 12.0f)
    {
        r.m_YMin -= (12.0f - r.m_Height) * 0.5f;
        r.m_Height = 12.0f;
    }
    return r;
}

float SliderHandler::PageBound() const
{
    const Rect thumb = ThumbArea();
    return horizontal ? thumb.m_XMin + thumb.m_Width - area.m_XMin : thumb.m_YMin + thumb.m_Height - area.m_YMin;
}

// Compares with the thumb's near edge and gives 1 or -1, never 0, which leaves 0 free to mean that
// no paging is under way.
int32_t SliderHandler::TroughSide() const
{
    const Vector2 mouse = CurrentEvent()->get_mousePosition();
    const Rect thumb = ThumbArea();
    return (horizontal ? mouse.x > thumb.m_XMin : mouse.y > thumb.m_YMin) ? 1 : -1;
}

// The result is not clamped; OnMouseDown clamps what it returns but starts the drag from the raw
// value.
float SliderHandler::ValueAtPointer() const
{
    const float scale = ValueScale();
    if (scale == 0.0f || !std::isfinite(scale))
        return value;
    const Rect thumb = ThumbArea();
    const float thumbSize = horizontal ? thumb.m_Width : thumb.m_Height;
    return (PointerOffset() - thumbSize * 0.5f) / scale + rangeStart - thumbExtent * 0.5f;
}

// A page is nine tenths of the thumb's extent, so a tenth of the old view stays visible. With an
// extent of 20 and a value of 30 it gives 48 or 12 before clamping; on a reversed range the sign
// swaps the two.
float SliderHandler::PagedValue() const
{
    const float sign = rangeStart > rangeEnd ? -1.0f : 1.0f;
    const float step = thumbExtent * sign * 0.9f;
    return ClampToRange(PointerOffset() > PageBound() ? value + step : value - step);
}

mr::Ref<SliderDragState> SliderHandler::DragState() const
{
    mr::Ref<mr::Object> stored = GUIUtility::FindStateObject(controlId);
    // The class must match exactly; an id with nothing stored passes on to the fetch.
    if (stored && stored->GetClass() != mr::ClassOf<SliderDragState>())
        mr::ThrowInvalidCast(stored->GetClass(), mr::ClassOf<SliderDragState>());
    return GUIUtility::FetchStateObject<SliderDragState>(controlId);
}

void SliderHandler::BeginDrag(float v) const
{
    mr::Ref<SliderDragState> state = DragState();
    state->dragStartPosition = PointerOffset();
    state->dragStartValue = v;
    state->dragging = true;
}

float SliderHandler::HandleEvent() const
{
    if (!slider || !thumbStyle)
        return value;
    switch (EventTypeForControl())
    {
    case static_cast<int32_t>(EventType::MouseDown):
        return OnMouseDown();
    case static_cast<int32_t>(EventType::MouseUp):
        return OnMouseUp();
    case static_cast<int32_t>(EventType::MouseDrag):
        return OnMouseDrag();
    case static_cast<int32_t>(EventType::Repaint):
        return OnRepaint();
    default:
        return value;
    }
}

float SliderHandler::OnMouseDown() const
{
    mr::Ref<Event> current = CurrentEvent();
    // A press outside the trough, or on an empty range, leaves the event unused and the hot
    // control as it was.
    if (!area.Contains(current->get_mousePosition()) || IsEmpty())
        return value;
    // Cleared before the press is sorted out: only paging sets it again, and OnRepaint releases
    // the hot control over the thumb when it is not 0.
    GUI::set_repeatSide(0);
    GUIUtility::set_HotControl(controlId);
    current->Use();
    if (GrabArea().Contains(current->get_mousePosition()))
    {
        // A press on the thumb does not move it.
        BeginDrag(ClampedValue());
        return value;
    }
    GUI::set_changed(true);
    if (SupportsPaging())
    {
        // An earlier drag may have left the flag set; OnMouseDrag would then move the thumb during
        // a paging press.
        DragState()->dragging = false;
        GUI::set_nextRepeatTime(SliderRepeatClock::Now() + kFirstRepeatDelay);
        GUI::set_repeatSide(TroughSide());
        return PagedValue();
    }
    // The thumb centres on the pointer and dragging starts from there.
    const float v = ValueAtPointer();
    // Starts from the unclamped value: a press that works out to 104 on a range ending at 100
    // returns 100, and the pointer must come back by 4 units before the value falls.
    BeginDrag(v);
    return ClampToRange(v);
}

float SliderHandler::OnMouseDrag() const
{
    if (GUIUtility::get_HotControl() != controlId)
        return value;
    mr::Ref<SliderDragState> state = DragState();
    if (!state->dragging)
        return value;
    GUI::set_changed(true);
    CurrentEvent()->Use();
    const float scale = ValueScale();
    if (scale == 0.0f || !std::isfinite(scale))
        return ClampedValue();
    // Worked out from the start of the drag, not from the last event, so clamping and rounding do
    // not add up. A start value of 40 and a pointer moved 30 pixels at 2 pixels per unit give 55.
    return ClampToRange(state->dragStartValue + (PointerOffset() - state->dragStartPosition) / scale);
}

float SliderHandler::OnMouseUp() const
{
    // Only the control that holds the press consumes the release; the value keeps what the last
    // drag or page returned.
    if (GUIUtility::get_HotControl() == controlId)
    {
        CurrentEvent()->Use();
        GUIUtility::set_HotControl(0);
    }
    return value;
}

// Besides drawing, this drives the repeated paging of a held press, since a pointer that stays
// still sends no drag events.
float SliderHandler::OnRepaint() const
{
    slider->DrawContent(area, GUIContent::NoContent(), controlId, false);
    if (!IsEmpty())
        thumbStyle->DrawContent(ThumbArea(), GUIContent::NoContent(), controlId, false);
    const Vector2 mouse = CurrentEvent()->get_mousePosition();
    if (GUIUtility::get_HotControl() != controlId || !area.Contains(mouse) || IsEmpty())
        return value;
    if (ThumbArea().Contains(mouse))
    {
        // Paging reached the pointer.
        if (GUI::get_repeatSide() != 0)
            GUIUtility::set_HotControl(0);
        return value;
    }
    // Called before the time test, so it also runs on repaints that come too early to page.
    GUI::InternalRepaintEditorWindow();
    const int64_t now = SliderRepeatClock::Now();
    if (now < GUI::get_nextRepeatTime())
        return value;
    // The repeat time is not moved on here, so paging resumes at once when the pointer returns to
    // the side first pressed.
    if (TroughSide() != GUI::get_repeatSide())
        return value; // the pointer moved to the other side of the thumb
    GUI::set_nextRepeatTime(now + kRepeatInterval);
    if (SupportsPaging())
    {
        DragState()->dragging = false;
        GUI::set_changed(true);
        return PagedValue();
    }
    return ClampedValue();
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::SliderDragState, c)
{
    c.Name(OndrelEngine::kIMGUIModuleAssembly, "OndrelEngine", "SliderDragState").Sealed();
    MR_FIELD(c, dragStartPosition, mr::Internal);
    MR_FIELD(c, dragStartValue, mr::Internal);
    MR_FIELD(c, dragging, mr::Internal);
    MR_CTOR(c, ctor);
}
