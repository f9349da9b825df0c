/*
 * Keeps one stored number, rawValue, in step with its two faces: the anchors of a fill bar and a
 * handle, and the pointer or navigation input that changes it. Such input ends in SetValue, which
 * clamps, drops values that change nothing, stores, redraws and then tells listeners. Redrawing
 * depends on the containers cached by RefreshReferences, so that method has to run before
 * RefreshVisuals whenever the bar or handle changes. Animation writes bypass this path and are
 * reconciled afterwards by comparing the drawn fraction with the stored value. The tail of the
 * code describes the types, fields and methods to the managed runtime.
 */
#include "Managed/OndrelEngine/UI/Controls/SliderControl.h"

#include <cmath>

#include "Managed/OndrelEngine/CoreModule/Attributes/Attributes.h"
#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Managed/OndrelEngine/UI/Core/ChangeSetter.h"
#include "Managed/OndrelEngine/UI/Events/EventRecords.h"
#include "Managed/OndrelEngine/UI/Graphics/SpriteGraphic.h"
#include "Managed/OndrelEngine/UI/Layout/DrivenPropertyRecord.h"
#include "Managed/OndrelEngine/UIModule/RectTransformUtility.h"
#include "Managed/OndrelEngine/UIModule/UISystemProfilerApi.h"

