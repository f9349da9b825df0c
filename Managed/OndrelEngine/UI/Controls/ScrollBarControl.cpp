/*
 * Turns pointer drags, held presses, navigation moves and property writes into one stored number,
 * and turns that number into the anchors of a handle. Input methods work out a candidate and hand
 * it to SetValue, which clamps and stores it, calls UpdateHandle and may notify listeners.
 * UpdateHandle and the drag code depend on trackRect, so CacheTrack has to run before them
 * whenever the handle changes. A held press runs as a coroutine that ScrollBarRepeat steps through
 * PageTowards, and the pressedBesideHandle flag keeps it going. The descriptor blocks at the end
 * register the types, fields and methods with the managed runtime by name.
 */
#include "Managed/OndrelEngine/UI/Controls/ScrollBarControl.h"

#include <cmath>

#include "Managed/OndrelEngine/CoreModule/Attributes/Attributes.h"
#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Managed/OndrelEngine/UI/Core/ChangeSetter.h"
#include "Managed/OndrelEngine/UI/Events/EventRecords.h"
#include "Managed/OndrelEngine/UI/Layout/DrivenPropertyRecord.h"
#include "Managed/OndrelEngine/UIModule/RectTransformUtility.h"
#include "Managed/OndrelEngine/UIModule/UISystemProfilerApi.h"

