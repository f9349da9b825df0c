// OndrelEngine.UI.UiInputSource: the one place input modules read raw input from. Every operation
// forwards to the engine's input API and is virtual, so a subclass (on the hub's object, or handed
// to a module as its override) replaces the input the UI sees. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Input.h"
#include "Managed/OndrelEngine/UI/Core/UiComponent.h"

namespace OndrelEngine::UI
{
class UiInputSource : public UiComponent
{
    MR_CLASS(UiInputSource, UiComponent)
public:
    void ctor() { Base::ctor(); }

    virtual mr::String CompositionText() { return Input::get_compositionString(); }
    virtual IMECompositionMode get_ImeMode() { return Input::get_imeCompositionMode(); }
    virtual void set_ImeMode(IMECompositionMode value) { Input::set_imeCompositionMode(value); }
    virtual Vector2 get_CompositionCursor() { return Input::get_compositionCursorPos(); }
    virtual void set_CompositionCursor(Vector2 value) { Input::set_compositionCursorPos(value); }
    virtual bool IsMousePresent() { return Input::get_mousePresent(); }
    virtual bool IsMouseButtonPressedThisFrame(int32_t button) { return Input::GetMouseButtonDown(button); }
    virtual bool IsMouseButtonReleasedThisFrame(int32_t button) { return Input::GetMouseButtonUp(button); }
    virtual bool IsMouseButtonHeld(int32_t button) { return Input::GetMouseButton(button); }
    virtual Vector2 MousePosition()
    {
        const Vector3 position = Input::get_mousePosition();
        return Vector2(position.x, position.y);
    }
    virtual Vector2 MouseScroll() { return Input::get_mouseScrollDelta(); }
    virtual bool IsTouchSupported() { return Input::get_touchSupported(); }
    virtual int32_t TouchCount() { return Input::get_touchCount(); }
    virtual Touch TouchAt(int32_t index) { return Input::GetTouch(index); }
    virtual float RawAxis(mr::String axisName) { return Input::GetAxisRaw(axisName); }
    virtual bool IsButtonPressedThisFrame(mr::String buttonName) { return Input::GetButtonDown(buttonName); }
};
} // namespace OndrelEngine::UI