namespace OndrelEngine::UI
{
namespace
{
// Axis 0 writes x and anything else writes y, matching get_Axis, which returns 0 for horizontal
// and 1 for vertical sliders.
void SetVectorItem(Vector2& v, int32_t axis, float value)
{
    (axis == 0 ? v.x : v.y) = value;
}
} // namespace

void SliderControl::set_fillBar(mr::Ref<RectTransform> value)
{
    if (!ChangeSetter::SetReferenceIfChanged(fillBar, value))
        return;
    // RefreshVisuals needs the container of the new bar, so the cached references are renewed
    // first.
    RefreshReferences();
    RefreshVisuals();
}

void SliderControl::set_handle(mr::Ref<RectTransform> value)
{
    if (!ChangeSetter::SetReferenceIfChanged(handle, value))
        return;
    RefreshReferences();
    RefreshVisuals();
}

void SliderControl::set_direction(SliderDirection value)
{
    // A new direction moves only the anchors; the value stays and no event is sent. At a fraction
    // of 0.25, going from IncreasesRight to IncreasesLeft changes a bar spanning 0 to 0.25 into
    // one spanning 0.75 to 1.
    if (ChangeSetter::SetValueIfChanged(direction, value))
        RefreshVisuals();
}

void SliderControl::set_minimum(float value)
{
    if (std::isnan(value) || !ChangeSetter::SetValueIfChanged(minimum, value))
        return;
    // Raising the minimum from 0 to 3 while the value is 1 stores 3 and notifies listeners.
    SetValue(rawValue, true);
    RefreshVisuals();
}

void SliderControl::set_maximum(float value)
{
    if (std::isnan(value) || !ChangeSetter::SetValueIfChanged(maximum, value))
        return;
    SetValue(rawValue, true);
    // Needed although SetValue also redraws: SetValue returns early when the value still fits, yet
    // its fraction has moved. A value of 5 sits at 0.5 in 0 to 10 but at 0.25 in 0 to 20.
    RefreshVisuals();
}

void SliderControl::set_integerSteps(bool value)
{
    if (!ChangeSetter::SetValueIfChanged(integerSteps, value))
        return;
    // Switching whole numbers on rounds the stored value, so 2.4 becomes 2 and is sent. Switching
    // them off does not bring the lost fraction back.
    SetValue(rawValue, true);
    RefreshVisuals();
}

float SliderControl::get_Value()
{
    // Rounds on reading too, so a rawValue that was written without passing through ClampToRange
    // still reads as a whole number.
    return integerSteps ? Mathf::Round(rawValue) : rawValue;
}

float SliderControl::get_NormalizedValue()
{
    // A range with practically no width has no meaningful fraction, so it reads as 0.
    if (Mathf::Approximately(minimum, maximum))
        return 0.0f;
    // Works from get_Value and not rawValue, so with integerSteps the fraction moves in whole
    // steps too. A value of 15 in 10 to 20 gives 0.5.
    const float n = Mathf::Clamp01(Mathf::InverseLerp(minimum, maximum, get_Value()));
    // An infinite end of the range gives no fraction.
    return std::isnan(n) ? 0.0f : n;
}

void SliderControl::set_NormalizedValue(float value)
{
    // Inverse of get_NormalizedValue: 0.25 in 10 to 20 becomes 12.5, which ClampToRange then
    // rounds if integerSteps is on. Fractions outside 0 to 1 land on the nearer end. Listeners are
    // notified, since set_Value passes true.
    set_Value(minimum + (maximum - minimum) * Mathf::Clamp01(value));
}

float SliderControl::ClampToRange(float value)
{
    // Clamping comes before rounding: in 0 to 10, an input of 12.7 gives 10, and 3.4 with
    // integerSteps gives 3.
    float v = Mathf::Clamp(value, minimum, maximum);
    if (integerSteps)
        v = Mathf::Round(v);
    return v;
}

void SliderControl::SetValue(float input, bool notify)
{
    // NaN equals nothing, itself included, so the equality test below could not stop it and
    // repeated calls would store and send it again.
    if (std::isnan(input))
        return;
    const float v = ClampToRange(input);
    // The clamped result is compared, not the input, so pulling past the end sends one event: in 0
    // to 10, inputs of 12 and then 15 both give 10, and the second stops here.
    if (rawValue == v)
        return;
    // Stored and drawn before the event goes out, so a listener reads the new value, and one that
    // sets the same value again stops at the equality test instead of recursing.
    rawValue = v;
    RefreshVisuals();
    if (notify)
    {
        UISystemProfilerApi::AddMarker(u"SliderControl.valueChanged"_ms, mr::Ref<mr::Object>(this));
        valueChanged->Invoke(v);
    }
}

void SliderControl::RefreshReferences()
{
    mr::Ref<Transform> own = get_transform();
    // The slider's own transform is refused as a bar, because driving its anchors would resize the
    // slider itself.
    if (!IsNull(fillBar) && !SameObject(fillBar, own))
    {
        fillTransform = fillBar->get_transform();
        fillGraphic = fillBar->GetComponent<SpriteGraphic>();
        // Anchors are fractions of the parent's rectangle, so the parent is the container the bar
        // moves in.
        mr::Ref<Transform> parent = fillTransform->get_parent();
        if (!IsNull(parent))
            fillContainer = parent->GetComponent<RectTransform>();
    }
    else
    {
        // With no usable bar, the container and graphic are dropped as well, so RefreshVisuals
        // skips the bar and DragTo cannot measure against its old container.
        fillBar = nullptr;
        fillContainer = nullptr;
        fillGraphic = nullptr;
    }
    // Same rule as for the bar: the slider itself cannot be its own handle.
    if (!IsNull(handle) && !SameObject(handle, own))
    {
        handleTransform = handle->get_transform();
        mr::Ref<Transform> parent = handleTransform->get_parent();
        if (!IsNull(parent))
            handleContainer = parent->GetComponent<RectTransform>();
    }
    else
    {
        handle = nullptr;
        handleContainer = nullptr;
    }
}

void SliderControl::RefreshVisuals()
{
    // The record is rebuilt on each pass, so it names just the parts driven now; each block below
    // adds its anchors again.
    DrivenPropertyRecord::Clear(drivenProperties);
    const int32_t axis = get_Axis();
    const bool reversed = IsReversed();
    const float n = get_NormalizedValue();
    if (!IsNull(fillContainer) && !IsNull(fillBar))
    {
        DrivenPropertyRecord::Add(drivenProperties, kDrivenAnchors);
        // Starts fully stretched over the container. At most one item, on the slider's axis, is
        // changed below, so the bar keeps the container's whole extent across it.
        Vector2 amin(0.0f, 0.0f);
        Vector2 amax(1.0f, 1.0f);
        // A graphic in Fill mode shows the fraction by itself and the bar stays stretched.
        // Otherwise one edge moves: at 0.3 a horizontal bar spans 0 to 0.3, or 0.7 to 1 when
        // reversed.
        if (!IsNull(fillGraphic) && fillGraphic->get_drawMode() == SpriteDrawMode::Fill)
            fillGraphic->set_fillFraction(n);
        else if (reversed)
            SetVectorItem(amin, axis, 1.0f - n);
        else
            SetVectorItem(amax, axis, n);
        fillBar->set_anchorMin(amin);
        fillBar->set_anchorMax(amax);
    }
    if (!IsNull(handleContainer) && !IsNull(handle))
    {
        DrivenPropertyRecord::Add(drivenProperties, kDrivenAnchors);
        Vector2 amin(0.0f, 0.0f);
        Vector2 amax(1.0f, 1.0f);
        // Both anchors meet at one point on the axis, so the handle keeps its own length there and
        // only travels. A fraction of 0.3 puts it at 0.3, or at 0.7 when reversed.
        const float at = reversed ? 1.0f - n : n;
        SetVectorItem(amin, axis, at);
        SetVectorItem(amax, axis, at);
        handle->set_anchorMin(amin);
        handle->set_anchorMax(amax);
    }
}

// Shared gate for presses and drags: the slider must be active and interactable, and the button
// must be the left one.
bool SliderControl::CanDrag(mr::Ref<PointerEventRecord> record)
{
    return IsActive() && CanInteract() && record->button == PointerButton::Left;
}

void SliderControl::DragTo(mr::Ref<PointerEventRecord> record, mr::Ref<Camera> camera)
{
    // The handle's container is the track when there is one, else the fill container. With neither
    // there is nothing to measure against and the value stays.
    mr::Ref<RectTransform> r = !IsNull(handleContainer) ? handleContainer : fillContainer;
    const int32_t axis = get_Axis();
    if (IsNull(r))
        return;
    const Rect area = r->get_rect();
    const float size = area.get_size()[axis];
    // Written as a negated comparison so that a NaN size is turned away along with zero and
    // negative ones before the division below.
    if (!(size > 0.0f))
        return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(r, record->position, camera, local))
        return;
    // Measures from the rectangle's corner instead of the container's local origin. With the area
    // starting at -100 and 200 wide, a local x of -50 becomes 50 and, with no grab offset, a
    // fraction of 0.25, or 0.75 when reversed.
    local = local - area.get_position();
    const float f = Mathf::Clamp01((local - grabOffset)[axis] / size);
    set_NormalizedValue(IsReversed() ? 1.0f - f : f);
}