namespace OndrelEngine::UI
{
// The first paging step happens on the first call, before any wait; each later one follows an
// end-of-frame wait. A bar that is gone ends the routine before it is dereferenced.
bool ScrollBarRepeat::MoveNext()
{
    if (IsNull(bar) || !bar->PageTowards(record))
        return false;
    current = mr::Ref<mr::Object>::FromObject(mr::New<WaitForEndOfFrame>().ObjectStart());
    return true;
}

void ScrollBarControl::set_thumbRect(mr::Ref<RectTransform> value)
{
    if (!ChangeSetter::SetReferenceIfChanged(thumbRect, value))
        return;
    // The new handle may sit in another container, and UpdateHandle would place it by the old one
    // if the track were not looked up first.
    CacheTrack();
    UpdateHandle();
}

void ScrollBarControl::set_growDirection(ScrollBarDirection value)
{
    if (ChangeSetter::SetValueIfChanged(growDirection, value))
        UpdateHandle();
}

float ScrollBarControl::get_steppedValue()
{
    // With one position the divisor below would be 0, so fewer than two means no stepping.
    if (stepCount < 2)
        return rawValue;
    // Five positions have four gaps: 0.6 * 4 = 2.4 rounds to 2, and 2 / 4 reads as 0.5. rawValue
    // itself keeps 0.6.
    const float last = static_cast<float>(stepCount - 1);
    return Mathf::Round(rawValue * last) / last;
}

void ScrollBarControl::set_thumbFraction(float value)
{
    // A NaN stored here would spread into both anchors and into the drag arithmetic.
    if (std::isnan(value))
        return;
    if (ChangeSetter::SetValueIfChanged(thumbFraction, Mathf::Clamp01(value)))
        UpdateHandle();
}

void ScrollBarControl::set_stepCount(int32_t value)
{
    if (!ChangeSetter::SetValueIfChanged(stepCount, value))
        return;
    // The raw number is stored again so that listeners hear of a reading changed by the new steps:
    // 0.4 with three positions now reads 0.5.
    SetValue(rawValue, true);
    // SetValue can return before placing the handle. When stepping is switched off at a raw 0.4,
    // it compares 0.4 with 0.4 and stops, yet the handle still stands at the old step.
    UpdateHandle();
}

void ScrollBarControl::SetValue(float input, bool notify)
{
    if (std::isnan(input))
        return;
    const float previous = rawValue;
    rawValue = Mathf::Clamp01(input);
    // The old raw number is compared with the new stepped reading, not raw with raw. With three
    // positions, going from 0.5 to 0.6 stores 0.6 but still reads 0.5, so nothing moves and
    // nothing is sent.
    if (previous == get_steppedValue())
        return;
    // The handle is placed before the event, so listeners find it already at the new value.
    UpdateHandle();
    if (notify)
    {
        UISystemProfilerApi::AddMarker(u"ScrollBarControl.valueChanged"_ms, mr::Ref<mr::Object>(this));
        valueChanged->Invoke(get_steppedValue());
    }
}

// The track is the handle's direct parent, and stays null if that parent has no RectTransform. It
// is looked up only when the handle is assigned or the bar is enabled, so moving the handle to
// another parent shows up only after one of these.
void ScrollBarControl::CacheTrack()
{
    trackRect = nullptr;
    if (IsNull(thumbRect))
        return;
    mr::Ref<Transform> parent = thumbRect->get_parent();
    if (!IsNull(parent))
        trackRect = parent->GetComponent<RectTransform>();
}

void ScrollBarControl::UpdateHandle()
{
    // The old claim is dropped before the null test, so a bar without a handle or track drives
    // nothing.
    DrivenPropertyRecord::Clear(drivenProperties);
    if (IsNull(trackRect) || IsNull(thumbRect))
        return;
    DrivenPropertyRecord::Add(drivenProperties, kDrivenAnchors);
    // The full 0 to 1 span remains on the cross axis, where the handle fills the track; only the
    // bar's own axis is narrowed below.
    Vector2 anchorMin(0.0f, 0.0f);
    Vector2 anchorMax(1.0f, 1.0f);
    // The handle's low edge can travel only the part of the track it does not cover. With value
    // 0.5 and length 0.2, movement is 0.4 and the anchors are 0.4 and 0.6.
    const float movement = get_steppedValue() * (1.0f - thumbFraction);
    float low = movement;
    float high = movement + thumbFraction;
    if (IsReversed())
    {
        // Mirrored within the track: value 0.25 with length 0.2 gives movement 0.2, so the anchors
        // become 0.6 and 0.8.
        low = 1.0f - movement - thumbFraction;
        high = 1.0f - movement;
    }
    if (get_Axis() == 0)
    {
        anchorMin.x = low;
        anchorMax.x = high;
    }
    else
    {
        anchorMin.y = low;
        anchorMax.y = high;
    }
    thumbRect->set_anchorMin(anchorMin);
    thumbRect->set_anchorMax(anchorMax);
}

bool ScrollBarControl::MayDrag(mr::Ref<PointerEventRecord> record)
{
    return IsActive() && CanInteract() && record->button == PointerButton::Left;
}

// The flag is set without asking MayDrag, so it applies to any button and also while the bar
// cannot interact.
void ScrollBarControl::OnPotentialDrag(mr::Ref<PointerEventRecord> record)
{
    record->useDragThreshold = false;
}

void ScrollBarControl::OnDragStarted(mr::Ref<PointerEventRecord> record)
{
    // Cleared before the permission test, so even a drag that is refused below stops the paging.
    pressedBesideHandle = false;
    if (!MayDrag(record) || IsNull(trackRect))
        return;
    // The offset keeps the grabbed point of the handle under the pointer. A drag that begins
    // outside the handle leaves it at zero, which centres the handle on the pointer.
    dragOffset = Vector2(0.0f, 0.0f);
    Vector2 local;
    if (!IsNull(thumbRect) && RectTransformUtility::RectangleContainsScreenPoint(thumbRect, record->position, record->get_enterCamera()) &&
        RectTransformUtility::ScreenPointToLocalPointInRectangle(thumbRect, record->position, record->get_pressCamera(), local))
        dragOffset = local - thumbRect->get_rect().get_center();
}

// Permission is tested again on each drag event, so a bar that stops being interactable in
// mid-drag stops following the pointer.
void ScrollBarControl::OnDragged(mr::Ref<PointerEventRecord> record)
{
    if (!MayDrag(record))
        return;
    if (!IsNull(trackRect))
        DragUpdate(record);
}

void ScrollBarControl::DragUpdate(mr::Ref<PointerEventRecord> record)
{
    if (record->button != PointerButton::Left || IsNull(trackRect) || IsNull(thumbRect))
        return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(trackRect, record->position, record->get_pressCamera(), local))
        return;
    const Rect track = trackRect->get_rect();
    const Rect handle = thumbRect->get_rect();
    // Size minus sizeDelta is the part of the handle that comes from its anchors, without any
    // fixed extra size.
    const Vector2 handleSpan = handle.get_size() - thumbRect->get_sizeDelta();
    // Gives the handle's low corner measured from the track's low corner. On a track 200 wide with
    // length 0.2, the span is 40; a pointer 60 from the left edge with no offset gives 60 - 20 =
    // 40.
    const Vector2 corner = local - dragOffset - track.get_position() - Vector2(handleSpan.x * 0.5f, handleSpan.y * 0.5f);
    // The distance the low corner can travel: 200 * (1 - 0.2) = 160, so the corner at 40 means
    // 0.25, or 0.75 when the value grows to the left. Results outside 0 to 1 are clamped by
    // SetValue.
    const float room = (get_Axis() == 0 ? track.get_width() : track.get_height()) * (1.0f - thumbFraction);
    // A handle as long as its track leaves no room, and dividing by it would be meaningless. The
    // negated test also turns away NaN.
    if (!(room > 0.0f))
        return;
    switch (growDirection)
    {
    case ScrollBarDirection::IncreasesRight:
        SetValue(corner.x / room, true);
        break;
    case ScrollBarDirection::IncreasesLeft:
        SetValue(1.0f - corner.x / room, true);
        break;
    case ScrollBarDirection::IncreasesUp:
        SetValue(corner.y / room, true);
        break;
    case ScrollBarDirection::IncreasesDown:
        SetValue(1.0f - corner.y / room, true);
        break;
    default:
        break;
    }
}

