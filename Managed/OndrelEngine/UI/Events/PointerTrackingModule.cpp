/*
 * Turns the mouse and touch input of a frame into pointer records and sends the resulting events
 * to UI objects. For touches, ProcessEveryTouch takes each finger through record, press or
 * release, and then either move and drag or removal. For the mouse, GetMouseState refreshes three
 * records and stores them with their button transitions for a caller to process. Both share the
 * record map, the raycast cache and the press and release steps. A record must be raycast before
 * those steps run, because they act on its current hit. Press state lives in the record between
 * frames, so a release depends on what the earlier press stored.
 */
#include "Managed/OndrelEngine/UI/Events/PointerTrackingModule.h"

#include <string>

#include "Managed/OndrelEngine/CoreModule/Screen.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Managed/OndrelEngine/UI/Events/EventDispatch.h"
#include "Managed/OndrelEngine/UI/Events/UiEventSystem.h"
#include "Managed/OndrelEngine/UI/Events/UiInputSource.h"

namespace OndrelEngine::UI
{
namespace
{
// Longest gap between presses on one object that still raises the click count. The test is strict,
// so a gap of exactly this length starts again at 1.
constexpr float kDoubleClickSeconds = 0.3f;

// While the cursor is locked, the hover target is null and drags don't advance.
bool CursorLocked()
{
    return Cursor::get_lockState() == CursorLockMode::Locked;
}
} // namespace

// A linear search is enough, since GetMouseState uses just three buttons. Entries are reused from
// frame to frame, so a returned entry changes when the next mouse state is built.
mr::Ref<TrackedButton> MouseButtonStates::GetTrackedButton(PointerButton button)
{
    for (int32_t i = 0; i < trackedButtons->get_Count(); ++i)
    {
        mr::Ref<TrackedButton> entry = trackedButtons->get_Item(i);
        if (entry->button == button)
            return entry;
    }
    mr::Ref<TrackedButton> entry = mr::New<TrackedButton>();
    entry->button = button;
    entry->frameState = mr::New<ButtonFrameState>();
    trackedButtons->Add(entry);
    return entry;
}

// Overwrites the button's previous state. The record is held by reference, so later changes to it
// show through this state too.
void MouseButtonStates::SetButtonState(PointerButton button, ButtonTransition transition, mr::Ref<PointerEventRecord> record)
{
    mr::Ref<ButtonFrameState> state = GetTrackedButton(button)->frameState;
    state->transition = transition;
    state->record = record;
}

bool MouseButtonStates::AnyPressesThisFrame()
{
    for (int32_t i = 0; i < trackedButtons->get_Count(); ++i)
        if (trackedButtons->get_Item(i)->frameState->PressedThisFrame())
            return true;
    return false;
}

bool MouseButtonStates::AnyReleasesThisFrame()
{
    for (int32_t i = 0; i < trackedButtons->get_Count(); ++i)
        if (trackedButtons->get_Item(i)->frameState->ReleasedThisFrame())
            return true;
    return false;
}

// The map and the button states are created before the base constructor runs, so they already
// exist during it.
void PointerTrackingModule::ctor()
{
    pointerRecords = mr::New<RecordMap>();
    mouseState = mr::New<MouseButtonStates>();
    Base::ctor();
}

// Returns whether a record was created, not whether one was found: an existing record gives false
// with the out record set. GetTouchPointerRecord relies on this to recognise a finger's first
// appearance.
bool PointerTrackingModule::GetPointerRecord(int32_t pointerId, mr::Ref<PointerEventRecord>& record, bool create)
{
    if (pointerRecords->TryGetValue(pointerId, record))
        return false;
    record = nullptr;
    if (!create)
        return false;
    record = mr::New<PointerEventRecord>(hub);
    record->pointerId = pointerId;
    pointerRecords->Add(pointerId, record);
    return true;
}

// A pure lookup that adds nothing to the map; an unknown id gives a null record.
mr::Ref<PointerEventRecord> PointerTrackingModule::GetLastPointerRecord(int32_t pointerId)
{
    mr::Ref<PointerEventRecord> record;
    GetPointerRecord(pointerId, record, false);
    return record;
}

void PointerTrackingModule::RemovePointerRecord(mr::Ref<PointerEventRecord> record)
{
    pointerRecords->Remove(record->pointerId);
}

// The hit cache is shared by all pointers, so it is emptied once the first hit has been copied
// into the record.
void PointerTrackingModule::RaycastPointer(mr::Ref<PointerEventRecord> record)
{
    hub->CollectRaycastHits(record, raycastHitCache);
    record->pointerCurrentRaycast = FindFirstHit(raycastHitCache);
    raycastHitCache->Clear();
}

// The flags don't exclude each other. A finger first seen in phase Ended has just been created, so
// pressed and released are both true and the caller runs a full press and release.
mr::Ref<PointerEventRecord> PointerTrackingModule::GetTouchPointerRecord(Touch touch, bool& pressed, bool& released)
{
    mr::Ref<PointerEventRecord> record;
    const bool created = GetPointerRecord(touch.m_FingerId, record, true);
    // The record lives across frames, so the used mark of the previous events must be cleared
    // before new ones are sent.
    record->ClearUsed();
    pressed = created || touch.m_Phase == TouchPhase::Began;
    released = touch.m_Phase == TouchPhase::Canceled || touch.m_Phase == TouchPhase::Ended;
    if (created)
    {
        record->position = touch.m_Position;
        // Only the same finger id takes over the earlier press. If finger 0 was released last and
        // finger 1 now touches, nothing is copied.
        if (lastReleasedTouch.ObjectStart() && lastReleasedTouch->pointerId == touch.m_FingerId)
        {
            record->lastPressedObject = lastReleasedTouch->lastPressedObject;
            record->clickTime = lastReleasedTouch->clickTime;
            record->clickCount = lastReleasedTouch->clickCount;
        }
        // Dropped on any new touch, even one by another finger, so a tap in between breaks the
        // click sequence.
        lastReleasedTouch = nullptr;
    }
    // Must be computed before the position is overwritten. Going from (10, 10) to (13, 14) gives
    // (3, 4); a press gives zero, so the jump from an old position isn't taken for movement.
    record->delta = pressed ? Vector2(0.0f, 0.0f) : touch.m_Position - record->position;
    record->position = touch.m_Position;
    record->button = PointerButton::Left;
    // A canceled touch gets an empty hit, so the release step that follows sees no object under
    // the finger to click or drop on.
    if (touch.m_Phase == TouchPhase::Canceled)
        record->pointerCurrentRaycast = RaycastResultRecord{};
    else
        RaycastPointer(record);
    return record;
}

// Copies only where the pointer is and what it hovers. Press, click and drag state stay out,
// because each mouse button keeps its own.
void PointerTrackingModule::CopyPointerState(mr::Ref<PointerEventRecord> from, mr::Ref<PointerEventRecord> to)
{
    to->position = from->position;
    to->delta = from->delta;
    to->scrollDelta = from->scrollDelta;
    to->pointerCurrentRaycast = from->pointerCurrentRaycast;
    to->enteredObject = from->enteredObject;
}

// Both may be true in one frame when a button goes down and up between two updates, so that case
// is tested first; otherwise the release would be lost.
ButtonTransition PointerTrackingModule::TransitionOfMouseButton(int32_t buttonIndex)
{
    mr::Ref<UiInputSource> input = get_InputSource();
    const bool down = input->IsMouseButtonPressedThisFrame(buttonIndex);
    const bool up = input->IsMouseButtonReleasedThisFrame(buttonIndex);
    if (down && up)
        return ButtonTransition::PressedAndReleased;
    if (down)
        return ButtonTransition::Pressed;
    if (up)
        return ButtonTransition::Released;
    return ButtonTransition::Unchanged;
}

// The id is ignored. The left record does the real work, and the right and middle ones take its
// position and hit, so one raycast serves all three buttons.
mr::Ref<MouseButtonStates> PointerTrackingModule::GetMouseState(int32_t)
{
    mr::Ref<UiInputSource> input = get_InputSource();
    mr::Ref<PointerEventRecord> left;
    const bool created = GetPointerRecord(LeftMousePointerId, left, true);
    left->ClearUsed();
    // Gives a new record the current position, so that its first delta isn't measured from the
    // default position.
    if (created)
        left->position = input->MousePosition();
    // A locked cursor has no useful screen position, so the record gets (-1, -1) and no movement.
    if (CursorLocked())
    {
        left->position = Vector2(-1.0f, -1.0f);
        left->delta = Vector2(0.0f, 0.0f);
    }
    else
    {
        const Vector2 position = input->MousePosition();
        left->delta = position - left->position;
        left->position = position;
    }
    left->scrollDelta = input->MouseScroll();
    left->button = PointerButton::Left;
    RaycastPointer(left);

    mr::Ref<PointerEventRecord> right;
    GetPointerRecord(RightMousePointerId, right, true);
    CopyPointerState(left, right);
    right->button = PointerButton::Right;
    mr::Ref<PointerEventRecord> middle;
    GetPointerRecord(MiddleMousePointerId, middle, true);
    CopyPointerState(left, middle);
    middle->button = PointerButton::Middle;

    // Button indices 0, 1 and 2 of the input source stand for left, right and middle.
    mouseState->SetButtonState(PointerButton::Left, TransitionOfMouseButton(0), left);
    mouseState->SetButtonState(PointerButton::Right, TransitionOfMouseButton(1), right);
    mouseState->SetButtonState(PointerButton::Middle, TransitionOfMouseButton(2), middle);
    return mouseState;
}

// Compares squares, which avoids a square root. With a threshold of 10, a move by (6, 8) gives 36
// + 64 = 100, which equals 10 * 10 and starts the drag.
bool PointerTrackingModule::ShouldStartDrag(Vector2 pressPosition, Vector2 currentPosition, float threshold, bool useThreshold)
{
    if (!useThreshold)
        return true;
    return (pressPosition - currentPosition).get_sqrMagnitude() >= threshold * threshold;
}

// A null target makes UpdateHoverTarget leave whatever the pointer was over, which is how a locked
// cursor ends hovering.
void PointerTrackingModule::ProcessMove(mr::Ref<PointerEventRecord> record)
{
    mr::Ref<GameObject> target = CursorLocked() ? nullptr : record->pointerCurrentRaycast.hitObject;
    UpdateHoverTarget(record, target);
}

// Runs once per frame for each pointer. Without movement nothing is sent, not even the drag event
// of a drag already under way.
void PointerTrackingModule::ProcessDrag(mr::Ref<PointerEventRecord> record)
{
    if (!record->IsMoving() || CursorLocked() || IsNull(record->dragObject))
        return;
    if (!record->isDragging)
    {
        if (!ShouldStartDrag(record->pressPosition, record->position, static_cast<float>(hub->get_dragThresholdPixels()),
                record->useDragThreshold))
            return;
        // The start event goes out before isDragging is set, so the receiver still sees false
        // during this call.
        EventDispatch::Execute<DragStartReceiver>(record->dragObject, record, EventDispatch::get_dragStartCall());
        record->isDragging = true;
    }
    // Pressing one object may drag another, such as a button inside a scrolling list. The pressed
    // object is then released early and loses its click, so the drag doesn't end by activating it.
    if (!SameObject(record->get_pressedObject(), record->dragObject))
    {
        EventDispatch::Execute<PointerReleaseReceiver>(record->get_pressedObject(), record, EventDispatch::get_pointerReleaseCall());
        record->clickEligible = false;
        record->set_pressedObject(nullptr);
        record->rawPressedObject = nullptr;
    }
    // A receiver may have ended the drag (cleared the drag object) meanwhile.
    EventDispatch::Execute<DragReceiver>(record->dragObject, record, EventDispatch::get_dragCall());
}

// Resets the record for a new press and decides which objects later receive the release, click and
// drag. The press position saved here is what ProcessDrag measures the threshold from.
void PointerTrackingModule::PressPointer(mr::Ref<PointerEventRecord> record, bool updateHover)
{
    mr::Ref<GameObject> over = record->pointerCurrentRaycast.hitObject;
    record->clickEligible = true;
    record->delta = Vector2(0.0f, 0.0f);
    record->isDragging = false;
    record->useDragThreshold = true;
    record->pressPosition = record->position;
    record->pointerPressRaycast = record->pointerCurrentRaycast;
    // Runs before the press event, so a receiver that selects itself while handling the press
    // isn't deselected right afterwards.
    DeselectIfSelectionChanged(over, record);
    if (updateHover && !SameObject(record->enteredObject, over))
    {
        UpdateHoverTarget(record, over);
        record->enteredObject = over;
    }
    mr::Ref<GameObject> newPressed = EventDispatch::ExecuteUpward<PointerPressReceiver>(over, record, EventDispatch::get_pointerPressCall());
    // An object that handles only clicks takes no press event. Making it the pressed object anyway
    // lets ReleasePointer match it against the click target.
    if (IsNull(newPressed))
        newPressed = EventDispatch::FindReceiverObject<PointerClickReceiver>(over);
    const float now = Time::get_unscaledTime();
    // With the last press at 10.0 s, one at 10.2 s on the same object raises the count from 1 to
    // 2, while one at 10.5 s sets it back to 1. A different object always starts at 1.
    if (SameObject(newPressed, record->lastPressedObject))
    {
        record->clickCount = now - record->clickTime < kDoubleClickSeconds ? record->clickCount + 1 : 1;
        record->clickTime = now;
    }
    else
    {
        record->clickCount = 1;
    }
    record->set_pressedObject(newPressed);
    record->rawPressedObject = over;
    record->clickTime = now;
    // Chosen at press time and kept, so the drag stays with this object even when the pointer
    // moves off it.
    record->dragObject = EventDispatch::FindReceiverObject<DragReceiver>(over);
    if (!IsNull(record->dragObject))
        EventDispatch::Execute<PotentialDragReceiver>(record->dragObject, record, EventDispatch::get_potentialDragCall());
    lastInputRecord = record;
}

// Order matters: release, then click or drop, then drag end. The press fields are cleared before
// the drag end event, while isDragging is still true during it.
void PointerTrackingModule::ReleasePointer(mr::Ref<PointerEventRecord> record)
{
    mr::Ref<GameObject> over = record->pointerCurrentRaycast.hitObject;
    EventDispatch::Execute<PointerReleaseReceiver>(record->get_pressedObject(), record, EventDispatch::get_pointerReleaseCall());
    mr::Ref<GameObject> clickTarget = EventDispatch::FindReceiverObject<PointerClickReceiver>(over);
    // Needs the same object under press and release, and a click not cancelled by a drag. Click
    // wins over drop: an object that is both pressed and dragged, and is let go over itself, is
    // clicked and nothing is dropped.
    if (SameObject(record->get_pressedObject(), clickTarget) && record->clickEligible)
        EventDispatch::Execute<PointerClickReceiver>(record->get_pressedObject(), record, EventDispatch::get_pointerClickCall());
    else if (!IsNull(record->dragObject) && record->isDragging)
        EventDispatch::ExecuteUpward<DropReceiver>(over, record, EventDispatch::get_dropCall());
    record->clickEligible = false;
    record->set_pressedObject(nullptr);
    record->rawPressedObject = nullptr;
    if (!IsNull(record->dragObject) && record->isDragging)
        EventDispatch::Execute<DragEndReceiver>(record->dragObject, record, EventDispatch::get_dragEndCall());
    record->isDragging = false;
    record->dragObject = nullptr;
}

// Both flags may be set for a tap that begins and ends in one frame, so these are two separate
// tests and the press comes first.
void PointerTrackingModule::ProcessTouchPress(mr::Ref<PointerEventRecord> record, bool pressed, bool released)
{
    if (pressed)
        PressPointer(record, true);
    if (released)
    {
        ReleasePointer(record);
        // A lifted finger leaves whatever it hovered.
        EventDispatch::ExecuteUpward<PointerExitReceiver>(record->enteredObject, record, EventDispatch::get_pointerExitCall());
        record->enteredObject = nullptr;
        lastInputRecord = record;
    }
}

// Selection survives only when the pressed place leads to the object already selected. Pressing
// empty space gives no selectable object, so the current selection is cleared.
void PointerTrackingModule::DeselectIfSelectionChanged(mr::Ref<GameObject> over, mr::Ref<UiEventRecord> record)
{
    mr::Ref<GameObject> selectable = EventDispatch::FindReceiverObject<SelectReceiver>(over);
    if (!SameObject(selectable, hub->get_selectedObject()))
        hub->SelectObject(nullptr, record);
}

// Hover exits are sent while the records still exist, and only then is the map emptied. Forgetting
// the last released touch also means the next tap can't continue an old click count.
void PointerTrackingModule::ClearSelection()
{
    mr::Ref<UiEventRecord> base = GetBaseRecord();
    RecordMap::Pair pair;
    for (int32_t cursor = 0; RecordMap::StepEnumeration(pointerRecords.get(), cursor, pair);)
        UpdateHoverTarget(pair.value, nullptr);
    pointerRecords->Clear();
    lastReleasedTouch = nullptr;
    hub->SelectObject(nullptr, base);
}

int32_t PointerTrackingModule::ProcessEveryTouch()
{
    mr::Ref<UiInputSource> input = get_InputSource();
    for (int32_t i = 0; i < input->TouchCount(); ++i)
    {
        Touch touch = input->TouchAt(i);
        // Indirect touches don't point at a place on the screen, so they get no record and no
        // events.
        if (touch.m_Type == TouchType::Indirect)
            continue;
        bool pressed = false;
        bool released = false;
        mr::Ref<PointerEventRecord> record = GetTouchPointerRecord(touch, pressed, released);
        ProcessTouchPress(record, pressed, released);
        // A finger still down goes on to hover and drag. A lifted one is kept as the last released
        // touch before its record leaves the map, so the next tap can read its click data.
        if (!released)
        {
            ProcessMove(record);
            ProcessDrag(record);
        }
        else
        {
            lastReleasedTouch = record;
            RemovePointerRecord(record);
        }
    }
    // This count includes the indirect touches skipped above, so a nonzero result doesn't prove
    // that a touch was processed.
    return input->TouchCount();
}

void PointerTrackingModule::EndDragOfLastRecord()
{
    if (lastInputRecord.ObjectStart() && !IsNull(lastInputRecord->dragObject) && lastInputRecord->isDragging)
        EventDispatch::Execute<DragEndReceiver>(lastInputRecord->dragObject, lastInputRecord, EventDispatch::get_dragEndCall());
    lastInputRecord = nullptr;
}

// Answers from the hover state of the last update and doesn't raycast again. An id without a
// record counts as not over the UI.
bool PointerTrackingModule::IsPointerOverUi(int32_t pointerId)
{
    mr::Ref<PointerEventRecord> record = GetLastPointerRecord(pointerId);
    return record.ObjectStart() != nullptr && !IsNull(record->enteredObject);
}

// Uses the runtime class of the object, so a derived module prints its own name.
mr::String PointerTrackingModule::ToString()
{
    std::string text = std::string("<b>Pointer Input Module of type: </b>") + GetClass()->m_Name + "\n";
    RecordMap::Pair pair;
    for (int32_t cursor = 0; RecordMap::StepEnumeration(pointerRecords.get(), cursor, pair);)
    {
        if (!pair.value.ObjectStart())
            continue;
        text += "<B>Pointer:</b> " + std::to_string(pair.key) + "\n" + pair.value->ToString().ToUtf8() + "\n";
    }
    return mr::String::FromUtf8(text.c_str());
}
} // namespace OndrelEngine::UI