void SliderControl::OnPointerPressed(mr::Ref<PointerEventRecord> record)
{
    if (!CanDrag(record))
        return;
    Base::OnPointerPressed(record);
    // Cleared on each accepted press, else the offset of an earlier handle grab would shift a
    // press on the track.
    grabOffset = Vector2(0.0f, 0.0f);
    // A press on the handle must not make it jump. The grabbed point is remembered instead and
    // DragTo subtracts it: a handle caught 8 units right of its origin keeps those 8 units under
    // the pointer.
    if (!IsNull(handleContainer) && !IsNull(handle) &&
        RectTransformUtility::RectangleContainsScreenPoint(handle, record->position, record->get_enterCamera()))
    {
        Vector2 local;
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(handle, record->position, record->get_pressCamera(), local))
            grabOffset = local;
        // Leaves the value as it is; only a later drag changes it.
        return;
    }
    // A press anywhere else moves the value to that point at once.
    DragTo(record, record->get_pressCamera());
}

void SliderControl::OnMoved(mr::Ref<AxisEventRecord> record)
{
    // A slider that cannot be used does not step its value; the move is left to the base control.
    if (!IsActive() || !CanInteract())
    {
        Base::OnMoved(record);
        return;
    }
    const bool vertical = IsVertical();
    const bool reversed = IsReversed();
    const float s = get_StepSize();
    switch (record->direction)
    {
    case NavigationDirection::Left:
        // A move along the slider's axis changes the value only when no neighbour lies that way;
        // otherwise the base handles it. In 0 to 1 without whole steps, Left takes 0.5 to 0.4, or
        // to 0.6 when reversed.
        if (!vertical && IsNull(FindNeighbourLeft()))
            SetValue(reversed ? get_Value() + s : get_Value() - s, true);
        else
            Base::OnMoved(record);
        break;
    case NavigationDirection::Right:
        if (!vertical && IsNull(FindNeighbourRight()))
            SetValue(reversed ? get_Value() - s : get_Value() + s, true);
        else
            Base::OnMoved(record);
        break;
    case NavigationDirection::Up:
        // Up raises the value, unless the slider is reversed (IncreasesDown), where it lowers it.
        if (vertical && IsNull(FindNeighbourUp()))
            SetValue(reversed ? get_Value() - s : get_Value() + s, true);
        else
            Base::OnMoved(record);
        break;
    case NavigationDirection::Down:
        if (vertical && IsNull(FindNeighbourDown()))
            SetValue(reversed ? get_Value() + s : get_Value() - s, true);
        else
            Base::OnMoved(record);
        break;
    // Any other direction is ignored and not passed to the base.
    default:
        break;
    }
}

