// The behaviour of the GUI's sliders and scroll bars for one control and one event: a press on
// the thumb starts a drag, a press on the trough pages (scroll bars) or jumps the thumb to the
// pointer (sliders), a held press repeats paging, and a repaint draws the trough and the thumb.
// OndrelEngine.SliderDragState: a control's drag, kept in the control state store under its id
// between events. Main thread, inside a GUI pass.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Math/Rect.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIStyle.h"

namespace OndrelEngine
{
class SliderDragState : public mr::Object
{
    MR_CLASS(SliderDragState, mr::Object)
public:
    float dragStartPosition; // the pointer offset along the axis when the drag began
    float dragStartValue;
    bool dragging;

    void ctor() { Base::ctor(); }
};

struct SliderHandler
{
    Rect area;          // the trough
    float value;
    float thumbExtent;  // the thumb's size in value units: 0 for a slider, the visible part for a scroll bar
    float rangeStart;   // the value at the left (top) edge; may exceed rangeEnd for a reversed control
    float rangeEnd;
    mr::Ref<GUIStyle> slider;
    mr::Ref<GUIStyle> thumbStyle;
    bool horizontal;
    int32_t controlId;

    // The new value; an unfinished value (NaN) is never handed back.
    float HandleEvent() const;

    int32_t EventTypeForControl() const;
    bool IsEmpty() const { return rangeStart == rangeEnd; }
    bool SupportsPaging() const;
    float RangeMin() const;
    float RangeMax() const;
    // NaN gives the current value (or the range's minimum when that is NaN too); ±∞ clamp.
    float ClampToRange(float v) const;
    float ClampedValue() const { return ClampToRange(value); }
    float PointerOffset() const;
    float ThumbLength() const;
    // Pixels per value unit.
    float ValueScale() const;
    Rect ThumbArea() const;
    Rect HorizontalThumbArea() const;
    Rect VerticalThumbArea() const;
    // The thumb widened to at least 12 each way, centred.
    Rect GrabArea() const;
    float PageBound() const;
    int32_t TroughSide() const;
    // The value that centres the thumb on the pointer; the current value when the trough gives
    // no scale (no wider than thumb and padding, or an empty range).
    float ValueAtPointer() const;
    float PagedValue() const;
    // InvalidCastException when the store holds another class under the id.
    mr::Ref<SliderDragState> DragState() const;
    void BeginDrag(float v) const;

private:
    float OnMouseDown() const;
    float OnMouseDrag() const;
    float OnMouseUp() const;
    float OnRepaint() const;
};
} // namespace OndrelEngine