MR_DESCRIBE_ENUM(OndrelEngine::UI::ButtonTransition, c)
{
    using T = OndrelEngine::UI::ButtonTransition;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ButtonTransition");
    c.Value("Pressed", T::Pressed).Value("Released", T::Released).Value("PressedAndReleased", T::PressedAndReleased).Value("Unchanged", T::Unchanged);
}

MR_DESCRIBE(OndrelEngine::UI::ButtonFrameState, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ButtonFrameState");
    MR_FIELD(c, transition, mr::Public);
    MR_FIELD(c, record, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, PressedThisFrame, mr::Public);
    MR_METHOD(c, ReleasedThisFrame, mr::Public);
}

MR_DESCRIBE(OndrelEngine::UI::TrackedButton, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "TrackedButton");
    MR_FIELD(c, button, mr::Public);
    MR_FIELD(c, frameState, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::UI::MouseButtonStates, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "MouseButtonStates");
    MR_FIELD(c, trackedButtons, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, GetTrackedButton, mr::Public);
    MR_METHOD(c, SetButtonState, mr::Public);
    MR_METHOD(c, AnyPressesThisFrame, mr::Public);
    MR_METHOD(c, AnyReleasesThisFrame, mr::Public);
}

// The access levels here are those the runtime reports and differ from the C++ ones:
// pointerRecords is public in the class but described as protected.
MR_DESCRIBE(OndrelEngine::UI::PointerTrackingModule, c)
{
    using OndrelEngine::UI::MouseButtonStates;
    using OndrelEngine::UI::PointerTrackingModule;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "PointerTrackingModule");
    // Marks the class abstract for the runtime, since it is meant as a base for concrete modules.
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
    MR_FIELD(c, pointerRecords, mr::Protected);
    MR_FIELD(c, mouseState, mr::Private);
    MR_FIELD(c, lastInputRecord, mr::Private);
    MR_FIELD(c, lastReleasedTouch, mr::Private);
    MR_CTOR(c, ctor);
    // Both overloads need a written signature, because the name alone is ambiguous. Only the
    // int32_t form is virtual; the other forwards to it with 0, so an override of the virtual one
    // serves both.
    MR_METHOD_SIG(c, GetMouseState, mr::Protected, mr::Ref<MouseButtonStates>());
    MR_METHOD_SIG(c, GetMouseState, mr::Protected, mr::Ref<MouseButtonStates>(int32_t)).Virtual();
    MR_METHOD(c, ProcessMove, mr::Protected).Virtual();
    MR_METHOD(c, ProcessDrag, mr::Protected).Virtual();
    MR_METHOD(c, GetLastPointerRecord, mr::Protected);
    MR_METHOD(c, RemovePointerRecord, mr::Protected);
    MR_STATIC_METHOD(c, CopyPointerState, mr::Protected);
    MR_METHOD(c, TransitionOfMouseButton, mr::Protected);
    MR_STATIC_METHOD(c, ShouldStartDrag, mr::Private);
    MR_METHOD(c, ProcessTouchPress, mr::Protected);
    MR_METHOD(c, ClearSelection, mr::Protected);
    MR_METHOD(c, DeselectIfSelectionChanged, mr::Protected);
}
