// OndrelEngine.UI.TextEntryField: the control with which the user types text, a single-line or
// multi-line edit box over a text graphic with a caret, a selection highlight, an empty hint, a
// length limit, per-character rules, masked entry and, where the engine supports one, the
// touch-screen keyboard. It is idle (it shows its value) or editing (it owns the keyboard focus,
// blinks a caret and takes key events or keyboard text). The model and setters are in
// TextEntryField.cpp, the rules in TextEntryCharacterRules.cpp, the shown window and pointer
// selection in TextEntryDisplay.cpp, the caret mesh in TextEntryCaretMesh.cpp, the keys in
// TextEntryKeys.cpp, editing and the keyboard in TextEntryEditing.cpp. Main thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "Managed/OndrelEngine/CoreModule/Events/OndrelEvent.h"
#include "Managed/OndrelEngine/CoreModule/Mesh.h"
#include "Managed/OndrelEngine/CoreModule/TouchScreenKeyboard.h"
#include "Managed/OndrelEngine/IMGUIModule/Event.h"
#include "Managed/OndrelEngine/UI/Controls/InteractiveControl.h"
#include "Managed/OndrelEngine/UI/Core/CanvasRebuildQueue.h"
#include "Managed/OndrelEngine/UI/Events/UiInputSource.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"
#include "Managed/OndrelEngine/UI/Graphics/VertexHelper.h"
#include "Managed/OndrelEngine/UI/Layout/LayoutQuery.h"
#include "Managed/OndrelEngine/UIModule/CanvasRenderer.h"
#include "Platform/ManagedRuntime/Corlib/Text/StringBuilder.h"

namespace OndrelEngine::UI
{
enum class TextContentKind : int32_t
{
    FreeText = 0,
    AutocorrectText = 1,
    WholeNumber = 2,
    FractionalNumber = 3,
    LettersDigits = 4,
    PersonName = 5,
    MailAddress = 6,
    SecretText = 7,
    SecretDigits = 8,
    CustomContent = 9,
};

enum class TextLineMode : int32_t
{
    OneLine = 0,
    ManyLinesReturnEnds = 1,
    ManyLinesReturnBreaks = 2,
};

enum class TextInputKind : int32_t
{
    PlainInput = 0,
    AutocorrectInput = 1,
    MaskedInput = 2,
};

enum class CharacterRule : int32_t
{
    AnyCharacter = 0,
    WholeNumberChars = 1,
    FractionalNumberChars = 2,
    LetterDigitChars = 3,
    PersonNameChars = 4,
    MailAddressChars = 5,
};

enum class KeyOutcome : int32_t
{
    KeepEditing = 0,
    EndEditing = 1,
};

namespace TextEntryText
{
inline constexpr const char* kKeyboardType8 = "Keyboard type 8 is not a keyboard the platform opens; it is stored as given";
inline constexpr const char* kValidatorFailed = "The text entry field {0}'s input validator failed; the character is rejected: {1}";
inline constexpr const char* kCaretSuffix = " Input Caret";
inline constexpr const char* kSelectAllCommand = "SelectAll";
} // namespace TextEntryText

// Invoked with the field's value.
class TextEntryEvent : public Events::OndrelEvent<mr::String>
{
    MR_CLASS(TextEntryEvent, Events::OndrelEvent<mr::String>)
public:
    void ctor() { Base::ctor(); }
};

// (text so far, insertion index, added character) -> the character to insert, 0 to reject.
class TextEntryValidator : public mr::Delegate<char16_t(mr::String, int32_t, char16_t)>
{
    MR_CLASS(TextEntryValidator, System::MulticastDelegate)
};

class TextEntryField;

// A buffer of UTF-16 units that the value setter rebuilds a value into: grown as needed, never
// shrunk, its contents undefined after Reserve. Main thread (one static instance).
class TextEntryScratch
{
public:
    char16_t* Reserve(size_t units)
    {
        if (units > m_Capacity || m_Units == nullptr)
        {
            m_Capacity = std::max(units, m_Capacity * 2);
            m_Units.reset(new char16_t[m_Capacity > 0 ? m_Capacity : 1]);
        }
        return m_Units.get();
    }

private:
    std::unique_ptr<char16_t[]> m_Units;
    size_t m_Capacity = 0;
};

// The caret blink: on for the first half of every 1 / frequency seconds of unscaled time.
class TextEntryBlink : public mr::Object, public System::Collections::IEnumerator
{
    MR_CLASS(TextEntryBlink, mr::Object)
public:
    mr::Ref<TextEntryField> field;
    bool started;

