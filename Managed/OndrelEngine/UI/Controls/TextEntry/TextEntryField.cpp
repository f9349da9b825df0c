// TextEntryField: the model, the content-kind presets, the setters, the value setter and the
// layout answers; the class descriptions.
#include "Managed/OndrelEngine/UI/Controls/TextEntry/TextEntryField.h"

#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Input.h"
#include "Managed/OndrelEngine/UI/Core/ChangeSetter.h"
#include "Managed/OndrelEngine/UI/Events/UiEventSystem.h"
#include "Managed/OndrelEngine/UI/Events/UiInputModule.h"
#include "Managed/OndrelEngine/UI/Events/UiInputSource.h"
#include "Managed/OndrelEngine/UIModule/UISystemProfilerApi.h"

namespace OndrelEngine::UI
{
// The table is shared by all fields. The array size and the loop bound must both follow the length
// of kSeparators.
void TextEntryField::cctor()
{
    // Word movement stops after these.
    static constexpr char16_t kSeparators[] = {u' ', u'.', u',', u'\t', u'\r', u'\n'};
    S().wordSeparators = mr::Array<char16_t>::New(6);
    for (int32_t i = 0; i < 6; ++i)
        S().wordSeparators[i] = kSeparators[i];
}

// The three callbacks are made once and kept, because detaching has to pass the same objects that
// were attached. All references the setters and handlers use are filled before the base
// constructor runs.
void TextEntryField::ctor()
{
    asteriskChar = u'*';
    onSubmit = mr::New<TextEntryEvent>();
    onValueChanged = mr::New<TextEntryEvent>();
    caretTint = Color(50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f);
    // Channel values are given as bytes over 255, so the alpha of 192 is about 0.75 and the text
    // stays visible through the selection.
    selectionColor = Color(168.0f / 255.0f, 206.0f / 255.0f, 1.0f, 192.0f / 255.0f);
    textValue = mr::String::Empty();
    // In blinks per second; StepBlink turns it into a period of about 1.18 s.
    blinkFrequency = 0.85f;
    caretThickness = 1;
    originalValue = mr::String::Empty();
    pendingEvent = mr::New<Event>();
    mr::Ref<TextEntryField> self(this);
    caretRebuildCallback = mr::New<DirtyCallback>(mr::Bind<&TextEntryField::RequestCaretRebuild>(self));
    refreshCallback = mr::New<DirtyCallback>(mr::Bind<&TextEntryField::RefreshDisplay>(self));
    materialCallback = mr::New<DirtyCallback>(mr::Bind<&TextEntryField::RefreshCaretMaterial>(self));
    Base::ctor();
    ApplyWrapMode();
}

// ---- Derived values

mr::String TextEntryField::PendingComposition()
{
    // Asks the active input module's source first and falls back to Input when there is none. An
    // absent string is turned into an empty one, so callers can take its length without a test.
    mr::Ref<UiInputSource> source = ActiveInputSource();
    mr::String text = source.ObjectStart() != nullptr ? source->CompositionText() : Input::get_compositionString();
    return text.ObjectStart() != nullptr ? text : mr::String::Empty();
}

// Answers null when the event system or its active module is missing, so callers test the result
// before using it.
mr::Ref<UiInputSource> TextEntryField::ActiveInputSource()
{
    mr::Ref<UiEventSystem> hub = UiEventSystem::get_Current();
    if (IsNull(hub))
        return nullptr;
    mr::Ref<UiInputModule> module = hub->get_activeInputModule();
    if (IsNull(module))
        return nullptr;
    return module->get_InputSource();
}

int32_t TextEntryField::AnchorWithComposition()
{
    // Clamped: with a composition under way the sum can pass the value's end, and every cut
    // made from these ends must stay inside the value.
    const int64_t sum = int64_t(anchorIndex) + PendingComposition().get_Length();
    return int32_t(std::clamp<int64_t>(sum, 0, ValueLength()));
}

// The focus counterpart of AnchorWithComposition. Both must apply the same shift and limits, or an
// empty selection would look like a range while composing.
int32_t TextEntryField::FocusWithComposition()
{
    const int64_t sum = int64_t(focusIndex) + PendingComposition().get_Length();
    return int32_t(std::clamp<int64_t>(sum, 0, ValueLength()));
}

// Changes the passed index in place. The value's length is itself allowed, as it is the caret
// place after the last character; in an empty value only 0 remains.
void TextEntryField::ClampIndex(int32_t& index)
{
    if (index < 0)
        index = 0;
    else if (index > ValueLength())
        index = ValueLength();
}

// Stores whatever it is given, cut to the value. The keyboard path uses it directly, while
// SetAnchor refuses changes during a composition.
void TextEntryField::StoreAnchor(int32_t value)
{
    anchorIndex = value;
    ClampIndex(anchorIndex);
}

void TextEntryField::StoreFocus(int32_t value)
{
    focusIndex = value;
    ClampIndex(focusIndex);
}

// A composition is drawn at the anchor, so moving the anchor in mid-composition would shift the
// text being composed. Such calls are ignored, not postponed.
void TextEntryField::SetAnchor(int32_t value)
{
    if (PendingComposition().get_Length() > 0)
        return;
    StoreAnchor(value);
}

// Follows the same rule as SetAnchor, so a click or drag during a composition moves neither end.
void TextEntryField::SetFocus(int32_t value)
{
    if (PendingComposition().get_Length() > 0)
        return;
    StoreFocus(value);
}

bool TextEntryField::HidesNativeInput()
{
    // The hideMobileInput setting counts only on the listed platforms. On all others the answer is
    // true whatever the setting says.
    switch (Application::get_platform())
    {
    case 8:
    case 11:
    case 23:
    case 31:
        return hideMobileInput;
    default:
        return true;
    }
}

// On platform 31 a selection alone does not start editing; there it takes a click or a submit.
bool TextEntryField::ActivatesOnSelect()
{
    return Application::get_platform() != 31;
}

bool TextEntryField::EditsInPlace()
{
    return !TouchScreenKeyboard::get_isSupported();
}

// ---- Setters

void TextEntryField::set_textTarget(mr::Ref<TextGraphic> value)
{
    // The old target is kept before the swap because the callbacks must come off that one. Left
    // attached, it would go on refreshing this field.
    mr::Ref<TextGraphic> old = textTarget;
    if (!ChangeSetter::SetReferenceIfChanged(textTarget, value))
        return;
    if (!IsNull(old))
        DetachCallbacks(old);
    // The wrap setting lives on the target, so a new target has to receive it again.
    ApplyWrapMode();
    if (!IsNull(textTarget))
        AttachCallbacks(textTarget);
}

// Two callbacks answer a geometry change: one queues the caret mesh, the other recomputes the
// shown text. DetachCallbacks must remove exactly what is added here.
void TextEntryField::AttachCallbacks(mr::Ref<TextGraphic> graphic)
{
    graphic->AddGeometryDirtyCallback(caretRebuildCallback);
    graphic->AddGeometryDirtyCallback(refreshCallback);
    graphic->AddMaterialDirtyCallback(materialCallback);
}

void TextEntryField::DetachCallbacks(mr::Ref<TextGraphic> graphic)
{
    graphic->RemoveGeometryDirtyCallback(caretRebuildCallback);
    graphic->RemoveGeometryDirtyCallback(refreshCallback);
    graphic->RemoveMaterialDirtyCallback(materialCallback);
}

void TextEntryField::set_emptyHint(mr::Ref<UiGraphic> value)
{
    ChangeSetter::SetReferenceIfChanged(emptyHint, value);
}

// Choosing a kind overwrites the input type, keyboard type and character rule with its preset. The
// value already held is not filtered again.
void TextEntryField::set_contentKind(TextContentKind value)
{
    if (ChangeSetter::SetValueIfChanged(contentKind, value))
        ApplyContentKind();
}

void TextEntryField::set_lineMode(TextLineMode value)
{
    if (!ChangeSetter::SetValueIfChanged(lineMode, value))
        return;
    // These two kinds leave the line mode open and therefore survive the change. Any other kind
    // would no longer match its preset, so it becomes CustomContent.
    FallBackToCustom(TextContentKind::FreeText, TextContentKind::AutocorrectText);
    ApplyWrapMode();
}

// The input type belongs to every preset, so changing it by hand makes the field CustomContent,
// with no kinds exempted as in set_lineMode.
void TextEntryField::set_inputType(TextInputKind value)
{
    if (ChangeSetter::SetValueIfChanged(inputType, value))
        MarkCustom();
}

void TextEntryField::set_validation(CharacterRule value)
{
    if (ChangeSetter::SetValueIfChanged(validation, value))
        MarkCustom();
}

void TextEntryField::set_keyboardType(int32_t value)
{
    // The warning does not block the value: 8 is stored like any other.
    if (value == 8)
        Debug::LogWarning(mr::String::FromUtf8(TextEntryText::kKeyboardType8), mr::Ref<Object>(this));
    if (ChangeSetter::SetValueIfChanged(keyboardType, value))
        MarkCustom();
}

void TextEntryField::set_characterLimit(int32_t value)
{
    // Negative limits become 0, which means no limit. The value already held is not shortened; the
    // limit applies when text is next set or typed.
    if (ChangeSetter::SetValueIfChanged(characterLimit, std::max(0, value)))
        RefreshDisplay();
}

void TextEntryField::set_asteriskChar(char16_t value)
{
    if (ChangeSetter::SetValueIfChanged(asteriskChar, value))
        RefreshDisplay();
}

void TextEntryField::set_blinkFrequency(float value)
{
    // Only an edited field has a blinking caret. If the new frequency does not blink, the call
    // leaves the caret shown and a running routine ends at its next step.
    if (ChangeSetter::SetValueIfChanged(blinkFrequency, value) && editing)
        EnsureBlinkRunning();
}

void TextEntryField::set_caretThickness(int32_t value)
{
    if (ChangeSetter::SetValueIfChanged(caretThickness, value))
        RequestCaretRebuild();
}

Color TextEntryField::get_caretTint()
{
    // The caret follows the text's colour unless a colour of its own is switched on. Without a
    // target there is nothing to follow, so the stored tint is used.
    if (useOwnCaretColor || IsNull(textTarget))
        return caretTint;
    return textTarget->get_color();
}

void TextEntryField::set_caretTint(Color value)
{
    if (ChangeSetter::SetColorIfChanged(caretTint, value))
        RequestCaretRebuild();
}

void TextEntryField::set_useOwnCaretColor(bool value)
{
    // Turning the switch changes what get_caretTint answers, so the caret has to be rebuilt
    // although caretTint itself is unchanged.
    if (useOwnCaretColor == value)
        return;
    useOwnCaretColor = value;
    RequestCaretRebuild();
}

void TextEntryField::set_selectionColor(Color value)
{
    if (ChangeSetter::SetColorIfChanged(selectionColor, value))
        RequestCaretRebuild();
}

// ---- Presets

void TextEntryField::ApplyContentKind()
{
    // One row of settings for a content kind. When oneLine is false the row leaves lineMode alone
    // and does not force several lines.
    struct Preset
    {
        bool oneLine;
        TextInputKind input;
        int32_t keyboard;
        CharacterRule rule;
    };
    // The numeric value of the content kind is the row index, so the rows must stay in the order
    // of those values.
    static constexpr Preset kPresets[] = {
        {false, TextInputKind::PlainInput, 0, CharacterRule::AnyCharacter},
        {false, TextInputKind::AutocorrectInput, 0, CharacterRule::AnyCharacter},
        {true, TextInputKind::PlainInput, 4, CharacterRule::WholeNumberChars},
        {true, TextInputKind::PlainInput, 2, CharacterRule::FractionalNumberChars},
        {true, TextInputKind::PlainInput, 1, CharacterRule::LetterDigitChars},
        {true, TextInputKind::PlainInput, 6, CharacterRule::PersonNameChars},
        {true, TextInputKind::PlainInput, 7, CharacterRule::MailAddressChars},
        {true, TextInputKind::MaskedInput, 0, CharacterRule::AnyCharacter},
        {true, TextInputKind::MaskedInput, 4, CharacterRule::WholeNumberChars},
    };
    const int32_t kind = static_cast<int32_t>(contentKind);
    // The nine rows cover 0 to 8. A kind outside them changes no setting, which also covers a
    // stored number that matches no constant.
    if (kind >= 0 && kind <= 8)
    {
        // The fields are written directly and not through the setters, since each setter would
        // mark the field as CustomContent and undo the kind being applied.
        const Preset& preset = kPresets[kind];
        if (preset.oneLine)
            lineMode = TextLineMode::OneLine;
        inputType = preset.input;
        keyboardType = preset.keyboard;
        validation = preset.rule;
    }
    // The preset may have changed lineMode, and the target's wrapping has to follow it.
    ApplyWrapMode();
}

// Has to run after each change of lineMode or of the target. Without a target nothing is lost,
// because set_textTarget calls it again.
void TextEntryField::ApplyWrapMode()
{
    if (!IsNull(textTarget))
        textTarget->set_HorizontalOverflow(lineMode == TextLineMode::OneLine ? 1 : 0);
}

// The two allowed kinds are those whose presets do not fix the setting just changed. With either
// of them, or with CustomContent, the kind stays.
void TextEntryField::FallBackToCustom(TextContentKind allowedA, TextContentKind allowedB)
{
    if (contentKind == TextContentKind::CustomContent || contentKind == allowedA || contentKind == allowedB)
        return;
    set_contentKind(TextContentKind::CustomContent);
}

// The test avoids applying the kind again when it is CustomContent already.
void TextEntryField::MarkCustom()
{
    if (contentKind != TextContentKind::CustomContent)
        set_contentKind(TextContentKind::CustomContent);
}

// ---- Value

char16_t TextEntryField::ApplyFilter(mr::String text, int32_t pos, char16_t ch)
{
    // Without a game validator the built-in rule decides, and without a rule the character passes
    // unchanged. An answer of 0 means the character is dropped.
    if (onValidateInput.ObjectStart() == nullptr)
        return validation != CharacterRule::AnyCharacter ? FilterCharacter(text, pos, ch) : ch;
    try
    {
        return onValidateInput->Invoke(text, pos, ch);
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        // One log per field: a validator that throws usually throws for every character.
        if (!validatorFailureLogged)
        {
            validatorFailureLogged = true;
            Debug::LogError(mr::String::Format(mr::String::FromUtf8(TextEntryText::kValidatorFailed), get_gameObject()->get_name(),
                                mr::Ref<mr::Object>::FromObject(e.Object())),
                mr::Ref<Object>(this));
        }
        // A validator that throws rejects the character. The exception stops here, so the loop
        // rebuilding the value goes on with the next one.
        return 0;
    }
}

void TextEntryField::SetValue(mr::String value)
{
    // Equal content raises no event and redraws nothing. An absent value skips this test and is
    // stored as empty text.
    if (value.ObjectStart() != nullptr && textValue.ObjectStart() != nullptr && value.View() == textValue.View())
        return;
    const std::u16string_view input = value.View(); // absent reads as empty
    const bool oneLine = lineMode == TextLineMode::OneLine;
    // The null character, and on one line the line feeds and tabs, never enter a value.
    const auto removed = [oneLine](char16_t c) { return c == 0 || (oneLine && (c == u'\n' || c == u'\t')); };
    // Counts what is left after the removed characters and before the limit. The filtered paths
    // also use it as the caret position.
    int32_t length = 0;
    for (char16_t c : input)
        length += removed(c) ? 0 : 1;
    const int32_t count = characterLimit > 0 ? std::min(characterLimit, length) : length;
    // The value is rebuilt in one pass into a scratch buffer, linear in its length (main thread only).
    static TextEntryScratch s_Scratch;
    // Gives the first count characters that are not removed. If nothing was removed it is a view
    // into the input without a copy, otherwise it points into the shared scratch buffer. On one
    // line with limit 2, "a", a tab and "bc" give "ab". The view must be used or copied before
    // anything else reserves the scratch.
    const auto cleanedPrefix = [&]() -> std::u16string_view {
        if (length == int32_t(input.size()))
            return input.substr(0, size_t(count));
        char16_t* out = s_Scratch.Reserve(size_t(count));
        size_t n = 0;
        // No test against the input's end is needed: count is at most the number of characters
        // that are kept, so the loop stops in time.
        for (size_t i = 0; n < size_t(count); ++i)
            if (!removed(input[i]))
                out[n++] = input[i];
        return std::u16string_view(out, n);
    };

    const bool filtered = onValidateInput.ObjectStart() != nullptr || validation != CharacterRule::AnyCharacter;
    // The filters build the text by appending, so both ends are put at the end first. The length
    // may exceed what passes the filter; the checks after the rebuild cut the ends back.
    if (filtered)
        anchorIndex = focusIndex = length;
    // Without any filter the cleaned text is stored directly. A disabled component skips its
    // built-in rule too, but a game validator still runs.
    if (!filtered || (onValidateInput.ObjectStart() == nullptr && !get_enabled()))
    {
        const std::u16string_view kept = cleanedPrefix();
        textValue = mr::String::FromUtf16(kept.data(), kept.size());
    }
    else if (onValidateInput.ObjectStart() != nullptr)
    {
        // The game's validator reads the text so far as a string: a copy per character.
        const std::u16string source(cleanedPrefix());
        if (valueBuilder.ObjectStart() == nullptr)
            valueBuilder = mr::New<System::Text::StringBuilder>();
        mr::Ref<System::Text::StringBuilder> built = valueBuilder;
        // The builder is shared with TakeKeyboardText and may hold text from an earlier call.
        built->Clear();
        for (char16_t c : source)
        {
            // The validator is told the position at the end of the text accepted so far, which
            // falls behind the input position once a character was refused.
            const char16_t r = ApplyFilter(built->ToString(), built->get_Length(), c);
            if (r != 0)
                built->Append(r);
        }
        textValue = built->ToString();
        built->Clear();
    }
    else
    {
        // The rule sees the ends just stored (with the composition), as the value is rebuilt
        // from empty; the "contains" tests are kept as flags.
        const int32_t compositionLength = PendingComposition().get_Length();
        // Widened before adding and cut to the largest index, so a very long text with a
        // composition cannot wrap to a negative position.
        const int32_t ends = int32_t(std::min<int64_t>(int64_t(length) + compositionLength, INT32_MAX));
        // Each character taken yields at most one in the output, so count places are enough.
        char16_t* out = s_Scratch.Reserve(size_t(count));
        size_t n = 0;
        // Counts characters offered to the rule, not those accepted. With limit 3 and the second
        // character refused, the value has 2 characters and a fourth is not drawn in to replace
        // it.
        int32_t taken = 0;
        if (validation == CharacterRule::MailAddressChars)
        {
            // The mail rule at the end of the text: a dot after a dot is the only neighbour test.
            bool at = false;
            for (size_t i = 0; taken < count; ++i)
            {
                const char16_t c = input[i];
                if (removed(c))
                    continue;
                ++taken;
                // Mirrors the general rule for the end of a text, without a call per character.
                // Only the first at sign passes, which the flag remembers, and the dot is compared
                // with the last accepted character, not the last one read.
                const bool accept = IsAsciiLetterOrDigit(c) || (c == u'@' && !at) || IsMailPunctuation(c) ||
                    (c == u'.' && (n == 0 || out[n - 1] != u'.'));
                if (!accept)
                    continue;
                out[n++] = c;
                at = at || c == u'@';
            }
        }
        else
        {
            // The flags stand for searches through the text built so far. They save a scan per
            // character, which would make long values quadratic.
            bool dot = false, at = false, apostrophe = false;
            for (size_t i = 0; taken < count; ++i)
            {
                const char16_t c = input[i];
                if (removed(c))
                    continue;
                ++taken;
                // Under the letter and digit rule an ASCII letter or digit passes unchanged, so it
                // skips the call. Everything else goes through ApplyRule with both ends at the end
                // of the text.
                const char16_t r = validation == CharacterRule::LetterDigitChars && IsAsciiLetterOrDigit(c)
                    ? c
                    : ApplyRule(validation, std::u16string_view(out, n), int32_t(n), c, ends, ends, dot, at, apostrophe);
                if (r == 0)
                    continue;
                out[n++] = r;
                // The flags follow the returned character and not the one read, since a rule may
                // answer with a different one.
                dot = dot || r == u'.';
                at = at || r == u'@';
                apostrophe = apostrophe || r == u'\'';
            }
        }
        textValue = mr::String::FromUtf16(out, n);
    }
    // The keyboard gets the filtered text, so LateUpdate finds it equal to the value and does not
    // take it as new typing.
    if (keyboard.ObjectStart() != nullptr)
        keyboard->set_text(textValue);
    const int32_t now = textValue.get_Length();
    // An anchor past the new end takes the focus with it, which empties the selection. If only the
    // focus is past it, the selection is cut: anchor 2 and focus 8 on a text of 5 become 2 and 5.
    if (anchorIndex > now)
        anchorIndex = focusIndex = now;
    else if (focusIndex > now)
        focusIndex = now;
    if (anchorIndex < 0)
        anchorIndex = 0;
    if (focusIndex < 0)
        focusIndex = 0;
    // Handlers run when value, keyboard and both ends already agree. The refresh comes last, so a
    // value set by a handler is the one left on display.
    RaiseValueChanged();
    RefreshDisplay();
}

// Only queues this element, so several requests before the next rebuild need not each build the
// caret mesh.
void TextEntryField::RequestCaretRebuild()
{
    CanvasRebuildQueue::RegisterForGraphicRebuild(SelfAsElement());
}

void TextEntryField::RaiseValueChanged()
{
    UISystemProfilerApi::AddMarker(u"TextEntryField.onValueChanged"_ms, mr::Ref<mr::Object>(this));
    // The event can be absent, since onValueChanged can be replaced through its property.
    if (onValueChanged.ObjectStart() != nullptr)
        onValueChanged->Invoke(textValue);
}

// EndEditing calls this after restoring a cancelled value and resetting both ends to 0, so a
// handler sees the final state.
void TextEntryField::RaiseSubmit()
{
    UISystemProfilerApi::AddMarker(u"TextEntryField.onSubmit"_ms, mr::Ref<mr::Object>(this));
    if (onSubmit.ObjectStart() != nullptr)
        onSubmit->Invoke(textValue);
}

void TextEntryField::RaiseValueChangedAndRefresh()
{
    RaiseValueChanged();
    RefreshDisplay();
}

// ---- Layout answers

float TextEntryField::PreferredWidth()
{
    if (IsNull(textTarget))
        return 0.0f;
    // Measures the stored value, not the scrolled window or the mask, so scrolling does not change
    // the layout. The generator works in pixels: 300 at 2 pixels per unit answer 150.
    TextGenerationSettings settings = textTarget->BuildGenerationSettings(Vector2(0.0f, 0.0f));
    return textTarget->get_LayoutGenerator()->GetPreferredWidth(textValue, settings) / textTarget->get_PixelsPerUnit();
}

float TextEntryField::PreferredHeight()
{
    if (IsNull(textTarget))
        return 0.0f;
    // The height depends on where lines wrap, so the current width of the rectangle goes in. The
    // width therefore has to be settled before the height is asked for; the zero height is not a
    // limit to fit into.
    TextGenerationSettings settings = textTarget->BuildGenerationSettings(Vector2(textTarget->get_rectTransform()->get_rect().get_width(), 0.0f));
    return textTarget->get_LayoutGenerator()->GetPreferredHeight(textValue, settings) / textTarget->get_PixelsPerUnit();
}
} // namespace OndrelEngine::UI

