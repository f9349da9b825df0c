// TextEntryField: the key events read once per frame while editing, the character path, and the
// editing operations (type, insert, delete, cut, copy, paste, select all) and caret movements by
// character, word and line. Positions are the composition-adjusted ends, clamped to the value,
// so that no cut reaches past its end.
#include "Managed/OndrelEngine/UI/Controls/TextEntry/TextEntryField.h"

#include "Managed/OndrelEngine/CoreModule/SystemInfo.h"
#include "Managed/OndrelEngine/UI/Events/EventRecords.h"

namespace OndrelEngine::UI
{
namespace
{
// Turns queued key events into edits and caret moves on a text field. OnSelectedUpdate drains the
// event queue and hands each key-down to HandleKey, which either runs an editing or movement
// method or sends the event's character on through TypeCharacter and InsertCharacter. These
// methods share the value and the two ends of the selection: equal ends are a caret, and a move
// with Shift stores only the focus, so the anchor holds the other side. DeleteSelection changes
// only the value and the ends and leaves the change event to its callers.
enum KeyCode : int32_t
{
    kBackspace = 8,
    kReturn = 13,
    kEscape = 27,
    kA = 97,
    kC = 99,
    kV = 118,
    kX = 120,
    kDelete = 127,
    kKeypadEnter = 271,
    kUp = 273,
    kDown = 274,
    kRight = 275,
    kLeft = 276,
    kHome = 278,
    kEnd = 279,
};

// Bits of get_modifiers(), combined by OR: Shift with Control arrives as 1 | 2 = 3, which
// HandleKey reads as ctrl but not as ctrlOnly when Control is the shortcut bit.
constexpr int32_t kShift = 1;
constexpr int32_t kControl = 2;
constexpr int32_t kAlt = 4;
constexpr int32_t kCommand = 8;
} // namespace

void TextEntryField::OnSelectedUpdate(mr::Ref<UiEventRecord> record)
{
    if (!editing)
        return;
    bool consumed = false;
    while (Event::PopEvent(pendingEvent))
    {
        if (pendingEvent->get_rawType() == Event::kKeyDown)
        {
            // Set before HandleKey runs, so the key that ends editing also gets the refresh after
            // the loop.
            consumed = true;
            if (HandleKey(pendingEvent) == KeyOutcome::EndEditing)
            {
                EndEditing();
                break;
            }
            continue;
        }
        // Only a command can be one after filtering: other events (the pointer's, which the
        // frame also queues) are not filtered at all.
        const int32_t raw = pendingEvent->get_rawType();
        if (raw != Event::kValidateCommand && raw != Event::kExecuteCommand)
            continue;
        const int32_t type = pendingEvent->get_type();
        if ((type == Event::kValidateCommand || type == Event::kExecuteCommand) &&
            pendingEvent->get_commandName().View() == std::u16string_view(u"SelectAll"))
        {
            // Runs for the validate and the execute command alike; a second run stores the same
            // two ends, so it changes nothing.
            SelectEverything();
            consumed = true;
        }
    }
    if (consumed)
        RefreshDisplay();
    record->MarkUsed();
}

KeyOutcome TextEntryField::HandleKey(mr::Ref<Event> event)
{
    const int32_t modifiers = event->get_modifiers();
    // The shortcut modifier is Command on operating system family 1 and Control elsewhere. The
    // word jumps of the arrow keys use the same bit.
    const int32_t controlBit = SystemInfo::get_operatingSystemFamily() == 1 ? kCommand : kControl;
    const bool shift = (modifiers & kShift) != 0;
    const bool ctrl = (modifiers & controlBit) != 0;
    // The letter shortcuts refuse Shift and Alt. A refused letter breaks out of the switch and is
    // handled as a typed character, which is also how a plain "a" gets into the value.
    const bool ctrlOnly = ctrl && (modifiers & (kShift | kAlt)) == 0;
    switch (event->get_keyCode())
    {
    case kBackspace:
        DeleteBackward();
        return KeyOutcome::KeepEditing;
    case kDelete:
        DeleteForward();
        return KeyOutcome::KeepEditing;
    case kHome:
        JumpToStart(shift);
        return KeyOutcome::KeepEditing;
    case kEnd:
        JumpToEnd(shift);
        return KeyOutcome::KeepEditing;
    case kA:
        if (!ctrlOnly)
            break;
        SelectEverything();
        return KeyOutcome::KeepEditing;
    case kC:
        if (!ctrlOnly)
            break;
        // A masked field puts mr::String::Empty() on the clipboard in place of its selection, so
        // copying does not give out the masked text. Cut follows the same rule.
        GUIUtility::set_systemCopyBuffer(inputType == TextInputKind::MaskedInput ? mr::String::Empty() : SelectedText());
        return KeyOutcome::KeepEditing;
    case kV:
        if (!ctrlOnly)
            break;
        // Pasted text takes the per-character path of typing, so the filter and the character
        // limit apply to each character of it.
        TypeText(GUIUtility::get_systemCopyBuffer());
        return KeyOutcome::KeepEditing;
    case kX:
        if (!ctrlOnly)
            break;
        GUIUtility::set_systemCopyBuffer(inputType == TextInputKind::MaskedInput ? mr::String::Empty() : SelectedText());
        // Must come after the copy: SelectedText() reads the value and the ends that this call
        // changes.
        DeleteSelection();
        RaiseValueChanged();
        RefreshDisplay();
        return KeyOutcome::KeepEditing;
    case kLeft:
        StepLeft(shift, ctrl);
        return KeyOutcome::KeepEditing;
    case kRight:
        StepRight(shift, ctrl);
        return KeyOutcome::KeepEditing;
    case kUp:
        StepUp(shift, true);
        return KeyOutcome::KeepEditing;
    case kDown:
        StepDown(shift, true);
        return KeyOutcome::KeepEditing;
    case kReturn:
    case kKeypadEnter:
        // Only ManyLinesReturnBreaks lets Return through to the character path, where it becomes a
        // line break; in the other modes it ends editing.
        if (lineMode != TextLineMode::ManyLinesReturnBreaks)
            return KeyOutcome::EndEditing;
        break;
    case kEscape:
        // Set before the outcome is returned, so the flag is already up when OnSelectedUpdate
        // calls EndEditing().
        editCancelled = true;
        return KeyOutcome::EndEditing;
    default:
        break;
    }
    char16_t ch = event->get_character();
    // Carriage return and character 3 become a line feed first, so that the single-line test below
    // needs to know only one line break.
    if (ch == u'\r' || ch == 3)
        ch = u'\n';
    if (!IsMultiLine() && (ch == u'\t' || ch == u'\n'))
        return KeyOutcome::KeepEditing;
    if (CanShowCharacter(ch))
        TypeCharacter(ch);
    // An event without a character can still go with a change of the composition text, which is
    // not part of the value yet, so only the display is refreshed.
    if (ch == 0 && PendingComposition().get_Length() > 0)
        RefreshDisplay();
    return KeyOutcome::KeepEditing;
}

bool TextEntryField::CanShowCharacter(char16_t ch)
{
    if (ch == 127)
        return false;
    // Accepted without asking the font; HandleKey has already dropped both for single-line fields.
    if (ch == u'\t' || ch == u'\n')
        return true;
    if (IsNull(textTarget))
        return false;
    mr::Ref<Font> font = textTarget->get_Font();
    return !IsNull(font) && font->HasCharacter(ch);
}

void TextEntryField::TypeText(mr::String text)
{
    if (locked || !EditsInPlace() || text.ObjectStart() == nullptr)
        return;
    const int32_t count = text.get_Length();
    // Each character is filtered against the value as the previous ones left it. The first one
    // inserted replaces the selection, and the rest follow at the caret it leaves behind.
    for (int32_t i = 0; i < count; ++i)
    {
        const char16_t ch = text.View()[size_t(i)];
        if (ch >= 32 || ch == u'\t' || ch == u'\n' || ch == u'\r')
            TypeCharacter(ch);
    }
}

void TextEntryField::TypeCharacter(char16_t ch)
{
    if (locked || ValueLength() > kMaxTypedLength || !EditsInPlace())
        return;
    // The filter gets the lower end of the selection, which is where the character will land. The
    // selection is still in the value at this point, so a character refused with 0 leaves it
    // untouched.
    const int32_t at = std::min(FocusWithComposition(), AnchorWithComposition());
    ch = ApplyFilter(textValue, at, ch);
    if (ch != 0)
        InsertCharacter(ch);
}

void TextEntryField::InsertCharacter(char16_t ch)
{
    if (locked)
        return;
    DeleteSelection();
    // Checked after the selection is gone, so replacing works in a full field: with a limit of 5
    // and two of five characters selected, the length is 3 here and the character goes in. A limit
    // of 0 or less means no limit.
    if (characterLimit > 0 && ValueLength() >= characterLimit)
        return;
    const int32_t at = std::clamp(anchorIndex, 0, ValueLength());
    textValue = textValue.Insert(at, mr::String::New(ch, 1));
    // Read after the insertion, when the value is already one longer: a caret at 2 in "ab" moves
    // to 3 in "abc", which is in range only now.
    const int32_t next = AnchorWithComposition() + 1;
    StoreAnchor(next);
    StoreFocus(next);
    RaiseValueChanged();
}

void TextEntryField::DeleteSelection()
{
    if (locked || !HasSelection())
        return;
    const int32_t anchor = AnchorWithComposition();
    const int32_t focus = FocusWithComposition();
    const int32_t from = std::min(anchor, focus);
    const int32_t to = std::max(anchor, focus);
    textValue = textValue.Remove(from, to - from);
    // Both ends meet at the lower one, and only the upper one has to move. With anchor 1 and focus
    // 3 in "hello", "el" is removed, "hlo" remains and the focus becomes 1.
    if (anchor < focus)
        StoreFocus(anchor);
    else
        StoreAnchor(focus);
}

void TextEntryField::DeleteBackward()
{
    if (locked)
        return;
    if (!HasSelection())
    {
        const int32_t anchor = AnchorWithComposition();
        // At the start there is nothing to remove, and returning here also skips the change event.
        if (anchor <= 0)
            return;
        textValue = textValue.Remove(anchor - 1, 1);
        StoreAnchor(anchor - 1);
        StoreFocus(anchor - 1);
    }
    else
    {
        DeleteSelection();
    }
    RaiseValueChanged();
    RefreshDisplay();
}

void TextEntryField::DeleteForward()
{
    if (locked)
        return;
    if (!HasSelection())
    {
        const int32_t anchor = AnchorWithComposition();
        if (anchor >= ValueLength())
            return;
        // The ends stay where they are, as the text after the caret moves up to it: a caret at 1
        // in "abc" leaves "ac" with the caret still at 1.
        textValue = textValue.Remove(anchor, 1);
    }
    else
    {
        DeleteSelection();
    }
    RaiseValueChanged();
    RefreshDisplay();
}

mr::String TextEntryField::SelectedText()
{
    if (!HasSelection())
        return mr::String::Empty();
    const int32_t anchor = AnchorWithComposition();
    const int32_t focus = FocusWithComposition();
    const int32_t from = std::min(anchor, focus);
    return textValue.Substring(from, std::max(anchor, focus) - from);
}

void TextEntryField::SelectEverything()
{
    // The focus goes to the start, not the end, so Shift with Right afterwards moves it from 0 to
    // 1 and shrinks the selection from the left.
    StoreAnchor(ValueLength());
    StoreFocus(0);
}

void TextEntryField::JumpToStart(bool shift)
{
    if (shift)
    {
        StoreFocus(0);
    }
    else
    {
        StoreAnchor(0);
        StoreFocus(AnchorWithComposition());
    }
    RefreshDisplay();
}

void TextEntryField::JumpToEnd(bool shift)
{
    if (shift)
    {
        StoreFocus(ValueLength());
    }
    else
    {
        StoreAnchor(ValueLength());
        StoreFocus(AnchorWithComposition());
    }
    RefreshDisplay();
}

void TextEntryField::StepLeft(bool shift, bool word)
{
    const int32_t anchor = AnchorWithComposition();
    const int32_t focus = FocusWithComposition();
    // Without Shift, a selection collapses to its left edge and the step itself is not taken, even
    // for a word jump: ends 2 and 5 give a caret at 2. StepRight mirrors this with the right edge.
    if (anchor != focus && !shift)
    {
        const int32_t to = std::min(anchor, focus);
        StoreFocus(to);
        StoreAnchor(to);
        return;
    }
    const int32_t target = word ? PreviousWordStart() : focus - 1;
    if (!shift)
        StoreAnchor(target);
    StoreFocus(target);
}

void TextEntryField::StepRight(bool shift, bool word)
{
    const int32_t anchor = AnchorWithComposition();
    const int32_t focus = FocusWithComposition();
    if (anchor != focus && !shift)
    {
        const int32_t to = std::max(anchor, focus);
        StoreFocus(to);
        StoreAnchor(to);
        return;
    }
    const int32_t target = word ? NextWordStart() : focus + 1;
    if (!shift)
        StoreAnchor(target);
    StoreFocus(target);
}

void TextEntryField::StepUp(bool shift, bool toFirst)
{
    // Unlike StepLeft, this collapses the selection and then still moves, starting from its lower
    // end. StepDown starts from the upper end.
    if (HasSelection() && !shift)
    {
        const int32_t to = std::min(AnchorWithComposition(), FocusWithComposition());
        StoreFocus(to);
        StoreAnchor(to);
    }
    // A single-line field has no line above, so Up goes to the start; Down goes to the end in the
    // same way.
    const int32_t target = IsMultiLine() ? IndexOnLineAbove(FocusWithComposition(), toFirst) : 0;
    if (!shift)
        StoreAnchor(target);
    StoreFocus(target);
}

void TextEntryField::StepDown(bool shift, bool toLast)
{
    if (HasSelection() && !shift)
    {
        const int32_t to = std::max(AnchorWithComposition(), FocusWithComposition());
        StoreFocus(to);
        StoreAnchor(to);
    }
    const int32_t target = IsMultiLine() ? IndexOnLineBelow(FocusWithComposition(), toLast) : ValueLength();
    StoreFocus(target);
    if (!shift)
        StoreAnchor(target);
}

int32_t TextEntryField::NextWordStart()
{
    const int32_t focus = FocusWithComposition();
    const int32_t len = ValueLength();
    if (focus + 1 >= len)
        return len;
    // Starting one past the focus skips a separator right at the caret. From focus 0 with the next
    // separator at 2, the result is 3, the position just behind it.
    const int32_t found = textValue.IndexOfAny(S().wordSeparators, focus + 1);
    return found < 0 ? len : found + 1;
}

int32_t TextEntryField::PreviousWordStart()
{
    const int32_t focus = FocusWithComposition();
    if (focus - 2 < 0)
        return 0;
    // Starts two back to skip the separator just before a word start. With the caret at 3 behind a
    // separator at 2, a search from 1 goes on to the word before, while one from 2 would return 3
    // again and the caret would stay.
    const int32_t found = textValue.LastIndexOfAny(S().wordSeparators, focus - 2);
    return found + 1; // 0 when none is found
}

int32_t TextEntryField::IndexOnLineAbove(int32_t index, bool toFirst)
{
    if (inputGenerator.ObjectStart() == nullptr)
        return 0;
    ListRef<UICharInfo> chars = inputGenerator->get_Characters();
    if (index >= chars->get_Count())
        return 0;
    const float x = chars->get_Item(std::max(0, index)).cursorPos.x;
    const int32_t line = LineOfIndex(index, inputGenerator);
    if (line <= 0)
        return toFirst ? 0 : index;
    // The last index of the line above. It is the fallback when no earlier character there reaches
    // x, so moving up from a long line to a shorter one lands at the shorter line's end.
    const int32_t end = LineFirstIndex(inputGenerator, line) - 1;
    for (int32_t j = LineFirstIndex(inputGenerator, line - 1); j < end && j < chars->get_Count(); ++j)
        if (chars->get_Item(j).cursorPos.x >= x)
            return j;
    return end;
}

int32_t TextEntryField::IndexOnLineBelow(int32_t index, bool toLast)
{
    if (inputGenerator.ObjectStart() == nullptr)
        return ValueLength();
    ListRef<UICharInfo> chars = inputGenerator->get_Characters();
    // At or past the last laid-out entry there is no position to measure, so the caret goes to the
    // end of the value.
    if (index >= chars->get_Count() - 1)
        return ValueLength();
    const float x = chars->get_Item(std::max(0, index)).cursorPos.x;
    const int32_t line = LineOfIndex(index, inputGenerator);
    // Already on the last line: HandleKey passes toLast as true, so Down goes to the end of the
    // value there; false would leave the index unchanged.
    if (line + 1 >= inputGenerator->get_Lines()->get_Count())
        return toLast ? ValueLength() : index;
    const int32_t end = LineLastIndex(inputGenerator, line + 1);
    for (int32_t j = LineFirstIndex(inputGenerator, line + 1); j < end && j < chars->get_Count(); ++j)
        if (chars->get_Item(j).cursorPos.x >= x)
            return j;
    return end;
}
} // namespace OndrelEngine::UI
