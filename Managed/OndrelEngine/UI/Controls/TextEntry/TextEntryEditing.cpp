// TextEntryField: starting and ending editing, the touch-screen keyboard's text copied back once
// per frame (in "LateUpdate", after every update, so that a selection made in the hub's update
// never opens the keyboard inside the select call), the caret blink, the handlers and the focus
// look, enable and disable.
#include "Managed/OndrelEngine/UI/Controls/TextEntry/TextEntryField.h"

#include <cmath>

#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Managed/OndrelEngine/UI/Events/EventRecords.h"
#include "Managed/OndrelEngine/UI/Events/UiEventSystem.h"
#include "Managed/OndrelEngine/UI/Events/UiInputSource.h"

namespace OndrelEngine::UI
{
// Only asks for editing; LateUpdate carries it out through StartEditingNow. Without a text target,
// a font, or an active and interactable control the request is dropped.
void TextEntryField::BeginEditing()
{
    if (IsNull(textTarget) || IsNull(textTarget->get_Font()) || !IsActive() || !CanInteract())
        return;
    // Editing is under way but its keyboard was put away: it is shown again with the current
    // value, as StartEditingNow will not run a second time.
    if (editing && keyboard.ObjectStart() != nullptr && !keyboard->get_active())
    {
        keyboard->set_active(true);
        keyboard->set_text(textValue);
    }
    activateNextUpdate = true;
}

// Without an event system nothing starts, and LateUpdate still clears the request. The object is
// selected first if it is not yet, so that the hub's selection and the edited field agree.
void TextEntryField::StartEditingNow()
{
    mr::Ref<UiEventSystem> hub = UiEventSystem::get_Current();
    if (IsNull(hub))
        return;
    if (!SameObject(hub->get_selectedObject(), get_gameObject()))
        hub->SelectObject(get_gameObject());
    // A hub without an active input module has no input source: editing starts all the same.
    mr::Ref<UiInputSource> source = ActiveInputSource();
    if (TouchScreenKeyboard::get_isSupported())
    {
        if (source.ObjectStart() != nullptr && source->IsTouchSupported())
            TouchScreenKeyboard::set_hideInput(HidesNativeInput());
        const bool masked = inputType == TextInputKind::MaskedInput;
        keyboard = TouchScreenKeyboard::Open(textValue, static_cast<TouchScreenKeyboardType>(keyboardType),
            !masked && inputType == TextInputKind::AutocorrectInput, IsMultiLine(), masked, false, mr::String::Empty());
        // With a touch keyboard the caret goes to the end of the value; the other branch selects
        // the whole value, so the first typed character replaces it.
        JumpToEnd(false);
    }
    else
    {
        if (source.ObjectStart() != nullptr)
            source->set_ImeMode(IMECompositionMode::On);
        SelectEverything();
    }
    // Must be set before the two calls at the end: RestartCaretBlink does nothing outside editing,
    // and RefreshDisplay would reset the window. The value is kept so that a cancel can restore
    // it.
    editing = true;
    originalValue = textValue;
    editCancelled = false;
    RestartCaretBlink();
    RefreshDisplay();
}

// A second call returns at once, so OnDeselected and OnDisable may both come here and onSubmit is
// raised once. The flag falls before any handler runs, so a handler that ends editing again does
// nothing.
void TextEntryField::EndEditing()
{
    if (!editing)
        return;
    focusTransitionDone = false;
    editing = false;
    dragSelecting = false;
    if (!IsNull(emptyHint))
        emptyHint->set_enabled(ValueLength() == 0);
    if (!IsNull(textTarget) && CanInteract())
    {
        // The old value comes back before the keyboard is dropped, so SetValue writes it there as
        // well, and before RaiseSubmit, so handlers of a cancelled edit receive the original text.
        if (editCancelled)
            SetValue(originalValue);
        if (keyboard.ObjectStart() != nullptr)
        {
            keyboard->set_active(false);
            keyboard = nullptr;
        }
        anchorIndex = focusIndex = 0;
        RaiseSubmit();
        if (mr::Ref<UiInputSource> source = ActiveInputSource(); source.ObjectStart() != nullptr)
            source->set_ImeMode(IMECompositionMode::Auto);
    }
    RequestCaretRebuild();
}

void TextEntryField::LateUpdate()
{
    if (activateNextUpdate)
    {
        if (!editing)
        {
            // The request is cleared after the start, not before: selecting the object can call
            // OnSelected, which asks again, and that second request is dropped here too. The
            // keyboard is first read in the next frame.
            StartEditingNow();
            activateNextUpdate = false;
            return;
        }
        activateNextUpdate = false;
    }
    if (!TouchScreenKeyboard::get_isSupported() || !editing)
        return;
    SyncCaretRect();
    // The final text is taken before the cancel flag is set, and the flag before OnDeselected,
    // because EndEditing reads it to decide whether to restore originalValue.
    if (keyboard.ObjectStart() == nullptr || keyboard->get_done())
    {
        if (keyboard.ObjectStart() != nullptr)
        {
            if (!locked)
                SetValue(keyboard->get_text());
            if (keyboard->get_wasCanceled())
                editCancelled = true;
        }
        OnDeselected(nullptr);
        return;
    }
    const mr::String typed = keyboard->get_text();
    // Equal content means only the keyboard's selection can have moved. In a locked field a
    // differing text is overwritten with the value instead of being taken.
    if (typed.View() == textValue.View())
    {
        if (keyboard->get_canGetSelection())
            CaretFromKeyboard();
    }
    else if (locked)
    {
        keyboard->set_text(textValue);
    }
    else
    {
        TakeKeyboardText(typed);
        // Taking the text can end editing, by a return or from a value handler, and the keyboard
        // may then be gone.
        if (!editing)
            return;
    }
    if (keyboard.ObjectStart() != nullptr && keyboard->get_done())
    {
        if (keyboard->get_wasCanceled())
            editCancelled = true;
        OnDeselected(nullptr);
    }
}

// Rebuilds the value from the keyboard's whole text, filtering it character by character. Text
// changed by the filter or the limit is written back to the keyboard, so the next comparison in
// LateUpdate finds both equal.
void TextEntryField::TakeKeyboardText(mr::String typed)
{
    if (valueBuilder.ObjectStart() == nullptr)
        valueBuilder = mr::New<System::Text::StringBuilder>();
    mr::Ref<System::Text::StringBuilder> built = valueBuilder;
    built->Clear();
    const std::u16string_view source = typed.View();
    // A game validator takes precedence over the built-in rule, and the rule applies only while
    // the component is enabled.
    const bool rules = onValidateInput.ObjectStart() == nullptr && validation != CharacterRule::AnyCharacter && get_enabled();
    bool dot = false, at = false, apostrophe = false;
    // The ends as stored, with the composition: the value is rebuilt from empty.
    const int32_t compositionLength = PendingComposition().get_Length();
    const int32_t anchor = int32_t(std::min<int64_t>(int64_t(anchorIndex) + compositionLength, INT32_MAX));
    const int32_t focus = int32_t(std::min<int64_t>(int64_t(focusIndex) + compositionLength, INT32_MAX));
    built->EnsureCapacity(int32_t(source.size()));
    for (char16_t c : source)
    {
        // Carriage return and code 3 become a line feed before any filter sees them, so the return
        // test below needs only one character.
        if (c == u'\r' || c == 3)
            c = u'\n';
        if (onValidateInput.ObjectStart() != nullptr)
            c = ApplyFilter(built->ToString(), built->get_Length(), c);
        else if (rules)
            c = ApplyRule(validation, built->View(), built->get_Length(), c, anchor, focus, dot, at, apostrophe);
        // Tested after the filter, so a filter that drops the line feed keeps editing going. The
        // text before the return is kept and the rest is dropped: "ab", a return and "cd" leave
        // "ab".
        if (lineMode == TextLineMode::ManyLinesReturnEnds && c == u'\n')
        {
            if (characterLimit > 0 && built->get_Length() > characterLimit)
                built->set_Length(characterLimit);
            textValue = built->ToString();
            ClampIndex(anchorIndex);
            ClampIndex(focusIndex);
            keyboard->set_text(textValue);
            OnDeselected(nullptr);
            return;
        }
        // Zero is the filters' answer for a refused character.
        if (c == 0)
            continue;
        built->Append(c);
        dot = dot || c == u'.';
        at = at || c == u'@';
        apostrophe = apostrophe || c == u'\'';
    }
    // The limit counts characters that passed the filter, so refused ones do not use it up.
    if (characterLimit > 0 && built->get_Length() > characterLimit)
        built->set_Length(characterLimit);
    textValue = built->ToString();
    // The stored ends follow a shorter text before the keyboard's selection is compared with them.
    ClampIndex(anchorIndex);
    ClampIndex(focusIndex);
    if (keyboard->get_canGetSelection())
    {
        CaretFromKeyboard();
    }
    else
    {
        StoreFocus(ValueLength());
        StoreAnchor(ValueLength());
    }
    if (textValue.View() != source)
        keyboard->set_text(textValue);
    RaiseValueChanged();
    RefreshDisplay();
}

// The keyboard reports a start and a length: start 3 and length 4 put the anchor at 3 and the
// focus at 7, each cut to the value's length when stored. Nothing is redrawn if both ends already
// match.
void TextEntryField::CaretFromKeyboard()
{
    int32_t start = 0;
    int32_t length = 0;
    keyboard->GetSelectionInternal(start, length);
    // The platform's numbers: negative ones read as 0, and the end is summed without overflow.
    start = std::max(0, start);
    length = std::max(0, length);
    const int32_t end = int32_t(std::min<int64_t>(int64_t(start) + int64_t(length), INT32_MAX));
    bool changed = false;
    if (AnchorWithComposition() != start)
    {
        StoreAnchor(start);
        changed = true;
    }
    if (FocusWithComposition() != end)
    {
        StoreFocus(end);
        changed = true;
    }
    if (changed)
    {
        // Starting a new blink period keeps the caret in its visible half just after it moved.
        blinkStartTime = Time::get_unscaledTime();
        RefreshDisplay();
    }
}

void TextEntryField::RestartCaretBlink()
{
    if (!editing)
        return;
    caretShown = true;
    blinkStartTime = Time::get_unscaledTime();
    EnsureBlinkRunning();
}

// Runs at most one blink routine, known by blinkRoutine. With a frequency that does not blink the
// caret is left shown and no routine starts.
void TextEntryField::EnsureBlinkRunning()
{
    if (!editing)
        return;
    // A frequency that is not a finite number counts as none: a steady caret.
    if (!FrequencyBlinks())
    {
        caretShown = true;
        return;
    }
    if (blinkRoutine.ObjectStart() != nullptr)
        return;
    mr::Ref<TextEntryBlink> routine = mr::New<TextEntryBlink>(mr::Ref<TextEntryField>(this));
    // Stored before the routine is started, because TextEntryBlink ends itself when the field does
    // not hold it, even on its first step.
    blinkRoutine = mr::Ref<mr::Object>::FromObject(routine.ObjectStart());
    StartCoroutine(mr::Ref<System::Collections::IEnumerator>::FromObject(routine.ObjectStart()));
}

bool TextEntryField::StepBlink(bool first)
{
    if (first)
    {
        caretShown = true;
        return true;
    }
    if (!editing || !FrequencyBlinks())
    {
        blinkRoutine = nullptr;
        return false;
    }
    // The caret shows for the first half of each period. At 0.85 a period lasts about 1.18 s: 0.7
    // s after the start it is hidden, and at 1.3 s, 0.12 s into the next period, it shows again.
    const float period = 1.0f / blinkFrequency;
    const bool on = std::fmod(Time::get_unscaledTime() - blinkStartTime, period) < period * 0.5f;
    if (on != caretShown)
    {
        caretShown = on;
        // With a selection the new state is only recorded, and no mesh is rebuilt for it.
        if (!HasSelection())
            RequestCaretRebuild();
    }
    return true;
}

bool TextEntryBlink::MoveNext()
{
    const bool first = !started;
    started = true;
    // A routine the field no longer holds (stopped by a disable) ends.
    if (field->blinkRoutine.ObjectStart() != static_cast<mr::Object*>(this))
        return false;
    return field->StepBlink(first);
}

void TextEntryField::OnSelected(mr::Ref<UiEventRecord> record)
{
    InteractiveControl::OnSelected(record);
    if (ActivatesOnSelect())
        BeginEditing();
}

// dragSelecting is cleared here as well because EndEditing returns early when the field was not
// being edited.
void TextEntryField::OnDeselected(mr::Ref<UiEventRecord> record)
{
    EndEditing();
    dragSelecting = false;
    InteractiveControl::OnDeselected(record);
}

void TextEntryField::OnPointerClicked(mr::Ref<PointerEventRecord> record)
{
    if (record->button == PointerButton::Left)
        BeginEditing();
}

void TextEntryField::OnSubmitted(mr::Ref<UiEventRecord>)
{
    if (!IsActive() || !CanInteract())
        return;
    if (!editing)
        activateNextUpdate = true;
}

// After the first Pressed state the control keeps the Highlighted look whatever state is asked
// for. EndEditing clears the flag, and OnDeselected calls it before the base handler so that the
// normal look can return.
void TextEntryField::ApplyVisualState(ControlVisualState state, bool instant)
{
    if (focusTransitionDone)
        state = ControlVisualState::Highlighted;
    else if (state == ControlVisualState::Pressed)
        focusTransitionDone = true;
    InteractiveControl::ApplyVisualState(state, instant);
}

void TextEntryField::OnEnable()
{
    InteractiveControl::OnEnable();
    if (textValue.ObjectStart() == nullptr)
        textValue = mr::String::Empty();
    // Stored values no setter would let through read as defined ones.
    if (characterLimit < 0)
        characterLimit = 0;
    // ClampIndex needs the value to be present, which the null test above ensures.
    ClampIndex(anchorIndex);
    ClampIndex(focusIndex);
    firstVisible = 0;
    visibleEnd = textValue.get_Length();
    if (caretRenderer.ObjectStart() != nullptr)
        RefreshCaretMaterial();
    if (!IsNull(textTarget))
    {
        AttachCallbacks(textTarget);
        RefreshDisplay();
    }
}

// Dropping blinkRoutine makes the blink routine end at its next step. EndEditing still raises
// onSubmit here if the field was being edited and is interactable.
void TextEntryField::OnDisable()
{
    blinkRoutine = nullptr;
    dragRoutine = nullptr;
    EndEditing();
    if (!IsNull(textTarget))
        DetachCallbacks(textTarget);
    // Comes after EndEditing, which queues a caret rebuild; the other way round the disabled field
    // would stay in the queue.
    CanvasRebuildQueue::Unregister(SelfAsElement());
    if (caretRenderer.ObjectStart() != nullptr && !IsNull(caretRenderer))
        caretRenderer->Clear();
    if (caretMesh.ObjectStart() != nullptr)
    {
        // The reference can outlive the engine object behind it, so it is dropped in either case
        // but destroyed only while that object exists.
        if (!IsNull(caretMesh))
            Object::DestroyImmediate(mr::Ref<Object>::FromObject(caretMesh.ObjectStart()));
        caretMesh = nullptr;
    }
    InteractiveControl::OnDisable();
}
} // namespace OndrelEngine::UI
