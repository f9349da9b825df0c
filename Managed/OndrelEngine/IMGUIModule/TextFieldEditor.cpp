/*
 * Edits the text of one text field: it keeps a caret and a selection index, counted in UTF-16
 * units, moves them, changes the caption between them and draws the result. Commands enter through
 * Perform and reach RunCommand, which finds a target with the word and line helpers and stores it
 * through setters that clamp to the text. Text changes go through Splice, which leaves both
 * indices alone, so its callers move them where needed. The style converts between indices and
 * pixels for pointer hits, vertical moves and visual line ends. A caret that moves raises
 * revealCaret, which ScrollCaretIntoView uses up.
 */
#include "Managed/OndrelEngine/IMGUIModule/TextFieldEditor.h"

#include <algorithm>
#include <string>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Input.h"
#include "Managed/OndrelEngine/CoreModule/RectOffset.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIUtility.h"
#include "Platform/ManagedRuntime/Corlib/CharInfo.h"

namespace OndrelEngine
{
namespace
{
constexpr char16_t kEditorLineFeed = u'\n';
constexpr char16_t kEditorCarriageReturn = u'\r';

// A character above U+FFFF takes two units, a high one and then a low one: U+1F600 is D83D DE00.
// Single-step moves and deletions use these tests to treat such a pair as one character.
bool IsHighSurrogateUnit(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogateUnit(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

mr::String EditorText(std::u16string_view units)
{
    return mr::String::FromUtf16(units.data(), units.size());
}
} // namespace

void TextFieldEditor::ctor()
{
    Base::ctor();
    controlId = 0;
    style = GUIStyle::get_emptyStyle();
    content = mr::New<GUIContent>();
    // -1 means no second cursor mark; 0 would make DrawEditorCursor draw one at the start of the
    // text.
    altCaretIndex = -1;
}

// ---- State.

void TextFieldEditor::set_text(mr::String value)
{
    // The caption is replaced first and the indices are clamped to it afterwards: a caret at 10
    // ends at 4 when the new text has 4 units. A null text is stored as the empty string.
    content->m_Caption = value ? value : mr::String::Empty();
    ClampToText(m_CaretIndex);
    ClampToText(m_SelectionIndex);
}

// The length itself is a valid index, the place after the last unit.
void TextFieldEditor::ClampToText(int32_t& index)
{
    index = std::clamp(index, 0, Length());
}

void TextFieldEditor::set_caretIndex(int32_t value)
{
    const int32_t old = m_CaretIndex;
    m_CaretIndex = value;
    ClampToText(m_CaretIndex);
    // Compared after clamping, so a step past the end of the text does not count as a move. The
    // selection index has no such effect on scrolling.
    if (m_CaretIndex != old)
        revealCaret = true;
}

void TextFieldEditor::set_selectionIndex(int32_t value)
{
    m_SelectionIndex = value;
    ClampToText(m_SelectionIndex);
}

// Lets the next RefreshCaretPixels measure again instead of keeping the stored pixels, and removes
// the second cursor mark.
void TextFieldEditor::ResetColumn()
{
    holdCaretPixels = false;
    altCaretIndex = -1;
}

void TextFieldEditor::set_position(Rect value)
{
    // An unchanged rectangle returns before any text is measured; only a new one scrolls.
    if (m_Position == value)
        return;
    m_Position = value;
    ScrollCaretIntoView();
}

void TextFieldEditor::RefreshCaretPixels()
{
    if (holdCaretPixels)
        return;
    caretPixel = style->GetCursorPixel(get_localRect(), content, m_CaretIndex);
    selectionPixel = style->GetCursorPixel(get_localRect(), content, m_SelectionIndex);
}

// Moves the scroll offset no further than the caret needs, one axis after the other. It measures
// the caret itself, so it overwrites caretPixel even while holdCaretPixels is set.
void TextFieldEditor::ScrollCaretIntoView()
{
    caretPixel = style->GetCursorPixel(Rect(0.0f, 0.0f, m_Position.get_width(), m_Position.get_height()), content, m_CaretIndex);
    mr::Ref<RectOffset> padding = style->get_paddingOffset();
    const float padLeft = static_cast<float>(padding->get_left());
    const float padTop = static_cast<float>(padding->get_top());
    const float padBottom = static_cast<float>(padding->get_vertical() - padding->get_top());
    const float innerWidth = m_Position.get_width() - static_cast<float>(padding->get_horizontal());
    const float innerHeight = m_Position.get_height() - static_cast<float>(padding->get_vertical());
    const float sizeX = style->MeasureSize(content).x;
    const float sizeY = style->MeasureHeight(content, m_Position.get_width());

    if (sizeX < m_Position.get_width())
        scrollOffset.x = 0.0f;
    else if (revealCaret)
    {
        // With an inner width of 100, left padding of 4 and no offset, a caret at 150 sets the
        // offset to 50. A caret then moved back to 20 is left of 54 and sets it to 16.
        if (caretPixel.x + 1.0f > scrollOffset.x + innerWidth)
            scrollOffset.x = caretPixel.x - innerWidth;
        if (caretPixel.x < scrollOffset.x + padLeft)
            scrollOffset.x = caretPixel.x - padLeft;
    }

    float y = 0.0f;
    // Text that fits leaves y at 0, which drops any earlier vertical offset.
    if (!(sizeY < innerHeight))
    {
        const float lineHeight = style->get_roundedLineHeight();
        if (revealCaret)
        {
            // The whole caret line must fit: with a line height of 20, an inner height of 100 and
            // top padding of 5, a caret at 165 sets the offset to 165 - 100 - 5 + 20 = 80.
            if (caretPixel.y + lineHeight > scrollOffset.y + innerHeight + padTop)
                scrollOffset.y = caretPixel.y - innerHeight - padTop + lineHeight;
            if (caretPixel.y < scrollOffset.y + padTop)
                scrollOffset.y = caretPixel.y - padTop;
        }
        y = scrollOffset.y;
        // Pulls the view back when text got shorter and would leave empty space below it. A height
        // of 200, an inner height of 100, padding of 5 above and below and an offset of 150 give
        // 90.
        if (y > 0.0f && innerHeight > sizeY - y)
            y = sizeY - innerHeight - padTop - padBottom;
    }
    // Not above 0, and never a NaN from an unmeasurable style.
    scrollOffset.y = y > 0.0f ? y : 0.0f;
    // One reveal for each request; left set, every later call would pull the view back to the
    // caret.
    revealCaret = false;
}

// A multiline field starts with the caret at 0, a single-line field with all its text selected.
// RunCommand is called directly because Perform would request a scroll even for a caret that stays
// put.
void TextFieldEditor::GainFocus()
{
    if (isMultiline)
    {
        set_selectionIndex(0);
        set_caretIndex(0);
    }
    else
        RunCommand(TextEditCommand::SelectEverything);
    hasFocus = true;
}

// The view returns to the start of the text, while the caret and the selection keep their indices.
void TextFieldEditor::LoseFocus()
{
    hasFocus = false;
    scrollOffset = Vector2(0.0f, 0.0f);
}

// Brings hasFocus in line with the keyboard control; once they agree, further calls do nothing. A
// call that gains focus changes both indices, so callers must not rely on values read before it.
void TextFieldEditor::SyncFocus()
{
    const int32_t keyboard = GUIUtility::get_KeyboardControl();
    if (hasFocus && controlId != keyboard)
        LoseFocus();
    if (!hasFocus && controlId == keyboard)
        GainFocus();
}

void TextFieldEditor::MoveToPointer(Vector2 pointer, bool extend)
{
    // The pointer is relative to the visible part while the style measures the unscrolled text, so
    // the scroll offset is added. When extending, it is the selection index that follows the
    // pointer and the caret that stays, the reverse of the Extend commands.
    set_selectionIndex(style->GetCursorIndex(get_localRect(), content, pointer + scrollOffset));
    if (!extend)
        set_caretIndex(m_SelectionIndex);
    // Comes last, so when this call gains focus, the indices set by GainFocus replace the
    // pointer's.
    SyncFocus();
}

// Replaces the units from one index up to the other; equal indices insert, and an empty insert
// deletes. It needs 0 <= from <= to <= length, as nothing is clamped here. Replacing 2 to 4 of
// "abcdef" with "X" gives "abXef".
void TextFieldEditor::Splice(int32_t from, int32_t to, std::u16string_view insert)
{
    const std::u16string_view text = View();
    std::u16string edited;
    edited.reserve(text.size() - static_cast<size_t>(to - from) + insert.size());
    edited.append(text.substr(0, static_cast<size_t>(from)));
    edited.append(insert);
    edited.append(text.substr(static_cast<size_t>(to)));
    content->m_Caption = EditorText(edited);
}

// How far one step back goes: 2 over a complete surrogate pair, otherwise 1, also for a lone half.
// It gives 1 even at index 0, so callers rely on the clamping setter or test for 0 first.
int32_t TextFieldEditor::UnitsBefore(int32_t index)
{
    const std::u16string_view text = View();
    if (index >= 2 && index <= static_cast<int32_t>(text.size()) && IsLowSurrogateUnit(text[index - 1]) && IsHighSurrogateUnit(text[index - 2]))
        return 2;
    return 1;
}

// Gives 1 at the end of the text too, which is why DeleteForward checks the length before it
// splices.
int32_t TextFieldEditor::UnitsAfter(int32_t index)
{
    const std::u16string_view text = View();
    if (index >= 0 && index + 1 < static_cast<int32_t>(text.size()) && IsHighSurrogateUnit(text[index]) && IsLowSurrogateUnit(text[index + 1]))
        return 2;
    return 1;
}

// With no line feed found the result is -1, so adding 1 gives the start of the line in every case.
// In "ab\ncd", index 4 finds 2 and the line starts at 3; index 1 finds nothing and the line starts
// at 0.
int32_t TextFieldEditor::LastLineFeedAtOrBefore(int32_t index)
{
    const std::u16string_view text = View();
    for (int32_t i = std::min(index, static_cast<int32_t>(text.size()) - 1); i >= 0; --i)
        if (text[i] == kEditorLineFeed)
            return i;
    return -1;
}

bool TextFieldEditor::DeleteSelection()
{
    if (!get_hasSelection())
        return false;
    const int32_t lo = std::min(m_CaretIndex, m_SelectionIndex);
    const int32_t hi = std::max(m_CaretIndex, m_SelectionIndex);
    Splice(lo, hi, {});
    // Only the upper index has to move; the lower one already stands where the text was removed.
    // With the caret at 5 and the selection at 2, "abcdefg" becomes "abfg" and both end at 2.
    if (m_CaretIndex > m_SelectionIndex)
        set_caretIndex(lo);
    else
        set_selectionIndex(lo);
    ClampToText(m_CaretIndex);
    ClampToText(m_SelectionIndex);
    ResetColumn();
    return true;
}

bool TextFieldEditor::Perform(TextEditCommand command)
{
    // Set even when the command leaves the caret where it is, so any command brings a caret that
    // was scrolled away back into view.
    revealCaret = true;
    const bool changed = RunCommand(command);
    // The result tells the caller whether the text changed, so moves, selections and copying
    // report false.
    switch (command)
    {
    case TextEditCommand::DeleteForward:
    case TextEditCommand::DeleteBackward:
    case TextEditCommand::DeleteWordBackward:
    case TextEditCommand::DeleteWordForward:
    case TextEditCommand::DeleteToLineStart:
    case TextEditCommand::CutSelection:
    case TextEditCommand::PasteText:
        return changed;
    default:
        return false;
    }
}

bool TextFieldEditor::RunCommand(TextEditCommand command)
{
    using C = TextEditCommand;
    // Taken before any case changes an index, so they describe the selection as the command found
    // it.
    const int32_t lo = std::min(m_CaretIndex, m_SelectionIndex);
    const int32_t hi = std::max(m_CaretIndex, m_SelectionIndex);
    switch (command)
    {
    // Caret moves: they end with no selection unless stated.
    case C::CaretLeft:
        // With a selection, the first step only collapses it to its left end: caret 5 and
        // selection 2 both become 2, not 1.
        if (!get_hasSelection())
        {
            set_caretIndex(m_CaretIndex - UnitsBefore(m_CaretIndex));
            set_selectionIndex(m_CaretIndex);
        }
        else if (m_CaretIndex > m_SelectionIndex)
            set_caretIndex(m_SelectionIndex);
        else
            set_selectionIndex(m_CaretIndex);
        ResetColumn();
        return false;
    case C::CaretRight:
        ResetColumn();
        if (!get_hasSelection())
        {
            set_caretIndex(m_CaretIndex + UnitsAfter(m_CaretIndex));
            // Gaining focus here sets both indices, so the selection is then read from the caret
            // as it stands, not from a value kept from before.
            SyncFocus();
            set_selectionIndex(m_CaretIndex);
        }
        else if (m_CaretIndex < m_SelectionIndex)
            set_caretIndex(m_SelectionIndex);
        else
            set_selectionIndex(m_CaretIndex);
        return false;
    case C::CaretUp:
    case C::CaretDown:
    {
        // For a selection from 2 to 6, moving up starts at 6 and moving down starts at 2.
        const bool up = command == C::CaretUp;
        // Collapse to the selection's far end (up) or near end (down) first.
        if (up == (m_SelectionIndex < m_CaretIndex))
            set_selectionIndex(m_CaretIndex);
        else
            set_caretIndex(m_SelectionIndex);
        RefreshCaretPixels();
        // One pixel above the caret's top falls in the line before; a line height plus 5 falls
        // inside the line after. With a line height of 20 and the caret at 40, the points tried
        // are 39 and 65.
        caretPixel.y += up ? -1.0f : style->get_roundedLineHeight() + 5.0f;
        const int32_t i = style->GetCursorIndex(get_localRect(), content, caretPixel);
        set_selectionIndex(i);
        set_caretIndex(i);
        // At either end of the text there is no further line, so a held column is given up.
        if (up ? m_CaretIndex <= 0 : m_CaretIndex == Length())
            ResetColumn();
        return false;
    }
    case C::CaretVisualLineStart:
    case C::CaretVisualLineEnd:
    {
        // A selection counts from its outer ends: the start of the line holding its first unit, or
        // the end of the line holding its last.
        const int32_t i = command == C::CaretVisualLineStart ? VisualLineStart(lo) : VisualLineEnd(hi);
        set_selectionIndex(i);
        set_caretIndex(i);
        return false;
    }
    case C::CaretWordLeft:
        set_caretIndex(lo);
        set_caretIndex(PreviousWordBoundary(m_CaretIndex));
        set_selectionIndex(m_CaretIndex);
        return false;
    case C::CaretWordRight:
    {
        set_caretIndex(hi);
        const int32_t i = NextWordBoundary(m_CaretIndex);
        set_selectionIndex(i);
        set_caretIndex(i);
        ResetColumn();
        return false;
    }
    case C::CaretParagraphForward:
        set_caretIndex(hi);
        if (m_CaretIndex < Length())
        {
            // Starts one unit on, so a caret already standing on a line feed goes to the next one:
            // in "ab\ncd\nef" index 2 moves to 5.
            const int32_t i = NextLineBreak(m_CaretIndex + 1);
            set_caretIndex(i);
            set_selectionIndex(i);
        }
        return false;
    case C::CaretParagraphBackward:
        set_caretIndex(lo);
        if (m_CaretIndex > 1)
        {
            // Looking from two units back skips the line feed just before a caret at a line start,
            // which so reaches the previous line. In "ab\ncd" a caret at 5 goes to 3, and one at 3
            // goes to 0.
            const int32_t i = LastLineFeedAtOrBefore(m_CaretIndex - 2) + 1;
            set_caretIndex(i);
            set_selectionIndex(i);
        }
        else
        {
            set_caretIndex(0);
            set_selectionIndex(0);
        }
        return false;
    case C::CaretNextWordStart:
    case C::CaretPreviousWordEnd:
    {
        ResetColumn();
        const bool next = command == C::CaretNextWordStart;
        // An existing selection is only collapsed, to its right or left end; the word step waits
        // for the next command.
        if (get_hasSelection())
            return RunCommand(next ? C::CaretRight : C::CaretLeft);
        const int32_t i = next ? StartOfNextWord(m_CaretIndex) : EndOfPreviousWord(m_CaretIndex);
        set_selectionIndex(i);
        set_caretIndex(i);
        return false;
    }
    case C::SelectEverything:
        set_caretIndex(0);
        set_selectionIndex(Length());
        ResetColumn();
        return false;

    // Selection moves: the selection index stays, the caret moves.
    case C::ExtendLeft:
    case C::ExtendRight:
    {
        const bool left = command == C::ExtendLeft;
        // After a word was selected, the caret may sit at the end opposite to the move. Swapping
        // the ends makes the selection grow: with 3 to 7 selected and the caret at 7, extending
        // left gives 2 to 7 instead of 3 to 6. The flag is cleared, so only the first step swaps.
        if (justSelectedWord && (left ? m_SelectionIndex < m_CaretIndex : m_CaretIndex < m_SelectionIndex))
        {
            const int32_t oldCaret = m_CaretIndex;
            set_caretIndex(m_SelectionIndex);
            set_selectionIndex(oldCaret);
        }
        justSelectedWord = false;
        set_caretIndex(left ? m_CaretIndex - UnitsBefore(m_CaretIndex) : m_CaretIndex + UnitsAfter(m_CaretIndex));
        return false;
    }
    case C::ExtendUp:
    case C::ExtendDown:
        RefreshCaretPixels();
        caretPixel.y += command == C::ExtendUp ? -1.0f : style->get_roundedLineHeight() + 5.0f;
        set_caretIndex(style->GetCursorIndex(get_localRect(), content, caretPixel));
        return false;
    case C::ExtendVisualLineStart:
        ResetColumn();
        set_caretIndex(VisualLineStart(m_CaretIndex));
        return false;
    case C::ExtendVisualLineEnd:
        ResetColumn();
        set_caretIndex(VisualLineEnd(m_CaretIndex));
        return false;
    case C::ExtendPreviousWordEnd:
        ResetColumn();
        set_caretIndex(EndOfPreviousWord(m_CaretIndex));
        return false;
    case C::ExtendNextWordStart:
        ResetColumn();
        set_caretIndex(StartOfNextWord(m_CaretIndex));
        return false;
    case C::ExtendParagraphBackward:
    {
        const int32_t c = m_CaretIndex;
        const int32_t s = m_SelectionIndex;
        ResetColumn();
        if (c > 1)
        {
            set_caretIndex(LastLineFeedAtOrBefore(c - 2) + 1);
            // A caret that would cross the selection index stops on it, so the first step closes
            // the selection and the next one opens it on the other side. In "ab\ncd" with the
            // selection at 4 and the caret at 5, the target 3 becomes 4.
            if (s < c && m_CaretIndex < s)
                set_caretIndex(s);
        }
        else
        {
            set_caretIndex(0);
            set_selectionIndex(0);
        }
        return false;
    }
    case C::ExtendParagraphForward:
    {
        const int32_t c = m_CaretIndex;
        const int32_t s = m_SelectionIndex;
        ResetColumn();
        if (c < Length())
        {
            set_caretIndex(NextLineBreak(c + 1));
            // The same stop in the other direction: in "ab\ncd" with the caret at 0 and the
            // selection at 1, the target 2 becomes 1.
            if (c < s && m_CaretIndex > s)
                set_caretIndex(s);
        }
        return false;
    }

    // Deletions: true when the text changed.
    case C::DeleteForward:
        if (get_hasSelection())
            return DeleteSelection();
        if (m_CaretIndex >= Length())
            return false;
        // The text closes up behind the caret, so neither index has to change.
        Splice(m_CaretIndex, m_CaretIndex + UnitsAfter(m_CaretIndex), {});
        return true;
    case C::DeleteBackward:
    {
        if (get_hasSelection())
            return DeleteSelection();
        if (m_CaretIndex <= 0)
            return false;
        // Read before the splice, because afterwards the units in front of the caret are different
        // ones.
        const int32_t units = UnitsBefore(m_CaretIndex);
        Splice(m_CaretIndex - units, m_CaretIndex, {});
        set_caretIndex(m_CaretIndex - units);
        set_selectionIndex(m_CaretIndex);
        ResetColumn();
        return true;
    }
    case C::DeleteWordBackward:
    {
        if (get_hasSelection())
            return DeleteSelection();
        const int32_t b = EndOfPreviousWord(m_CaretIndex);
        if (b == m_CaretIndex)
            return false;
        Splice(b, m_CaretIndex, {});
        set_caretIndex(b);
        set_selectionIndex(b);
        return true;
    }
    case C::DeleteWordForward:
    {
        if (get_hasSelection())
            return DeleteSelection();
        const int32_t b = StartOfNextWord(m_CaretIndex);
        // A word start that is no further on (a carriage return) deletes nothing.
        if (m_CaretIndex >= Length() || b <= m_CaretIndex)
            return false;
        Splice(m_CaretIndex, b, {});
        return true;
    }
    case C::DeleteToLineStart:
    {
        if (get_hasSelection())
            return DeleteSelection();
        // In "ab\ncd" a caret at 5 deletes "cd". A caret at 3 finds the line feed right before it,
        // gets 3 back and deletes nothing, so lines are never joined here.
        const int32_t a = LastLineFeedAtOrBefore(m_CaretIndex - 1) + 1;
        if (a >= m_CaretIndex)
            return false;
        Splice(a, m_CaretIndex, {});
        set_caretIndex(a);
        set_selectionIndex(a);
        return true;
    }

    // The copy buffer.
    case C::CopySelection:
        if (get_hasSelection() && !isPasswordField)
            GUIUtility::set_systemCopyBuffer(EditorText(View().substr(static_cast<size_t>(lo), static_cast<size_t>(hi - lo))));
        return false;
    case C::CutSelection:
        // CopySelection copies nothing from a password field, so going on would delete the
        // selection without keeping it anywhere.
        if (isPasswordField)
            return false;
        RunCommand(C::CopySelection);
        return DeleteSelection();
    case C::PasteText:
    {
        mr::String pasted = GUIUtility::get_systemCopyBuffer();
        // Returning here keeps the selection; ReplaceSelectedText would delete it even for an
        // empty text.
        if (mr::String::IsNullOrEmpty(pasted))
            return false;
        if (!isMultiline)
            pasted = FlattenLineBreaks(pasted);
        // Splice stores a new string and does not edit the old one, so this still holds the
        // earlier text for the comparison.
        const mr::String before = content->m_Caption;
        ReplaceSelectedText(pasted);
        // Pasting over a selection of the same text changes nothing.
        return !mr::String::Equals(before, content->m_Caption);
    }
    }
    return false;
}

// ---- Word and line rules.

int32_t TextFieldEditor::ClassifyChar(char16_t c)
{
    // Three classes decide where runs end: 3 for white space, 0 for letters, digits and the
    // apostrophe, 1 for the rest. "don't" is one run, while "foo_bar" is three, as the underscore
    // is in class 1.
    if (System::Char::IsWhiteSpace(c))
        return 3;
    if (System::Char::IsLetterOrDigit(c) || c == u'\'')
        return 0;
    return 1;
}

bool TextFieldEditor::IsWordChar(char16_t c)
{
    return c == u'\'' || System::Char::IsLetterOrDigit(c);
}

// Skips what is not a word and then the word itself, so it stops at a word's end: in "ab, cd!"
// index 0 gives 2 and index 2 gives 6.
int32_t TextFieldEditor::NextWordBoundary(int32_t p)
{
    const std::u16string_view text = View();
    const int32_t length = static_cast<int32_t>(text.size());
    p = std::clamp(p, 0, length);
    while (p < length && !IsWordChar(text[p]))
        ++p;
    while (p < length && IsWordChar(text[p]))
        ++p;
    return p;
}

// The mirror of NextWordBoundary, stopping at a word's first unit: in "ab, cd!" index 7 steps over
// the mark and "cd" and gives 4. Index 0 starts the scan at -1, which skips both loops and gives
// 0.
int32_t TextFieldEditor::PreviousWordBoundary(int32_t p)
{
    const std::u16string_view text = View();
    p = std::clamp(p, 0, static_cast<int32_t>(text.size())) - 1;
    while (p > 0 && !IsWordChar(text[p]))
        --p;
    while (p >= 0 && IsWordChar(text[p]))
        --p;
    // A text that starts with no word stops one unit in; never inside a surrogate pair.
    const int32_t boundary = p + 1;
    if (boundary > 0 && boundary < static_cast<int32_t>(text.size()) && IsLowSurrogateUnit(text[boundary]) && IsHighSurrogateUnit(text[boundary - 1]))
        return boundary - 1;
    return boundary;
}

// Steps over the run at the index and then over the space after it: "ab  cd" goes from 0 to 4,
// while "ab, c" goes from 0 to 2, as the comma is in another class. A tab or line feed at the
// index is a step of its own.
int32_t TextFieldEditor::StartOfNextWord(int32_t p)
{
    const std::u16string_view text = View();
    const int32_t length = static_cast<int32_t>(text.size());
    p = std::clamp(p, 0, length);
    if (p == length)
        return p;
    const char16_t c = text[p];
    const int32_t k = ClassifyChar(c);
    if (k != 3)
    {
        ++p;
        while (p < length && ClassifyChar(text[p]) == k)
            ++p;
    }
    else if (c == u'\t' || c == kEditorLineFeed)
        return p + 1;
    if (p == length)
        return p;
    // Only a plain space starts the skip, but it then takes any white space: from 0, "ab\tcd"
    // stops at 2, while "ab \ncd" goes on to 4.
    if (text[p] == u' ')
        while (p < length && System::Char::IsWhiteSpace(text[p]))
            ++p;
    return p;
}

// Gives the first unit of the run before the index: in "ab  cd" index 6 gives 4 and index 4 gives
// 0. Only plain spaces are skipped, so in "ab\ncd" index 3 gives 2, and DeleteWordBackward removes
// just the line feed there.
int32_t TextFieldEditor::EndOfPreviousWord(int32_t p)
{
    const std::u16string_view text = View();
    p = std::clamp(p, 0, static_cast<int32_t>(text.size()));
    if (p == 0)
        return 0;
    --p;
    while (p > 0 && text[p] == u' ')
        --p;
    const int32_t k = ClassifyChar(text[p]);
    if (k != 3)
        while (p > 0 && ClassifyChar(text[p - 1]) == k)
            --p;
    return p;
}

// Going forward it gives the index after the run, going backward the run's first unit: in "ab cd"
// index 3 gives 5 and 3. The direction must be 1 or -1, since 0 would loop forever. An index
// outside the text comes back unchanged, so callers move it onto a unit first.
int32_t TextFieldEditor::EndOfClassRun(int32_t p, int32_t direction)
{
    const std::u16string_view text = View();
    const int32_t length = static_cast<int32_t>(text.size());
    if (p < 0 || p >= length)
        return p;
    const int32_t k = ClassifyChar(text[p]);
    do
    {
        p += direction;
        if (p < 0)
            return 0;
        if (p >= length)
            return length;
    } while (ClassifyChar(text[p]) == k);
    return direction == 1 ? p : p + 1;
}

// Gives the index of the line feed itself, or the text's length when none follows, so callers need
// no test for a missing one.
int32_t TextFieldEditor::NextLineBreak(int32_t start)
{
    const std::u16string_view text = View();
    const size_t from = static_cast<size_t>(std::clamp(start, 0, static_cast<int32_t>(text.size())));
    const size_t found = text.find(kEditorLineFeed, from);
    return found == std::u16string_view::npos ? static_cast<int32_t>(text.size()) : static_cast<int32_t>(found);
}

// Goes through pixels because a wrapped line starts without a line feed: the index is turned into
// its row, and the row's left edge back into an index.
int32_t TextFieldEditor::VisualLineStart(int32_t i)
{
    const Vector2 pixel = style->GetCursorPixel(get_localRect(), content, i);
    return style->GetCursorIndex(get_localRect(), content, Vector2(0.0f, pixel.y));
}

int32_t TextFieldEditor::VisualLineEnd(int32_t i)
{
    const Vector2 pixel = style->GetCursorPixel(get_localRect(), content, i);
    // A point 5000 pixels to the right on the same row stands for the row's end.
    return style->GetCursorIndex(get_localRect(), content, Vector2(pixel.x + 5000.0f, pixel.y));
}

mr::String TextFieldEditor::FlattenLineBreaks(mr::String text)
{
    const std::u16string_view units = text.View();
    std::u16string flat;
    flat.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i)
    {
        const char16_t c = units[i];
        // A carriage return with its line feed becomes one space; in any other order each becomes
        // its own, so "a\r\nb\n\rc" turns into "a b  c".
        if (c == kEditorCarriageReturn && i + 1 < units.size() && units[i + 1] == kEditorLineFeed)
        {
            flat.push_back(u' ');
            ++i;
        }
        else
            flat.push_back(c == kEditorLineFeed || c == kEditorCarriageReturn ? u' ' : c);
    }
    return EditorText(flat);
}

// ---- The text field's operations.

void TextFieldEditor::MoveCursorToPointer(Vector2 pointer)
{
    mr::Ref<Event> current = Event::get_current();
    // With no current event the selection is not extended, and both indices go to the pointer.
    MoveToPointer(pointer, current && current->HasModifierValue1());
}

void TextFieldEditor::SelectWordAtCursor()
{
    ResetColumn();
    set_selectionIndex(m_CaretIndex);
    const int32_t length = Length();
    if (length == 0)
        return;
    // Past the last unit there is no run to measure, so both indices step onto it: in "ab cd" a
    // caret at 5 looks from 4 and selects 3 to 5.
    if (m_CaretIndex >= length)
        set_caretIndex(length - 1);
    if (m_SelectionIndex >= length)
        set_selectionIndex(m_SelectionIndex - 1);
    if (m_CaretIndex < m_SelectionIndex)
    {
        set_caretIndex(EndOfClassRun(m_CaretIndex, -1));
        set_selectionIndex(EndOfClassRun(m_SelectionIndex, 1));
    }
    else
    {
        // The caret takes the word's end and the selection its start; ExtendLeft relies on
        // justSelectedWord to swap them.
        set_caretIndex(EndOfClassRun(m_CaretIndex, 1));
        set_selectionIndex(EndOfClassRun(m_SelectionIndex, -1));
    }
    justSelectedWord = true;
}

void TextFieldEditor::SelectParagraphAtCursor()
{
    ResetColumn();
    if (m_CaretIndex < Length())
        set_caretIndex(NextLineBreak(m_CaretIndex) + 1);
    // In "ab\ncd\nef" with both indices at 4, the caret goes to 6 and the selection to 3, so the
    // line's own line feed is included.
    if (m_SelectionIndex != 0)
        set_selectionIndex(LastLineFeedAtOrBefore(m_SelectionIndex - 1) + 1);
}

void TextFieldEditor::SetDragSelectsWords(bool flag)
{
    dragSelectsWords = flag;
    // DragSelectToPointer measures from this index, so the word or line under the press has to be
    // selected before this call; the caret then stands at its end.
    dragStartIndex = m_CaretIndex;
}

void TextFieldEditor::DragSelectToPointer(Vector2 pointer)
{
    int32_t index = style->GetCursorIndex(get_localRect(), content, pointer + scrollOffset);
    const int32_t length = Length();
    if (!dragSelectsWords)
    {
        set_caretIndex(index);
        return;
    }
    // Mode 0 extends by whole words, any other mode by whole lines.
    if (dragSelectMode == 0)
    {
        if (index >= dragStartIndex)
        {
            index = std::min(index, length - 1);
            set_caretIndex(EndOfClassRun(index, 1));
            // The start index lies just after the first word, so one less falls inside it. In "ab
            // cd ef" with a start of 5 and the pointer at 7, the caret goes to 8 and the selection
            // to 3, which covers "cd ef".
            set_selectionIndex(EndOfClassRun(dragStartIndex - 1, -1));
        }
        else
        {
            set_caretIndex(EndOfClassRun(index, -1));
            set_selectionIndex(EndOfClassRun(dragStartIndex, 1));
        }
        return;
    }
    if (index >= dragStartIndex)
    {
        set_caretIndex(index < length ? NextLineBreak(index) : length);
        // A start right after a line's line feed needs two units back to look inside that line: in
        // "ab\ncd\nef" a start of 6 searches from 4 and gives 3.
        set_selectionIndex(LastLineFeedAtOrBefore(std::max(dragStartIndex - 2, 0)) + 1);
    }
    else
    {
        set_caretIndex(index < 1 ? 0 : LastLineFeedAtOrBefore(std::max(index - 2, 0)) + 1);
        set_selectionIndex(std::max(LastLineFeedAtOrBefore(dragStartIndex), 0));
    }
}

void TextFieldEditor::InsertCharacter(char16_t character)
{
    ReplaceSelectedText(EditorText(std::u16string_view(&character, 1)));
}

void TextFieldEditor::ReplaceSelectedText(mr::String text)
{
    DeleteSelection();
    const std::u16string_view inserted = text.View();
    // Read after the deletion, which may have moved the caret to the selection's start. Replacing
    // 1 to 3 of "abcd" with "XY" gives "aXYd" and leaves both indices at 3.
    const int32_t at = m_CaretIndex;
    Splice(at, at, inserted);
    set_caretIndex(at + static_cast<int32_t>(inserted.size()));
    set_selectionIndex(at + static_cast<int32_t>(inserted.size()));
    ResetColumn();
}

void TextFieldEditor::DrawEditorCursor(mr::String text)
{
    // Everything the draw changes on the content and the style is put back, also when it raises.
    struct Restore
    {
        TextFieldEditor& editor;
        mr::String caption;
        Vector2 contentOffset;
        ~Restore()
        {
            editor.style->set_contentOffset(contentOffset);
            editor.style->set_Internal_clipOffset(Vector2(0.0f, 0.0f));
            editor.content->m_Caption = caption;
        }
    };
    // Must be made before the first change below, as it records the values its destructor puts
    // back.
    const Restore restore{*this, content->m_Caption, style->get_contentOffset()};

    const mr::String composition = Input::get_compositionString();
    const int32_t compositionLength = composition ? composition.get_Length() : 0;
    const std::u16string_view units = text.View();
    // The composition stands in for the selection, whichever way round its ends lie.
    const int32_t lo = std::clamp(std::min(m_CaretIndex, m_SelectionIndex), 0, static_cast<int32_t>(units.size()));
    const int32_t hi = std::clamp(std::max(m_CaretIndex, m_SelectionIndex), 0, static_cast<int32_t>(units.size()));
    int32_t p = m_CaretIndex;
    if (compositionLength > 0)
    {
        // Text still being composed is put into the drawn caption only and is gone after the draw.
        // For "abcd" with 1 to 3 selected, a composition of "xy" draws "axyd" with the caret at 3.
        std::u16string composed;
        composed.append(units.substr(0, static_cast<size_t>(lo)));
        composed.append(composition.View());
        composed.append(units.substr(static_cast<size_t>(hi)));
        content->m_Caption = EditorText(composed);
        p = lo + compositionLength;
    }
    else
        content->m_Caption = text ? text : mr::String::Empty();

    // Measured before the scroll is put into the content offset, so it is a place in the
    // unscrolled text; the scroll is subtracted below.
    caretPixel = style->GetCursorPixel(Rect(0.0f, 0.0f, m_Position.get_width(), m_Position.get_height()), content, p);
    style->set_contentOffset(restore.contentOffset - scrollOffset);
    style->set_Internal_clipOffset(scrollOffset);
    // Points just below the caret's line, in the coordinates of the field's rectangle. A field at
    // (10, 20), a caret at (30, 0), a line height of 16 and a scroll of (5, 0) give (35, 36).
    Input::set_compositionCursorPos(
        caretPixel + Vector2(m_Position.get_x(), m_Position.get_y() + style->get_roundedLineHeight()) - scrollOffset);
    // While composing, the range handed over covers the composition, because the stored indices do
    // not fit the composed caption.
    if (compositionLength > 0)
        style->DrawSelectedText(m_Position, content, controlId, lo, lo + compositionLength, true);
    else
        style->DrawSelectedText(m_Position, content, controlId, m_CaretIndex, m_SelectionIndex, false);
    if (altCaretIndex != -1)
        style->DrawCursorMark(m_Position, content, controlId, altCaretIndex);
}

void TextFieldEditor::WarnNoFontOnce()
{
    // The flag is static, so all text fields together give one warning.
    if (S().s_WarnedNoFont)
        return;
    S().s_WarnedNoFont = true;
    Debug::LogWarning(mr::String::FromUtf8("A text field has no font (neither its style's nor the skin's): typed characters are taken unchecked"));
}
} // namespace OndrelEngine

MR_DESCRIBE_ENUM(OndrelEngine::TextEditCommand, c)
{
    using T = OndrelEngine::TextEditCommand;
    c.Name(OndrelEngine::kIMGUIModuleAssembly, "OndrelEngine", "TextEditCommand");
    c.Value("CaretLeft", T::CaretLeft).Value("CaretRight", T::CaretRight).Value("CaretUp", T::CaretUp).Value("CaretDown", T::CaretDown);
    c.Value("CaretVisualLineStart", T::CaretVisualLineStart).Value("CaretVisualLineEnd", T::CaretVisualLineEnd);
    c.Value("CaretWordLeft", T::CaretWordLeft).Value("CaretWordRight", T::CaretWordRight);
    c.Value("CaretParagraphForward", T::CaretParagraphForward).Value("CaretParagraphBackward", T::CaretParagraphBackward);
    c.Value("CaretNextWordStart", T::CaretNextWordStart).Value("CaretPreviousWordEnd", T::CaretPreviousWordEnd);
    c.Value("ExtendLeft", T::ExtendLeft).Value("ExtendRight", T::ExtendRight).Value("ExtendUp", T::ExtendUp).Value("ExtendDown", T::ExtendDown);
    c.Value("ExtendVisualLineStart", T::ExtendVisualLineStart).Value("ExtendVisualLineEnd", T::ExtendVisualLineEnd);
    c.Value("ExtendPreviousWordEnd", T::ExtendPreviousWordEnd).Value("ExtendNextWordStart", T::ExtendNextWordStart);
    c.Value("ExtendParagraphBackward", T::ExtendParagraphBackward).Value("ExtendParagraphForward", T::ExtendParagraphForward);
    c.Value("DeleteForward", T::DeleteForward).Value("DeleteBackward", T::DeleteBackward);
    c.Value("DeleteWordBackward", T::DeleteWordBackward).Value("DeleteWordForward", T::DeleteWordForward);
    c.Value("DeleteToLineStart", T::DeleteToLineStart).Value("CutSelection", T::CutSelection).Value("CopySelection", T::CopySelection);
    c.Value("PasteText", T::PasteText).Value("SelectEverything", T::SelectEverything);
}

MR_DESCRIBE(OndrelEngine::TextFieldEditor, c)
{
    c.Name(OndrelEngine::kIMGUIModuleAssembly, "OndrelEngine", "TextFieldEditor");
    MR_FIELD(c, screenKeyboard, mr::Public);
    MR_FIELD(c, controlId, mr::Public);
    MR_FIELD(c, style, mr::Public);
    MR_FIELD(c, isMultiline, mr::Public);
    MR_FIELD(c, holdCaretPixels, mr::Public);
    MR_FIELD(c, isPasswordField, mr::Public);
    MR_FIELD(c, hasFocus, mr::Public);
    MR_FIELD(c, scrollOffset, mr::Public);
    MR_FIELD(c, content, mr::Public);
    MR_FIELD(c, m_Position, mr::Private);
    MR_FIELD(c, m_CaretIndex, mr::Private);
    MR_FIELD(c, m_SelectionIndex, mr::Private);
    MR_FIELD(c, revealCaret, mr::Public);
    MR_FIELD(c, caretPixel, mr::Public);
    MR_FIELD(c, selectionPixel, mr::Public);
    MR_FIELD(c, dragSelectsWords, mr::Private);
    MR_FIELD(c, dragStartIndex, mr::Private);
    MR_FIELD(c, dragSelectMode, mr::Private);
    MR_FIELD(c, justSelectedWord, mr::Private);
    MR_FIELD(c, altCaretIndex, mr::Public);
    MR_FIELD(c, backupText, mr::Private);
    MR_FIELD(c, backupCaret, mr::Private);
    MR_FIELD(c, backupSelection, mr::Private);
    MR_STATIC_FIELD(c, s_KeyMap, mr::Private);
    MR_STATIC_FIELD(c, s_WarnedNoFont, mr::Private);
    MR_CTOR(c, ctor);
    c.Property("text", MR_METHOD(c, get_text, mr::Public).Info(), MR_METHOD(c, set_text, mr::Public).Info());
    c.Property("caretIndex", MR_METHOD(c, get_caretIndex, mr::Public).Info(), MR_METHOD(c, set_caretIndex, mr::Public).Info());
    c.Property("selectionIndex", MR_METHOD(c, get_selectionIndex, mr::Public).Info(), MR_METHOD(c, set_selectionIndex, mr::Public).Info());
    // Registered with no setter, so it can only be read through the property; localRect below is
    // the same.
    c.Property("hasSelection", MR_METHOD(c, get_hasSelection, mr::Public).Info(), nullptr);
    c.Property("position", MR_METHOD(c, get_position, mr::Public).Info(), MR_METHOD(c, set_position, mr::Public).Info());
    c.Property("localRect", MR_METHOD(c, get_localRect, mr::Protected).Virtual().Info(), nullptr);
    MR_METHOD(c, ResetColumn, mr::Private);
    MR_METHOD(c, RefreshCaretPixels, mr::Private);
    MR_METHOD(c, ScrollCaretIntoView, mr::Public);
    MR_METHOD(c, GainFocus, mr::Private);
    MR_METHOD(c, LoseFocus, mr::Private);
    MR_METHOD(c, SyncFocus, mr::Protected).Virtual();
    MR_METHOD(c, MoveToPointer, mr::Public);
    MR_METHOD(c, DeleteSelection, mr::Public);
    MR_METHOD(c, Perform, mr::Public);
    MR_STATIC_METHOD(c, ClassifyChar, mr::Private);
    MR_STATIC_METHOD(c, IsWordChar, mr::Private);
    MR_METHOD(c, NextWordBoundary, mr::Private);
    MR_METHOD(c, PreviousWordBoundary, mr::Private);
    MR_METHOD(c, StartOfNextWord, mr::Private);
    MR_METHOD(c, EndOfPreviousWord, mr::Private);
    MR_METHOD(c, EndOfClassRun, mr::Internal);
    MR_METHOD(c, NextLineBreak, mr::Internal);
    MR_METHOD(c, VisualLineStart, mr::Private);
    MR_METHOD(c, VisualLineEnd, mr::Private);
    MR_STATIC_METHOD(c, FlattenLineBreaks, mr::Private);
    MR_METHOD(c, MoveCursorToPointer, mr::Public);
    MR_METHOD(c, SelectWordAtCursor, mr::Public);
    MR_METHOD(c, SelectParagraphAtCursor, mr::Public);
    MR_METHOD(c, DragSelectToPointer, mr::Public);
    MR_METHOD(c, SetDragSelectsWords, mr::Public);
    MR_METHOD(c, ApplyKeyBinding, mr::Public);
    MR_METHOD(c, InsertCharacter, mr::Public);
    MR_METHOD(c, ReplaceSelectedText, mr::Public);
    MR_METHOD(c, DrawEditorCursor, mr::Public);
    MR_STATIC_METHOD(c, BuildKeyMap, mr::Private);
    MR_STATIC_METHOD(c, Bind, mr::Private);
}
