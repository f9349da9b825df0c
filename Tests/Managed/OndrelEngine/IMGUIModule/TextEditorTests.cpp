// The text editor behind immediate-mode text fields, on a monospaced stand-in style: one table of
// commands (caret, selection, deletion and copy-buffer commands, surrogate pairs stepped over
// whole), the word scans, paste flattening and password fields, the scroll rule, a random
// property run over texts and command sequences, focus, and the key map (built once, its counts,
// replacement, caps lock ignored, a live arrow key from the input queue, modifiers restored when a
// command raises).
#include <map>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/IMGUIModule/GUIUtility.h"
#include "Managed/OndrelEngine/IMGUIModule/TextFieldEditor.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Tests/Managed/OndrelEngine/IMGUIModule/IMGUIModuleTestSupport.h"
#include "Tests/Managed/OndrelEngine/IMGUIModule/TextFieldTestSupport.h"
#include "Tests/Support/Utf16Checks.h"

namespace IMGUITextEditorTests
{
namespace OE = OndrelEngine;
using C = OE::TextEditCommand;
using IMGUIModuleTest::GUIWorld;
using TextFieldTest::Fake;
using TextFieldTest::NewEditor;
using TextFieldTest::Utf16;

// Each test builds fresh editors through NewEditor, runs commands or scans on them, and compares
// text, caret and selection with written-out values. Texts are kept in UTF-16, the unit that caret
// and selection indices count in, and become UTF-8 only for comparing and for failure messages.
// The copy buffer, the key map and the event queue are shared state that outlives an editor, so a
// test that changes one resets it before it ends.
std::string Narrow(std::u16string_view text)
{
    return Utf16(text).ToUtf8();
}

// Runs one command per row on a new editor, so no row inherits the caret, selection or text of the
// one before it. The copy buffer is the exception: the cut and copy rows write to it, and no row
// reads it.
TEST(IMGUITextEditor, CommandTable)
{
    GUIWorld world;
    // Has to live as long as the rows run: the up, down and visual line commands find their target
    // through pixel positions, which this object answers.
    TextFieldTest::MonospacedStyle style;
    // The pair takes units 1 and 2, so index 2 lies inside it. The rows start at 1 or 3 and expect
    // a step or deletion to cover both units.
    const std::u16string smile = u"a\U0001F600b"; // a, a surrogate pair, b: 4 units
    struct Row
    {
        std::u16string text;
        // Equal values mean that nothing is selected. The caret may lie on either side of the
        // other end: 6, 2 and 2, 6 both select "cdef" in "abcdefgh".
        int32_t caret, selection;
        C command;
        bool multiline;
        std::u16string expectedText;
        int32_t expectedCaret, expectedSelection;
        // What Perform returns: true only when the text changed. Caret moves, a copy, and a
        // backspace at index 0 all expect false.
        bool result;
    };
    const Row rows[] = {
        {u"foo bar", 7, 7, C::CaretWordLeft, false, u"foo bar", 4, 4, false},
        {u"foo bar", 7, 7, C::CaretPreviousWordEnd, false, u"foo bar", 4, 4, false},
        {u"foo bar", 7, 7, C::DeleteWordBackward, false, u"foo ", 4, 4, true},
        {u"foo bar", 0, 0, C::CaretWordRight, false, u"foo bar", 3, 3, false},
        {u"foo bar", 0, 0, C::CaretNextWordStart, false, u"foo bar", 4, 4, false},
        {u"foo bar", 0, 0, C::DeleteWordForward, false, u"bar", 0, 0, true},
        // A carriage return is no word start: nothing to delete, and no change reported.
        {u"a\r b", 1, 1, C::DeleteWordForward, false, u"a\r b", 1, 1, false},
        {u"a\nb", 2, 2, C::DeleteToLineStart, false, u"a\nb", 2, 2, false},
        {u"a\nbc", 4, 4, C::DeleteToLineStart, false, u"a\n", 2, 2, true},
        {u"ab\ncd", 1, 1, C::ExtendParagraphBackward, false, u"ab\ncd", 0, 0, false},
        {u"ab\ncd", 0, 0, C::ExtendParagraphForward, true, u"ab\ncd", 2, 0, false},
        {u"ab\ncd", 0, 0, C::CaretParagraphForward, true, u"ab\ncd", 2, 2, false},
        {u"ab\ncd", 5, 5, C::CaretParagraphBackward, true, u"ab\ncd", 3, 3, false},
        {u"abcdefgh", 6, 2, C::CaretLeft, false, u"abcdefgh", 2, 2, false},
        {u"abcdefgh", 2, 6, C::CaretRight, false, u"abcdefgh", 6, 6, false},
        {u"abc", 1, 1, C::SelectEverything, false, u"abc", 0, 3, false},
        {u"abc", 3, 0, C::DeleteBackward, false, u"", 0, 0, true},
        {u"abc", 0, 0, C::DeleteBackward, false, u"abc", 0, 0, false},
        {u"abc", 3, 3, C::DeleteForward, false, u"abc", 3, 3, false},
        {u"abc", 1, 1, C::DeleteForward, false, u"ac", 1, 1, true},
        {u"abc", 3, 1, C::CutSelection, false, u"a", 1, 1, true},
        {u"abc", 3, 1, C::CopySelection, false, u"abc", 3, 1, false},
        // Surrogate pairs go as one character.
        {smile, 3, 3, C::DeleteBackward, false, u"ab", 1, 1, true},
        {smile, 1, 1, C::DeleteForward, false, u"ab", 1, 1, true},
        {smile, 3, 3, C::CaretLeft, false, smile, 1, 1, false},
        {smile, 1, 1, C::CaretRight, false, smile, 3, 3, false},
        {smile, 3, 3, C::ExtendLeft, false, smile, 1, 3, false},
        {smile, 1, 1, C::ExtendRight, false, smile, 3, 1, false},
        {u"\U0001F600", 2, 2, C::CaretWordLeft, false, u"\U0001F600", 0, 0, false},
        {u"  foo", 2, 2, C::CaretWordLeft, false, u"  foo", 1, 1, false}, // as the word rule has it
        // Lines on the monospaced style: 8 wide, 16 high.
        {u"ab\ncd", 4, 4, C::CaretUp, true, u"ab\ncd", 1, 1, false},
        {u"ab\ncd", 1, 1, C::CaretDown, true, u"ab\ncd", 4, 4, false},
        {u"ab\ncd", 4, 4, C::CaretVisualLineStart, true, u"ab\ncd", 3, 3, false},
        {u"ab\ncd", 3, 3, C::CaretVisualLineEnd, true, u"ab\ncd", 5, 5, false},
        {u"ab\ncd", 4, 4, C::ExtendUp, true, u"ab\ncd", 1, 4, false},
        {u"abc", 5, -3, C::CaretRight, false, u"abc", 3, 3, false}, // indices clamp on the way in
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Narrow(row.text) + " command " + std::to_string(static_cast<int>(row.command)));
        // NewEditor writes the text before the indices, so they are limited against the row's own
        // text. That is what the row with 5 and -3 relies on: it acts as 3 and 0, and CaretRight
        // then collapses to 3.
        mr::Ref<OE::TextFieldEditor> editor = NewEditor(row.text, row.caret, row.selection, row.multiline);
        EXPECT_EQ(editor->Perform(row.command), row.result);
        EXPECT_EQ(Narrow(editor->get_text().View()), Narrow(row.expectedText));
        EXPECT_EQ(editor->get_caretIndex(), row.expectedCaret);
        EXPECT_EQ(editor->get_selectionIndex(), row.expectedSelection);
    }
    // The cut and copy rows leave "bc" in the buffer, which a later test could otherwise paste.
    OE::GUIUtility::set_systemCopyBuffer(mr::String::Empty());
}