void SliderControl::OnPotentialDrag(mr::Ref<PointerEventRecord> record)
{
    // Lets dragging start with the first movement, so small adjustments are not swallowed by the
    // drag threshold.
    record->useDragThreshold = false;
}

void SliderControl::OnDragged(mr::Ref<PointerEventRecord> record)
{
    // Tested again on each drag, since the slider may have been disabled after the press.
    if (CanDrag(record))
        DragTo(record, record->get_pressCamera());
}

mr::Ref<InteractiveControl> SliderControl::FindNeighbourLeft()
{
    // In automatic navigation a horizontal slider reports no neighbour to its left or right. That
    // is what makes OnMoved step the value instead of moving the selection; other modes use the
    // base search.
    if (navigation.mode == NavigationMode::AutoNavigation && !IsVertical())
        return nullptr;
    return Base::FindNeighbourLeft();
}

mr::Ref<InteractiveControl> SliderControl::FindNeighbourRight()
{
    if (navigation.mode == NavigationMode::AutoNavigation && !IsVertical())
        return nullptr;
    return Base::FindNeighbourRight();
}

mr::Ref<InteractiveControl> SliderControl::FindNeighbourUp()
{
    // The vertical counterpart: an automatic vertical slider keeps Up and Down for its value,
    // while Left and Right still search for neighbours.
    if (navigation.mode == NavigationMode::AutoNavigation && IsVertical())
        return nullptr;
    return Base::FindNeighbourUp();
}

mr::Ref<InteractiveControl> SliderControl::FindNeighbourDown()
{
    if (navigation.mode == NavigationMode::AutoNavigation && IsVertical())
        return nullptr;
    return Base::FindNeighbourDown();
}

void SliderControl::OnEnable()
{
    Base::OnEnable();
    // Must come before SetValue, which may redraw and needs the containers.
    RefreshReferences();
    // A stored value that is not a number starts at the minimum.
    if (std::isnan(rawValue))
        rawValue = std::isnan(minimum) ? 0.0f : minimum;
    // Brings a stored value back into range without notifying, so enabling the slider sends no
    // event.
    SetValue(rawValue, false);
    // SetValue draws nothing when the stored value was already valid, so the first drawing is
    // asked for here.
    RefreshVisuals();
}

void SliderControl::OnDisable()
{
    // A disabled slider claims no anchors; OnEnable records them again through RefreshVisuals.
    DrivenPropertyRecord::Clear(drivenProperties);
    Base::OnDisable();
}