// Pairs each constant with its registered name by hand. A new kind needs an entry here and, if it
// has a preset, a row in ApplyContentKind together with its upper bound.
MR_DESCRIBE_ENUM(OndrelEngine::UI::TextContentKind, c)
{
    using K = OndrelEngine::UI::TextContentKind;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "TextContentKind");
    c.Value("FreeText", K::FreeText).Value("AutocorrectText", K::AutocorrectText).Value("WholeNumber", K::WholeNumber);
    c.Value("FractionalNumber", K::FractionalNumber).Value("LettersDigits", K::LettersDigits).Value("PersonName", K::PersonName);
    c.Value("MailAddress", K::MailAddress).Value("SecretText", K::SecretText).Value("SecretDigits", K::SecretDigits);
    c.Value("CustomContent", K::CustomContent);
}

// The two multi-line modes differ in what a return does: in ManyLinesReturnEnds, TakeKeyboardText
// ends editing at the first line feed.
MR_DESCRIBE_ENUM(OndrelEngine::UI::TextLineMode, c)
{
    using L = OndrelEngine::UI::TextLineMode;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "TextLineMode");
    c.Value("OneLine", L::OneLine).Value("ManyLinesReturnEnds", L::ManyLinesReturnEnds).Value("ManyLinesReturnBreaks", L::ManyLinesReturnBreaks);
}