// Checks the scans directly, without a command. They work on characters alone, so no measuring
// style is set up.
TEST(IMGUITextEditor, WordScans)
{
    GUIWorld world;
    struct Row
    {
        std::u16string text;
        int32_t from;
        // The two scans part ways on blanks. From 0 in "foo  bar" the next word starts at 5, past
        // both spaces, while the boundary is 3, the end of "foo". From 1 in "a\r b" the first
        // stays on the carriage return, and the second runs on to 4, the end of the text.
        int32_t startOfNextWord, nextWordBoundary;
    };
    const Row rows[] = {
        {u"foo  bar", 0, 5, 3},
        {u"a\r b", 1, 1, 4},
        {u"a\tb", 1, 2, 3},
        {u"it's ok", 0, 5, 4},
        {u"abc", 3, 3, 3},
    };
    for (const Row& row : rows)
    {
        mr::Ref<OE::TextFieldEditor> editor = NewEditor(row.text, 0, 0);
        EXPECT_EQ(editor->StartOfNextWord(row.from), row.startOfNextWord) << Narrow(row.text);
        EXPECT_EQ(editor->NextWordBoundary(row.from), row.nextWordBoundary) << Narrow(row.text);
    }
    mr::Ref<OE::TextFieldEditor> editor = NewEditor(u"foo, bar", 0, 0);
    // Forward, the result is the index after the run: "foo" fills 0 to 2, giving 3. Backward, it
    // is the run's own first index: from 6 inside "bar", 5. At the end of the text the scan stays
    // put, and NextLineBreak gives the length, 8, when no newline follows.
    EXPECT_EQ(editor->EndOfClassRun(1, 1), 3);
    EXPECT_EQ(editor->EndOfClassRun(6, -1), 5);
    EXPECT_EQ(editor->EndOfClassRun(8, 1), 8);
    EXPECT_EQ(editor->NextLineBreak(0), 8);
}

