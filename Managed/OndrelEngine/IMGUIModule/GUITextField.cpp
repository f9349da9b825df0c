// GUI's text field and text area: one editing state per control id kept across passes, fed the
// current event by the desktop handler (pointer placement, word and paragraph selection, drags,
// bound keys and typed characters) or, where the platform has an on-screen keyboard, by the
// touch handler (the keyboard edits the whole text), then the text drawn with caret and
// selection. A masked field draws mask characters and never hands its text to the copy buffer.
#include <string>

#include "Managed/OndrelEngine/CoreModule/Input.h"
#include "Managed/OndrelEngine/CoreModule/Object.h"
#include "Managed/OndrelEngine/CoreModule/TouchScreenKeyboard.h"
#include "Managed/OndrelEngine/IMGUIModule/Event.h"
#include "Managed/OndrelEngine/IMGUIModule/GUI.h"
#include "Managed/OndrelEngine/IMGUIModule/GUISkin.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIUtility.h"
#include "Managed/OndrelEngine/IMGUIModule/TextFieldEditor.h"

namespace OndrelEngine
{
namespace
{
// Runs one text control for one event. The public entry points ask for a control id, wrap the text
// in a GUIContent and pass both to RunTextField, which loads the editor state stored under that id
// and gives the event to the touch or the desktop handler. The content's m_Caption carries the
// text in and the edited text out. The state is reloaded from the caller's text on each run, so on
// the desktop path an edit lasts only when the caller passes the returned string back next time.
// The length limit is applied on entry and again after an edit.
constexpr int32_t kTextFieldTabKey = 9;
constexpr char16_t kTextFieldTab = u'\t';
constexpr char16_t kTextFieldNewline = u'\n';

// Picks the skin's text area or text field style and falls back to the skin's label style when
// that one is null. Having no current skin raises, because there is then nothing to fall back to.
mr::Ref<GUIStyle> FieldStyle(bool multiline)
{
    mr::Ref<GUISkin> skin = GUI::GetCurrentSkin();
    if (!skin)
        mr::Throw<System::NullReferenceException>(mr::String::FromUtf8("No GUI skin is current: no default skin was found"));
    mr::Ref<GUIStyle> style = multiline ? skin->m_textArea : skin->m_textField;
    return style ? style : skin->get_label();
}

// Matches only the first half of a UTF-16 pair; the second half, DC00 to DFFF, answers false.
bool IsTextHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

// The first maxLength units of the text (all of it for a negative limit); a cut that would end
// inside a surrogate pair ends before it.
mr::String CutToLength(mr::String text, int32_t maxLength)
{
    const std::u16string_view units = text.View();
    // Also the path for a null text, which counts as zero units and comes back as the empty
    // string, so callers can store the result without a null test.
    if (maxLength < 0 || units.size() <= static_cast<size_t>(maxLength))
        return text ? text : mr::String::Empty();
    size_t end = static_cast<size_t>(maxLength);
    // With units 'A', D83D, DE00 and a limit of 2, end starts at 2, units[1] is a high surrogate,
    // and the result is just "A". The end > 0 test keeps a limit of 0 from reading before the
    // first unit.
    if (end > 0 && IsTextHighSurrogate(units[end - 1]))
        --end;
    return mr::String::FromUtf16(units.data(), end);
}

// The field's content drawn with its caption shown as mask characters when masked; the caption
// is given back after the draw, even when the draw raises.
void DrawFieldContent(mr::Ref<GUIStyle> style, Rect position, mr::Ref<GUIContent> content, int32_t id, bool masked, char16_t maskCharacter)
{
    const mr::String caption = content->m_Caption;
    if (masked)
        content->m_Caption = GUI::MaskedTextToShow(caption, maskCharacter);
    // Built after the caption has been swapped. Should MaskedTextToShow raise, the assignment has
    // not happened yet and there is nothing to restore; from here on the destructor puts the
    // caption back.
    struct RestoreCaption
    {
        GUIContent& content;
        mr::String caption;
        ~RestoreCaption() { content.m_Caption = caption; }
    } const restore{*content.get(), caption};
    style->DrawContent(position, content, id, false);
}

// The skin's switches for double and triple clicks (both off without settings).
mr::Ref<GUISettings> SkinSettings()
{
    // A null result reads as both switches off, because the click handling tests the settings
    // reference before either switch.
    mr::Ref<GUISkin> skin = GUI::GetCurrentSkin();
    return skin ? skin->get_settings() : mr::Ref<GUISettings>();
}

// Returns whether the text counts as changed, but RunTextField ignores that and relies on
// content->m_Caption and GUI's changed flag.
bool DesktopTextField(Rect position, int32_t id, mr::Ref<GUIContent> content, bool multiline, int32_t maxLength, mr::Ref<GUIStyle> style,
    mr::String maskedText, char16_t maskCharacter, mr::Ref<TextFieldEditor> state)
{
    mr::Ref<Event> current = Event::get_current();
    bool changed = false;
    switch (static_cast<EventType>(current->GetTypeForControl(id)))
    {
    case EventType::MouseDown:
    {
        // A press outside the rectangle leaves the event unused and does not touch the hot or
        // keyboard control.
        if (!position.Contains(current->get_mousePosition()))
            break;
        GUIUtility::set_HotControl(id);
        GUIUtility::set_KeyboardControl(id);
        state->hasFocus = true;
        // The caret must be placed before the click count is looked at, since word and paragraph
        // selection both start from the caret.
        state->MoveCursorToPointer(current->get_mousePosition());
        mr::Ref<GUISettings> settings = SkinSettings();
        const int32_t clicks = current->get_clickCount();
        if (clicks == 2 && settings && settings->wordOnDoubleClick)
        {
            state->SelectWordAtCursor();
            state->dragSelectMode = 0;
            state->SetDragSelectsWords(true);
        }
        if (clicks == 3 && settings && settings->paragraphOnTripleClick)
        {
            state->SelectParagraphAtCursor();
            state->SetDragSelectsWords(true);
            state->dragSelectMode = 1;
        }
        current->Use();
        break;
    }
    case EventType::MouseUp:
        // Only the field that took the press reacts, wherever the pointer is now; position is not
        // tested for releases or drags.
        if (GUIUtility::get_HotControl() != id)
            break;
        state->SetDragSelectsWords(false);
        GUIUtility::set_HotControl(0);
        current->Use();
        break;
    case EventType::MouseDrag:
        if (GUIUtility::get_HotControl() != id)
            break;
        // With HasModifierValue1 true the drag moves the caret instead of extending the selection.
        if (current->HasModifierValue1())
            state->MoveCursorToPointer(current->get_mousePosition());
        else
            state->DragSelectToPointer(current->get_mousePosition());
        current->Use();
        break;
    case EventType::KeyDown:
    {
        // Keys belong to the field holding the keyboard control; the others leave before touching
        // their state.
        if (GUIUtility::get_KeyboardControl() != id)
            return false;
        // Bindings come before typed characters, so a bound key never inserts its character as
        // well. A handled binding is reported as a change without comparing the text before and
        // after.
        if (state->ApplyKeyBinding(current))
        {
            current->Use();
            content->m_Caption = state->get_text();
            changed = true;
            break;
        }
        const char16_t character = current->get_character();
        // Tab can show up as the key code or as the character, so both are tested. Returning
        // without Use leaves the event available to other code.
        if (current->get_keyCode() == kTextFieldTabKey || character == kTextFieldTab)
            return false;
        // A single-line field takes a newline only while HasModifierValue4 answers true; otherwise
        // the event stays unused.
        if (character == kTextFieldNewline && !multiline && !current->HasModifierValue4())
            return false;
        // The font decides which characters may be typed: the style's own first, then the current
        // skin's.
        mr::Ref<Font> font = style->get_styleFont();
        if (!Object::op_Implicit(font))
        {
            mr::Ref<GUISkin> skin = GUI::GetCurrentSkin();
            font = skin ? skin->get_font() : mr::Ref<Font>();
        }
        const bool hasFont = Object::op_Implicit(font);
        if (!hasFont && character != 0)
            TextFieldEditor::WarnNoFontOnce();
        // Without a font every non-zero character is accepted. With one, a newline passes
        // unchecked and anything else must be in the font. A character the font lacks enters
        // neither branch, so the text stays the same and the event is not used here.
        if (character != 0 && (!hasFont || character == kTextFieldNewline || font->HasCharacter(character)))
        {
            state->InsertCharacter(character);
            changed = true;
        }
        else if (character == 0)
        {
            // A key event without a character while a composition is under way removes the
            // selected text. The event is used either way, composition or not.
            if (!mr::String::IsNullOrEmpty(Input::get_compositionString()))
            {
                state->ReplaceSelectedText(mr::String::Empty());
                changed = true;
            }
            current->Use();
        }
        break;
    }
    case EventType::Repaint:
    {
        // The focused field is drawn by its editor state, which knows the caret and selection; an
        // unfocused one needs only its content. Both paths mask the caption when maskedText is
        // non-null.
        if (GUIUtility::get_KeyboardControl() == id)
        {
            const mr::String caption = content->m_Caption;
            state->DrawEditorCursor(maskedText ? GUI::MaskedTextToShow(caption, maskCharacter) : caption);
        }
        else
            DrawFieldContent(style, position, content, id, static_cast<bool>(maskedText), maskCharacter);
        break;
    }
    default:
        break;
    }
    // Comes after the switch, so a press that has just given this field the keyboard control
    // raises the flag in the same call.
    if (GUIUtility::get_KeyboardControl() == id)
        GUIUtility::set_textFieldInput(true);
    if (changed)
    {
        GUI::set_changed(true);
        // The state may hold more than the limit here. With a limit of 5, typing '!' at the end of
        // "hello" gives the state six units, while the caption goes out as "hello".
        content->m_Caption = CutToLength(state->get_text(), maxLength);
        current->Use();
    }
    return changed;
}

// Handles no key events: a press opens the keyboard, and later repaints copy its text into the
// content.
void TouchTextField(Rect position, int32_t id, mr::Ref<GUIContent> content, bool multiline, int32_t maxLength, mr::Ref<GUIStyle> style,
    mr::String maskedText, char16_t maskCharacter, mr::Ref<TextFieldEditor> state)
{
    mr::Ref<Event> current = Event::get_current();
    switch (static_cast<EventType>(current->GetTypeForControl(id)))
    {
    case EventType::MouseDown:
    {
        if (!position.Contains(current->get_mousePosition()))
            break;
        GUIUtility::set_HotControl(id);
        // One id is remembered as the keyboard's field, with -1 for none. Dropping the previous
        // field's reference stops its repaints from taking text from a keyboard opened for it
        // earlier.
        const int32_t previous = GUI::get_touchKeyboardField();
        if (previous != -1 && previous != id)
            GUIUtility::FetchStateObject<TextFieldEditor>(previous)->screenKeyboard = nullptr;
        GUI::set_touchKeyboardField(id);
        if (GUIUtility::get_KeyboardControl() != id)
            GUIUtility::set_KeyboardControl(id);
        // A non-null maskedText both supplies the starting text and sets the last argument to
        // true.
        state->screenKeyboard = TouchScreenKeyboard::Open(maskedText ? maskedText : content->m_Caption, TouchScreenKeyboardType::Default, true,
            multiline, static_cast<bool>(maskedText));
        current->Use();
        break;
    }
    case EventType::MouseUp:
        // The press made the field hot; the release frees the pointer for the other controls.
        if (GUIUtility::get_HotControl() == id)
        {
            GUIUtility::set_HotControl(0);
            current->Use();
        }
        break;
    case EventType::Repaint:
    {
        if (state->screenKeyboard)
        {
            // The text is read before the done test, so the final edit is kept when the reference
            // is dropped. GUI's changed flag is raised only at that point, not while typing goes
            // on.
            content->m_Caption = CutToLength(state->screenKeyboard->get_text(), maxLength);
            if (state->screenKeyboard->get_done())
            {
                state->screenKeyboard = nullptr;
                GUI::set_changed(true);
            }
        }
        DrawFieldContent(style, position, content, id, static_cast<bool>(maskedText), maskCharacter);
        break;
    }
    default:
        break;
    }
}
} // namespace

mr::String GUI::EditTextField(Rect position, mr::String text, int32_t maxLength)
{
    GUIUtility::CheckInGUI();
    const int32_t id = GUIUtility::GetControlIdFor(0, FocusType::Keyboard, position);
    mr::Ref<GUIContent> content = GUIContent::TempText(text);
    // The null maskedText marks a plain field, which leaves the '*' unused.
    RunTextField(position, id, content, false, maxLength, FieldStyle(false), nullptr, u'*');
    return content->m_Caption;
}

mr::String GUI::EditTextArea(Rect position, mr::String text, int32_t maxLength)
{
    GUIUtility::CheckInGUI();
    const int32_t id = GUIUtility::GetControlIdFor(0, FocusType::Keyboard, position);
    mr::Ref<GUIContent> content = GUIContent::TempText(text);
    RunTextField(position, id, content, true, maxLength, FieldStyle(true), nullptr, u'*');
    return content->m_Caption;
}

// Masks only for Repaint and MouseDown; during other events the real text comes back, so editing
// works on it. The mask has one character per UTF-16 unit: "abc" gives three, a surrogate pair
// gives two, and null gives an empty string.
mr::String GUI::MaskedTextToShow(mr::String text, char16_t maskCharacter)
{
    mr::Ref<Event> current = Event::get_current();
    const int32_t type = current ? current->get_type() : static_cast<int32_t>(EventType::Ignore);
    if (type == static_cast<int32_t>(EventType::Repaint) || type == static_cast<int32_t>(EventType::MouseDown))
        return mr::String::New(maskCharacter, text ? text.get_Length() : 0);
    return text;
}

void GUI::RunTextField(Rect position, int32_t id, mr::Ref<GUIContent> content, bool multiline, int32_t maxLength, mr::Ref<GUIStyle> style,
    mr::String maskedText, char16_t maskCharacter)
{
    GUIUtility::CheckInGUI();
    if (!content)
        mr::Throw<System::NullReferenceException>(mr::String::FromUtf8("GUI.RunTextField: the content is null"));
    if (!style)
        mr::Throw<System::NullReferenceException>(mr::String::FromUtf8("GUI.RunTextField: the style is null"));
    // A null caption edits as the empty text.
    content->m_Caption = CutToLength(content->m_Caption, maxLength);

    // The id is the only link between passes: the same id finds the same caret and selection
    // again, while another id gets a different state.
    mr::Ref<TextFieldEditor> state = GUIUtility::FetchStateObject<TextFieldEditor>(id);
    state->set_text(content->m_Caption);
    // Taken after set_text and before any handler runs, so the backups hold the text, caret and
    // selection as they were before this event.
    state->backupText = state->get_text();
    state->backupCaret = state->get_caretIndex();
    state->backupSelection = state->get_selectionIndex();
    state->style = style;
    state->set_position(position);
    state->isMultiline = multiline;
    state->controlId = id;
    state->isPasswordField = static_cast<bool>(maskedText);
    state->SyncFocus();

    if (TouchScreenKeyboard::get_isSupported())
        TouchTextField(position, id, content, multiline, maxLength, style, maskedText, maskCharacter, state);
    else
        DesktopTextField(position, id, content, multiline, maxLength, style, maskedText, maskCharacter, state);

    mr::Ref<Event> current = Event::get_current();
    const int32_t type = current ? current->get_type() : static_cast<int32_t>(EventType::Ignore);
    // Reads the type after the handlers have run. Input events bring the caret into view, even
    // ones a handler has used; layout and drawing leave the scroll position alone.
    if (type != static_cast<int32_t>(EventType::Repaint) && type != static_cast<int32_t>(EventType::Layout))
        state->ScrollCaretIntoView();
}
} // namespace OndrelEngine
