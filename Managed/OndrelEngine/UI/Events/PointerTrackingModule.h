// OndrelEngine.UI.PointerTrackingModule: the base of the pointer input modules. It keeps one pointer
// record per pointer id (a map: finger ids are arbitrary 32-bit values), builds the mouse records
// of a frame, and runs the steps every pointer goes through: hover enter and exit, press and
// release with click counting, drag past a pixel threshold, drop and scroll. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Input.h"
#include "Managed/OndrelEngine/UI/Events/UiInputModule.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"

namespace OndrelEngine::UI
{
enum class ButtonTransition : int32_t
{
    Pressed = 0,
    Released = 1,
    PressedAndReleased = 2,
    Unchanged = 3,
};

class ButtonFrameState : public mr::Object
{
    MR_CLASS(ButtonFrameState, mr::Object)
public:
    ButtonTransition transition;
    mr::Ref<PointerEventRecord> record;

    void ctor() { Base::ctor(); }
    bool PressedThisFrame() { return transition == ButtonTransition::Pressed || transition == ButtonTransition::PressedAndReleased; }
    bool ReleasedThisFrame() { return transition == ButtonTransition::Released || transition == ButtonTransition::PressedAndReleased; }
};

class TrackedButton : public mr::Object
{
    MR_CLASS(TrackedButton, mr::Object)
public:
    PointerButton button;
    mr::Ref<ButtonFrameState> frameState;

    void ctor() { Base::ctor(); }
};

class MouseButtonStates : public mr::Object
{
    MR_CLASS(MouseButtonStates, mr::Object)
public:
    using ButtonList = System::Collections::Generic::List<mr::Ref<TrackedButton>>;
    mr::Ref<ButtonList> trackedButtons;

    void ctor()
    {
        Base::ctor();
        trackedButtons = mr::New<ButtonList>();
    }
    // The entry of the button, appended (with an empty frame state) when there is none.
    mr::Ref<TrackedButton> GetTrackedButton(PointerButton button);
    void SetButtonState(PointerButton button, ButtonTransition transition, mr::Ref<PointerEventRecord> record);
    bool AnyPressesThisFrame();
    bool AnyReleasesThisFrame();
};

class PointerTrackingModule : public UiInputModule
{
    MR_CLASS(PointerTrackingModule, UiInputModule)
public:
    using RecordMap = System::Collections::Generic::Dictionary<int32_t, mr::Ref<PointerEventRecord>>;
    static constexpr int32_t LeftMousePointerId = -1;
    static constexpr int32_t RightMousePointerId = -2;
    static constexpr int32_t MiddleMousePointerId = -3;

    mr::Ref<RecordMap> pointerRecords;
    mr::Ref<MouseButtonStates> mouseState;
    mr::Ref<PointerEventRecord> lastInputRecord; // the record handled last by a press step
    // The record of the touch released last: a new record of the same finger takes its last
    // press, so that a double tap counts two clicks although released touches are forgotten.
    mr::Ref<PointerEventRecord> lastReleasedTouch;

    void ctor();

    mr::Ref<MouseButtonStates> GetMouseState() { return GetMouseState(0); }
    // The three mouse records of this frame; only the left one is raycast.
    virtual mr::Ref<MouseButtonStates> GetMouseState(int32_t id);
    virtual void ProcessMove(mr::Ref<PointerEventRecord> record);
    virtual void ProcessDrag(mr::Ref<PointerEventRecord> record);

    // True when the record was created (and then stored); the out record is null when absent
    // and not created.
    bool GetPointerRecord(int32_t pointerId, mr::Ref<PointerEventRecord>& record, bool create);
    mr::Ref<PointerEventRecord> GetLastPointerRecord(int32_t pointerId);
    void RemovePointerRecord(mr::Ref<PointerEventRecord> record);
    mr::Ref<PointerEventRecord> GetTouchPointerRecord(Touch touch, bool& pressed, bool& released);
    static void CopyPointerState(mr::Ref<PointerEventRecord> from, mr::Ref<PointerEventRecord> to);
    ButtonTransition TransitionOfMouseButton(int32_t buttonIndex);
    // At least the threshold (not more than it) starts a drag; always without the threshold.
    static bool ShouldStartDrag(Vector2 pressPosition, Vector2 currentPosition, float threshold, bool useThreshold);
    void ProcessTouchPress(mr::Ref<PointerEventRecord> record, bool pressed, bool released);
    void ClearSelection();
    void DeselectIfSelectionChanged(mr::Ref<GameObject> over, mr::Ref<UiEventRecord> record);

    bool IsPointerOverUi(int32_t pointerId) override;
    mr::String ToString() override;

protected:
    // The press half of ProcessTouchPress, with or without the hover update (the mouse has none).
    void PressPointer(mr::Ref<PointerEventRecord> record, bool updateHover);
    // The release half up to the drag end; the touch form also leaves what it hovered.
    void ReleasePointer(mr::Ref<PointerEventRecord> record);
    // Every direct touch of the frame through press, move and drag; returns the touch count.
    int32_t ProcessEveryTouch();
    // Focus loss: the drag of the last handled record ends, and the record is forgotten.
    void EndDragOfLastRecord();
    // Raycasts the record into its current hit.
    void RaycastPointer(mr::Ref<PointerEventRecord> record);
};
} // namespace OndrelEngine::UI