// MaskedInput is the one that swaps the shown text for mask characters in RefreshDisplay; the
// stored value stays readable.
MR_DESCRIBE_ENUM(OndrelEngine::UI::TextInputKind, c)
{
    using I = OndrelEngine::UI::TextInputKind;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "TextInputKind");
    c.Value("PlainInput", I::PlainInput).Value("AutocorrectInput", I::AutocorrectInput).Value("MaskedInput", I::MaskedInput);
}

// AnyCharacter stands for no rule: SetValue and TakeKeyboardText test for it to skip filtering.
MR_DESCRIBE_ENUM(OndrelEngine::UI::CharacterRule, c)
{
    using R = OndrelEngine::UI::CharacterRule;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "CharacterRule");
    c.Value("AnyCharacter", R::AnyCharacter).Value("WholeNumberChars", R::WholeNumberChars).Value("FractionalNumberChars", R::FractionalNumberChars);
    c.Value("LetterDigitChars", R::LetterDigitChars).Value("PersonNameChars", R::PersonNameChars).Value("MailAddressChars", R::MailAddressChars);
}

MR_DESCRIBE_ENUM(OndrelEngine::UI::KeyOutcome, c)
{
    using O = OndrelEngine::UI::KeyOutcome;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "KeyOutcome");
    c.Value("KeepEditing", O::KeepEditing).Value("EndEditing", O::EndEditing);
}