    void ctor(mr::Ref<TextEntryField> owner)
    {
        Base::ctor();
        field = owner;
    }
    bool MoveNext() override;
    mr::Ref<mr::Object> get_Current() override { return nullptr; }
    void Reset() override {}
};

// The selection stepped while a drag stays outside the text, every 0.05 s (0.1 s on a
// multi-line field) of real time.
class TextEntryDragScroll : public mr::Object, public System::Collections::IEnumerator
{
    MR_CLASS(TextEntryDragScroll, mr::Object)
public:
    mr::Ref<TextEntryField> field;
    mr::Ref<PointerEventRecord> record;
    float waitUntil;
    bool waiting;

    void ctor(mr::Ref<TextEntryField> owner, mr::Ref<PointerEventRecord> pointer)
    {
        Base::ctor();
        field = owner;
        record = pointer;
    }
    bool MoveNext() override;
    mr::Ref<mr::Object> get_Current() override { return nullptr; }
    void Reset() override {}
};

class TextEntryField : public InteractiveControl,
                       public SelectedUpdateReceiver,
                       public DragStartReceiver,
                       public DragReceiver,
                       public DragEndReceiver,
                       public PointerClickReceiver,
                       public SubmitReceiver,
                       public CanvasRebuildElement,
                       public LayoutElementSource
{
    MR_CLASS(TextEntryField, InteractiveControl)
public:
    using DirtyCallback = UiGraphic::DirtyCallback;
    // Typed characters stop being accepted past this length (16-bit units).
    static constexpr int32_t kMaxTypedLength = 16381;

    mr::Ref<TouchScreenKeyboard> keyboard;
    mr::Ref<TextGraphic> textTarget;
    mr::Ref<UiGraphic> emptyHint;
    TextContentKind contentKind;
    TextInputKind inputType;
    char16_t asteriskChar;
    int32_t keyboardType;
    TextLineMode lineMode;
    bool hideMobileInput;
    CharacterRule validation;
    int32_t characterLimit;
    mr::Ref<TextEntryEvent> onSubmit;
    mr::Ref<TextEntryEvent> onValueChanged;
    mr::Ref<TextEntryValidator> onValidateInput;
    Color caretTint;
    bool useOwnCaretColor;
    Color selectionColor;
    mr::String textValue;
    float blinkFrequency;
    int32_t caretThickness;
    bool locked;
    int32_t anchorIndex;
    int32_t focusIndex;
    mr::Ref<RectTransform> caretRect;
    mr::Array<UIVertex> caretVertices;
    mr::Ref<TextGenerator> inputGenerator;
    mr::Ref<CanvasRenderer> caretRenderer;
    bool refreshingDisplay;
    mr::Ref<Mesh> caretMesh;
    bool editing;
    bool activateNextUpdate;
    bool dragSelecting;
    bool dragOutside;
    bool caretShown;
    mr::Ref<mr::Object> blinkRoutine;
    float blinkStartTime;
    int32_t firstVisible;
    int32_t visibleEnd;
    mr::Ref<mr::Object> dragRoutine;
    mr::String originalValue;
    bool editCancelled;
    bool focusTransitionDone;
    mr::Ref<Event> pendingEvent;
    // Kept between rebuilds so that a blinking caret allocates nothing.
    mr::Ref<VertexHelper> caretBuilder;
    mr::Ref<System::Text::StringBuilder> valueBuilder;
    // The last window handed to the text graphic and what it was cut from: a refresh that shows
    // the same characters of the same text hands the same string again (no copy, nothing dirty).
    mr::String shownSource;
    mr::String shownWindow;
    int32_t shownFrom;
    int32_t shownTo;
    mr::Ref<DirtyCallback> caretRebuildCallback;
    mr::Ref<DirtyCallback> refreshCallback;
    mr::Ref<DirtyCallback> materialCallback;
    bool validatorFailureLogged;

    struct Statics
    {
        mr::Array<char16_t> wordSeparators;
    };
    MR_STATICS(Statics)

public:
    static void cctor();
    void ctor();

    // ---- Settings (TextEntryField.cpp).
    mr::String get_textValue() { return textValue; }
    void set_textValue(mr::String value) { SetValue(value); }
    mr::Ref<TextGraphic> get_textTarget() { return textTarget; }
    void set_textTarget(mr::Ref<TextGraphic> value);
    mr::Ref<UiGraphic> get_emptyHint() { return emptyHint; }
    void set_emptyHint(mr::Ref<UiGraphic> value);
    TextContentKind get_contentKind() { return contentKind; }
    void set_contentKind(TextContentKind value);
    TextLineMode get_lineMode() { return lineMode; }
    void set_lineMode(TextLineMode value);
    TextInputKind get_inputType() { return inputType; }
    void set_inputType(TextInputKind value);
    CharacterRule get_validation() { return validation; }
    void set_validation(CharacterRule value);
    int32_t get_keyboardType() { return keyboardType; }
    void set_keyboardType(int32_t value);
    int32_t get_characterLimit() { return characterLimit; }
    void set_characterLimit(int32_t value);
    char16_t get_asteriskChar() { return asteriskChar; }
    void set_asteriskChar(char16_t value);
    bool get_hideMobileInput() { return hideMobileInput; }
    void set_hideMobileInput(bool value) { hideMobileInput = value; }
    bool get_locked() { return locked; }
    void set_locked(bool value) { locked = value; }
    float get_blinkFrequency() { return blinkFrequency; }
    void set_blinkFrequency(float value);
    int32_t get_caretThickness() { return caretThickness; }
    void set_caretThickness(int32_t value);
    Color get_caretTint();
    void set_caretTint(Color value);
    bool get_useOwnCaretColor() { return useOwnCaretColor; }
    void set_useOwnCaretColor(bool value);
    Color get_selectionColor() { return selectionColor; }
    void set_selectionColor(Color value);
    mr::Ref<TextEntryEvent> get_onSubmit() { return onSubmit; }
    void set_onSubmit(mr::Ref<TextEntryEvent> value) { onSubmit = value; }
    mr::Ref<TextEntryEvent> get_onValueChanged() { return onValueChanged; }
    void set_onValueChanged(mr::Ref<TextEntryEvent> value) { onValueChanged = value; }
    mr::Ref<TextEntryEvent> get_onValueChange() { return onValueChanged; }
    void set_onValueChange(mr::Ref<TextEntryEvent> value) { onValueChanged = value; }
    mr::Ref<TextEntryValidator> get_onValidateInput() { return onValidateInput; }
    void set_onValidateInput(mr::Ref<TextEntryValidator> value) { onValidateInput = value; }
    bool get_editing() { return editing; }
    bool get_editCancelled() { return editCancelled; }
    int32_t get_caretIndex() { return FocusWithComposition(); }
    void set_caretIndex(int32_t value)
    {
        SetAnchor(value);
        SetFocus(value);
    }
    int32_t get_anchorPosition() { return AnchorWithComposition(); }
    void set_anchorPosition(int32_t value) { SetAnchor(value); }
    int32_t get_focusPosition() { return FocusWithComposition(); }
    void set_focusPosition(int32_t value) { SetFocus(value); }

    bool IsMultiLine() { return lineMode != TextLineMode::OneLine; }
    mr::String PendingComposition();
    int32_t ValueLength() { return textValue.ObjectStart() != nullptr ? textValue.get_Length() : 0; }
    // The ends with the composition's length added, clamped to the value.
    int32_t AnchorWithComposition();
    int32_t FocusWithComposition();
    bool HasSelection() { return AnchorWithComposition() != FocusWithComposition(); }
    void ClampIndex(int32_t& index);
    void SetAnchor(int32_t value);
    void SetFocus(int32_t value);
    void StoreAnchor(int32_t value);
    void StoreFocus(int32_t value);
    bool HidesNativeInput();
    bool ActivatesOnSelect();
    bool EditsInPlace();

    void SetValue(mr::String value);
    void RequestCaretRebuild();
    void RaiseValueChanged();
    void RaiseSubmit();
    void RaiseValueChangedAndRefresh();
    void ApplyContentKind();
    void ApplyWrapMode();
    void FallBackToCustom(TextContentKind allowedA, TextContentKind allowedB);
    void MarkCustom();
    void ForceRefreshDisplay() { RefreshDisplay(); }
    // The validator (guarded: a throw or a lone surrogate half rejects) or the rule.
    char16_t ApplyFilter(mr::String text, int32_t pos, char16_t ch);

    // ---- Character rules (TextEntryCharacterRules.cpp).
    char16_t FilterCharacter(mr::String text, int32_t pos, char16_t ch);
    // The rule on a plain view of the text; hasDot, hasAt and hasApostrophe stand for the
    // whole text's "contains" tests, so that a caller building the text keeps them as flags.
    static char16_t ApplyRule(CharacterRule rule, std::u16string_view text, int32_t pos, char16_t ch, int32_t anchor, int32_t focus,
        bool hasDot, bool hasAt, bool hasApostrophe);
    static bool IsAsciiLetterOrDigit(char16_t ch)
    {
        return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9');
    }
    // The specials a mail address's local part may hold unquoted: ! # $ % & ' * + - / = ? ^ _ ` { | } ~
    static bool IsMailPunctuation(char16_t ch)
    {
        constexpr uint64_t kLow = (1ull << '!') | (1ull << '#') | (1ull << '$') | (1ull << '%') | (1ull << '&') | (1ull << '\'') |
                                  (1ull << '*') | (1ull << '+') | (1ull << '-') | (1ull << '/') | (1ull << '=') | (1ull << '?');
        constexpr uint64_t kHigh = (1ull << ('^' - 64)) | (1ull << ('_' - 64)) | (1ull << ('`' - 64)) | (1ull << ('{' - 64)) |
                                   (1ull << ('|' - 64)) | (1ull << ('}' - 64)) | (1ull << ('~' - 64));
        return ch < 64 ? ((kLow >> ch) & 1) != 0 : ch < 128 && ((kHigh >> (ch - 64)) & 1) != 0;
    }

    // ---- Display and pointer (TextEntryDisplay.cpp).
    void RefreshDisplay();
    void ScrollToIndex(int32_t caret);
    bool SelectionInView();
    static int32_t LineOfIndex(int32_t index, mr::Ref<TextGenerator> generator);
    static int32_t LineFirstIndex(mr::Ref<TextGenerator> generator, int32_t line);
    static int32_t LineLastIndex(mr::Ref<TextGenerator> generator, int32_t line);
    int32_t LineAtHeight(Vector2 point, mr::Ref<TextGenerator> generator);
    int32_t IndexAtPoint(Vector2 point);
    bool CanDragSelect(mr::Ref<PointerEventRecord> record);
    Vector2 PointerInText(mr::Ref<PointerEventRecord> record);
    Vector2 ScreenPointToTextLocal(Vector2 screenPoint);
    void OnPointerPressed(mr::Ref<PointerEventRecord> record) override;
    void OnDragStarted(mr::Ref<PointerEventRecord> record) override;
    void OnDragged(mr::Ref<PointerEventRecord> record) override;
    void OnDragEnded(mr::Ref<PointerEventRecord> record) override;
    // One step of the drag auto-scroll; false when the loop ends.
    bool StepDragScroll(mr::Ref<PointerEventRecord> record);

    // ---- Caret mesh (TextEntryCaretMesh.cpp).
    void RunRebuildPhase(CanvasRebuildPhase phase) override;
    void OnLayoutRebuildDone() override {}
    void OnGraphicRebuildDone() override {}
    mr::Ref<Transform> GetTransform() override { return get_transform(); }
    bool IsDestroyed() override { return UiComponent::IsDestroyed(); }
    void RebuildCaretMesh();
    void FillCaretMesh(mr::Ref<Mesh> mesh);
    void BuildCaretQuad(mr::Ref<VertexHelper> builder, Vector2 offset);
    void BuildSelectionQuads(mr::Ref<VertexHelper> builder, Vector2 offset);
    void PrepareCaretVertices();
    void SyncCaretRect();
    void RefreshCaretMaterial();

    // ---- Keys and editing operations (TextEntryKeys.cpp).
    void OnSelectedUpdate(mr::Ref<UiEventRecord> record) override;
    void ProcessKeyEvent(mr::Ref<Event> event) { HandleKey(event); }
    KeyOutcome HandleKey(mr::Ref<Event> event);
    virtual void TypeText(mr::String text);
    virtual void TypeCharacter(char16_t ch);
    void FocusSelectsAll() { SelectEverything(); }
    void InsertCharacter(char16_t ch);
    void DeleteSelection();
    void DeleteBackward();
    void DeleteForward();
    mr::String SelectedText();
    void SelectEverything();
    void JumpToStart(bool shift);
    void JumpToEnd(bool shift);
    void StepLeft(bool shift, bool word);
    void StepRight(bool shift, bool word);
    void StepUp(bool shift, bool toFirst);
    void StepDown(bool shift, bool toLast);
    void StepUp(bool shift) { StepUp(shift, true); }
    void StepDown(bool shift) { StepDown(shift, true); }
    int32_t NextWordStart();
    int32_t PreviousWordStart();
    int32_t IndexOnLineAbove(int32_t index, bool toFirst);
    int32_t IndexOnLineBelow(int32_t index, bool toLast);
    bool CanShowCharacter(char16_t ch);

    // ---- Editing and the touch-screen keyboard (TextEntryEditing.cpp).
    void BeginEditing();
    void StartEditingNow();
    void EndEditing();
    void RestartCaretBlink();
    void EnsureBlinkRunning();
    // One frame of the blink; false when it ends.
    bool StepBlink(bool first);
    void CaretFromKeyboard();
    void OnSelected(mr::Ref<UiEventRecord> record) override;
    void OnDeselected(mr::Ref<UiEventRecord> record) override;
    void OnPointerClicked(mr::Ref<PointerEventRecord> record) override;
    void OnSubmitted(mr::Ref<UiEventRecord> record) override;
    void ApplyVisualState(ControlVisualState state, bool instant) override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate();
    // The keyboard text copied into the value (the per-frame step's rebuild).
    void TakeKeyboardText(mr::String text);
    mr::Ref<UiInputSource> ActiveInputSource();
    bool FrequencyBlinks() { return blinkFrequency > 0.0f && std::isfinite(blinkFrequency); }

    // ---- Layout answers.
    void ComputeHorizontalSizes() override {}
    void ComputeVerticalSizes() override {}
    float MinimumWidth() override { return 0.0f; }
    float PreferredWidth() override;
    float StretchWidth() override { return -1.0f; }
    float MinimumHeight() override { return 0.0f; }
    float PreferredHeight() override;
    float StretchHeight() override { return -1.0f; }
    int32_t SourcePriority() override { return 1; }

private:
    CanvasRebuildQueue::ElementRef SelfAsElement()
    {
        return CanvasRebuildQueue::ElementRef::FromObject(static_cast<mr::Object*>(static_cast<UiComponent*>(this)));
    }
    void AttachCallbacks(mr::Ref<TextGraphic> graphic);
    void DetachCallbacks(mr::Ref<TextGraphic> graphic);
};
} // namespace OndrelEngine::UI
