/*
 * Turns touches, or a mouse standing in for one finger, into pointer press, move and drag
 * handling. UiEventSystem::Update first calls UpdateModule on the listed modules, then asks
 * ShouldActivate to choose one, and calls Process on the active one alone. ShouldActivate compares
 * the two mouse positions that UpdateModule stores, so that order matters.
 */
#include "Managed/OndrelEngine/UI/Events/TouchOnlyInputModule.h"

#include <string>

#include "Managed/OndrelEngine/UI/Events/EventDispatch.h"
#include "Managed/OndrelEngine/UI/Events/UiEventSystem.h"
#include "Managed/OndrelEngine/UI/Events/UiInputSource.h"

namespace OndrelEngine::UI
{
bool TouchOnlyInputModule::UsesEmulatedTouch()
{
    return !get_InputSource()->IsTouchSupported();
}

void TouchOnlyInputModule::UpdateModule()
{
    if (!hub->get_hasApplicationFocus())
    {
        EndDragOfLastRecord();
    }
    // The old position is saved before it is overwritten, so the difference is one update's
    // motion. A cursor going from (100, 50) to (103, 50) gives a squared length of 9, enough for
    // the emulated case in ShouldActivate.
    previousMousePosition = currentMousePosition;
    currentMousePosition = get_InputSource()->MousePosition();
}

bool TouchOnlyInputModule::IsSupported()
{
    return forceModuleActive || get_InputSource()->IsTouchSupported();
}

bool TouchOnlyInputModule::ShouldActivate()
{
    if (!Base::ShouldActivate())
        return false;
    // The forced flag skips the input test but not the base test above it.
    if (forceModuleActive)
        return true;
    mr::Ref<UiInputSource> input = get_InputSource();
    if (UsesEmulatedTouch())
        return input->IsMouseButtonPressedThisFrame(0) || (currentMousePosition - previousMousePosition).get_sqrMagnitude() > 0.0f;
    return input->TouchCount() > 0;
}

void TouchOnlyInputModule::Process()
{
    if (UsesEmulatedTouch())
        EmulateTouchWithMouse();
    else
        ProcessTouches();
}

void TouchOnlyInputModule::EmulateTouchWithMouse()
{
    mr::Ref<MouseButtonStates> state = GetMouseState(0);
    mr::Ref<ButtonFrameState> left = state->GetTrackedButton(PointerButton::Left)->frameState;
    // A press starts with no motion, so the record reaches ProcessTouchPress with a zero delta.
    if (left->PressedThisFrame())
        left->record->delta = Vector2(0.0f, 0.0f);
    ProcessTouchPress(left->record, left->PressedThisFrame(), left->ReleasedThisFrame());
    // Move and drag need the button down; an update without it runs the press step alone.
    if (get_InputSource()->IsMouseButtonHeld(0))
    {
        ProcessMove(left->record);
        ProcessDrag(left->record);
    }
}

void TouchOnlyInputModule::ProcessTouches()
{
    ProcessEveryTouch();
}

mr::String TouchOnlyInputModule::ToString()
{
    const bool emulated = UsesEmulatedTouch();
    std::string text = emulated ? "Input: Mouse" : "Input: Touch";
    text += "\n";
    if (emulated)
    {
        mr::Ref<PointerEventRecord> record = GetLastPointerRecord(LeftMousePointerId);
        if (record.ObjectStart())
            text += record->ToString().ToUtf8();
    }
    else
    {
        RecordMap::Pair pair;
        for (int32_t cursor = 0; RecordMap::StepEnumeration(pointerRecords.get(), cursor, pair);)
            if (pair.value.ObjectStart())
                text += pair.value->ToString().ToUtf8() + "\n";
    }
    return mr::String::FromUtf8(text.c_str());
}
} // namespace OndrelEngine::UI

MR_DESCRIBE(OndrelEngine::UI::TouchOnlyInputModule, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "TouchOnlyInputModule");
    MR_FIELD(c, previousMousePosition, mr::Private);
    MR_FIELD(c, currentMousePosition, mr::Private);
    MR_FIELD(c, forceModuleActive, mr::Public);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, forceModuleActive);
    // Both properties read and write the one field forceModuleActive, so setting either changes
    // the other.
    MR_PROPERTY(c, allowActivationOnStandalone);
    MR_METHOD(c, UsesEmulatedTouch, mr::Public);
    MR_METHOD(c, EmulateTouchWithMouse, mr::Private);
    MR_METHOD(c, ProcessTouches, mr::Private);
}