MR_DESCRIBE(OndrelEngine::UI::TextEntryEvent, c)
{
    // Serializable because onSubmit and onValueChanged are stored with the field.
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "TextEntryEvent").Serializable();
    MR_CTOR(c, ctor);
}

MR_DESCRIBE_DELEGATE(OndrelEngine::UI::TextEntryValidator, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "TextEntryValidator");
}

// Described as an IEnumerator because StartCoroutine takes the routine through that interface.
MR_DESCRIBE(OndrelEngine::UI::TextEntryBlink, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "TextEntryBlink").Sealed();
    c.template Implements<System::Collections::IEnumerator>();
    MR_FIELD(c, field, mr::Private);
    // Tells the first step, which only shows the caret, from the later ones that follow the blink
    // phase.
    MR_FIELD(c, started, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, MoveNext, mr::Public).Virtual();
    c.Property("Current", MR_METHOD(c, get_Current, mr::Public).Virtual().Info(), nullptr);
    MR_METHOD(c, Reset, mr::Public).Virtual();
}

MR_DESCRIBE(OndrelEngine::UI::TextEntryDragScroll, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "TextEntryDragScroll").Sealed();
    c.template Implements<System::Collections::IEnumerator>();
    MR_FIELD(c, field, mr::Private);
    // Held between steps, so each one reads the pointer position from the record again.
    MR_FIELD(c, record, mr::Private);
    // Together with waiting this is the whole state of the pause between two steps.
    MR_FIELD(c, waitUntil, mr::Private);
    MR_FIELD(c, waiting, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, MoveNext, mr::Public).Virtual();
    c.Property("Current", MR_METHOD(c, get_Current, mr::Public).Virtual().Info(), nullptr);
    MR_METHOD(c, Reset, mr::Public).Virtual();
}