TEST(IMGUITextEditor, PasteFlattensLinesAndPasswordFieldsKeepTheBuffer)
{
    GUIWorld world;
    TextFieldTest::MonospacedStyle style;
    // Mixes all three line endings. The eight units become the seven of "a b c d" in a single-line
    // field because "\r\n" turns into one space, not two; hence the caret at 7. A multiline field
    // takes the text unaltered.
    OE::GUIUtility::set_systemCopyBuffer(Utf16(u"a\r\nb\nc\rd"));
    mr::Ref<OE::TextFieldEditor> single = NewEditor(u"", 0, 0);
    EXPECT_TRUE(single->Perform(C::PasteText));
    EXPECT_EQ(single->get_text().ToUtf8(), "a b c d");
    EXPECT_EQ(single->get_caretIndex(), 7);
    mr::Ref<OE::TextFieldEditor> multi = NewEditor(u"[]", 1, 1, true);
    EXPECT_TRUE(multi->Perform(C::PasteText));
    EXPECT_EQ(multi->get_text().ToUtf8(), "[a\r\nb\nc\rd]");

    OE::GUIUtility::set_systemCopyBuffer(mr::String::Empty());
    mr::Ref<OE::TextFieldEditor> empty = NewEditor(u"keep", 2, 2);
    // Pasting nothing must report no change and leave the text as it was.
    EXPECT_FALSE(empty->Perform(C::PasteText));
    EXPECT_EQ(empty->get_text().ToUtf8(), "keep");

    OE::GUIUtility::set_systemCopyBuffer(Utf16(u"before"));
    // Everything is selected, caret at 7 and other end at 0, so a copy or cut would have something
    // to take. The known text "before" in the buffer would reveal a write, and the cut must not
    // delete either.
    mr::Ref<OE::TextFieldEditor> secret = NewEditor(u"hunter2", 7, 0);
    secret->isPasswordField = true;
    EXPECT_FALSE(secret->Perform(C::CopySelection));
    EXPECT_FALSE(secret->Perform(C::CutSelection));
    EXPECT_EQ(OE::GUIUtility::get_systemCopyBuffer().ToUtf8(), "before");
    EXPECT_EQ(secret->get_text().ToUtf8(), "hunter2");
    OE::GUIUtility::set_systemCopyBuffer(mr::String::Empty());
}