bool ScrollBarControl::PageTowards(mr::Ref<PointerEventRecord> record)
{
    if (!pressedBesideHandle)
        return false;
    // The record's position is read afresh on each call, and the local point is relative to the
    // handle's pivot.
    Vector2 local;
    if (!IsNull(thumbRect) && !RectTransformUtility::RectangleContainsScreenPoint(thumbRect, record->position, record->get_enterCamera()) &&
        RectTransformUtility::ScreenPointToLocalPointInRectangle(thumbRect, record->position, record->get_pressCamera(), local))
    {
        const float along = get_Axis() == 0 ? local.x : local.y;
        SetValue(along < 0.0f ? get_steppedValue() - thumbFraction : get_steppedValue() + thumbFraction, true);
    }
    // While the pointer is over the handle no step is taken, but the routine lives on and can page
    // again; only the cleared flag ends it.
    return true;
}

void ScrollBarControl::OnPointerPressed(mr::Ref<PointerEventRecord> record)
{
    if (!MayDrag(record))
        return;
    Base::OnPointerPressed(record);
    // Raised for any permitted press, also one on the handle itself; PageTowards sorts that out.
    // It must be set before the coroutine starts, because a first step that found it false would
    // end the routine at once.
    pressedBesideHandle = true;
    repeatRoutine = StartCoroutine(mr::Ref<System::Collections::IEnumerator>::FromObject(
        mr::New<ScrollBarRepeat>(mr::Ref<ScrollBarControl>(this), record).ObjectStart()));
}

void ScrollBarControl::OnPointerReleased(mr::Ref<PointerEventRecord> record)
{
    Base::OnPointerReleased(record);
    // The coroutine is not stopped here; PageTowards returns false on a step that finds the flag
    // down.
    pressedBesideHandle = false;
}

// A move along the bar's axis changes the value only if no neighbour is found on that side;
// otherwise the base class handles it as navigation. Moves across the axis go to the base class
// too.
void ScrollBarControl::OnMoved(mr::Ref<AxisEventRecord> record)
{
    if (!IsActive() || !CanInteract())
    {
        Base::OnMoved(record);
        return;
    }
    const bool horizontal = get_Axis() == 0;
    const bool reversed = IsReversed();
    const float step = get_keyStep();
    // Counting from the stepped reading makes a step land on a position: with five positions, raw
    // 0.6 reads 0.5 and one step of 0.25 gives 0.75.
    const float value = get_steppedValue();
    switch (record->direction)
    {
    case NavigationDirection::Left:
        if (horizontal && IsNull(FindNeighbourLeft()))
            SetValue(reversed ? value + step : value - step, true);
        else
            Base::OnMoved(record);
        break;
    case NavigationDirection::Right:
        if (horizontal && IsNull(FindNeighbourRight()))
            SetValue(reversed ? value - step : value + step, true);
        else
            Base::OnMoved(record);
        break;
    case NavigationDirection::Up:
        if (!horizontal && IsNull(FindNeighbourUp()))
            SetValue(reversed ? value - step : value + step, true);
        else
            Base::OnMoved(record);
        break;
    case NavigationDirection::Down:
        if (!horizontal && IsNull(FindNeighbourDown()))
            SetValue(reversed ? value + step : value - step, true);
        else
            Base::OnMoved(record);
        break;
    default:
        break;
    }
}

