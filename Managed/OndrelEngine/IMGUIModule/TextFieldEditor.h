// OndrelEngine.TextFieldEditor: the editing state behind one immediate-mode text field (the text
// inside a GUIContent, the caret and selection indices in UTF-16 units, pixel positions, scroll
// offset, focus) and the editing commands keys are bound to: caret and selection moves by
// character, word, paragraph and visual line, deletions, cut, copy and paste through the system
// copy buffer. One editor per field lives in the control state store under the field's id. The
// key map from key events to commands is one table shared by every editor. Main thread.
#pragma once

#include <string_view>

#include "Managed/OndrelEngine/CoreModule/Math/Rect.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector2.h"
#include "Managed/OndrelEngine/CoreModule/TouchScreenKeyboard.h"
#include "Managed/OndrelEngine/IMGUIModule/Event.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIContent.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIStyle.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"

namespace OndrelEngine
{
// The editing commands; the numbers are the type's values.
enum class TextEditCommand : int32_t
{
    CaretLeft = 0,
    CaretRight = 1,
    CaretUp = 2,
    CaretDown = 3,
    CaretVisualLineStart = 10,
    CaretVisualLineEnd = 11,
    CaretWordLeft = 12,
    CaretWordRight = 13,
    CaretParagraphForward = 14,
    CaretParagraphBackward = 15,
    CaretNextWordStart = 16,
    CaretPreviousWordEnd = 17,
    ExtendLeft = 18,
    ExtendRight = 19,
    ExtendUp = 20,
    ExtendDown = 21,
    ExtendVisualLineStart = 28,
    ExtendVisualLineEnd = 29,
    ExtendPreviousWordEnd = 32,
    ExtendNextWordStart = 33,
    ExtendParagraphBackward = 34,
    ExtendParagraphForward = 35,
    DeleteForward = 36,
    DeleteBackward = 37,
    DeleteWordBackward = 38,
    DeleteWordForward = 39,
    DeleteToLineStart = 40,
    CutSelection = 41,
    CopySelection = 42,
    PasteText = 43,
    SelectEverything = 44,
};

class TextFieldEditor : public mr::Object
{
    MR_CLASS(TextFieldEditor, mr::Object)
public:
    using KeyMap = System::Collections::Generic::Dictionary<mr::Ref<Event>, int32_t>;
    // The number of key descriptions the key map binds.
    static constexpr int32_t kKeyDescriptionCount = 37;

    mr::Ref<TouchScreenKeyboard> screenKeyboard; // opened for this field by the touch path; null none
    int32_t controlId;
    mr::Ref<GUIStyle> style;
    bool isMultiline;
    bool holdCaretPixels; // RefreshCaretPixels keeps the stored pixels; the column reset clears it
    bool isPasswordField; // copy and cut do nothing
    bool hasFocus;
    Vector2 scrollOffset;
    mr::Ref<GUIContent> content; // its caption is the edited text
    Rect m_Position;
    int32_t m_CaretIndex;
    int32_t m_SelectionIndex;
    bool revealCaret; // set whenever a caret write changes the caret; cleared by ScrollCaretIntoView
    Vector2 caretPixel;
    Vector2 selectionPixel;
    bool dragSelectsWords;
    int32_t dragStartIndex;
    uint8_t dragSelectMode; // 0 words, 1 paragraphs
    bool justSelectedWord;
    int32_t altCaretIndex; // a second caret mark; -1 none
    mr::String backupText;
    int32_t backupCaret;
    int32_t backupSelection;

private:
    struct Statics
    {
        mr::Ref<KeyMap> s_KeyMap;
        bool s_WarnedNoFont; // a field without any font warned once
    };
    MR_STATICS(Statics)

public:
    void ctor();

    // ---- State.
    mr::String get_text() { return content->m_Caption; }
    // Null is stored as the empty text; both indices are clamped to the new text.
    void set_text(mr::String value);
    int32_t get_caretIndex() const { return m_CaretIndex; }
    void set_caretIndex(int32_t value);
    int32_t get_selectionIndex() const { return m_SelectionIndex; }
    void set_selectionIndex(int32_t value);
    bool get_hasSelection() const { return m_CaretIndex != m_SelectionIndex; }
    void ClampToText(int32_t& index);
    void ResetColumn();
    Rect get_position() const { return m_Position; }
    // A new rectangle scrolls the caret into view.
    void set_position(Rect value);
    virtual Rect get_localRect() { return m_Position; }
    void RefreshCaretPixels();
    void ScrollCaretIntoView();
    void GainFocus();
    void LoseFocus();
    virtual void SyncFocus();
    void MoveToPointer(Vector2 pointer, bool extend);
    bool DeleteSelection();
    // True when the command changed the text.
    bool Perform(TextEditCommand command);

    // ---- Word and line rules (indices in UTF-16 units).
    static int32_t ClassifyChar(char16_t c);
    static bool IsWordChar(char16_t c);
    int32_t NextWordBoundary(int32_t p);
    int32_t PreviousWordBoundary(int32_t p);
    int32_t StartOfNextWord(int32_t p);
    int32_t EndOfPreviousWord(int32_t p);
    int32_t EndOfClassRun(int32_t p, int32_t direction);
    int32_t NextLineBreak(int32_t start);
    int32_t VisualLineStart(int32_t i);
    int32_t VisualLineEnd(int32_t i);
    // Every CR LF pair, then every LF, then every CR becomes one space.
    static mr::String FlattenLineBreaks(mr::String text);

    // ---- The text field's operations.
    void MoveCursorToPointer(Vector2 pointer);
    void SelectWordAtCursor();
    void SelectParagraphAtCursor();
    void DragSelectToPointer(Vector2 pointer);
    void SetDragSelectsWords(bool flag);
    // Looks the key event up in the key map and performs the command found; the event's
    // modifiers are the same afterwards, also when the command raised.
    bool ApplyKeyBinding(mr::Ref<Event> event);
    void InsertCharacter(char16_t character);
    void ReplaceSelectedText(mr::String text);
    // The text with selection and caret (and an input composition at the caret) in a repaint.
    void DrawEditorCursor(mr::String text);
    // Warns once that a field has no font to check typed characters against.
    static void WarnNoFontOnce();
    static bool get_warnedNoFont() { return S().s_WarnedNoFont; }
    static void set_warnedNoFont(bool value) { S().s_WarnedNoFont = value; }

    // ---- The key map.
    static void BuildKeyMap();
    // Binds one key description; a later equal binding replaces an earlier one.
    static void Bind(mr::String description, TextEditCommand command);
    static mr::Ref<KeyMap> get_keyMap() { return S().s_KeyMap; }
    // The table's descriptions and commands, for the key map and its tests.
    static std::u16string_view KeyDescriptionAt(int32_t index);
    static TextEditCommand KeyCommandAt(int32_t index);
    // Forgets the key map (tests).
    static void ResetKeyMapForTests() { S().s_KeyMap = nullptr; }

private:
    std::u16string_view View() { return content->m_Caption.View(); }
    int32_t Length() { return content->m_Caption.get_Length(); }
    // Replaces the units [from, to) by `insert` (indices untouched).
    void Splice(int32_t from, int32_t to, std::u16string_view insert);
    // One character's units before and after an index: 2 over a surrogate pair, else 1.
    int32_t UnitsBefore(int32_t index);
    int32_t UnitsAfter(int32_t index);
    int32_t LastLineFeedAtOrBefore(int32_t index);
    bool RunCommand(TextEditCommand command);
};
} // namespace OndrelEngine