TEST(IMGUITextEditor, ScrollIsZeroWhileTheContentIsLowerThanTheField)
{
    GUIWorld world;
    TextFieldTest::MonospacedStyle style;
    mr::Ref<OE::TextFieldEditor> editor = NewEditor(u"one line", 8, 8, true);
    // A leftover offset that no longer fits: one 16-high line in a 32-high field needs no
    // scrolling, so the 50 must go back to 0. The call also uses up the revealCaret request.
    editor->scrollOffset = OE::Vector2(0.0f, 50.0f);
    editor->revealCaret = true;
    editor->ScrollCaretIntoView();
    EXPECT_EQ(editor->scrollOffset.y, 0.0f);
    EXPECT_FALSE(editor->revealCaret);

    // Ten lines in a 32-high field: the caret on the last line is scrolled into view.
    mr::Ref<OE::TextFieldEditor> tall = NewEditor(u"0\n1\n2\n3\n4\n5\n6\n7\n8\n9", 19, 19, true);
    // Ten digits and nine newlines make 19 units, so caret 19 is the end of the tenth line.
    tall->revealCaret = true;
    tall->ScrollCaretIntoView();
    // The last line starts at 9 × 16 = 144. Scrolling by 128 shows 128 to 160, which puts that
    // line exactly at the bottom of the field.
    EXPECT_EQ(tall->scrollOffset.y, 144.0f - 32.0f + 16.0f);
}

using TestUtf16::HasLoneSurrogate;

