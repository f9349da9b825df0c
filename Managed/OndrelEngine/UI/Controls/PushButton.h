// OndrelEngine.UI.PushButton: the plain clickable control. It raises onClick when it is clicked
// with the primary pointer button or receives a submit while selected; a submit also shows the
// pressed look for the control's colour fade (in unscaled frames) and then the current state, so
// that keyboard or game-pad activation gives the same feedback as a tap. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Events/OndrelEvent.h"
#include "Managed/OndrelEngine/UI/Controls/InteractiveControl.h"

namespace OndrelEngine::UI
{
// The button's parameterless click event.
class ClickEvent : public Events::OndrelEvent<>
{
    MR_CLASS(ClickEvent, Events::OndrelEvent<>)
public:
    void ctor() { Base::ctor(); }
};

class PushButton;

// The coroutine a submit starts: waits the fade time read at its first step in unscaled frames,
// then shows the button's current state.
class ButtonFadeReturn : public mr::Object, public System::Collections::IEnumerator
{
    MR_CLASS(ButtonFadeReturn, mr::Object)
public:
    mr::Ref<PushButton> button;
    float fade;
    float elapsed;
    int32_t state; // 0 not started, 1 waiting, -1 ended

    void ctor(mr::Ref<PushButton> owner)
    {
        Base::ctor();
        button = owner;
    }
    bool MoveNext() override;
    mr::Ref<mr::Object> get_Current() override { return nullptr; }
    void Reset() override { mr::Throw<System::NotSupportedException>(mr::String::FromUtf8("A button's fade cannot be restarted.")); }
};

class PushButton : public InteractiveControl, public PointerClickReceiver, public SubmitReceiver
{
    MR_CLASS(PushButton, InteractiveControl)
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
    // Press, then (while still active and interactable) the pressed look until the fade is over.
    void OnSubmitted(mr::Ref<UiEventRecord> record) override;

    mr::Ref<System::Collections::IEnumerator> ReturnToStateAfterFade();
    // Shows the state current at the end of a submit's fade.
    void ShowCurrentState() { ApplyVisualState(visualState, false); }

private:
    // The single path to onClick: every listener, in order, while active and interactable.
    void Press();
};
} // namespace OndrelEngine::UI
