// OndrelEngine.UI.TouchOnlyInputModule: serves touches only; where the input reports no touch
// support it emulates one touch with the left mouse button. Main thread.
#pragma once

#include "Managed/OndrelEngine/UI/Events/PointerTrackingModule.h"

namespace OndrelEngine::UI
{
class TouchOnlyInputModule : public PointerTrackingModule
{
    MR_CLASS(TouchOnlyInputModule, PointerTrackingModule)
public:
    Vector2 previousMousePosition;
    Vector2 currentMousePosition;
    bool forceModuleActive;

    void ctor() { Base::ctor(); }

    bool get_forceModuleActive() { return forceModuleActive; }
    void set_forceModuleActive(bool value) { forceModuleActive = value; }
    bool get_allowActivationOnStandalone() { return forceModuleActive; }
    void set_allowActivationOnStandalone(bool value) { forceModuleActive = value; }

    bool UsesEmulatedTouch();
    void EmulateTouchWithMouse();
    void ProcessTouches();

    void UpdateModule() override;
    bool IsSupported() override;
    bool ShouldActivate() override;
    void Deactivate() override { ClearSelection(); }
    void Process() override;
    mr::String ToString() override;
};
} // namespace OndrelEngine::UI