// Checks rules that hold for any text and command order: indices stay within the text, only
// editing commands alter it, and the return value tells whether it changed.
TEST(IMGUITextEditor, RandomCommandSequencesKeepTheInvariants)
{
    GUIWorld world;
    TextFieldTest::MonospacedStyle style;
    // The surrogate pair is one piece, so neither the starting text nor the copy buffer ever holds
    // half of one. A lone half found later was made by a command.
    const std::u16string pieces[] = {u"a", u"Z", u"7", u" ", u"  ", u"\n", u"\r", u"\t", u"'", u".", u"\U0001F600"};
    const C commands[] = {C::CaretLeft, C::CaretRight, C::CaretUp, C::CaretDown, C::CaretVisualLineStart, C::CaretVisualLineEnd,
        C::CaretWordLeft, C::CaretWordRight, C::CaretParagraphForward, C::CaretParagraphBackward, C::CaretNextWordStart,
        C::CaretPreviousWordEnd, C::ExtendLeft, C::ExtendRight, C::ExtendUp, C::ExtendDown, C::ExtendVisualLineStart,
        C::ExtendVisualLineEnd, C::ExtendPreviousWordEnd, C::ExtendNextWordStart, C::ExtendParagraphBackward, C::ExtendParagraphForward,
        C::DeleteForward, C::DeleteBackward, C::DeleteWordBackward, C::DeleteWordForward, C::DeleteToLineStart, C::CutSelection,
        C::CopySelection, C::PasteText, C::SelectEverything};
    // Lists the commands that may change the text, not ones that must: a deletion at the edge of
    // the text, for instance, leaves it alone.
    auto changesText = [](C c) {
        return c == C::DeleteForward || c == C::DeleteBackward || c == C::DeleteWordBackward || c == C::DeleteWordForward ||
               c == C::DeleteToLineStart || c == C::CutSelection || c == C::PasteText;
    };
    // Moves that place the caret from pixels may land inside a pair on the unit-counting stand-in.
    auto fromPixels = [](C c) {
        // In "a\n" followed by a pair, column 1 of the second line is index 3, between the pair's
        // units at 2 and 3. A deletion from there could split it.
        return c == C::CaretUp || c == C::CaretDown || c == C::ExtendUp || c == C::ExtendDown || c == C::CaretVisualLineStart ||
               c == C::CaretVisualLineEnd || c == C::ExtendVisualLineStart || c == C::ExtendVisualLineEnd;
    };
    // A fixed seed gives the same sequence on each execution, so the run number in a failure
    // message is enough to find the case again.
    std::mt19937 random(159);
    for (int run = 0; run < 300; ++run)
    {
        // Even runs leave out the pixel moves and check for split pairs; odd runs use all the
        // commands and drop that check.
        const bool pairSafe = run % 2 == 0;
        std::u16string text;
        // From 0 to 11 pieces, so the empty text is covered too.
        const int pieceCount = static_cast<int>(random() % 12);
        for (int i = 0; i < pieceCount; ++i)
            text += pieces[random() % std::size(pieces)];
        OE::GUIUtility::set_systemCopyBuffer(Utf16(pieces[random() % std::size(pieces)]));
        mr::Ref<OE::TextFieldEditor> editor = NewEditor(text, 0, 0, random() % 2 == 0);
        // The steps share one editor, so each command starts from the text, caret and selection
        // that the earlier ones left.
        for (int step = 0; step < 25; ++step)
        {
            const C command = commands[random() % std::size(commands)];
            if (pairSafe && fromPixels(command))
                continue;
            // An owned copy, not a view, because Perform may replace the text it was taken from.
            const std::u16string before(editor->get_text().View());
            const bool result = editor->Perform(command);
            const std::u16string_view after = editor->get_text().View();
            const int32_t length = static_cast<int32_t>(after.size());
            SCOPED_TRACE("run " + std::to_string(run) + " command " + std::to_string(static_cast<int>(command)));
            ASSERT_GE(editor->get_caretIndex(), 0);
            // An index equal to the length is valid: it is the place after the last unit.
            ASSERT_LE(editor->get_caretIndex(), length);
            ASSERT_GE(editor->get_selectionIndex(), 0);
            ASSERT_LE(editor->get_selectionIndex(), length);
            if (!changesText(command))
                ASSERT_EQ(Narrow(after), Narrow(before));
            // The result must match a real difference in the text. Pasting "a" over a selected "a"
            // therefore counts as no change, as does a cut with nothing selected.
            ASSERT_EQ(result, changesText(command) && after != before);
            if (pairSafe)
                ASSERT_FALSE(HasLoneSurrogate(after));
            // A caret write reveals exactly when it moves the caret.
            editor->revealCaret = false;
            const int32_t caret = editor->get_caretIndex();
            // Ranges from -1 to one past the length, for "abc" from -1 to 4, so both limits are
            // crossed. With the caret at 0, a write of -1 ends at 0 again and must not ask for a
            // reveal.
            const int32_t target = static_cast<int32_t>(random() % (after.size() + 3)) - 1;
            editor->set_caretIndex(target);
            ASSERT_EQ(editor->revealCaret, editor->get_caretIndex() != caret);
            // Puts the caret back where the command left it. The random target may lie inside a
            // pair, and the next deletion would then break the check of the even runs.
            editor->set_caretIndex(caret);
        }
    }
    OE::GUIUtility::set_systemCopyBuffer(mr::String::Empty());
}

TEST(IMGUITextEditor, FocusFollowsTheKeyboardControl)
{
    GUIWorld world;
    TextFieldTest::MonospacedStyle style;
    // Only stores the checks; they run inside the GUI pass that Send starts at the end of the
    // test.
    world.onGUI = [] {
        mr::Ref<OE::TextFieldEditor> single = NewEditor(u"hello", 2, 2);
        // NewEditor assigns an id that never has the keyboard. Sharing 77 with the keyboard
        // control is what makes SyncFocus see focus gained.
        single->controlId = 77;
        OE::GUIUtility::set_KeyboardControl(77);
        single->SyncFocus();
        EXPECT_TRUE(single->hasFocus);
        EXPECT_EQ(single->get_caretIndex(), 0);
        // Gaining focus selects the whole text of a single-line field, here 0 to 5. A multiline
        // field instead drops its selection, 3 and 1 here, and puts the caret at the start.
        EXPECT_EQ(single->get_selectionIndex(), 5);

        mr::Ref<OE::TextFieldEditor> multi = NewEditor(u"a\nb", 3, 1, true);
        multi->controlId = 77;
        multi->SyncFocus();
        EXPECT_EQ(multi->get_caretIndex(), 0);
        EXPECT_EQ(multi->get_selectionIndex(), 0);

        // Set to nonzero values first, so that the zeros below show that losing focus resets the
        // scroll.
        single->scrollOffset = OE::Vector2(12.0f, 4.0f);
        OE::GUIUtility::set_KeyboardControl(0);
        single->SyncFocus();
        EXPECT_FALSE(single->hasFocus);
        EXPECT_EQ(single->scrollOffset.x, 0.0f);
        EXPECT_EQ(single->scrollOffset.y, 0.0f);
    };
    world.Send(GUIWorld::NativeEvent(GUIInputEvent::kRepaint));
}

