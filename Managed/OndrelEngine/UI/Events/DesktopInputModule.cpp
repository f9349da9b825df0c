/*
 * Turns polled mouse, touch, axis and button input into UI events. UpdateModule records the
 * pointer position, ShouldActivate looks for that movement or another sign of input, Activate sets
 * up a selection, and Process sends the frame's events. Process serves the selected object first,
 * by update, then move, then submit or cancel, each tried only while the one before left its
 * record unused; pointer input follows whatever that result was. The last move's time and vector
 * and the move count carry the repeat timing between frames.
 */
#include "Managed/OndrelEngine/UI/Events/DesktopInputModule.h"

#include <cmath>

#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Managed/OndrelEngine/CoreModule/SystemInfo.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Managed/OndrelEngine/UI/Events/EventDispatch.h"
#include "Managed/OndrelEngine/UI/Events/UiEventSystem.h"
#include "Managed/OndrelEngine/UI/Events/UiInputSource.h"

namespace OndrelEngine::UI
{
namespace
{
// A non-finite axis value counts as released, so it neither activates a module nor moves.
float FiniteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

// Zero stays zero, so a press on an axis that reads 0 adds no direction.
float Sign(float value)
{
    return value < 0.0f ? -1.0f : (value > 0.0f ? 1.0f : 0.0f);
}
} // namespace

void DesktopInputModule::ctor()
{
    Base::ctor();
    horizontalAxisName = mr::String::FromUtf8(DesktopInputModuleText::kHorizontalAxis);
    verticalAxisName = mr::String::FromUtf8(DesktopInputModuleText::kVerticalAxis);
    submitButtonName = mr::String::FromUtf8(DesktopInputModuleText::kSubmitButton);
    cancelButtonName = mr::String::FromUtf8(DesktopInputModuleText::kCancelButton);
    moveRepeatRate = 10.0f;
    moveRepeatDelay = 0.5f;
}

bool DesktopInputModule::IgnoresEventsWithoutFocus()
{
    const int32_t family = SystemInfo::get_operatingSystemFamily();
    return family == 1 || family == 2 || family == 3;
}

bool DesktopInputModule::FocusGuardHolds()
{
    return !hub->get_hasApplicationFocus() && IgnoresEventsWithoutFocus();
}

void DesktopInputModule::UpdateModule()
{
    if (FocusGuardHolds())
    {
        EndDragOfLastRecord();
        return;
    }
    // The old position must be saved before the new one is read; the other way round both would be
    // equal and ShouldActivate would see no mouse movement.
    previousMousePosition = currentMousePosition;
    currentMousePosition = get_InputSource()->MousePosition();
}

bool DesktopInputModule::IsSupported()
{
    mr::Ref<UiInputSource> input = get_InputSource();
    return forceModuleActive || input->IsMousePresent() || input->IsTouchSupported();
}

bool DesktopInputModule::ShouldActivate()
{
    if (!Base::ShouldActivate())
        return false;
    // One sign of input is enough. Mouse movement is judged on the positions stored by
    // UpdateModule, not on a fresh reading, and the smallest shift counts.
    mr::Ref<UiInputSource> input = get_InputSource();
    return forceModuleActive || input->IsButtonPressedThisFrame(submitButtonName) || input->IsButtonPressedThisFrame(cancelButtonName) ||
           !Mathf::Approximately(FiniteOrZero(input->RawAxis(horizontalAxisName)), 0.0f) ||
           !Mathf::Approximately(FiniteOrZero(input->RawAxis(verticalAxisName)), 0.0f) ||
           (currentMousePosition - previousMousePosition).get_sqrMagnitude() > 0.0f || input->IsMouseButtonPressedThisFrame(0) ||
           input->TouchCount() > 0;
}

void DesktopInputModule::Activate()
{
    if (FocusGuardHolds())
        return;
    Base::Activate();
    // Both positions start equal, so no mouse movement is on record right after activation.
    currentMousePosition = get_InputSource()->MousePosition();
    previousMousePosition = currentMousePosition;
    // A live selection is kept; a null or destroyed one falls back to the initial object.
    // SelectObject is still called when that is null too.
    mr::Ref<GameObject> toSelect = hub->get_selectedObject();
    if (IsNull(toSelect))
        toSelect = hub->get_initialSelectedObject();
    hub->SelectObject(toSelect, GetBaseRecord());
}

void DesktopInputModule::Process()
{
    if (FocusGuardHolds())
        return;
    // The selected update is sent even with navigation events turned off; only move and submit
    // depend on that setting.
    bool used = SendSelectedUpdate();
    if (hub->get_navigationEventsEnabled())
    {
        if (!used)
            used = SendMoveToSelected();
        if (!used)
            SendSubmitToSelected();
    }
    if (ProcessTouches())
        return;
    if (get_InputSource()->IsMousePresent())
        ProcessMouse(0);
}

bool DesktopInputModule::SendSelectedUpdate()
{
    mr::Ref<GameObject> selected = hub->get_selectedObject();
    if (IsNull(selected))
        return false;
    mr::Ref<UiEventRecord> record = GetBaseRecord();
    EventDispatch::Execute<SelectedUpdateReceiver>(selected, record, EventDispatch::get_selectedUpdateCall());
    return record->IsUsed();
}

Vector2 DesktopInputModule::ReadMoveVector()
{
    mr::Ref<UiInputSource> input = get_InputSource();
    Vector2 move(FiniteOrZero(input->RawAxis(horizontalAxisName)), FiniteOrZero(input->RawAxis(verticalAxisName)));
    // On the frame of the press a partial reading counts in full: 0.2 becomes 1 and -0.3 becomes
    // -1. While the button is merely held, the raw value is kept.
    if (input->IsButtonPressedThisFrame(horizontalAxisName))
        move.x = Sign(move.x);
    if (input->IsButtonPressedThisFrame(verticalAxisName))
        move.y = Sign(move.y);
    return move;
}

// Sends at most one move per call and decides when a held direction repeats. With the default
// delay and rate, a press at 10.0 s moves at once and sets the count to 1; held on, it moves again
// once 10.5 s has passed. From then on the count is 2 or more, and the wait is 1 / 10 = 0.1 s from
// the last move.
bool DesktopInputModule::SendMoveToSelected()
{
    const float now = Time::get_unscaledTime();
    const Vector2 move = ReadMoveVector();
    if (Mathf::Approximately(move.x, 0.0f) && Mathf::Approximately(move.y, 0.0f))
    {
        // Letting go clears only the count; the last vector and time remain, so a new push without
        // a button press still waits out the repeat interval.
        repeatedMoveCount = 0;
        return false;
    }
    mr::Ref<UiInputSource> input = get_InputSource();
    bool allow = input->IsButtonPressedThisFrame(horizontalAxisName) || input->IsButtonPressedThisFrame(verticalAxisName);
    // Above zero means less than 90 degrees apart: (1, 0) after (0, 1) gives 0 and counts as a new
    // direction.
    const bool similar = Vector2::Dot(move, lastMoveVector) > 0.0f;
    if (!allow)
    {
        // The delay applies only between the first and second move of one direction; a changed
        // direction takes the rate test even when the count is 1.
        if (similar && repeatedMoveCount == 1)
            allow = now > lastMoveTime + moveRepeatDelay;
        else
            // A rate of 0 or less (or not a number) never repeats: the held direction moved once.
            allow = moveRepeatRate > 0.0f && now > lastMoveTime + 1.0f / moveRepeatRate;
    }
    if (!allow)
        return false;
    mr::Ref<AxisEventRecord> record = GetAxisRecord(move.x, move.y, 0.6f);
    if (record->direction != NavigationDirection::None)
    {
        // The timing state below advances whether or not a receiver used the record, so an ignored
        // move also has to wait before it repeats.
        EventDispatch::Execute<MoveReceiver>(hub->get_selectedObject(), record, EventDispatch::get_moveCall());
        if (!similar)
            repeatedMoveCount = 0;
        ++repeatedMoveCount;
        lastMoveTime = now;
        lastMoveVector = move;
    }
    else
    {
        repeatedMoveCount = 0;
    }
    return record->IsUsed();
}

bool DesktopInputModule::SendSubmitToSelected()
{
    mr::Ref<GameObject> selected = hub->get_selectedObject();
    if (IsNull(selected))
        return false;
    // Submit and cancel share one record and one target. If both are pressed in the same frame,
    // both go to the object selected at the start, submit first, even when the submit receiver
    // changes the selection.
    mr::Ref<UiEventRecord> record = GetBaseRecord();
    mr::Ref<UiInputSource> input = get_InputSource();
    if (input->IsButtonPressedThisFrame(submitButtonName))
        EventDispatch::Execute<SubmitReceiver>(selected, record, EventDispatch::get_submitCall());
    if (input->IsButtonPressedThisFrame(cancelButtonName))
        EventDispatch::Execute<CancelReceiver>(selected, record, EventDispatch::get_cancelCall());
    return record->IsUsed();
}

bool DesktopInputModule::ProcessTouches()
{
    return ProcessEveryTouch() > 0;
}

void DesktopInputModule::ProcessMouse(int32_t id)
{
    mr::Ref<MouseButtonStates> state = GetMouseState(id);
    mr::Ref<ButtonFrameState> left = state->GetTrackedButton(PointerButton::Left)->frameState;
    focusedObject = left->record->pointerCurrentRaycast.hitObject;
    ProcessMousePress(left);
    ProcessMove(left->record);
    ProcessDrag(left->record);
    mr::Ref<ButtonFrameState> right = state->GetTrackedButton(PointerButton::Right)->frameState;
    ProcessMousePress(right);
    ProcessDrag(right->record);
    mr::Ref<ButtonFrameState> middle = state->GetTrackedButton(PointerButton::Middle)->frameState;
    ProcessMousePress(middle);
    ProcessDrag(middle->record);
    if (!Mathf::Approximately(left->record->scrollDelta.get_sqrMagnitude(), 0.0f))
    {
        mr::Ref<GameObject> scrollTarget = EventDispatch::FindReceiverObject<ScrollReceiver>(left->record->pointerCurrentRaycast.hitObject);
        EventDispatch::ExecuteUpward<ScrollReceiver>(scrollTarget, left->record, EventDispatch::get_scrollCall());
    }
}

void DesktopInputModule::ProcessMousePress(mr::Ref<ButtonFrameState> state)
{
    mr::Ref<PointerEventRecord> record = state->record;
    // Press and release are tested separately, so a click that begins and ends within one frame
    // runs both, press first.
    if (state->PressedThisFrame())
        PressPointer(record, false);
    if (state->ReleasedThisFrame())
    {
        ReleasePointer(record);
        // SameObject treats a destroyed object as null, so a destroyed enteredObject with nothing
        // under the pointer needs no hover update.
        mr::Ref<GameObject> over = record->pointerCurrentRaycast.hitObject;
        // An object ignored while another was pressed now gets its enter event.
        if (!SameObject(over, record->enteredObject))
        {
            UpdateHoverTarget(record, nullptr);
            UpdateHoverTarget(record, over);
        }
        lastInputRecord = record;
    }
}
} // namespace OndrelEngine::UI

