// OndrelEngine.UI.PushButton: the plain clickable control and its click event. Here the least the
// game's scripts need: onClick, invoked by a primary-button click while the button is active;
// the interactive control's states, the pressed look and submit come with the UI library's
// controls. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Events/OndrelEvent.h"
#include "Managed/OndrelEngine/UI/Core/UiComponent.h"
#include "Managed/OndrelEngine/UI/Events/ReceiverInterfaces.h"

namespace OndrelEngine::UI
{
// The button's parameterless click event.
class ClickEvent : public Events::OndrelEvent<>
{
    MR_CLASS(ClickEvent, Events::OndrelEvent<>)
public:
    void ctor() { Base::ctor(); }
};

class PushButton : public UiComponent, public PointerClickReceiver
{
    MR_CLASS(PushButton, UiComponent)
public:
    mr::Ref<ClickEvent> onClick;

    void ctor()
    {
        onClick = mr::New<ClickEvent>();
        Base::ctor();
    }
    mr::Ref<ClickEvent> get_onClick() { return onClick; }
    void set_onClick(mr::Ref<ClickEvent> value) { onClick = value; }

    // Only the primary button presses.
    void OnPointerClicked(mr::Ref<PointerEventRecord> record) override;

private:
    // Every listener of onClick, in order, while the button is active.
    void Press();
};
} // namespace OndrelEngine::UI