// Registers the field's interfaces, fields, properties and methods. Names are taken from the
// members themselves, so renaming a stored member also changes the name under which it is
// described.
MR_DESCRIBE(OndrelEngine::UI::TextEntryField, c)
{
    using OndrelEngine::SerializeField;
    using OndrelEngine::UI::TextEntryField;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "TextEntryField")
        .Implements<OndrelEngine::UI::SelectedUpdateReceiver>()
        .Implements<OndrelEngine::UI::DragStartReceiver>()
        .Implements<OndrelEngine::UI::DragReceiver>()
        .Implements<OndrelEngine::UI::DragEndReceiver>()
        .Implements<OndrelEngine::UI::PointerClickReceiver>()
        .Implements<OndrelEngine::UI::SubmitReceiver>()
        .Implements<OndrelEngine::UI::CanvasRebuildElement>()
        .Implements<OndrelEngine::UI::LayoutElementSource>()
        .Implements<OndrelEngine::UI::MoveReceiver>()
        .Implements<OndrelEngine::UI::PointerPressReceiver>()
        .Implements<OndrelEngine::UI::PointerReleaseReceiver>()
        .Implements<OndrelEngine::UI::PointerEnterReceiver>()
        .Implements<OndrelEngine::UI::PointerExitReceiver>()
        .Implements<OndrelEngine::UI::SelectReceiver>()
        .Implements<OndrelEngine::UI::DeselectReceiver>()
        .Implements<OndrelEngine::UI::EventReceiver>()
        .Implements<OndrelEngine::EventSystems::IEventReceiver>();
    MR_FIELD(c, keyboard, mr::Protected);
    // Fields with the SerializeField attribute are stored with the object and loaded without
    // passing the setters. That is why OnEnable repairs an absent value, a negative limit and
    // indices outside the value.
    MR_FIELD(c, textTarget, mr::Protected).Attr<SerializeField>();
    MR_FIELD(c, emptyHint, mr::Protected).Attr<SerializeField>();
    MR_FIELD(c, contentKind, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, inputType, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, asteriskChar, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, keyboardType, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, lineMode, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, hideMobileInput, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, validation, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, characterLimit, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, onSubmit, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, onValueChanged, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, onValidateInput, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, caretTint, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, useOwnCaretColor, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, selectionColor, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, textValue, mr::Protected).Attr<SerializeField>();
    MR_FIELD(c, blinkFrequency, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, caretThickness, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, locked, mr::Private).Attr<SerializeField>();
    // Both ends are run-time state and not stored. They exclude the composition, which the methods
    // named WithComposition add.
    MR_FIELD(c, anchorIndex, mr::Protected);
    MR_FIELD(c, focusIndex, mr::Protected);
    MR_FIELD(c, caretRect, mr::Protected);
    MR_FIELD(c, caretVertices, mr::Private);
    MR_FIELD(c, inputGenerator, mr::Private);
    MR_FIELD(c, caretRenderer, mr::Private);
    MR_FIELD(c, refreshingDisplay, mr::Private);
    MR_FIELD(c, caretMesh, mr::Private);
    // Read by most of the editing code; StartEditingNow sets it and EndEditing clears it.
    MR_FIELD(c, editing, mr::Private);
    MR_FIELD(c, activateNextUpdate, mr::Private);
    MR_FIELD(c, dragSelecting, mr::Private);
    MR_FIELD(c, dragOutside, mr::Private);
    MR_FIELD(c, caretShown, mr::Protected);
    MR_FIELD(c, blinkRoutine, mr::Private);
    MR_FIELD(c, blinkStartTime, mr::Protected);
    // The window into the shown text, kept between refreshes so that ScrollToIndex moves it only
    // when the caret leaves it.
    MR_FIELD(c, firstVisible, mr::Protected);
    MR_FIELD(c, visibleEnd, mr::Protected);
    MR_FIELD(c, dragRoutine, mr::Private);
    MR_FIELD(c, originalValue, mr::Private);
    MR_FIELD(c, editCancelled, mr::Private);
    MR_FIELD(c, focusTransitionDone, mr::Private);
    MR_FIELD(c, pendingEvent, mr::Private);
    MR_FIELD(c, caretBuilder, mr::Private);
    MR_FIELD(c, valueBuilder, mr::Private);
    // These four belong together: the window string is valid only for that source object and those
    // two bounds, and RefreshDisplay updates them as a set.
    MR_FIELD(c, shownSource, mr::Private);
    MR_FIELD(c, shownWindow, mr::Private);
    MR_FIELD(c, shownFrom, mr::Private);
    MR_FIELD(c, shownTo, mr::Private);
    MR_FIELD(c, caretRebuildCallback, mr::Private);
    MR_FIELD(c, refreshCallback, mr::Private);
    MR_FIELD(c, materialCallback, mr::Private);
    MR_FIELD(c, validatorFailureLogged, mr::Private);
    MR_STATIC_FIELD(c, wordSeparators, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, textValue);
    MR_PROPERTY(c, textTarget);
    MR_PROPERTY(c, emptyHint);
    MR_PROPERTY(c, contentKind);
    MR_PROPERTY(c, lineMode);
    MR_PROPERTY(c, inputType);
    MR_PROPERTY(c, validation);
    MR_PROPERTY(c, keyboardType);
    MR_PROPERTY(c, characterLimit);
    MR_PROPERTY(c, asteriskChar);
    MR_PROPERTY(c, hideMobileInput);
    MR_PROPERTY(c, locked);
    MR_PROPERTY(c, blinkFrequency);
    MR_PROPERTY(c, caretThickness);
    MR_PROPERTY(c, caretTint);
    MR_PROPERTY(c, useOwnCaretColor);
    MR_PROPERTY(c, selectionColor);
    MR_PROPERTY(c, onSubmit);
    MR_PROPERTY(c, onValueChanged);
    MR_PROPERTY(c, onValueChange);
    MR_PROPERTY(c, onValidateInput);
    // Read-only from outside: editing changes through BeginEditing and EndEditing, which also
    // handle the keyboard, the caret and the submit event.
    MR_PROPERTY_GET(c, editing);
    MR_PROPERTY_GET(c, editCancelled);
    MR_PROPERTY(c, caretIndex);
    MR_PROPERTY(c, anchorPosition);
    MR_PROPERTY(c, focusPosition);
    MR_METHOD(c, SetValue, mr::Private);
    MR_METHOD(c, ForceRefreshDisplay, mr::Public);
    MR_METHOD(c, RequestCaretRebuild, mr::Private);
    MR_METHOD(c, RefreshDisplay, mr::Protected);
    MR_METHOD(c, RefreshCaretMaterial, mr::Private);
    MR_METHOD(c, BeginEditing, mr::Public);
    MR_METHOD(c, EndEditing, mr::Public);
    MR_METHOD(c, ProcessKeyEvent, mr::Public);
    MR_METHOD(c, SelectionInView, mr::Public);
    MR_METHOD(c, ScreenPointToTextLocal, mr::Public);
    MR_METHOD(c, FocusSelectsAll, mr::Protected);
    // The signature picks the overload with one argument, as StepUp and StepDown also have a form
    // with two that the drag scroll calls.
    MR_METHOD_SIG(c, StepUp, mr::Public, void(bool));
    MR_METHOD_SIG(c, StepDown, mr::Public, void(bool));
    MR_METHOD(c, TypeText, mr::Protected).Virtual();
    MR_METHOD(c, TypeCharacter, mr::Protected).Virtual();
    MR_METHOD(c, LateUpdate, mr::Protected);
    MR_METHOD(c, OnEnable, mr::Protected).Virtual();
    MR_METHOD(c, OnDisable, mr::Protected).Virtual();
    MR_METHOD(c, ApplyVisualState, mr::Protected).Virtual();
    // These handlers are described as virtual, so a derived class can override them. An override
    // that skips the base loses the caret placement and the start of editing done there.
    MR_METHOD(c, OnPointerPressed, mr::Public).Virtual();
    MR_METHOD(c, OnSelected, mr::Public).Virtual();
    MR_METHOD(c, OnDeselected, mr::Public).Virtual();
    MR_METHOD(c, OnSelectedUpdate, mr::Public).Virtual();
    MR_METHOD(c, OnDragStarted, mr::Public).Virtual();
    MR_METHOD(c, OnDragged, mr::Public).Virtual();
    MR_METHOD(c, OnDragEnded, mr::Public).Virtual();
    MR_METHOD(c, OnPointerClicked, mr::Public).Virtual();
    MR_METHOD(c, OnSubmitted, mr::Public).Virtual();
    MR_METHOD(c, RunRebuildPhase, mr::Public).Virtual();
    MR_METHOD(c, OnLayoutRebuildDone, mr::Public).Virtual();
    MR_METHOD(c, OnGraphicRebuildDone, mr::Public).Virtual();
    MR_METHOD(c, GetTransform, mr::Public).Virtual();
    MR_METHOD(c, IsDestroyed, mr::Public).Virtual();
    MR_METHOD(c, ComputeHorizontalSizes, mr::Public).Virtual();
    MR_METHOD(c, ComputeVerticalSizes, mr::Public).Virtual();
    MR_METHOD(c, MinimumWidth, mr::Public).Virtual();
    MR_METHOD(c, PreferredWidth, mr::Public).Virtual();
    MR_METHOD(c, StretchWidth, mr::Public).Virtual();
    MR_METHOD(c, MinimumHeight, mr::Public).Virtual();
    MR_METHOD(c, PreferredHeight, mr::Public).Virtual();
    MR_METHOD(c, StretchHeight, mr::Public).Virtual();
    MR_METHOD(c, SourcePriority, mr::Public).Virtual();
}
