// OndrelEngine.UI.DesktopInputModule: serves touches first, the mouse when no touch is down, and
// navigation of the selection through named axes and buttons (move, submit, cancel) with an
// initial delay and a repeat rate on unscaled time. Main thread.
#pragma once

#include "Managed/OndrelEngine/UI/Events/PointerTrackingModule.h"

namespace OndrelEngine::UI
{
namespace DesktopInputModuleText
{
inline constexpr const char* kHorizontalAxis = "Horizontal";
inline constexpr const char* kVerticalAxis = "Vertical";
inline constexpr const char* kSubmitButton = "Submit";
inline constexpr const char* kCancelButton = "Cancel";
} // namespace DesktopInputModuleText

class DesktopInputModule : public PointerTrackingModule
{
    MR_CLASS(DesktopInputModule, PointerTrackingModule)
public:
    float lastMoveTime;
    Vector2 lastMoveVector;
    int32_t repeatedMoveCount;
    Vector2 previousMousePosition;
    Vector2 currentMousePosition;
    mr::Ref<GameObject> focusedObject;
    mr::String horizontalAxisName;
    mr::String verticalAxisName;
    mr::String submitButtonName;
    mr::String cancelButtonName;
    float moveRepeatRate;  // moves per second while a direction is held; 0 or less: no repeat
    float moveRepeatDelay; // seconds before the second move of a held direction
    bool forceModuleActive;

    void ctor();

    mr::String get_horizontalAxis() { return horizontalAxisName; }
    void set_horizontalAxis(mr::String value) { horizontalAxisName = value; }
    mr::String get_verticalAxis() { return verticalAxisName; }
    void set_verticalAxis(mr::String value) { verticalAxisName = value; }
    mr::String get_submitButton() { return submitButtonName; }
    void set_submitButton(mr::String value) { submitButtonName = value; }
    mr::String get_cancelButton() { return cancelButtonName; }
    void set_cancelButton(mr::String value) { cancelButtonName = value; }
    float get_repeatRate() { return moveRepeatRate; }
    void set_repeatRate(float value) { moveRepeatRate = value; }
    float get_repeatDelay() { return moveRepeatDelay; }
    void set_repeatDelay(float value) { moveRepeatDelay = value; }
    bool get_forceModuleActive() { return forceModuleActive; }
    void set_forceModuleActive(bool value) { forceModuleActive = value; }
    bool get_allowActivationOnMobileDevice() { return forceModuleActive; }
    void set_allowActivationOnMobileDevice(bool value) { forceModuleActive = value; }
    mr::Ref<GameObject> FocusedObject() { return focusedObject; }

    static bool IgnoresEventsWithoutFocus();

    void UpdateModule() override;
    bool IsSupported() override;
    bool ShouldActivate() override;
    void Activate() override;
    void Deactivate() override { ClearSelection(); }
    void Process() override;

    bool SendSelectedUpdate();
    bool SendMoveToSelected();
    bool SendSubmitToSelected();
    // Raw axis values (a non-finite value counts as 0), pushed to ±1 on a fresh button press.
    Vector2 ReadMoveVector();
    // True when the frame had touches.
    bool ProcessTouches();
    void ProcessMouse() { ProcessMouse(0); }
    void ProcessMouse(int32_t id);
    void ProcessMousePress(mr::Ref<ButtonFrameState> state);

private:
    bool FocusGuardHolds();
};
} // namespace OndrelEngine::UI