MR_DESCRIBE(OndrelEngine::UI::DesktopInputModule, c)
{
    using OndrelEngine::UI::DesktopInputModule;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "DesktopInputModule");
    MR_FIELD(c, lastMoveTime, mr::Private);
    MR_FIELD(c, lastMoveVector, mr::Private);
    MR_FIELD(c, repeatedMoveCount, mr::Private);
    MR_FIELD(c, previousMousePosition, mr::Private);
    MR_FIELD(c, currentMousePosition, mr::Private);
    MR_FIELD(c, focusedObject, mr::Private);
    MR_FIELD(c, horizontalAxisName, mr::Public);
    MR_FIELD(c, verticalAxisName, mr::Public);
    MR_FIELD(c, submitButtonName, mr::Public);
    MR_FIELD(c, cancelButtonName, mr::Public);
    MR_FIELD(c, moveRepeatRate, mr::Public);
    MR_FIELD(c, moveRepeatDelay, mr::Public);
    MR_FIELD(c, forceModuleActive, mr::Public);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, horizontalAxis);
    MR_PROPERTY(c, verticalAxis);
    MR_PROPERTY(c, submitButton);
    MR_PROPERTY(c, cancelButton);
    MR_PROPERTY(c, repeatRate);
    MR_PROPERTY(c, repeatDelay);
    MR_PROPERTY(c, forceModuleActive);
    MR_PROPERTY(c, allowActivationOnMobileDevice);
    MR_METHOD(c, FocusedObject, mr::Public);
    MR_STATIC_METHOD(c, IgnoresEventsWithoutFocus, mr::Private);
    MR_METHOD(c, SendSelectedUpdate, mr::Protected);
    MR_METHOD(c, SendMoveToSelected, mr::Protected);
    MR_METHOD(c, SendSubmitToSelected, mr::Protected);
    MR_METHOD(c, ReadMoveVector, mr::Private);
    MR_METHOD(c, ProcessTouches, mr::Private);
    // ProcessMouse is overloaded, so each signature is spelled out to pick the function meant.
    MR_METHOD_SIG(c, ProcessMouse, mr::Protected, void());
    MR_METHOD_SIG(c, ProcessMouse, mr::Protected, void(int32_t));
    MR_METHOD(c, ProcessMousePress, mr::Protected);
}