void SliderControl::OnRectTransformDimensionsChange()
{
    Base::OnRectTransformDimensionsChange();
    // Redrawing while inactive would record driven anchors again after OnDisable cleared them.
    if (IsActive())
        RefreshVisuals();
}

// Animation writes fields directly, past the setters, so no event has been sent for the change.
// The fraction still on screen is read back from the bar or handle and compared with the one the
// new value gives; a difference means listeners must be told.
void SliderControl::OnDidApplyAnimationProperties()
{
    if (!std::isnan(rawValue))
        rawValue = ClampToRange(rawValue);
    const int32_t axis = get_Axis();
    const bool reversed = IsReversed();
    // Default for a slider with neither bar nor handle: both sides of the later comparison are
    // then equal and nothing is sent.
    float shown = get_NormalizedValue();
    if (!IsNull(fillContainer) && !IsNull(fillBar))
    {
        // Undoes the mapping of RefreshVisuals: a reversed bar drawn at 0.25 has its minimum
        // anchor at 0.75, and 1 - 0.75 gives 0.25 back.
        if (!IsNull(fillGraphic) && fillGraphic->get_drawMode() == SpriteDrawMode::Fill)
            shown = fillGraphic->get_fillFraction();
        else
            shown = reversed ? 1.0f - fillBar->get_anchorMin()[axis] : fillBar->get_anchorMax()[axis];
    }
    else if (!IsNull(handleContainer) && !IsNull(handle))
    {
        shown = reversed ? 1.0f - handle->get_anchorMin()[axis] : handle->get_anchorMin()[axis];
    }
    // Must follow the reading above, since it overwrites the very anchors or fill fraction that
    // were read.
    RefreshVisuals();
    if (shown != get_NormalizedValue())
    {
        UISystemProfilerApi::AddMarker(u"SliderControl.valueChanged"_ms, mr::Ref<mr::Object>(this));
        valueChanged->Invoke(rawValue);
    }
    Base::OnDidApplyAnimationProperties();
}

void SliderControl::SetDirectionAndFlip(SliderDirection value, bool flipLayout)
{
    // Taken before set_direction replaces the direction they are derived from.
    const int32_t oldAxis = get_Axis();
    const bool oldReversed = IsReversed();
    set_direction(value);
    if (!flipLayout)
        return;
    mr::Ref<RectTransform> own = mr::As<RectTransform>(mr::Ref<mr::Object>::FromObject(get_transform().ObjectStart()));
    // Each part is applied only if it changed: IncreasesRight to IncreasesUp swaps the axes,
    // IncreasesRight to IncreasesLeft mirrors, and IncreasesRight to IncreasesDown does both,
    // mirroring on the new vertical axis.
    if (get_Axis() != oldAxis)
        RectTransformUtility::SwapLayoutAxes(own, true, true);
    if (IsReversed() != oldReversed)
        RectTransformUtility::MirrorLayoutOnAxis(own, get_Axis(), true, true);
}
} // namespace OndrelEngine::UI

MR_DESCRIBE_ENUM(OndrelEngine::UI::SliderDirection, c)
{
    using D = OndrelEngine::UI::SliderDirection;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "SliderDirection");
    c.Value("IncreasesRight", D::IncreasesRight).Value("IncreasesLeft", D::IncreasesLeft).Value("IncreasesUp", D::IncreasesUp).Value("IncreasesDown", D::IncreasesDown);
}

