// OndrelEngine.UI.CheckToggle: the on/off control (check box, radio button) and its value-changed
// event. Here the least the game's scripts need: the state, its setter with notification and the
// event; clicks, the check mark, radio groups and the interactive control's visual states come
// with the UI library's controls. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Events/OndrelEvent.h"
#include "Managed/OndrelEngine/UI/Core/UiComponent.h"

namespace OndrelEngine::UI
{
// Invoked with the toggle's new state.
class ToggleChangedEvent : public Events::OndrelEvent<bool>
{
    MR_CLASS(ToggleChangedEvent, Events::OndrelEvent<bool>)
public:
    void ctor() { Base::ctor(); }
};

class CheckToggle : public UiComponent
{
    MR_CLASS(CheckToggle, UiComponent)
public:
    mr::Ref<ToggleChangedEvent> valueChanged;
    bool isChecked;

    void ctor()
    {
        valueChanged = mr::New<ToggleChangedEvent>();
        Base::ctor();
    }

    bool get_isChecked() { return isChecked; }
    void set_isChecked(bool value) { SetChecked(value, true); }
    // Nothing when the state already equals the value; else stores it and, with notify, invokes
    // valueChanged with it.
    void SetChecked(bool value, bool notify);
};
} // namespace OndrelEngine::UI