// Under automatic navigation the bar reports no neighbour along its own axis, which is what lets
// OnMoved spend those moves on the value. In other modes the base class's answer stands, so a
// neighbour found there takes the move instead. The three methods below follow the same rule.
mr::Ref<InteractiveControl> ScrollBarControl::FindNeighbourLeft()
{
    if (navigation.mode == NavigationMode::AutoNavigation && get_Axis() == 0)
        return nullptr;
    return Base::FindNeighbourLeft();
}

mr::Ref<InteractiveControl> ScrollBarControl::FindNeighbourRight()
{
    if (navigation.mode == NavigationMode::AutoNavigation && get_Axis() == 0)
        return nullptr;
    return Base::FindNeighbourRight();
}

mr::Ref<InteractiveControl> ScrollBarControl::FindNeighbourUp()
{
    if (navigation.mode == NavigationMode::AutoNavigation && get_Axis() == 1)
        return nullptr;
    return Base::FindNeighbourUp();
}

mr::Ref<InteractiveControl> ScrollBarControl::FindNeighbourDown()
{
    if (navigation.mode == NavigationMode::AutoNavigation && get_Axis() == 1)
        return nullptr;
    return Base::FindNeighbourDown();
}

void ScrollBarControl::ChangeDirection(ScrollBarDirection value, bool flipLayouts)
{
    // Both must be read before the setter runs, since they are derived from growDirection.
    const int32_t oldAxis = get_Axis();
    const bool oldReversed = IsReversed();
    set_growDirection(value);
    if (!flipLayouts)
        return;
    mr::Ref<RectTransform> own = mr::As<RectTransform>(mr::Ref<mr::Object>::FromObject(get_transform().ObjectStart()));
    if (IsNull(own))
        return;
    // Right to up only swaps the axes, right to left only mirrors, and right to down does both.
    // The mirror uses the new axis, as the direction has already changed.
    if (get_Axis() != oldAxis)
        RectTransformUtility::SwapLayoutAxes(own, true, true);
    if (IsReversed() != oldReversed)
        RectTransformUtility::MirrorLayoutOnAxis(own, get_Axis(), true, true);
}

void ScrollBarControl::OnEnable()
{
    Base::OnEnable();
    CacheTrack();
    // A stored value that is not a number starts at 0; so does a handle length that is none.
    if (std::isnan(rawValue))
        rawValue = 0.0f;
    if (std::isnan(thumbFraction))
        thumbFraction = 0.0f;
    // Brings a stored value into range, such as 1.7 to 1, without telling listeners.
    SetValue(rawValue, false);
    // Needed as well because SetValue returns early when the stored value was already in range and
    // on a step.
    UpdateHandle();
}

void ScrollBarControl::OnDisable()
{
    // Gives up the claim on the handle's anchors; OnEnable takes it again through UpdateHandle.
    DrivenPropertyRecord::Clear(drivenProperties);
    Base::OnDisable();
}

void ScrollBarControl::OnRectTransformDimensionsChange()
{
    Base::OnRectTransformDimensionsChange();
    // Without this test a size change on a disabled bar would claim the anchors again after
    // OnDisable had released them.
    if (IsActive())
        UpdateHandle();
}
} // namespace OndrelEngine::UI

MR_DESCRIBE_ENUM(OndrelEngine::UI::ScrollBarDirection, c)
{
    using D = OndrelEngine::UI::ScrollBarDirection;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ScrollBarDirection");
    c.Value("IncreasesRight", D::IncreasesRight).Value("IncreasesLeft", D::IncreasesLeft).Value("IncreasesUp", D::IncreasesUp).Value("IncreasesDown", D::IncreasesDown);
}

MR_DESCRIBE(OndrelEngine::UI::ScrollBarValueEvent, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ScrollBarValueEvent").Serializable();
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::UI::ScrollBarRepeat, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ScrollBarRepeat").Sealed();
    c.template Implements<System::Collections::IEnumerator>();
    // The fields are registered as private although the C++ members are public.
    MR_FIELD(c, bar, mr::Private);
    MR_FIELD(c, record, mr::Private);
    MR_FIELD(c, current, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, MoveNext, mr::Public).Virtual();
    // The null second accessor makes Current read-only.
    c.Property("Current", MR_METHOD(c, get_Current, mr::Public).Virtual().Info(), nullptr);
    MR_METHOD(c, Reset, mr::Public).Virtual();
}