// Looks a binding up as a key press would, by parsing the description into an event. Each call
// makes a new event, so the map has to compare keys by content and not by object.
int32_t CommandOf(const char16_t* description)
{
    int32_t command = -1;
    OE::TextFieldEditor::get_keyMap()->TryGetValue(OE::Event::ParseKeyboardEvent(Utf16(description)), command);
    return command;
}

TEST(IMGUITextEditor, KeyMapIsBuiltOnceWithTheBoundCounts)
{
    GUIWorld world;
    // The map is shared by all editors, so this drops whatever an earlier test built or rebound.
    OE::TextFieldEditor::ResetKeyMapForTests();
    OE::TextFieldEditor::BuildKeyMap();
    mr::Ref<OE::TextFieldEditor::KeyMap> map = OE::TextFieldEditor::get_keyMap();
    OE::TextFieldEditor::BuildKeyMap();
    // The same object after a second BuildKeyMap shows that the call kept the existing map.
    EXPECT_EQ(OE::TextFieldEditor::get_keyMap().get(), map.get());
    // Equal keys replace one another, so a full count also proves that no two descriptions parse
    // to the same key.
    ASSERT_EQ(map->get_Count(), OE::TextFieldEditor::kKeyDescriptionCount);

    std::map<C, int> counts;
    for (int32_t i = 0; i < OE::TextFieldEditor::kKeyDescriptionCount; ++i)
    {
        const std::u16string_view description = OE::TextFieldEditor::KeyDescriptionAt(i);
        // CommandOf takes a bare pointer and needs a terminator, which a view does not promise.
        const std::u16string terminated(description);
        EXPECT_EQ(CommandOf(terminated.c_str()), static_cast<int32_t>(OE::TextFieldEditor::KeyCommandAt(i))) << Narrow(description);
        ++counts[OE::TextFieldEditor::KeyCommandAt(i)];
    }
    const std::map<C, int> twice = {{C::DeleteBackward, 2}, {C::CaretParagraphBackward, 2}, {C::CaretParagraphForward, 2}, {C::CutSelection, 2},
        {C::CopySelection, 2}, {C::PasteText, 2}};
    // 31 commands, six of them on two keys and 25 on one, make 37 descriptions in total.
    EXPECT_EQ(counts.size(), 31u);
    for (const auto& [command, count] : counts)
        EXPECT_EQ(count, twice.count(command) ? twice.at(command) : 1) << static_cast<int>(command);

    // A later equal binding replaces the earlier one.
    OE::TextFieldEditor::Bind(Utf16(u"left"), C::SelectEverything);
    EXPECT_EQ(CommandOf(u"left"), static_cast<int32_t>(C::SelectEverything));
    EXPECT_EQ(map->get_Count(), OE::TextFieldEditor::kKeyDescriptionCount);
    // Without this, "left" would go on selecting everything in later tests.
    OE::TextFieldEditor::ResetKeyMapForTests();
}