MR_DESCRIBE(OndrelEngine::UI::SliderValueEvent, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "SliderValueEvent").Serializable();
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::UI::SliderControl, c)
{
    using OndrelEngine::SerializeField;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "SliderControl")
        .Implements<OndrelEngine::UI::DragReceiver>()
        .Implements<OndrelEngine::UI::PotentialDragReceiver>()
        .Implements<OndrelEngine::UI::CanvasRebuildElement>()
        .Implements<OndrelEngine::UI::MoveReceiver>()
        .Implements<OndrelEngine::UI::PointerPressReceiver>()
        .Implements<OndrelEngine::UI::PointerReleaseReceiver>()
        .Implements<OndrelEngine::UI::PointerEnterReceiver>()
        .Implements<OndrelEngine::UI::PointerExitReceiver>()
        .Implements<OndrelEngine::UI::SelectReceiver>()
        .Implements<OndrelEngine::UI::DeselectReceiver>()
        .Implements<OndrelEngine::UI::EventReceiver>()
        .Implements<OndrelEngine::EventSystems::IEventReceiver>();
    // The fields from here to valueChanged are the slider's settings and value, and are marked for
    // serialization.
    MR_FIELD(c, fillBar, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, handle, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, direction, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, minimum, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, maximum, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, integerSteps, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, rawValue, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, valueChanged, mr::Private).Attr<SerializeField>();
    // The fields from here to drivenProperties carry no such mark: they are working state, set
    // again by RefreshReferences, RefreshVisuals or a pointer press.
    MR_FIELD(c, fillGraphic, mr::Private);
    MR_FIELD(c, fillTransform, mr::Private);
    MR_FIELD(c, fillContainer, mr::Private);
    MR_FIELD(c, handleTransform, mr::Private);
    MR_FIELD(c, handleContainer, mr::Private);
    MR_FIELD(c, grabOffset, mr::Private);
    MR_FIELD(c, drivenProperties, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, fillBar);
    MR_PROPERTY(c, handle);
    MR_PROPERTY(c, direction);
    MR_PROPERTY(c, minimum);
    MR_PROPERTY(c, maximum);
    MR_PROPERTY(c, integerSteps);
    MR_PROPERTY(c, valueChanged);
    // Read-only, since the step is derived from integerSteps and the range.
    MR_PROPERTY_GET(c, StepSize);
    MR_PROPERTY(c, NormalizedValue);
    // Spelled out in full so that both accessors can be registered as virtual.
    c.Property("Value", MR_METHOD(c, get_Value, mr::Public).Virtual().Info(), MR_METHOD(c, set_Value, mr::Public).Virtual().Info());
    MR_METHOD(c, SetValue, mr::Protected).Virtual();
    MR_METHOD(c, SetDirectionAndFlip, mr::Public);
    MR_METHOD(c, ClampToRange, mr::Private);
    MR_METHOD(c, RefreshReferences, mr::Private);
    MR_METHOD(c, RefreshVisuals, mr::Private);
    MR_METHOD(c, CanDrag, mr::Private);
    MR_METHOD(c, DragTo, mr::Private);
    MR_METHOD(c, OnEnable, mr::Protected).Virtual();
    MR_METHOD(c, OnDisable, mr::Protected).Virtual();
    MR_METHOD(c, OnRectTransformDimensionsChange, mr::Protected).Virtual();
    MR_METHOD(c, OnDidApplyAnimationProperties, mr::Protected).Virtual();
    MR_METHOD(c, OnPointerPressed, mr::Public).Virtual();
    MR_METHOD(c, OnMoved, mr::Public).Virtual();
    MR_METHOD(c, OnPotentialDrag, mr::Public).Virtual();
    MR_METHOD(c, OnDragged, mr::Public).Virtual();
    MR_METHOD(c, FindNeighbourLeft, mr::Public).Virtual();
    MR_METHOD(c, FindNeighbourRight, mr::Public).Virtual();
    MR_METHOD(c, FindNeighbourUp, mr::Public).Virtual();
    MR_METHOD(c, FindNeighbourDown, mr::Public).Virtual();
    MR_METHOD(c, RunRebuildPhase, mr::Public).Virtual();
    MR_METHOD(c, OnLayoutRebuildDone, mr::Public).Virtual();
    MR_METHOD(c, OnGraphicRebuildDone, mr::Public).Virtual();
    MR_METHOD(c, GetTransform, mr::Public).Virtual();
    MR_METHOD(c, IsDestroyed, mr::Public).Virtual();
}