MR_DESCRIBE(OndrelEngine::UI::ScrollBarControl, c)
{
    using OndrelEngine::SerializeField;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ScrollBarControl")
        .Implements<OndrelEngine::UI::CanvasRebuildElement>()
        .Implements<OndrelEngine::UI::PotentialDragReceiver>()
        .Implements<OndrelEngine::UI::DragStartReceiver>()
        .Implements<OndrelEngine::UI::DragReceiver>()
        .Implements<OndrelEngine::UI::MoveReceiver>()
        .Implements<OndrelEngine::UI::PointerPressReceiver>()
        .Implements<OndrelEngine::UI::PointerReleaseReceiver>()
        .Implements<OndrelEngine::UI::PointerEnterReceiver>()
        .Implements<OndrelEngine::UI::PointerExitReceiver>()
        .Implements<OndrelEngine::UI::SelectReceiver>()
        .Implements<OndrelEngine::UI::DeselectReceiver>()
        .Implements<OndrelEngine::UI::EventReceiver>()
        .Implements<OndrelEngine::EventSystems::IEventReceiver>();
    // These six fields carry the serialize attribute and so hold the bar's settings and value; the
    // five after them are working state without it.
    MR_FIELD(c, thumbRect, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, growDirection, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, rawValue, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, thumbFraction, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, stepCount, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, valueChanged, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, trackRect, mr::Private);
    MR_FIELD(c, dragOffset, mr::Private);
    MR_FIELD(c, drivenProperties, mr::Private);
    MR_FIELD(c, repeatRoutine, mr::Private);
    MR_FIELD(c, pressedBesideHandle, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, thumbRect);
    MR_PROPERTY(c, growDirection);
    // No field has this name: the pair reads rawValue through the stepping and writes through
    // SetValue with notification.
    MR_PROPERTY(c, steppedValue);
    MR_PROPERTY(c, thumbFraction);
    MR_PROPERTY(c, stepCount);
    MR_PROPERTY(c, valueChanged);
    MR_PROPERTY_GET(c, keyStep);
    MR_METHOD(c, SetValue, mr::Public);
    MR_METHOD(c, CacheTrack, mr::Private);
    MR_METHOD(c, UpdateHandle, mr::Private);
    MR_METHOD(c, MayDrag, mr::Private);
    MR_METHOD(c, DragUpdate, mr::Private);
    MR_METHOD(c, PageTowards, mr::Private);
    MR_METHOD(c, OnEnable, mr::Protected).Virtual();
    MR_METHOD(c, OnDisable, mr::Protected).Virtual();
    MR_METHOD(c, OnRectTransformDimensionsChange, mr::Protected).Virtual();
    MR_METHOD(c, OnMoved, mr::Public).Virtual();
    MR_METHOD(c, OnPointerPressed, mr::Public).Virtual();
    MR_METHOD(c, OnPointerReleased, mr::Public).Virtual();
    MR_METHOD(c, FindNeighbourLeft, mr::Public).Virtual();
    MR_METHOD(c, FindNeighbourRight, mr::Public).Virtual();
    MR_METHOD(c, FindNeighbourUp, mr::Public).Virtual();
    MR_METHOD(c, FindNeighbourDown, mr::Public).Virtual();
    MR_METHOD(c, OnPotentialDrag, mr::Public).Virtual();
    MR_METHOD(c, OnDragStarted, mr::Public).Virtual();
    MR_METHOD(c, OnDragged, mr::Public).Virtual();
    MR_METHOD(c, RunRebuildPhase, mr::Public).Virtual();
    MR_METHOD(c, OnLayoutRebuildDone, mr::Public).Virtual();
    MR_METHOD(c, OnGraphicRebuildDone, mr::Public).Virtual();
    MR_METHOD(c, GetTransform, mr::Public).Virtual();
    MR_METHOD(c, IsDestroyed, mr::Public).Virtual();
    MR_METHOD(c, ChangeDirection, mr::Public).Virtual();
}
