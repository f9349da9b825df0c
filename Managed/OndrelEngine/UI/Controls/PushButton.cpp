/*
 * Turns a left click or a submit event into the button's onClick event, provided the button is
 * active and interactable. A submit also shows the pressed look for one fade duration, which a
 * small hand-written enumerator, run as a coroutine, times before it has the button show its
 * current state again. The stored visual state is not changed by this, so there is something
 * correct to return to.
 */
#include "Managed/OndrelEngine/UI/Controls/PushButton.h"

#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Managed/OndrelEngine/UI/Events/EventRecords.h"
#include "Managed/OndrelEngine/UIModule/UISystemProfilerApi.h"

namespace OndrelEngine::UI
{
// One step of the coroutine. State 0 is not started, 1 is waiting and -1 is finished. With a fade
// of 0.1 and frames of 0.016, seven calls return true and bring elapsed to 0.112; the eighth ends
// the wait. A fade of 0 ends on the first call.
bool ButtonFadeReturn::MoveNext()
{
    if (state < 0)
        return false;
    if (state == 0)
    {
        state = 1;
        // Read once at the start, so a later change to the colours does not alter a running wait.
        fade = button->colors.fadeDuration;
        elapsed = 0.0f;
    }
    // A fade that is not a number would never end: it counts as none.
    if (elapsed < fade)
    {
        // Unscaled time, so the button returns to its state even while the game's time scale is 0.
        elapsed += Time::get_unscaledDeltaTime();
        return true;
    }
    // Marked finished before the button is called, so any further step returns false.
    state = -1;
    button->ShowCurrentState();
    return false;
}

void PushButton::OnPointerClicked(mr::Ref<PointerEventRecord> record)
{
    if (record->button == PointerButton::Left)
        Press();
}

// A submit has no matching release event to end the pressed look, so the look is applied directly
// and the coroutine takes it away.
void PushButton::OnSubmitted(mr::Ref<UiEventRecord>)
{
    Press();
    // A click handler may have disabled the button or its object.
    if (!IsActive() || !CanInteract())
        return;
    ApplyVisualState(ControlVisualState::Pressed, false);
    StartCoroutine(ReturnToStateAfterFade());
}

mr::Ref<System::Collections::IEnumerator> PushButton::ReturnToStateAfterFade()
{
    return mr::Ref<System::Collections::IEnumerator>::FromObject(mr::New<ButtonFadeReturn>(mr::Ref<PushButton>(this)).ObjectStart());
}

// Both the click and the submit path end here, so this one check guards every onClick call.
void PushButton::Press()
{
    if (!IsActive() || !CanInteract())
        return;
    UISystemProfilerApi::AddMarker(u"PushButton.onClick"_ms, mr::Ref<mr::Object>(this));
    onClick->Invoke();
}
} // namespace OndrelEngine::UI

MR_DESCRIBE(OndrelEngine::UI::ClickEvent, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ClickEvent").Serializable();
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::UI::ButtonFadeReturn, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ButtonFadeReturn").Sealed();
    c.template Implements<System::Collections::IEnumerator>();
    MR_FIELD(c, button, mr::Private);
    MR_FIELD(c, fade, mr::Private);
    MR_FIELD(c, elapsed, mr::Private);
    MR_FIELD(c, state, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, MoveNext, mr::Public).Virtual();
    // The name is given by hand because the method is get_Current; the null setter makes the
    // property read-only.
    c.Property("Current", MR_METHOD(c, get_Current, mr::Public).Virtual().Info(), nullptr);
    MR_METHOD(c, Reset, mr::Public).Virtual();
}

MR_DESCRIBE(OndrelEngine::UI::PushButton, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "PushButton")
        .Implements<OndrelEngine::UI::PointerClickReceiver>()
        .Implements<OndrelEngine::UI::SubmitReceiver>()
        .Implements<OndrelEngine::UI::MoveReceiver>()
        .Implements<OndrelEngine::UI::PointerPressReceiver>()
        .Implements<OndrelEngine::UI::PointerReleaseReceiver>()
        .Implements<OndrelEngine::UI::PointerEnterReceiver>()
        .Implements<OndrelEngine::UI::PointerExitReceiver>()
        .Implements<OndrelEngine::UI::SelectReceiver>()
        .Implements<OndrelEngine::UI::DeselectReceiver>()
        .Implements<OndrelEngine::UI::EventReceiver>()
        .Implements<OndrelEngine::EventSystems::IEventReceiver>();
    MR_FIELD(c, onClick, mr::Public);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, onClick);
    MR_METHOD(c, OnPointerClicked, mr::Public).Virtual();
    MR_METHOD(c, OnSubmitted, mr::Public).Virtual();
    MR_METHOD(c, ReturnToStateAfterFade, mr::Private);
    MR_METHOD(c, ShowCurrentState, mr::Private);
    MR_METHOD(c, Press, mr::Private);
}