TEST(IMGUITextEditor, KeyLookupIgnoresCapsLockAndRestoresTheModifiers)
{
    GUIWorld world;
    TextFieldTest::MonospacedStyle style;
    OE::TextFieldEditor::ResetKeyMapForTests();
    mr::Ref<OE::TextFieldEditor> editor = NewEditor(u"abc", 3, 3);
    mr::Ref<OE::Event> left = OE::Event::ParseKeyboardEvent(Utf16(u"left"));
    const int32_t modifiers = left->get_modifiers() | static_cast<int32_t>(OE::EventModifiers::CapsLock);
    left->set_modifiers(modifiers);
    // True means that a binding was found, not that the text changed: CaretLeft itself returns
    // false from Perform. The caps lock bit is ignored for the lookup but must still be on the
    // event afterwards, since other code may read it.
    EXPECT_TRUE(editor->ApplyKeyBinding(left));
    EXPECT_EQ(editor->get_caretIndex(), 2);
    EXPECT_EQ(left->get_modifiers(), modifiers);
    EXPECT_FALSE(editor->ApplyKeyBinding(OE::Event::ParseKeyboardEvent(Utf16(u"f5"))));

    // A live press from the input queue carries the function-key flag as a parsed one does.
    GetGUIEventManager()->PushBack(GUIInputEvent::KeyEvent(0, GUIInputEvent::kKeyDown, 276, 0, 0));
    mr::Ref<OE::Event> live = mr::New<OE::Event>();
    // Asserted, because the lines below would otherwise test an empty event.
    ASSERT_TRUE(OE::Event::PopEvent(live));
    EXPECT_TRUE(editor->ApplyKeyBinding(live));
    EXPECT_EQ(editor->get_caretIndex(), 1);
    GetGUIEventManager()->Clear();

    // A command that raises still gives the event its modifiers back.
    Fake buffer{"OndrelEngine.GUIUtility::get_systemCopyBuffer", +[]() -> mr::String {
                    mr::Throw<System::InvalidOperationException>(mr::String::FromUtf8("no buffer"));
                }};
    mr::Ref<OE::Event> paste = OE::Event::ParseKeyboardEvent(Utf16(u"^v"));
    const int32_t pasteModifiers = paste->get_modifiers() | static_cast<int32_t>(OE::EventModifiers::CapsLock);
    paste->set_modifiers(pasteModifiers);
    // The exception has to come out of ApplyKeyBinding, and the modifiers must be restored on that
    // path as well as on a normal return.
    EXPECT_EQ(IMGUIModuleTest::ThrownMessage([&] { editor->ApplyKeyBinding(paste); }), "InvalidOperationException: no buffer");
    EXPECT_EQ(paste->get_modifiers(), pasteModifiers);
    OE::TextFieldEditor::ResetKeyMapForTests();
}

TEST(IMGUITextEditor, WordAndParagraphSelection)
{
    GUIWorld world;
    TextFieldTest::MonospacedStyle style;
    mr::Ref<OE::TextFieldEditor> editor = NewEditor(u"foo bar baz", 5, 5);
    editor->SelectWordAtCursor();
    EXPECT_EQ(editor->get_selectionIndex(), 4);
    // "bar" covers 4 to 7, and the caret goes to its end, with the other end at its start.
    EXPECT_EQ(editor->get_caretIndex(), 7);
    // Dragging left of the word start after a double click keeps the word selected (the far end
    // goes to the end of the class run after the word).
    editor->dragSelectMode = 0;
    editor->SetDragSelectsWords(true);
    // Pixel 8 is column 1, inside "foo", so the caret goes to that word's start, 0. The other end
    // moves from 4 across "bar" and the space after it to 8.
    editor->DragSelectToPointer(OE::Vector2(8.0f, 4.0f));
    EXPECT_EQ(editor->get_caretIndex(), 0);
    EXPECT_EQ(editor->get_selectionIndex(), 8);

    mr::Ref<OE::TextFieldEditor> lines = NewEditor(u"ab\ncd\nef", 4, 4, true);
    lines->SelectParagraphAtCursor();
    // The paragraph runs from 3 to 6 and so takes in the newline at 5.
    EXPECT_EQ(lines->get_caretIndex(), 6);
    EXPECT_EQ(lines->get_selectionIndex(), 3);
}
} // namespace IMGUITextEditorTests
